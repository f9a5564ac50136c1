#pragma once
// Access to the shared test data beside the checkout (corpus, single-step suite). In CI a missing
// folder fails the test; elsewhere the test is skipped with a clear message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kantelo::testing {

inline std::filesystem::path sharedDir() {
  return KANTELO_SHARED_DIR;
}
inline std::filesystem::path corpusDir() {
  return sharedDir() / "corpus";
}
inline std::filesystem::path binDir() {
  return KANTELO_BIN_DIR;
}

inline bool inCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Every .spc file of the corpus, sorted by name.
inline std::vector<std::filesystem::path> corpusFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(corpusDir(), ec))
    if (e.path().extension() == ".spc") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace kantelo::testing

// Use at the top of a test that needs ../shared/<what>.
#define KANTELO_REQUIRE_SHARED(what)                                                       \
  do {                                                                                     \
    if (!std::filesystem::exists(::kantelo::testing::sharedDir() / (what))) {              \
      if (::kantelo::testing::inCi()) FAIL() << "shared test data missing: " << (what);    \
      GTEST_SKIP() << "shared test data not found at "                                     \
                   << (::kantelo::testing::sharedDir() / (what)).string() << "; skipping"; \
    }                                                                                      \
  } while (0)
