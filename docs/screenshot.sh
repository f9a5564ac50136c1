#!/usr/bin/env bash
# Retakes docs/form1.png (the main window after a corpus file has been loaded into the virtual APU)
# and docs/frmToP.png (the driver control panel as it first opens), on a virtual X display.
# Usage: docs/screenshot.sh [BUILD_DIR] [SPC_FILE]; DPI=144 takes them at 144 dpi into /tmp instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
song="${2:-$here/../shared/corpus/chipplayer__kdl3_mission_completed_xid6.spc}"
dpi="${DPI:-96}"
out="$here/docs"
[ "$dpi" = 96 ] || out="/tmp/kantelo-screenshots-$dpi"
mkdir -p "$out"
cmake --build "$build" --target kantelo_screenshot
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" QT_QPA_PLATFORM=xcb QT_FONT_DPI="$dpi" \
  xvfb-run -a -s "-screen 0 1600x1000x24 -dpi $dpi" \
  "$build/bin/kantelo_screenshot" "$song" "$out/form1.png" "$out/frmToP.png"
echo "wrote $out/form1.png and $out/frmToP.png"
