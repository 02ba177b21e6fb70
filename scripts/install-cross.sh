#!/usr/bin/env bash
# install-cross.sh - installs what the 32-bit and Windows builds and their Wine
# tests need, when it is missing (Debian): the MinGW-w64 cross compilers,
# g++-multilib, and Wine for both widths (wine32 needs the i386 architecture).
# Never fails: it names what could not be installed, and scripts/test-cross.sh
# then reports the builds and tests that need it as skipped.
set -uo pipefail
source "$(dirname "$0")/lib/apt.sh"

wanted=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 g++-multilib wine wine64 wine32:i386)

missing() {
    local pkg out=()
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || out+=("$pkg")
    done
    echo "${out[*]}"
}

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg >/dev/null 2>&1; then
    echo "install-cross: no apt-get here; nothing installed"
    exit 0
fi
need="$(missing)"
[ -z "$need" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-cross: adding the i386 architecture"
    apt_wait
    $SUDO dpkg --add-architecture i386 || echo "install-cross: could not add the i386 architecture"
fi
echo "install-cross: installing $need"
# One at a time, so that a package that cannot be had keeps no other out.
for pkg in $need; do
    apt_install --no-install-recommends "$pkg" >/dev/null || echo "install-cross: could not install $pkg"
done
still="$(missing)"
[ -n "$still" ] && echo "install-cross: still missing: $still (what needs it will be skipped)"
exit 0
