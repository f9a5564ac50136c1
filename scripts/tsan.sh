#!/usr/bin/env bash
# Builds, with ThreadSanitizer, only the tests that run the real-time APU on its own thread (and
# the port library and CLI they load) and the playlist's, whose length searches and seeks run on
# threads of their own, and runs them. Reports from Qt's, SDL2's and ALSA's own code are suppressed
# by tests/tsan_suppressions.txt; any report in ours fails the run.
# Usage: scripts/tsan.sh [BUILD_DIR]   (KANTELO_JOBS: the parallel jobs of the build and tests)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$here/build-tsan}"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANTELO_TSAN=ON -DKANTELO_WERROR=ON \
  -DKANTELO_BENCHMARKS=OFF -DKANTELO_ORACLE=OFF -DKANTELO_QT=OFF >/dev/null
cmake --build "$dir" -j "${KANTELO_JOBS:-$(nproc)}" --target test_player test_driver test_audio test_apu_dll test_control APU_DLL kantelo-cli
export TSAN_OPTIONS="suppressions=$here/tests/tsan_suppressions.txt halt_on_error=1 exitcode=66 second_deadlock_stack=1"
(cd "$dir" && ctest --output-on-failure -j "${KANTELO_JOBS:-$(nproc)}" --timeout 600 \
  -R '^((Timings/)?RealTimeDriverTest|ApuDll|RealTimeApu|Signals|AudioOut|DynamicPortLibrary|Playlist)\.')
