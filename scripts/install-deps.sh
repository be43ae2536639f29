#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package Lexoria needs to build, package, test and
# run, and DuckDB for Node (tools/duckdb), with which a test runs the shard
# merge SQL. Slurm and MUNGE are for the test that runs shards as a job
# array; it starts its own daemons, so the packages' services are not
# started here.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config ninja-build
    git clang-format
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libxcb1-dev
    libsqlite3-dev sqlite3
    libpoppler-qt5-dev
    libquazip5-dev
    libqt5charts5-dev libqt5svg5-dev
    libxxhash-dev
    famfamfam-silk
    xdg-utils
    fonts-dejavu-core
    fonts-crosextra-carlito
    dpkg-dev file lintian appstream desktop-file-utils man-db groff-base
    slurmctld slurmd slurm-client munge
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# Node and npm from Debian unless a Node is already there.
if ! command -v npm >/dev/null; then
    missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        SUDO="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    # Debian's policy-rc.d hook: while it says 101, no package starts a
    # service (munge, slurmd and slurmctld would otherwise start on the
    # packaged defaults). One already there, as in containers, is kept.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        trap '$SUDO rm -f "$policy"' EXIT
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod 755 "$policy"
    fi
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The versions package-lock.json names, from the npm registry.
duckdb="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools/duckdb" && pwd)"
if [ ! -d "$duckdb/node_modules/@duckdb/node-api" ]; then
    npm ci --prefix "$duckdb" --no-audit --no-fund
fi
