#!/usr/bin/env bash
# Builds the page and its engine (the wasm preset) where anything is missing
# or out of date, then serves build/wasm/web on http://127.0.0.1:PORT/ (8080
# unless given) with the headers for cross-origin isolation.
#   serve-web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
bash scripts/install-web.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
[ -f build/wasm/CMakeCache.txt ] || cmake --preset wasm >/dev/null
cmake --build --preset wasm --target engine_web web_page -j8 >/dev/null
echo "http://127.0.0.1:${port}/"
exec node web/serve.mjs build/wasm/web "$port"
