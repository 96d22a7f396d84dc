#!/usr/bin/env bash
# The installed vistrel-selftest's command line: --help and each way that
# nothing can run must end with the exit code --help gives and a message
# that says why, and leave no report behind. No case draws a frame.
# Usage: command-line.sh SCRATCH BUILD ARCH WINE_RUN [OTHER_ARCH_DLL]
set -uo pipefail
scratch="$1"
build="$2"
arch="$3"
wine_run="$4"
other_dll="${5:-}"
rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/install" >/dev/null || exit 1
selftest="$scratch/install/$arch/bin/vistrel-selftest.exe"

# name | exit code | what the output must hold (grep -E) | environment | arguments
cases=(
  "help|0|Exit codes:.*2  nothing could run||--help"
  "unknown option|2|unknown option --frobnicate||--frobnicate"
  "option without its value|2|--report needs a value||--report"
  "adapter not a number|2|--adapter takes .*not \"first\"||--adapter first"
  "no such adapter|2|there is no adapter 99: DXGI lists [0-9]+||--adapter 99"
  "no plug-in library|2|cannot use the plug-in library .*missing.dll: the library could not be loaded \(Windows error 126\)||--plugin missing.dll"
  "library without the factory|2|kernel32.dll: CreateConverterObject is not exported||--plugin kernel32.dll"
  "unwritable report|2|cannot write the report .*no_such_folder||--report $scratch/no_such_folder/report.json"
  "no display, so no device|2|no Direct3D 10 device|-u DISPLAY|--quick"
)
# The first number past the adapter list: as many as DXGI lists.
adapters="$("$wine_run" "$selftest" --adapter 99 2>&1 | sed -n 's/.*DXGI lists \([0-9][0-9]*\).*/\1/p')"
if [ -z "$adapters" ]; then
  echo "--adapter 99 did not say how many adapters DXGI lists" >&2
  exit 1
fi
cases+=("adapter one past the last|2|there is no adapter $adapters: DXGI lists $adapters \(0 to $((adapters - 1))\)||--adapter $adapters")
[ -z "$other_dll" ] || cases+=("plug-in of the other architecture|2|Windows error 193: a DLL of the other architecture||--plugin $other_dll")
status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected_code pattern environment arguments <<<"$entry"
  # shellcheck disable=SC2086  # the arguments and environment are words
  output="$(env $environment "$wine_run" "$selftest" $arguments 2>&1)"
  code=$?
  if [ "$code" -ne "$expected_code" ] || ! tr '\n' ' ' <<<"$output" | grep -Eq -- "$pattern"; then
    echo "$name: exit $code (expected $expected_code), output should match \"$pattern\":" >&2
    echo "$output" >&2
    status=1
  fi
done
# A run that could not start leaves no report behind.
"$wine_run" "$selftest" --plugin missing.dll --report "$scratch/left.json" >/dev/null 2>&1
[ ! -e "$scratch/left.json" ] || { echo "a run that could not start left the report $scratch/left.json" >&2; status=1; }
[ "$status" -eq 0 ] && echo "command line: ${#cases[@]} cases end as --help says"
exit "$status"
