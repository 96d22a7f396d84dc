#!/usr/bin/env bash
# The DLL differential test: the scripted host DllDifferentialHost.exe run
# from two bin folders, each beside its own build of Vistrel.dll (the
# MinGW one and the Microsoft-toolchain one), must load the DLL beside it
# and observe the same: the same device calls, the same constant records
# and results, the same allocations and frees when objects are deleted, and
# the same frames, byte for byte.
# Usage: dll-differential.sh WINE_RUN WORK_DIR HOST_EXE HOST_EXE
set -euo pipefail
wine_run="$1"
work="$2"
shift 2
rm -rf "$work"
mkdir -p "$work"
status=0
fail() { echo "$*" >&2; status=1; }
windows_path() { printf 'Z:%s' "$(tr / '\\' <<<"$1")"; }

outputs=()
for host in "$@"; do
  output="$work/$(basename "$(dirname "$host")")"
  mkdir -p "$output"
  module="$(cd "$(dirname "$host")" && "$wine_run" "$host" "$(windows_path "$output")" | tr -d '\r' |
            sed -n 's/^module //p')" || { fail "$host failed"; continue; }
  expected="$(windows_path "$(cd "$(dirname "$host")" && pwd)/Vistrel.dll")"
  [ "${module,,}" = "${expected,,}" ] || fail "$host loaded \"$module\", not the DLL beside it ($expected)"
  outputs+=("$output")
done
[ "$status" -eq 0 ] || exit 1
first="${outputs[0]}"
second="${outputs[1]}"

frames="$(cd "$first" && ls frame-*.rgba 2>/dev/null | wc -l)"
[ "$frames" -ge 10 ] || fail "$first: $frames frames, not the script's 10"
[ "$(cd "$first" && ls)" = "$(cd "$second" && ls)" ] || fail "the two runs wrote different files"
if ! diff -u "$first/transcript.txt" "$second/transcript.txt" >"$work/transcript.diff"; then
  fail "the transcripts differ:"
  head -n 40 "$work/transcript.diff" >&2
fi
for frame in "$first"/frame-*.rgba; do
  cmp "$frame" "$second/$(basename "$frame")" >&2 || fail "$(basename "$frame") differs"
done

# The comparison itself must see one byte off.
cp "$first/frame-03.rgba" "$work/control.rgba"
printf '\x01' | dd of="$work/control.rgba" bs=1 seek=1000 conv=notrunc status=none
! cmp -s "$first/frame-03.rgba" "$work/control.rgba" || fail "the comparison did not see a frame one byte off"

[ "$status" -eq 0 ] || exit 1
echo "dll differential: $(grep -c '' "$first/transcript.txt") transcript lines" \
     "($(grep -c ' 208 bytes: ' "$first/transcript.txt") constant records) and $frames frames the same for both DLLs"
