#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Merges the N shards that shards.sbatch wrote into SHARDS_DIR/1 ... N:
# "lexoria-batch --merge OUT [MERGE OPTIONS...] SHARDS_DIR/1 ... SHARDS_DIR/N".
#   sbatch [--dependency=afterok:ARRAY_JOB] merge.sbatch N OUT SHARDS_DIR [MERGE OPTIONS...]
# MERGE OPTIONS are lexoria-batch's --engine, --duckdb and --quiet.
#SBATCH --job-name=lexoria-merge
set -euo pipefail

fail() {
    echo "merge.sbatch: $*" >&2
    exit 2
}

[ $# -ge 3 ] || fail "usage: merge.sbatch N OUT SHARDS_DIR [MERGE OPTIONS...]"
n="$1"
out="$2"
shards="$3"
shift 3
[[ "$n" =~ ^[1-9][0-9]*$ ]] || fail "N must be a number of shards, not '$n'."

# As in shards.sbatch: LEXORIA_BATCH from submit.sh, or the PATH's.
batch="${LEXORIA_BATCH:-$(command -v lexoria-batch)}" || fail "lexoria-batch is not installed."
dirs=()
for ((k = 1; k <= n; k++)); do
    dirs+=("$shards/$k")
done
# The shards after "--", so that no folder's name is read as an option.
exec "$batch" --merge "$out" "$@" -- "${dirs[@]}"
