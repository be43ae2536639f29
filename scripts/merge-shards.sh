#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Merges the shards of lexoria-batch --shard K/N: a wrapper over
# "lexoria-batch --merge OUT SHARD_DIR...", which checks the shards and
# writes the files one run over the whole corpus writes.
#   merge-shards.sh OUT SHARD_DIR...
# The lexoria-batch beside this script's installed place is used, or the one
# in LEXORIA_BATCH, or the one on the PATH. For DuckDB, call lexoria-batch
# --merge with --engine duckdb yourself.
set -euo pipefail

fail() {
    echo "merge-shards: $*" >&2
    exit 2
}

[ $# -ge 2 ] || fail "usage: merge-shards.sh OUT SHARD_DIR..."
here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
batch="${LEXORIA_BATCH:-}"
if [ -z "$batch" ]; then
    if [ -x "$here/../../bin/lexoria-batch" ]; then
        batch="$here/../../bin/lexoria-batch"
    else
        batch="$(command -v lexoria-batch)" || fail "lexoria-batch is not installed."
    fi
fi
# Every name goes to lexoria-batch as an argument of its own, the shards
# after "--", so that no name is read as an option or by a shell.
out="$1"
shift
"$batch" --quiet --merge "$out" -- "$@"
echo "merge-shards: $# shards merged into $out"
