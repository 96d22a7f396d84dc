#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine with a
# private X display for the real Direct3D 10 device.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VISTREL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# One test at a time: Wine 8's wineserver can crash, and its Direct3D can
# hang, when many Windows programs start and end at once. A test that failed
# is tried again.
"$root/scripts/with-display.sh" "$build" \
  ctest --test-dir "$build" --output-on-failure --repeat until-pass:2 "$@"
