#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a corpus as four shards and their merge on a real, single-node Slurm
# through the shipped scripts (submit.sh, shards.sbatch, merge.sbatch), and
# checks that the merge writes the files of one lexoria-batch --long run,
# byte for byte. MUNGE, slurmctld and slurmd run from a scratch folder with
# their own key, configuration, ports and state, and are stopped however the
# test ends. A daemon that does not come up fails the test: it never skips.
#   tests/slurm_shards.sh LEXORIA_BATCH SLURM_SCRIPTS_DIR
set -euo pipefail

batch="$(realpath -- "$1")"
scripts="$(realpath -- "$2")"

fail() {
    echo "slurm_shards: $*" >&2
    exit 1
}

for tool in munged slurmctld slurmd sbatch scontrol scancel; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/install-deps.sh."
done
# A test run inside a Slurm job must not hand that job's settings to ours.
while read -r name; do
    unset "$name"
done < <(compgen -e | grep -E '^(SLURM|SBATCH|SALLOC|SRUN)_' || true)

# Under /tmp whatever TMPDIR says: the MUNGE socket's path must be short.
scratch="$(mktemp -d /tmp/lexoria-slurm.XXXXXX)"
chmod 700 "$scratch"
pids=()
munged_pid=""

show_logs() {
    local f
    for f in "$scratch"/*.log "$scratch"/*.out "$scratch"/jobs/*.out; do
        [ -f "$f" ] || continue
        echo "---- $(basename "$f")" >&2
        tail -n 40 "$f" >&2
    done
}

stop() {
    local pid
    if [ ${#pids[@]} -gt 0 ] && kill -0 "${pids[0]}" 2>/dev/null; then
        # Jobs still queued or running would outlive slurmd in slurmstepd.
        scancel --quiet --user="$(id -un)" 2>/dev/null || true
        for _ in $(seq 1 50); do
            [ -z "$(squeue --noheader 2>/dev/null)" ] && break
            sleep 0.2
        done
    fi
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$munged_pid" ]; then
        kill "$munged_pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$munged_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -rf "$scratch"
}
trap stop EXIT

# ---------------------------------------------------------------- MUNGE
dd if=/dev/urandom of="$scratch/munge.key" bs=1024 count=1 status=none
chmod 400 "$scratch/munge.key"
# --force: the scratch folder lies in the world-writable /tmp. munged puts
# itself in the background once its socket is ready.
munged --force --socket="$scratch/munge.sock" --key-file="$scratch/munge.key" \
    --pid-file="$scratch/munged.pid" --log-file="$scratch/munged.log" \
    --seed-file="$scratch/munged.seed" >"$scratch/munged.out" 2>&1 || {
    show_logs
    fail "munged did not start."
}
munged_pid="$(cat "$scratch/munged.pid")"

# ---------------------------------------------------------------- Slurm
# Two ports that nothing on this machine uses, chosen at random so that
# several runs of this test (other build folders, ctest -j) never meet.
used_ports() {
    local _ local_address
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | while read -r _ local_address _; do
        [[ "$local_address" == *:* ]] || continue
        echo $((16#${local_address##*:}))
    done
}
used=" $(used_ports | tr '\n' ' ') "
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 30000))
        [[ "$used" == *" $port "* ]] || break
    done
    used+="$port "
    echo "$port"
}
ctld_port="$(free_port)"
slurmd_port="$(free_port)"

node="$(hostname -s)"
user="$(id -un)"
mkdir -p "$scratch/state" "$scratch/spool" "$scratch/jobs"
: >"$scratch/plugstack.conf"
export SLURM_CONF="$scratch/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=lexoria-test
SlurmctldHost=$node(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$scratch/munge.sock
CredType=cred/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
PlugStackConfig=$scratch/plugstack.conf
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -f "$SLURM_CONF" >"$scratch/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" >"$scratch/slurmd.out" 2>&1 &
pids+=($!)

idle=""
for _ in $(seq 1 600); do
    for pid in "${pids[@]}"; do
        kill -0 "$pid" 2>/dev/null || {
            show_logs
            fail "a Slurm daemon ended at start (logs above)."
        }
    done
    if scontrol -o show node "$node" 2>/dev/null | grep -q "State=IDLE"; then
        idle=yes
        break
    fi
    sleep 0.1
done
[ -n "$idle" ] || {
    show_logs
    scontrol show node "$node" >&2 || true
    fail "the node did not become idle within 60 s (logs above)."
}

# ---------------------------------------------------------------- corpus
# A folder and single texts whose names hold spaces, quotes, an apostrophe
# and a tab, given as arguments through sbatch; one text is empty, and one is
# not UTF-8 until it is mended below. The token definition, which holds
# quotes, brackets and a star, changes the words each shard counts.
corpus="$scratch/learners' \"essays\" 2024"
extra="$scratch/more texts"
mkdir -p "$corpus" "$extra"
words=(the cat and dog saw a bird in garden researchers analyse hypothesis data were
    inconclusive Cat Dog The "it's" "don't" "\"quoted\"" run running ran 42)
for i in $(seq 1 18); do
    line=""
    for j in $(seq 1 $((3 + i % 7))); do
        line+="${words[$(((i * 7 + j * 3) % ${#words[@]}))]} "
    done
    printf '%s.\n%s\n' "$line" "${words[$((i % ${#words[@]}))]}" >"$corpus/essay $i.txt"
done
: >"$corpus/empty.txt"
printf 'The dog ran.\n' >"$corpus/it's one.txt"
printf 'A "quoted" cat.\n' >"$corpus/say \"cheese\".txt"
printf 'caf\xc3\x28 bad\n' >"$corpus/broken.txt"
texts=("$corpus"
    "$extra/Tom's \"best\" essay.txt"
    "$extra/tab	in name.txt"
    "$extra/  two  spaces .txt")
printf "Researchers ran the cat's data.\n" >"${texts[1]}"
printf 'The Cat saw the garden.\n' >"${texts[2]}"
printf "a bird and a dog don't\n" >"${texts[3]}"
options=(--token-definition "[a-z]+(?:'[a-z]+)*|[0-9]+")

# ---------------------------------------------------------------- the jobs
# The states of a job, or of every task of an array, each once.
states() {
    scontrol -o show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2 | sort -u | tr '\n' ' '
}
# Waits until no task of the jobs given is waiting or running.
wait_ended() {
    local all=""
    for _ in $(seq 1 240); do
        all=""
        for job in "$@"; do
            all+="$(states "$job")"
        done
        [[ "$all" =~ PENDING|CONFIGURING|RUNNING|COMPLETING|SUSPENDED ]] || return 0
        sleep 0.5
    done
    show_logs
    scontrol show job "$@" >&2 || true
    fail "jobs $* did not end within 120 s: $all"
}
expect_completed() {
    [ "$(states "$1")" = "COMPLETED " ] || {
        show_logs
        fail "$2 ended $(states "$1")(logs above)."
    }
}

# The shards and the merge go to folders named relative to where submit.sh
# runs, which is where the jobs start.
cd "$scratch/jobs"

# Options the jobs set themselves are refused before anything is submitted.
for own in "--shard 1/4" "--long" "--out elsewhere" "--merge=elsewhere"; do
    # shellcheck disable=SC2086 # an option and its value, split on purpose
    if LEXORIA_BATCH="$batch" "$scripts/submit.sh" 4 shards out $own -- "${texts[@]}" 2>refused.err; then
        fail "submit.sh took $own."
    fi
    grep -q "is set by submit.sh itself" refused.err || fail "submit.sh refused $own without saying why."
done
[ -z "$(squeue --noheader)" ] || fail "submit.sh submitted jobs it refused: $(squeue)"
shards="shard's \"dir\" 1"
merged="merged 'out' \"1\""
said="$(LEXORIA_BATCH="$batch" "$scripts/submit.sh" 4 "$shards" "$merged" \
    "${options[@]}" -- "${texts[@]}")" || {
    show_logs
    fail "submit.sh failed."
}
echo "$said"
[[ "$said" =~ job\ array\ ([0-9]+),\ their\ merge\ in\ job\ ([0-9]+) ]] ||
    fail "submit.sh named no jobs: $said"
array="${BASH_REMATCH[1]}"
merge="${BASH_REMATCH[2]}"

# The task with the text that is not UTF-8 ends with status 1, the others
# well; the merge must not run but wait for a dependency that can no longer
# be met.
wait_ended "$array"
failed="$(scontrol -o show job "$array" | sed -n 's/.*ArrayTaskId=\([0-9]*\) .*JobState=FAILED.*/\1/p')"
if [ "$(states "$array")" != "COMPLETED FAILED " ] || ! [[ "$failed" =~ ^[1-4]$ ]]; then
    show_logs
    fail "the shards ended '$(states "$array")', not one FAILED and the others COMPLETED."
fi
grep -q "could not read.*broken.txt" "slurm-${array}_$failed.out" ||
    fail "the failed task's log does not name the text it could not read."
for _ in $(seq 1 120); do
    [[ "$(scontrol -o show job "$merge")" =~ JobState=PENDING\ Reason=DependencyNeverSatisfied ]] && break
    [ "$(states "$merge")" = "PENDING " ] || {
        show_logs
        fail "the merge did not wait for its shards: $(states "$merge")"
    }
    sleep 0.5
done
[[ "$(scontrol -o show job "$merge")" =~ Reason=DependencyNeverSatisfied ]] ||
    fail "the merge is not held back: $(scontrol -o show job "$merge")"

# Mended the way a user mends it, re-saved as UTF-8, the text changes size:
# the corpus is no longer the one the other tasks profiled. Running the
# failed task alone again, its shard is refused by the merge.
printf 'caf\xc3\xa9 is good\n' >"$corpus/broken.txt"
scancel "$merge"
export LEXORIA_BATCH="$batch"
rerun="$(sbatch --parsable --array="$failed" "$scripts/shards.sbatch" --shards 4 "$shards" \
    "${options[@]}" -- "${texts[@]}")"
merge="$(sbatch --parsable --dependency="afterok:$rerun" "$scripts/merge.sbatch" 4 "$merged" "$shards")"
wait_ended "$rerun"
expect_completed "$rerun" "task $failed, run again,"
wait_ended "$merge"
[ "$(states "$merge")" = "FAILED " ] || {
    show_logs
    fail "a merge of shards of two versions of the corpus ended $(states "$merge")."
}
grep -q "slices of different corpora" "slurm-$merge.out" ||
    fail "the refused merge does not say that the corpus changed: $(cat "slurm-$merge.out")"
[ ! -e "$merged" ] || fail "the refused merge made $merged."

# As the guide says: a mended text changes the corpus, so every shard runs
# again, with the merge after them, in one command.
said="$("$scripts/submit.sh" 4 "$shards" "$merged" "${options[@]}" -- "${texts[@]}")" ||
    fail "submit.sh failed the second time."
[[ "$said" =~ job\ array\ ([0-9]+),\ their\ merge\ in\ job\ ([0-9]+) ]] ||
    fail "submit.sh named no jobs: $said"
array="${BASH_REMATCH[1]}"
merge="${BASH_REMATCH[2]}"
wait_ended "$array"
expect_completed "$array" "the shards, run again,"
wait_ended "$merge"
expect_completed "$merge" "the merge"

# ---------------------------------------------------------------- compare
"$batch" --quiet --long "${options[@]}" --out "$scratch/one run" -- "${texts[@]}"
for f in "Input File Stats.tsv" "Level List Stats.tsv" "Coverage Stats.tsv" "Range Stats.tsv" \
    "Text Level Profile.tsv" "Texts.tsv" types_long.tsv headwords_long.tsv; do
    [ -f "$merged/$f" ] || fail "the merge wrote no $f."
    cmp -- "$scratch/one run/$f" "$merged/$f" || fail "$f of the merge is not one run's."
done
texts_listed=$(($(grep -c . "$merged/Texts.tsv") - 1))
[ "$texts_listed" -eq 25 ] || fail "the merge lists $texts_listed texts, not 25."
grep -q "cat's" "$merged/types_long.tsv" || fail "the token definition did not reach the shards."
echo "slurm_shards: 4 shards on Slurm, one run again, merged into the files of one run."
