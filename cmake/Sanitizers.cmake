# The checking builds beyond ASan + UBSan (KANTELO_SANITIZE, in the top CMakeLists.txt).

# ThreadSanitizer, for the tests that run the real-time APU on its own thread (scripts/tsan.sh).
option(KANTELO_TSAN "Build with ThreadSanitizer" OFF)
# The libFuzzer targets of fuzz/, with ASan + UBSan; clang only (scripts/fuzz.sh).
option(KANTELO_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(KANTELO_TSAN AND (KANTELO_SANITIZE OR KANTELO_FUZZ))
  message(FATAL_ERROR "KANTELO_TSAN cannot be combined with KANTELO_SANITIZE or KANTELO_FUZZ")
endif()

if(KANTELO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KANTELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KANTELO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  # Every library is instrumented for coverage; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
