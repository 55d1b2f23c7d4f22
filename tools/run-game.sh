#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and runs it.
# Extra arguments go to the game (see README.md for its flags).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh game
cmake --preset game >/dev/null
cmake --build --preset game --target gloomvault
exec build/game/app/gloomvault/gloomvault "$@"
