#!/usr/bin/env bash
# Installs what the WebAssembly build and its browser test need on Debian:
# emscripten (with node), chromium for the browser test, GoogleTest's
# sources, and the page's npm packages (web/node_modules, from the lock file).
#   install-web.sh [--browser]   also chromium
set -euo pipefail
cd "$(dirname "$0")/.."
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
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
  elif command -v sudo >/dev/null; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
  else
    echo "install-web: cannot install ${packages[*]} (not root, no sudo)" >&2
    exit 1
  fi
fi
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
