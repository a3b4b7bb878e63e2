# Sourced by run_e2e.sh: the program through its accessibility interface. The Python driver starts
# a desktop of its own (X server, window manager, session and accessibility buses).
if [ -n "$seed" ] && /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  while IFS= read -r a11y_line; do
    case "$a11y_line" in
      PASS\ *) check "a11y: ${a11y_line#PASS }" ok ;;
      FAIL\ *) a11y_rest=${a11y_line#FAIL }; check "a11y: ${a11y_rest%%: *}" "${a11y_rest#*: }" ;;
      *) e2e_log "$a11y_line" ;;
    esac
  done < <(/usr/bin/python3 "$here/a11y_scenario.py" "$bin" "$seed" "$out" 2>"$out/a11y.log")
else
  check "a11y" "python3-gi with AT-SPI missing (scripts/install-deps.sh installs it)"
fi
