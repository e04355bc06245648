#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS on its seed corpus
# (tests/fuzz/seeds/<target>/). A crash fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${FUZZ_SECONDS:-20}
build=$root/build-fuzz
ls "$root"/tests/fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DGAME_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
for src in "$root"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=$(mktemp -d)
  seeds=$root/tests/fuzz/seeds/$name
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $name for ${secs}s"
  (cd "$corpus" && "$build/tests/fuzz/$name" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 \
      -print_final_stats=0 "$corpus" 2>&1 | tail -3)
  rm -rf "$corpus"
done
echo "fuzz: all targets ran without a crash"
