#!/usr/bin/env bash
# End-to-end runs of the built program in one Xvfb server with a window manager.
# Usage: run_e2e.sh PELLIO_BINARY ARTIFACT_DIR
set -uo pipefail
bin=$1
out=$2
seed=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
# shellcheck source=lib.sh
source "$here/lib.sh"
trap e2e_stop_x EXIT

failures=0
passed=0
check() {  # check NAME CONDITION-RESULT
  if [ "$2" = ok ]; then
    passed=$((passed + 1)); e2e_log "PASS $1"
  else
    failures=$((failures + 1)); e2e_log "FAIL $1: $2"
  fi
}

e2e_start_x || { echo "0 passed, 1 failed"; exit 1; }

# 1. A fresh data folder: English, dark; closes with status 0 on the window manager's request.
tmp=$(mktemp -d)
LOCALAPPDATA="$tmp" "$bin" >"$out/fresh.log" 2>&1 &
pid=$!
if e2e_wait_window "Pellio - VORNA Pro"; then
  [ -d "$tmp/voRNA_pro_pellio" ] && check "data folder created" ok || check "data folder created" "missing"
  e2e_screenshot "$out/main-dark.png"
  wmctrl -c "Pellio - VORNA Pro"
  e2e_wait_exit "$pid" 20; status=$E2E_STATUS
  [ "$status" = 0 ] && check "fresh start and close" ok || check "fresh start and close" "exit $status"
else
  kill "$pid" 2>/dev/null; check "fresh start and close" "no window"
fi
rm -rf "$tmp"

# 2. Settings " AR " and "LIGHT": Arabic title, light palette.
tmp=$(mktemp -d)
mkdir -p "$tmp/voRNA_pro_pellio"
printf '{"lang": " AR ", "theme": "LIGHT", "extra": 1}' >"$tmp/voRNA_pro_pellio/settings.json"
LOCALAPPDATA="$tmp" "$bin" >"$out/light.log" 2>&1 &
pid=$!
if e2e_wait_window "بيليو - VORNA"; then
  e2e_screenshot "$out/main-light.png"
  # The light window background shows at the right edge of the page area.
  pixel=$(convert "$out/main-light.png" -format '%[hex:p{1430,890}]' info: 2>/dev/null | cut -c1-6)
  case "$pixel" in
    F6F8FF|FFFFFF) check "light palette" ok ;;
    *) check "light palette" "pixel $pixel" ;;
  esac
  wmctrl -c "بيليو - VORNA"
  e2e_wait_exit "$pid" 20; status=$E2E_STATUS
  [ "$status" = 0 ] && check "arabic light start and close" ok || check "arabic light start and close" "exit $status"
else
  kill "$pid" 2>/dev/null; check "arabic light start and close" "no window"
fi
rm -rf "$tmp"

# 3. A damaged database: the error is shown, the program exits non-zero, the file is untouched.
tmp=$(mktemp -d)
mkdir -p "$tmp/voRNA_pro_pellio"
head -c 8192 /dev/urandom >"$tmp/voRNA_pro_pellio/data.db"
before=$(sha256sum "$tmp/voRNA_pro_pellio/data.db" | cut -d' ' -f1)
LOCALAPPDATA="$tmp" "$bin" >"$out/damaged.log" 2>&1 &
pid=$!
if e2e_wait_window "Error"; then
  E2E_SETTLE=0.5 e2e_screenshot "$out/damaged-db-error.png"
  e2e_accept_error
  e2e_wait_exit "$pid" 20; status=$E2E_STATUS
  after=$(sha256sum "$tmp/voRNA_pro_pellio/data.db" | cut -d' ' -f1)
  if [ "$status" != 0 ] && [ "$status" != timeout ] && [ "$before" = "$after" ]; then
    check "damaged database refused" ok
  else
    check "damaged database refused" "exit $status, file changed: $([ "$before" = "$after" ] && echo no || echo yes)"
  fi
else
  kill "$pid" 2>/dev/null; check "damaged database refused" "no error window"
fi
rm -rf "$tmp"

# Further scenarios add themselves as scenario_*.sh beside this script.
# The scenarios driven through the accessibility interface run last: they bring up session and
# accessibility buses of their own, and a program started after them was seen to wait for them.
for s in $(ls "$here"/scenario_*.sh | grep -Ev '/scenario_(a11y|sync)\.sh$') "$here/scenario_sync.sh" \
         "$here/scenario_a11y.sh"; do
  [ -e "$s" ] || continue
  # shellcheck source=/dev/null
  source "$s"
done

echo "e2e: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
