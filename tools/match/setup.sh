#!/usr/bin/env bash
# Makes the match runner ready on Debian: Node.js and npm when missing, the
# locked chess.js (npm ci), and with --stockfish the Debian stockfish
# package, an unrelated engine used as a sparring partner.
set -euo pipefail
cd "$(dirname "$0")"
source ../../scripts/lib/apt.sh
need=()
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ "${1:-}" = "--stockfish" ] && ! command -v stockfish >/dev/null 2>&1 && [ ! -x /usr/games/stockfish ]; then
  need+=(stockfish)
fi
if [ ${#need[@]} -gt 0 ]; then
  apt_install "${need[@]}"
fi
npm ci --no-audit --no-fund --loglevel=error
