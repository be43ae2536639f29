#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked C++ file differs from what the root .clang-format
# makes of it, and names the files that do. Fix them with
#   clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
deviating=()
for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        deviating+=("$file")
    fi
done

if ((${#deviating[@]} > 0)); then
    echo "These files are not formatted with .clang-format:" >&2
    printf '  %s\n' "${deviating[@]}" >&2
    echo "Run: clang-format -i ${deviating[*]}" >&2
    exit 1
fi
