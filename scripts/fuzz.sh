#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on its corpus tests/fuzz/corpus/<target>/,
# first over every input there, then for FUZZ_SECONDS (or for FUZZ_RUNS inputs), FUZZ_JOBS
# targets at a time. A crash, a leak, a time-out or undefined behaviour fails the run; the input
# is kept in build-fuzz/findings/<target>/. The inputs that reached new code are merged into
# the corpus afterwards, so it grows from run to run (FUZZ_MERGE=0 skips that; CI does).
# FUZZ_TARGETS picks targets by name ("vox_fuzz records_fuzz").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${FUZZ_SECONDS:-20}
runs=${FUZZ_RUNS:-}
jobs=${FUZZ_JOBS:-4}
if [ "${CI:-}" = true ]; then merge=${FUZZ_MERGE:-0}; else merge=${FUZZ_MERGE:-1}; fi
build=$root/build-fuzz
ls "$root"/tests/fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DGAME_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1
# A quarantine far larger than what one input frees, yet small enough that freed memory is
# reused instead of fresh pages being faulted in for every input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16}
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0

names=${FUZZ_TARGETS:-$(cd "$root/tests/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')}
mkdir -p "$build/logs"

# One target: its own scratch folder for new inputs, the repository corpus read alongside.
run_target() {
  local name=$1 bin=$build/tests/fuzz/$1 corpus=$root/tests/fuzz/corpus/$1
  local work findings=$build/findings/$1 log=$build/logs/$1.log
  work=$(mktemp -d)
  mkdir -p "$corpus" "$findings"
  local limit=(-max_total_time="$secs")
  [ -n "$runs" ] && limit=(-runs="$runs")
  # tests/fuzz/<target>.options: further flags of that target, one a line.
  local extra=()
  [ -f "$root/tests/fuzz/$name.options" ] && mapfile -t extra <"$root/tests/fuzz/$name.options"
  local rc=0
  (cd "$findings" && "$bin" "${limit[@]}" "${extra[@]}" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$corpus") >"$log" 2>&1 || rc=$?
  if [ "$rc" = 0 ] && [ "$merge" = 1 ] && [ -n "$(ls -A "$work")" ]; then
    "$bin" -merge=1 -max_len=65536 -rss_limit_mb=2048 -timeout=10 "$corpus" "$work" >>"$log" 2>&1 || rc=$?
  fi
  rm -rf "$work"
  echo "$rc" >"$build/logs/$name.rc"
  local total rate
  total=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | head -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | head -1)
  if [ "$rc" = 0 ]; then
    echo "fuzz: $name ran ${total:-?} inputs at ${rate:-?}/s, corpus $(ls "$corpus" | wc -l) files"
  else
    echo "fuzz: $name FAILED (exit $rc); input kept in $findings"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -20 || true
  fi
  return "$rc"
}

rm -f "$build"/logs/*.rc
for name in $names; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $name"
  run_target "$name" &
done
wait || true
failed=0
for name in $names; do
  [ "$(cat "$build/logs/$name.rc" 2>/dev/null)" = 0 ] || failed=1
done
if [ "$failed" != 0 ]; then
  echo "fuzz: a target found a fault (logs in $build/logs)"
  exit 1
fi
echo "fuzz: all targets ran without a finding"
