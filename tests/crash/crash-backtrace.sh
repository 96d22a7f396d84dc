#!/usr/bin/env bash
# Crashes CrashingHost.exe inside Render under Wine's debugger, as a host
# developer gets a backtrace: the run's prefix set not to show the crash
# dialog, winedbg allowed (VISTREL_WINEDBG=1). The backtrace's first frame
# must be Render at the line of FrameDrawing.cpp that faulted, from
# Vistrel.pdb, and the next the host's CrashInsideRender, going on to its
# wmain without repeating a frame.
# Usage: crash-backtrace.sh WINE_RUN CRASHING_HOST_EXE SOURCE_DIR
set -euo pipefail
wine_run="$1"
host="$2"
source_dir="$3"
status=0
fail() { echo "$*" >&2; status=1; }

"$wine_run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
# A dialog that waits after all would hold the run until the timeout.
output="$(cd "$(dirname "$host")" && VISTREL_WINEDBG=1 timeout 60 "$wine_run" "$host" 2>&1 | tr -d '\r' || true)"
printf '%s\n' "$output"
echo

# The line Render faults on: its first call through the target.
line="$(grep -n 'target->GetDesc(&targetDesc);' "$source_dir/src/render/FrameDrawing.cpp" | head -n 1 | cut -d: -f1)"
frames="$(sed -n '/^Backtrace:/,$p' <<<"$output" | grep -E '^(=>| ) *[0-9]+ 0x')" || { fail "no backtrace"; exit 1; }
frame() { sed -n "$(($1 + 1))p" <<<"$frames"; }
case "$(frame 0)" in
  *"vistrel::Vistrel::Render+"*"[C:\\vistrel\\src\\render\\FrameDrawing.cpp:$line] in vistrel "*) ;;
  *) fail "frame 0 is not Render at FrameDrawing.cpp:$line in vistrel: $(frame 0)" ;;
esac
case "$(frame 1)" in
  *"CrashInsideRender+"*"[C:\\vistrel\\tests\\crash\\CrashingHost.cpp:"*"] in crashinghost "*) ;;
  *) fail "frame 1 is not the host's CrashInsideRender: $(frame 1)" ;;
esac
grep -q ' wmain+.*\[C:\\vistrel\\tests\\crash\\CrashingHost.cpp:[0-9]*\] in crashinghost ' <<<"$frames" ||
  fail "the backtrace does not reach the host's wmain"
# A frame the debugger cannot unwind comes back unchanged, up to its limit.
repeated="$(sed -n '1,/ wmain+/p' <<<"$frames" | sed 's/^=>/  /' | awk '{$1=""; print}' | sort | uniq -d | head -n 1)"
[ -z "$repeated" ] || fail "a frame repeats: $repeated"
[ "$status" -eq 0 ] && echo "the backtrace goes from Render ($(frame 0 | grep -o 'FrameDrawing.cpp:[0-9]*')) to the host's wmain"
exit "$status"
