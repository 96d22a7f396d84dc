#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in and the viewer,
# and has the viewer render the sample image through Vistrel.dll to a PNG.
# Usage: scripts/demo.sh [output.png] [vistrel-view options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VISTREL_BUILD_DIR:-$root/build}"
output="$build/sample-frame.png"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  output="$1"
  shift
fi
# view.sh installs, builds, runs the viewer with Linux paths and reports the
# frame under the path given here. Later options override these.
exec "$root/scripts/view.sh" "$root/samples/orientation.png" --out "$output" \
  --size 800x600 --zoom 1.25 --drag 400,300,470,300 "$@"
