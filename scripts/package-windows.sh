#!/usr/bin/env bash
# Packs the Windows builds that scripts/test-windows.sh made into the zips a Windows user downloads:
# dist/kantelo-<version>-windows-i686.zip and dist/kantelo-<version>-windows-x86_64.zip, each with
# the stripped kantelo.exe, kantelo-cli.exe and the virtual APU's APU_DLL.DLL, libsoxr.dll where the
# build has it, a short readme, and the licences of everything linked into them.
#
# Usage: scripts/package-windows.sh [BUILD_DIR_PREFIX]   (default build-windows, as test-windows.sh)
# Prints the zips' paths.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:-$here/build-windows}"
dist="$here/dist"
mkdir -p "$dist"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }

for arch in i686 x86_64; do
  dir="$base-$arch"
  [ -f "$dir/CMakeCache.txt" ] || { echo "no build in $dir: run scripts/test-windows.sh first" >&2; exit 1; }
  triple="$arch-w64-mingw32"
  version="$(cache_value CMAKE_PROJECT_VERSION "$dir")"
  archive_prefix="$(cache_value KANTELO_MINGW_ARCHIVE_PREFIX "$dir")"
  name="kantelo-$version-windows-$arch"
  stage="$(mktemp -d)"
  trap 'rm -rf "$stage"' EXIT
  mkdir -p "$stage/$name/licenses"
  for file in kantelo.exe kantelo-cli.exe APU_DLL.DLL; do
    "$triple-strip" -o "$stage/$name/$file" "$dir/bin/$file"
  done
  # The resampler is a DLL of its own (see below), as the build's tests loaded it.
  soxr_line="" soxr_note=""
  if [ -f "$dir/bin/libsoxr.dll" ]; then
    cp "$dir/bin/libsoxr.dll" "$stage/$name/"
    soxr_line="
libsoxr.dll       the resampler, for sound at 44.1 and 48 kHz"
    soxr_source="$(grep -o 'libsoxr=[^ ]*' "$archive_prefix/.complete" | cut -d= -f2)"
    soxr_note="

libsoxr.dll is libsoxr, a library under the GNU LGPL 2.1 or later (licenses\\libsoxr.txt and
licenses\\LGPL-2.1.txt), built unchanged from Debian's source package libsoxr $soxr_source.
Both programs load it from this folder: you may replace it with another build of libsoxr 0.1 for
Windows ($arch) under the same name."
  fi
  if [ "$arch" = i686 ]; then
    which="the 32-bit build: it loads the hardware's 32-bit APU_DLL.DLL"
  else
    which="the 64-bit build: it runs only the virtual APU (and other 64-bit port libraries); the
hardware's APU_DLL.DLL is a 32-bit library and needs the i686 zip"
  fi
  # A plain-text readme with Windows line ends, for Notepad.
  sed 's/$/\r/' >"$stage/$name/README.txt" <<EOF
Kantelo $version for Windows ($arch)

This is $which.

kantelo.exe       the desktop program
kantelo-cli.exe   the command line: info, load, render, list and play (kantelo-cli.exe --help)
APU_DLL.DLL       the virtual APU: a software SNES APU behind the port library's six functions$soxr_line

Real hardware: replace APU_DLL.DLL in this folder with the one that came with your board (keep
the name). Both programs load the APU_DLL.DLL beside them. To check the link, load a song from
the command line and read the result:

  kantelo-cli.exe load --json song.spc

"ok": true and port_calls counts mean the upload went through the library; an error names the
library and Windows' reason. kantelo-cli.exe load --port-library PATH song.spc tries another
library without replacing this one.

The licences of the libraries built into the programs or beside them are in licenses\\.$soxr_note
EOF
  copy_licence() { cp "$2" "$stage/$name/licenses/$1.txt"; }
  if [ -n "$archive_prefix" ]; then
    for licence in "$archive_prefix"/licenses/*.txt; do copy_licence "$(basename "$licence" .txt)" "$licence"; done
    # libsoxr is under the LGPL, whose text Debian's copyright file only points to.
    [ ! -f "$archive_prefix/licenses/libsoxr.txt" ] || copy_licence LGPL-2.1 /usr/share/common-licenses/LGPL-2.1
  fi
  copy_licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright
  copy_licence mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright
  copy_licence gcc-runtime "/usr/share/doc/gcc-mingw-w64-${arch/_/-}-posix-runtime/copyright"
  for licence in "$stage/$name"/licenses/*.txt; do sed -i 's/$/\r/' "$licence"; done
  zip_file="$dist/$name.zip"
  rm -f "$zip_file"
  (cd "$stage" && cmake -E tar cf "$zip_file" --format=zip "$name")
  rm -rf "$stage"
  trap - EXIT
  echo "$zip_file"
done
