#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in and the viewer,
# and has the viewer render the sample image through Vistrel.dll to a PNG.
# Usage: scripts/demo.sh [output.png] [vistrel-view options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VISTREL_BUILD_DIR:-$root/build}"
output="$(realpath -m "${1:-$build/sample-frame.png}")"
shift || true
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
sample="$root/samples/orientation.png"
# Wine sees the Linux file system as drive Z:.
"$root/scripts/with-display.sh" "$build" "$build/wine-run" "$build/bin/vistrel-view.exe" \
  "Z:${sample//\//\\}" --out "Z:${output//\//\\}" --size 800x600 --zoom 1.25 --drag 400,300,470,300 "$@"
