#!/usr/bin/env bash
# Installs what is missing, builds both architectures (build/ for 32-bit,
# build-x64/ for 64-bit) and runs every test of each under Wine, with a
# private X display for the real Direct3D 10 device. Extra arguments go to
# both ctest runs, e.g. scripts/test.sh -R rendering.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build32="$root/build"
build64="$root/build-x64"
"$root/scripts/setup.sh"
# Each build knows the other's DLL, which its hosts must refuse to load.
VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$build32" "$root/scripts/build.sh" \
  -DVISTREL_OTHER_ARCH_BIN="$build64/bin"
# The shader byte code is the same for both: the 64-bit build takes the
# 32-bit build's files instead of compiling them again.
VISTREL_ARCH=x64 VISTREL_BUILD_DIR="$build64" "$root/scripts/build.sh" \
  -DVISTREL_PREBUILT_SHADER_DIR="$build32/bin" -DVISTREL_OTHER_ARCH_BIN="$build32/bin"

# One test of Windows programs at a time within each architecture: Wine 8's
# wineserver can crash, and its Direct3D can hang, when many Windows programs
# start and end at once. The checks that start few of them (the release
# checks, the GCC check) run beside those. The two architectures have a Wine
# server and a display each and run side by side. A test that failed is
# tried again.
run_suite() {
  "$root/scripts/with-display.sh" "$1" \
    ctest --test-dir "$1" --output-on-failure --repeat until-pass:2 -j 2 "${@:2}"
}
run_suite "$build64" "$@" > "$build64/ctest.log" 2>&1 &
x64_suite=$!
status=0
run_suite "$build32" "$@" || status=$?
x64_status=0
wait "$x64_suite" || x64_status=$?
echo
echo "64-bit suite ($build64):"
cat "$build64/ctest.log"
[ "$x64_status" -eq 0 ] || status=$x64_status
exit "$status"
