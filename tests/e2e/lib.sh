# Helpers for end-to-end runs of the built program under Xvfb with a window manager.
# Source this file; call e2e_start_x first and e2e_stop_x at the end (a trap does it too).

E2E_DISPLAY=""
E2E_PIDS=()

e2e_log() { printf '[e2e] %s\n' "$*" >&2; }

e2e_start_x() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      E2E_DISPLAY=":${n}"
      break
    fi
  done
  [ -n "$E2E_DISPLAY" ] || { e2e_log "no free display"; return 1; }
  Xvfb "$E2E_DISPLAY" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  export DISPLAY="$E2E_DISPLAY"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { e2e_log "Xvfb did not start"; return 1; }
  openbox >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  # A loaded machine can take a while to start the window manager.
  for i in $(seq 1 300); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
  wmctrl -m >/dev/null 2>&1 || { e2e_log "window manager did not start"; return 1; }
  unset QT_QPA_PLATFORM
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  chmod 700 "$XDG_RUNTIME_DIR"
}

e2e_stop_x() {
  local p
  for p in "${E2E_PIDS[@]}"; do
    kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  E2E_PIDS=()
}

# e2e_wait_window TITLE [SECONDS]: waits until a top-level window with exactly that title exists.
e2e_wait_window() {
  local title=$1 secs=${2:-30} i
  for i in $(seq 1 $((secs * 10))); do
    if wmctrl -l | cut -d' ' -f5- | sed 's/^ *//' | grep -Fxq -- "$title"; then
      return 0
    fi
    sleep 0.1
  done
  e2e_log "no window titled '$title'; windows:"; wmctrl -l >&2 || true
  return 1
}

# e2e_accept_error: presses Return on the window titled "Error", as a person would, or closes it.
# The box closes on the key press and its program ends; xdotool then fails on the gone window
# before sending the release, and the server repeats a Return held down into every later window.
# The release is sent on its own, whatever happened.
e2e_accept_error() {
  local wid
  wid=$(xdotool search --name '^Error$' | head -n1)
  xdotool windowactivate --sync "$wid" key --window "$wid" Return 2>/dev/null || wmctrl -c "Error"
  xdotool keyup Return 2>/dev/null || true
}

# e2e_screenshot FILE: the whole screen as PNG.
e2e_screenshot() {
  sleep "${E2E_SETTLE:-1.5}"
  import -window root "$1"
}

# e2e_wait_exit PID SECONDS: waits for the process and sets E2E_STATUS to its exit status, or to
# "timeout" after killing it. (Not in a subshell: only this shell can wait for its children.)
E2E_STATUS=""
e2e_wait_exit() {
  local pid=$1 secs=${2:-20} i
  for i in $(seq 1 $((secs * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      E2E_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null
  E2E_STATUS="timeout"
}
