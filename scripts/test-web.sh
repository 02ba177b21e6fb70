#!/usr/bin/env bash
# test-web.sh - the WebAssembly build and the page: installs what is missing,
# runs the wasm workflow preset (the unit, end-to-end and sameness tests under
# node) and the wasm-threads one (the threaded engine's end-to-end tests and
# bench signature), the browser test in headless Chromium against the page
# served by serve-web.sh, and the speed line of bench-wasm.sh; prints the
# first-load size of the page with either engine. Each result is a PASS, FAIL or SKIP line; what cannot be
# installed or run here is a SKIP, never a pass. Logs: build/test-web/.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
logs="$root/build/test-web"
rm -rf "$logs"
mkdir -p "$logs"
failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
skip() { echo "SKIP $1"; }
show_log() { sed 's/^/    | /' "$1" | tail -40; }
source scripts/ctest-summary.sh

if ! bash scripts/install-web.sh --browser >"$logs/install.log" 2>&1; then
  echo "    (installing: see ${logs#"$root"/}/install.log)"
fi
export NODE_PATH="${NODE_PATH:-$(dirname "$(dirname "$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$' || echo /usr/share/nodejs/acorn/x)")")}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-8}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-8}"

if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
  skip "wasm: emscripten or node could not be installed"
  skip "browser: no wasm build"
  exit 0
fi

echo "=== wasm: cmake --workflow --preset wasm"
if cmake --workflow --preset wasm >"$logs/wasm.log" 2>&1; then
  pass "wasm: $(grep -E '^[0-9]+% tests passed' "$logs/wasm.log" | tail -n 1) (log: build/test-web/wasm.log)"
else
  fail "wasm: $(ctest_counts "$logs/wasm.log") (log: build/test-web/wasm.log)"
  # The failed tests' names, their failed assertions, and what the end of the
  # run said without the line per test, so that a CI log that shows only this
  # output still tells.
  ctest_failures "$logs/wasm.log" | head -20 | sed 's/^/    | /'
  ctest_why "$logs/wasm.log"
  grep -v '^ *[0-9]*/[0-9]* Test ' "$logs/wasm.log" | tail -25 | sed 's/^/    | /'
fi

echo "=== wasm-threads: cmake --workflow --preset wasm-threads"
if cmake --workflow --preset wasm-threads >"$logs/wasm-threads.log" 2>&1; then
  pass "wasm-threads: $(grep -E '^[0-9]+% tests passed' "$logs/wasm-threads.log" | tail -n 1) (log: build/test-web/wasm-threads.log)"
else
  fail "wasm-threads: $(ctest_counts "$logs/wasm-threads.log") (log: build/test-web/wasm-threads.log)"
  ctest_failures "$logs/wasm-threads.log" | head -20 | sed 's/^/    | /'
  ctest_why "$logs/wasm-threads.log"
  grep -v '^ *[0-9]*/[0-9]* Test ' "$logs/wasm-threads.log" | tail -25 | sed 's/^/    | /'
fi

echo "=== browser: web/test/browser-test.mjs"
# The report's oracle is the native engine.
if [ ! -x build/release/engine ]; then
  { cmake --preset release && cmake --build --preset release --target engine; } >"$logs/native.log" 2>&1
fi
chromium="$(command -v chromium || true)"
if [ -z "$chromium" ]; then
  skip "browser: chromium could not be installed"
elif [ ! -f build/wasm/web/engine.wasm ]; then
  fail "browser: the page was not built"
elif [ ! -d web/node_modules/puppeteer-core ]; then
  skip "browser: the npm packages could not be installed"
else
  if CHROMIUM="$chromium" NATIVE_ENGINE="$root/build/release/engine" timeout 400 node web/test/browser-test.mjs \
       >"$logs/browser.log" 2>&1; then
    pass "browser: $(grep -c '^  ok ' "$logs/browser.log") checks (log: build/test-web/browser.log, screenshots: build/wasm/screenshots/)"
  else
    fail "browser (log: build/test-web/browser.log)"
    grep -E '^  NOT OK|^FAIL' "$logs/browser.log" | sed 's/^/    | /'
  fi
  grep '^SKIP' "$logs/browser.log" || true
  grep -E '^  (not isolated: )?engine ready ' "$logs/browser.log" | sed 's/^  /    /' || true
fi

echo "=== speed and size"
if bash scripts/bench-wasm.sh 3 >"$logs/bench.log" 2>&1; then
  cat "$logs/bench.log"
else
  fail "bench-wasm (log: build/test-web/bench.log)"
fi
if [ -f build/wasm/web/engine.wasm ]; then
  (cd build/wasm/web && {
    wasm=$(gzip -9c engine.wasm | wc -c)
    js=$(cat engine.js worker.js app.js board.js engine-build.js engine-client.js report.js lib/chess.js | gzip -9c | wc -c)
    rest=$(cat index.html style.css lib/pieces.svg | gzip -9c | wc -c)
    echo "first load (gzip -9): wasm $wasm bytes + JavaScript $js bytes = $((wasm + js)) bytes; page, style and pieces $rest bytes more"
    if [ -f engine-threads.wasm ]; then
      wasm=$(gzip -9c engine-threads.wasm | wc -c)
      js=$(cat engine-threads.js engine-threads.worker.js worker.js app.js board.js engine-build.js engine-client.js report.js \
             lib/chess.js | gzip -9c | wc -c)
      echo "first load, threaded engine (gzip -9): wasm $wasm bytes + JavaScript $js bytes = $((wasm + js)) bytes"
    fi
  })
fi
[ "$failed" -eq 0 ]
