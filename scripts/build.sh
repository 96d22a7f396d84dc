#!/usr/bin/env bash
# Configures and builds everything for one architecture, cross-building with
# MinGW-w64 on Linux: VISTREL_ARCH=x86 (the default) into build/, x64 into
# build-x64/. VISTREL_BUILD_DIR picks another folder.
# Usage: scripts/build.sh [extra cmake configure arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${VISTREL_ARCH:-x86}"
case "$arch" in
  x86) toolchain=i686-w64-mingw32; default_build="$root/build" ;;
  x64) toolchain=x86_64-w64-mingw32; default_build="$root/build-x64" ;;
  *) echo "build.sh: VISTREL_ARCH must be x86 or x64, not \"$arch\"" >&2; exit 1 ;;
esac
build="${VISTREL_BUILD_DIR:-$default_build}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$toolchain.cmake" "$@" >/dev/null
cmake --build "$build"
