#!/usr/bin/env bash
# Builds the engine (release) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target engine >/dev/null
exec ./build/release/engine
