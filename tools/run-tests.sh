#!/usr/bin/env bash
# Installs what is missing, builds the test configuration and runs every test
# through CTest; the last line is CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh tests
jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
tools/fuzz-check.sh
ctest --preset debug -j "$jobs"
