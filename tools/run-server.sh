#!/usr/bin/env bash
# Installs what is missing, builds the game and the leaderboard server
# (Release) and runs the server on this machine: http://127.0.0.1:8787/ by
# default, its board in build/game/leaderboard.db. Extra arguments go to the
# server (gloomvault-server --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh game
cmake --preset game >/dev/null
cmake --build --preset game --target gloomvault gloomvault-server
exec build/game/app/server/gloomvault-server --db build/game/leaderboard.db "$@"
