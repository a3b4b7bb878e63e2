# Sourced by run_e2e.sh: a library of 100,000 links. While the render is still adding rows the
# window answers a click on the search entry within 100 ms, a typed search shows its matches, and
# both views look as they do with 30 links.
# Click positions are those of the maximised window on the 1440x900 screen with the pinned font.
# Seeding (one transaction) and the whole scenario take about 15 seconds on a small machine;
# PELLIO_E2E_SCALE=0 leaves it out.
[ "${PELLIO_E2E_SCALE:-1}" = 1 ] || return 0

# The time the program takes to handle a click: Qt stamps the user time of the window when its
# event loop handles the press; click_answer.py clicks and waits for that stamp in one process.
scale_click_ms() {  # scale_click_ms WID X Y: prints the milliseconds, or nothing without an answer
  local wid=$1 utw
  utw=$(xprop -id "$wid" _NET_WM_USER_TIME_WINDOW 2>/dev/null | sed -n 's/.*window id # //p')
  xdotool mousemove "$2" "$3"
  sleep 0.2
  python3 "$here/click_answer.py" "$wid" $utw
}

scale_run() {
  local tmp pid wid answered=""
  tmp=$(mktemp -d)
  mkdir -p "$tmp/voRNA_pro_pellio"
  if ! "$seed" "$tmp/voRNA_pro_pellio" 100000; then
    check "seed 100,000 links" "seeding failed"; rm -rf "$tmp"; return
  fi
  LOCALAPPDATA="$tmp" "$bin" >"$out/scale.log" 2>&1 &
  pid=$!
  if ! e2e_wait_window "Pellio - VORNA Pro" 60; then
    kill "$pid" 2>/dev/null; check "scale: window" "no window"; rm -rf "$tmp"; return
  fi
  wid=$(xdotool search --onlyvisible --name '^Pellio - VORNA Pro$' | head -n1)
  sleep 1  # the render of 100,000 links runs for many seconds after this

  # A click on the search entry while the render runs.
  answered=$(scale_click_ms "$wid" 1150 54)
  e2e_log "scale: click answered after ${answered:-no answer} ms"
  if [ -n "$answered" ] && [ "$answered" -le 100 ]; then
    check "scale: click answered during the render" ok
  else
    check "scale: click answered during the render" "after ${answered:-no answer} ms"
  fi

  E2E_SETTLE=1 e2e_screenshot "$out/scale-desktop.png"

  # A search: "site 9999" is in "Example site 9999" and "Example site 99990" to "99999" only.
  xdotool type --delay 30 "site 9999"
  E2E_SETTLE=2 e2e_screenshot "$out/scale-search.png"
  xdotool key ctrl+a BackSpace
  sleep 1
  xdotool mousemove 945 54 click 1  # the view switch's "List"
  E2E_SETTLE=2 e2e_screenshot "$out/scale-list.png"

  # The search result: eleven cells on two lines of the grid, so a line through the first line's
  # tiles meets several colours and the panel below the second line is bare.
  local cells_row under
  cells_row=$(convert "$out/scale-search.png" -crop 1000x1+340+125 -format '%k' info: 2>/dev/null)
  under=$(convert "$out/scale-search.png" -crop 900x1+400+420 -format '%k' info: 2>/dev/null)
  if [ -n "$cells_row" ] && [ "$cells_row" -gt 1 ] && [ "$under" = 1 ]; then
    check "scale: search shows its matches" ok
  else
    check "scale: search shows its matches" "colours across the cells $cells_row, below $under"
  fi

  wmctrl -c "Pellio - VORNA Pro"
  e2e_wait_exit "$pid" 30
  [ "$E2E_STATUS" = 0 ] && check "scale: close" ok || check "scale: close" "exit $E2E_STATUS"
  rm -rf "$tmp"
}

if [ -n "$seed" ]; then
  scale_run
fi
