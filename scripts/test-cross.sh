#!/usr/bin/env bash
# test-cross.sh - the other builds and their sameness: builds Linux 32-bit
# (and runs the whole suite there) and both Windows builds, checks that perft,
# evalbench and bench give the same results on all four builds, and drives both
# Windows engines under Wine with our own Windows test driver. What cannot be
# run on this machine is reported as SKIP, never counted as passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

bash scripts/install-cross.sh

jobs="$(nproc)"
passed=0
failed=0
skipped=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
skip() { echo "SKIP $1"; skipped=$((skipped + 1)); }

# Logs and transcripts stay in build/test-cross; the Wine prefix and the
# folders the engines run in are temporary.
logs="$root/build/test-cross"
rm -rf "$logs"
mkdir -p "$logs"
work="$(mktemp -d)"
cleanup() {
    if [ -n "${WINEPREFIX:-}" ] && command -v wineserver >/dev/null 2>&1; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

build() {  # preset [targets...]
    local preset="$1"
    shift
    cmake --preset "$preset" >"$logs/$preset.configure.log" 2>&1 &&
        cmake --build --preset "$preset" -j"$jobs" "$@" >"$logs/$preset.build.log" 2>&1
}

show_log() { sed 's/^/    /' "$1" | tail -40; }

# --- Builds ------------------------------------------------------------------

# Each entry: name, build folder, engine file, how to run a program there.
names=()
declare -A folder engine runner

echo "=== Linux 64-bit (release)"
if build release; then
    names+=(linux64)
    folder[linux64]=build/release engine[linux64]=engine runner[linux64]=""
else
    fail "linux64 build"
    show_log "$logs/release.build.log"
fi

echo "=== Linux 32-bit (m32)"
if echo 'int main(){}' | g++ -m32 -x c++ - -o "$work/m32-probe" >/dev/null 2>&1; then
    if build m32; then
        names+=(linux32)
        folder[linux32]=build/m32 engine[linux32]=engine runner[linux32]=""
        if ctest --preset m32 -j"$jobs" >"$logs/m32.test.log" 2>&1; then
            pass "linux32 test suite: $(grep -o '[0-9]*% tests passed.*' "$logs/m32.test.log" || true)"
        else
            fail "linux32 test suite"
            show_log "$logs/m32.test.log"
        fi
    else
        fail "linux32 build"
        show_log "$logs/m32.build.log"
    fi
else
    skip "linux32: g++ -m32 cannot link here (g++-multilib missing)"
fi

for bits in 64 32; do
    preset="mingw$bits"
    if [ "$bits" = 64 ]; then cross=x86_64-w64-mingw32; else cross=i686-w64-mingw32; fi
    echo "=== Windows $bits-bit ($preset)"
    if ! command -v "$cross-g++" >/dev/null 2>&1; then
        skip "windows$bits: $cross-g++ missing"
        continue
    fi
    if ! build "$preset"; then
        fail "windows$bits build"
        show_log "$logs/$preset.build.log"
        continue
    fi
    names+=("windows$bits")
    folder[windows$bits]="build/$preset" engine[windows$bits]="engine$bits.exe" runner[windows$bits]=wine
    # Static runtime: nothing may be imported beyond the system's own DLLs.
    dlls="$("$cross-objdump" -p "build/$preset/engine$bits.exe" | awk '/DLL Name:/ {print $3}' | sort -u | xargs)"
    extra="$(echo "$dlls" | tr ' ' '\n' | grep -v -i -x -e KERNEL32.dll -e msvcrt.dll -e '' || true)"
    if [ -z "$extra" ]; then
        pass "windows$bits engine$bits.exe imports only $dlls"
    else
        fail "windows$bits engine$bits.exe imports $extra"
    fi
done

echo "=== Sizes"
for name in "${names[@]}"; do
    printf '  %-10s %-14s %9d bytes\n' "$name" "${engine[$name]}" "$(stat -c %s "${folder[$name]}/${engine[$name]}")"
done

# --- Wine --------------------------------------------------------------------

wine_ok=0
if ! command -v wine >/dev/null 2>&1; then
    skip "wine: not installed, the Windows builds are not run"
else
    export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    echo "=== Wine: fresh prefix"
    if timeout 300 wineboot -i >"$logs/wineboot.log" 2>&1; then
        wine_ok=1
    else
        fail "wine: wineboot in a fresh prefix"
        show_log "$logs/wineboot.log"
    fi
fi

can_run() {  # name
    case "$1" in
        windows64) [ "$wine_ok" = 1 ] ;;
        windows32) [ "$wine_ok" = 1 ] && dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "ok installed" ;;
        *) return 0 ;;
    esac
}

run_tool() {  # name tool args...
    local name="$1" tool="$2"
    shift 2
    local exe="${folder[$name]}/$tool"
    case "$name" in windows*) exe="$exe.exe" ;; esac
    ${runner[$name]} "$exe" "$@" | tr -d '\r'
}

# --- Sameness: perft, evalbench and bench -------------------------------------------------

# Each case: the published leaf count, the perft arguments, and a FEN.
perft_cases=(
    "4865609|--divide 5|"
    "4085603|--divide 4|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "11030083|6|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "422333|4|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
    "2103487|4|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
)

has_bench=0
[ -f tools/bench.cpp ] && has_bench=1

if [ "$has_bench" = 1 ]; then echo "=== Sameness of perft, evalbench and bench"; else echo "=== Sameness of perft and evalbench"; fi
reference=""
for name in "${names[@]}"; do
    if ! can_run "$name"; then
        skip "$name: perft and bench not run (no Wine for this width)"
        continue
    fi
    out="$logs/$name.perft"
    : >"$out.raw"
    wrong=0
    for case in "${perft_cases[@]}"; do
        IFS='|' read -r expected args fen <<<"$case"
        # shellcheck disable=SC2086
        if [ -n "$fen" ]; then run_tool "$name" perft $args "$fen"; else run_tool "$name" perft $args; fi >"$out.one"
        grep -qx "nodes $expected time [0-9]* nps [0-9]*" "$out.one" || wrong=$((wrong + 1))
        cat "$out.one" >>"$out.raw"
    done
    if [ "$wrong" -eq 0 ]; then
        pass "$name perft: ${#perft_cases[@]} published counts"
    else
        fail "$name perft: $wrong of ${#perft_cases[@]} counts differ from the published ones"
    fi
    # Timing differs by build; the counts, move by move, may not.
    sed -E 's/ time [0-9]+ nps [0-9]+$//' "$out.raw" >"$out"
    # The evaluation's signature over its fixed positions (the first line).
    if run_tool "$name" evalbench 2000 >"$logs/$name.evalbench.raw"; then
        head -n 1 "$logs/$name.evalbench.raw" >"$logs/$name.evalbench"
    else
        fail "$name evalbench exited with an error"
        : >"$logs/$name.evalbench"
    fi
    echo "  $name evalbench: $(cat "$logs/$name.evalbench")"
    if [ "$has_bench" = 1 ]; then
        run_tool "$name" bench >"$logs/$name.bench.raw" || fail "$name bench exited with an error"
        sig="$(tail -n 1 "$logs/$name.bench.raw")"
        echo "  $name bench: $sig"
        if [[ "$sig" =~ ^signature\ [0-9]+\ nodes\ [0-9]+\ time\ [0-9]+\ nps\ [0-9]+$ ]]; then
            sed -E 's/ time [0-9]+ nps [0-9]+$//' "$logs/$name.bench.raw" >"$logs/$name.bench"
        else
            fail "$name bench: no signature line"
            : >"$logs/$name.bench"
        fi
    fi
    if [ -z "$reference" ]; then
        reference="$name"
        echo "  $name is the reference for the others"
        continue
    fi
    if diff -u "$logs/$reference.perft" "$out" >"$logs/$name.perft.diff"; then
        pass "$name perft divides equal $reference's"
    else
        fail "$name perft differs from $reference"
        show_log "$logs/$name.perft.diff"
    fi
    if [ -s "$logs/$name.evalbench" ] && diff -u "$logs/$reference.evalbench" "$logs/$name.evalbench" >"$logs/$name.evalbench.diff"; then
        pass "$name evalbench signature equals $reference's"
    else
        fail "$name evalbench signature differs from $reference's"
        show_log "$logs/$name.evalbench.diff"
    fi
    if [ "$has_bench" = 1 ]; then
        if [ -s "$logs/$name.bench" ] && diff -u "$logs/$reference.bench" "$logs/$name.bench" >"$logs/$name.bench.diff"; then
            pass "$name bench equals $reference"
        else
            fail "$name bench differs from $reference"
            show_log "$logs/$name.bench.diff"
        fi
    fi
done
[ "$has_bench" = 1 ] || skip "bench: tools/bench.cpp is not on this branch yet"

# --- The Windows engines under the Windows test driver ---------------------------

scenarios=(uci go console)
for bits in 64 32; do
    name="windows$bits"
    [ -n "${folder[$name]:-}" ] || continue
    if ! can_run "$name"; then
        skip "$name driver scenarios (no Wine for this width)"
        continue
    fi
    echo "=== $name under Wine: ${scenarios[*]}"
    dir="$work/run$bits"
    mkdir -p "$dir"
    # The engine alone in a folder, as it ships: no DLL beside it.
    cp "${folder[$name]}/engine$bits.exe" "${folder[$name]}/windows_driver.exe" "$dir/"
    log="$logs/$name.transcript"
    if (cd "$dir" && timeout 600 wine windows_driver.exe "engine$bits.exe" "${scenarios[@]}") 2>&1 | tr -d '\r' >"$log"; then
        pass "$name driver: $(tail -n 1 "$log") (transcript: ${log#"$root"/})"
        grep -E '^(PASS|---) ' "$log" | sed 's/^/    /'
    else
        fail "$name driver (transcript: ${log#"$root"/})"
        tail -n 40 "$log" | sed 's/^/    | /'
    fi
done

echo "test-cross: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
