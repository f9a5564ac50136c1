#pragma once
// How the system writes numbers for people: bytes in hexadecimal and single-precision seconds.

#include <string>

namespace kantelo {

// Upper-case hexadecimal without prefix or leading zeros: 0 -> "0", 5 -> "5", 170 -> "AA".
std::string hexText(unsigned value);

// A single-precision number with at most seven significant digits, no trailing zeros and the
// user's decimal separator (41.5 -> "41.5"; the separator comes from the C locale in force).
std::string singleText(float value);

}  // namespace kantelo
