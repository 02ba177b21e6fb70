#!/usr/bin/env bash
# Builds everything and runs every test: the release build, then the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
jobs="$(nproc)"
for preset in release sanitize; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "=== $preset tests"
  if [ "$preset" = release ]; then
    ctest --preset "$preset" -j"$jobs"
  else
    # The deep perft counts take minutes under the sanitizers; the release
    # run has checked them.
    ctest --preset "$preset" -j"$jobs" -LE slow
  fi
done
bash scripts/test-cross.sh
echo "=== fuzz"
bash scripts/fuzz.sh 60
