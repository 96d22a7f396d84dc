#!/usr/bin/env bash
# Installs what is missing, builds, and runs vistrel-bench under Wine with a
# private X display for the hardware device; prints its figures.
# Usage: scripts/bench.sh [rounds]   (default 21; VISTREL_BUILD_DIR picks the build folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VISTREL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
VISTREL_BUILD_DIR="$build" "$root/scripts/build.sh" -DVISTREL_BUILD_BENCHMARKS=ON
"$root/scripts/with-display.sh" "$build" "$build/wine-run" "$build/bin/vistrel-bench.exe" "${1:-21}"
