#!/usr/bin/env bash
# Interrupts are failures, unless the output is already whole: a SIGINT (what
# Wine makes a Ctrl-C of) to a process holding the viewer's output file half
# written ends it with 130 and "interrupted" and removes the file; one after
# the file is in place ends it with 0 and the "wrote" line. A SIGKILL leaves
# no file either, and a file a killed writer left behind is removed by the
# next writer, but not the file of a writer that lives in another Wine
# server. Then scripts/view.sh, given a terminal's Ctrl-C (SIGINT to its
# process group) and a SIGTERM during a run, ends each way or the other, never
# with 0 and no "wrote" line, never leaving a temporary file.
# Usage: interrupt-cases.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
root="$1"
build="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work"
wine_path() { local path; path="$(realpath -m -s -- "$1")"; echo "Z:${path//\//\\}"; }
fail() {
  echo "interrupt-cases.sh: $step: $*" >&2
  exit 1
}
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# The process of the Windows program PROGRAM among the descendants of PID.
program_of() {
  local pid
  for pid in $(descendants "$1"); do
    case "$(ps -o args= -p "$pid" 2>/dev/null)" in *"$2"*) echo "$pid"; return ;; esac
  done
}
temporaries() { find "$work" -name "*.tmp" | sort | tr '\n' ' '; }

# Starts the probe (MODE, FILE) on a Wine server of its own, with its output
# in $work/NAME.out and .err, and waits until it holds the file.
start_probe() {
  local name="$1"
  "$root/scripts/with-wine-server.sh" "$build" "$build/wine-run" "$build/bin/viewer_interrupt_probe.exe" \
    "$2" "$(wine_path "$3")" >"$work/$name.out" 2>"$work/$name.err" &
  probe_pid=$!
  for _ in $(seq 300); do
    grep -q ready "$work/$name.err" 2>/dev/null && return
    kill -0 "$probe_pid" 2>/dev/null || fail "the probe ended early: $(cat "$work/$name.err")"
    sleep 0.05
  done
  fail "the probe never got ready"
}
# Signals the probe started last with SIGNAL and sets `code` to how it ended.
signal_probe() {
  local target
  target="$(program_of "$probe_pid" viewer_interrupt_probe.exe)"
  [ -n "$target" ] || fail "no probe process"
  kill "-$1" "$target"
  code=0
  wait "$probe_pid" || code=$?
}
text() { tr -d '\r' <"$1"; }

echo "the old picture" >"$work/target.png"

step="SIGINT while the file is half written"
start_probe half writing "$work/target.png"
[ -n "$(temporaries)" ] || fail "no temporary file while writing"
signal_probe INT
[ "$code" -eq 130 ] && [ "$(text "$work/half.err")" = "$(printf 'ready\nvistrel-view: interrupted')" ] ||
  fail "exit code $code, \"$(text "$work/half.err")\""
[ -z "$(temporaries)" ] || fail "left $(temporaries)"
[ "$(cat "$work/target.png")" = "the old picture" ] || fail "the target changed"

step="SIGINT once the file is in place"
start_probe whole written "$work/target.png"
signal_probe INT
[ "$code" -eq 0 ] && [ "$(text "$work/whole.out")" = "wrote $(wine_path "$work/target.png")" ] ||
  fail "exit code $code, \"$(text "$work/whole.out")\" \"$(text "$work/whole.err")\""
[ "$(cat "$work/target.png")" = "a new file" ] && [ -z "$(temporaries)" ] || fail "target or temporaries wrong"

step="SIGKILL while the file is half written"
echo "the old picture" >"$work/target.png"
start_probe killed writing "$work/target.png"
signal_probe KILL
sleep 0.5  # the Wine server closes the dead process's handles
[ -z "$(temporaries)" ] || fail "left $(temporaries)"
[ "$(cat "$work/target.png")" = "the old picture" ] || fail "the target changed"

step="a writer in another Wine server, and a file whose writer is gone"
echo "left by a writer that was killed" >"$work/target.png.7b-0.tmp"
start_probe other writing "$work/target.png"
other_pid=$probe_pid
others_file="$(find "$work" -name "target.png.*.tmp" ! -name target.png.7b-0.tmp)"
start_probe next written "$work/target.png"
signal_probe INT
[ "$code" -eq 0 ] || fail "the next writer ended with $code: $(text "$work/next.err")"
[ ! -e "$work/target.png.7b-0.tmp" ] || fail "the stale file is still there"
[ -e "$others_file" ] || fail "the live writer's file $others_file was removed"
probe_pid=$other_pid
signal_probe INT
[ "$code" -eq 130 ] && [ -z "$(temporaries)" ] || fail "the other writer ended with $code, left $(temporaries)"

# view.sh, signalled as soon as the viewer runs: the viewer is then usually
# still reading the image, but may be anywhere.
sample="$root/samples/orientation.png"
for how in "Ctrl-C|group|INT" "SIGTERM|script|TERM"; do
  IFS='|' read -r name whom signal <<<"$how"
  step="view.sh given $name"
  rm -f "$work/frame.png"
  set -m  # its own process group, with SIGINT not ignored, as in a terminal
  "$root/scripts/view.sh" "$sample" --out "$work/frame.png" --size 2048x2048 >"$work/view.out" 2>"$work/view.err" &
  view_pid=$!
  set +m
  for _ in $(seq 600); do
    [ -z "$(program_of "$view_pid" vistrel-view.exe)" ] || break
    sleep 0.02
  done
  if [ "$whom" = group ]; then kill "-$signal" -- "-$view_pid"; else kill "-$signal" "$view_pid"; fi
  code=0
  wait "$view_pid" || code=$?
  out="$(cat "$work/view.out")"
  err="$(cat "$work/view.err")"
  if [ "$code" -eq 0 ]; then
    [ "$out" = "wrote $work/frame.png (2048x2048)" ] && [ -z "$err" ] || fail "exit code 0, \"$out\" \"$err\""
  else
    [ "$code" -eq 130 ] && [ -z "$out" ] && [[ "$err" == *"interrupted" ]] && [ ! -e "$work/frame.png" ] ||
      fail "exit code $code, \"$out\" \"$err\""
  fi
  [ -z "$(temporaries)" ] || fail "left $(temporaries)"
  echo "interrupt-cases.sh: $step: exit code $code"
done
echo "interrupt-cases.sh: every case ended as it must"
