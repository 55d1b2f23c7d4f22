#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under the address and
# undefined-behaviour sanitizers and runs each for a fixed number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d fuzz ] && [ -n "$(find fuzz -name CMakeLists.txt -print -quit)" ] || exit 0
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
for t in build/fuzz/fuzz/*/fuzz_*; do
  [ -x "$t" ] || continue
  corpus="fuzz/corpus/$(basename "$t")"
  mkdir -p "build/fuzz/corpus/$(basename "$t")"
  echo "fuzzing $(basename "$t")"
  "$t" -runs="${GV_FUZZ_RUNS:-200000}" -max_len=65536 "build/fuzz/corpus/$(basename "$t")" \
       $( [ -d "$corpus" ] && echo "$corpus" ) 2>&1 | tail -n 3
done
