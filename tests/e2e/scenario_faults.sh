# Sourced by run_e2e.sh: hostile files in the data folder, against the built program.

# faults_start NAME TITLE: starts the program on $tmp and waits for a window titled TITLE.
faults_start() {
  LOCALAPPDATA="$tmp" "$bin" >"$out/faults-$1.log" 2>&1 &
  pid=$!
  e2e_wait_window "$2"
}

# 1. A settings file nested far deeper than any real one: read as unreadable (English, dark),
#    the program starts and closes normally, and the file is not rewritten.
tmp=$(mktemp -d)
mkdir -p "$tmp/voRNA_pro_pellio"
python3 -c 'import sys; n = 70000; sys.stdout.write("{\"lang\": \"ar\", \"deep\": " + "[" * n + "]" * n + "}")' \
  >"$tmp/voRNA_pro_pellio/settings.json"
before=$(sha256sum "$tmp/voRNA_pro_pellio/settings.json" | cut -d' ' -f1)
if faults_start deep-settings "Pellio - VORNA Pro"; then
  wmctrl -c "Pellio - VORNA Pro"
  e2e_wait_exit "$pid" 20; status=$E2E_STATUS
  after=$(sha256sum "$tmp/voRNA_pro_pellio/settings.json" | cut -d' ' -f1)
  if [ "$status" = 0 ] && [ "$before" = "$after" ]; then
    check "deeply nested settings file" ok
  else
    check "deeply nested settings file" "exit $status, file changed: $([ "$before" = "$after" ] && echo no || echo yes)"
  fi
else
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  check "deeply nested settings file" "no window (exit status $?)"
fi
rm -rf "$tmp"

# 2. A data.db whose tables have another program's columns: refused with "Error", exit status 1,
#    the file byte for byte as it was (no WAL switch, no tables added).
tmp=$(mktemp -d)
mkdir -p "$tmp/voRNA_pro_pellio"
python3 - "$tmp/voRNA_pro_pellio/data.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE links (id INTEGER PRIMARY KEY, name TEXT, href TEXT)")
db.execute("INSERT INTO links (name, href) VALUES ('mine', 'https://example.com')")
db.commit()
db.close()
PY
before=$(sha256sum "$tmp/voRNA_pro_pellio/data.db" | cut -d' ' -f1)
if faults_start foreign-db "Error"; then
  E2E_SETTLE=0.5 e2e_screenshot "$out/foreign-db-error.png"
  e2e_accept_error
  e2e_wait_exit "$pid" 20; status=$E2E_STATUS
  after=$(sha256sum "$tmp/voRNA_pro_pellio/data.db" | cut -d' ' -f1)
  extra=$(ls "$tmp/voRNA_pro_pellio" | grep -c 'data.db-' || true)
  if [ "$status" = 1 ] && [ "$before" = "$after" ] && [ "$extra" = 0 ]; then
    check "foreign database layout refused" ok
  else
    check "foreign database layout refused" "exit $status, file changed: $([ "$before" = "$after" ] && echo no || echo yes), side files: $extra"
  fi
else
  kill "$pid" 2>/dev/null; check "foreign database layout refused" "no error window"
fi
rm -rf "$tmp"
