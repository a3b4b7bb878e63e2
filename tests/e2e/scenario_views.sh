# Sourced by run_e2e.sh: the link views and the dialogs with 30 links, dark and light, as screenshots.
# Click positions are those of the maximised window on the 1440x900 screen with the pinned font.

views_run() {
  local theme=$1 tmp pid
  tmp=$(mktemp -d)
  mkdir -p "$tmp/voRNA_pro_pellio"
  printf '{"theme": "%s"}' "$theme" >"$tmp/voRNA_pro_pellio/settings.json"
  if ! "$seed" "$tmp/voRNA_pro_pellio" 30; then
    check "seed 30 links ($theme)" "seeding failed"; rm -rf "$tmp"; return
  fi
  LOCALAPPDATA="$tmp" "$bin" >"$out/views-$theme.log" 2>&1 &
  pid=$!
  if ! e2e_wait_window "Pellio - VORNA Pro"; then
    kill "$pid" 2>/dev/null; check "views ($theme)" "no window"; rm -rf "$tmp"; return
  fi
  e2e_screenshot "$out/links-desktop-$theme.png"
  xdotool mousemove 945 54 click 1  # the view switch's "List"
  e2e_screenshot "$out/links-list-$theme.png"

  # dialog NAME TITLE X Y: opens a dialog by a click, photographs it, closes it with Escape.
  dialog() {
    xdotool mousemove "$3" "$4" click 1
    if e2e_wait_window "$2" 10; then
      E2E_SETTLE=1 e2e_screenshot "$out/dialog-$1-$theme.png"
      # The key goes to the focused window: make sure the dialog has the focus, and try again
      # when the window manager handed it over too late.
      local wid attempt i
      wid=$(xdotool search --name "^$2\$" | head -n1)
      for attempt in 1 2 3; do
        [ -n "$wid" ] && xdotool windowactivate --sync "$wid" >/dev/null 2>&1
        xdotool key Escape
        for i in $(seq 1 30); do
          wmctrl -l | grep -Fq -- "$2" || break 2
          sleep 0.1
        done
      done
      if wmctrl -l | grep -Fq -- "$2"; then
        check "dialog $1 ($theme)" "Escape left it open"
      else
        check "dialog $1 ($theme)" ok
      fi
    else
      check "dialog $1 ($theme)" "did not open"
    fi
  }
  dialog add "Add Link" 1352 54
  dialog edit "Edit: Example site 29" 1327 186
  dialog categories "Manage Categories" 125 169

  wmctrl -c "Pellio - VORNA Pro"
  e2e_wait_exit "$pid" 20
  [ "$E2E_STATUS" = 0 ] && check "views and dialogs ($theme)" ok || check "views and dialogs ($theme)" "exit $E2E_STATUS"
  rm -rf "$tmp"
}

if [ -n "$seed" ]; then
  views_run dark
  views_run light
fi
