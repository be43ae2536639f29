#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes COUNT distinct texts of WORDS words each from a book, for the batch
# benchmark: the book's words are cut into runs of WORDS, and when the book
# runs out it starts again 53 words further on, so that no two texts are
# alike. The texts are DIR/NNN/NNNNNN.txt, a thousand to a folder, twelve
# words to a line.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 BOOK WORDS COUNT DIR" >&2
    exit 2
fi
book=$1 words=$2 count=$3 dir=$4
for ((i = 0; i * 1000 < count; i++)); do
    mkdir -p "$dir/$(printf '%03d' "$i")"
done
awk -v words="$words" -v count="$count" -v dir="$dir" '
    { for (i = 1; i <= NF; i++) word[total++] = $i }
    END {
        n = 0
        for (round = 0; n < count; round++) {
            for (first = round * 53; first + words <= total && n < count; first += words) {
                n++
                file = sprintf("%s/%03d/%06d.txt", dir, int((n - 1) / 1000), n)
                text = ""
                for (i = 0; i < words; i++)
                    text = text word[first + i] (i % 12 == 11 ? "\n" : " ")
                printf "%s\n", text > file
                close(file)
            }
        }
    }' "$book"
