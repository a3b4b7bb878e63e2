# Helpers of the Windows end-to-end run (sourced by run.sh): an X server, Wine prefixes of their
# own, waiting for windows and files. Every wait is bounded.

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "${art:-}" ]; then
    import -display "$DISPLAY" -window root "$art/failure.png" 2>/dev/null || true
  fi
  exit 1
}

start_x() {
  local n
  # A display of its own, far from the numbers other runs on this machine pick first.
  for _ in $(seq 20); do
    n=$((300 + RANDOM % 600))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    if wait_for 10 xdpyinfo; then
      break
    fi
  done
  openbox >/dev/null 2>&1 &
  openbox_pid=$!
  sleep 0.5
}

stop_x() {
  kill "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
}

# new_prefix FOLDER USER: a fresh Windows 10 prefix whose profile is named USER.
new_prefix() {
  export WINEPREFIX="$1"
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  # Wine names the profile after the Unix user of each start.
  export USER="$2" USERNAME="$2" LOGNAME="$2"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  winecfg -v win10 >/dev/null 2>&1
  wineserver -p 2>/dev/null || true
  profile="$WINEPREFIX/drive_c/users/$2"
  [ -d "$profile" ] || e2e_fail "no profile folder $profile"
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds.
wait_for() {
  local seconds="$1" i
  shift
  for ((i = 0; i < seconds * 5; i++)); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}

main_window() {
  xdotool search --onlyvisible --name "^${1:-Pellio - VORNA Pro}\$" | head -n 1 | grep .
}

no_process() {
  ! pgrep -f "$1" >/dev/null
}
