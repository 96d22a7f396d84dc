#!/usr/bin/env bash
# Proves the build reproducible: two copies of the sources, at paths of
# different lengths, each build the shipped files for both architectures in a
# build folder inside the copy, and both must install the same bytes. The
# 32-bit builds compile the shaders under Wine, each in its own prefix; the
# 64-bit builds take their own tree's shader files.
# Usage: reproducible-build.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir="$1"
scratch="$2"
trees=("$scratch/a" "$scratch/bbbbbbbbbbbbbbbb")
shipped=(Vistrel.dll GeneralVertexShader.cso GeneralPixelShader.cso vistrel-view.exe)

clean_up() {
  for tree in "${trees[@]}"; do
    [ -d "$tree/build-x86/wineprefix" ] || continue
    WINEPREFIX="$tree/build-x86/wineprefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$tree/build-x86/wineprefix" wineserver -w 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap clean_up EXIT
rm -rf "$scratch"
mkdir -p "$scratch"

# build_tree TREE: copies what a build of the shipped targets reads (no
# tests, no benchmarks), builds both architectures and installs them into
# TREE/install.
build_tree() {
  local tree="$1"
  mkdir -p "$tree"
  (cd "$source_dir" && cp -R CMakeLists.txt cmake include resources scripts shaders src tools "$tree/")
  build_arch "$tree" x86
  build_arch "$tree" x64 -DVISTREL_PREBUILT_SHADER_DIR="$tree/build-x86/bin"
}

build_arch() {
  local tree="$1" arch="$2"
  shift 2
  local build="$tree/build-$arch"
  # The tree's own build script, so that the build is the one users run.
  VISTREL_ARCH="$arch" VISTREL_BUILD_DIR="$build" "$tree/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=Release -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCHMARKS=OFF "$@"
  cmake --install "$build" --prefix "$tree/install"
}

# The two trees build side by side: while one waits on Wine making its
# prefix, the other compiles.
pids=()
for tree in "${trees[@]}"; do
  build_tree "$tree" > "$tree.log" 2>&1 &
  pids+=($!)
done
built=1
for i in "${!trees[@]}"; do
  wait "${pids[$i]}" && continue
  echo "building ${trees[$i]} failed:" >&2
  cat "${trees[$i]}.log" >&2
  built=0
done
[ "$built" -eq 1 ] || exit 1

first="${trees[0]}/install"
second="${trees[1]}/install"
status=0
for arch in x86 x64; do
  for file in "${shipped[@]}"; do
    [ -f "$first/$arch/bin/$file" ] || { echo "missing: $arch/bin/$file" >&2; status=1; }
  done
done
# Every installed file, not only the four: the import library and the header
# ship in the package too.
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
[ "$status" -eq 0 ] && echo "the two builds are byte-identical and hold no link time"
exit "$status"
