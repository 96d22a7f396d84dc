#!/usr/bin/env bash
# Checks a release package: exactly the expected files, every one of them in
# SHA256SUMS with the right sum, each architecture's programs, symbols and
# import libraries in its own folder, the CMake package, and the interface
# header the builds made from the sources.
# With a toolchain (mingw, msvc) and the two DLLs it built, the README must
# name that toolchain and the package ship those DLLs.
# Usage: package-contents.sh PACKAGE_ZIP BUILD_HEADER [TOOLCHAIN X86_DLL X64_DLL]
set -euo pipefail
zip="$1"
header="$2"
toolchain="${3:-}"
# The signed package's zip has the name of the unsigned one's folder, and -signed.
name="$(basename "$zip" .zip)"
name="${name%-signed}"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
package="$unpacked/$name"
status=0
fail() { echo "$*" >&2; status=1; }

expected_files() {
  printf '%s\n' README.txt SHA256SUMS include/RenderingPipelinePlugin.h \
    cmake/VistrelConfig.cmake cmake/VistrelConfigVersion.cmake
  for arch in x86 x64; do
    printf "$arch/%s\n" bin/GeneralPixelShader.cso bin/GeneralVertexShader.cso bin/Vistrel.dll \
      bin/Vistrel.pdb bin/vistrel-selftest.exe bin/vistrel-view.exe lib/Vistrel.dll.a lib/Vistrel.lib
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
    x86) machine=014c; objdump=i686-w64-mingw32-objdump; format=i386
         msvc_symbols="_CreateConverterObject __imp__CreateConverterObject" ;;
    x64) machine=8664; objdump=x86_64-w64-mingw32-objdump; format=x86-64
         msvc_symbols="CreateConverterObject __imp_CreateConverterObject" ;;
  esac
  for program in Vistrel.dll vistrel-view.exe vistrel-selftest.exe; do
    found="$(pe_machine "$package/$arch/bin/$program" || true)"
    [ "$found" = "$machine" ] || fail "$arch/bin/$program: machine $found, expected $machine"
  done
  # Its members are objects (pe-) and import descriptors (pei-) of one machine.
  formats="$("$objdump" -f "$package/$arch/lib/Vistrel.dll.a" 2>&1 | sed -n 's/.*file format pei*-//p' | sort -u || true)"
  [ "$formats" = "$format" ] || fail "$arch/lib/Vistrel.dll.a: object format ${formats:-unreadable}, expected $format"
  # Microsoft's import library: the import of this architecture's name (the
  # 32-bit C name has a leading underscore).
  symbols="$(llvm-nm-16 "$package/$arch/lib/Vistrel.lib" 2>&1 | sed -n 's/^ *[0-9a-f]* T //p' | sort | tr '\n' ' ')"
  [ "$symbols" = "$msvc_symbols " ] || fail "$arch/lib/Vistrel.lib defines ${symbols:-nothing readable}, expected $msvc_symbols"
  # The PDB belongs to the DLL beside it.
  [ "$(llvm-readobj-16 --coff-debug-directory "$package/$arch/bin/Vistrel.dll" | sed -n 's/^ *PDBFileName: //p')" = Vistrel.pdb ] \
    || fail "$arch/bin/Vistrel.dll does not name Vistrel.pdb"
done

# The README tells hosts the shader files are the same for both.
for shader in GeneralVertexShader.cso GeneralPixelShader.cso; do
  cmp -s "$package/x86/bin/$shader" "$package/x64/bin/$shader" || fail "$shader differs between x86/ and x64/"
done
cmp -s "$package/include/RenderingPipelinePlugin.h" "$header" || fail "include/RenderingPipelinePlugin.h is not the build's header"

if [ -n "$toolchain" ]; then
  case "$toolchain" in
    msvc) built="Vistrel.dll is built with Microsoft's command-line options (clang-cl 16 and lld-link 16);" ;;
    *) built="Vistrel.dll is built with clang 16 and lld 16 for MinGW-w64, as are the programs beside it." ;;
  esac
  grep -qxF "$built" "$package/README.txt" || fail "README.txt does not say: $built"
  cmp -s "$package/x86/bin/Vistrel.dll" "$4" || fail "x86/bin/Vistrel.dll is not $4"
  cmp -s "$package/x64/bin/Vistrel.dll" "$5" || fail "x64/bin/Vistrel.dll is not $5"
fi

[ "$status" -eq 0 ] && echo "$name.zip: $(files_in "$package" | wc -l) files as expected, sums and architectures correct"
exit "$status"
