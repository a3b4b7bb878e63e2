# Sourced by run_e2e.sh: the notes board with the mouse and the keyboard, and screenshots of a
# board of twelve notes (dark, light, Arabic) and of the note editor.
# Click positions are those of the maximised window on the 1440x900 screen with the pinned font.

NOTES_NAV=(100 221)       # the sidebar's "Sticky Notes"
NOTES_NEW=(1218 54)       # "+ New Note"
NOTES_BOARD=(319 90)       # the board's top left corner on the screen

notes_db() { sqlite3 "$1/voRNA_pro_pellio/data.db" "$2"; }
# The stored text without the blank lines xdotool sometimes sends into a fresh X keymap before the
# typed text (exact storage is checked by the editor's own tests).
notes_text() { notes_db "$1" 'SELECT content FROM notes;' | sed '/^$/d'; }

# notes_start DIR LOG: starts the program on DIR and opens the notes page; returns the pid in NOTES_PID.
notes_start() {
  LOCALAPPDATA="$1" "$bin" >"$2" 2>&1 &
  NOTES_PID=$!
  local title="Pellio - VORNA Pro"
  grep -q '"ar"' "$1/voRNA_pro_pellio/settings.json" 2>/dev/null && title="بيليو - VORNA"
  e2e_wait_window "$title" || return 1
  sleep 1
  xdotool mousemove "${NOTES_NAV[@]}" click 1
  sleep 1
}

notes_stop() {
  local title="Pellio - VORNA Pro"
  grep -q '"ar"' "$1/voRNA_pro_pellio/settings.json" 2>/dev/null && title="بيليو - VORNA"
  wmctrl -c "$title"
  e2e_wait_exit "$NOTES_PID" 20
}

# 1. A note made with the mouse and the keyboard, dragged, and found again after a restart.
notes_flow() {
  local tmp x y want_x want_y
  tmp=$(mktemp -d)
  if ! notes_start "$tmp" "$out/notes-flow.log"; then
    kill "$NOTES_PID" 2>/dev/null; check "notes: start" "no window"; rm -rf "$tmp"; return
  fi
  E2E_SETTLE=0.5 e2e_screenshot "$out/notes-empty-dark.png"
  xdotool mousemove "${NOTES_NEW[@]}" click 1
  if ! e2e_wait_window "Sticky Note" 10; then
    check "notes: new note opens the editor" "no editor"; notes_stop "$tmp"; rm -rf "$tmp"; return
  fi
  sleep 1
  xdotool type --delay 20 "Typed in the e2e run"
  xdotool key ctrl+s
  local i
  for i in $(seq 1 50); do
    [ "$(notes_text "$tmp")" = "Typed in the e2e run" ] && break
    sleep 0.1
  done
  [ "$(notes_text "$tmp")" = "Typed in the e2e run" ] \
    && check "notes: Ctrl+S stores the text" ok \
    || check "notes: Ctrl+S stores the text" "stored '$(notes_db "$tmp" 'SELECT content FROM notes;')'"
  xdotool key Escape
  sleep 1
  wmctrl -l | grep -Fq "Sticky Note" && check "notes: Escape closes the editor" "still open" \
    || check "notes: Escape closes the editor" ok
  E2E_SETTLE=0.5 e2e_screenshot "$out/notes-one-card.png"
  # The card's text colour (#1F1F1F on yellow) shows inside the card at its default place.
  read -r x y <<<"$(notes_db "$tmp" 'SELECT pos_x, pos_y FROM notes;' | tr '|' ' ')"
  [ "$x $y" = "40 40" ] && check "notes: first note at the default place" ok \
    || check "notes: first note at the default place" "at $x $y"

  # Drag by the card's lower part, 300 px right and 150 px down, in small steps.
  local sx=$((NOTES_BOARD[0] + 40 + 100)) sy=$((NOTES_BOARD[1] + 40 + 130)) i
  xdotool mousemove "$sx" "$sy" mousedown 1
  for i in $(seq 1 30); do
    xdotool mousemove "$((sx + i * 10))" "$((sy + i * 5))"
    sleep 0.02
  done
  xdotool mouseup 1
  sleep 0.5
  xdotool mousemove 5 890
  want_x=340; want_y=190
  read -r x y <<<"$(notes_db "$tmp" 'SELECT pos_x, pos_y FROM notes;' | tr '|' ' ')"
  [ "$x $y" = "$want_x $want_y" ] && check "notes: drag stored in data.db" ok \
    || check "notes: drag stored in data.db" "stored $x $y, wanted $want_x $want_y"
  E2E_SETTLE=0.5 e2e_screenshot "$out/notes-after-drag.png"
  notes_stop "$tmp"
  [ "$E2E_STATUS" = 0 ] && check "notes: close" ok || check "notes: close" "exit $E2E_STATUS"

  if notes_start "$tmp" "$out/notes-restart.log"; then
    xdotool mousemove 5 890
    E2E_SETTLE=0.5 e2e_screenshot "$out/notes-after-restart.png"
    # The board area of both pictures is the same.
    local diff
    convert "$out/notes-after-drag.png" -crop 1150x760+270+110 +repage "$tmp/before.png"
    convert "$out/notes-after-restart.png" -crop 1150x760+270+110 +repage "$tmp/after.png"
    diff=$(compare -metric AE -fuzz 2% "$tmp/before.png" "$tmp/after.png" null: 2>&1 | cut -d' ' -f1)
    [ "${diff:-1}" -lt 50 ] 2>/dev/null && check "notes: board the same after restart" ok \
      || check "notes: board the same after restart" "$diff pixels differ"
    notes_stop "$tmp"
  else
    kill "$NOTES_PID" 2>/dev/null; check "notes: restart" "no window"
  fi
  rm -rf "$tmp"
}

# 2. Twelve notes of all colours, some pinned and overlapping; the editor opened by a double click.
notes_shots() {
  local theme=$1 lang=$2 tmp
  tmp=$(mktemp -d)
  mkdir -p "$tmp/voRNA_pro_pellio"
  printf '{"theme": "%s", "lang": "%s"}' "$theme" "$lang" >"$tmp/voRNA_pro_pellio/settings.json"
  if ! "$seed" "$tmp/voRNA_pro_pellio" 0 12; then
    check "notes: seed ($theme $lang)" "seeding failed"; rm -rf "$tmp"; return
  fi
  if ! notes_start "$tmp" "$out/notes-$theme-$lang.log"; then
    kill "$NOTES_PID" 2>/dev/null; check "notes: board ($theme $lang)" "no window"; rm -rf "$tmp"; return
  fi
  xdotool mousemove 5 890
  e2e_screenshot "$out/notes-board-$theme-$lang.png"
  # Double click on the first note's lower part (drawn at 30, 30).
  xdotool mousemove $((NOTES_BOARD[0] + 30 + 60)) $((NOTES_BOARD[1] + 30 + 140)) click --repeat 2 --delay 80 1
  if e2e_wait_window "Sticky Note" 10; then
    E2E_SETTLE=1 e2e_screenshot "$out/notes-editor-$theme-$lang.png"
    xdotool key Escape
    sleep 1
    check "notes: editor by double click ($theme $lang)" ok
  else
    check "notes: editor by double click ($theme $lang)" "did not open"
  fi
  notes_stop "$tmp"
  [ "$E2E_STATUS" = 0 ] && check "notes: board ($theme $lang)" ok || check "notes: board ($theme $lang)" "exit $E2E_STATUS"
  rm -rf "$tmp"
}

notes_flow
if [ -n "$seed" ]; then
  notes_shots dark en
  notes_shots light en
  notes_shots dark ar
fi
