# The Wine environment of the Windows build (sourced): a prefix of its own inside the build folder,
# Windows 10, the DLL folders on WINEPATH, and one wineserver kept running so each start is quick.
#   $1  the build folder    $2  the toolchain prefix
wine_build_dir="$(cd "$1" && pwd)"
wine_toolchain="$2"
export WINEPREFIX="$wine_build_dir/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
export WINEPATH="Z:${wine_toolchain//\//\\}\\bin;Z:${wine_toolchain//\//\\}\\lib"

wine_start() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix $WINEPREFIX" >&2
    wineboot --init >/dev/null 2>&1
    wineserver -w
    winecfg -v win10 >/dev/null 2>&1
  fi
  wineserver -p 2>/dev/null || true
  wine cmd.exe /c exit 0 >/dev/null 2>&1
}

wine_stop() {
  wineserver -k 2>/dev/null || true
}
