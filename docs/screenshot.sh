#!/usr/bin/env bash
# Retakes docs/form1.png (the main window after a corpus file has been loaded into the virtual APU),
# docs/frmToP.png (the driver control panel as it first opens), and docs/playlist.png and
# docs/voices.png (a folder of corpus songs in the playlist window, one of them playing in the voice
# view), on a virtual X display.
# Usage: docs/screenshot.sh [BUILD_DIR] [SPC_FILE]; DPI=144 takes them at 144 dpi into /tmp instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
corpus="$here/../shared/corpus"
song="${2:-$corpus/chipplayer__kdl3_mission_completed_xid6.spc}"
dpi="${DPI:-96}"
out="$here/docs"
[ "$dpi" = 96 ] || out="/tmp/kantelo-screenshots-$dpi"
mkdir -p "$out"
cmake --build "$build" --target kantelo_screenshot kantelo_player_screenshot
run() {
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" QT_QPA_PLATFORM=xcb QT_FONT_DPI="$dpi" \
    xvfb-run -a -s "-screen 0 1600x1000x24 -dpi $dpi" "$@"
}
run "$build/bin/kantelo_screenshot" "$song" "$out/form1.png" "$out/frmToP.png"

# A few tagged songs in a folder of their own, the third one playing.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
songs="$tmp/Songs"
mkdir "$songs"
for f in libsfx__chrono_trigger_robo chipplayer__kdl3_mission_completed_xid6 snesspcjs__secret_of_mana_binary \
  chipplayer__dkc2_forest_interlude_xid6 spctag__hotaru_no_hikari_xid6 libsfx__wagyan_paradise_xid6; do
  ln -s "$corpus/$f.spc" "$songs/$f.spc"
done
run "$build/bin/kantelo_player_screenshot" "$songs" 2 "$out/playlist.png" "$out/voices.png"
echo "wrote $out/form1.png, $out/frmToP.png, $out/playlist.png and $out/voices.png"
