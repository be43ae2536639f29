#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Submits a corpus to Slurm as N shards and their merge: a job array of
# shards.sbatch (task K writes SHARDS_DIR/K), then merge.sbatch, which starts
# only once every task has ended well and writes OUT.
#   submit.sh N SHARDS_DIR OUT [LEXORIA-BATCH OPTIONS...] [--] TEXTS...
# sbatch options for both jobs (partition, account, time) go in sbatch's
# SBATCH_* variables, e.g. SBATCH_PARTITION=short. Relative paths are taken
# from the folder submit.sh is run in, where the jobs start and write their
# logs (slurm-JOB_TASK.out).
set -euo pipefail

fail() {
    echo "submit.sh: $*" >&2
    exit 2
}

[ $# -ge 4 ] || fail "usage: submit.sh N SHARDS_DIR OUT [LEXORIA-BATCH OPTIONS...] [--] TEXTS..."
n="$1"
shards="$2"
out="$3"
shift 3
[[ "$n" =~ ^[1-9][0-9]*$ ]] || fail "N must be a number of shards, not '$n'."

# The jobs set these themselves: given here, every task would write the same
# shard, or fail.
for arg in "$@"; do
    [ "$arg" = -- ] && break
    case "$arg" in
    --shard | --shard=* | --out | --out=* | --long | --merge | --merge=*)
        fail "${arg%%=*} is set by submit.sh itself (each task writes its shard into SHARDS_DIR, the merge writes OUT with the long tables): leave it out."
        ;;
    esac
done

# lexoria-batch as merge-shards.sh finds it; the jobs get it in LEXORIA_BATCH
# because they run copies of their scripts, far from this folder.
here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${LEXORIA_BATCH:-}" ]; then
    if [ -x "$here/../../../bin/lexoria-batch" ]; then
        LEXORIA_BATCH="$here/../../../bin/lexoria-batch"
    else
        LEXORIA_BATCH="$(command -v lexoria-batch)" || fail "lexoria-batch is not installed."
    fi
fi
export LEXORIA_BATCH

# --parsable prints "ID" or "ID;CLUSTER"; the dependency wants the ID.
array="$(sbatch --parsable --array="1-$n" "$here/shards.sbatch" --shards "$n" "$shards" "$@")"
array="${array%%;*}"
merge="$(sbatch --parsable --dependency="afterok:$array" "$here/merge.sbatch" "$n" "$out" "$shards")" ||
    fail "the merge was not submitted; the shards run as job array $array."
merge="${merge%%;*}"
echo "submit.sh: shards in job array $array, their merge in job $merge (after every task ends well)"
