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
set -uo pipefail
build="$(realpath -m "$1")"
shift
base="$build/wineprefix"
arch="$(sed -n 's/^export WINEARCH=//p' "$build/wine-run")"

# The build's prefix is made by the first Wine program run on it, and its
# registry reaches the disk only when its server ends.
if [ ! -f "$base/.ready-$arch" ] || [ ! -f "$base/system.reg" ]; then
  env -u VISTREL_WINEPREFIX "$build/wine-run" wineboot >/dev/null 2>&1
  WINEPREFIX="$base" wineserver -w 2>/dev/null
fi

prefix="$(mktemp -d "${TMPDIR:-/tmp}/vistrel-wineprefix.XXXXXX")"
keeper=""
stop() {
  [ -z "$keeper" ] || exec 9>&-
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null
  [ -z "$keeper" ] || wait "$keeper" 2>/dev/null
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
VISTREL_WINEPREFIX="$prefix" "$build/wine-run" cmd.exe /c exit </dev/null >/dev/null 2>&1

VISTREL_WINEPREFIX="$prefix" "$@"
