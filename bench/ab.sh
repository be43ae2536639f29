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
jobs=$(nproc)
ab="$root/build-ab"
mkdir -p "$ab"

commit=$(git rev-parse --verify "$rev^{commit}")
src="$ab/src-$commit"
if [ ! -d "$src" ]; then
    git worktree add --detach "$src" "$commit" >/dev/null
fi

build() { # source folder, build folder
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$2" -j "$jobs" --target lexoria-bench >/dev/null
}
echo "building $rev ($commit) and the work tree..." >&2
build "$src" "$ab/build-$commit"
build "$root" "$ab/build-work"

before="$ab/build-$commit/bench/lexoria-bench"
after="$ab/build-work/bench/lexoria-bench"
out_before=$(mktemp)
out_after=$(mktemp)
trap 'rm -f "$out_before" "$out_after"' EXIT

# Alternating, so that a change in the machine's load falls on both sides.
for ((i = 1; i <= rounds; i++)); do
    echo "round $i of $rounds" >&2
    "$before" "$@" --runs 1 | tail -n 1 >>"$out_before"
    "$after" "$@" --runs 1 | tail -n 1 >>"$out_after"
done

python3 - "$rev" "$out_before" "$out_after" <<'EOF'
import json, statistics, sys
rev, before_path, after_path = sys.argv[1:4]
def medians(path):
    runs = [json.loads(line) for line in open(path) if line.strip()]
    keys = [k for k, v in runs[0].items() if isinstance(v, (int, float))]
    return {k: statistics.median(r[k] for r in runs) for k in keys}
before, after = medians(before_path), medians(after_path)
print(f"{'figure':<22}{rev:>14}{'work tree':>14}{'ratio':>9}")
for key in sorted(before):
    b, a = before[key], after.get(key)
    ratio = f"{a / b:.3f}" if a is not None and b else "-"
    print(f"{key:<22}{b:>14.4g}{a if a is not None else float('nan'):>14.4g}{ratio:>9}")
EOF
