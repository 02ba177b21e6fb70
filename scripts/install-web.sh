#!/usr/bin/env bash
# Installs what the WebAssembly build and its browser test need on Debian:
# emscripten (with node), chromium for the browser test, GoogleTest's
# sources, and the page's npm packages (web/node_modules, from the lock file).
#   install-web.sh [--browser]   also chromium
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/apt.sh
packages=()
command -v emcc >/dev/null || packages+=(emscripten)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
[ -d /usr/src/googletest ] || packages+=(googletest)
[ -e /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
if [ "${1:-}" = "--browser" ]; then
  command -v chromium >/dev/null || packages+=(chromium)
fi
if [ ${#packages[@]} -gt 0 ]; then
  echo "install-web: installing ${packages[*]}"
  apt_install "${packages[@]}" >/dev/null
fi
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
