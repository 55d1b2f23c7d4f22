#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under the address and
# undefined-behaviour sanitizers and runs each for a fixed number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d fuzz ] && [ -n "$(find fuzz -name CMakeLists.txt -print -quit)" ] || exit 0
cmake --preset fuzz >/dev/null
# Build only the fuzz targets (and what they link), not the whole tree.
targets=$(ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || exit 0
cmake --build --preset fuzz -j "$(nproc)" --target $targets
for t in build/fuzz/fuzz/*/fuzz_*; do
  [ -x "$t" ] || continue
  corpus="fuzz/corpus/$(basename "$t")"
  mkdir -p "build/fuzz/corpus/$(basename "$t")"
  echo "fuzzing $(basename "$t")"
  "$t" -runs="${GV_FUZZ_RUNS:-200000}" -max_len=65536 "build/fuzz/corpus/$(basename "$t")" \
       $( [ -d "$corpus" ] && echo "$corpus" ) 2>&1 | tail -n 3
done
