#!/usr/bin/env bash
# The Windows program end to end under Wine on Xvfb, in a Wine prefix of its own:
#  1. the installer installs silently; the installed pellio.exe opens "Pellio - VORNA Pro"
#     (screenshot kept); a second start brings that window forward and exits 0; --export from
#     cmd.exe writes the file; the uninstaller leaves the data folder;
#  2. the self-update for real: a newer installer offered by a local update server is checked,
#     downloaded, verified and handed to run_update.bat through the settings dialog, and the new
#     version starts by itself;
#  3. step 2 once more with a profile (and so a temporary folder) named in Arabic and accented
#     letters.
# Usage: run.sh BUILD_DIR TOOLCHAIN_PREFIX       Artefacts: BUILD_DIR/e2e/
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "$1" && pwd)"
prefix="$2"
art="$build/e2e"
rm -rf "$art"
mkdir -p "$art"
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WINEPATH
# shellcheck source=tests/e2e/windows/lib.sh
source "$here/lib.sh"
installer="$(ls "$build"/Pellio-*-win64.exe | head -n 1)"
[ -f "$installer" ] || e2e_fail "no installer in $build"
start_x
trap 'wineserver -k 2>/dev/null || true; stop_x' EXIT

install_dir_unix() { echo "$WINEPREFIX/drive_c/Program Files/Pellio"; }
APP='C:\Program Files\Pellio\pellio.exe'

# ---- 1. install, start, second start, export, uninstall ----------------------------------------
t0=$(date +%s)
new_prefix "$build/wine-e2e" pellio
wine "$installer" /S
[ -f "$(install_dir_unix)/pellio.exe" ] || e2e_fail "the installer did not install pellio.exe"
[ -f "$(install_dir_unix)/THIRD-PARTY-NOTICES.txt" ] || e2e_fail "no third-party notices installed"
find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Pellio*.lnk' | grep -q . ||
  e2e_fail "no Start menu entry"
echo "PASS installed silently ($(($(date +%s) - t0)) s)"

version_out="$(wine cmd.exe /c "$APP" --version 2>&1 | tr -d '\r')"
echo "$version_out" | grep -q '^Pellio [0-9]' || e2e_fail "--version from cmd.exe printed: $version_out"
echo "PASS --version from cmd.exe: $version_out"

wine "$APP" >"$art/first.log" 2>&1 &
first=$!
wait_for 60 main_window || e2e_fail "no window \"Pellio - VORNA Pro\""
window="$(main_window)"
sleep 2
import -display "$DISPLAY" -window root "$art/window.png"
echo "PASS the window \"Pellio - VORNA Pro\" appeared (screenshot $art/window.png)"

# Something else in front, then the second start.
xdotool windowminimize "$window" || true
sleep 1
set +e
timeout 60 wine "$APP"
second=$?
set -e
[ "$second" -eq 0 ] || e2e_fail "the second start exited $second"
wait_for 10 main_window || e2e_fail "the window did not come back to the front"
[ "$(main_window)" = "$window" ] || e2e_fail "the second start opened a window of its own"
echo "PASS a second start brought the window forward and exited 0"

wine cmd.exe /c "$APP" --export 'C:\users\pellio\export.html' >"$art/export.log" 2>&1
grep -qi "bookmark" "$profile/export.html" || e2e_fail "--export wrote no bookmark file"
echo "PASS --export from cmd.exe wrote the file"

wmctrl -i -c "$window"
if ! wait_for 30 bash -c "! kill -0 $first"; then
  wmctrl -i -c "$window" 2>/dev/null || true  # a close sent while the window was still busy
  wait_for 90 bash -c "! kill -0 $first" || e2e_fail "the program did not end after its window closed"
fi
data="$profile/AppData/Local/voRNA_pro_pellio"
[ -d "$data" ] || e2e_fail "no data folder $data"
wine "$(install_dir_unix)/Uninstall.exe" /S '_?=C:\Program Files\Pellio'
wait_for 30 bash -c "[ ! -e '$(install_dir_unix)/pellio.exe' ]" || e2e_fail "the uninstaller left pellio.exe"
[ -d "$data" ] || e2e_fail "the uninstaller removed the data folder"
echo "PASS uninstalled; the data folder stayed"
wineserver -k

# ---- 2. and 3. the self-update ------------------------------------------------------------------
# Two installers whose program asks the local update server: this version, and a newer one built
# from a copy of this tree with the next patch number.
port="${PELLIO_E2E_UPDATE_PORT:-47631}"
old_version="$(sed -nE 's/^project\(Pellio VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")"
new_version="${old_version%.*}.$((${old_version##*.} + 1))"
newer_src="$build/update-src"
rm -rf "$newer_src"
mkdir -p "$newer_src"
(cd "$root" && tar --exclude=./build -cf - .) | tar -xf - -C "$newer_src"
sed -i -E "s/^project\(Pellio VERSION [0-9.]+/project(Pellio VERSION $new_version/" "$newer_src/CMakeLists.txt"
make_installer() {  # SOURCE BUILD
  if [ ! -f "$2/CMakeCache.txt" ]; then
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" -DPELLIO_WINDOWS_PREFIX="$prefix" \
      -DPELLIO_BUILD_TESTS=OFF -DPELLIO_BUILD_BENCH=OFF \
      -DPELLIO_UPDATE_BASE_URL="http://127.0.0.1:$port" >/dev/null
  fi
  cmake --build "$2" -j "${WINDOWS_JOBS:-6}" >/dev/null
  (cd "$2" && rm -f Pellio-*-win64.exe && cpack -G NSIS >/dev/null)
}
t0=$(date +%s)
make_installer "$root" "$build/update-old"
make_installer "$newer_src" "$build/update-new"
echo "PASS built the installers of $old_version and $new_version for the update run ($(($(date +%s) - t0)) s)"
export UPDATE_OLD="$(ls "$build"/update-old/Pellio-*-win64.exe)" UPDATE_NEW="$(ls "$build"/update-new/Pellio-*-win64.exe)"
export UPDATE_PORT="$port" UPDATE_NEW_VERSION="$new_version"
bash "$here/update.sh" "$build" "$art" pellio
bash "$here/update.sh" "$build" "$art" "José_مريم"
echo "Windows end to end: all passed"
