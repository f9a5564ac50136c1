#!/usr/bin/env bash
# Retakes docs/form1-windows.png (the native main window after a corpus file was dropped on it and
# loaded into the virtual APU_DLL.DLL), docs/frmToP-windows.png (the driver panel as it first
# opens), docs/playlist-windows.png (a folder of corpus songs in the playlist window, the third one
# playing) and docs/voices-windows.png (the voice view a moment into that song, two voices muted),
# from the i686 Windows build running under Wine on a virtual X display.
# Usage: docs/screenshot-windows.sh [BUILD_DIR] [SPC_FILE]; DPI=144 takes them at 144 dpi into /tmp
# instead.
#   BUILD_DIR: an i686 build as scripts/test-windows.sh makes it (default build-windows-i686).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$here/build-windows-i686}")"
song="${2:-$here/../shared/corpus/chipplayer__kdl3_mission_completed_xid6.spc}"
dpi="${DPI:-96}"
out="$here/docs"
[ "$dpi" = 96 ] || out="/tmp/kantelo-screenshots-$dpi"
mkdir -p "$out"

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
missing=()
for p in imagemagick xvfb xauth wine wine32:i386; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --build "$build" --target kantelo_screenshot_win32 APU_DLL
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$build/wineprefix"
mkdir -p "$WINEPREFIX"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$song" "$work/song.spc"
# The same songs as the Qt window's picture.
corpus="$(dirname "$song")"
mkdir "$work/Songs"
for f in libsfx__chrono_trigger_robo chipplayer__kdl3_mission_completed_xid6 snesspcjs__secret_of_mana_binary \
  chipplayer__dkc2_forest_interlude_xid6 spctag__hotaru_no_hikari_xid6 libsfx__wagyan_paradise_xid6; do
  cp "$corpus/$f.spc" "$work/Songs/"
done
# The prefix's screen dpi, which Wine gives the program as its monitor's.
xvfb-run -a -s "-screen 0 1600x1000x24 -dpi $dpi" sh -c '
  wineboot --init >/dev/null 2>&1
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null
  wine "$0/bin/kantelo_screenshot_win32.exe" "$(winepath -w "$1/song.spc")" \
    "$(winepath -w "$1/form1.bmp")" "$(winepath -w "$1/frmToP.bmp")" "$(winepath -w "$1/Songs")" \
    "$(winepath -w "$1/playlist.bmp")" "$(winepath -w "$1/voices.bmp")"
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
  wineserver -k' "$build" "$work" "$dpi"
convert "$work/form1.bmp" "$out/form1-windows.png"
convert "$work/frmToP.bmp" "$out/frmToP-windows.png"
convert "$work/playlist.bmp" "$out/playlist-windows.png"
convert "$work/voices.bmp" "$out/voices-windows.png"
echo "wrote $out/form1-windows.png, $out/frmToP-windows.png, $out/playlist-windows.png and $out/voices-windows.png"
