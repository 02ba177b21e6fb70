#!/usr/bin/env bash
# test-review.sh - the review tool (tools/review): its own tests through the
# release build's engine (node --test tools/review/test.mjs), then a
# one-node Slurm cluster on this machine (Debian's munge, slurmctld and
# slurmd) that runs scripts/review-slurm.sh on a small file, whose merged
# result must equal the unsharded one byte for byte. Where Slurm cannot be
# installed or started the cluster part says SKIP and why.
# Prints PASS / FAIL / SKIP lines; exits 1 on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
source scripts/lib/apt.sh
status=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1"; status=1; }
skip() { echo "SKIP $1"; }
logs="$root/build/test-review"
mkdir -p "$logs"

engine="$root/build/release/engine"
if [ ! -x "$engine" ]; then
    { cmake --preset release && cmake --build --preset release --target engine; } >"$logs/engine.log" 2>&1 ||
        { fail "review: the release engine could not be built (log: build/test-review/engine.log)"; exit 1; }
fi
if [ ! -d web/node_modules/chess.js ]; then
    (cd web && npm ci --no-audit --no-fund) >"$logs/npm.log" 2>&1 ||
        { fail "review: npm ci in web/ failed (log: build/test-review/npm.log)"; exit 1; }
fi

start=$(date +%s)
if REVIEW_ENGINE="$engine" node --test tools/review/test.mjs >"$logs/tests.log" 2>&1; then
    pass "review tool: $(grep -E '^# pass' "$logs/tests.log" | grep -oE '[0-9]+') tests ($(($(date +%s) - start)) s; log: build/test-review/tests.log)"
else
    fail "review tool: $(grep -E '^# fail' "$logs/tests.log" | grep -oE '[0-9]+') failed (log: build/test-review/tests.log)"
    grep -E '^not ok' "$logs/tests.log" | sed 's/^/    | /'
fi

# --- Slurm: one node on localhost ------------------------------------------------
daemons=()
slurm() {
    if ! command -v slurmctld >/dev/null 2>&1 || ! command -v munged >/dev/null 2>&1; then
        apt_install slurm-wlm munge >"$logs/apt.log" 2>&1 ||
            { skip "slurm: slurm-wlm and munge cannot be installed here (log: build/test-review/apt.log)"; return; }
    fi
    [ "$(id -u)" = 0 ] || command -v sudo >/dev/null 2>&1 || { skip "slurm: the daemons need root, and there is no sudo"; return; }
    local as_root=""
    [ "$(id -u)" = 0 ] || as_root="sudo -n"
    local dir="$logs/slurm" host cpus user
    rm -rf "$dir"; mkdir -p "$dir"/{state,spool}
    host="$(hostname -s)"
    cpus="$(nproc)"
    user="$(id -un)"
    # munge: a key of its own for this test.
    started_munge=""
    if ! pgrep -x munged >/dev/null 2>&1; then
        started_munge=1
        $as_root bash -c '[ -s /etc/munge/munge.key ] || (command -v mungekey >/dev/null && mungekey -c -f) || dd if=/dev/urandom of=/etc/munge/munge.key bs=1 count=1024 2>/dev/null
                          chown munge:munge /etc/munge/munge.key 2>/dev/null; chmod 400 /etc/munge/munge.key
                          mkdir -p /run/munge && chown munge:munge /run/munge
                          su -s /bin/sh munge -c /usr/sbin/munged || /usr/sbin/munged --force' >"$dir/munge.log" 2>&1 ||
            { skip "slurm: munged does not start (log: build/test-review/slurm/munge.log)"; return; }
    fi
    cat >"$dir/slurm.conf" <<CONF
ClusterName=review-test
SlurmctldHost=$host
SlurmUser=$user
SlurmdUser=root
AuthType=auth/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldPort=$((16817 + RANDOM % 500))
SlurmdPort=$((17317 + RANDOM % 500))
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=review Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF="$dir/slurm.conf"
    # In the foreground of a background job each, so that their ids are ours to end.
    $as_root env SLURM_CONF="$SLURM_CONF" slurmctld -D -f "$SLURM_CONF" >"$dir/slurmctld.out" 2>&1 &
    daemons=($!)
    sleep 1
    $as_root env SLURM_CONF="$SLURM_CONF" slurmd -D -f "$SLURM_CONF" >"$dir/slurmd.out" 2>&1 &
    daemons+=($!)
    sleep 1
    local pid
    for pid in "${daemons[@]}"; do
        kill -0 "$pid" 2>/dev/null ||
            { skip "slurm: the daemons do not start (logs: build/test-review/slurm/slurmctld.out, slurmd.out)"; stop_slurm "$as_root" "$dir"; return; }
    done
    local k
    for k in $(seq 60); do sinfo -h -o %T 2>/dev/null | grep -qE '^idle' && break; sleep 1; done
    if ! sinfo -h -o %T 2>/dev/null | grep -qE '^idle'; then
        skip "slurm: the node never came up idle (sinfo: $(sinfo -h 2>&1 | head -1); logs: build/test-review/slurm/)"
        stop_slurm "$as_root" "$dir"; return
    fi
    local small="$dir/small.pgn"
    cp tools/review/test-games.pgn "$small"
    tools/review/review --quiet --nodes 4000 --jobs 2 --engine "$engine" "$small" -o "$dir/whole.pgn" >/dev/null 2>"$dir/whole.err"
    REVIEW="$root/tools/review/review" bash scripts/review-slurm.sh "$small" "$dir/merged.pgn" 3 --nodes 4000 --engine "$engine" \
        >"$dir/submit.log" 2>&1 || { fail "slurm: review-slurm.sh failed: $(tail -1 "$dir/submit.log")"; stop_slurm "$as_root" "$dir"; return; }
    for k in $(seq 180); do [ -z "$(squeue -h 2>/dev/null)" ] && break; sleep 1; done
    if [ -f "$dir/merged.pgn" ] && cmp -s "$dir/whole.pgn" "$dir/merged.pgn"; then
        pass "slurm: 3 shards and a merge on a one-node cluster equal the unsharded review ($(grep -c '^\[ReviewGame' "$dir/merged.pgn") games)"
    else
        fail "slurm: the merged output differs from the unsharded one, or is missing ($(cat "$dir/submit.log"); logs: build/test-review/slurm/)"
    fi
    stop_slurm "$as_root" "$dir"
}
stop_slurm() {  # as_root dir
    local pid
    for pid in "${daemons[@]}"; do $1 kill "$pid" 2>/dev/null; done
    for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null; done
    # The munge daemon goes too when this test started it.
    if [ -n "${started_munge:-}" ] && [ -s /run/munge/munged.pid ]; then $1 kill "$(cat /run/munge/munged.pid)" 2>/dev/null; fi
}
slurm
exit $status
