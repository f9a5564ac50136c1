#!/usr/bin/env bash
# Installs, builds and starts the desktop program on the virtual APU.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build"
exec "$here/build/bin/kantelo"
