#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build, then the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
jobs="$(nproc)"
"$here/scripts/build.sh" "$here/build"
(cd "$here/build" && ctest --output-on-failure -j "$jobs")
"$here/scripts/build.sh" "$here/build-asan" -DKANTELO_SANITIZE=ON -DKANTELO_BENCHMARKS=OFF
(cd "$here/build-asan" && ctest --output-on-failure -j "$jobs")
