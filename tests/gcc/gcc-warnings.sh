#!/usr/bin/env bash
# Compiles every source of the DLL with MinGW-w64 GCC, syntax only, with the
# project's warnings as errors: the code stays free of warnings under a
# second compiler, not only under the clang that builds it.
# Usage: gcc-warnings.sh GXX SOURCE_DIR "DEFINE;DEFINE..."
set -euo pipefail
gxx="$1"
source_dir="$2"
IFS=';' read -r -a definitions <<<"$3"
flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror -msse2 -mfpmath=sse -ffp-contract=off
       "${definitions[@]/#/-D}" -I"$source_dir/include" -I"$source_dir/src")
status=0
count=0
while IFS= read -r -d '' file; do
  "$gxx" "${flags[@]}" "$file" || { echo "GCC warns on ${file#"$source_dir"/}" >&2; status=1; }
  count=$((count + 1))
done < <(find "$source_dir/src" -name '*.cpp' -print0 | sort -z)
[ "$count" -gt 0 ] || { echo "no sources under $source_dir/src" >&2; exit 1; }
[ "$status" -eq 0 ] && echo "$count sources compile without a warning under $("$gxx" -dumpfullversion) ($gxx)"
exit "$status"
