#!/usr/bin/env bash
# Installs, builds and starts the desktop program on the virtual APU. Builds only the program and
# the port library it loads, not the tests and benchmarks. KANTELO_JOBS sets the parallel jobs
# (default: every core).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "${KANTELO_JOBS:-$(nproc)}" --target kantelo APU_DLL
exec "$here/build/bin/kantelo"
