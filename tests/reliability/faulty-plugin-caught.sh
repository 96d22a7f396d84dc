#!/usr/bin/env bash
# The object endurance test's count of allocations and frees must fail on a
# DLL that keeps one block per object: FaultyVistrel.dll, wrapping this
# build's Vistrel.dll, with VISTREL_FAULT=block-per-object. The test program,
# the DLL and its wrapper are copied into SCRATCH, where the wrapper finds
# the DLL beside itself.
# Usage: faulty-plugin-caught.sh WINE_RUN PROGRAM VISTREL_DLL FAULTY_DLL SCRATCH
set -uo pipefail
wine_run="$1"
program="$2"
vistrel_dll="$3"
faulty_dll="$4"
scratch="$5"
test_name=Endurance.EachCycleFreesExactlyWhatItAllocates
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$program" "$vistrel_dll" "$faulty_dll" "$scratch/" || exit 1
output="$(cd "$scratch" && VISTREL_FAULT=block-per-object VISTREL_ENDURANCE_PLUGIN="$(basename "$faulty_dll")" \
  "$wine_run" "$scratch/$(basename "$program")" --gtest_filter="$test_name" 2>&1)"
status=$?
# Told in other words than GoogleTest's, which the suite takes as a failure.
shown="$(sed 's/\[  FAILED  \]/[ failed ]/' <<<"$output")"
if [ "$status" -eq 0 ]; then
  printf '%s\n' "$shown" >&2
  echo "$test_name passed on a DLL that keeps a block per object" >&2
  exit 1
fi
counts="$(sed -n 's/^[0-9]* cycles: \([0-9]*\) allocations, \([0-9]*\) frees.*/\1 \2/p' <<<"$output")"
read -r allocations frees <<<"$counts"
if ! grep -q "^\[  FAILED  \] $test_name" <<<"$output" || [ -z "$counts" ] || [ "$allocations" -le "$frees" ]; then
  printf '%s\n' "$shown" >&2
  echo "$test_name ended with $status, but not on more allocations than frees" >&2
  exit 1
fi
echo "refused as it must be: $test_name failed on a DLL that keeps a block per object" \
  "($allocations allocations, $frees frees)"
