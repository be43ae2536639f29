#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package Lexoria needs to build, test and run.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config ninja-build
    git clang-format
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite
    libsqlite3-dev
    libpoppler-qt5-dev
    libquazip5-dev
    libqt5charts5-dev libqt5svg5-dev
    libxxhash-dev
    famfamfam-silk
    xdg-utils
    fonts-dejavu-core
    fonts-crosextra-carlito
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
