#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-in and the viewer,
# and has the viewer render the sample image through Vistrel.dll to a PNG.
# Usage: scripts/demo.sh [--overwrite] [output.png] [vistrel-view options...]
# The demo replaces only a frame it wrote itself: its default output, or a
# file that still holds the frame an earlier run wrote there (their sums are
# kept in the build folder). Any other file that is in the way is left alone,
# and the demo ends with status 1, unless --overwrite is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${VISTREL_BUILD_DIR:-$root/build}")"
default_output="$build/sample-frame.png"
output="$default_output"
overwrite=false
if [ "${1:-}" = --overwrite ]; then
  overwrite=true
  shift
fi
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  output="$1"
  shift
fi
# A later --out among the viewer's options is the one the viewer writes.
options=("$@")
for ((i = 0; i < ${#options[@]}; i++)); do
  case "${options[$i]}" in
    --) break ;;
    --out=*) output="${options[$i]#--out=}" ;;
    --out) [ $((i + 1)) -ge ${#options[@]} ] || { output="${options[$((i + 1))]}"; i=$((i + 1)); } ;;
  esac
done

# The frames this demo wrote: "SHA-256  path" a line, the path absolute, a
# link not followed (the viewer replaces the link itself).
frames="$build/demo-frames.sha256"
target="$(realpath -m -s -- "$output")"
is_own_frame() {
  [ "$target" = "$default_output" ] && return 0
  [ -f "$target" ] && [ -f "$frames" ] || return 1
  grep -qxF -- "$(sha256sum <"$target" | cut -d' ' -f1)  $target" "$frames"
}
if [ -e "$target" ] || [ -L "$target" ]; then
  if ! $overwrite && ! is_own_frame; then
    echo "demo.sh: $output is in the way, and the demo did not write it: the demo renders only its sample" \
         "image, and leaves $output as it is." >&2
    echo "  To render your own image: scripts/view.sh IMAGE --out FILE (scripts/view.sh IMAGE for a window)." >&2
    echo "  To replace $output with the sample's frame: scripts/demo.sh --overwrite ${output@Q}" >&2
    exit 1
  fi
fi

# view.sh installs, builds, runs the viewer with Linux paths and reports the
# frame under the path given here. Later options override these.
status=0
"$root/scripts/view.sh" "$root/samples/orientation.png" --out "$output" \
  --size 800x600 --zoom 1.25 --drag 400,300,470,300 "$@" || status=$?
if [ "$status" -eq 0 ] && [ -f "$target" ]; then
  sum="$(sha256sum <"$target" | cut -d' ' -f1)"
  kept="$(T="$target" awk 'substr($0, 67) != ENVIRON["T"]' "$frames" 2>/dev/null || true)"
  { [ -z "$kept" ] || printf '%s\n' "$kept"; printf '%s  %s\n' "$sum" "$target"; } >"$frames.new"
  mv -f "$frames.new" "$frames"
fi
exit "$status"
