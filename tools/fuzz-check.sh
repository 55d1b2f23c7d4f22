#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer under the address and
# undefined-behaviour sanitizers, every finding fatal) and runs each one:
# first over its committed corpus under fuzz/corpus/<target>/ (the seeds, and
# every input that once failed), then for a fixed number of new inputs from a
# fixed seed, so a run is repeatable.
#
# A finding fails the script: the target's whole output (the sanitizer's
# report with its stack) is printed, and the input is copied into the
# target's committed corpus, where it stays as a regression input.
#
#   GV_FUZZ_RUNS   inputs per target (default 20000)
#   GV_FUZZ_ONLY   run only the targets whose name contains this text
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d fuzz ] && [ -n "$(find fuzz -name CMakeLists.txt -print -quit)" ] || exit 0
runs=${GV_FUZZ_RUNS:-20000}
cmake --preset fuzz >/dev/null
# Build only the fuzz targets (and what they link), not the whole tree.
targets=$(ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || exit 0
mkdir -p build/fuzz/logs
if ! cmake --build --preset fuzz -j "${GV_JOBS:-$(nproc)}" --target $targets >build/fuzz/logs/build.log 2>&1; then
  cat build/fuzz/logs/build.log
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for name in $targets; do
  case "$name" in *"${GV_FUZZ_ONLY:-}"*) ;; *) continue ;; esac
  bin=$(find build/fuzz/fuzz -type f -name "$name" -perm -u+x | head -n 1)
  [ -n "$bin" ] || { echo "$name: not built" >&2; failed+=("$name"); continue; }
  seeds="fuzz/corpus/$name"
  work="build/fuzz/work/$name"
  found="build/fuzz/findings/$name"
  log="build/fuzz/logs/$name.log"
  rm -rf "$work" "$found"
  mkdir -p "$seeds" "$work" "$found" "$(dirname "$log")"
  if "$bin" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$found/" "$work" "$seeds" >"$log" 2>&1; then
    echo "$name: $(grep -ao 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1), no finding" \
         "($(find "$seeds" -type f | wc -l) committed inputs)"
  else
    echo "==== $name: FINDING (whole output follows) ===="
    cat "$log"
    for f in "$found"/*; do
      [ -f "$f" ] || continue
      cp "$f" "$seeds/regress-$(basename "$f")"
      echo "==== $name: the input is now $seeds/regress-$(basename "$f") (commit it with the fix)"
    done
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
