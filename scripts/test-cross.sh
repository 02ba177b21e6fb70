#!/usr/bin/env bash
# test-cross.sh - the other builds: Linux 32-bit and both Windows builds, each
# configured, built and tested by its CMake workflow preset. CTest runs the
# suite on each (the Windows test programs under Wine) with the sameness
# checks against the committed references in tests/data/sameness/; the deep
# perft counts (label slow) are left to the release build. This
# script only installs what they need and prepares a fresh Wine prefix; what
# cannot be built or run on this machine is reported as SKIP, never as passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

bash scripts/install-cross.sh

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
source scripts/lib/check-verdicts.sh

# Logs stay in build/test-cross; the Wine prefix is temporary.
logs="$root/build/test-cross"
rm -rf "$logs"
mkdir -p "$logs"

show_log() { sed 's/^/    | /' "$1" | tail -40; }

source scripts/lib/ctest-summary.sh

workflow() {  # preset label
    local preset="$1" label="$2" log="$logs/$1.log"
    echo "=== $label: cmake --workflow --preset $preset"
    if cmake --workflow --preset "$preset" >"$log" 2>&1; then
        pass "$label: $(ctest_counts "$log") (log: ${log#"$root"/})"
    else
        fail "$label: $(ctest_counts "$log"); failed: $(ctest_failed_names "$log") (log: ${log#"$root"/})"
        # Indented with "|", which is what test.sh passes on from this script.
        {
            ctest_failures "$log"
            ctest_why "$log"
            grep -v '^ *[0-9]*/[0-9]* Test ' "$log" | tail -15
        } | sed 's/^/    | /'

    fi
}

build_only() {  # preset label
    local preset="$1" label="$2" log="$logs/$1.log"
    echo "=== $label: configure and build only"
    if cmake --preset "$preset" >"$log" 2>&1 && cmake --build --preset "$preset" >>"$log" 2>&1; then
        pass "$label build (log: ${log#"$root"/})"
    else
        fail "$label build (log: ${log#"$root"/})"
        show_log "$log"
    fi
}

# --- Linux 32-bit -------------------------------------------------------------

if echo 'int main(){}' | g++ -m32 -x c++ - -o "$work/m32-probe" >/dev/null 2>&1; then
    workflow m32 linux32
else
    skip "linux32: g++ -m32 cannot link here (g++-multilib missing)"
fi

# --- Wine ---------------------------------------------------------------------

wine_ok=0
if ! have_wine; then
    echo "wine is not installed: the Windows builds are built, not tested"
else
    # One prefix and one server for all builds.
    echo "=== Wine: a fresh prefix"
    if fresh_wine_prefix "$logs/wineboot.log"; then
        wine_ok=1
    else
        fail "wine: wineboot in a fresh prefix (log: ${logs#"$root"/}/wineboot.log)"
        show_log "$logs/wineboot.log"
    fi
fi

wine32_ok=0
if [ "$wine_ok" = 1 ]; then
    if have_wine32; then wine32_ok=1; fi
fi

# --- Windows ------------------------------------------------------------------

for bits in 64 32; do
    preset="mingw$bits"
    label="windows$bits"
    if [ "$bits" = 64 ]; then cross=x86_64-w64-mingw32; can_run="$wine_ok"; else cross=i686-w64-mingw32; can_run="$wine32_ok"; fi
    if ! command -v "$cross-g++" >/dev/null 2>&1; then
        skip "$label: $cross-g++ missing, not built"
        continue
    fi
    if [ "$can_run" = 1 ]; then
        workflow "$preset" "$label"
    else
        build_only "$preset" "$label"
        if [ "$wine_ok" = 1 ]; then
            skip "$label tests: Wine cannot run 32-bit programs here (wine32 missing)"
        else
            skip "$label tests: no working Wine"
        fi
    fi
done

echo "test-cross: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
