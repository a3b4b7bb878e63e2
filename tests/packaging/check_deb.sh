#!/usr/bin/env bash
# The Debian package as a person gets it: made by CPack from the built tree, checked by Debian's
# own tools (desktop-file-validate, appstreamcli, lintian), unpacked, and its program started
# from the unpacked tree: the command line without a display, the window under Xvfb with the
# installed logo and the window class that the desktop entry names.
# Usage: check_deb.sh BUILD_DIR VERSION SOURCE_DIR
set -uo pipefail
build=$1
version=$2
src=$3
tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
check() {  # check NAME CONDITION [DETAIL]
  if eval "$2"; then
    echo "PASS $1"
  else
    echo "FAIL $1${3:+: $3}"; failures=$((failures + 1))
  fi
}

# 1. The package, made from the build tree into a folder of its own.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"; echo "FAIL cpack"; exit 1
fi
deb="$tmp/out/pellio_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$tmp/out"; echo "FAIL package name: no $(basename "$deb")"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
check "package version" '[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]'
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "dependencies computed from the program" 'grep -q "libqt6widgets6 (>=" <<<"$depends" && grep -q "libc6 (>=" <<<"$depends"'
check "the pinned font is a dependency" 'grep -q "fonts-dejavu-core" <<<"$depends"'
# Without it the link and pin marks of every tile and note are empty boxes.
check "the emoji font is a dependency" 'grep -q "fonts-noto-color-emoji" <<<"$depends"'
# Without maintainer scripts nothing runs on removal, so the user's data folder stays.
check "no maintainer scripts" '! dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq "(pre|post)(inst|rm)$"'

# 2. What is in it.
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
app_id=$(basename "$(ls "$root"/usr/share/applications/*.desktop)" .desktop)
desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
check "a stripped program in /usr/bin" 'file -L "$root/usr/bin/pellio" | grep -q "ELF.*, stripped"'
check "the logo where the program looks" '[ -f "$root/usr/share/pellio/ai-logo.png" ] && [ -f "$root/usr/share/pellio/logo.ico" ]'
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  check "icon ${size}x${size}" 'file "$icon" | grep -q "PNG image data, $size x $size"'
done
check "manual page" 'zcat "$root/usr/share/man/man1/pellio.1.gz" | grep -q "^\.TH PELLIO 1 .*\"Pellio $version\""'
check "copyright and changelog" '[ -f "$root/usr/share/doc/pellio/copyright" ] && zcat "$root/usr/share/doc/pellio/changelog.gz" | head -n1 | grep -q "^pellio ($version)"'
check "metadata names this release" 'grep -q "<release version=\"$version\"" "$metainfo"'
check "metadata has release notes, a bug tracker and help" \
  'grep -A2 "<release version=\"$version\"" "$metainfo" | grep -q "<description>" && grep -q "<url type=\"bugtracker\">" "$metainfo" && grep -q "<url type=\"help\">" "$metainfo"'
check "desktop entry named in Arabic" 'grep -q "^Name\[ar\]=" "$desktop" && grep -q "^GenericName\[ar\]=" "$desktop"'
copyright="$root/usr/share/doc/pellio/copyright"
check "copyright credits what is built in" 'grep -q "SQLiteCpp" "$copyright" && grep -q "nlohmann/json" "$copyright" && grep -q "^License: Expat" "$copyright"'
manual=$(zcat "$root/usr/share/man/man1/pellio.1.gz")
check "manual page has FILES and SEE ALSO" 'grep -q "^\.SH FILES" <<<"$manual" && grep -q "^\.SH SEE ALSO" <<<"$manual"'

# Built with Debian's hardening: position-independent, relro and bind-now, a stack protector and
# fortified calls; and without the build's paths in it.
program="$root/usr/bin/pellio"
check "position-independent program" 'grep -q "Type:.*DYN" <<<"$(readelf -h "$program")"'
check "relro and bind-now" 'grep -q GNU_RELRO <<<"$(readelf -lW "$program")" && grep -Eq "BIND_NOW|FLAGS_1.*NOW" <<<"$(readelf -dW "$program")"'
symbols=$(readelf --dyn-syms -W "$program")
check "stack protector and fortified calls" 'grep -q __stack_chk_fail <<<"$symbols" && grep -Eq "__[a-z]+_chk@" <<<"$symbols"'
check "no build path in the program" '! grep -aqF "$src/" "$program" && ! grep -aqF "$build/" "$program"'
# The software centre's pictures are published from packaging/screenshots.
for shot in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
  check "screenshot $shot" '[ -f "$src/packaging/screenshots/$shot" ]'
done

# 3. Debian's tools. Hints of desktop-file-validate are advice; warnings and errors fail.
dfv=$(desktop-file-validate "$desktop" 2>&1); dfv_status=$?
[ -n "$dfv" ] && echo "$dfv"
check "desktop-file-validate" '[ $dfv_status = 0 ] && ! grep -Eq ": (error|warning):" <<<"$dfv"'
check "appstreamcli validate" 'appstreamcli validate --no-net "$metainfo"'
check "appstreamcli validate-tree" 'appstreamcli validate-tree --no-net "$root"'
# Errors and warnings fail: a warning that has to stay gets a lintian override in the package,
# with its reason.
check "lintian" 'lintian --fail-on error,warning --display-info "$deb"'

# 4. The unpacked program's command line, with no display at all.
bin="$root/usr/bin/pellio"
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LOCALAPPDATA="$tmp/appdata" "$bin" "$@"; }
out=$(run --version); status=$?
check "--version" '[ $status = 0 ] && [ "$out" = "Pellio $version" ]' "status $status, '$out'"
help=$(run --help); status=$?
check "--help" '[ $status = 0 ] && grep -q "^Usage: pellio" <<<"$help"'
err=$(run --no-such-option 2>&1 >/dev/null); status=$?
check "an unknown option prints the usage and exits 2" '[ $status = 2 ] && grep -q "^Usage: pellio" <<<"$err"' "status $status, '$err'"
err=$(run 2>&1); status=$?
check "without a display the window says so and exits 1" \
  '[ $status = 1 ] && [ "$err" = "Pellio needs a graphical session (no display found)" ]' "status $status, '$err'"
# Every option of --help has its block in the manual page.
page=$(zcat "$root/usr/share/man/man1/pellio.1.gz" | sed 's/\\-/-/g')
for option in $(grep -Eo -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  check "manual page documents $option" 'grep -Eq "^\.(B|BI|BR) $option( |$)" <<<"$page"'
done
out=$(run --export "$tmp/links.html"); status=$?
check "--export of an empty library" \
  '[ $status = 0 ] && grep -q "NETSCAPE-Bookmark-file-1" "$tmp/links.html" && [ -f "$tmp/appdata/voRNA_pro_pellio/data.db" ]' \
  "status $status, '$out'"

# 5. The window, under Xvfb: its class is the desktop entry's StartupWMClass, and its icon is the
# logo of the unpacked tree (a 24 x 24 stand-in, so the source tree's logo cannot pass for it).
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
convert -size 24x24 xc:'#00a0c0' "PNG32:$root/usr/share/pellio/ai-logo.png"
rm -f "$root/usr/share/pellio/logo.ico"
display=""
for n in $(seq 150 199); do
  [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Under AddressSanitizer, strict_string_checks trips inside libxkbcommon-x11 (its strndup reads a
# name that is not NUL-terminated) while Qt connects to X, before any code of ours runs; it stays
# on for every other test. The option that comes last wins.
window_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
ASAN_OPTIONS="$window_asan" QT_QPA_PLATFORM=xcb LOCALAPPDATA="$tmp/appdata" "$bin" >"$tmp/window.log" 2>&1 &
pid=$!
# The program's own top-level window (by its _NET_WM_PID); its WM_CLASS must name the class
# exactly, as desktops compare it.
wid=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
class=$([ -n "$wid" ] && xprop -id "$wid" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
check "window class is StartupWMClass ($wm_class)" '[ -n "$wm_class" ] && [ "$class" = "$wm_class" ]' "window ${wid:-none}, class '$class'"
icon=""
for _ in $(seq 1 100); do
  [ -n "$wid" ] || break
  icon=$(xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -o "Icon ([0-9]* x [0-9]*)" | sort -u | tr '\n' ' ')
  [ -n "$icon" ] && break
  sleep 0.2
done
first=$([ -n "$wid" ] && xprop -len 16 -id "$wid" _NET_WM_ICON 2>/dev/null | grep -o "Icon ([0-9]* x [0-9]*)")
check "window icon from /usr/share/pellio" '[ "$icon" = "Icon (24 x 24) " ]' "got '$icon', first '$first'"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
[ $failures = 0 ] || cat "$tmp/window.log"

echo "$failures failed"
[ $failures = 0 ]
