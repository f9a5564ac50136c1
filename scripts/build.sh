#!/usr/bin/env bash
# Configures and builds Kantelo. Usage: scripts/build.sh [BUILD_DIR] [extra cmake args...]
# KANTELO_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build}"
shift || true
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j "${KANTELO_JOBS:-$(nproc)}"
