#!/usr/bin/env bash
# Installs what is missing, builds both architectures (build/ for 32-bit,
# build-x64/ for 64-bit, and Vistrel.dll with Microsoft's options in
# build-msvc/ and build-msvc-x64/) and runs every test of each under Wine, with a
# private X display for the real Direct3D 10 device. Extra arguments go to
# both ctest runs, e.g. scripts/test.sh -R rendering.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build32="$root/build"
build64="$root/build-x64"
msvc32="$root/build-msvc"
msvc64="$root/build-msvc-x64"
"$root/scripts/setup.sh"
# The Microsoft-toolchain DLLs (VISTREL_TOOLCHAIN=msvc scripts/build.sh),
# made beside the 32-bit build with one job: every test that loads the DLL
# runs against them too. Their shaders are the 32-bit build's, copied once
# it has made them.
build_msvc_dll() {
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$2.cmake" \
    -DVISTREL_PREBUILT_SHADER_DIR="$build32/bin" >/dev/null
  cmake --build "$1" --target Vistrel -j 1 >/dev/null
}
# In a process group of its own, which the trap ends with all its compiles.
set -m
(build_msvc_dll "$msvc32" i686-pc-windows-msvc && build_msvc_dll "$msvc64" x86_64-pc-windows-msvc) &
msvc_build=$!
set +m
trap 'kill -- -"$msvc_build" 2>/dev/null || true' EXIT
# Each build knows the other's DLL, which its hosts must refuse to load.
VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$build32" "$root/scripts/build.sh" \
  -DVISTREL_OTHER_ARCH_BIN="$build64/bin" -DVISTREL_MSVC_BIN="$msvc32/bin" \
  -DVISTREL_OTHER_ARCH_MSVC_BIN="$msvc64/bin"
wait "$msvc_build"
trap - EXIT
# The shader byte code is the same for both: the 64-bit build takes the
# 32-bit build's files instead of compiling them again.
VISTREL_ARCH=x64 VISTREL_BUILD_DIR="$build64" "$root/scripts/build.sh" \
  -DVISTREL_PREBUILT_SHADER_DIR="$build32/bin" -DVISTREL_OTHER_ARCH_BIN="$build32/bin" \
  -DVISTREL_MSVC_BIN="$msvc64/bin"
cmake --build "$msvc32" >/dev/null
cmake --build "$msvc64" >/dev/null

# One test of Windows programs at a time within each architecture: Wine 8's
# wineserver can crash, and its Direct3D can hang, when many Windows programs
# start and end at once. The checks that start few of them (the release
# checks, the GCC check) run beside those. The two architectures have a Wine
# server and a display each and run side by side, and so do the tests of
# each against the Microsoft-toolchain DLL (ctest label msvc), on a server
# and display of their own. A test that failed is tried again.
run_suite() {
  "$root/scripts/with-display.sh" "$1" \
    ctest --test-dir "$1" --output-on-failure --repeat until-pass:2 -j 2 "${@:2}"
}
run_suite "$build64" -LE msvc "$@" > "$build64/ctest.log" 2>&1 &
x64_suite=$!
run_suite "$build64" -L msvc "$@" > "$build64/ctest-msvc.log" 2>&1 &
x64_msvc_suite=$!
run_suite "$build32" -L msvc "$@" > "$build32/ctest-msvc.log" 2>&1 &
x86_msvc_suite=$!
status=0
run_suite "$build32" -LE msvc "$@" || status=$?
for suite in x64_suite x64_msvc_suite x86_msvc_suite; do
  suite_status=0
  wait "${!suite}" || suite_status=$?
  [ "$suite_status" -eq 0 ] || status=$suite_status
done
for log in "$build32/ctest-msvc.log:32-bit suite against the Microsoft-toolchain DLL" \
           "$build64/ctest.log:64-bit suite" \
           "$build64/ctest-msvc.log:64-bit suite against the Microsoft-toolchain DLL"; do
  echo
  echo "${log#*:} (${log%%:*}):"
  cat "${log%%:*}"
done
exit "$status"
