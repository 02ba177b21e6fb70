# check-verdicts.sh - sourced by test-cross.sh and test-release.sh: their
# PASS/FAIL/SKIP lines and counts, a temporary folder ($work) removed at exit
# together with the Wine server of a prefix made in it, and that prefix.
passed=0
failed=0
skipped=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
skip() { echo "SKIP $1"; skipped=$((skipped + 1)); }

work="$(mktemp -d)"
remove_work() {
    if [ -n "${WINEPREFIX:-}" ] && command -v wineserver >/dev/null 2>&1; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap remove_work EXIT

have_wine() { command -v wine >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1; }

# Whether Wine can run 32-bit programs: Debian's wine32 package, where dpkg
# can tell.
have_wine32() {
    ! command -v dpkg-query >/dev/null 2>&1 ||
        dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'ok installed'
}

# fresh_wine_prefix LOG: a new prefix in $work, its server started and kept
# until the exit (so that Wine's background programs start once), booted;
# fails when the boot does.
fresh_wine_prefix() {
    export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    { wineserver -p && timeout 300 wineboot -i; } >"$1" 2>&1
}
