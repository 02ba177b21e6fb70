#!/usr/bin/env bash
# The match runner's self-test: its Elo arithmetic, the openings, and the
# referee against scripted engines that play illegal moves, crash or hang.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/match/setup.sh
if node --test tools/match/test.js; then
    echo "PASS match runner: self-test"
else
    echo "FAIL match runner: self-test"
    exit 1
fi
