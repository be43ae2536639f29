#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures a change against an earlier commit in one sitting: builds REV and
# the work tree side by side (Release, build folders of their own under
# build-ab/), runs one lexoria-bench scenario on each in turn, ROUNDS times
# each (5 unless set), and prints every figure's median on both sides and
# their ratio (work tree / REV; above 1 is slower or bigger).
#
#   bench/ab.sh REV SCENARIO [ARGS...]
#   bench/ab.sh HEAD~1 profile --text /tmp/kjv.txt
#   ROUNDS=9 bench/ab.sh main corpus --texts /tmp/c500/*.txt
#
# `bench/ab.sh REV headline` runs every headline scenario in turn: profile,
# editor, window, read and export on the whole book, the workbook of 500
# texts of about 420 words ("Save All Stats Tables (.xlsx)"), corpus on 500
# and on 1,500 texts, concordance (every line of "the" in the book, of
# "house" in the 1,500 texts), and lexoria-batch on 10,000 texts (`batch`, timed
# whole); then it prints one table of every time and size with its ratio,
# marking with "!!" each that is more than 10 % worse. The inputs are made
# on first use from the King James Bible (the `bible` command of Debian's
# bible-kjv) under BENCH_DATA (/tmp unless set). The two builds run JOBS
# compile jobs at once (one per core unless set).
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 REV SCENARIO [ARGS...]" >&2
    exit 2
fi
rev=$1
shift
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${ROUNDS:-5}
jobs=${JOBS:-$(nproc)}
ab="$root/build-ab"
mkdir -p "$ab"

commit=$(git rev-parse --verify "$rev^{commit}")
src="$ab/src-$commit"
if [ ! -d "$src" ]; then
    git worktree add --detach "$src" "$commit" >/dev/null
fi

build() { # source folder, build folder
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$2" -j "$jobs" --target lexoria-bench lexoria-batch >/dev/null
}
echo "building $rev ($commit) and the work tree..." >&2
build "$src" "$ab/build-$commit"
build "$root" "$ab/build-work"

before="$ab/build-$commit"
after="$ab/build-work"
out_before=$(mktemp)
out_after=$(mktemp)
summary=$(mktemp)
trap 'rm -f "$out_before" "$out_after" "$summary"' EXIT
# The input of the scenario compared, as the closing table names it.
label=""


# One run of a scenario with the build given, as one JSON line. `batch` is
# lexoria-batch timed whole: wall time and peak memory.
run_once() { # build folder, scenario, args...
    local build=$1 scenario=$2
    shift 2
    if [ "$scenario" = batch ]; then
        local out
        out=$(mktemp -d)
        /usr/bin/time -f '%e %M' -o "$out/time" \
            "$build/lexoria-batch" --quiet --long --out "$out/tables" "$@"
        read -r seconds kb <"$out/time"
        echo "{\"scenario\": \"batch\", \"total_s\": $seconds, \"peak_rss_mb\": $((kb / 1024))}"
        rm -rf "$out"
    else
        "$build/bench/lexoria-bench" "$scenario" "$@" --runs 1 | tail -n 1
    fi
}

compare() { # scenario, args...
    : >"$out_before"
    : >"$out_after"
    # Alternating, so that a change in the machine's load falls on both sides.
    for ((i = 1; i <= rounds; i++)); do
        echo "$1: round $i of $rounds" >&2
        # A scenario newer than REV has no figures on its side.
        run_once "$before" "$@" >>"$out_before" || true
        run_once "$after" "$@" >>"$out_after"
    done
    python3 - "$rev" "$out_before" "$out_after" "$1 ${2:-} ${3:-}" "$summary" "$1 $label" <<'EOF'
import json, statistics, sys
rev, before_path, after_path, title, summary, scenario = sys.argv[1:7]
def medians(path):
    runs = [json.loads(line) for line in open(path) if line.strip().startswith("{")]
    if not runs:
        return {}
    keys = [k for k, v in runs[0].items() if isinstance(v, (int, float))]
    return {k: statistics.median(r[k] for r in runs) for k in keys}
before, after = medians(before_path), medians(after_path)
print(f"== {title}")
print(f"{'figure':<22}{rev:>14}{'work tree':>14}{'ratio':>9}")
for key in sorted(before or after):
    b, a = before.get(key), after.get(key)
    ratio = f"{a / b:.3f}" if a is not None and b else "-"
    print(f"{key:<22}{b if b is not None else float('nan'):>14.4g}"
          f"{a if a is not None else float('nan'):>14.4g}{ratio:>9}")
# Times and sizes go into the closing table; counts such as texts do not.
with open(summary, "a") as out:
    for key in sorted(before or after):
        if key.endswith("_s") or key.endswith("_mb"):
            print(json.dumps([scenario.strip(), key, before.get(key), after.get(key)]), file=out)
EOF
}

if [ "$1" != headline ]; then
    compare "$@"
    exit 0
fi

data=${BENCH_DATA:-/tmp}
book="$data/kjv.txt"
# Debian installs the command under /usr/games, not on every PATH.
[ -s "$book" ] || PATH="$PATH:/usr/games" bible -f "gen1:1-rev22:21" >"$book"
[ -d "$data/c500" ] || bench/cut_texts.sh "$book" 1600 500 "$data/c500"
[ -d "$data/c1500" ] || bench/cut_texts.sh "$book" 530 1500 "$data/c1500"
[ -d "$data/e500" ] || bench/cut_texts.sh "$book" 420 500 "$data/e500"
[ -d "$data/b10k" ] || bench/make_corpus.sh "$book" 420 10000 "$data/b10k"
label="book"
for scenario in profile editor window read export; do
    compare "$scenario" --text "$book"
done
label="500 texts"
compare export --texts "$data"/e500/*.txt
compare corpus --texts "$data"/c500/*.txt
label="1,500 texts"
compare corpus --texts "$data"/c1500/*.txt
label="book"
compare concordance --text "$book" --word the
label="1,500 texts"
compare concordance --texts "$data"/c1500/*.txt --word house
label="10,000 texts"
compare batch "$data/b10k"

python3 - "$rev" "$summary" <<'EOF'
import json, sys
rev, summary = sys.argv[1:3]
print()
print(f"== headline: medians of {rev} and the work tree; !! marks a ratio above 1.10")
print(f"{'scenario':<24}{'figure':<18}{rev:>12}{'work tree':>12}{'ratio':>8}")
for line in open(summary):
    scenario, key, b, a = json.loads(line)
    ratio = a / b if a is not None and b else None
    mark = " !!" if ratio is not None and ratio > 1.10 else ""
    shown = f"{ratio:.3f}" if ratio is not None else "-"
    after = a if a is not None else float("nan")
    before = b if b is not None else float("nan")
    print(f"{scenario:<24}{key:<18}{before:>12.4g}{after:>12.4g}{shown:>8}{mark}")
EOF
