#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Set up, build in Release and start Lexoria.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# Configured exactly as test.sh configures it, so that either command builds
# on what the other built instead of building every object again.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXORIA_WERROR=ON >/dev/null
cmake --build build --target lexoria -j "$(nproc)"
exec ./build/lexoria "$@"
