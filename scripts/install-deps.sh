#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Pellio.
# Does nothing (and needs no network) when everything is already there.
#   --asan   also Clang 16 and its sanitizer runtime, for the asan preset
#   --tidy   also clang-tidy 16, for the checks in .clang-tidy
#   --windows  also the MinGW-w64 cross compiler, Wine and NSIS, for the Windows build
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build make pkg-config clang-format
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins libgl-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3 zlib1g-dev
  nlohmann-json3-dev libicu-dev libgumbo-dev libsodium-dev python3-nacl
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev openssl
  xvfb xauth openbox wmctrl xdotool imagemagick x11-utils
  syncthing
  at-spi2-core gir1.2-atspi-2.0 python3-gi dbus dbus-x11
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
)

for arg in "$@"; do
  case "$arg" in
    --asan) PACKAGES+=(clang-16 libclang-rt-16-dev) ;;
    --tidy) PACKAGES+=(clang-tidy-16) ;;
    --windows)
      PACKAGES+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine nsis
                 qt6-base-dev-tools tcl patch xz-utils zstd perl python3
                 autoconf automake libtool)
      ;;
    *) echo "usage: $0 [--asan] [--tidy] [--windows]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
