#!/usr/bin/env bash
# Runs a command with a private X display (Direct3D under Wine needs one),
# then stops the build's Wine server before the display goes away.
# Usage: scripts/with-display.sh BUILD_DIR COMMAND [ARGS...]
set -uo pipefail
# Wine wants an absolute prefix path; a relative build folder is taken from here.
build="$(realpath -m "$1")"
shift

# Xvfb picks a free display number itself and writes it to -displayfd once it
# accepts connections, so runs side by side never race for one.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
display="$(head -n 1 "$display_file")"
rm -f "$display_file"
if [ -z "$display" ]; then
  echo "with-display.sh: Xvfb did not start" >&2
  exit 1
fi

DISPLAY=":$display" "$@"
status=$?
WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null
WINEPREFIX="$build/wineprefix" wineserver -w 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit "$status"
