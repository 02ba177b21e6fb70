#!/usr/bin/env bash
# Builds everything and runs every test: the release build; the same built
# for this processor (the native preset), which must give the same results;
# perft and bench in the debug build, whose asserts check the position after
# every move; the suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (without the deep perft counts, which take minutes there and which the
# release run has checked); the threaded searches' tests under ThreadSanitizer;
# the match runner's self-test (tools/match); then the other builds
# (scripts/test-cross.sh), the WebAssembly build with the page's browser test
# (scripts/test-web.sh) and a minute of the fuzz target. Each build is one
# CMake workflow preset: configure, build, test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
for preset in release native debug sanitize tsan; do
  echo "=== $preset"
  cmake --workflow --preset "$preset"
done
echo "=== match runner"
bash tools/match/setup.sh
node --test tools/match/test.js
bash scripts/test-cross.sh
echo "=== wasm and the web page"
bash scripts/test-web.sh
echo "=== fuzz"
bash scripts/fuzz.sh 60
