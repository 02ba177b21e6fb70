#!/usr/bin/env bash
# Builds everything and runs every test, one step after another (the list
# below): the release build; the same built for this processor (the native
# preset), which must give the same results; perft and bench in the debug
# build, whose asserts check the position after every move; the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (without the deep perft
# counts, which take minutes there and which the release run has checked);
# the threaded searches' tests under ThreadSanitizer; the match runner's
# self-test (tools/match); the review tool and a one-node Slurm cluster
# (scripts/test-review.sh); the other builds (scripts/test-cross.sh: Linux
# 32-bit, both Windows builds under Wine); the page's server against bad
# requests and the WebAssembly build with the page's browser test
# (scripts/test-web.sh); a minute of the fuzz target; and
# the release packages (scripts/test-release.sh).
#
# Usage: scripts/test.sh [STEP...]   (default: every step, in order)
# Each step's whole output goes to build/test-logs/STEP.log; the terminal
# gets one line per build with its counts, and at the end the summary and the
# verdict. The exit status is 1 when anything failed; a step that cannot run
# on this machine is reported as SKIP, never as passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

# The steps: NAME KIND ARGUMENTS. A "workflow" step runs
# cmake --workflow --preset ARGUMENTS and is summed up from CTest's lines; a
# "script" step runs bash ARGUMENTS, and its lines "PASS name: ...",
# "FAIL name: ..." and "SKIP name: ..." are its summary (without any, its exit
# status gives one line). Add a step with one more line.
steps=(
    "release   workflow release"
    "native    workflow native"
    "debug     workflow debug"
    "sanitize  workflow sanitize"
    "tsan      workflow tsan"
    "match     script   scripts/test-match.sh"
    "review    script   scripts/test-review.sh"
    "cross     script   scripts/test-cross.sh"
    "web       script   scripts/test-web.sh"
    "fuzz      script   scripts/fuzz.sh 60"
    "packages  script   scripts/test-release.sh --build"
)

usage() {
    sed -n '/^# Usage:/,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"
    echo "Steps, in order:"
    local step name kind arguments
    for step in "${steps[@]}"; do
        read -r name kind arguments <<<"$step"
        case "$kind" in
            workflow) printf '  %-9s cmake --workflow --preset %s\n' "$name" "$arguments" ;;
            *) printf '  %-9s bash %s\n' "$name" "$arguments" ;;
        esac
    done
}
names=()
for step in "${steps[@]}"; do names+=("${step%% *}"); done
selected=("$@")
for name in "${selected[@]}"; do
    case " ${names[*]} " in
        *" $name "*) ;;
        *)
            case "$name" in -h | --help) usage; exit 0 ;; esac
            { echo "test.sh: no step $name (steps: ${names[*]})"; usage; } >&2
            exit 2
            ;;
    esac
done

bash scripts/install-deps.sh --tests || { echo "test.sh: FAILED: the build tools could not be installed"; exit 1; }
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
source scripts/lib/ctest-summary.sh

logs="$root/build/test-logs"
mkdir -p "$logs"
summary=()
passed=0
failed=0
skipped=0
note() {  # VERDICT LINE
    summary+=("$2")
    echo "$2"
    case "$1" in
        PASS) passed=$((passed + 1)) ;;
        FAIL) failed=$((failed + 1)) ;;
        SKIP) skipped=$((skipped + 1)) ;;
    esac
}
elapsed() { local s=$(($(date +%s) - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

run_workflow() {  # name preset log start
    local name="$1" preset="$2" log="$3" start="$4" counts
    cmake --workflow --preset "$preset" >"$log" 2>&1
    local status=$?
    counts="$(ctest_counts "$log")"
    if [ "$status" -eq 0 ]; then
        note PASS "PASS $name: $counts ($(elapsed "$start"))"
    else
        note FAIL "FAIL $name: $counts; failed: $(ctest_failed_names "$log") ($(elapsed "$start"), log: ${log#"$root"/})"
        ctest_failures "$log" | head -20
        ctest_why "$log"
        grep -v '^ *[0-9]*/[0-9]* Test ' "$log" | tail -15 | sed 's/^/    | /'
    fi
}

run_script() {  # name log start command...
    local name="$1" log="$2" start="$3"
    shift 3
    bash "$@" >"$log" 2>&1
    local status=$? reported=0 line
    while IFS= read -r line; do
        reported=1
        note "${line%% *}" "$line"
    done < <(grep -E '^(PASS|FAIL|SKIP) ' "$log")
    if [ "$status" -ne 0 ] && ! grep -q '^FAIL ' "$log"; then
        note FAIL "FAIL $name: exit status $status ($(elapsed "$start"), log: ${log#"$root"/})"
        tail -15 "$log" | sed 's/^/    | /'
    elif [ "$reported" = 0 ]; then
        line="$(tail -n 1 "$log")"
        note PASS "PASS $name: ${line#"$name: "} ($(elapsed "$start"))"
    elif [ "$status" -ne 0 ]; then
        # What the script showed under its FAIL lines (indented with "|").
        grep '^    | ' "$log" | head -60
        echo "    (log: ${log#"$root"/})"
    fi
}

begin=$(date +%s)
for step in "${steps[@]}"; do
    read -r name kind arguments <<<"$step"
    if [ ${#selected[@]} -gt 0 ] && [[ " ${selected[*]} " != *" $name "* ]]; then continue; fi
    log="$logs/$name.log"
    start=$(date +%s)
    if [ "$kind" = workflow ]; then
        echo "=== $name: cmake --workflow --preset $arguments (log: ${log#"$root"/})"
        run_workflow "$name" "$arguments" "$log" "$start"
    else
        echo "=== $name: bash $arguments (log: ${log#"$root"/})"
        # shellcheck disable=SC2086 # the arguments are words
        run_script "$name" "$log" "$start" $arguments
    fi
done

echo
echo "==== summary"
printf '%s\n' "${summary[@]}"
verdict=PASSED
[ "$failed" -eq 0 ] || verdict=FAILED
echo "test.sh: $verdict ($(elapsed "$begin"))"
echo "steps: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
