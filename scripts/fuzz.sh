#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz and runs each one for SECONDS
# (default 15) from its seeds in fuzz/seeds/<name>/. Fails on the first finding: a crash, a leak,
# a sanitizer report, an input that takes more than 10 s or more than 2 GB. What a run finds is
# kept in build-fuzz/findings/<name>/, what it learnt in build-fuzz/corpus/<name>/ for the next run.
# Usage: scripts/fuzz.sh [SECONDS] [NAME...]   (KANTELO_JOBS: the parallel jobs of the build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-15}"
shift || true
dir="$here/build-fuzz"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKANTELO_FUZZ=ON -DKANTELO_WERROR=ON \
  -DKANTELO_TESTS=OFF -DKANTELO_BENCHMARKS=OFF -DKANTELO_QT=OFF -DKANTELO_SDL=OFF -DKANTELO_ORACLE=OFF >/dev/null
cmake --build "$dir" -j "${KANTELO_JOBS:-$(nproc)}" --target kantelo_fuzzers
if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names <"$dir/fuzzers.txt"
fi
for name in "${names[@]}"; do
  [ -n "$name" ] || continue
  mkdir -p "$dir/corpus/$name" "$dir/findings/$name"
  echo "== fuzz_$name for ${seconds} s"
  log="$dir/findings/$name/last-run.log"
  # The learnt corpus comes first: new inputs are written to the first folder, never to the seeds.
  rc=0
  "$dir/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$name/" "$dir/corpus/$name" "$here/fuzz/seeds/$name" >"$log" 2>&1 || rc=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz_$name found a fault (exit $rc); the input is in $dir/findings/$name/" >&2
    exit 1
  fi
done
