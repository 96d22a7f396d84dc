#!/usr/bin/env bash
# Installs everything the build, the tests and the viewer need on Debian 12.
# Idempotent: when every package is already there it only checks and exits.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386
  xvfb xauth libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386
  clang lld
  googletest
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
