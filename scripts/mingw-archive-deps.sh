#!/usr/bin/env bash
# Builds libarchive and the decompressors it reads with (liblzma, bzip2, zstd, lz4) and libFLAC as
# static libraries, and libsoxr as a DLL, for one MinGW-w64 target, from Debian's own source
# packages, so that the Windows build reads the same archives and writes the same FLAC files and
# rates as the Linux one. zlib is Debian's libz-mingw-w64-dev.
#
# The result is kept outside the checkout, in a folder named after the source versions, the
# compiler and this script, so a later run (or another checkout on this machine) only prints where
# it is; a new source version or a change here builds a new one. The licences of everything built
# are kept beside the libraries, in licenses/.
#
# Usage: scripts/mingw-archive-deps.sh i686|x86_64   (prints the folder to give CMake as
#        KANTELO_MINGW_ARCHIVE_PREFIX)
# KANTELO_MINGW_CACHE sets where the builds are kept (default /var/cache/kantelo-mingw);
# KANTELO_JOBS the parallel jobs.
set -euo pipefail
arch="$1"
case "$arch" in
  i686 | x86_64) ;;
  *) echo "usage: $0 i686|x86_64" >&2; exit 2 ;;
esac
triple="$arch-w64-mingw32"
cache="${KANTELO_MINGW_CACHE:-/var/cache/kantelo-mingw}"
jobs="${KANTELO_JOBS:-$(nproc)}"
sources=(xz-utils bzip2 libzstd lz4 libarchive flac libsoxr)

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -n1
}

# apt-get source needs deb-src entries: the same archives and suites as the binary ones.
if [ -z "$(source_version libarchive)" ]; then
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -e "$list" ] || continue
    grep -q '^Types:.*\bdeb\b' "$list" || continue
    case "$list" in *kantelo-deb-src.sources) continue ;; esac
    grep -v '^#' "$list" | sed -E 's/^Types:.*/Types: deb-src/'
    echo
  done | $sudo_cmd tee /etc/apt/sources.list.d/kantelo-deb-src.sources >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n -E 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list |
      $sudo_cmd tee /etc/apt/sources.list.d/kantelo-deb-src.list >/dev/null
  fi
  $sudo_cmd apt-get update -q >&2
fi

key_text=""
for s in "${sources[@]}"; do
  v="$(source_version "$s")"
  [ -n "$v" ] || { echo "no source package $s" >&2; exit 1; }
  key_text+="$s=$v "
done
key_text+="$("$triple-gcc-posix" -dumpversion) $(sha256sum "$0" | cut -c1-64)"
key="$(printf '%s' "$key_text" | sha256sum | cut -c1-16)"
prefix="$cache/$arch/$key"

mkdir -p "$cache/$arch"
exec 9>"$cache/$arch/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d "$cache/$arch/.build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$stage/lib" "$stage/include" "$stage/licenses"
cd "$work"
echo "building libarchive, libFLAC and libsoxr for $triple in $prefix ($key_text)" >&2
for s in "${sources[@]}"; do
  apt-get source -q --download-only "$s=$(source_version "$s")" >&2
done
for dsc in *.dsc; do dpkg-source -x "$dsc" >/dev/null; done
srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }

export CC="$triple-gcc-posix" AR="$triple-ar"
cflags="-O2 -DNDEBUG"
cmake_common=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$triple-g++-posix" -DCMAKE_RC_COMPILER="$triple-windres" -DCMAKE_C_FLAGS_RELEASE="$cflags"
  -DCMAKE_FIND_ROOT_PATH="$stage;/usr/$triple" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_PREFIX_PATH="$stage"
  -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF
)
# Plain C libraries of a few files, compiled as they come.
static_lib() {
  local name="$1" dir="$2"
  shift 2
  local objects=()
  for c in "$@"; do
    "$CC" $cflags -c "$dir/$c" -o "$work/$name-$(basename "$c" .c).o"
    objects+=("$work/$name-$(basename "$c" .c).o")
  done
  "$AR" rcs "$stage/lib/lib$name.a" "${objects[@]}"
}

xz="$(srcdir xz-utils)"
cmake -S "$xz" -B "$work/xz-build" "${cmake_common[@]}" >/dev/null
cmake --build "$work/xz-build" -j "$jobs" --target liblzma >&2
cp "$work/xz-build/liblzma.a" "$stage/lib/"
cp -r "$xz/src/liblzma/api/lzma.h" "$xz/src/liblzma/api/lzma" "$stage/include/"

bz="$(srcdir bzip2)"
static_lib bz2 "$bz" blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c
cp "$bz/bzlib.h" "$stage/include/"

lz4="$(srcdir lz4)"
static_lib lz4 "$lz4/lib" lz4.c lz4hc.c lz4frame.c xxhash.c
cp "$lz4/lib/lz4.h" "$lz4/lib/lz4hc.h" "$lz4/lib/lz4frame.h" "$stage/include/"

zstd="$(srcdir libzstd)"
cmake -S "$zstd/build/cmake" -B "$work/zstd-build" "${cmake_common[@]}" -DZSTD_BUILD_PROGRAMS=OFF \
  -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF \
  -DZSTD_LEGACY_SUPPORT=OFF >/dev/null
cmake --build "$work/zstd-build" -j "$jobs" >&2
cp "$work/zstd-build/lib/libzstd.a" "$stage/lib/"
cp "$zstd/lib/zstd.h" "$zstd/lib/zstd_errors.h" "$zstd/lib/zdict.h" "$stage/include/"

# Only the library, reading with the decompressors above and zlib; no programs, no crypto (an
# encrypted song is skipped anyway) and no XML (xar is not read). zlib is the static library, and
# the answers of its configuration's zlib tests are given: one would run a Windows program, the
# other only compiles and so would take zlib for a DLL.
la="$(srcdir libarchive)"
zlib="/usr/$triple/lib/libz.a"
cmake -S "$la" -B "$work/la-build" "${cmake_common[@]}" -DZLIB_LIBRARY="$zlib" \
  -DZLIB_WINAPI=0 -DZLIB_WINAPI_WITH_LIB="$zlib" -DZLIB_DLL=0 -DZLIB_DLL_WITH_LIB="$zlib" -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
  -DENABLE_TEST=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF \
  -DENABLE_LIBB2=OFF -DENABLE_LZO=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
  -DENABLE_LIBGCC=OFF -DPOSIX_REGEX_LIB=NONE -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_LZMA=ON \
  -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_ZSTD=ON -DENABLE_LZ4=ON -DENABLE_INSTALL=OFF >/dev/null
cmake --build "$work/la-build" -j "$jobs" --target archive_static >&2
cp "$work/la-build/libarchive/libarchive_static.a" "$stage/lib/libarchive.a"
cp "$la/libarchive/archive.h" "$la/libarchive/archive_entry.h" "$stage/include/"

# The FLAC encoder and decoder only: native FLAC files (no Ogg), no programs and no C++ library.
# On Windows libFLAC takes file names as UTF-8. Compiled as the libraries above are, without the
# stack protector and fortified calls, which would need MinGW's libssp at every link.
flac="$(srcdir flac)"
cmake -S "$flac" -B "$work/libflac-build" "${cmake_common[@]}" -DWITH_OGG=OFF -DBUILD_PROGRAMS=OFF \
  -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF \
  -DINSTALL_PKGCONFIG_MODULES=OFF -DINSTALL_CMAKE_CONFIG_MODULE=OFF >/dev/null
cmake --build "$work/libflac-build" -j "$jobs" --target FLAC >&2
cp "$work/libflac-build/src/libFLAC/libFLAC.a" "$stage/lib/"
cp -r "$flac/include/FLAC" "$stage/include/"

# The resampler without OpenMP (one song is resampled on one thread) and without the
# libsamplerate interface. It is under the LGPL, so it is the one library built as a DLL, which a
# user can replace with another build: libsoxr.dll in bin/ and its import library in lib/. SOXR_DLL
# exports its interface alone; -static links the compiler's runtime into it, so that it needs
# nothing beside it but Windows' own DLLs.
soxr="$(srcdir libsoxr)"
cmake -S "$soxr" -B "$work/soxr-build" "${cmake_common[@]}" -DBUILD_SHARED_LIBS=ON \
  -DCMAKE_C_FLAGS="-DSOXR_DLL" -DCMAKE_SHARED_LINKER_FLAGS=-static -DBUILD_TESTS=OFF \
  -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -Wno-dev >/dev/null
cmake --build "$work/soxr-build" -j "$jobs" --target soxr >&2
mkdir -p "$stage/bin"
cp "$work/soxr-build/bin/libsoxr.dll" "$stage/bin/"
cp "$work/soxr-build/src/libsoxr.dll.a" "$stage/lib/"
cp "$soxr/src/soxr.h" "$stage/include/"

for s in "${sources[@]}"; do cp "$(srcdir "$s")/debian/copyright" "$stage/licenses/$s.txt"; done
echo "$key_text" >"$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
