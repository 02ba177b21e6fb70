#!/usr/bin/env bash
# compare-speed.sh - builds two commits side by side and runs bench, perft 6
# from the start position and evalbench on both, interleaved, so that the
# machine's drift falls on both alike. Prints the medians and the ratios,
# then the engine's start-up time to "uciok" (median of 21 starts) and the
# peak resident memory of bench (the default 32 MB table).
#
# Usage: scripts/compare-speed.sh [--native] [--rounds N] OLD [NEW]
#   OLD, NEW  commits (NEW defaults to HEAD); each is checked out into a
#             temporary folder outside the repository and built in release.
#   --native  builds both with -march=native (the native preset where the
#             commit has one, the release preset with the flag otherwise).
#   --rounds  how many times each program runs per commit (default 7).
#   --help    this text.
# The temporary folders are removed at the end; KEEP=1 keeps them. CPU=1
# rates by processor time rather than wall time (see cpu_rate).
set -euo pipefail

# The usage is the comment block above, from "Usage:" to the line before "set".
usage() { sed -n '/^# Usage:/,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"; }

native=0
rounds=7
while [ $# -gt 0 ]; do
    case "$1" in
        --native) native=1; shift ;;
        --rounds)
            case "${2:-}" in
                '' | *[!0-9]*) { echo "compare-speed: --rounds needs a number"; usage; } >&2; exit 2 ;;
            esac
            rounds="$2"; shift 2 ;;
        -h | --help) usage; exit 0 ;;
        -*) { echo "compare-speed: unknown option $1"; usage; } >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] && [ $# -le 2 ] || { usage >&2; exit 2; }

repo="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
old="$(git -C "$repo" rev-parse --verify "$1^{commit}")"
new="$(git -C "$repo" rev-parse --verify "${2:-HEAD}^{commit}")"
work="$(mktemp -d "${TMPDIR:-/tmp}/compare-speed.XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# git archive gives a plain copy of the commit: no worktree is registered in
# the repository, so nothing is left behind when the folder goes.
build() {  # commit folder
    local commit="$1" dir="$2"
    mkdir -p "$dir"
    git -C "$repo" archive "$commit" | tar -x -C "$dir"
    local args=(-S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF)
    if [ "$native" = 1 ]; then
        if grep -q '"name": "native"' "$dir/CMakePresets.json" 2>/dev/null; then
            args=(--preset native -B "$dir/build" -DENGINE_TESTS=OFF)
        else
            args+=(-DCMAKE_CXX_FLAGS=-march=native)
        fi
    fi
    (cd "$dir" && cmake "${args[@]}" >"$dir/configure.log" 2>&1) ||
        { cat "$dir/configure.log" >&2; exit 1; }
    cmake --build "$dir/build" -j"$(nproc)" --target bench perft evalbench engine >"$dir/build.log" 2>&1 ||
        { tail -30 "$dir/build.log" >&2; exit 1; }
}

echo "building old ${old:0:7} and new ${new:0:7} (native=$native) in $work" >&2
build "$old" "$work/old"
build "$new" "$work/new"

# The rate each program reports: bench and perft end with "... nps N",
# evalbench says "N evaluations per second".
# With CPU=1 (and /usr/bin/time) the rate is the count over the whole
# process's processor time instead: on a machine shared with other work the
# wall clock also counts the time the program waited for a processor. That
# time covers the whole run (set-up and table clearing included) for both.
cpu_rate() {  # awk-program-printing-the-count command...
    local pick="$1" out seconds count
    shift
    out="$(/usr/bin/time -f 'cpu %U %S' "$@" 2>&1)"
    seconds="$(echo "$out" | awk '/^cpu / {print $2 + $3}')"
    count="$(echo "$out" | awk "$pick")"
    awk -v c="$count" -v s="$seconds" 'BEGIN {printf "%.0f", (s > 0 ? c / s : 0)}'
}
bench_rate() {
    if [ "${CPU:-0}" = 1 ]; then
        cpu_rate '/^signature/ {print $4}' "$1/build/bench"
    else
        "$1/build/bench" | tail -1 | awk '{print $NF}'
    fi
}
perft_rate() {
    if [ "${CPU:-0}" = 1 ]; then
        cpu_rate '/^nodes/ {print $2}' "$1/build/perft" 6
    else
        "$1/build/perft" 6 | tail -1 | awk '{print $NF}'
    fi
}
eval_rate() {
    if [ "${CPU:-0}" = 1 ]; then
        cpu_rate '/^evaluations/ {print $2}' "$1/build/evalbench"
    else
        "$1/build/evalbench" | awk '/evaluations per second/ {print $(NF-6)}'
    fi
}
signature() { "$1/build/bench" | tail -1 | awk '{print $2}'; }

for side in old new; do
    echo "$side: bench signature $(signature "$work/$side"), perft 6 $("$work/$side/build/perft" 6 | tail -1 | awk '{print $2}'), evalbench $("$work/$side/build/evalbench" 1000 | awk '/signature/ {print $NF}')" >&2
done

# Each round runs old and new back to back, so the ratio of one round is
# taken under nearly the same load; on a shared machine the median of these
# paired ratios is steadier than the ratio of the two medians.
declare -A results paired
for ((r = 1; r <= rounds; r++)); do
    echo "round $r of $rounds" >&2
    for tool in bench perft eval; do
        o="$("${tool}_rate" "$work/old")"
        n="$("${tool}_rate" "$work/new")"
        results[$tool,old]+="$o "
        results[$tool,new]+="$n "
        paired[$tool]+="$(awk -v a="$n" -v b="$o" 'BEGIN {print a / b}') "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-10s %16s %16s %8s %8s\n' "" "old ${old:0:7}" "new ${new:0:7}" "ratio" "paired"
for tool in bench perft eval; do
    o="$(echo "${results[$tool,old]}" | median)"
    n="$(echo "${results[$tool,new]}" | median)"
    case "$tool" in
        bench) label="nodes/s" ;;
        perft) label="leaves/s" ;;
        eval) label="evals/s" ;;
    esac
    printf '%-10s %16.0f %16.0f %8.2f %8.2f\n' "$label" "$o" "$n" "$(awk -v a="$n" -v b="$o" 'BEGIN {print a / b}')" \
        "$(echo "${paired[$tool]}" | median)"
done
echo "(medians of $rounds interleaved runs each, and the median of the $rounds paired ratios; native=$native, cpu=${CPU:-0})"

# Start-up: the time from starting the engine to the end of its answer to
# "uci" and "quit". It writes its log into the working folder, so each runs
# in its own.
startup_us() {
    local start end
    start=$(date +%s%N)
    (cd "$1" && printf 'uci\nquit\n' | ./build/engine | grep -q uciok)
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
declare -A starts
for ((r = 1; r <= 21; r++)); do
    for side in old new; do starts[$side]+="$(startup_us "$work/$side") "; done
done
so="$(echo "${starts[old]}" | median)"
sn="$(echo "${starts[new]}" | median)"
printf '%-10s %16.2f %16.2f %8.2f\n' "start ms" "$(awk -v a="$so" 'BEGIN {print a / 1000}')" \
    "$(awk -v a="$sn" 'BEGIN {print a / 1000}')" "$(awk -v a="$sn" -v b="$so" 'BEGIN {print a / b}')"
if [ -x /usr/bin/time ]; then
    mo="$(/usr/bin/time -f %M "$work/old/build/bench" 2>&1 >/dev/null | tail -1)"
    mn="$(/usr/bin/time -f %M "$work/new/build/bench" 2>&1 >/dev/null | tail -1)"
    printf '%-10s %16s %16s %8.2f\n' "bench KB" "$mo" "$mn" "$(awk -v a="$mn" -v b="$mo" 'BEGIN {print a / b}')"
fi
