# libarchive, libFLAC and libsoxr for the Windows build: the libraries
# scripts/mingw-archive-deps.sh builds from Debian's sources (Debian has no MinGW builds of them), in
# KANTELO_MINGW_ARCHIVE_PREFIX. Without them the build reads no archives, only folders and single
# songs, and writes only WAV at 32 kHz.
set(KANTELO_MINGW_ARCHIVE_PREFIX "" CACHE PATH "Static MinGW libarchive and its decompressors (scripts/mingw-archive-deps.sh)")
if(NOT KANTELO_MINGW_ARCHIVE_PREFIX)
  message(STATUS "No KANTELO_MINGW_ARCHIVE_PREFIX: this Windows build reads no archives")
  return()
endif()
set(prefix ${KANTELO_MINGW_ARCHIVE_PREFIX})
set(decompressors)
foreach(name lzma bz2 zstd lz4)
  add_library(kantelo_mingw_${name} STATIC IMPORTED)
  set_target_properties(kantelo_mingw_${name} PROPERTIES IMPORTED_LOCATION ${prefix}/lib/lib${name}.a)
  list(APPEND decompressors kantelo_mingw_${name})
endforeach()
add_library(LibArchive::LibArchive STATIC IMPORTED)
set_target_properties(LibArchive::LibArchive PROPERTIES
  IMPORTED_LOCATION ${prefix}/lib/libarchive.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
  INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC
  INTERFACE_LINK_LIBRARIES "${decompressors};ZLIB::ZLIB")

# libFLAC and libsoxr, built by the same script into the same folder, under the names pkg-config
# gives them on Linux so that the rest of the build is the same. libsoxr is a DLL (a user may replace
# it, as its licence asks): it is copied beside the executables, where they and the tests load it.
if(KANTELO_FLAC AND EXISTS ${prefix}/lib/libFLAC.a AND EXISTS ${prefix}/bin/libsoxr.dll)
  add_library(PkgConfig::FLAC STATIC IMPORTED)
  set_target_properties(PkgConfig::FLAC PROPERTIES
    IMPORTED_LOCATION ${prefix}/lib/libFLAC.a
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
    INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL)
  add_library(PkgConfig::SOXR SHARED IMPORTED)
  set_target_properties(PkgConfig::SOXR PROPERTIES
    IMPORTED_LOCATION ${prefix}/bin/libsoxr.dll
    IMPORTED_IMPLIB ${prefix}/lib/libsoxr.dll.a
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
    INTERFACE_COMPILE_DEFINITIONS SOXR_DLL)
  configure_file(${prefix}/bin/libsoxr.dll ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libsoxr.dll COPYONLY)
endif()
