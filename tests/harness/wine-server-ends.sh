#!/usr/bin/env bash
# scripts/with-wine-server.sh ends when its command ends, with the command's
# exit status, whatever became of its Wine server: also when the server was
# killed under its programs (as a crash ends it), which leaves the program
# that holds the session open blocked for good on a server that is gone. It
# must then end what it started and leave nothing behind: no process of its
# prefix (Wine's own programs, blocked on the dead server, among them), no
# prefix.
# Usage: wine-server-ends.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
wrapper="$1/scripts/with-wine-server.sh"
build="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
# The deadline for the session's keeper, short so that the test is.
export VISTREL_WINE_STOP_SECONDS=1

# CASE | EXIT STATUS | COMMAND (run with the run's prefix in VISTREL_WINEPREFIX)
cases=(
  "command ends|0|true"
  "command fails|3|exit 3"
  "server killed under its programs|0|WINEPREFIX=\"\$VISTREL_WINEPREFIX\" wineserver -k9; sleep 0.5"
  "server killed, command fails|5|WINEPREFIX=\"\$VISTREL_WINEPREFIX\" wineserver -k9; sleep 0.5; exit 5"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case expected command <<<"$row"
  rm -f "$scratch/prefix"
  start=$SECONDS
  # The prefix is recorded first; a wrapper that hangs is ended at 20 s.
  timeout -k 5 20 "$wrapper" "$build" bash -c "echo \"\$VISTREL_WINEPREFIX\" >\"$scratch/prefix\"; $command"
  got=$?
  took=$((SECONDS - start))
  prefix="$(cat "$scratch/prefix" 2>/dev/null)"
  if [ "$got" -eq 124 ] || [ "$got" -eq 137 ]; then
    echo "FAIL: $case: with-wine-server.sh was still running after 20 s" >&2; status=1; continue
  fi
  [ "$got" -eq "$expected" ] || { echo "FAIL: $case: exit status $got, expected $expected" >&2; status=1; }
  [ -n "$prefix" ] || { echo "FAIL: $case: the command did not run" >&2; status=1; continue; }
  [ ! -e "$prefix" ] || { echo "FAIL: $case: left its prefix $prefix" >&2; status=1; }
  left=()
  for environ in $(grep -lzx "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"; pid="${pid%/environ}"
    # A zombie is gone but for its parent's wait.
    case "$(cat "/proc/$pid/stat" 2>/dev/null)" in *") Z "* | "") continue ;; esac
    left+=("$pid ($(cat "/proc/$pid/comm" 2>/dev/null))")
  done
  [ "${#left[@]}" -eq 0 ] || { echo "FAIL: $case: left running: ${left[*]}" >&2; status=1; }
  echo "$case: ended in ${took} s with status $got"
done
[ "$status" -eq 0 ] && echo "with-wine-server.sh ended in every case, with its command's status, leaving nothing behind"
exit "$status"
