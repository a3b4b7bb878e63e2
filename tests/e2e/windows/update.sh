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
# The settings button is the sidebar's last; the dialog's button checks for updates.
click_in "$window" settings
wait_for 20 main_window "Settings" || e2e_fail "the settings dialog did not open"
click_in "$(main_window Settings)" check_updates
# "Update available: VERSION. Download and install?" -> Yes; then "Installing..." -> OK.
answer_box "Update available" Return
wait_for 60 grep -q "GET /api/pellio/download" "$art/update-server-$tag.log" ||
  e2e_fail "the program did not download the installer"
