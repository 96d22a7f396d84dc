#!/usr/bin/env bash
# Checks a release package: exactly the expected files, every one of them in
# SHA256SUMS with the right sum, each architecture's programs and import
# library in its own folder, and the interface header of the sources.
# Usage: package-contents.sh PACKAGE_ZIP SOURCE_HEADER
set -euo pipefail
zip="$1"
header="$2"
name="$(basename "$zip" .zip)"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
package="$unpacked/$name"
status=0
fail() { echo "$*" >&2; status=1; }

expected_files() {
  printf '%s\n' README.txt SHA256SUMS include/RenderingPipelinePlugin.h
  for arch in x86 x64; do
    printf "$arch/%s\n" bin/GeneralPixelShader.cso bin/GeneralVertexShader.cso bin/Vistrel.dll \
      bin/vistrel-view.exe lib/Vistrel.dll.a
  done
}
files_in() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }
listed=$(cd "$unpacked" && find . -mindepth 1 -maxdepth 1 -printf '%P\n')
[ "$listed" = "$name" ] || fail "the zip should hold one folder, $name, not: $listed"
diff <(expected_files | LC_ALL=C sort) <(files_in "$package") >&2 || fail "the package holds other files than expected"

# SHA256SUMS names every other file, once, and each sum holds.
diff <(files_in "$package" | grep -vx SHA256SUMS) <(sed 's/^[0-9a-f]\{64\}  //' "$package/SHA256SUMS" | LC_ALL=C sort) >&2 \
  || fail "SHA256SUMS does not list exactly the other files"
(cd "$package" && sha256sum --check --strict --quiet SHA256SUMS) >&2 || fail "a sum in SHA256SUMS does not match"

# Each program in its architecture's folder: the PE header's machine field
# (i386 0x14c, AMD64 0x8664), and the import library's object format.
pe_machine() {
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  [ "$(od -An -c -j"$pe" -N4 "$1" | tr -d ' ')" = 'PE\0\0' ] || { echo "not a PE image"; return; }
  od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' '
}
for arch in x86 x64; do
  case "$arch" in
    x86) machine=014c; objdump=i686-w64-mingw32-objdump; format=pe-i386 ;;
    x64) machine=8664; objdump=x86_64-w64-mingw32-objdump; format=pe-x86-64 ;;
  esac
  for program in Vistrel.dll vistrel-view.exe; do
    found="$(pe_machine "$package/$arch/bin/$program" || true)"
    [ "$found" = "$machine" ] || fail "$arch/bin/$program: machine $found, expected $machine"
  done
  formats="$("$objdump" -f "$package/$arch/lib/Vistrel.dll.a" 2>&1 | sed -n 's/.*file format //p' | sort -u || true)"
  [ "$formats" = "$format" ] || fail "$arch/lib/Vistrel.dll.a: object format ${formats:-unreadable}, expected $format"
done

# The README tells hosts the shader files are the same for both.
for shader in GeneralVertexShader.cso GeneralPixelShader.cso; do
  cmp -s "$package/x86/bin/$shader" "$package/x64/bin/$shader" || fail "$shader differs between x86/ and x64/"
done
cmp -s "$package/include/RenderingPipelinePlugin.h" "$header" || fail "include/RenderingPipelinePlugin.h is not the sources' header"

[ "$status" -eq 0 ] && echo "$name.zip: $(files_in "$package" | wc -l) files as expected, sums and architectures correct"
exit "$status"
