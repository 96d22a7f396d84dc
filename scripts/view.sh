#!/usr/bin/env bash
# Runs the reference host vistrel-view, a Windows program, under Wine: installs
# what is missing, builds the 32-bit build in build/ when it is out of date, and
# takes Linux paths for the image, --out and --plugin.
#   Without --out it opens a window on the current X display ($DISPLAY).
#   With --out it renders one frame headless, on a private X display.
# Every run has a Wine server of its own, so runs side by side, a window among
# them, leave each other alone. The viewer's messages are passed on with the
# Linux paths given here, and the script exits with the viewer's exit code
# (vistrel-view --help lists them). VISTREL_BUILD_DIR picks another build.
# Usage: scripts/view.sh IMAGE [--out FILE] [--size WxH] [--zoom Z]
#                        [--drag X0,Y0,X1,Y1] [--plugin DLL]
# (or --name=value for any of the options; "--" ends them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${VISTREL_BUILD_DIR:-$root/build}")"

# Paths as Wine sees them (it maps the Linux file system to drive Z:), and the
# way back for the viewer's messages.
linux_paths=()
wine_paths=()
remember() {
  linux_paths+=("$1")
  wine_paths+=("$2")
}
# Sets `converted` to $1 in Wine's form; an empty argument stays empty. With
# a second argument "as-named", a symbolic link is not followed: the viewer
# judges --out by its own name (its extension) and replaces the link itself.
# A path already in Windows' form (a drive letter, a colon and a slash) is
# handed on as it is. For --out, its folder is remembered too, which a message
# may name.
to_wine() {
  converted="$1"
  [ -n "$1" ] || return 0
  [[ ! "$1" =~ ^[A-Za-z]:[\\/] ]] || return 0
  local path
  if [ "${2:-}" = as-named ]; then
    path="$(realpath -m -s -- "$1")"
    local folder
    folder="$(dirname -- "$1")"
    [ "$folder" = . ] || remember "$folder" "Z:$(realpath -m -s -- "$folder" | tr / '\\')"
  else
    path="$(realpath -m -- "$1")"
  fi
  converted="Z:${path//\//\\}"
  remember "$1" "$converted"
}
remember "$build/bin/" "Z:${build//\//\\}\\bin\\"  # the viewer's own folder

# The viewer's arguments, with every path it is given turned into Wine's form;
# the viewer itself reports anything else that is wrong.
args=()
mode=window
while [ $# -gt 0 ]; do
  case "$1" in
    --out=*)
      mode=file
      to_wine "${1#*=}" as-named
      args+=("--out=$converted")
      ;;
    --plugin=*)
      to_wine "${1#*=}"
      args+=("--plugin=$converted")
      ;;
    --out|--plugin)
      args+=("$1")
      if [ $# -ge 2 ]; then
        if [ "$1" = --out ]; then
          mode=file
          to_wine "$2" as-named
        else
          to_wine "$2"
        fi
        args+=("$converted")
        shift
      fi
      ;;
    --)
      # The end of the options: everything after it is an image's path.
      args+=("$1")
      shift
      for path in "$@"; do
        to_wine "$path"
        args+=("$converted")
      done
      break
      ;;
    --size|--zoom|--drag)
      args+=("$1")
      if [ $# -ge 2 ]; then args+=("$2"); shift; fi
      ;;
    --help|-h|/\?) args+=("$1"); mode=help ;;
    -?*) args+=("$1") ;;
    *) to_wine "$1"; args+=("$converted") ;;
  esac
  shift
done

trap 'echo "view.sh: interrupted" >&2; exit 130' INT TERM
"$root/scripts/setup.sh"
# The build says nothing unless it fails: then all it printed is shown. A
# build folder made before is brought up to date by its own build tool.
build_log="$(mktemp)"
build_command=(env VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$build" "$root/scripts/build.sh")
[ ! -f "$build/CMakeCache.txt" ] || build_command=(cmake --build "$build")
[ -e "$build/bin/vistrel-view.exe" ] || echo "view.sh: building into $build first (about a minute on 2 cores)" >&2
if ! "${build_command[@]}" >"$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"

runner=("$root/scripts/with-wine-server.sh" "$build")
[ "$mode" != file ] || runner=("$root/scripts/with-display.sh" "$build")

# Into files, and shown once the viewer has ended, with the Linux paths.
out_file="$(mktemp)"
err_file="$(mktemp)"
trap 'rm -f "$out_file" "$err_file"' EXIT
# Ctrl-C, SIGINT and SIGTERM reach the viewer as its Ctrl-C, which it ends
# on as a failure, removing the file it was writing, or with its "wrote" line
# when that file is already in place (vistrel-view --help). The run has a
# session of its own, so that a terminal's Ctrl-C reaches only this script,
# which hands it on to the viewer alone: the scripts that run it would
# otherwise end the run, and replace the viewer's exit code with their own.
# An interrupt that comes before the viewer runs ends the run; one after the
# viewer has ended (it has said how) changes nothing.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
stopped_early=false
interrupted=false
interrupt() {
  interrupted=true
  local pid viewer_pid=""
  for pid in $(descendants "$run_pid"); do
    case "$(ps -o args= -p "$pid" 2>/dev/null)" in "$build/bin/vistrel-view.exe"*) viewer_pid=$pid ;; esac
  done
  if [ -n "$viewer_pid" ]; then
    kill -INT "$viewer_pid" 2>/dev/null || true
  elif [ ! -s "$out_file" ] && [ ! -s "$err_file" ]; then
    stopped_early=true
    kill -TERM -- "-$run_pid" 2>/dev/null || true
  fi
}
setsid "${runner[@]}" "$build/wine-run" "$build/bin/vistrel-view.exe" "${args[@]}" >"$out_file" 2>"$err_file" &
run_pid=$!
trap interrupt INT TERM
# A trap ends a wait early, with 128 and the signal's number; waiting again
# gives the run's own status once it has ended, however soon after.
wait_for_run() {
  status=0
  wait "$run_pid" || status=$?
}
wait_for_run
for _ in $(seq 50); do
  [ "$status" -gt 128 ] || break
  wait_for_run
done
trap : INT TERM  # the viewer has ended; so does this script, as it says
# The longest Wine path first, so that no shorter one breaks it up.
order=()
while read -r _ i; do order+=("$i"); done < <(
  for i in "${!wine_paths[@]}"; do echo "${#wine_paths[$i]} $i"; done | sort -rn)
show() {
  local text
  text="$(tr -d '\r' <"$1")"
  for i in "${order[@]}"; do text="${text//"${wine_paths[$i]}"/"${linux_paths[$i]}"}"; done
  [ -z "$text" ] || printf '%s\n' "$text"
}
# Wine ends a program that is interrupted before it has its handler with 0.
if $stopped_early || { $interrupted && [ "$status" -eq 0 ] && [ ! -s "$out_file" ] && [ ! -s "$err_file" ]; }; then
  echo "view.sh: interrupted" >&2
  exit 130
fi
show "$out_file"
show "$err_file" >&2
if [ "$mode" = window ] && [ "$status" -eq 4 ] && [ -z "${DISPLAY:-}" ]; then
  echo "view.sh: no X display for the window (\$DISPLAY is not set);" \
       "run it from a desktop session, or render to a file with --out FILE" >&2
fi
exit "$status"
