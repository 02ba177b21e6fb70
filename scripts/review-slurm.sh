#!/usr/bin/env bash
# review-slurm.sh - reviews a PGN file on a Slurm cluster: a job array of N
# shards (tools/review/review --shard K/N, one task per shard, each with the
# cores Slurm gives it) and a merge job that runs when all of them have
# ended well, writing OUT.pgn in the input's order.
#
# Usage: scripts/review-slurm.sh IN.pgn OUT.pgn N [REVIEW OPTION...]
#   e.g. scripts/review-slurm.sh season.pgn season-reviewed.pgn 16 --nodes 200000
# The shards' files are OUT.pgn.shard-K; a shard run again (sbatch --requeue,
# or this script once more) goes on where it stopped. Prints the two job ids.
# REVIEW (environment): the review program (default: the one in this tree,
# else marolith-qv-review); SBATCH_OPTIONS: more options for both sbatch calls.
set -euo pipefail
usage() { sed -n '/^# Usage:/,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"; }
case "${1:-}" in -h | --help) usage; exit 0 ;; esac
[ $# -ge 3 ] || { usage >&2; exit 2; }
in="$(realpath "$1")"
out="$(realpath -m "$2")"
n="$3"
shift 3
[[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "review-slurm: N must be a whole number from 1, not $n" >&2; exit 2; }
[ -r "$in" ] || { echo "review-slurm: $in cannot be read" >&2; exit 1; }
here="$(cd "$(dirname "$0")/.." && pwd)"
review="${REVIEW:-}"
if [ -z "$review" ]; then
    if [ -x "$here/tools/review/review" ]; then review="$here/tools/review/review"; else review="$(command -v marolith-qv-review)"; fi
fi
extra=""
for option in "$@"; do extra+=" $(printf '%q' "$option")"; done
# shellcheck disable=SC2086 # the options are words
array=$(sbatch --parsable ${SBATCH_OPTIONS:-} --job-name=review --array=0-$((n - 1)) --output="$out.shard-%a.log" \
    --wrap="exec $(printf '%q' "$review") --quiet --jobs \${SLURM_CPUS_ON_NODE:-1}$extra --shard \${SLURM_ARRAY_TASK_ID}/$n $(printf '%q' "$in") -o $(printf '%q' "$out").shard-\${SLURM_ARRAY_TASK_ID}")
array="${array%%;*}"
parts=""
for ((k = 0; k < n; k++)); do parts+=" $(printf '%q' "$out.shard-$k")"; done
# shellcheck disable=SC2086
merge=$(sbatch --parsable ${SBATCH_OPTIONS:-} --job-name=review-merge --dependency="afterok:$array" --output="$out.merge.log" \
    --wrap="exec $(printf '%q' "$review") merge$parts -o $(printf '%q' "$out")")
echo "review-slurm: shards job $array (array of $n), merge job ${merge%%;*} -> $out"
