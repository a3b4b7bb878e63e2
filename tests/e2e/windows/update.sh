#!/usr/bin/env bash
# The self-update under Wine, for real, in a new Wine prefix whose profile (and so its temporary
# folder) is named USER: the installed older version checks the local update server through the
# settings dialog, downloads the newer installer, verifies its SHA-256, writes run_update.bat and
# starts it with cmd.exe, and closes; the installer runs, and the newer version starts by itself.
# Usage: update.sh BUILD_DIR ARTEFACTS USER
#   (UPDATE_OLD, UPDATE_NEW installers, UPDATE_PORT, UPDATE_NEW_VERSION from run.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
art="$2"
user="$3"
# shellcheck source=tests/e2e/windows/lib.sh
source "$here/lib.sh"
tag="$(printf '%s' "$user" | md5sum | cut -c1-8)"
APP='C:\Program Files\Pellio\pellio.exe'

new_prefix "$build/wine-update-$tag" "$user"
wine "$UPDATE_OLD" /S
[ -f "$WINEPREFIX/drive_c/Program Files/Pellio/pellio.exe" ] || e2e_fail "the older version did not install"

python3 "$here/update_server.py" "$UPDATE_PORT" "$UPDATE_NEW_VERSION" "$UPDATE_NEW" \
  >"$art/update-server-$tag.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$UPDATE_PORT" || e2e_fail "the update server did not start"

wine "$APP" >"$art/update-old-$tag.log" 2>&1 &
wait_for 60 main_window || e2e_fail "the older version opened no window"
window="$(main_window)"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
sleep 1
# The window fills the screen of the X server; the settings button is the sidebar's last, and the
# dialog's "Check for updates" sits beside the current version.
xdotool mousemove --window "$window" 145 267 click 1
wait_for 20 main_window Settings || e2e_fail "the settings dialog did not open"
dialog="$(main_window Settings)"
sleep 1
import -display "$DISPLAY" -window root "$art/update-settings-$tag.png"
xdotool mousemove --window "$dialog" 300 258 click 1
# "Update available: VERSION. Download and install?" Yes, then "Installing..." OK.
press_on_box() {  # TITLE KEY
  local box
  box="$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)"
  [ -n "$box" ] || return 1
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --window "$box" "$2"
}
# Its default button is No.
wait_for 30 press_on_box "Update available" alt+y || e2e_fail "no question about the update"
wait_for 60 grep -q "GET /api/pellio/download" "$art/update-server-$tag.log" ||
  e2e_fail "the program did not download the installer"
wait_for 30 press_on_box "Updates" Return || true
echo "PASS checked, downloaded and handed over to run_update.bat ($user)"

# The installer's pages (and its question about removing the older version) take Return until the
# newer version's window appears.
new_running() {
  main_window >/dev/null && wine cmd.exe /c "$APP" --version 2>/dev/null | tr -d '\r' |
    grep -qx "Pellio $UPDATE_NEW_VERSION"
}
for _ in $(seq 90); do
  new_running && break
  for box in $(xdotool search --onlyvisible --name "Pellio" 2>/dev/null); do
    [ "$(xdotool getwindowname "$box" 2>/dev/null)" = "Pellio - VORNA Pro" ] && continue
    xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
    xdotool key --window "$box" Return 2>/dev/null || true
  done
  sleep 2
done
import -display "$DISPLAY" -window root "$art/update-after-$tag.png" || true
new_running || e2e_fail "the newer version did not start by itself ($user)"
script="$(find "$profile" -name run_update.bat 2>/dev/null | head -n 1)"
[ -n "$script" ] || e2e_fail "no run_update.bat in the temporary folder"
echo "PASS the installer ran and $UPDATE_NEW_VERSION started by itself ($user)"
wmctrl -c "Pellio - VORNA Pro" || true
wait_for 30 bash -c '! xdotool search --onlyvisible --name "^Pellio - VORNA Pro$" | grep -q .' || true
wineserver -k
