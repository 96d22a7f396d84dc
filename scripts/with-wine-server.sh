#!/usr/bin/env bash
# Runs a command with a Wine server of its own, which nothing else joins and
# which stops nothing else: not a window left open, not a test suite, not
# another run beside it. A Wine server serves one prefix folder, so the run
# gets a prefix of its own: a copy of the build's registry (under 2 MB, a few
# milliseconds) with the build's drive C linked in, not copied. The build's
# wine-run takes it from VISTREL_WINEPREFIX. At the end whatever still runs on
# this prefix's server is killed (nothing there is to be kept: a gentle stop
# takes 0.75 s more), and the prefix and the server's socket folder, which
# the prefix's file "wineserver" names within $TMPDIR, are removed.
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
stop() {
  WINEPREFIX="$prefix" wineserver -k9 2>/dev/null
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null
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

VISTREL_WINEPREFIX="$prefix" "$@"
