#include "base/text_format.h"

#include <clocale>
#include <cstdio>

namespace kantelo {

std::string hexText(unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", value);
  return buf;
}

std::string singleText(float value) {
  // %G drops trailing zeros; it writes the C locale's separator, which is the user's once the
  // program has called setlocale (Qt does at start).
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
  return buf;
}

}  // namespace kantelo
