#!/usr/bin/env bash
# Interrupts are failures, unless the output is already whole: a SIGINT (what
# Wine makes a Ctrl-C of) to a process holding the viewer's output file half
# written ends it with 130 and "interrupted" and removes the file; one after
# the file is in place ends it with 0 and the "wrote" line. A SIGKILL leaves
# no file either, and a file a killed writer left behind is removed by the
# next writer, but not the file of a writer that lives in another Wine
# server. Then scripts/view.sh on this build: given a terminal's Ctrl-C
# (SIGINT to its process group) or a SIGTERM during a run, it ends each way
# or the other, never with 0 and no "wrote" line, and once the viewer writes,
# through the viewer's own handling; a viewer killed by SIGKILL or SIGTERM is
# a failure that says so; a file size limit (ulimit -f) is a failed write
# (exit code 7); view.sh itself killed by SIGKILL ends its run, which leaves
# the target as it was. No case leaves a temporary file, a process or a file
# of its run behind; nor does this script when a case fails early.
# Usage: interrupt-cases.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
root="$1"
build="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work/tmp"
# What this script starts (the probes' and view.sh's runs, their Wine
# prefixes, servers and displays) has TMPDIR in $work/tmp, which tells it
# apart from everything else on the machine.
export TMPDIR="$work/tmp"
export VISTREL_BUILD_DIR="$build"
wine_path() { local path; path="$(realpath -m -s -- "$1")"; echo "Z:${path//\//\\}"; }
fail() {
  echo "interrupt-cases.sh: $step: $*" >&2
  exit 1
}
# The runs started in the background, each in a process group of its own,
# are ended on every way out: a SIGTERM to the group ends the Windows program
# at once, and its scripts then stop what they started.
started=()
end_started() {
  local pid
  for pid in "${started[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap end_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start() {  # COMMAND...: started in the background in a group of its own; sets `pid`
  set -m
  "$@" &
  pid=$!
  set +m
  started+=("$pid")
}
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# The process of the Windows program PROGRAM (in bin/) among the
# descendants of PID: the one whose command line starts with it, not a
# script's that names it.
program_of() {
  local pid
  for pid in $(descendants "$1"); do
    case "$(ps -o args= -p "$pid" 2>/dev/null)" in "$build/bin/$2"*) echo "$pid"; return ;; esac
  done
}
# The viewer that view.sh runs, found sooner than through the descendants: a
# vistrel-view.exe with this script's TMPDIR.
viewer_process() {
  local pid
  for pid in $(pgrep -f -- vistrel-view.exe); do
    case "$(ps -o args= -p "$pid" 2>/dev/null)" in
      "$build/bin/vistrel-view.exe"*) ! grep -qzx "TMPDIR=$TMPDIR" "/proc/$pid/environ" 2>/dev/null || { echo "$pid"; return; } ;;
    esac
  done
}
# The viewer's new files in $work; two files of a user's, named like them,
# are not.
user_files=(target.png.beef-1.tmp .vistrel-view.beef-1.tmp)
temporaries() {
  find "$work" -maxdepth 1 -name "*.tmp" ! -name "${user_files[0]}" ! -name "${user_files[1]}" | sort | tr '\n' ' '
}
# The processes and files of this script's runs still there (a process whose
# environment names its TMPDIR); a run's end may take a few seconds more.
own_processes() {
  local environ pid
  for environ in $(grep -lzx "TMPDIR=$TMPDIR" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [ ! -e "/proc/$pid" ] || ps -o pid=,args= -p "$pid" 2>/dev/null || true
  done
}
# Wine's socket folders are left out: a server that a run stops while it
# starts may make its folder after the run has looked for it.
leftovers() { own_processes; find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -name 'wine-*'; }
expect_nothing_left() {
  local left
  for _ in $(seq 100); do
    left="$(leftovers)"
    [ -n "$left" ] || return 0
    sleep 0.1
  done
  fail "left ${left//$'\n'/ }"
}

# Starts the probe (MODE, FILE) on a Wine server of its own, with its output
# in $work/NAME.out and .err, and waits until it holds the file.
start_probe() {
  local name="$1"
  start "$root/scripts/with-wine-server.sh" "$build" "$build/wine-run" "$build/bin/viewer_interrupt_probe.exe" \
    "$2" "$(wine_path "$3")" >"$work/$name.out" 2>"$work/$name.err"
  probe_pid=$pid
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
# This script's own check: failing here, with a probe running, must leave
# nothing of its own (see the last case).
[ -z "${VISTREL_FAIL_HERE:-}" ] || fail "failing on purpose"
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

step="a file whose writer is gone, a writer in another Wine server, and a user's files"
# A writer's file that its Wine server, killed under it, could not remove.
start_probe stale writing "$work/target.png"
stale_file="$(temporaries)"
stale_writer="$(program_of "$probe_pid" viewer_interrupt_probe.exe)"
for pid in $(pgrep -f wineserver); do
  ! grep -qzx "TMPDIR=$TMPDIR" "/proc/$pid/environ" 2>/dev/null || kill -KILL "$pid"
done
kill -KILL "$stale_writer"
wait "$probe_pid" || true
[ -n "$stale_file" ] && [ -e "${stale_file% }" ] || fail "no file left by the writer whose server was killed"
# Under another name (a process number no Wine process has), which the
# writers below, whose numbers may be the killed one's, cannot take anew.
mv "${stale_file% }" "$work/.vistrel-view.7b-0.tmp"
stale_file="$work/.vistrel-view.7b-0.tmp "
for file in "${user_files[@]}"; do echo "a file of the user's" >"$work/$file"; done
start_probe other writing "$work/target.png"
other_pid=$probe_pid
others_file="$(temporaries)"
others_file="${others_file/"$stale_file"/}"
start_probe next written "$work/target.png"
signal_probe INT
[ "$code" -eq 0 ] || fail "the next writer ended with $code: $(text "$work/next.err")"
[ ! -e "${stale_file% }" ] || fail "the stale file is still there"
[ -e "${others_file% }" ] || fail "the live writer's file $others_file was removed"
for file in "${user_files[@]}"; do
  [ "$(cat "$work/$file")" = "a file of the user's" ] || fail "the user's $file was removed or changed"
done
probe_pid=$other_pid
signal_probe INT
[ "$code" -eq 130 ] && [ -z "$(temporaries)" ] || fail "the other writer ended with $code, left $(temporaries)"
expect_nothing_left

# view.sh on this build, run in a process group of its own with SIGINT not
# ignored, as in a terminal; its output in $work/view.out and .err.
sample="$root/samples/orientation.png"
start_view() {
  temporaries_before="$(temporaries)"
  start "$root/scripts/view.sh" "$@" >"$work/view.out" 2>"$work/view.err"
  view_pid=$pid
}
# Waits for the viewer to run, and sets `viewer` to its process. Given
# "writing", it waits for the viewer's new file and then stops the viewer
# (SIGSTOP) with that file still there, so that the signal a case sends next
# lands while it writes, however loaded the machine; `resume` lets it go on
# (caught_writing does, after the case). It returns 1 when the viewer got past its write first (the file gone, the
# viewer or view.sh ended): the case did not happen, and is run again.
wait_for_viewer() {
  viewer=""
  for _ in $(seq 1000); do
    viewer="$(viewer_process)"
    if [ -n "$viewer" ]; then
      [ "${1:-}" = writing ] || return 0
      if [ "$(temporaries)" != "$temporaries_before" ]; then
        kill -STOP "$viewer" 2>/dev/null || return 1
        [ "$(temporaries)" != "$temporaries_before" ] && return 0
        return 1
      fi
    fi
    if ! kill -0 "$view_pid" 2>/dev/null; then
      [ "${1:-}" != writing ] || return 1
      fail "view.sh ended first: $(cat "$work/view.err")"
    fi
    sleep 0.02
  done
  fail "the viewer never got there"
}
resume() { [ -z "$viewer" ] || kill -CONT "$viewer" 2>/dev/null || true; }
# Runs CASE (a function that starts view.sh, waits for the viewer and
# signals it) until the viewer was caught writing, at most five times, and
# lets the stopped viewer go on after each run; a run that missed it ends
# view.sh's run first.
caught_writing() {
  local attempt missed
  for attempt in 1 2 3 4 5; do
    missed=0
    "$@" || missed=1
    resume
    [ "$missed" -eq 1 ] || return 0
    view_ended
    echo "interrupt-cases.sh: $step: the viewer was past its write before it could be stopped; again"
  done
  fail "the viewer was never caught writing in five runs"
}
# Sets code, out and err to how view.sh ended.
view_ended() {
  code=0
  wait "$view_pid" || code=$?
  out="$(cat "$work/view.out")"
  err="$(cat "$work/view.err")"
  echo "interrupt-cases.sh: $step: exit code $code"
}
# A viewer killed by a signal may leave its new file: a Wine server stopped
# right after the death has not always closed the dead process's handles.
# The next writer of the same target removes it (checked after these cases).
expect_old_target() {
  [ "$(cat "$work/frame.bmp")" = "the old picture" ] || fail "the target changed (exit code $code, \"$out\" \"$err\")"
  [ "${1:-}" = may-leave-its-file ] || [ -z "$(temporaries)" ] || fail "left $(temporaries)"
  expect_nothing_left
}

# Signalled as soon as the viewer runs, it is then usually still reading the
# image, but may be anywhere; once its new file is there, the viewer's own
# handling ends it, which says so itself.
signal_view() {
  rm -f "$work/frame.png"
  start_view "$sample" --out "$work/frame.png" --size "$size"
  wait_for_viewer "$when" || return 1
  if [ "$whom" = group ]; then kill "-$signal" -- "-$view_pid"; else kill "-$signal" "$view_pid"; fi
}
for how in "Ctrl-C|group|INT|runs" "SIGTERM|script|TERM|runs" "Ctrl-C|group|INT|writing"; do
  IFS='|' read -r name whom signal when <<<"$how"
  step="view.sh given $name once the viewer $when"
  size=8192x8192
  caught_writing signal_view
  view_ended
  interrupted="*interrupted"
  [ "$when" = runs ] || interrupted="vistrel-view: interrupted"
  if [ "$code" -eq 0 ]; then
    [ "$out" = "wrote $work/frame.png ($size)" ] && [ -z "$err" ] || fail "exit code 0, \"$out\" \"$err\""
  else
    [ "$code" -eq 130 ] && [ -z "$out" ] && [[ "$err" == $interrupted ]] && [ ! -e "$work/frame.png" ] ||
      fail "exit code $code, \"$out\" \"$err\""
  fi
  [ -z "$(temporaries)" ] || fail "left $(temporaries)"
  expect_nothing_left
done

# A viewer that a signal ends while it writes is a failure, which view.sh
# names; the target stays as it was.
signal_viewer() {
  echo "the old picture" >"$work/frame.bmp"
  start_view "$sample" --out "$work/frame.bmp" --size 8192x8192
  wait_for_viewer writing || return 1
  kill "-$signal" "$viewer"
}
for signal in KILL TERM; do
  step="the viewer given SIG$signal while it writes"
  caught_writing signal_viewer
  view_ended
  [ "$code" -eq $((128 + $(kill -l "$signal"))) ] && [ -z "$out" ] &&
    [[ "$err" == *"view.sh: the viewer was ended by SIG$signal" ]] || fail "exit code $code, \"$out\" \"$err\""
  expect_old_target may-leave-its-file
done

# A file size limit fails the write (Wine reports it as a full disk) instead
# of killing the viewer. The limit leaves room for the run's own files.
step="view.sh under a file size limit"
echo "the old picture" >"$work/frame.bmp"
start_view_limited() { ulimit -f 16384; exec "$root/scripts/view.sh" "$@"; }
start start_view_limited "$sample" --out "$work/frame.bmp" --size 4096x4096 >"$work/view.out" 2>"$work/view.err"
view_pid=$pid
view_ended
[ "$code" -eq 7 ] && [ -z "$out" ] && [ "$err" = "vistrel-view: cannot write $work/frame.bmp: the disk is full
view.sh: files are limited to 16384 blocks here (ulimit -f), which Wine reports as a full disk" ] ||
  fail "exit code $code, \"$out\" \"$err\""
expect_old_target

# view.sh killed by SIGKILL while the viewer writes: its run ends with it,
# and nothing replaces the target later.
step="view.sh given SIGKILL while the viewer writes"
kill_view() {
  echo "the old picture" >"$work/frame.bmp"
  start_view "$sample" --out "$work/frame.bmp" --size 8192x8192
  wait_for_viewer writing || return 1
  kill -KILL "$view_pid"
}
caught_writing kill_view
view_ended
[ "$code" -eq 137 ] || fail "exit code $code"
expect_old_target may-leave-its-file

step="the next view.sh of the same target"
start_view "$sample" --out "$work/frame.bmp" --size 16x16
view_ended
[ "$code" -eq 0 ] && [ "$out" = "wrote $work/frame.bmp (16x16)" ] || fail "exit code $code, \"$out\" \"$err\""
[ -z "$(temporaries)" ] || fail "left $(temporaries)"

# The display's Xvfb ends with scripts/with-display.sh, however that ends.
step="with-display.sh given SIGKILL"
alive() { local state; state="$(ps -o stat= -p "$1" 2>/dev/null)"; [ -n "$state" ] && [ "${state:0:1}" != Z ]; }
start "$root/scripts/with-display.sh" "$build" sleep 60
display_pid=$pid
xvfb=""
for _ in $(seq 200); do
  xvfb="$(pgrep -P "$display_pid" -x Xvfb || true)"
  [ -z "$xvfb" ] || [ -z "$(pgrep -P "$display_pid" -f with-wine-server.sh || true)" ] || break
  sleep 0.05
done
[ -n "$xvfb" ] || fail "no Xvfb"
kill -KILL "$display_pid"
for _ in $(seq 100); do
  alive "$xvfb" || break
  sleep 0.05
done
xvfb_left=false
! alive "$xvfb" || xvfb_left=true
kill -TERM -- "-$display_pid" 2>/dev/null || true  # the rest of the run
wait "$display_pid" 2>/dev/null || true
! $xvfb_left || fail "Xvfb $xvfb outlived it"
expect_nothing_left

# Last, this script's own ends: made to fail in its first case, with a probe
# running, it leaves nothing of its own.
if [ -z "${VISTREL_FAIL_HERE:-}" ]; then
  step="a case that fails early"
  code=0
  VISTREL_FAIL_HERE=1 bash "$0" "$root" "$build" "$work/early" >"$work/early.log" 2>&1 || code=$?
  [ "$code" -eq 1 ] && grep -q "failing on purpose" "$work/early.log" || fail "exit code $code: $(cat "$work/early.log")"
  TMPDIR="$work/early/tmp" expect_nothing_left
fi
echo "interrupt-cases.sh: every case ended as it must"
