#!/usr/bin/env bash
# Installs what is missing, builds both architectures with their benchmarks,
# and runs vistrel-bench, then vistrel-view-cost, of each under Wine with a
# private X display for the hardware device; prints the 32-bit tables, then
# the 64-bit ones.
# Usage: scripts/bench.sh [rounds]   (default 21)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
for arch in x86 x64; do
  build="$root/build"
  [ "$arch" = x86 ] || build="$root/build-$arch"
  VISTREL_ARCH=$arch VISTREL_BUILD_DIR="$build" "$root/scripts/build.sh" -DVISTREL_BUILD_BENCHMARKS=ON
  cmake --build "$build" --target vistrel_benchmarks
  echo "== $arch: $build/bin/vistrel-bench.exe"
  "$root/scripts/with-display.sh" "$build" "$build/wine-run" "$build/bin/vistrel-bench.exe" "${1:-21}"
  echo
  echo "== $arch: $build/bin/vistrel-view-cost.exe"
  "$root/scripts/with-display.sh" "$build" "$build/wine-run" "$build/bin/vistrel-view-cost.exe" "${1:-21}"
  echo
done
