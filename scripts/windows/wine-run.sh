#!/usr/bin/env bash
# Runs a Windows program under Wine as if it were a local one (ctest's emulator for the cross
# build): Qt's variables reach it (Wine drops names starting with QT_ unless they come as WINEQT_),
# Qt's messages go to stderr, and the CR of Windows line ends is taken off its output.
set -uo pipefail
while IFS='=' read -r name _; do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
export WINEQT_FORCE_STDERR_LOGGING=1 WINEDEBUG="${WINEDEBUG:--all}"
wine "$@" 2> >(tr -d '\r' >&2) | tr -d '\r'
status=${PIPESTATUS[0]}
wait
exit "$status"
