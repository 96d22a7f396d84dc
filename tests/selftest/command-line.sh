#!/usr/bin/env bash
# The installed vistrel-selftest's command line: --help and each way that
# nothing can run must end with the exit code --help gives and a message
# that says why, and leave no report behind; and --adapter all runs on each
# adapter, then on WARP, under a heading that says it is WARP.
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

# Each case: name, exit code, what the output must hold (grep -E), env's
# argument for the environment ("" for none), then the arguments, each one
# word whatever it holds (the scratch folder's path may have spaces).
names=()
codes=()
patterns=()
environments=()
arguments=()
separator=$'\x1f'
add_case() {
  names+=("$1")
  codes+=("$2")
  patterns+=("$3")
  environments+=("$4")
  shift 4
  local IFS="$separator"
  arguments+=("$*")
}
add_case "help" 0 "Exit codes:.*2  nothing could run" "" --help
add_case "unknown option" 2 "unknown option --frobnicate" "" --frobnicate
add_case "option without its value" 2 "--report needs a value" "" --report
add_case "adapter not a number" 2 "--adapter takes .*not \"first\"" "" --adapter first
add_case "no such adapter" 2 "there is no adapter 99: DXGI lists [0-9]+" "" --adapter 99
add_case "no plug-in library" 2 "cannot use the plug-in library .*missing.dll: the library could not be loaded \(Windows error 126\)" "" \
  --plugin missing.dll
add_case "library without the factory" 2 "kernel32.dll: CreateConverterObject is not exported" "" --plugin kernel32.dll
add_case "unwritable report" 2 "cannot write the report .*no_such_folder" "" --report "$scratch/no_such_folder/report.json"
add_case "no display, so no device" 2 \
  "no Direct3D 10 device: CreateDXGIFactory failed with HRESULT 0x887A0004 \(DXGI_ERROR_UNSUPPORTED; under Wine it needs an X display\)" \
  --unset=DISPLAY --quick
# The one case that draws: WARP's section names WARP, then the adapter its
# device reports, which under Wine is the hardware one.
add_case "every adapter, then WARP" 0 \
  "adapter warp: +WARP \(D3D10_DRIVER_TYPE_WARP\); its device's adapter: [^ ].*, vendor 0x.* 0 failed, 0 unsupported" "" \
  --adapter all --quick
# The first number past the adapter list: as many as DXGI lists.
adapters="$("$wine_run" "$selftest" --adapter 99 2>&1 | sed -n 's/.*DXGI lists \([0-9][0-9]*\).*/\1/p')"
if [ -z "$adapters" ]; then
  echo "--adapter 99 did not say how many adapters DXGI lists" >&2
  exit 1
fi
add_case "adapter one past the last" 2 "there is no adapter $adapters: DXGI lists $adapters \(0 to $((adapters - 1))\)" "" \
  --adapter "$adapters"
[ -z "$other_dll" ] || add_case "plug-in of the other architecture" 2 "Windows error 193: a DLL of the other architecture" "" \
  --plugin "$other_dll"
status=0
for i in "${!names[@]}"; do
  IFS="$separator" read -r -a words <<<"${arguments[$i]}"
  environment=()
  [ -z "${environments[$i]}" ] || environment=("${environments[$i]}")
  output="$(env "${environment[@]}" "$wine_run" "$selftest" "${words[@]}" 2>&1)"
  code=$?
  if [ "$code" -ne "${codes[$i]}" ] || ! tr '\n' ' ' <<<"$output" | grep -Eq -- "${patterns[$i]}"; then
    echo "${names[$i]}: exit $code (expected ${codes[$i]}), output should match \"${patterns[$i]}\":" >&2
    echo "$output" >&2
    status=1
  fi
done
# A run that could not start leaves no report behind.
"$wine_run" "$selftest" --plugin missing.dll --report "$scratch/left.json" >/dev/null 2>&1
[ ! -e "$scratch/left.json" ] || { echo "a run that could not start left the report $scratch/left.json" >&2; status=1; }
[ "$status" -eq 0 ] && echo "command line: ${#names[@]} cases end as --help says"
exit "$status"
