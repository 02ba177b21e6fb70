#!/usr/bin/env bash
# test-release.sh - checks the downloads in dist/ (scripts/release.sh) the way
# a user meets them: the checksums; lintian on both Debian packages; the amd64
# package installed with dpkg -i, its program started from PATH for a UCI
# handshake and a search and its review tool for a game, then removed and
# purged without a trace; both Windows programs from the zip under Wine in a
# fresh prefix; both Linux archives unpacked and their programs run (the
# engine, and the review tool on a game); in every download, each file its
# texts (READMEs and manual page) name. Each check prints one line
# "PASS name: ...", "FAIL name: ..." or "SKIP name: why" (what this machine
# cannot do, such as installing a package without root, is skipped, never
# passed); the exit status is 1 when a check failed.
#
# Usage: scripts/test-release.sh [--build]
#   --build  runs scripts/release.sh first, twice, and compares the two results
#            (logs: build/test-release/release-1.log, release-2.log)
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

usage() { sed -n '/^# Usage:/,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"; }
build=0
case "${1:-}" in
    '') ;;
    --build) build=1 ;;
    -h | --help) usage; exit 0 ;;
    *) { echo "test-release: unknown argument $1"; usage; } >&2; exit 2 ;;
esac

source scripts/lib/check-verdicts.sh
source scripts/lib/apt.sh
finish() {
    echo "test-release: $passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
    exit
}

logs="$root/build/test-release"
rm -rf "$logs"
mkdir -p "$logs"

# --build: release.sh twice. The programs of both runs must be the same byte
# for byte; of the archives, the line names those that are the same too.
if [ "$build" = 1 ]; then
    for run in 1 2; do
        echo "=== scripts/release.sh, run $run (log: ${logs#"$root"/}/release-$run.log)"
        if ! bash scripts/release.sh >"$logs/release-$run.log" 2>&1; then
            fail "release.sh: the build failed (log: ${logs#"$root"/}/release-$run.log)"
            tail -20 "$logs/release-$run.log" | sed 's/^/    | /'
            finish
        fi
        [ "$run" = 1 ] && cp -a "$root/dist" "$work/dist-1"
    done
    programs() { sed -n '/^release: executables/,$p' "$1" | grep -E '^ +[0-9a-f]{64} '; }
    same=()
    differ=()
    for file in "$root"/dist/*; do
        if cmp -s "$file" "$work/dist-1/${file##*/}"; then same+=("${file##*/}"); else differ+=("${file##*/}"); fi
    done
    if [ -n "$(programs "$logs/release-1.log")" ] &&
        [ "$(programs "$logs/release-1.log")" = "$(programs "$logs/release-2.log")" ]; then
        pass "reproducible: two runs of release.sh gave the same $(programs "$logs/release-1.log" | wc -l) programs; archives the same: ${same[*]:-none}${differ:+; different: ${differ[*]}}"
    else
        fail "reproducible: the programs of two runs of release.sh differ (logs: ${logs#"$root"/}/release-1.log, release-2.log)"
    fi
fi

version="$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="marolith-qv-$version"
dist="$root/dist"
deb64="$dist/marolith-qv_${version}_amd64.deb"
deb32="$dist/marolith-qv_${version}_i386.deb"
windows_zip="$dist/$name-windows.zip"
web_zip="$dist/$name-web.zip"
expected=("$windows_zip" "$deb64" "$deb32" "$dist/$name-linux-x86_64.tar.gz" "$dist/$name-linux-i686.tar.gz"
          "$dist/SHA256SUMS")
grep -q '"name": *"wasm"' CMakePresets.json && expected+=("$web_zip")
missing=()
for file in "${expected[@]}"; do [ -f "$file" ] || missing+=("${file#"$root"/}"); done
if [ ${#missing[@]} -gt 0 ]; then
    fail "dist: missing ${missing[*]} (run bash scripts/release.sh)"
    finish
fi

# --- One engine session --------------------------------------------------------
# session LABEL DIR COMMAND: the session program (tests/release/release_session.cpp,
# the one that drives the Windows programs below, built here for this
# machine) starts COMMAND in DIR with pipes, sends "uci" and waits for
# "uciok", then a search to depth 5 and waits for its "bestmove", then
# "quit", and checks the exit status. Prints its verdict; the log holds what
# the engine printed. Returns 1 when anything is missing.
session() {
    local label="$1" dir="$2" program="$3" log="$logs/$1.log" status=0
    if [ ! -x "$work/session" ] && ! g++ -std=c++20 -O1 -DENGINE_BINARY='"marolith-qv"' -I tests/e2e \
        tests/e2e/engine_process.cpp tests/release/release_session.cpp -lutil -o "$work/session" \
        >"$logs/session-build.log" 2>&1; then
        echo "the session program did not build (log: ${logs#"$root"/}/session-build.log)"
        return 1
    fi
    timeout 180 "$work/session" "$dir" "$program" >"$log" 2>&1 || status=1
    if [ "$status" != 0 ]; then
        echo "$(head -n 1 "$log") (log: ${log#"$root"/})"
        return 1
    fi
    head -n 1 "$log"
}

# review_check LABEL DIR COMMAND...: the review tool (COMMAND) answers --help
# and reviews a game of three moves with the engine it finds beside itself,
# writing the marks' tags; prints what it did, returns 1 when it did not.
review_check() {
    local label="$1" dir="$2" log="$logs/$1.log"
    shift 2
    printf '[White "A"]\n[Black "B"]\n[Result "*"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 *\n' >"$dir/review-in.pgn"
    if ! (cd "$dir" && "$@" --help) >"$log" 2>&1 || ! grep -q -- '--nodes N' "$log"; then
        echo "no --help (log: ${log#"$root"/})"
        return 1
    fi
    if ! (cd "$dir" && timeout 120 "$@" --nodes 2000 --jobs 1 --quiet review-in.pgn -o review-out.pgn) >>"$log" 2>&1 ||
        ! grep -q '^\[WhiteAccuracy "[0-9.]*"\]$' "$dir/review-out.pgn" || ! grep -q '^\[ReviewGame "1"\]$' "$dir/review-out.pgn"; then
        echo "the review of a game failed (log: ${log#"$root"/})"
        return 1
    fi
    echo "marolith-qv-review reviewed a game of 6 moves ($(grep -o "\[%eval" "$dir/review-out.pgn" | wc -l) scores)"
}

# --- Checksums ------------------------------------------------------------------
listed="$(awk '{print $2}' "$dist/SHA256SUMS" | sort | tr '\n' ' ')"
present="$(cd "$dist" && ls | grep -v '^SHA256SUMS$' | sort | tr '\n' ' ')"
if (cd "$dist" && sha256sum --quiet -c SHA256SUMS) >"$logs/checksums.log" 2>&1 && [ "$listed" = "$present" ]; then
    pass "checksums: SHA256SUMS matches all $(wc -l <"$dist/SHA256SUMS") files of dist/"
else
    wrong="$(grep -v ': OK$' "$logs/checksums.log" | paste -sd ' ')"
    fail "checksums: SHA256SUMS does not match dist/ (${wrong:+$wrong; }listed: $listed; present: $present)"
fi

# --- lintian ------------------------------------------------------------------------
tools=()
command -v lintian >/dev/null 2>&1 || tools+=(lintian)
command -v unzip >/dev/null 2>&1 || tools+=(unzip)
if [ ${#tools[@]} -gt 0 ]; then
    echo "test-release: installing ${tools[*]}"
    apt_install "${tools[@]}" >"$logs/tools-install.log" 2>&1 || echo "test-release: could not install ${tools[*]}"
fi
if command -v lintian >/dev/null 2>&1; then
    for deb in "$deb64" "$deb32"; do
        arch="${deb##*_}"
        arch="${arch%.deb}"
        lintian --pedantic --display-info --info --no-tag-display-limit "$deb" >"$logs/lintian-$arch.log" 2>&1
        errors="$(grep -c '^E: ' "$logs/lintian-$arch.log")"
        others="$(sed -n 's/^\([WIP]\): [^ ]* \([^ ]*\).*/\1:\2/p' "$logs/lintian-$arch.log" | sort -u | paste -sd ' ')"
        if [ "$errors" = 0 ]; then
            pass "lintian $arch: no errors${others:+; also $others}"
        else
            fail "lintian $arch: $errors errors (log: ${logs#"$root"/}/lintian-$arch.log)"
            grep '^E: ' "$logs/lintian-$arch.log" | sed 's/^/    | /'
        fi
    done
else
    skip "lintian: not installed and could not be installed"
fi

# --- The amd64 package: install, play, remove -------------------------------------
SUDO=""
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null && SUDO=sudo
if [ "$(dpkg --print-architecture 2>/dev/null)" != amd64 ]; then
    skip "deb amd64: this is no amd64 Debian system"
elif [ "$(id -u)" -ne 0 ] && [ -z "$SUDO" ]; then
    skip "deb amd64: installing a package needs root (or sudo without a password)"
elif dpkg-query -W -f='${Status}' marolith-qv 2>/dev/null | grep -q 'ok installed'; then
    skip "deb amd64: marolith-qv is installed on this machine already; left as it is"
else
    files="$(dpkg-deb -c "$deb64" | awk '{print $NF}' | sed 's|^\./|/|')"
    problem=""
    if ! $SUDO dpkg -i "$deb64" >"$logs/dpkg-install.log" 2>&1; then
        problem="dpkg -i failed (log: ${logs#"$root"/}/dpkg-install.log)"
    else
        # The PATH of a Debian user (root's has no /usr/games).
        found="$(PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games command -v marolith-qv)"
        mkdir -p "$work/deb-play"
        if [ "$found" != /usr/games/marolith-qv ]; then
            problem="marolith-qv is not /usr/games/marolith-qv on PATH (found: '${found}')"
        elif ! result="$(PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
                         session deb-amd64 "$work/deb-play" marolith-qv)"; then
            problem="marolith-qv from PATH: $result"
        # A folder it cannot write its log into (no file can be made in
        # /proc, not even by root), as a GUI's may be.
        elif ! unwritable="$(session deb-unwritable /proc /usr/games/marolith-qv)"; then
            problem="marolith-qv in a folder it cannot write to: $unwritable"
        elif ! grep -q 'main.out cannot be opened: running without a log.' "$logs/deb-unwritable.log"; then
            problem="marolith-qv in /proc did not say that it runs without a log"
        elif command -v man >/dev/null 2>&1 && [ "$(man -w marolith-qv 2>/dev/null)" != /usr/share/man/man6/marolith-qv.6.gz ]; then
            problem="man -w marolith-qv does not find /usr/share/man/man6/marolith-qv.6.gz"
        elif ! reviewed="$(review_check deb-review "$work/deb-play" \
                           env PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games marolith-qv-review)"; then
            problem="marolith-qv-review from PATH: $reviewed"
        else
            result="$result; $reviewed"
        fi
    fi
    $SUDO dpkg -r marolith-qv >"$logs/dpkg-remove.log" 2>&1 || problem="${problem:-dpkg -r failed}"
    $SUDO dpkg --purge marolith-qv >>"$logs/dpkg-remove.log" 2>&1 || problem="${problem:-dpkg --purge failed}"
    left=()
    while IFS= read -r file; do
        [ -z "$file" ] && continue
        # The package's own files and folders; the system's folders stay.
        case "$file" in
            */) [[ "$file" == */marolith-qv/ ]] && [ -e "$file" ] && left+=("$file") ;;
            *) [ -e "$file" ] && left+=("$file") ;;
        esac
    done <<<"$files"
    if dpkg-query -W -f='${Status}' marolith-qv 2>/dev/null | grep -qv 'not-installed'; then
        left+=("dpkg still knows the package: $(dpkg-query -W -f='${Status}' marolith-qv 2>/dev/null)")
    fi
    [ ${#left[@]} -gt 0 ] && problem="${problem:-left behind after purge: ${left[*]}}"
    if [ -z "$problem" ]; then
        pass "deb amd64: dpkg -i, marolith-qv from PATH: $result; also without a log in /proc; removed and purged, nothing left"
    else
        fail "deb amd64: $problem"
    fi
fi

# --- The Linux archives ------------------------------------------------------------
for arch in x86_64 i686; do
    archive="$dist/$name-linux-$arch.tar.gz"
    dir="$work/linux-$arch"
    mkdir -p "$dir"
    tar -xzf "$archive" -C "$dir"
    program="$dir/$name-linux-$arch/marolith-qv"
    absent=()
    for file in marolith-qv marolith-qv-review marolith-qv.6 README-linux.txt LICENSE CHANGELOG.md THIRD-PARTY-NOTICES.txt \
                review/tools/review/review review/web/page/review-core.js review/web/page/lib/chess.js review/web/page/openings.json; do
        [ -e "$dir/$name-linux-$arch/$file" ] || absent+=("$file")
    done
    if [ ${#absent[@]} -gt 0 ]; then
        fail "linux $arch archive: missing ${absent[*]}"
    elif [ "$arch" = i686 ] && ! "$program" </dev/null >/dev/null 2>&1 && [ ! -e /lib/ld-linux.so.2 ]; then
        skip "linux $arch archive: this machine cannot run 32-bit programs (no /lib/ld-linux.so.2)"
    elif result="$(session "linux-$arch" "$dir" "$program")"; then
        pass "linux $arch archive: unpacked; $result"
        if ! command -v node >/dev/null 2>&1; then
            skip "linux $arch review: there is no node here to run marolith-qv-review with"
        elif reviewed="$(review_check "linux-$arch-review" "$dir" "$dir/$name-linux-$arch/marolith-qv-review")"; then
            pass "linux $arch review: $reviewed"
        else
            fail "linux $arch review: $reviewed"
        fi
    else
        fail "linux $arch archive: $result"
    fi
done

# --- The Windows zip under Wine ------------------------------------------------------
windows="$work/windows"
mkdir -p "$windows"
unzip -q "$windows_zip" -d "$windows" 2>"$logs/unzip.log" ||
    echo "test-release: unzip failed: $(head -n 1 "$logs/unzip.log")"
folder="$windows/$name-windows"
absent=()
for file in engine64.exe engine32.exe README-windows.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ -e "$folder/$file" ] || absent+=("$file")
done
if [ ${#absent[@]} -gt 0 ]; then
    fail "windows zip: missing ${absent[*]}"
elif ! have_wine; then
    skip "windows zip: wine is not installed (bash scripts/install-cross.sh installs it)"
else
    if ! fresh_wine_prefix "$logs/wineboot.log"; then
        fail "windows zip: wineboot in a fresh prefix failed (log: ${logs#"$root"/}/wineboot.log)"
    else
        for bits in 64 32; do
            if [ "$bits" = 32 ] && ! have_wine32; then
                skip "windows zip engine32.exe: Wine cannot run 32-bit programs here (wine32 missing)"
                continue
            fi
            # The session program starts the engine with Windows pipes
            # (tests/release/release_session.cpp).
            if [ "$bits" = 64 ]; then cross=x86_64-w64-mingw32-g++; else cross=i686-w64-mingw32-g++; fi
            driver="$work/session$bits.exe"
            if ! command -v "$cross" >/dev/null 2>&1; then
                skip "windows zip engine$bits.exe: $cross missing, no Windows session program to start it"
                continue
            fi
            if ! "$cross" -std=c++20 -O1 -static -DENGINE_BINARY="\"$folder/engine$bits.exe\"" -I tests/e2e \
                tests/e2e/engine_process.cpp tests/release/release_session.cpp -o "$driver" \
                >"$logs/session$bits-build.log" 2>&1; then
                fail "windows zip engine$bits.exe: the session program did not build (log: ${logs#"$root"/}/session$bits-build.log)"
                continue
            fi
            timeout 300 wine "$driver" >"$logs/windows$bits.log" 2>&1
            status=$?
            result="$(tr -d '\r' <"$logs/windows$bits.log" | head -n 1)"
            if [ "$status" = 0 ]; then
                pass "windows zip engine$bits.exe under Wine: $result"
            else
                fail "windows zip engine$bits.exe under Wine: $result (log: ${logs#"$root"/}/windows$bits.log)"
            fi
        done
    fi
fi

# --- The web page ------------------------------------------------------------------
if [ -f "$web_zip" ]; then
    if unzip -l "$web_zip" | grep -q " $name-web/index\.html$"; then
        pass "web zip: holds an index.html"
    else
        fail "web zip: no index.html in it"
    fi
    # Both engines: the one-thread one and the threaded one with its helpers' worker.
    missing=""
    for file in engine.js engine.wasm engine-threads.js engine-threads.wasm engine-threads.worker.js engine-build.js; do
        unzip -l "$web_zip" | grep -q " $name-web/$file\$" || missing="$missing $file"
    done
    if [ -z "$missing" ]; then
        pass "web zip: holds the one-thread and the threaded engine"
    else
        fail "web zip: missing$missing"
    fi
else
    skip "web zip: CMakePresets.json has no wasm preset"
fi

# --- The texts of each download --------------------------------------------------
# A download's texts speak to someone who has only that download: every file
# its READMEs and its manual page name must be in it. The names are the words
# that look like files: with a file type (engine64.exe, marolith-qv.6,
# README-web.txt), relative paths (scripts/play.sh) and absolute ones
# (/usr/games/marolith-qv); web addresses are left out. A relative name is
# looked for beside the text that names it; an absolute one, in a package
# (whose files go to absolute paths), in its unpacked tree, and elsewhere it
# names a place of the system (the manual page says where the package puts
# the program). Not files of a download: the log the engine writes where it
# runs.
not_files=" main.out "
text_names() {  # a text on standard input
    sed -E 's/\r$//; s#[a-z]+://[^ )>"]*##g; s/\\-/-/g' |
        grep -oE '[A-Za-z0-9_./~-]*[A-Za-z0-9_]\.(txt|md|sh|mjs|js|json|exe|dll|6|gz|html|css|svg|png|ico|wasm|webmanifest|deb|zip|cmake|cpp|h|py|out)\b|\b(scripts|build|tools|tests|src|web|packaging|docs|dist|lib)/[A-Za-z0-9_./-]*|(^|[ (])(/[a-z]+)+(/[A-Za-z0-9_.+-]+)*' |
        sed -E 's/^[ (]//; s/[.,]+$//' | grep '[A-Za-z]' | sort -u
}
check_texts() {  # LABEL TREE [rooted]: the READMEs and manual pages found in TREE
    local label="$1" tree="$2" rooted="${3:-}" text folder reader=() names=0 texts=() absent=()
    while IFS= read -r text; do
        texts+=("${text#"$tree"/}")
        folder="$(dirname "$text")"
        reader=(cat)
        [[ "$text" == *.gz ]] && reader=(gzip -dc)
        while IFS= read -r word; do
            [ -z "$word" ] && continue
            case "$not_files" in *" $word "*) continue ;; esac
            [[ "$word" == /* && -z "$rooted" ]] && continue
            names=$((names + 1))
            if [[ "$word" == /* ]]; then
                [ -e "$tree$word" ] || absent+=("$word (${text##*/})")
            else
                [ -e "$folder/$word" ] || absent+=("$word (${text##*/})")
            fi
        done < <("${reader[@]}" "$text" | text_names)
    done < <(find "$tree" -type f \( -name 'README*' -o -name '*.6' -o -name '*.6.gz' \) | sort)
    if [ ${#texts[@]} -eq 0 ]; then
        fail "$label texts: no README and no manual page in it"
    elif [ ${#absent[@]} -gt 0 ]; then
        fail "$label texts: ${#absent[@]} of the $names files they name are not in it: ${absent[*]:0:12}${absent[12]:+ ...}"
    else
        pass "$label texts: every file named in ${texts[*]##*/} is in it (names checked: $names)"
    fi
}
for arch in x86_64 i686; do
    mkdir -p "$work/texts-$arch"
    tar -xzf "$dist/$name-linux-$arch.tar.gz" -C "$work/texts-$arch" && check_texts "linux $arch archive" "$work/texts-$arch"
done
for deb in "$deb64" "$deb32"; do
    arch="${deb##*_}"
    arch="${arch%.deb}"
    mkdir -p "$work/texts-deb-$arch"
    dpkg-deb -x "$deb" "$work/texts-deb-$arch" && check_texts "deb $arch" "$work/texts-deb-$arch" rooted
done
for zip in "$windows_zip" "$web_zip"; do
    [ -f "$zip" ] || continue
    label="${zip##*-}"
    label="${label%.zip} zip"
    mkdir -p "$work/texts-$label"
    unzip -q "$zip" -d "$work/texts-$label" && check_texts "$label" "$work/texts-$label"
done

finish
