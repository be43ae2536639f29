#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One shard of a corpus per task of a Slurm job array: task K of N runs
# "lexoria-batch --shard K/N --out SHARDS_DIR/K OPTIONS... TEXTS...".
#   sbatch --array=1-N shards.sbatch [--shards N] SHARDS_DIR [OPTIONS...] [--] TEXTS...
# N is the array's size unless --shards gives it, as it must when only some
# tasks are run again (sbatch --array=3 shards.sbatch --shards 4 ...).
# Every task must see the same texts, lists and settings, and SHARDS_DIR must
# be on a filesystem that the merge job sees too.
#SBATCH --job-name=lexoria-shards
set -euo pipefail

fail() {
    echo "shards.sbatch: $*" >&2
    exit 2
}

[ -n "${SLURM_ARRAY_TASK_ID:-}" ] || fail "submit it as a job array: sbatch --array=1-N shards.sbatch ..."
if [ "${1:-}" = --shards ]; then
    [ $# -ge 2 ] || fail "--shards needs a number."
    n="$2"
    shift 2
else
    # Only a whole array 1-N says N; any other set of tasks would give shards
    # of another N, which the merge would refuse.
    n="${SLURM_ARRAY_TASK_COUNT:-}"
    if [ "${SLURM_ARRAY_TASK_MIN:-}" != 1 ] || [ "${SLURM_ARRAY_TASK_MAX:-}" != "$n" ]; then
        fail "the array is not 1-N: give the number of shards with --shards N."
    fi
fi
[[ "$n" =~ ^[1-9][0-9]*$ ]] || fail "N must be a number of shards, not '$n'."
[ $# -ge 2 ] || fail "usage: shards.sbatch [--shards N] SHARDS_DIR [OPTIONS...] [--] TEXTS..."
shards="$1"
shift

# Slurm runs a copy of this script from its spool folder, so the place it was
# installed in is unknown here: submit.sh passes lexoria-batch in
# LEXORIA_BATCH; otherwise the one on the PATH.
batch="${LEXORIA_BATCH:-$(command -v lexoria-batch)}" || fail "lexoria-batch is not installed."
# Each name is an argument of its own, never read by a shell.
exec "$batch" --shard "$SLURM_ARRAY_TASK_ID/$n" --out "$shards/$SLURM_ARRAY_TASK_ID" "$@"
