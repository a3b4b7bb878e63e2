#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format (with .clang-format) makes of it.
#   format_check.sh <source dir>   (skips, saying so, outside a git checkout)
set -euo pipefail
cd "$1"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: nothing to check"
  exit 0
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} sources as clang-format writes them"
