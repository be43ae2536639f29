#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs DuckDB for Node, which lexoria-batch --merge --engine duckdb runs,
# into a folder the user owns: the merge script and its pinned package files
# are copied there from beside this script, and "npm ci" installs exactly the
# versions package-lock.json names (their checksums checked by npm).
#   setup-duckdb.sh [DIR]
# DIR defaults to the folder lexoria-batch looks in when --duckdb is not
# given: $XDG_DATA_HOME/lexoria/duckdb, or ~/.local/share/lexoria/duckdb.
# Run it again after an upgrade of Lexoria; remove DIR to remove DuckDB.
set -euo pipefail

fail() {
    echo "setup-duckdb.sh: $*" >&2
    exit 2
}

[ $# -le 1 ] || fail "usage: setup-duckdb.sh [DIR]"
here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
data="${XDG_DATA_HOME:-}"
[ -n "$data" ] || data="${HOME:?HOME is not set}/.local/share"
dir="${1:-$data/lexoria/duckdb}"
command -v npm >/dev/null || fail "npm is missing: install Node.js and npm (apt install npm)."
[ "$(cd -- "$(dirname -- "$dir")" 2>/dev/null && pwd)/$(basename -- "$dir")" != "$here" ] ||
    fail "DIR is the folder this script is in; give a folder of your own."

mkdir -p -- "$dir"
cp -- "$here/merge-shards.mjs" "$here/package.json" "$here/package-lock.json" "$dir/"
npm ci --prefix "$dir" --no-audit --no-fund
echo "setup-duckdb.sh: DuckDB for Node is installed in $dir"
