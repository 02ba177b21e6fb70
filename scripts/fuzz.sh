#!/usr/bin/env bash
# Fuzzes the command handler and the parsers for SECONDS (default 60) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, starting
# from the seed corpus in tests/fuzz/corpus. Fails on any finding (crash,
# inconsistent position, sanitizer report, leak, time-out); the inputs that
# caused them are kept in build/fuzz/findings/. Without clang++ or libFuzzer
# (and when they cannot be installed) it reports SKIP.
#
# The inputs found so far are kept in build/fuzz/corpus, so that each run goes
# on from the last; remove that folder to start again from the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/apt.sh
seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

build=build/fuzz
mkdir -p "$build"

# libFuzzer is there when clang++ links a fuzz target with it.
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe="$build/probe"
  mkdir -p "$probe"
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
}

if ! fuzzer_links; then
  echo "fuzz: clang++ or libFuzzer missing, installing clang and libclang-rt-14-dev"
  if ! apt_install clang libclang-rt-14-dev; then
    echo "fuzz: the installation failed"
  fi
fi
if ! fuzzer_links; then
  if command -v clang++ >/dev/null 2>&1; then
    echo "SKIP fuzz: clang++ cannot link a target with -fsanitize=fuzzer (libFuzzer runtime missing)"
  else
    echo "SKIP fuzz: clang++ is not installed and could not be installed"
  fi
  exit 0
fi

echo "=== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

corpus="$build/corpus"
findings="$build/findings"
log="$build/fuzz.log"
mkdir -p "$corpus" "$findings"
cp tests/fuzz/corpus/* "$corpus/"

echo "=== fuzz run: $seconds s"
status=0
# Standard input at its end: the harness gives every session its own input.
UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/fuzz_commands" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=20000 \
  -dict=tests/fuzz/commands.dict -artifact_prefix="$findings/" -print_final_stats=1 \
  "$corpus" </dev/null >"$log" 2>&1 || status=$?

tried="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
if [ -z "$tried" ]; then
  # No final statistics after a finding: the last progress line counts.
  tried="$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')"
fi
ran="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)"
# The corpus as libFuzzer keeps it (inputs/size); the folder also keeps the
# inputs of earlier runs that this one has superseded.
kept="$(grep -o 'corp: [0-9]*/[0-9]*[bKMG]*' "$log" | tail -n 1 | sed 's/corp: //')"
files="$(find "$corpus" -type f | wc -l)"

if [ "$status" -ne 0 ]; then
  echo "FAIL fuzz: libFuzzer exited with $status after ${tried:-?} inputs; corpus ${kept:-?} (inputs/size)"
  grep -E '^(==[0-9]+==ERROR|==== inconsistent|SUMMARY|.*runtime error)' "$log" | head -n 20 || true
  grep -o "Test unit written to .*" "$log" || true
  echo "whole report: $log"
  exit 1
fi
echo "fuzz: ${tried:-?} inputs tried in ${ran:-$seconds} s, corpus ${kept:-?} (inputs/size; $files files in $corpus), no findings"
