# Sourced by run_e2e.sh: the settings dialog opened from the sidebar, Arabic and light chosen in it,
# both remembered after a restart; screenshots of the dialog in both languages and palettes and of
# the main window in Arabic light. The dialog is driven with the keyboard: it opens with the
# focus on the language menu, where Down picks the next language; Tab moves on to the theme menu,
# where Down only shows the next theme (the dialog stays) and Return chooses it.
# Click positions are those of the maximised window on the 1440x900 screen with the pinned font.

SETTINGS_BTN_X=125
SETTINGS_BTN_Y=275

# settings_open TITLE SHOT: opens the dialog from the sidebar and photographs it.
settings_open() {
  xdotool mousemove "$SETTINGS_BTN_X" "$SETTINGS_BTN_Y" click 1
  if ! e2e_wait_window "$1" 10; then
    return 1
  fi
  E2E_SETTLE=1 e2e_screenshot "$out/$2"
  convert "$out/$2" -crop 420x340+510+280 +repage "$out/${2%.png}-crop.png" 2>/dev/null || true
  SETTINGS_WID=$(xdotool search --name "^$1\$" | head -n1)
  [ -n "$SETTINGS_WID" ] && xdotool windowactivate --sync "$SETTINGS_WID" >/dev/null 2>&1
  return 0
}

# settings_keys KEY...: keys for the open dialog.
settings_keys() {
  [ -n "$SETTINGS_WID" ] && xdotool windowactivate --sync "$SETTINGS_WID" >/dev/null 2>&1
  xdotool key "$@"
  sleep 0.5
}

# settings_gone TITLE: waits until no window has that title.
settings_gone() {
  local i
  for i in $(seq 1 50); do
    wmctrl -l | cut -d' ' -f5- | sed 's/^ *//' | grep -Fxq -- "$1" || return 0
    sleep 0.1
  done
  return 1
}

settings_run() {
  local tmp pid ar_title ar_settings stored
  ar_title="بيليو - VORNA"
  ar_settings="الإعدادات"
  tmp=$(mktemp -d)
  LOCALAPPDATA="$tmp" "$bin" >"$out/settings-1.log" 2>&1 &
  pid=$!
  if ! e2e_wait_window "Pellio - VORNA Pro"; then
    kill "$pid" 2>/dev/null; check "settings from the sidebar" "no window"; rm -rf "$tmp"; return
  fi
  if settings_open "Settings" "settings-en-dark.png"; then
    check "settings from the sidebar" ok
  else
    check "settings from the sidebar" "did not open"
    kill "$pid" 2>/dev/null; rm -rf "$tmp"; return
  fi

  # Browsing the themes keeps the dialog; choosing light closes it and the window switches.
  settings_keys Tab Down
  if settings_gone "Settings"; then check "browsing themes keeps the dialog" "closed"; else check "browsing themes keeps the dialog" ok; fi
  settings_keys Return
  if settings_gone "Settings"; then check "light closes the dialog" ok; else check "light closes the dialog" "still open"; fi
  sleep 1
  settings_open "Settings" "settings-en-light.png" || check "settings after light" "did not open"

  # Arabic: the window title follows at once, and so does the dialog's.
  settings_keys Down
  if e2e_wait_window "$ar_title" 5 && e2e_wait_window "$ar_settings" 5; then
    check "arabic relabels window and dialog" ok
  else
    check "arabic relabels window and dialog" "titles did not change"
  fi
  settings_keys Escape
  settings_gone "$ar_settings" || check "escape closes the dialog" "still open"
  settings_open "$ar_settings" "settings-ar-light.png" || check "arabic dialog reopened" "did not open"
  settings_keys Escape
  settings_gone "$ar_settings"
  e2e_screenshot "$out/main-ar-light.png"

  wmctrl -c "$ar_title"
  e2e_wait_exit "$pid" 20
  [ "$E2E_STATUS" = 0 ] && check "settings session closes" ok || check "settings session closes" "exit $E2E_STATUS"

  stored=$(tr -d ' \n' <"$tmp/voRNA_pro_pellio/settings.json" 2>/dev/null)
  case "$stored" in
    *'"lang":"ar"'*'"theme":"light"'* | *'"theme":"light"'*'"lang":"ar"'*) check "choices stored" ok ;;
    *) check "choices stored" "settings.json: $stored" ;;
  esac

  # A restart finds both remembered; the dark dialog in Arabic is photographed on the way out.
  LOCALAPPDATA="$tmp" "$bin" >"$out/settings-2.log" 2>&1 &
  pid=$!
  if e2e_wait_window "$ar_title"; then
    e2e_screenshot "$out/main-ar-light-restart.png"
    pixel=$(convert "$out/main-ar-light-restart.png" -format '%[hex:p{1430,890}]' info: 2>/dev/null | cut -c1-6)
    case "$pixel" in
      F6F8FF|FFFFFF) check "arabic light remembered" ok ;;
      *) check "arabic light remembered" "pixel $pixel" ;;
    esac
    if settings_open "$ar_settings" "settings-ar-light-restart.png"; then
      settings_keys Tab Up Return
      settings_gone "$ar_settings"
      sleep 1
      settings_open "$ar_settings" "settings-ar-dark.png" || check "arabic dark dialog" "did not open"
      settings_keys Escape
      settings_gone "$ar_settings"
    else
      check "settings after restart" "did not open"
    fi
    wmctrl -c "$ar_title"
    e2e_wait_exit "$pid" 20
    [ "$E2E_STATUS" = 0 ] && check "restart closes" ok || check "restart closes" "exit $E2E_STATUS"
  else
    kill "$pid" 2>/dev/null; check "arabic light remembered" "no window"
  fi
  rm -rf "$tmp"
}

settings_run
