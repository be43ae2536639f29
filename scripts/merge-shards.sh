#!/usr/bin/env bash
# Merges the shards of lexoria-batch --shard K/N into the corpus tables with
# the sqlite3 command-line shell and the plain SQL of scripts/merge-sql.
#   scripts/merge-shards.sh OUT SHARD_DIR...
# OUT gets Input File Stats.tsv, Level List Stats.tsv, Coverage Stats.tsv,
# Range Stats.tsv, Text Level Profile.tsv, Texts.tsv, types.tsv,
# headwords.tsv, types_long.tsv and headwords_long.tsv, and merged.db with
# the tables and views. A missing, repeated, unfinished or unlike shard stops
# the merge before anything is written.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sql="$here/merge-sql/corpus_tables.sql"

fail() {
    echo "merge-shards: $*" >&2
    exit 2
}

[ $# -ge 2 ] || fail "usage: merge-shards.sh OUT SHARD_DIR..."
command -v sqlite3 >/dev/null || fail "the sqlite3 command-line shell is not installed."
out="$1"
shift
[ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ] && fail "$out exists and is not empty."

# The value of KEY in a manifest.
value() {
    awk -F '\t' -v key="$2" '$1 == key { print $2; exit }' "$1"
}

declare -A seen
first=""
for dir in "$@"; do
    manifest="$dir/manifest.tsv"
    [ -d "$dir" ] || fail "$dir is not a folder."
    [ -f "$manifest" ] || fail "$dir holds no manifest.tsv: the shard is unfinished or not a shard."
    [ "$(value "$manifest" format)" = "lexoria-shard 1" ] || fail "$manifest is not a shard's manifest."
    for table in texts text_levels forms levels; do
        [ -f "$dir/$table.tsv" ] || fail "$dir lacks $table.tsv."
    done
    k="$(value "$manifest" shard)"
    n="$(value "$manifest" shards)"
    if [ -z "$first" ]; then
        first="$dir"
        shards="$n"
    else
        # Everything but the shard's own number and size must agree.
        if ! diff -q <(grep -Ev '^(shard|slice_texts)	' "$first/manifest.tsv") \
                     <(grep -Ev '^(shard|slice_texts)	' "$manifest") >/dev/null; then
            key="$(diff <(grep -Ev '^(shard|slice_texts)	' "$first/manifest.tsv") \
                        <(grep -Ev '^(shard|slice_texts)	' "$manifest") |
                   awk -F '\t' '/^[<>]/ { sub(/^[<>] /, "", $1); print $1; exit }' || true)"
            fail "$dir and $first do not belong together: their manifests differ in \"$key\" (shards of one corpus need the same texts, lists and settings)."
        fi
    fi
    [ -z "${seen[$k]:-}" ] || fail "shard $k/$n is given twice: ${seen[$k]} and $dir."
    seen[$k]="$dir"
done
for ((k = 1; k <= shards; k++)); do
    [ -n "${seen[$k]:-}" ] || fail "shard $k/$shards is missing."
done

work="$(mktemp -d "${TMPDIR:-/tmp}/merge-shards.XXXXXX")"
trap 'rm -rf "$work"' EXIT
db="$work/merged.db"

{
    echo "CREATE TABLE texts (file_no INTEGER, order_no INTEGER, file_name TEXT, file_path TEXT, types INTEGER, tokens INTEGER, pos_types INTEGER, headword_types INTEGER, type_token_ratio REAL);"
    echo "CREATE TABLE text_levels (file_no INTEGER, level INTEGER, tokens INTEGER);"
    echo "CREATE TABLE forms (file_no INTEGER, type TEXT, headword TEXT, level INTEGER, first_pos INTEGER, freq INTEGER);"
    echo "CREATE TABLE levels (level INTEGER, kind TEXT, list_name TEXT, types INTEGER, pos_tags INTEGER, headwords INTEGER);"
    echo ".mode tabs"
    for dir in "$@"; do
        for table in texts text_levels forms levels; do
            echo ".import --skip 1 '$(printf '%s' "$dir/$table.tsv" | sed "s/'/''/g")' $table"
        done
    done
    # A TSV file has no NULL; an empty cell is one.
    echo "UPDATE texts SET type_token_ratio = NULL WHERE type_token_ratio = '';"
    echo "UPDATE text_levels SET level = NULL WHERE level = '';"
    echo "UPDATE forms SET headword = NULL WHERE headword = '';"
    echo "UPDATE forms SET level = NULL WHERE level = '';"
    echo "UPDATE levels SET list_name = NULL WHERE list_name = '';"
    echo ".read '$(printf '%s' "$sql" | sed "s/'/''/g")'"
} | sqlite3 -bail "$db" || fail "sqlite3 could not read the shards."

# "Text Level Profile" has a share column per level list, named after it.
lists="$(sqlite3 "$db" "SELECT COUNT(*) FROM lists WHERE kind = 'list'")"
shares=""
names=""
for ((i = 0; i < lists; i++)); do
    shares+="MAX(CASE WHEN s.level = $i THEN s.per END) AS level_$((i + 1))_per, "
    name="$(sqlite3 "$db" "SELECT COALESCE(list_name, '') FROM lists WHERE level = $i")"
    names+="	${name:-level_$((i + 1))_%}"
done
sqlite3 "$db" "CREATE VIEW text_level_profile AS
SELECT r.row_id, r.file_name, r.tokens, ${shares}
       MAX(CASE WHEN s.kind = 'ignore' THEN s.per END) AS ignore_per,
       MAX(CASE WHEN s.kind = 'off' THEN s.per END) AS off_list_per,
       t.lists_for_95, t.lists_for_98
FROM level_rows AS r
JOIN level_shares AS s ON s.row_id = r.row_id
JOIN level_thresholds AS t ON t.row_id = r.row_id
GROUP BY r.row_id, r.file_name, r.tokens, t.lists_for_95, t.lists_for_98;"

# VIEW FILE ORDER [HEADER]: the view's rows into FILE, under its own column
# names or HEADER.
export_view() {
    local view="$1" file="$2" order="$3" header="${4:-}"
    {
        if [ -n "$header" ]; then
            printf '%s\n' "$header"
            printf '.mode tabs\nSELECT * FROM %s ORDER BY %s;\n' "$view" "$order" | sqlite3 "$db"
        else
            printf '.headers on\n.mode tabs\nSELECT * FROM %s ORDER BY %s;\n' "$view" "$order" |
                sqlite3 "$db"
        fi
    } >"$work/$file" || fail "could not write $file."
}
export_view input_file_stats "Input File Stats.tsv" row_id
export_view level_list_stats "Level List Stats.tsv" row_id
export_view coverage_stats "Coverage Stats.tsv" row_id \
    "$(printf 'row_id\tlist_name\tlevel\ttokens\ttokens_%%\ttokens_agg_%%\ttypes\ttypes_%%\ttypes_agg_%%\theadwords\theadwords_%%\theadwords_agg_%%')"
export_view range_stats "Range Stats.tsv" row_id
export_view text_level_profile "Text Level Profile.tsv" row_id \
    "$(printf 'row_id\tfile_name\ttokens%s\tignore_%%\toff_list_%%\tlists_for_95\tlists_for_98' "$names")"
export_view text_columns "Texts.tsv" row_id
export_view type_stats "types.tsv" row_id
export_view headword_stats "headwords.tsv" row_id
sqlite3 "$db" ".mode tabs" ".headers on" \
    "SELECT type, headword, level, file_no, file_name, freq FROM types_long ORDER BY row_no, file_no" \
    >"$work/types_long.tsv" || fail "could not write types_long.tsv."
sqlite3 "$db" ".mode tabs" ".headers on" \
    "SELECT headword, level, file_no, file_name, freq FROM headwords_long ORDER BY row_no, file_no" \
    >"$work/headwords_long.tsv" || fail "could not write headwords_long.tsv."

mkdir -p "$out"
mv "$work"/* "$out"/
echo "merge-shards: $# shards merged into $out"
