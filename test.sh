#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Set up, check the formatting, build with warnings as errors and run every
# test: once in Release, then the Debian package made from that build, then
# every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
# The tests include a replay of each fuzz target's seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/check-format.sh

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXORIA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package, from the Release build: lintian, a simulated install,
# and both programs started from the unpacked package.
./scripts/check-package.sh build

# Qt keeps some allocations alive until exit on purpose; leak reports on
# them would drown real faults, so only memory errors and UB fail here.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEXORIA_SANITIZE=ON -DLEXORIA_BUILD_BENCH=OFF -DLEXORIA_WERROR=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
