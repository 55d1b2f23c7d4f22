#!/usr/bin/env bash
# Installs what is missing, builds the test configuration, runs the fuzz
# targets (tools/fuzz-check.sh) and the sanitized tests
# (tools/sanitize-check.sh), then every test through CTest; the last line is
# CTest's summary. Any finding or failure stops the script with a non-zero
# status.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh tests
jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
tools/fuzz-check.sh
tools/sanitize-check.sh
ctest --preset debug -j "$jobs"
