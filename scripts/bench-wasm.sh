#!/usr/bin/env bash
# bench-wasm.sh - the WebAssembly engine's speed beside the native one: bench
# (depth 5, fixed positions) in the release build and in the wasm build under
# node, alternately for a few rounds; prints both median node rates and their
# ratio (the target is at least 0.5), after checking that both searched the
# same tree (signature 3995018).
#   bench-wasm.sh [ROUNDS]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
[ -x build/release/bench ] || { cmake --preset release >/dev/null && cmake --build --preset release --target bench -j8 >/dev/null; }
[ -f build/wasm/bench.js ] || { cmake --preset wasm >/dev/null && cmake --build --preset wasm --target bench -j8 >/dev/null; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
native=()
wasm=()
for _ in $(seq "$rounds"); do
  (cd "$work" && "$OLDPWD/build/release/bench") | tail -n 1 >"$work/native.txt"
  (cd "$work" && node "$OLDPWD/build/wasm/bench.js") | tail -n 1 >"$work/wasm.txt"
  for file in native wasm; do
    grep -q '^signature 3995018 ' "$work/$file.txt" || { echo "bench-wasm: $file bench: $(cat "$work/$file.txt")" >&2; exit 1; }
  done
  native+=("$(sed -E 's/.* nps ([0-9]+)$/\1/' "$work/native.txt")")
  wasm+=("$(sed -E 's/.* nps ([0-9]+)$/\1/' "$work/wasm.txt")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
n="$(median "${native[@]}")"
w="$(median "${wasm[@]}")"
ratio="$(awk -v w="$w" -v n="$n" 'BEGIN {printf "%.2f", w / n}')"
echo "bench-wasm: wasm $w nodes/s, native $n nodes/s, ratio $ratio (target 0.50; median of $rounds, signature 3995018 on both)"
