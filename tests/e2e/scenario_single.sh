# Sourced by run_e2e.sh: one window per data folder. A second start brings the minimised window
# back and exits 0; --backup and --restore work beside the window; after the window is killed with
# SIGKILL (its lock and socket left behind), the next start opens a window again.

SINGLE_TITLE="Pellio - VORNA Pro"

# single_count: how many windows carry the title.
single_count() {
  wmctrl -l | cut -d' ' -f5- | sed 's/^ *//' | grep -Fxc -- "$SINGLE_TITLE" || true
}

# single_state WID: "Iconic" or "Normal" (the ICCCM state the window manager keeps).
single_state() {
  xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'
}

tmp=$(mktemp -d)
LOCALAPPDATA="$tmp" "$bin" >"$out/single-first.log" 2>&1 &
first=$!
if e2e_wait_window "$SINGLE_TITLE"; then
  wid=$(xdotool search --name "^$SINGLE_TITLE\$" | head -n1)
  xdotool windowminimize --sync "$wid" 2>/dev/null
  minimised=$(single_state "$wid")
  LOCALAPPDATA="$tmp" "$bin" >"$out/single-second.log" 2>&1 &
  e2e_wait_exit $! 20; status=$E2E_STATUS
  state=""
  for i in $(seq 1 50); do
    state=$(single_state "$wid")
    [ "$state" = Normal ] && break
    sleep 0.1
  done
  E2E_SETTLE=0.5 e2e_screenshot "$out/single-front.png"
  if [ "$status" = 0 ] && [ "$(single_count)" = 1 ] && [ "$minimised" = Iconic ] && [ "$state" = Normal ]; then
    check "second start shows the first window" ok
  else
    check "second start shows the first window" \
      "exit $status, windows $(single_count), state '$minimised' then '$state'"
  fi

  LOCALAPPDATA="$tmp" "$bin" --backup "$tmp/copy.db" >"$out/single-cli.log" 2>&1; b=$?
  LOCALAPPDATA="$tmp" "$bin" --restore "$tmp/copy.db" >>"$out/single-cli.log" 2>&1; r=$?
  [ "$b" = 0 ] && [ "$r" = 0 ] && [ -s "$tmp/copy.db" ] && check "backup and restore beside the window" ok \
    || check "backup and restore beside the window" "backup $b, restore $r"

  kill -9 "$first" 2>/dev/null
  e2e_wait_exit "$first" 10
  for i in $(seq 1 50); do
    [ "$(single_count)" = 0 ] && break
    sleep 0.1
  done
  LOCALAPPDATA="$tmp" "$bin" >"$out/single-after-kill.log" 2>&1 &
  pid=$!
  if e2e_wait_window "$SINGLE_TITLE"; then
    wmctrl -c "$SINGLE_TITLE"
    e2e_wait_exit "$pid" 20; status=$E2E_STATUS
    [ "$status" = 0 ] && check "start after a killed window" ok || check "start after a killed window" "exit $status"
  else
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    check "start after a killed window" "no window (exit status $?)"
  fi
else
  kill "$first" 2>/dev/null; check "second start shows the first window" "no first window"
fi
rm -rf "$tmp"
