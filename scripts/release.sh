#!/usr/bin/env bash
# release.sh - builds the downloads of a release into dist/, from the
# committed HEAD (exported with git archive into build/release-work, so that
# nothing uncommitted or left over from other builds gets in):
#
#   marolith-qv-VERSION-windows.zip        engine64.exe, engine32.exe, the text
#                                          for Windows users, the licences
#   marolith-qv_VERSION_amd64.deb          Debian packages (CPack), from the
#   marolith-qv_VERSION_i386.deb           release and the m32 builds
#   marolith-qv-VERSION-linux-x86_64.tar.gz  the same programs in one folder
#   marolith-qv-VERSION-linux-i686.tar.gz    with the manual page and texts
#   marolith-qv-VERSION-web.zip            the web page (when there is a wasm preset)
#   SHA256SUMS
#
# Usage: scripts/release.sh [--help]
# The builds are reproducible: every time stamp is SOURCE_DATE_EPOCH, the
# time of the last commit; source paths are mapped away (-ffile-prefix-map);
# archive entries are sorted, with fixed owners. The SHA-256 of every
# executable is printed at the end, to compare two runs with.
set -euo pipefail
umask 022
cd "$(dirname "$0")/.."
root="$(pwd)"

usage() { sed -n '/^# Usage:/,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"; }
case "${1:-}" in
    '') ;;
    -h | --help) usage; exit 0 ;;
    *) { echo "release: unknown argument $1"; usage; } >&2; exit 2 ;;
esac

source scripts/lib/apt.sh
bash scripts/install-deps.sh
bash scripts/install-cross.sh
# The web page's build: emscripten, node, and the npm packages of web/.
if grep -q '"name": *"wasm"' CMakePresets.json; then
    bash scripts/install-web.sh
fi
need=()
command -v zip >/dev/null 2>&1 || need+=(zip)
command -v objdump >/dev/null 2>&1 || need+=(binutils)
if [ ${#need[@]} -gt 0 ]; then
    echo "release: installing ${need[*]}"
    apt_install "${need[@]}" >/dev/null
fi

export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export TZ=UTC LC_ALL=C
commit="$(git rev-parse --short HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: the worktree has uncommitted changes; the release is built from HEAD ($commit) without them"
fi
version="$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "release: no VERSION in the project() line of CMakeLists.txt" >&2; exit 1; }
name="marolith-qv-$version"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# A fixed place, so that two runs build in the same paths.
work="$root/build/release-work"
src="$work/src"
dist="$root/dist"
rm -rf "$work" "$dist"
mkdir -p "$src" "$dist"
git archive HEAD | tar -x -C "$src"
echo "release: $name from $commit (SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH), building in ${work#"$root"/}"

build() {  # preset targets...
    local preset="$1" log="$work/$1.log"
    shift
    echo "release: building $preset"
    if ! (cd "$src" && cmake --preset "$preset" -DENGINE_TESTS=OFF &&
          cmake --build --preset "$preset" -j"$jobs" --target "$@") >"$log" 2>&1; then
        tail -30 "$log" >&2
        echo "release: the $preset build failed (log: ${log#"$root"/})" >&2
        exit 1
    fi
}

# Files get the commit's time; zip stores local time, and TZ is UTC here.
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }
# A zip of FOLDER (taken with its name) with sorted entries and without the
# extra fields that hold owners and exact times.
zip_folder() {  # parent folder zip
    (cd "$1" && find "$2" -print | sort | zip -X -q -D "$3" -@)
}

# --- Linux: Debian packages and archives ----------------------------------------
for preset in release m32; do
    build "$preset" engine packaging_files review_files
    echo "release: packing $preset (cpack, tar)"
    (cd "$src/build/$preset" && cpack -G DEB) >"$work/$preset-cpack.log" 2>&1 ||
        { cat "$work/$preset-cpack.log" >&2; exit 1; }
    cp "$src/build/$preset"/*.deb "$dist/"
    # The archive holds what CPack's TGZ would (the archive component), but
    # CPack lists the files in the order the folder gives them, which
    # depends on the file system: GNU tar sorts them.
    if [ "$preset" = release ]; then arch=x86_64; else arch=i686; fi
    folder="$work/archive-$arch/$name-linux-$arch"
    mkdir -p "$folder"
    cmake --install "$src/build/$preset" --prefix "$folder" --component archive --strip >/dev/null
    stamp "$folder"
    tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -C "$work/archive-$arch" \
        -c "$name-linux-$arch" | gzip -9n >"$dist/$name-linux-$arch.tar.gz"
done

# --- Windows ----------------------------------------------------------------------
windows="$work/windows/$name-windows"
mkdir -p "$windows"
for preset in mingw64 mingw32; do
    build "$preset" engine
    cmake --install "$src/build/$preset" --prefix "$windows" --component program --strip >/dev/null
    cmake --install "$src/build/$preset" --prefix "$windows" --component licence >/dev/null
done
# Notepad of old shows only CR LF line ends.
for text in "$windows"/*.txt; do sed -i 's/\r*$/\r/' "$text"; done
stamp "$windows"
zip_folder "$work/windows" "$name-windows" "$dist/$name-windows.zip"

# --- Web page ---------------------------------------------------------------------
if grep -q '"name": *"wasm"' "$src/CMakePresets.json"; then
    echo "release: building wasm"
    log="$work/wasm.log"
    (cd "$src" && cmake --preset wasm && cmake --build --preset wasm -j"$jobs") >"$log" 2>&1 ||
        { tail -30 "$log" >&2; echo "release: the wasm build failed (log: ${log#"$root"/})" >&2; exit 1; }
    web="$work/web/$name-web"
    mkdir -p "$web"
    if grep -q 'COMPONENT web' "$src/CMakeLists.txt" "$src"/cmake/*.cmake 2>/dev/null; then
        cmake --install "$src/build/wasm" --prefix "$web" --component web >/dev/null
    elif [ -d "$src/build/wasm/web" ]; then
        cp -R "$src/build/wasm/web/." "$web/"
    else
        echo "release: the wasm build has neither a web install component nor build/wasm/web" >&2
        exit 1
    fi
    cp "$src/packaging/README-web.txt" "$src/LICENSE" "$src/packaging/THIRD-PARTY-NOTICES.txt" "$web/"
    stamp "$web"
    zip_folder "$work/web" "$name-web" "$dist/$name-web.zip"
else
    echo "SKIP web bundle: CMakePresets.json has no wasm preset"
fi

# --- Checksums ----------------------------------------------------------------------
(cd "$dist" && sha256sum -- * >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*

echo "release: dist/"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{printf "  %10d  %s\n", $5, $NF}')
echo "release: executables (SHA-256)"
(cd "$src/build" && sha256sum release/engine m32/engine mingw64/engine64.exe mingw32/engine32.exe | sed 's/^/  /')
