#!/usr/bin/env bash
# The whole suite of the Windows build under Wine, then the end-to-end run of the installer.
#   $1  the Windows build folder    $2  the toolchain prefix
# Left out: what needs Linux itself (the Xvfb runs of the Linux program, the Debian package,
# Syncthing).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
prefix="$2"
jobs="${WINDOWS_JOBS:-6}"
# shellcheck source=scripts/windows/env.sh
source "$root/scripts/windows/env.sh" "$build" "$prefix"
wine_start
trap wine_stop EXIT

started=$(date +%s)
set +e
ctest --test-dir "$build" -j "$jobs" --output-on-failure -E '^e2e_|package_deb|syncthing' \
  --output-junit "$build/windows-tests.xml" | tee "$build/windows-tests.log"
status=${PIPESTATUS[0]}
set -e
summary="$(grep -E 'tests passed, [0-9]+ tests failed out of' "$build/windows-tests.log" | tail -n 1)"
total="$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')"
failed="$(echo "$summary" | sed -E 's/.*, ([0-9]+) tests failed.*/\1/')"
echo "Windows suite under Wine: $((total - failed)) passed, $failed failed ($(($(date +%s) - started)) s)"
if [ "$status" -ne 0 ]; then
  exit "$status"
fi

bash "$root/tests/e2e/windows/run.sh" "$build" "$prefix"
