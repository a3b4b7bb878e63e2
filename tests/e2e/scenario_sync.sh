# Sourced by run_e2e.sh: sync between three libraries through a real file-sync service. Three
# Syncthing instances on 127.0.0.1 (discovery, relays, NAT and the web interface off; each knows the
# others by their addresses) keep three folders in step; the Python driver runs a program on each,
# adds a link in one window that must show in the others' within a minute, then edits two fields of
# it on two computers while the third is away, and all three must end with both edits.

# sync_free_port: a TCP port on 127.0.0.1 that nothing listens on now.
sync_free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# sync_config HOME FOLDER MY_ID MY_PORT OTHER_ID:OTHER_PORT...: the whole config.xml of one instance.
sync_config() {
  local home=$1 folder=$2 me=$3 port=$4 other folder_devices="" devices=""
  shift 4
  for other in "$@"; do
    folder_devices+="        <device id=\"${other%%:*}\"></device>
"
    devices+="    <device id=\"${other%%:*}\" name=\"other\"><address>tcp://127.0.0.1:${other#*:}</address></device>
"
  done
  cat >"$home/config.xml" <<EOF
<configuration version="36">
    <folder id="pellio-e2e" label="pellio-e2e" path="$folder" type="sendreceive" rescanIntervalS="10"
            fsWatcherEnabled="true" fsWatcherDelayS="1">
        <device id="$me"></device>
${folder_devices}    </folder>
    <device id="$me" name="self"><address>tcp://127.0.0.1:$port</address></device>
${devices}    <gui enabled="false" tls="false"><address>127.0.0.1:0</address></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:$port</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <startBrowser>false</startBrowser>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <reconnectionIntervalS>2</reconnectionIntervalS>
    </options>
</configuration>
EOF
}

SYNC_ST_PIDS=()
sync_stop_syncthings() {
  local p
  for p in "${SYNC_ST_PIDS[@]}"; do
    # Each runs in a process group of its own (setsid), which holds its monitor and its worker.
    kill -TERM -- "-$p" 2>/dev/null || true
  done
  for p in "${SYNC_ST_PIDS[@]}"; do
    for _ in $(seq 1 50); do
      kill -0 "$p" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$p" 2>/dev/null || true
  done
  SYNC_ST_PIDS=()
}

sync_scenario() {
  if ! command -v syncthing >/dev/null; then
    check "sync" "syncthing missing (scripts/install-deps.sh installs it)"; return
  fi
  if ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
    check "sync" "python3-gi with AT-SPI missing (scripts/install-deps.sh installs it)"; return
  fi
  local tmp n line rest
  local -A id port
  tmp=$(mktemp -d)
  # Whatever happens from here on, both Syncthings end with this scenario or with the run.
  trap 'sync_stop_syncthings; e2e_stop_x' EXIT
  trap 'sync_stop_syncthings; e2e_stop_x; exit 143' TERM INT
  for n in a b c; do
    mkdir -p "$tmp/$n-folder"
    if ! syncthing generate --home="$tmp/$n-home" --no-default-folder >"$out/syncthing-$n-generate.log" 2>&1; then
      check "sync: syncthing keys" "generate failed for $n"; rm -rf "$tmp"; return
    fi
  done
  for n in a b c; do
    id[$n]=$(syncthing serve --home="$tmp/$n-home" --device-id)
    port[$n]=$(sync_free_port)
  done
  sync_config "$tmp/a-home" "$tmp/a-folder" "${id[a]}" "${port[a]}" "${id[b]}:${port[b]}" "${id[c]}:${port[c]}"
  sync_config "$tmp/b-home" "$tmp/b-folder" "${id[b]}" "${port[b]}" "${id[a]}:${port[a]}" "${id[c]}:${port[c]}"
  sync_config "$tmp/c-home" "$tmp/c-folder" "${id[c]}" "${port[c]}" "${id[a]}:${port[a]}" "${id[b]}:${port[b]}"
  for n in a b c; do
    # Bounded in time too, should the run itself be killed without its traps.
    STNOUPGRADE=1 setsid timeout 300 syncthing serve --home="$tmp/$n-home" --no-browser --no-restart --no-upgrade \
      --logflags=3 >"$out/syncthing-$n.log" 2>&1 &
    SYNC_ST_PIDS+=($!)
  done

  while IFS= read -r line; do
    case "$line" in
      PASS\ *) check "${line#PASS }" ok ;;
      FAIL\ *) rest=${line#FAIL }; check "${rest%%: *}" "${rest#*: }" ;;
      *) e2e_log "$line" ;;
    esac
  done < <(/usr/bin/python3 "$here/sync_scenario.py" "$bin" "$out" "$tmp/a-folder" "$tmp/b-folder" \
             "$tmp/c-folder" 2>"$out/sync.log")

  sync_stop_syncthings
  trap - TERM INT
  trap e2e_stop_x EXIT
  rm -rf "$tmp"
}

sync_scenario
