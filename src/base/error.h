#pragma once
// Every failure of the system is a numbered error: a signed 32-bit number and a description.
// The load catches them all in one place and shows "number - description".

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kantelo {

// The load's own failures.
inline constexpr std::int32_t kErrLoad = -2000000;
// An argument the operation cannot take ("Invalid procedure call or argument").
inline constexpr std::int32_t kErrInvalidArgument = 5;
// Conversion to a byte that overflows.
inline constexpr std::int32_t kErrOverflow = 6;
// A file that cannot be opened.
inline constexpr std::int32_t kErrFileNotFound = 53;
// A path that exists but cannot be opened, read or written as a file (a folder, no permission).
inline constexpr std::int32_t kErrPathFileAccess = 75;
// A read that the system itself failed.
inline constexpr std::int32_t kErrDeviceIO = 57;
// "Error in loading DLL": the port library cannot be found or opened.
inline constexpr std::int32_t kErrLoadingDll = 48;
// "Can't find DLL entry point": the port library lacks one of the six functions.
inline constexpr std::int32_t kErrDllEntryPoint = 453;

class KanteloError : public std::runtime_error {
 public:
  KanteloError(std::int32_t number, std::string description)
      : std::runtime_error(std::to_string(number) + " - " + description),
        number_(number),
        description_(std::move(description)) {}

  std::int32_t number() const { return number_; }
  const std::string& description() const { return description_; }

 private:
  std::int32_t number_;
  std::string description_;
};

}  // namespace kantelo
