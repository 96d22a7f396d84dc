#!/usr/bin/env bash
# Runs a command with a private X display (Direct3D under Wine needs one) and
# a Wine server of its own (scripts/with-wine-server.sh): a Wine server keeps
# the display it started with, so a run on a display of its own cannot share
# one. At the end it stops only its own server, before the display goes
# away; a window or any other run beside it goes on.
# Usage: scripts/with-display.sh BUILD_DIR COMMAND [ARGS...]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/reap.sh"
# Wine wants an absolute prefix path; a relative build folder is taken from here.
build="$(realpath -m "$1")"
shift

# Xvfb picks a free display number itself and writes it to -displayfd once it
# accepts connections, so runs side by side never race for one. It ends with
# this script however this script ends, a SIGKILL included: the kernel sends
# it SIGTERM when its parent dies (setpriv --pdeathsig).
display_file="$(mktemp)"
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
# Xvfb ends at once on SIGTERM; one that has not within ten seconds is killed.
stop() {
  kill "$xvfb" 2>/dev/null
  reap "$xvfb" 10
  rm -f "$display_file"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 200); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
display="$(head -n 1 "$display_file")"
rm -f "$display_file"  # not needed again, nor left if this script is killed
if [ -z "$display" ]; then
  echo "with-display.sh: Xvfb did not start" >&2
  exit 1
fi

DISPLAY=":$display" "$root/scripts/with-wine-server.sh" "$build" "$@"
