#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the game.
# Extra arguments go to the game (see README.md for its flags).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh game
cmake --preset release >/dev/null
cmake --build --preset release --target gloomvault
exec build/release/app/gloomvault "$@"
