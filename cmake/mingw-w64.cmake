# Cross-building for Windows with Debian's MinGW-w64; the toolchain files toolchain-mingw-*.cmake
# set KANTELO_MINGW_TRIPLE and include this.
#
# The -posix compilers, whose libstdc++ has std::thread, and a static runtime (-static): the
# programs and APU_DLL.DLL then import only DLLs that come with Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KANTELO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KANTELO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KANTELO_MINGW_TRIPLE}-windres)

# Libraries and headers only from the MinGW tree; the build's own tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KANTELO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

# -O2 for Release, as RelWithDebInfo has it: at -O3 GCC 12 has warned falsely of overlapping copies
# inside std::string's own concatenation (-Wrestrict), which stops a build with warnings as errors.
# The chips' code is built with -O3 anyway (src/CMakeLists.txt).
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Test programs (and GoogleTest's discovery of their cases) run under Wine, in a Wine prefix of
# the build folder's own so that nothing outside it is touched.
find_program(KANTELO_WINE wine)
if(KANTELO_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      ${KANTELO_WINE})
endif()
