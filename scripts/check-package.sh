#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a built folder (test.sh's Release build) and
# checks it as a user would meet it: lintian finds no error or warning, apt
# would install it on this machine (simulated, nothing changes), and the
# programs unpacked from it start as the user "nobody": the window reaches
# its first screen offscreen, and the batch program and the shard merge give
# the same tables as the build's own batch program.
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

fail() {
    echo "check-package: $*" >&2
    exit 1
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "$build is not a configured build folder."
deb="$build/lexoria_${version}_$(dpkg --print-architecture).deb"

# Under /tmp whatever TMPDIR says: "nobody" must be able to reach it.
scratch="$(mktemp -d /tmp/lexoria-package.XXXXXX)"
cleanup() {
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"

echo "== package"
rm -f "$build"/lexoria_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack failed."
}
[ -f "$deb" ] || fail "cpack made no $(basename "$deb")."
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "the package's version is $(dpkg-deb -f "$deb" Version), the project's $version."
# Libraries found by dpkg-shlibdeps, and what the programs load at run time.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt5widgets5 libqt5charts5 libsqlite3-0 libpoppler-qt5-1 libquazip5-1 \
    libqt5sql5-sqlite fonts-crosextra-carlito; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

echo "== lintian"
# Informational tags are shown; the README's packaging section argues each.
lintian_rc=0
lintian --fail-on error,warning -I "$deb" >"$scratch/lintian.log" 2>&1 || lintian_rc=$?
grep -v "running with root privileges" "$scratch/lintian.log" || true
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors or warnings (above)."

echo "== apt-get install --simulate"
apt-get install --simulate "$deb" >"$scratch/apt.log" 2>&1 || {
    cat "$scratch/apt.log" >&2
    fail "apt-get would not install the package."
}
grep -q "^Inst lexoria " "$scratch/apt.log" || fail "apt-get would not install lexoria."

echo "== installed tree"
dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
for f in bin/lexoria bin/lexoria-batch \
    share/applications/lexoria.desktop \
    share/metainfo/org.quillmark.Lexoria.metainfo.xml \
    share/man/man1/lexoria.1.gz share/man/man1/lexoria-batch.1.gz \
    share/bash-completion/completions/lexoria-batch \
    share/doc/lexoria/copyright share/doc/lexoria/changelog.gz \
    share/lexoria/merge-shards.sh share/lexoria/merge-sql/corpus_tables.sql \
    share/lexoria/slurm/submit.sh share/lexoria/slurm/shards.sbatch \
    share/lexoria/slurm/merge.sbatch \
    share/lexoria/duckdb/merge-shards.mjs share/lexoria/duckdb/package-lock.json \
    share/lexoria/duckdb/setup-duckdb.sh \
    share/lexoria/app_resources/config_default.ini \
    share/lexoria/app_resources/help.pdf \
    share/lexoria/app_resources/lists/master_list.txt; do
    [ -e "$usr/$f" ] || fail "the package lacks /usr/$f."
done
for script in merge-shards.sh slurm/submit.sh slurm/shards.sbatch slurm/merge.sbatch \
    duckdb/setup-duckdb.sh; do
    [ -x "$usr/share/lexoria/$script" ] || fail "$script is not executable."
done
for size in 16 22 24 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/lexoria.png"
    file "$icon" | grep -q "PNG image data, $size x $size," || fail "no ${size}x${size} icon: $icon"
done
if find "$usr" -name 'database.db*' | grep -q .; then
    fail "the package holds a working database."
fi
appstreamcli validate --no-net "$usr/share/metainfo/org.quillmark.Lexoria.metainfo.xml"
desktop-file-validate "$usr/share/applications/lexoria.desktop"
for page in "$usr"/share/man/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man -l $(basename "$page") warns:"$'\n'"$warnings"
done

# The programs run as a user who cannot write the unpacked tree; root, who
# could, runs them as "nobody".
home="$scratch/home"
mkdir -p "$home/texts" "$home/runtime"
printf 'The cat and the dog saw the bird in the garden.\n' >"$home/texts/a.txt"
printf 'Researchers analyse the hypothesis; the data were inconclusive.\n' >"$home/texts/b.txt"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod -R a+rwX "$home"
    chown nobody:nogroup "$home/runtime"
else
    chmod -R a-w "$scratch/root"
fi
chmod 700 "$home/runtime"
run() {
    (exec_as_user "$@")
}
# Replaces the calling shell, so that a job started with it has the
# program's own process id (through timeout, which passes a signal on).
exec_as_user() {
    exec "${as_user[@]}" env -i HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" QT_QPA_PLATFORM=offscreen \
        PATH=/usr/bin:/bin "$@"
}

echo "== versions"
for program in lexoria lexoria-batch; do
    said="$(run "$usr/bin/$program" --version)"
    [ "$said" = "$program $version" ] || fail "$program --version says '$said', not $version."
done

echo "== the window, offscreen"
# Its first screen is up once the constructor has built the level tables and
# the empty profile table; it must still be running a moment later.
db="$home/data/Quillmark/Lexoria/database.db"
exec_as_user timeout 120 "$usr/bin/lexoria" >"$scratch/window.log" 2>&1 &
window=$!
ready=""
for _ in $(seq 1 600); do
    kill -0 "$window" 2>/dev/null || break
    if [ -f "$db" ] && [ "$(run sqlite3 -readonly "$db" \
        "SELECT (SELECT COUNT(*) FROM level_lists) > 0 AND EXISTS (SELECT 1 FROM
         sqlite_master WHERE name = 'profile')" 2>/dev/null)" = 1 ]; then
        ready=yes
        break
    fi
    sleep 0.1
done
sleep 1
if [ -z "$ready" ] || ! kill -0 "$window" 2>/dev/null; then
    wait "$window" || true
    cat "$scratch/window.log" >&2
    fail "the packaged window did not reach its first screen."
fi
kill "$window"
wait "$window" || true
[ ! -e "$usr/share/lexoria/app_resources/database.db" ] ||
    fail "the window wrote its database into the installed tree."

echo "== the batch program and the shard merge"
run "$usr/bin/lexoria-batch" --quiet --long --out "$home/packaged" "$home/texts"
"$build/lexoria-batch" --quiet --long --out "$scratch/built" "$home/texts"
diff -r "$scratch/built" "$home/packaged" || fail "the packaged lexoria-batch wrote other tables."
for k in 1 2; do
    run "$usr/bin/lexoria-batch" --quiet --shard "$k/2" --out "$home/shard$k" "$home/texts"
done
run "$usr/bin/lexoria-batch" --quiet --merge "$home/merged" "$home/shard2" "$home/shard1"
run "$usr/share/lexoria/merge-shards.sh" "$home/wrapped" "$home/shard1" "$home/shard2" >/dev/null
# The same bytes as one run, but for the two tables with a column per text.
diff -r -x "Input File Type Stats.tsv" -x "Input File Headword Stats.tsv" \
    "$home/packaged" "$home/merged" || fail "the packaged merge gave other tables than one run."
diff -r "$home/merged" "$home/wrapped" || fail "the packaged merge-shards.sh gave other tables."

echo "== the Slurm scripts"
# A stand-in for sbatch shows which lexoria-batch the packaged submit.sh
# hands its jobs: the packaged one, found from the script's own place.
mkdir "$home/bin"
cat >"$home/bin/sbatch" <<'EOF'
#!/bin/sh
echo "$LEXORIA_BATCH" >>"$HOME/sbatch.log"
echo 7
EOF
chmod 755 "$home/bin/sbatch"
run env PATH="$home/bin:/usr/bin:/bin" "$usr/share/lexoria/slurm/submit.sh" 2 "$home/s" "$home/m" \
    "$home/texts" >/dev/null
[ "$(wc -l <"$home/sbatch.log")" -eq 2 ] || fail "the packaged submit.sh did not submit two jobs."
while read -r handed; do
    [ "$(realpath "$handed")" = "$usr/bin/lexoria-batch" ] ||
        fail "the packaged submit.sh hands its jobs $handed."
done <"$home/sbatch.log"
echo "check-package: $(basename "$deb") is fine."
