#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed lexoria-batch merges with DuckDB from a folder the user owns,
# set up by the installed setup-duckdb.sh, and never from the package's own
# folders. npm is replaced by a stand-in that links the source tree's
# node_modules (installed by scripts/install-deps.sh): no download here.
#   tests/check_installed_duckdb.sh STAGE SOURCE_DIR
set -euo pipefail
stage="$(realpath -- "$1")"
source_dir="$(realpath -- "$2")"
batch="$stage/bin/lexoria-batch"
setup="$stage/share/lexoria/duckdb/setup-duckdb.sh"

fail() {
    echo "check_installed_duckdb: $*" >&2
    exit 1
}

scratch="$(mktemp -d)"
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p "$scratch/texts" "$scratch/bin"
printf 'The cat went home.\n' >"$scratch/texts/a.txt"
printf "The dog's bird.\n" >"$scratch/texts/b.txt"
"$batch" --quiet --shard 1/1 --out "$scratch/shard" "$scratch/texts"
"$batch" --quiet --merge "$scratch/by-sqlite" "$scratch/shard"
export XDG_DATA_HOME="$scratch/data"
folder="$XDG_DATA_HOME/lexoria/duckdb"

# Not set up: the merge names the folder and the command that sets it up.
if "$batch" --quiet --merge "$scratch/m1" --engine duckdb "$scratch/shard" 2>"$scratch/err"; then
    fail "the merge ran with DuckDB that was never set up."
fi
grep -qF "DuckDB for Node is not installed in $folder: run $setup, which installs it there" \
    "$scratch/err" || fail "the merge did not say how to set DuckDB up: $(cat "$scratch/err")"

cat >"$scratch/bin/npm" <<STANDIN
#!/usr/bin/env bash
set -euo pipefail
[ "\$1" = ci ] && [ "\$2" = --prefix ] || exit 3
ln -s "$source_dir/tools/duckdb/node_modules" "\$3/node_modules"
STANDIN
chmod +x "$scratch/bin/npm"
PATH="$scratch/bin:$PATH" "$setup" >"$scratch/said" || fail "setup-duckdb.sh failed."
grep -qF "installed in $folder" "$scratch/said" || fail "setup-duckdb.sh did not say where."
for f in merge-shards.mjs package.json package-lock.json; do
    cmp -s "$folder/$f" "$stage/share/lexoria/duckdb/$f" || fail "setup-duckdb.sh did not copy $f."
done
[ ! -e "$stage/share/lexoria/duckdb/node_modules" ] || fail "node_modules went into the package's folder."

# Set up: the same files as the SQLite merge.
"$batch" --quiet --merge "$scratch/by-duckdb" --engine duckdb "$scratch/shard" ||
    fail "the merge with DuckDB set up failed."
for f in "$scratch/by-sqlite"/*; do
    cmp -- "$f" "$scratch/by-duckdb/$(basename -- "$f")" || fail "$(basename -- "$f") differs."
done

# Set up by another version: refused until set up again.
printf '// changed\n' >>"$folder/merge-shards.mjs"
if "$batch" --quiet --merge "$scratch/m2" --engine duckdb "$scratch/shard" 2>"$scratch/err"; then
    fail "the merge ran a script of another version."
fi
grep -qF "was set up for another version of Lexoria" "$scratch/err" ||
    fail "the merge did not say its folder is of another version: $(cat "$scratch/err")"
echo "check_installed_duckdb: set up in the user's data folder, merged as SQLite merges."
