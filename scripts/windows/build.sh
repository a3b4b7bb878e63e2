#!/usr/bin/env bash
# The Windows build from Linux, for the Makefile's windows targets:
#   build.sh build      pellio.exe, the tests and the deployed folder in build/windows
#   build.sh package    also the NSIS installer build/windows/Pellio-<version>-win64.exe
#   build.sh test       also the whole suite under Wine and the end-to-end run
# WINDOWS_JOBS (default 6) sets the parallel jobs of the toolchain and of this build.
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
jobs="${WINDOWS_JOBS:-6}"
build="${WINDOWS_BUILD_DIR:-build/windows}"
what="${1:-build}"

prefix="$(bash scripts/windows/toolchain.sh | tail -n 1)"
started=$(date +%s)
# GCC 12 reports -Wrestrict inside libstdc++'s string code where nothing overlaps (a known false
# positive that its -O2 inlining for this target brings out).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DPELLIO_WINDOWS_PREFIX="$prefix" -DPELLIO_WERROR=ON -DPELLIO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-Wno-restrict" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh" \
  -DCMAKE_INSTALL_PREFIX="$root/$build/deploy" >/dev/null
cmake --build "$build" -j "$jobs"
rm -rf "$build/deploy"
cmake --install "$build" >/dev/null
echo "pellio.exe and its DLLs: $build/deploy ($(du -sh "$build/deploy" | cut -f1)), built in $(($(date +%s) - started)) s"

if [ "$what" = package ] || [ "$what" = test ]; then
  (cd "$build" && cpack -G NSIS >/dev/null)
  echo "installer: $(ls "$build"/Pellio-*-win64.exe)"
fi

if [ "$what" = test ]; then
  bash scripts/windows/test.sh "$build" "$prefix"
fi
