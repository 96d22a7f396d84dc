#!/usr/bin/env bash
# Installs the build into a fresh folder and runs the installed
# vistrel-selftest there with --quick, as a vendor runs it from the package:
# it must pass (exit 0), and its report must parse and hold every check
# (check-report.py). Its own output is shown only when something is wrong.
# DLL_FOLDER holds the Vistrel.dll (and Vistrel.pdb) to install instead of
# the build's own: another toolchain's build of it.
# Usage: installed-selftest.sh SCRATCH BUILD ARCH WINE_RUN EXPECTED_CHECKS [DLL_FOLDER]
set -euo pipefail
scratch="$1"
build="$2"
arch="$3"
wine_run="$4"
expected="$5"
dll_folder="${6:-}"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/install" >/dev/null
if [ -n "$dll_folder" ]; then
  cp "$dll_folder/Vistrel.dll" "$dll_folder/Vistrel.pdb" "$scratch/install/$arch/bin/"
fi
status=0
"$wine_run" "$scratch/install/$arch/bin/vistrel-selftest.exe" --quick --report "$scratch/report.json" \
  >"$scratch/console.txt" 2>"$scratch/errors.txt" || status=$?
if [ "$status" -ne 0 ] || ! python3 "$here/check-report.py" "$scratch/report.json" "$scratch/console.txt" "$expected"; then
  echo "the installed vistrel-selftest exited with $status; it printed:" >&2
  cat "$scratch/console.txt" "$scratch/errors.txt" >&2
  exit 1
fi
