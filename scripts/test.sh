#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build, then the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the Release build that packagers make; then
# each libFuzzer target for a short fixed time and the real-time APU's tests under ThreadSanitizer.
# Warnings are errors here (never in a user's own build). KANTELO_JOBS sets the parallel jobs of
# every build and test run (default: every core).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
jobs="${KANTELO_JOBS:-$(nproc)}"
run_suite() {
  local dir="$1"
  shift
  "$here/scripts/build.sh" "$dir" -DKANTELO_WERROR=ON "$@"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}
run_suite "$here/build"
run_suite "$here/build-asan" -DKANTELO_SANITIZE=ON -DKANTELO_BENCHMARKS=OFF
run_suite "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DKANTELO_BENCHMARKS=OFF
"$here/scripts/fuzz.sh" 15
"$here/scripts/tsan.sh" "$here/build-tsan"
