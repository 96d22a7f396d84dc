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

fail() {
  echo "view.sh: $*" >&2
  exit "${code:-1}"
}

# Paths as Wine sees them (it maps the Linux file system to drive Z:), and the
# way back for the viewer's messages.
linux_paths=()
wine_paths=()
remember() {
  linux_paths+=("$1")
  wine_paths+=("$2")
}
# Refuses a Linux path that Wine would take for another file: one with a
# backslash (a separator to Wine), one that is not in the locale's character
# set (Wine would name the file with U+FFFD in its place), and a name that is
# not there but matches another name in its folder in all but case (Wine
# matches names without regard to case, so --out PHOTO.JPG would replace
# photo.jpg).
check_name() {
  local path="$1" what="$2"
  case "$path" in *\\*) fail "$what $path has a backslash, which Wine reads as a folder separator" ;; esac
  printf '%s' "$path" | iconv -f "$(locale charmap)" -t UTF-16LE >/dev/null 2>&1 ||
    fail "$what $path is not in this locale's character set ($(locale charmap)), so Wine would name another file"
  local folder="" part entry
  local -a parts
  shopt -s nullglob dotglob
  IFS=/ read -r -a parts <<<"$path"
  [ "${path:0:1}" != / ] || folder=/
  for part in "${parts[@]}"; do
    [ -n "$part" ] && [ "$part" != . ] && [ "$part" != .. ] || { folder="$folder$part${part:+/}"; continue; }
    if [ ! -e "$folder$part" ] && [ ! -L "$folder$part" ]; then
      for entry in "${folder:-.}"/*; do
        entry="${entry##*/}"
        [ "${entry,,}" != "${part,,}" ] ||
          fail "$what $path: $folder$part is not there, and Wine would take $folder$entry for it (it matches names without regard to case)"
      done
      return 0  # nothing below a missing name is there
    fi
    folder="$folder$part/"
  done
}
# Sets `converted` to $1 in Wine's form; an empty argument stays empty. With
# a second argument "as-named", a symbolic link is not followed: the viewer
# judges --out by its own name (its extension) and replaces the link itself.
# Otherwise a path with ".." is resolved as Linux resolves it, through its
# links; others are handed on as they are, for Wine to follow their links
# (so /proc/self stays the viewer's own). A slash at the end is kept: the
# viewer refuses a file named as a folder. A path already in Windows' form (a
# drive letter, a colon and a slash) is handed on as it is. For --out, its
# folder is remembered too, which a message may name.
to_wine() {
  converted="$1"
  [ -n "$1" ] || return 0
  [[ ! "$1" =~ ^[A-Za-z]:[\\/] ]] || return 0
  check_name "$1" "${3:-}"
  local path
  if [ "${2:-}" = as-named ]; then
    path="$(realpath -m -s -- "$1")"
    local folder
    folder="$(dirname -- "$1")"
    [ "$folder" = . ] || remember "$folder" "Z:$(realpath -m -s -- "$folder" | tr / '\\')"
  elif [[ "/$1/" == */../* ]]; then
    path="$(realpath -m -- "$1")"
  else
    path="$(realpath -m -s -- "$1")"
  fi
  [ "${1: -1}" != / ] || [ "$path" = / ] || path="$path/"
  converted="Z:${path//\//\\}"
  remember "$1" "$converted"
}
# An image that is there but is no file and no folder (a FIFO, a device, a
# socket), which Wine would report as missing.
check_image() {
  [ -e "$1" ] && [ ! -f "$1" ] && [ ! -d "$1" ] || return 0
  local kind="not a file"
  if [ -p "$1" ]; then kind="a FIFO, not a file"; elif [ -c "$1" ] || [ -b "$1" ]; then kind="a device, not a file"; fi
  code=2 fail "image $1 is $kind"
}
# The viewer's arguments, with every path it is given turned into Wine's form;
# the viewer itself reports anything else that is wrong.
args=()
mode=window
while [ $# -gt 0 ]; do
  case "$1" in
    --out=*)
      mode=file
      to_wine "${1#*=}" as-named --out
      args+=("--out=$converted")
      ;;
    --plugin=*)
      to_wine "${1#*=}" resolved --plugin
      args+=("--plugin=$converted")
      ;;
    --out|--plugin)
      args+=("$1")
      if [ $# -ge 2 ]; then
        if [ "$1" = --out ]; then
          mode=file
          to_wine "$2" as-named --out
        else
          to_wine "$2" resolved --plugin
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
        check_image "$path"
        to_wine "$path" resolved image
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
    *) check_image "$1"; to_wine "$1" resolved image; args+=("$converted") ;;
  esac
  shift
done

trap 'echo "view.sh: interrupted" >&2; exit 130' INT TERM
"$root/scripts/setup.sh"
# The build says nothing unless it fails: then all it printed is shown. A
# build folder made before is brought up to date by its own build tool.
build_command=(env VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$build" "$root/scripts/build.sh")
[ ! -f "$build/CMakeCache.txt" ] || build_command=(cmake --build "$build")
[ -e "$build/bin/vistrel-view.exe" ] || echo "view.sh: building into $build first (about a minute on 2 cores)" >&2
if ! build_output="$("${build_command[@]}" 2>&1)"; then
  printf '%s\n' "$build_output" >&2
  exit 1
fi

runner=("$root/scripts/with-wine-server.sh" "$build")
[ "$mode" != file ] || runner=("$root/scripts/with-display.sh" "$build")

# The viewer's output goes into files in a folder of this run's, and is shown
# once the viewer has ended, with the Linux paths.
files="$(mktemp -d "${TMPDIR:-/tmp}/vistrel-view-run.XXXXXX")"
trap 'rm -rf "$files"' EXIT
out_file="$files/out"
err_file="$files/err"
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
# The run ends with this script, however this script ends (SIGKILL too): the
# kernel tells the run's first process of its parent's death with a SIGHUP
# (setpriv --pdeathsig), and that process then ends the whole run, whose
# scripts stop what they started, and removes this script's folder. Its
# first check closes the gap before the parent-death signal was set.
attached_run() {
  local parent="$1" files="$2"
  shift 2
  parent_gone() {
    trap : HUP
    kill -TERM -- "-$$" 2>/dev/null
    gone=true
  }
  gone=false
  trap parent_gone HUP
  trap : TERM INT  # the run's own ends; this process waits for them
  "$@" &
  local run=$! status=0
  [ "$PPID" = "$parent" ] || parent_gone
  wait "$run" || status=$?
  while kill -0 "$run" 2>/dev/null; do
    status=0
    wait "$run" || status=$?
  done
  ! $gone || rm -rf "$files"
  exit "$status"
}
# A file's size limit (ulimit -f) fails the viewer's write, which it reports,
# instead of killing it with SIGXFSZ: ignored here, so in the whole run.
trap '' XFSZ
setpriv --pdeathsig HUP setsid bash -c "$(declare -f attached_run); attached_run \"\$@\"" attached_run "$$" "$files" \
  "${runner[@]}" "$build/wine-run" "$build/bin/vistrel-view.exe" "${args[@]}" >"$out_file" 2>"$err_file" &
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
# Wine reports a write past the file size limit as a full disk.
if [ "$status" -eq 7 ] && grep -q ': the disk is full' "$err_file" && [ "$(ulimit -f)" != unlimited ]; then
  echo "view.sh: files are limited to $(ulimit -f) blocks here (ulimit -f), which Wine reports as a full disk" >&2
fi
# A viewer that a signal ended has said nothing of it: what it was writing
# went with it. 130 is the viewer's own end on an interrupt.
if [ "$status" -gt 128 ] && [ "$status" -ne 130 ]; then
  echo "view.sh: the viewer was ended by SIG$(kill -l "$status" 2>/dev/null || echo "NAL $((status - 128))")" >&2
elif [ "$status" -eq 0 ] && [ "$mode" = file ] && [ ! -s "$out_file" ]; then
  # Every --out run that succeeds says what it wrote.
  echo "view.sh: the viewer ended with 0 but wrote nothing" >&2
  status=1
fi
exit "$status"
