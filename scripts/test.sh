#!/usr/bin/env bash
# Installs what is missing, builds both architectures (build/ for 32-bit,
# build-x64/ for 64-bit, and Vistrel.dll with Microsoft's options in
# build-msvc/ and build-msvc-x64/) and runs every test of each under Wine, with a
# private X display for the real Direct3D 10 device. Extra arguments go to
# both ctest runs, e.g. scripts/test.sh -R rendering; arguments that select
# no test of either build fail the run. It ends with both suites' summaries,
# the 32-bit one and then the 64-bit one.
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
# How many tests the arguments select in a build (ctest -N lists them), or
# ctest's own complaint and a failure.
selected() {
  local listing
  listing="$(ctest --test-dir "$1" -N "${@:2}" 2>&1)" || true
  if ! grep -q '^Total Tests: [0-9]*$' <<<"$listing"; then
    printf '%s\n' "$listing" >&2
    echo "test.sh: ctest cannot list the tests of $1 with the arguments: $*" >&2
    exit 1
  fi
  sed -n 's/^Total Tests: \([0-9]*\)$/\1/p' <<<"$listing"
}
x86_tests="$(selected "$build32" "$@")"
x64_tests="$(selected "$build64" "$@")"
if [ "$x86_tests" -eq 0 ] && [ "$x64_tests" -eq 0 ]; then
  echo "test.sh: no test of either build matches the arguments: $*" >&2
  echo "  \"ctest --test-dir build -N\" (and build-x64) lists the tests." >&2
  exit 1
fi

# ctest's summary: from its "% tests passed" line to the end of its output.
summary() {
  if grep -q '% tests passed' "$2"; then
    LABEL="$1" awk '/% tests passed/ { found = 1; print ENVIRON["LABEL"] ": " $0; next }
                    found && NF { print "  " $0 }' "$2"
  else
    echo "$1: no summary; the suite ended with status $3 (its output is above)"
  fi
}
# The 32-bit suite is shown as it runs, the others once all have ended: the
# 64-bit one, and each build's tests against the Microsoft-toolchain DLL
# (ctest label msvc), which run beside the rest on a display and Wine server
# of their own. Each runs in a process group of its own, which this script
# ends should it end first (an interrupt, a failure).
beside=()
trap 'for group in "${beside[@]}"; do kill -- "-$group" 2>/dev/null || true; done' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
set -m
run_suite "$build64" -LE msvc "$@" </dev/null >"$build64/ctest.log" 2>&1 &
beside+=($!)
run_suite "$build32" -L msvc "$@" </dev/null >"$build32/ctest-msvc.log" 2>&1 &
beside+=($!)
run_suite "$build64" -L msvc "$@" </dev/null >"$build64/ctest-msvc.log" 2>&1 &
beside+=($!)
set +m
x86_status=0
run_suite "$build32" -LE msvc "$@" 2>&1 | tee "$build32/ctest.log" || x86_status=$?
status=$x86_status
statuses=()
for group in "${beside[@]}"; do
  group_status=0
  wait "$group" || group_status=$?
  statuses+=("$group_status")
  [ "$group_status" -eq 0 ] || status=$group_status
done
trap - EXIT
names=("64-bit suite ($build64)" "32-bit suite against the Microsoft-toolchain DLL ($build32)"
       "64-bit suite against the Microsoft-toolchain DLL ($build64)")
logs=("$build64/ctest.log" "$build32/ctest-msvc.log" "$build64/ctest-msvc.log")
for i in 0 1 2; do
  echo
  echo "${names[$i]}:"
  cat "${logs[$i]}"
done
# The summaries: those against the Microsoft-toolchain DLL, then the
# 32-bit and the 64-bit suite's, last.
echo
for i in 1 2; do
  if grep -q '^No tests were found' "${logs[$i]}"; then
    echo "${names[$i]}: no test selected"
  else
    summary "${names[$i]}" "${logs[$i]}" "${statuses[$i]}"
  fi
done
summary "32-bit suite ($build32)" "$build32/ctest.log" "$x86_status"
summary "${names[0]}" "${logs[0]}" "${statuses[0]}"
exit "$status"
