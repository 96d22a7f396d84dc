#!/usr/bin/env bash
# Runs the reference host vistrel-view, a Windows program, under Wine: installs
# what is missing, builds the 32-bit build in build/ when it is out of date, and
# takes Linux paths for the image, --out and --plugin.
#   Without --out it opens a window on the current X display ($DISPLAY).
#   With --out it renders one frame headless, on a private X display.
# Exits with the viewer's exit code (vistrel-view --help lists them).
# Usage: scripts/view.sh IMAGE [--out FILE] [--size WxH] [--zoom Z]
#                        [--drag X0,Y0,X1,Y1] [--plugin DLL]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${VISTREL_BUILD_DIR:-$root/build}")"

# Wine sees the Linux file system as drive Z:.
wine_path() {
  local path
  path="$(realpath -m -- "$1")"
  printf 'Z:%s' "${path//\//\\}"
}

# The viewer's arguments, with every path it is given turned into Wine's form;
# the viewer itself reports anything else that is wrong.
args=()
linux_paths=()
wine_paths=()
add_path() {
  local converted
  converted="$(wine_path "$1")"
  args+=("$converted")
  linux_paths+=("$1")
  wine_paths+=("$converted")
}
mode=window
while [ $# -gt 0 ]; do
  case "$1" in
    --out|--plugin)
      args+=("$1")
      [ "$1" = --out ] && mode=file
      if [ $# -ge 2 ]; then add_path "$2"; shift; fi
      ;;
    --size|--zoom|--drag)
      args+=("$1")
      if [ $# -ge 2 ]; then args+=("$2"); shift; fi
      ;;
    --help|-h|/\?) args+=("$1"); mode=help ;;
    -?*) args+=("$1") ;;
    *) add_path "$1" ;;
  esac
  shift
done

if [ "$mode" = window ] && [ -z "${DISPLAY:-}" ]; then
  echo "view.sh: no X display for the window (\$DISPLAY is not set);" \
       "run it from a desktop session, or render to a file with --out FILE" >&2
  exit 4  # the viewer's code for "no Direct3D 10 device"
fi

"$root/scripts/setup.sh"
[ -e "$build/bin/vistrel-view.exe" ] || echo "view.sh: building into $build first (a minute or two)" >&2
# The build says nothing unless it fails: then all it printed is shown.
build_log="$(mktemp)"
if ! VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$build" "$root/scripts/build.sh" >"$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"

viewer=("$build/wine-run" "$build/bin/vistrel-view.exe" "${args[@]}")
if [ "$mode" = file ]; then
  viewer=("$root/scripts/with-display.sh" "$build" "${viewer[@]}")
else
  # A Wine server keeps the display it started with, so a headless run that
  # joined this one would find no device on its own display. Started here, it
  # ends soon after its last program, and the script waits for that below
  # (when one is already running, e.g. for another window, this does nothing).
  WINEPREFIX="$build/wineprefix" wineserver -p0 2>/dev/null || true
fi

# The viewer's messages name the paths as Wine sees them; they are shown with
# the Linux paths given here. Into files, not pipes: the Wine server started
# for the viewer inherits its handles and would hold a pipe open.
out_file="$(mktemp)"
err_file="$(mktemp)"
trap 'rm -f "$out_file" "$err_file"' EXIT
status=0
"${viewer[@]}" >"$out_file" 2>"$err_file" || status=$?
[ "$mode" = file ] || WINEPREFIX="$build/wineprefix" wineserver -w 2>/dev/null || true
show() {
  local text
  text="$(tr -d '\r' <"$1")"
  for i in "${!wine_paths[@]}"; do text="${text//"${wine_paths[$i]}"/"${linux_paths[$i]}"}"; done
  [ -z "$text" ] || printf '%s\n' "$text"
}
show "$out_file"
show "$err_file" >&2
exit "$status"
