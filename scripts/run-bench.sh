#!/usr/bin/env bash
# Runs every benchmark program; each prints one JSON object per line.
set -euo pipefail
build_dir=${1:-build/default}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
found=0
for b in "$build_dir"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  "$b"
done
[ "$found" = 1 ] || echo "no benchmarks built" >&2
