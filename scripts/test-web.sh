#!/usr/bin/env bash
# test-web.sh - the WebAssembly build and the page: installs what is missing,
# sends the page's server bad requests (web/test/serve-test.mjs), runs the
# wasm workflow preset (the unit, end-to-end and sameness tests under
# node) and the wasm-threads one (the threaded engine's end-to-end tests and
# bench signature), the page modules' node tests, the browser tests in
# headless Chromium against the page served by serve-web.sh (the page, the
# page as players try it and the analysis board's variations, link, drawn
# shapes, training and play basics, each with every page's CPU throttled
# four times; a first visit in a fresh profile; games imported and
# reviewed), and the speed line of bench-wasm.sh; prints the page's
# first-load size with either engine. Each result is a PASS, FAIL or SKIP
# line; what cannot be installed or run here is a SKIP, never a pass. Logs:
# build/test-web/.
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
source scripts/lib/ctest-summary.sh

if ! bash scripts/install-web.sh --browser >"$logs/install.log" 2>&1; then
  echo "    (installing: see ${logs#"$root"/}/install.log)"
fi
export NODE_PATH="${NODE_PATH:-$(dirname "$(dirname "$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$' || echo /usr/share/nodejs/acorn/x)")")}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-8}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-8}"

echo "=== server: web/test/serve-test.mjs"
# The page's server against bad requests; it needs node only.
if ! command -v node >/dev/null; then
  skip "server: node could not be installed"
elif timeout 120 node --test web/test/serve-test.mjs >"$logs/serve.log" 2>&1; then
  pass "server: $(sed -n 's/^# pass //p' "$logs/serve.log") checks of bad and good requests, the server still serving after each (log: build/test-web/serve.log)"
else
  fail "server: $(sed -n 's/^# fail //p' "$logs/serve.log") of $(sed -n 's/^# tests //p' "$logs/serve.log") checks failed (log: build/test-web/serve.log)"
  grep -E '^ *not ok |^ +error: |^ +[+-] ' "$logs/serve.log" | head -30 | sed 's/^/    | /'
fi

if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
  skip "wasm: emscripten or node could not be installed"
  skip "browser: no wasm build"
  exit 0
fi

echo "=== wasm: cmake --workflow --preset wasm"
if cmake --workflow --preset wasm >"$logs/wasm.log" 2>&1; then
  pass "wasm: $(grep -E '^[0-9]+% tests passed' "$logs/wasm.log" | tail -n 1) (log: build/test-web/wasm.log)"
else
  fail "wasm: $(ctest_counts "$logs/wasm.log"); failed: $(ctest_failed_names "$logs/wasm.log") (log: build/test-web/wasm.log)"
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
  fail "wasm-threads: $(ctest_counts "$logs/wasm-threads.log"); failed: $(ctest_failed_names "$logs/wasm-threads.log") (log: build/test-web/wasm-threads.log)"
  ctest_failures "$logs/wasm-threads.log" | head -20 | sed 's/^/    | /'
  ctest_why "$logs/wasm-threads.log"
  grep -v '^ *[0-9]*/[0-9]* Test ' "$logs/wasm-threads.log" | tail -25 | sed 's/^/    | /'
fi

echo "=== page modules: node --test web/test/unit/"
if [ ! -f build/wasm/web/game.js ]; then
  fail "page modules: the page was not built"
elif [ ! -d web/node_modules/chess.js ]; then
  skip "page modules: the npm packages could not be installed"
elif node --test web/test/unit/ >"$logs/unit.log" 2>&1; then
  pass "page modules: $(grep -E '^# pass' "$logs/unit.log" | grep -oE '[0-9]+') tests (log: build/test-web/unit.log)"
else
  fail "page modules: $(grep -E '^# fail' "$logs/unit.log" | grep -oE '[0-9]+') of $(grep -E '^# tests' "$logs/unit.log" | grep -oE '[0-9]+') failed (log: build/test-web/unit.log)"
  grep -E '^not ok|^ +(error|expected|actual):' "$logs/unit.log" | head -20 | sed 's/^/    | /'
fi
# The label table's test needs the native engine (built by the release step).
[ -f "$logs/unit.log" ] && { grep -E '^ok .* # SKIP' "$logs/unit.log" | sed 's/^ok [0-9]* - /SKIP page modules: /' || true; }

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
  # A browser test: its checks counted on a PASS line, its failed ones shown.
  # THROTTLE slows every page's CPU that many times (the script's deadline
  # grows with it).
  browser_test() {  # NAME SCRIPT EXTRA-NOTE [THROTTLE]
    local name="$1" script="$2" note="$3" throttle="${4:-1}"
    if CHROMIUM="$chromium" NATIVE_ENGINE="$root/build/release/engine" BROWSER_THROTTLE="$throttle" \
         timeout $((400 * (throttle > 2 ? throttle / 2 : 1))) node "web/test/$script" >"$logs/$name.log" 2>&1; then
      pass "$name: $(grep -c '^  ok ' "$logs/$name.log") checks (log: build/test-web/$name.log$note)"
    else
      fail "$name (log: build/test-web/$name.log)"
      grep -E '^  NOT OK|^FAIL' "$logs/$name.log" | sed 's/^/    | /'
    fi
  }
  # The page and the page as players try it run as on a slow machine, every
  # page's CPU four times slower: a Stop, a drop or an engine's reply that
  # comes late shows up here, on any machine. The figures are the slow page's.
  browser_test browser browser-test.mjs ", screenshots: build/wasm/screenshots/, CPU 4 times slower" 4
  grep '^SKIP' "$logs/browser.log" || true
  grep -E '^  (not isolated: )?engine ready |stop ended the search' "$logs/browser.log" | sed 's/^  /    /' || true
  # The faults players found, and what they expect.
  browser_test player player-test.mjs ", CPU 4 times slower" 4
  # A first visit in a fresh profile: junk pasted, the phone's tap targets,
  # the opening names offline.
  browser_test first-visit first-visit-test.mjs ""
  # The analysis board players know: variations, the link, drawn shapes,
  # training, the play page's basics (screenshots also in SHOTS when set).
  browser_test board board-test.mjs ", screenshots: build/wasm/screenshots/, CPU 4 times slower" 4
  # Games in and reviewed; the why against the native engine's reports.
  browser_test review review-test.mjs ""
  grep -E '^  review of ' "$logs/review.log" | sed 's/^  /    /' || true
fi

echo "=== speed and size"
if bash scripts/bench-wasm.sh 3 >"$logs/bench.log" 2>&1; then
  cat "$logs/bench.log"
else
  fail "bench-wasm (log: build/test-web/bench.log)"
fi
if [ -f build/wasm/web/engine.wasm ]; then
  # Everything the page fetches on its first visit (the service worker then
  # caches the same files), each compressed as a server would send it.
  (cd build/wasm/web && {
    # The one-thread engine, or on an isolated page the threaded one.
    for engine in engine engine-threads; do
      [ -f "$engine.wasm" ] || continue
      total=0; count=0
      for file in index.html style.css manifest.webmanifest icon.svg *.js lib/chess.js lib/pieces.svg "$engine.wasm"; do
        case "$file" in engine.js | engine-threads.js | engine-threads.worker.js) continue ;; esac
        total=$((total + $(gzip -9c "$file" | wc -c))); count=$((count + 1))
      done
      for file in "$engine.js" "$engine.worker.js"; do
        [ -f "$file" ] || continue
        total=$((total + $(gzip -9c "$file" | wc -c))); count=$((count + 1))
      done
      wasm=$(gzip -9c "$engine.wasm" | wc -c)
      echo "first load with $engine.wasm (gzip -9, file by file): $total bytes in $count files, of which the engine's wasm $wasm bytes"
    done
  })
fi
[ "$failed" -eq 0 ]
