#!/usr/bin/env bash
# Crashes each host inside Render under Wine's debugger, as a host developer
# gets a backtrace: the run's prefix set not to show the crash dialog,
# winedbg allowed (VISTREL_WINEDBG=1). The debugger must not crash itself;
# the backtrace's first frame must be Render at the line of FrameDrawing.cpp
# that faulted, from Vistrel.pdb, and the next the host's CrashInsideRender,
# going on to the host's entry function without repeating a frame.
# On 32-bit x86 every PDB involved must also keep an empty FrameData stream:
# Wine's debugger would misread LLVM's records, and with no stream at all it
# reads past the end of its stream directory (see
# cmake/pdb-without-frame-data.py).
# The host guide's sample backtrace must be the 32-bit CrashingHost's: every
# line it shows whole is in this run's output, compared by function, file and
# line, not by address (check_guide_sample).
# Usage: crash-backtrace.sh WINE_RUN SOURCE_DIR ARCH HOST_EXE:ENTRY_FUNCTION...
#   Each host's source is tests/crash/<HOST_EXE's name>.cpp.
set -euo pipefail
wine_run="$1"
source_dir="$2"
arch="$3"
shift 3
status=0
fail() { echo "$*" >&2; status=1; }

# The line Render faults on: its first call through the target.
line="$(grep -n 'target->GetDesc(&targetDesc);' "$source_dir/src/render/FrameDrawing.cpp" | head -n 1 | cut -d: -f1)"

# empty_frame_data PDB: the stream the DBI stream names for FrameData
# exists and holds no records.
empty_frame_data() {
  local streams
  streams="$(llvm-pdbutil-16 dump --streams "$1")"
  grep -qE '^ *Stream +[0-9]+ \( *0 bytes\): \[New FPO Data\]' <<<"$streams" ||
    fail "$(basename "$1"): no empty FrameData stream: $(grep 'New FPO Data' <<<"$streams" || echo 'none named')"
}

# check_guide_sample OUTPUT: the host guide's sample (the block after "What
# the 32-bit test prints for") against OUTPUT by what stays from build to
# build: each frame's number, function, source file and line and module, the
# kind of fault and the address read, the modules with symbols. What moves
# with any change to the code is left out of both: code and stack addresses,
# offsets into functions and modules, the faulting instruction, the modules'
# address ranges, and the arguments' values (heap and stack addresses, or
# <internal error>); runs of blanks count as one space.
check_guide_sample() {
  local guide="$source_dir/docs/host-guide.md" sample actual sample_line fault address
  sample="$(awk '/What the 32-bit test prints for/ { found = 1; next }
                 found && /^      / { print; started = 1; next }
                 found && started && NF { exit }' "$guide")"
  [ -n "$sample" ] || { fail "host-guide.md: no sample backtrace found"; return; }
  normalize() {
    sed -E 's/^[[:space:]]*//; s/[[:space:]]+/ /g; s/ $//
            s/=([0-9A-Fa-f]{8}|[0-9A-Fa-f]{16}|<internal error>)([,)])/=?\2/g
            s/\+0x[0-9a-f]+/+?/g
            s/\(0x[0-9a-f]+\)/(?)/g
            s/^(=>)?([0-9]+) 0x[0-9a-f]+( |$)/\1\2\3/
            s/^0x[0-9a-f]+ (.*\] in [^ :]+): .*$/\1/
            s/^PE [0-9a-f]+-[0-9a-f]+ /PE ? /'
  }
  actual="$(normalize <<<"$1")"
  while IFS= read -r sample_line; do
    case "$sample_line" in *...*) continue ;; esac
    grep -qxF -- "$sample_line" <<<"$actual" ||
      fail "host-guide.md: its sample line is not in this run's output (see its \"This sample\"): $sample_line"
  done < <(normalize <<<"$sample")
  # The page gives the DLL's addresses of its own sample: all the one that
  # faulted there.
  fault="$(grep -o 'in 32-bit code (0x[0-9a-f]*)' <<<"$sample" | grep -o '0x[0-9a-f]*' | head -n 1)"
  for address in $(grep -oE '\b0x1[0-9a-f]{7}\b' "$guide" | sort -u); do
    [ "$address" = 0x10000000 ] || [ "$address" = "$fault" ] ||
      fail "host-guide.md gives the DLL's address $address; its sample faulted at ${fault:-no address}"
  done
}

"$wine_run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
for host_entry in "$@"; do
  host="${host_entry%:*}"
  entry="${host_entry##*:}"
  name="$(basename "$host" .exe)"
  module="$(tr '[:upper:]' '[:lower:]' <<<"$name")"
  source="C:\\vistrel\\tests\\crash\\$name.cpp"
  if [ "$arch" = x86 ]; then
    empty_frame_data "$(dirname "$host")/Vistrel.pdb"
    empty_frame_data "$(dirname "$host")/$name.pdb"
  fi

  # A dialog that waits after all would hold the run until the timeout.
  output="$(cd "$(dirname "$host")" && VISTREL_WINEDBG=1 timeout 60 "$wine_run" "$host" 2>&1 | tr -d '\r' || true)"
  echo "== $name"
  printf '%s\n' "$output"
  echo

  ! grep -q 'winedbg: Internal crash' <<<"$output" ||
    fail "$name: the debugger crashed: $(grep 'winedbg: Internal crash' <<<"$output")"
  # The guide's sample is of the MinGW-built DLL.
  [ "$arch/$name/${VISTREL_DLL_VARIANT:-mingw}" != x86/CrashingHost/mingw ] || check_guide_sample "$output"
  frames="$(sed -n '/^Backtrace:/,$p' <<<"$output" | grep -E '^(=>| ) *[0-9]+ 0x')" || { fail "$name: no backtrace"; continue; }
  frame() { sed -n "$(($1 + 1))p" <<<"$frames"; }
  case "$(frame 0)" in
    *"vistrel::Vistrel::Render+"*"[C:\\vistrel\\src\\render\\FrameDrawing.cpp:$line] in vistrel "*) ;;
    *) fail "$name: frame 0 is not Render at FrameDrawing.cpp:$line in vistrel: $(frame 0)" ;;
  esac
  case "$(frame 1)" in
    *"CrashInsideRender+"*"[$source:"*"] in $module "*) ;;
    *) fail "$name: frame 1 is not the host's CrashInsideRender: $(frame 1)" ;;
  esac
  grep -qF " $entry+" <<<"$frames" && grep -q " $entry+.*\[.*$name\.cpp:[0-9]*\] in $module " <<<"$frames" ||
    fail "$name: the backtrace does not reach the host's $entry"
  # A frame the debugger cannot unwind comes back unchanged, up to its
  # limit; one it misreads gives a frame with no module between the host's.
  to_entry="$(sed -n "1,/ $entry+/p" <<<"$frames")"
  repeated="$(sed 's/^=>/  /' <<<"$to_entry" | awk '{$1=""; print}' | sort | uniq -d | head -n 1)"
  [ -z "$repeated" ] || fail "$name: a frame repeats: $repeated"
  stray="$(grep -vE ' in [^ ]+ \((0x|\+0x)' <<<"$to_entry" | head -n 1 || true)"
  [ -z "$stray" ] || fail "$name: a frame outside any module: $stray"
  [ "$status" -eq 0 ] &&
    echo "$name: the backtrace goes from Render ($(frame 0 | grep -o 'FrameDrawing.cpp:[0-9]*')) to the host's $entry"
done
exit "$status"
