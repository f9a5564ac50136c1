# Windows, 64-bit. It builds and runs on the virtual APU, but a 64-bit program cannot load a 32-bit
# port library: owners of the hardware use the i686 build.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(KANTELO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
