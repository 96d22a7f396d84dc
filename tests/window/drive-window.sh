#!/usr/bin/env bash
# Uses a vistrel-view window as a person does, on the display it is given
# (run it under scripts/with-display.sh): opens it with scripts/view.sh, runs a
# headless scripts/view.sh --out beside it, which must leave the window alone,
# then sends real input with xdotool (wheel notches, left-button drags, Home,
# past both ends of the zoom range, Esc). After each input it checks the
# window's title, which names the zoom, and takes a screenshot of the client
# area with xwd; WindowShotTest.cpp checks the pictures. The inputs here and
# the views there are one list: change both.
# Last it makes the window small, down to 1 x 1, and shoots it beside the
# headless frame of the same size, which it renders meanwhile.
# Usage: drive-window.sh SOURCE_DIR BUILD_DIR SHOTS_DIR
set -euo pipefail
root="$1"
build="$2"
shots="$3"
image="$root/samples/orientation.png"
export VISTREL_BUILD_DIR="$build"
rm -rf "$shots"
mkdir -p "$shots"

fail() {
  echo "drive-window.sh: $*" >&2
  exit 1
}

# Polls `condition` (a command) every 50 ms for up to $1 seconds.
wait_for() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 20))); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# The headless frames of the small windows' sizes, at zoom 1, made while the
# window opens: the viewer itself, on this run's display, each run with a
# Wine server of its own as the window's is. Run on the suite's server beside
# the window, they left every later test program there 2.5 s slower to end.
small_sizes=(100x100 16x16 1x1)
wine_path() { local path; path="$(realpath -m -- "$1")"; echo "Z:${path//\//\\}"; }
(
  for size in "${small_sizes[@]}"; do
    "$root/scripts/with-wine-server.sh" "$build" \
      "$build/wine-run" "$build/bin/vistrel-view.exe" "$(wine_path "$image")" --size "$size" \
      --out "$(wine_path "$shots/headless_$size.png")" || exit 1
  done
) >"$shots/headless.out" 2>&1 &
headless=$!

# The window's viewer runs in a process group of its own, which a failure
# ends: view.sh's Wine server then stops the viewer.
setsid "$root/scripts/view.sh" "$image" --size 400x300 >"$shots/window.out" 2>"$shots/window.err" &
viewer=$!
trap 'kill -TERM -- -"$viewer" 2>/dev/null || true' EXIT
viewer_lives() { kill -0 "$viewer" 2>/dev/null; }
viewer_ended() { ! viewer_lives; }

window=""
find_window() {
  window="$(xdotool search --onlyvisible --name '^vistrel-view - orientation\.png - zoom ' 2>/dev/null | head -n 1)"
  [ -n "$window" ] || { viewer_lives || fail "the viewer ended: $(cat "$shots/window.err")"; return 1; }
}
wait_for 60 find_window || fail "no window within 60 s"

title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "vistrel-view - orientation.png - zoom $1" ]; }
expect_zoom() {
  wait_for 10 title_is "$1" || fail "after $step the title is \"$(xdotool getwindowname "$window")\", not zoom $1"
}

# A screenshot once the picture differs from the last one and has held still
# between two captures; the first must not be all black.
last_shot=""
capture=""
captures=0
picture_is_new() {
  local next="$shots/capture.$((++captures)).xwd"
  xwd -silent -id "$window" -out "$next" || return 1
  local previous="$capture"
  capture="$next"
  if [ -n "$last_shot" ]; then
    ! cmp -s "$next" "$last_shot" || return 1
  else
    # The 400 x 300 pixels of 4 bytes end the file; some byte is not 0.
    [ -n "$(tail -c 480000 "$next" | tr -d '\0' | head -c 1)" ] || return 1
  fi
  [ -n "$previous" ] && cmp -s "$next" "$previous"
}
shot() {
  capture=""
  wait_for 10 picture_is_new || fail "the picture did not change and settle after $step"
  mv "$capture" "$shots/$1.xwd"
  rm -f "$shots"/capture.*.xwd
  last_shot="$shots/$1.xwd"
}

pointer() { xdotool mousemove --window "$window" "$1" "$2"; }
wheel() {  # NOTCHES X Y: up (zoom in) when positive
  local button=4 count="$1"
  [ "$count" -gt 0 ] || { button=5; count=$((-count)); }
  pointer "$2" "$3"
  xdotool click --repeat "$count" --delay 20 "$button"
}
drag() {  # X0 Y0 X1 Y1 with the left button
  pointer "$1" "$2"
  xdotool mousedown 1
  pointer "$3" "$4"
  xdotool mouseup 1
}
key() {
  xdotool windowfocus --sync "$window"
  xdotool key "$1"
}

step="opening"; expect_zoom 1; shot start

step="a headless view.sh --out beside the window"
"$root/scripts/view.sh" "$image" --out="$shots/beside.bmp" --size=64x48 --zoom=2 >"$shots/beside.out" 2>&1 ||
  fail "$step failed: $(cat "$shots/beside.out")"
[ "$(cat "$shots/beside.out")" = "wrote $shots/beside.bmp (64x48)" ] || fail "$step said: $(cat "$shots/beside.out")"
[ "$(head -c 2 "$shots/beside.bmp")" = BM ] || fail "$step wrote no BMP file"
viewer_lives || fail "the window's viewer ended during $step: $(cat "$shots/window.err")"
find_window || fail "the window is gone after $step"

step="a wheel notch up at 300,200"; wheel 1 300 200; expect_zoom 1.25; shot wheel_up
step="a wheel notch up at 100,100"; wheel 1 100 100; expect_zoom 1.56; shot second_wheel_up
step="a wheel notch down at 350,250"; wheel -1 350 250; expect_zoom 1.25; shot wheel_down
step="a drag from 200,150 to 170,140"; drag 200 150 170 140; expect_zoom 1.25; shot drag
step="a drag from 100,100 to 300,250"; drag 100 100 300 250; expect_zoom 1.25; shot drag_to_limit
step="a wheel notch up at 120,90"; wheel 1 120 90; expect_zoom 1.56; shot wheel_up_at_limit
step="a drag from 300,250 to 100,60"; drag 300 250 100 60; expect_zoom 1.56; shot drag_past_limit
step="a wheel notch down at 50,280"; wheel -1 50 280; expect_zoom 1.25; shot wheel_down_at_limit
step="Home"; key Home; expect_zoom 1; shot home
step="30 notches down at 200,150"; wheel -30 200 150; expect_zoom 0.01
step="a notch up from the lowest zoom"; wheel 1 200 150; expect_zoom 0.0125; shot lowest_zoom
step="Home"; key Home; expect_zoom 1
step="25 notches up at 300,200"; wheel 25 300 200; expect_zoom 100
step="a notch down from the highest zoom"; wheel -1 300 200; expect_zoom 80; shot highest_zoom

# The wheel at one cursor position, 35 notches in and 30 out, in the pixel
# view, whose sharp texel edges show where the picture is to the pixel: the
# point under the cursor stays there (a corner of the letter F's first texel).
step="Home"; key Home; expect_zoom 1
step="P"; key P
step="20 notches up at 170,95"; wheel 20 170 95; expect_zoom 86.7; shot drift_in
step="15 notches down at 170,95"; wheel -15 170 95; expect_zoom 3.05
step="15 notches up at 170,95"; wheel 15 170 95; expect_zoom 86.7
step="15 notches down at 170,95"; wheel -15 170 95; expect_zoom 3.05; shot drift_out
step="P"; key P
step="Home"; key Home; expect_zoom 1

# Small windows: the client area is the size asked for, and shows what the
# headless frame of that size does.
client_size_is() {
  [ "$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')" = "$1" ]
}
for size in "${small_sizes[@]}"; do
  step="the window made $size"
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  wait_for 10 client_size_is "$size" || fail "$step: the window is $(xdotool getwindowgeometry "$window")"
  shot "small_$size"
done
step="the headless frames"
wait "$headless" || fail "$step failed: $(cat "$shots/headless.out")"

step="Esc"
key Escape
wait_for 20 viewer_ended || fail "the window is still open 20 s after Esc"
status=0
wait "$viewer" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "view.sh ended with exit code $status: $(cat "$shots/window.err")"
[ ! -s "$shots/window.err" ] || fail "the viewer reported: $(cat "$shots/window.err")"
echo "drove the window through every step; screenshots in $shots"
