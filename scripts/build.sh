#!/usr/bin/env bash
# Configures and builds everything into build/ (cross-building with MinGW-w64
# on Linux). Usage: scripts/build.sh [extra cmake configure arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VISTREL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "$build"
