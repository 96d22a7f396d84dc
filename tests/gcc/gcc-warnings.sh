#!/usr/bin/env bash
# Compiles every source of the DLL with MinGW-w64 GCC, syntax only, with the
# project's warnings as errors: the code stays free of warnings under a
# second compiler, not only under the clang that builds it.
# First, as a negative control, the script runs itself on control/, whose one
# source has a warning (an unused variable): that run must fail on it, or the
# check could not fail at all.
# Usage: gcc-warnings.sh GXX SOURCE_DIR INCLUDE_DIR "DEFINE;DEFINE..."
set -euo pipefail
gxx="$1"
source_dir="$2"
include_dir="$3"
IFS=';' read -r -a definitions <<<"$4"

if [ -z "${VISTREL_GCC_WARNINGS_CONTROL_RUN:-}" ]; then
  control_dir="$(cd "$(dirname "$0")" && pwd)/control"
  if control_output="$(VISTREL_GCC_WARNINGS_CONTROL_RUN=1 "$0" "$gxx" "$control_dir" "$include_dir" "$4" 2>&1)"; then
    echo "negative control: the check passed $control_dir, whose source has a warning:" >&2
    echo "$control_output" >&2
    exit 1
  fi
  if ! grep -q -- '-Werror=unused-variable' <<<"$control_output" ||
     ! grep -q 'GCC warns on src/UnusedVariable.cpp' <<<"$control_output"; then
    echo "negative control: the check failed on $control_dir, but not for its unused variable:" >&2
    echo "$control_output" >&2
    exit 1
  fi
  echo "negative control: the check fails on control/src/UnusedVariable.cpp's unused variable, as it must"
fi

flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror -msse2 -mfpmath=sse -ffp-contract=off
       "${definitions[@]/#/-D}" -I"$include_dir" -I"$source_dir/src")
status=0
count=0
while IFS= read -r -d '' file; do
  "$gxx" "${flags[@]}" "$file" || { echo "GCC warns on ${file#"$source_dir"/}" >&2; status=1; }
  count=$((count + 1))
done < <(find "$source_dir/src" -name '*.cpp' -print0 | sort -z)
[ "$count" -gt 0 ] || { echo "no sources under $source_dir/src" >&2; exit 1; }
[ "$status" -eq 0 ] && echo "$count sources compile without a warning under $("$gxx" -dumpfullversion) ($gxx)"
exit "$status"
