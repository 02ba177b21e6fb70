# apt.sh - sourced by the scripts that install Debian packages:
#
#   apt_install [APT-GET OPTION...] PACKAGE...
# runs apt-get update (once per script) and apt-get install -y, as root or
# through sudo. Another install may be running (a desktop's updater, a
# provisioning script, another of these scripts): then it says so on one line
# and waits for it, up to APT_LOCK_TIMEOUT seconds (600), instead of failing
# on the lock. Returns apt-get install's status; 1 without root or sudo.

APT_LOCK_TIMEOUT="${APT_LOCK_TIMEOUT:-600}"
apt_updated=0
apt_lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Whether a process holds one of the locks that apt and dpkg take: the
# kernel's table of file locks, which any user may read (fuser sees only the
# user's own processes), by device and inode.
apt_locked() {
    local lock id
    for lock in "${apt_lock_files[@]}"; do
        [ -e "$lock" ] || continue
        if [ -r /proc/locks ]; then
            id="$(stat -c '%Hd %Ld %i' "$lock" 2>/dev/null)" || continue
            # shellcheck disable=SC2086
            id="$(printf '%02x:%02x:%s' $id)"
            grep -q " $id " /proc/locks && return 0
        elif command -v fuser >/dev/null 2>&1; then
            fuser "$lock" >/dev/null 2>&1 && return 0
        fi
    done
    return 1
}

# Says that it waits, where the person who started the script sees it even
# when the script's output goes to a log.
apt_say() {
    echo "$1" >&2
    if [ ! -t 2 ] && { : >/dev/tty; } 2>/dev/null; then echo "$1" >/dev/tty; fi
}

# Waits while another install holds the lock. apt-get waits too (its
# DPkg::Lock::Timeout), but silently, and only for the lock of dpkg.
apt_wait() {
    local waited=0
    apt_locked || return 0
    apt_say "waiting for another package install to finish (up to ${APT_LOCK_TIMEOUT} s) ..."
    while apt_locked && [ "$waited" -lt "$APT_LOCK_TIMEOUT" ]; do
        sleep 2
        waited=$((waited + 2))
    done
    if apt_locked; then
        apt_say "another package install still runs after ${APT_LOCK_TIMEOUT} s; trying anyway"
    else
        apt_say "the other package install has finished (after ${waited} s)"
    fi
}

apt_install() {
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "cannot install ${*} (not root, and no sudo)" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    # sudo starts with a clean environment: the variable goes through env.
    local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$APT_LOCK_TIMEOUT")
    if [ "$apt_updated" = 0 ]; then
        apt_wait
        "${apt[@]}" update -qq || echo "apt-get update failed; installing from the package lists there are" >&2
        apt_updated=1
    fi
    apt_wait
    "${apt[@]}" install -y -qq "$@"
}
