#!/usr/bin/env bash
# Runs a command with a private X display (Direct3D under Wine needs one),
# then stops the build's Wine server before the display goes away.
# Usage: scripts/with-display.sh BUILD_DIR COMMAND [ARGS...]
set -uo pipefail
build="$1"
shift
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$@"; status=$?
  WINEPREFIX="'"$build"'/wineprefix" wineserver -k 2>/dev/null
  WINEPREFIX="'"$build"'/wineprefix" wineserver -w 2>/dev/null
  exit $status' sh "$@"
