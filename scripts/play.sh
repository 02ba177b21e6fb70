#!/usr/bin/env bash
# Builds the engine (release, in build/play: nothing but the engine, so that
# the test builds keep their own folders) and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
mkdir -p build/play
log=build/play/build.log
echo "play: building the engine in build/play (the first time takes up to a minute; log: $log)"
start=$(date +%s)
if ! cmake --preset play >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

# make's own progress, "[ 42%] Building CXX object .../src/eval/eval.cpp.o", shown
# on one line that each step overwrites; everything else goes to the log.
progress() {
    local line width=0 text
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [ -t 1 ] || continue
        case "$line" in
            '['*'%] Building '*) text="${line%%]*}] compiling ${line##*/}" text="${text%.o}" ;;
            '['*'%] Linking '*) text="${line%%]*}] linking ${line##* }" ;;
            *) continue ;;
        esac
        printf '\r%-*s\r%s' "$width" "" "$text"
        width=${#text}
    done
    [ -t 1 ] && printf '\r%-*s\r' "$width" ""
    return 0
}
# progress always succeeds: the pipeline fails when the build does.
if ! cmake --build --preset play -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" 2>&1 | progress; then
    echo "play: the build failed; its output:" >&2
    grep -v '^\[ *[0-9]*%\]' "$log" | tail -40 >&2
    exit 1
fi
echo "play: built in $(($(date +%s) - start)) s; starting build/play/engine (.q quits, see README.md)"
exec ./build/play/engine
