#!/usr/bin/env bash
# The shipping scripts run from a clone whose path holds a space and a letter
# beyond ASCII: the copy of the sources that x86.reproducible_build made and
# built there, its builds in build/ and build-x64/ (release builds, as
# scripts/package.sh makes them), with every file written into a folder of
# such a name too.
# - demo.sh writes the README's frame, refuses a file of the user's in the way
#   (leaving it as it was, and saying how to render one's own image),
#   replaces it with --overwrite, and then replaces its own frame again;
# - view.sh hands the viewer's message back with the Linux path;
# - package.sh packages the two builds (package-contents.sh checks the
#   zip), and refuses one build twice, two 32-bit builds, the builds swapped
#   and a build that lacks what README.txt lists, leaving no zip;
# - package.sh --sign-with writes the signed package beside the unsigned one,
#   which stays as it was;
# - test.sh builds both, runs both suites (small test files written here:
#   a Windows program each, one failing 64-bit test) and ends with both
#   summaries, the 32-bit one first; a -R that selects nothing fails.
# The clone is removed however this ends.
# Usage: shipping-scripts.sh SOURCE_DIR CLONE SUITE_X86_BUILD
set -uo pipefail
source_dir="$1"
clone="$(realpath -m "$2")"
suite_x86="$(realpath -m "$3")"
trap 'rm -rf "$clone"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ ! -f "$clone/build/CMakeCache.txt" ] || [ ! -f "$clone/build-x64/CMakeCache.txt" ]; then
  echo "no builds in $clone: x86.reproducible_build makes them" >&2
  exit 1
fi
work="$clone/files ü"
mkdir -p "$work/tmp"
# The scripts' staging folders land here, where leftovers show.
export TMPDIR="$work/tmp"
cd "$work" || exit 1
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
# expect NAME STATUS COMMAND...: runs the command with its output in
# NAME.out and NAME.err, and wants that exit status.
expect() {
  local name="$1" expected="$2" got=0
  shift 2
  "$@" >"$work/$name.out" 2>"$work/$name.err" || got=$?
  if [ "$got" -ne "$expected" ]; then
    fail "$name: exit status $got, expected $expected:"
    cat "$work/$name.out" "$work/$name.err" >&2
    return 1
  fi
}
said() { grep -qF -- "$2" "$work/$1.err" || { fail "$1: no message \"$2\":"; cat "$work/$1.err" >&2; }; }
no_leftovers() { [ -z "$(ls -A "$TMPDIR")" ] || fail "$1 left behind $(ls -A "$TMPDIR" | tr '\n' ' ')"; }
sample_frame="$source_dir/docs/sample-frame.png"

# The demo.
demo="$clone/scripts/demo.sh"
expect demo 0 "$demo" && { cmp -s "$clone/build/sample-frame.png" "$sample_frame" \
  || fail "the demo's frame is not the README's picture"; }
echo "a picture of mine" >"my photo ü.png"
cp "my photo ü.png" mine.copy
for refused in 'my photo ü.png' 'other.png --out=my photo ü.png'; do
  case "$refused" in
    other.png*) expect demo-refused 1 "$demo" other.png "--out=my photo ü.png" ;;
    *) expect demo-refused 1 "$demo" "my photo ü.png" ;;
  esac && said demo-refused "scripts/view.sh IMAGE --out FILE"
  cmp -s "my photo ü.png" mine.copy || fail "demo.sh $refused replaced the user's file"
  [ ! -e other.png ] || fail "demo.sh $refused wrote other.png"
done
expect demo-overwrite 0 "$demo" --overwrite "my photo ü.png" && { cmp -s "my photo ü.png" "$sample_frame" \
  || fail "demo.sh --overwrite did not write the frame"; }
expect demo-again 0 "$demo" "my photo ü.png" --zoom 2 && { ! cmp -s "my photo ü.png" "$sample_frame" \
  || fail "demo.sh did not replace its own frame"; }

# The viewer's message names the image by its Linux path.
expect view 2 "$clone/scripts/view.sh" "$work/missing ü.png" --out "$work/frame ü.png" \
  && said view "image $work/missing ü.png does not exist"
[ ! -e "$work/frame ü.png" ] || fail "view.sh wrote a frame of a missing image"

# The package.
package_sh="$clone/scripts/package.sh"
expect package 0 "$package_sh" --from-builds "$clone/build" "$clone/build-x64" "$work/package ü"
zip="$(cat "$work/package.out")"
case "$zip" in
  "$work/package ü/Vistrel-"*-win32.zip) ;;
  *) fail "package.sh wrote \"$zip\", expected $work/package ü/Vistrel-<version>-win32.zip" ;;
esac
"$source_dir/tests/release/package-contents.sh" "$zip" "$clone/build/include/RenderingPipelinePlugin.h" >&2 \
  || fail "the package's contents"
no_leftovers package.sh

# Builds package.sh must refuse: CASE | WHAT stderr SAYS | X86_BUILD | X64_BUILD.
mkdir "$work/only a DLL"
printf 'file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/x64/bin" TYPE FILE FILES [=[%s]=])\n' \
  "$clone/build-x64/bin/Vistrel.dll" >"$work/only a DLL/cmake_install.cmake"
refusals=(
  "one build twice|names $clone/build twice|$clone/build|$clone/build"
  "two 32-bit builds|$suite_x86 is not a 64-bit build|$clone/build|$suite_x86"
  "the builds swapped|$clone/build-x64 is not a 32-bit build|$clone/build-x64|$clone/build"
  "a 64-bit build that installs only its DLL|lack what the package's README.txt lists: x64/bin/Vistrel.pdb|$clone/build|$work/only a DLL"
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r case message x86 x64 <<<"$refusal"
  expect refused 1 "$package_sh" --from-builds "$x86" "$x64" "$work/refused ü" && said refused "$message"
  [ ! -e "$work/refused ü" ] || fail "$case: wrote $(find "$work/refused ü" | tr '\n' ' ')"
  no_leftovers "$case"
done

# The signed package, beside the unsigned one.
VISTREL_SIGN_PASSWORD="$(openssl rand -hex 16)"
export VISTREL_SIGN_PASSWORD
source "$source_dir/tests/release/test-certificate.sh"
make_test_certificate "$work/key ü.pem" "$work/cert ü.pem" "$work/cert ü.pfx"
cp "$zip" unsigned.copy
if expect signed 0 "$package_sh" --from-builds "$clone/build" "$clone/build-x64" --sign-with "$work/cert ü.pfx" "$work/package ü"; then
  signed="$(cat "$work/signed.out")"
  [ "$signed" = "${zip%.zip}-signed.zip" ] || fail "package.sh --sign-with wrote \"$signed\", expected ${zip%.zip}-signed.zip"
  cmp -s "$zip" unsigned.copy || fail "signing replaced or changed the unsigned $zip"
  "$source_dir/tests/release/package-contents.sh" "$signed" "$clone/build/include/RenderingPipelinePlugin.h" >&2 \
    || fail "the signed package's contents"
  mkdir "$work/signed ü" && (cd "$work/signed ü" && cmake -E tar xf "$signed")
  osslsigncode verify -CAfile "$work/cert ü.pem" -in "$work/signed ü/$(basename "$zip" .zip)/x86/bin/Vistrel.dll" >/dev/null 2>&1 \
    || fail "the signed package's x86/bin/Vistrel.dll does not verify"
fi
no_leftovers "package.sh --sign-with"

# The test command. Its builds have no tests (release builds); these files
# give each a test that runs a Windows program from the clone, and the 64-bit
# one a test that fails.
ctest_file() {
  local build="$1" arch="$2"
  printf 'add_test([=[%s.clone_probe]=] [=[%s]=] [=[%s]=] --help)\n' "$arch" "$build/wine-run" "$build/bin/vistrel-selftest.exe"
  printf 'set_tests_properties([=[%s.clone_probe]=] PROPERTIES PASS_REGULAR_EXPRESSION [=[Exit codes:]=])\n' "$arch"
}
ctest_file "$clone/build" x86 >"$clone/build/CTestTestfile.cmake"
{ ctest_file "$clone/build-x64" x64; echo 'add_test([=[x64.clone_probe_failing]=] sh -c [=[exit 3]=])'; } \
  >"$clone/build-x64/CTestTestfile.cmake"
if expect test-sh 8 "$clone/scripts/test.sh"; then
  # The 64-bit suite's output, then both summaries, the 32-bit one first,
  # the 64-bit one last, naming its failed test.
  line_of() { grep -nxF -- "$1" "$work/test-sh.out" | tail -n 1 | cut -d: -f1; }
  x64_output="$(line_of "64-bit suite ($clone/build-x64):")"
  x86_summary="$(line_of "32-bit suite ($clone/build): 100% tests passed, 0 tests failed out of 1")"
  x64_summary="$(line_of "64-bit suite ($clone/build-x64): 50% tests passed, 1 tests failed out of 2")"
  failed="$(grep -n 'x64.clone_probe_failing (Failed)' "$work/test-sh.out" | tail -n 1 | cut -d: -f1)"
  if [ -z "$x64_output" ] || [ -z "$x86_summary" ] || [ -z "$x64_summary" ] || [ -z "$failed" ] ||
     [ "$x64_output" -ge "$x86_summary" ] || [ "$x86_summary" -ge "$x64_summary" ] || [ "$x64_summary" -ge "$failed" ] ||
     [ "$(tail -n 1 "$work/test-sh.out")" != "  Errors while running CTest" ]; then
    fail "test.sh should end with the 64-bit suite's output, then the 32-bit summary, then the 64-bit one:"
    tail -n 30 "$work/test-sh.out" >&2
  fi
fi
unset VISTREL_SIGN_PASSWORD
expect test-sh-typo 1 "$clone/scripts/test.sh" -R no_such_test && said test-sh-typo "no test of either build matches"
no_leftovers test.sh

[ "$status" -eq 0 ] && echo "shipping scripts from \"$clone\": demo, view, package, sign and test as their documents say"
exit "$status"
