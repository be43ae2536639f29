#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Set up, build in Release and start Lexoria.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Warnings stay warnings here, even in a folder test.sh configured.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXORIA_WERROR=OFF >/dev/null
cmake --build build --target lexoria -j "$(nproc)"
exec ./build/lexoria "$@"
