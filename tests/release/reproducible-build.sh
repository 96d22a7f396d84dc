#!/usr/bin/env bash
# Proves the build reproducible: the files this suite's own builds ship (both
# architectures, installed) must equal, byte for byte, those of one more
# build of a copy of the sources at a path of another length, made the way
# users make a release (scripts/build.sh, without tests and benchmarks). The
# new 32-bit build compiles the shaders in the suite's Wine prefix, which
# saves making a prefix; the new 64-bit build takes the suite's shader files,
# as the suite's own 64-bit build does.
# Usage: reproducible-build.sh SOURCE_DIR SCRATCH_DIR X86_BUILD X64_BUILD
set -euo pipefail
source_dir="$1"
scratch="$2"
suite_x86="$3"
suite_x64="$4"
# Longer than the sources' path, which holds the scratch folder.
tree="$scratch/sources-copied-to-a-longer-path"
shipped=(Vistrel.dll Vistrel.pdb GeneralVertexShader.cso GeneralPixelShader.cso vistrel-view.exe vistrel-selftest.exe)

rm -rf "$scratch"
mkdir -p "$tree"
trap 'rm -rf "$scratch"' EXIT
cmake --install "$suite_x86" --prefix "$scratch/suite" >/dev/null
cmake --install "$suite_x64" --prefix "$scratch/suite" >/dev/null

(cd "$source_dir" && cp -R CMakeLists.txt cmake include resources scripts shaders src tools "$tree/")
build_arch() {
  local arch="$1"
  shift
  VISTREL_ARCH="$arch" VISTREL_BUILD_DIR="$tree/build-$arch" "$tree/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=Release -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCHMARKS=OFF "$@" \
    >"$scratch/build-$arch.log" 2>&1
}
# Side by side: the 64-bit build takes the suite's shader files, which the
# 32-bit one compiles again and compares.
build_arch x86 -DVISTREL_WINEPREFIX="$(sed -n 's/^VISTREL_WINEPREFIX:PATH=//p' "$suite_x86/CMakeCache.txt")" &
x86_build=$!
x64_status=0
build_arch x64 -DVISTREL_PREBUILT_SHADER_DIR="$suite_x86/bin" || x64_status=$?
x86_status=0
wait "$x86_build" || x86_status=$?
for arch in x86 x64; do
  status_var="${arch}_status"
  [ "${!status_var}" -eq 0 ] && continue
  echo "building the copy for $arch failed:" >&2
  cat "$scratch/build-$arch.log" >&2
  exit 1
done
cmake --install "$tree/build-x86" --prefix "$scratch/copy" >/dev/null
cmake --install "$tree/build-x64" --prefix "$scratch/copy" >/dev/null

first="$scratch/suite"
second="$scratch/copy"
status=0
for arch in x86 x64; do
  for file in "${shipped[@]}"; do
    [ -f "$first/$arch/bin/$file" ] || { echo "missing: $arch/bin/$file" >&2; status=1; }
  done
done
# Every installed file: the import libraries, the CMake package and the
# header ship too.
if ! diff <(cd "$first" && find . -type f | sort) <(cd "$second" && find . -type f | sort) >&2; then
  echo "the two builds installed different files" >&2
  status=1
fi
while read -r file; do
  [ -f "$second/$file" ] || continue
  if cmp -s "$first/$file" "$second/$file"; then
    echo "same bytes: $file"
  else
    echo "differs: $file ($(cmp "$first/$file" "$second/$file" | sed 's/.*differ: //'), $(cmp -l "$first/$file" "$second/$file" 2>/dev/null | wc -l) bytes in all)" >&2
    status=1
  fi
done < <(cd "$first" && find . -type f | sort | sed 's|^\./||')

# Two links within the same second would write the same time: the time
# fields themselves must hold none, the image header's and the DLL's export
# table's.
header_time() {
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((pe + 8)) -N4 "$1" | tr -d ' '
}
for arch in x86 x64; do
  case "$arch" in x86) objdump=i686-w64-mingw32-objdump ;; x64) objdump=x86_64-w64-mingw32-objdump ;; esac
  for file in "$first/$arch/bin/"*.dll "$first/$arch/bin/"*.exe; do
    stamp="$(header_time "$file" || true)"
    [ "$stamp" = 0 ] || { echo "link time in the header of $arch/bin/${file##*/}: $stamp" >&2; status=1; }
  done
  export_time="$("$objdump" -p "$first/$arch/bin/Vistrel.dll" | sed -n 's/^Time\/Date stamp[[:space:]]*//p' || true)"
  [ "$export_time" = 0 ] || { echo "link time in the export table of $arch/bin/Vistrel.dll: ${export_time:-none found}" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "the suite's builds and a build from a copy at another path are byte-identical and hold no link time"
exit "$status"
