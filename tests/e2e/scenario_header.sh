# Sourced by run_e2e.sh: the links page's header at 1100x700 (the minimum size, as where the window
# cannot be maximised), maximised on 1280x800 and on 1600x1000 screens, in both languages, with
# the sidebar shown and collapsed; and the logo on the light palette, enlarged.
# Each screen size gets an X server of its own, with a window manager.

HDR_XVFB="" HDR_WM="" HDR_PREV_DISPLAY=""

hdr_x_start() {  # hdr_x_start WIDTH HEIGHT
  local n i
  for n in $(seq 141 199); do
    [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ] && break
  done
  HDR_PREV_DISPLAY=$DISPLAY
  Xvfb ":$n" -screen 0 "${1}x${2}x24" -nolisten tcp >/dev/null 2>&1 &
  HDR_XVFB=$!
  export DISPLAY=":$n"
  for i in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  HDR_WM=$!
  for i in $(seq 1 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  wmctrl -m >/dev/null 2>&1
}

hdr_x_stop() {
  kill "$HDR_WM" "$HDR_XVFB" 2>/dev/null
  wait "$HDR_WM" "$HDR_XVFB" 2>/dev/null
  export DISPLAY=$HDR_PREV_DISPLAY
}

# Client-area geometry of the window titled $1 as X Y W H.
hdr_geometry() {
  local wid
  wid=$(xdotool search --name "^$1\$" | head -n1)
  [ -n "$wid" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# hdr_run LABEL LANG THEME [WxH]: starts the program, optionally un-maximises it to WxH, takes a
# screenshot with the sidebar shown and one with it collapsed, and closes it.
hdr_run() {
  local label=$1 lang=$2 theme=$3 size=${4:-} tmp pid title geo x y w h
  tmp=$(mktemp -d)
  mkdir -p "$tmp/voRNA_pro_pellio"
  printf '{"lang": "%s", "theme": "%s"}' "$lang" "$theme" >"$tmp/voRNA_pro_pellio/settings.json"
  [ -n "$seed" ] && "$seed" "$tmp/voRNA_pro_pellio" 12 >/dev/null 2>&1
  title="Pellio - VORNA Pro"
  [ "$lang" = ar ] && title="بيليو - VORNA"
  LOCALAPPDATA="$tmp" "$bin" >"$out/header-$label.log" 2>&1 &
  pid=$!
  if ! e2e_wait_window "$title"; then
    kill "$pid" 2>/dev/null; check "header $label" "no window"; rm -rf "$tmp"; return
  fi
  if [ -n "$size" ]; then
    wmctrl -r "$title" -b remove,maximized_vert,maximized_horz
    sleep 0.3
    wmctrl -r "$title" -e "0,0,0,${size%x*},${size#*x}"
  fi
  sleep 1
  geo=$(hdr_geometry "$title")
  read -r x y w h <<<"$geo"
  local ok=ok
  if [ -n "$size" ] && [ "${w}x${h}" != "$size" ]; then
    ok="window is ${w}x${h}, not $size"
  fi
  e2e_screenshot "$out/header-$label-sidebar.png"
  # The toggle on the sidebar's right edge, half-way down.
  xdotool mousemove $((x + 295)) $((y + h / 2)) click 1
  e2e_screenshot "$out/header-$label-collapsed.png"
  if [ "$theme" = light ]; then
    xdotool mousemove $((x + 7)) $((y + h / 2)) click 1
    sleep 1
    # The sidebar's and the header's logos on the light palette, four times enlarged.
    import -window root "$out/logo-light-screen.png"
    convert "$out/logo-light-screen.png" -crop "430x70+$((x))+$((y))" +repage -scale 400% "$out/logo-light.png"
    rm -f "$out/logo-light-screen.png"
  fi
  wmctrl -c "$title"
  e2e_wait_exit "$pid" 20
  [ "$E2E_STATUS" = 0 ] || ok="exit $E2E_STATUS"
  check "header $label" "$ok"
  rm -rf "$tmp"
}

for hdr_case in "1100x700 1280 800 1100x700" "1280x800 1280 800 " "1600x1000 1600 1000 "; do
  read -r hdr_label hdr_w hdr_h hdr_size <<<"$hdr_case"
  if hdr_x_start "$hdr_w" "$hdr_h"; then
    hdr_run "$hdr_label-en" en dark "$hdr_size"
    hdr_run "$hdr_label-ar" ar dark "$hdr_size"
    [ "$hdr_label" = 1280x800 ] && hdr_run "$hdr_label-en-light" en light
  else
    check "header $hdr_label" "no X server of that size"
  fi
  hdr_x_stop
done
