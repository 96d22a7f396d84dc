#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine with a
# private X display for the real Direct3D 10 device.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VISTREL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/scripts/with-display.sh" "$build" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
