#!/usr/bin/env bash
# Retakes docs/form1.png: the main window after a corpus file has been loaded into the virtual APU,
# on a virtual X display. Usage: docs/screenshot.sh [BUILD_DIR] [SPC_FILE]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
song="${2:-$here/../shared/corpus/chipplayer__kdl3_mission_completed_xid6.spc}"
cmake --build "$build" --target kantelo_screenshot
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" "$build/bin/kantelo_screenshot" "$song" "$here/docs/form1.png"
echo "wrote $here/docs/form1.png"
