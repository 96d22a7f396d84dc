#!/usr/bin/env bash
# Installs what is missing, builds both architectures (build/ for 32-bit,
# build-x64/ for 64-bit) and runs every test of each under Wine, with a
# private X display for the real Direct3D 10 device. Extra arguments go to
# both ctest runs, e.g. scripts/test.sh -R rendering; arguments that select
# no test of either build fail the run. It ends with both suites' summaries,
# the 32-bit one and then the 64-bit one.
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
# The 32-bit suite is shown as it runs, the 64-bit one once both have ended.
# The 64-bit one runs in a process group of its own, which this script ends
# should it end first (an interrupt, a failure).
x64_suite=""
trap '[ -z "$x64_suite" ] || kill -- "-$x64_suite" 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
set -m
run_suite "$build64" "$@" </dev/null >"$build64/ctest.log" 2>&1 &
x64_suite=$!
set +m
status=0
run_suite "$build32" "$@" 2>&1 | tee "$build32/ctest.log" || status=$?
x64_status=0
wait "$x64_suite" || x64_status=$?
trap - EXIT
echo
echo "64-bit suite ($build64):"
cat "$build64/ctest.log"
echo
summary "32-bit suite ($build32)" "$build32/ctest.log" "$status"
summary "64-bit suite ($build64)" "$build64/ctest.log" "$x64_status"
[ "$x64_status" -eq 0 ] || status=$x64_status
exit "$status"
