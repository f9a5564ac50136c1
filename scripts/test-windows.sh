#!/usr/bin/env bash
# Cross-builds Kantelo for Windows with MinGW-w64 and runs the tests under Wine: first i686, the
# build that can load the hardware's 32-bit APU_DLL.DLL, then x86_64 (whose tests also try that
# 32-bit library). Each build has a Wine prefix of its own inside its folder. Without Qt, SDL2 and
# libgme, which Debian has no MinGW builds of; GoogleTest is built from Debian's sources, libarchive
# and its decompressors, libFLAC and libsoxr too (scripts/mingw-archive-deps.sh, kept outside the
# checkout). Warnings are errors here, as in scripts/test.sh. The desktop program's windows are
# tested on a virtual X display.
#
# Usage: scripts/test-windows.sh [BUILD_DIR_PREFIX]   (default build-windows: build-windows-i686, ...)
# KANTELO_JOBS sets the parallel jobs of the builds and the tests (default: every core).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:-$here/build-windows}"
jobs="${KANTELO_JOBS:-$(nproc)}"

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
# 32-bit Wine is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo_cmd dpkg --add-architecture i386
  need_update=1
fi
packages=(
  cmake ninja-build dpkg-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  googletest libcli11-dev nlohmann-json3-dev
  wine wine32:i386 wine64
  xvfb
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  $sudo_cmd apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# One Wine prefix per build, made before the build, and its server kept running through the tests
# so that the many short processes they start do not each wait for a server to come and go.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
servers=()
stop_servers() {
  for prefix in "${servers[@]}"; do WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; done
}
trap stop_servers EXIT

# The native windows' tests create real windows, which Wine puts on an X display: one virtual
# display for the whole run (the other tests never show a window).
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
stop_all() {
  stop_servers
  kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT

run_suite() {
  local arch="$1" dir="$2"
  shift 2
  local archive_prefix
  archive_prefix="$(KANTELO_JOBS="$jobs" "$here/scripts/mingw-archive-deps.sh" "$arch")"
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKANTELO_MINGW_ARCHIVE_PREFIX="$archive_prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-mingw-$arch.cmake" \
    -DKANTELO_QT=OFF -DKANTELO_SDL=OFF -DKANTELO_ORACLE=OFF -DKANTELO_BENCHMARKS=OFF \
    -DKANTELO_GTEST_SOURCE_DIR=/usr/src/googletest -DKANTELO_WERROR=ON "$@" >/dev/null
  export WINEPREFIX="$dir/wineprefix"
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true  # one left by an earlier run in this folder
  wineserver -p
  servers+=("$WINEPREFIX")
  wineboot --init >/dev/null 2>&1
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
  # The windows' layout once more on a 144-dpi screen (each Wine process reads the prefix's dpi as
  # it starts), and the voice view's clicks and exports there.
  local desktop='HKCU\Control Panel\Desktop' status=0
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
  (cd "$dir/bin" && wine test_win32.exe --gtest_filter='Win32Layout.*:Win32VoiceView.*' --gtest_brief=1) ||
    status=$?
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
  return "$status"
}
run_suite i686 "$base-i686"
run_suite x86_64 "$base-x86_64" -DKANTELO_FOREIGN_APU_DLL="$base-i686/bin/APU_DLL.DLL"

# The release zips (dist/), tried as a user gets them: unpacked into a fresh Wine prefix with
# nothing of the build around, where kantelo-cli.exe reads a song, loads it through the
# APU_DLL.DLL beside it and renders it as FLAC at 44.1 kHz.
zip_list="$("$here/scripts/package-windows.sh" "$base")"
mapfile -t zips <<<"$zip_list"
song="$here/../shared/corpus/peterlemon__twinkle.spc"
[ -f "$song" ] || { echo "no $song: the zips' check needs the shared corpus" >&2; exit 1; }
export WINEPREFIX="$base-package-check"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
servers+=("$WINEPREFIX")
wineboot --init >/dev/null 2>&1 || { echo "wineboot failed in $WINEPREFIX" >&2; exit 1; }
for zip in "${zips[@]}"; do
  name="$(basename "$zip" .zip)"
  folder="$WINEPREFIX/drive_c/$name"
  (cd "$WINEPREFIX/drive_c" && cmake -E tar xf "$zip")
  cp "$song" "$folder/song.spc"
  info="$(cd "$folder" && wine kantelo-cli.exe info song.spc)" || true
  load="$(cd "$folder" && wine kantelo-cli.exe load --json song.spc)" || true
  render="$(cd "$folder" && wine kantelo-cli.exe render --seconds 1 --rate 44100 -o song.flac song.spc 2>&1)" || true
  if [[ "$info" != *"Boot stub:"* || "$load" != *'"ok": true'* || "$(head -c 4 "$folder/song.flac" 2>/dev/null)" != fLaC ]]; then
    printf '%s: kantelo-cli.exe failed in a fresh prefix:\n%s\n%s\n%s\n' "$name" "$info" "$load" "$render" >&2
    exit 1
  fi
  echo "$name.zip: $(stat -c %s "$zip") bytes, info, load and a FLAC render pass in a fresh prefix"
done
wineserver -k || true
rm -rf "$WINEPREFIX"
