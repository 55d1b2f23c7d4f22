#!/usr/bin/env bash
# Builds the test programs where the address, undefined-behaviour and leak
# sanitizers find what the debug build cannot (the engine, the saved-game
# codec, the readers fed broken content, the game's headless flow) in the asan
# configuration and runs their tests. The first report fails its test, with
# the sanitizer's stack in CTest's output.
#
#   GV_SANITIZE_TESTS   a regular expression of test program names to run
#                       instead (e.g. '.*' for the whole suite)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${GV_JOBS:-$(nproc)}
programs=${GV_SANITIZE_TESTS:-'engine_(core|input|level|log|physics|render|routine|store|tiled|tween)_tests|world_saveload_tests|broken_content_tests|game_tests'}
cmake --preset asan >/dev/null
targets=$(ninja -C build/asan -t targets all | sed -n 's/^\([A-Za-z0-9_]*_tests\): .*/\1/p' | sort -u |
          grep -E -x "$programs")
# The store's crash test starts a helper program of its own.
case " $targets " in *" engine_store_tests "*) targets="$targets engine_store_crash_child" ;; esac
if ! cmake --build --preset asan -j "$jobs" --target $targets >build/asan/build.log 2>&1; then
  cat build/asan/build.log
  exit 1
fi
log=build/asan/sanitize-check.log
if ctest --preset asan -j "$jobs" -L "^($programs)\$" >"$log" 2>&1; then
  echo "sanitizers: $(grep -a 'tests passed' "$log")"
else
  cat "$log"  # every failing test's whole output, the sanitizer's report with it
  echo "sanitizers: a test failed or a sanitizer reported (see above)" >&2
  exit 1
fi
