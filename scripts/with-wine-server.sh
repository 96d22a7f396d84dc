#!/usr/bin/env bash
# Runs a command with a Wine server of its own, which nothing else joins and
# which stops nothing else: not a window left open, not a test suite, not
# another run beside it. A Wine server serves one prefix folder, so the run
# gets a prefix of its own: a copy of the build's registry (under 2 MB, a few
# milliseconds) with the build's drive C linked in, not copied. The build's
# wine-run takes it from VISTREL_WINEPREFIX. At the end this prefix's server is
# stopped, which ends whatever still runs on it (killing the server alone, as
# -k9 does, would leave its programs behind), and the prefix and the server's
# socket folder, which the prefix's file "wineserver" names within $TMPDIR,
# are removed.
# Usage: scripts/with-wine-server.sh BUILD_DIR COMMAND [ARGS...]
# It ends when COMMAND ends, whatever became of the server and of what runs on
# it: each wait on Wine has a deadline, after which what this script started
# is ended by its process id. VISTREL_WINE_STOP_SECONDS (default 10) is the
# deadline for the keeper below to end with its server. Each timed step runs
# with timeout --foreground, in this script's process group, so that a signal
# to the group (a terminal's Ctrl-C, a caller's TERM) reaches it as well.
set -uo pipefail
build="$(realpath -m "$1")"
shift
base="$build/wineprefix"
arch="$(sed -n 's/^export WINEARCH=//p' "$build/wine-run")"

source "$(dirname "$0")/reap.sh"
# A prefix's server ends within seconds of being told to; one that does not
# (hung, or wedged on a crashed client) is killed.
stop_server() {
  WINEPREFIX="$1" wineserver -k 2>/dev/null
  timeout --foreground 20 env WINEPREFIX="$1" wineserver -w 2>/dev/null || WINEPREFIX="$1" wineserver -k9 2>/dev/null
}

# The build's prefix is made by the first Wine program run on it, and its
# registry reaches the disk only when its server ends.
if [ ! -f "$base/.ready-$arch" ] || [ ! -f "$base/system.reg" ]; then
  env -u VISTREL_WINEPREFIX timeout --foreground 300 "$build/wine-run" wineboot >/dev/null 2>&1
  timeout --foreground 60 env WINEPREFIX="$base" wineserver -w 2>/dev/null
fi

prefix="$(mktemp -d "${TMPDIR:-/tmp}/vistrel-wineprefix.XXXXXX")"
keeper=""
stop() {
  [ -z "$keeper" ] || exec 9>&-
  stop_server "$prefix"
  # The keeper ends with its server, or with the end of its input; if it
  # does neither, it is ended here.
  [ -z "$keeper" ] || reap "$keeper" "${VISTREL_WINE_STOP_SECONDS:-10}"
  # A server that died under its programs leaves Wine's own (the services,
  # the desktop) blocked for good; they are this run's by their prefix.
  local environ pid
  for environ in $(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    kill -9 "${pid%/environ}" 2>/dev/null
  done
  local sockets
  sockets="$(cat "$prefix/wineserver" 2>/dev/null)"
  case "$sockets" in wine-*) rm -rf "${TMPDIR:-/tmp}/$sockets" ;; esac
  rm -rf "$prefix"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cp -p "$base"/*.reg "$base/.update-timestamp" "$base/.ready-$arch" "$prefix/"
cp -RP "$base/dosdevices" "$prefix/"  # c: is ../drive_c, z: is /
ln -s "$base/drive_c" "$prefix/drive_c"
echo "$base" >"$prefix/.copy-of"  # which build's wine-run takes it

# Wine's own programs (the desktop, the services) start with the first
# program of a session, take over its output handles, and end a few seconds
# after the session's last program. Under ctest, whose output pipe a test's
# end waits for, that would add those seconds to every test that starts a
# session, and then to each after it. So a program that only waits (cmd.exe
# reading from a pipe that is closed at the end) holds the session open for
# the whole run, started first with no output of the run's.
mkfifo "$prefix/keeper"
VISTREL_WINEPREFIX="$prefix" "$build/wine-run" cmd.exe <"$prefix/keeper" >/dev/null 2>&1 &
keeper=$!
exec 9>"$prefix/keeper"
# Nothing else holds the pipe open: the end of this script is its end.
VISTREL_WINEPREFIX="$prefix" timeout --foreground 120 "$build/wine-run" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&-

VISTREL_WINEPREFIX="$prefix" "$@" 9>&-
