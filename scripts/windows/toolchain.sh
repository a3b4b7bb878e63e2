#!/usr/bin/env bash
# Builds the Windows libraries Pellio needs (Qt, ICU, SQLite, ...) from Debian's own source
# packages with Debian's MinGW-w64 cross compiler, into a prefix that is reused while its key holds:
#   ~/.cache/pellio-windows/<key>     key = Debian versions + compiler version + hash of this recipe
# Prints the prefix's path as its last line. Nothing of the machine's own apt setup is changed:
# the source packages come through a private apt configuration under the cache folder.
#   WINDOWS_JOBS  parallel compile jobs (default 6)
#   --cached      only answer (exit status) whether the toolchain of this recipe is built already
set -euo pipefail
shopt -s inherit_errexit

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
jobs="${WINDOWS_JOBS:-6}"
cache="${PELLIO_WINDOWS_CACHE:-$HOME/.cache/pellio-windows}"
started=$(date +%s)

say() { printf '[windows-toolchain %4ds] %s\n' "$(($(date +%s) - started))" "$*" >&2; }

if [ "${1:-}" = --cached ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || exit 1
else
  bash "$root/scripts/install-deps.sh" --windows >&2
fi

# shellcheck source=scripts/windows/sources.sh
source "$here/sources.sh"
apt_private_update

# The key: what is built (Debian's versions), with what (the compiler) and how (this recipe).
versions=""
for pkg in "${SOURCE_PACKAGES[@]}" qt6-svg; do
  versions+="$pkg=$(source_versions "$pkg" | tr '\n' ' ');"
done
compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
recipe="$(cat "$here/toolchain.sh" "$here/sources.sh" "$here/recipes.sh" "$root/cmake/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-16)"
key="$(printf '%s|%s|%s' "$versions" "$compiler" "$recipe" | sha256sum | cut -c1-16)"
# PELLIO_WINDOWS_KEY picks up an unfinished build under its old key after the recipe was mended.
key="${PELLIO_WINDOWS_KEY:-$key}"
prefix="$cache/$key"
if [ "${1:-}" = --cached ]; then
  [ -f "$prefix/.complete" ]
  exit
fi
if [ -f "$prefix/.complete" ]; then
  say "cached: $prefix"
  echo "$prefix"
  exit 0
fi

say "building into $prefix (a first build takes 12 to 25 minutes at -j6)"
work="$cache/build-$key"
mkdir -p "$prefix/share/pellio" "$work"
printf '%s\n' "gcc $compiler" "recipe $recipe" >"$prefix/share/pellio/versions.txt"
# The prefix's files name the toolchain file by its path: keep a copy inside the prefix.
cp "$root/cmake/mingw-w64-x86_64.cmake" "$prefix/share/pellio/toolchain.cmake"
export PREFIX="$prefix" WORK="$work" JOBS="$jobs"
export TOOLCHAIN="$prefix/share/pellio/toolchain.cmake"

# shellcheck source=scripts/windows/recipes.sh
source "$here/recipes.sh"
for step in zlib sqlite3 sqlitecpp googletest nlohmann_json cpp_httplib gumbo libsodium icu \
  openssl qtbase qtimageformats qtsvg runtime; do
  if [ -f "$work/$step.done" ]; then
    continue
  fi
  t0=$(date +%s)
  say "$step ..."
  # A subshell of its own, so that any failing command inside the step stops it.
  set +e
  (
    set -e
    "build_$step"
  ) >"$work/$step.log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    tail -n 40 "$work/$step.log" >&2
    say "$step failed; its log: $work/$step.log"
    exit 1
  fi
  touch "$work/$step.done"
  say "$step done in $(($(date +%s) - t0)) s"
done

touch "$prefix/.complete"
rm -rf "$work"
say "toolchain ready in $(($(date +%s) - started)) s, $(du -sh "$prefix" | cut -f1): $prefix"
echo "$prefix"
