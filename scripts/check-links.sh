#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming each, on a relative link in README.md or docs/*.md whose file
# is missing, or whose #anchor names no heading of that file. Links to web
# addresses and text in code blocks or code spans are left alone.
#   scripts/check-links.sh [REPOSITORY]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Markdown's targets outside code: fenced blocks, indented blocks and
# `code spans` are dropped first.
targets() {
    awk '
        /^[ \t]*```/ { fenced = !fenced; next }
        fenced || /^(    |\t)/ { next }
        { gsub(/`[^`]*`/, ""); print }
    ' "$1" | grep -o '\]([^)[:space:]]*)' | sed -e 's/^](//' -e 's/)$//' || true
}

# The anchors of a file's headings as GitHub makes them: lower case, marks
# other than "-" and "_" dropped, spaces turned into "-".
anchors() {
    awk '/^[ \t]*```/ { fenced = !fenced; next } !fenced && /^#+ / { print }' "$1" |
        sed -E -e 's/^#+ +//' -e 's/ +#*$//' |
        tr '[:upper:]' '[:lower:]' |
        sed -E -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

broken=0
for md in README.md docs/*.md; do
    dir="$(dirname "$md")"
    while IFS= read -r target; do
        case "$target" in
            '' | *://* | mailto:*) continue ;;
        esac
        file="${target%%#*}"
        anchor=""
        [[ "$target" == *#* ]] && anchor="${target#*#}"
        path="$md"
        if [ -n "$file" ]; then
            path="$dir/$file"
            if [ ! -e "$path" ]; then
                echo "$md: broken link $target (no $path)" >&2
                broken=1
                continue
            fi
        fi
        if [ -n "$anchor" ] && [[ "$path" == *.md ]] && ! anchors "$path" | grep -qxF "$anchor"; then
            echo "$md: broken link $target (no heading for #$anchor in $path)" >&2
            broken=1
        fi
    done < <(targets "$md")
done
exit $broken
