#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cuts a book into COUNT consecutive texts of about WORDS words each (whole
# lines), named 0001.txt, 0002.txt ... in DIR, for the corpus benchmark.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 BOOK WORDS COUNT DIR" >&2
    exit 2
fi
book=$1 words=$2 count=$3 dir=$4
mkdir -p "$dir"
awk -v words="$words" -v count="$count" -v dir="$dir" '
    BEGIN { n = 1; w = 0; file = sprintf("%s/%04d.txt", dir, n) }
    n <= count {
        print > file
        w += NF
        if (w >= words) {
            close(file); n++; w = 0
            file = sprintf("%s/%04d.txt", dir, n)
        }
    }' "$book"
