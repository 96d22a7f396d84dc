#!/usr/bin/env bash
# The installed vistrel-selftest must see a fault: copied with the DLL into a
# folder whose GeneralPixelShader.cso clamps its output to 0..1, its HDR
# source checks must fail, and only they, and it must exit 1 naming them.
# Usage: clamped-selftest.sh SCRATCH BUILD ARCH WINE_RUN EXPECTED_CHECKS CLAMPED_PIXEL_SHADER
set -euo pipefail
scratch="$1"
build="$2"
arch="$3"
wine_run="$4"
expected="$5"
clamped_shader="$6"
here="$(cd "$(dirname "$0")" && pwd)"
hdr_checks=(source-r11g11b10-float-hdr source-r16g16b16a16-float-hdr source-r32g32b32a32-float-hdr)
rm -rf "$scratch"
mkdir -p "$scratch/clamped"
cmake --install "$build" --prefix "$scratch/install" >/dev/null
installed="$scratch/install/$arch/bin"
cp "$installed/vistrel-selftest.exe" "$installed/Vistrel.dll" "$installed/GeneralVertexShader.cso" "$scratch/clamped/"
cp "$clamped_shader" "$scratch/clamped/GeneralPixelShader.cso"
status=0
"$wine_run" "$scratch/clamped/vistrel-selftest.exe" --quick --report "$scratch/report.json" \
  >"$scratch/console.txt" 2>"$scratch/errors.txt" || status=$?
failed="$(sed -n 's/^FAIL \([^:]*\):.*/\1/p' "$scratch/console.txt" | sort | tr '\n' ' ')"
if [ "$status" -ne 1 ] || [ "$failed" != "$(printf '%s\n' "${hdr_checks[@]}" | sort | tr '\n' ' ')" ] ||
   ! python3 "$here/check-report.py" "$scratch/report.json" "$scratch/console.txt" "$expected" --failing "${hdr_checks[@]}"; then
  echo "with a clamping pixel shader vistrel-selftest exited with $status (expected 1), failing: ${failed:-nothing}" >&2
  echo "expected to fail: ${hdr_checks[*]}; it printed:" >&2
  cat "$scratch/console.txt" "$scratch/errors.txt" >&2
  exit 1
fi
echo "clamped pixel shader: exit 1, failing exactly ${hdr_checks[*]}"
