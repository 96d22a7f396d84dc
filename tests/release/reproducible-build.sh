#!/usr/bin/env bash
# Proves the build reproducible in any environment: the files this suite's
# own builds ship (both architectures, installed) must equal, byte for byte,
# those of one more build of each architecture, made the way users make a
# release (scripts/build.sh, without tests and benchmarks) from a copy of the
# sources at a path of another length, in an environment that differs from
# the suite's wherever reproducible-builds practice (reprotest's variations)
# and this toolchain's tools say it may matter. A mismatch is shown with
# diffoscope. The comparison must also see a PDB that differs by one byte,
# which a tampered copy of the new build proves without building again.
# The new 32-bit build compiles the shaders in a prefix that shares the
# suite's drive C: (as scripts/with-wine-server.sh makes one), which saves
# making a prefix; the new 64-bit build takes the suite's shader files, as
# the suite's own 64-bit build does.
# With KEPT_TREE, the copy is made there, its builds in build/ and
# build-x64/ as scripts/test.sh makes them, and it is left in place when the
# check passes, for x86.shipping_scripts, which removes it.
# With the Microsoft-toolchain builds of the DLL too, the same holds for
# them: their copies are built the same way (VISTREL_TOOLCHAIN=msvc, into
# build-msvc/ and build-msvc-x64/). KEPT_TREE may be "" for none.
# Usage: reproducible-build.sh SOURCE_DIR SCRATCH_DIR X86_BUILD X64_BUILD [KEPT_TREE [MSVC_X86_BUILD MSVC_X64_BUILD]]
set -euo pipefail
source_dir="$1"
scratch="$2"
suite_x86="$3"
suite_x64="$4"
suite_msvc=("${@:6}")
# Longer than the sources' path, which holds the scratch folder.
tree="${5:-$scratch/sources-copied-to-a-longer-path}"
shipped=(Vistrel.dll Vistrel.pdb GeneralVertexShader.cso GeneralPixelShader.cso vistrel-view.exe vistrel-selftest.exe)

rm -rf "$scratch" "$tree"
mkdir -p "$scratch" "$tree"
trap 'rm -rf "$scratch" "$tree"' EXIT
cmake --install "$suite_x86" --prefix "$scratch/suite" >/dev/null
cmake --install "$suite_x64" --prefix "$scratch/suite" >/dev/null

(cd "$source_dir" && cp -R CMakeLists.txt cmake include resources samples scripts shaders src tools "$tree/")

# share_prefix SUITE_BUILD NEW_BUILD: the new build's Wine prefix, its own
# registry and the suite's drive C:, once the suite's prefix is made.
share_prefix() {
  local base="$1/wineprefix" prefix="$2/wineprefix" ready
  ready="$(find "$base" -maxdepth 1 -name '.ready-*' -print -quit 2>/dev/null)"
  [ -n "$ready" ] && [ -f "$base/system.reg" ] || return 0
  mkdir -p "$prefix"
  cp -p "$base"/*.reg "$base/.update-timestamp" "$ready" "$prefix/"
  cp -RP "$base/dosdevices" "$prefix/"
  ln -s "$base/drive_c" "$prefix/drive_c"
}
share_prefix "$suite_x86" "$tree/build"

# The new build's environment. Headers in CPATH and its kin stop the build if
# a compile reads them; a library folder, a linker argument or a compiler
# option from the environment changes the PDB or the image.
environment="$scratch/environment"
mkdir -p "$environment/include" "$environment/lib"
for header in windows.h winres.h cstdint; do
  echo '#error "a header from CPATH, C_INCLUDE_PATH or CPLUS_INCLUDE_PATH reached the build"' \
    >"$environment/include/$header"
done
case "$(umask)" in 0002) new_umask=0077 ;; *) new_umask=0002 ;; esac
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in C.UTF-8 | C.utf8) new_locale=C ;; *) new_locale=C.UTF-8 ;; esac
case "${TZ:-}" in Etc/GMT-14) new_tz=Etc/GMT+12 ;; *) new_tz=Etc/GMT-14 ;; esac
# Ninja's own choice is never one job.
case "${CMAKE_BUILD_PARALLEL_LEVEL:-}" in 1) new_jobs=3 ;; *) new_jobs=1 ;; esac
varied=(
  HOME="$scratch/no-such-home"
  TZ="$new_tz"
  LANG=fr_CH.UTF-8 LANGUAGE=fr_CH:fr
  CMAKE_BUILD_PARALLEL_LEVEL="$new_jobs"
  CPATH="$environment/include" C_INCLUDE_PATH="$environment/include"
  CPLUS_INCLUDE_PATH="$environment/include"
  LIBRARY_PATH="$environment/lib${LIBRARY_PATH:+:$LIBRARY_PATH}"
  COMPILER_PATH="$environment/lib" GCC_EXEC_PREFIX="$environment/lib/"
  CCC_OVERRIDE_OPTIONS="# +-g0"
  LINK=-timestamp:1 _LINK_=-timestamp:1 LIB="$environment/lib"
  CL=-DVISTREL_FROM_CL _CL_=-DVISTREL_FROM_CL INCLUDE="$environment/include" EXTERNAL_INCLUDE="$environment/include"
)
# A user's own CMAKE_CXX_FLAGS, here a macro nothing reads, must build and
# change nothing: they replace the toolchain's initial flags, which must not
# be where the toolchain keeps what it needs.
build_folder() {
  case "${TOOLCHAIN:-mingw}/$1" in
    mingw/x86) echo "$tree/build" ;; mingw/x64) echo "$tree/build-x64" ;;
    msvc/x86) echo "$tree/build-msvc" ;; msvc/x64) echo "$tree/build-msvc-x64" ;;
  esac
}
# The locale: all of it for the 64-bit build, which runs no Windows program;
# the 32-bit build compiles the shaders under Wine, which reads a file name
# in the locale's character set and cannot open the copy's path, whose letter
# beyond ASCII is two bytes of UTF-8, under a locale of ASCII (C): there
# every part but the character set.
locale_of() {
  case "$1" in
    x64) echo LC_ALL="$new_locale" ;;
    x86) echo LC_ALL= ; echo LC_CTYPE=C.UTF-8
         for category in LC_COLLATE LC_MESSAGES LC_NUMERIC LC_TIME LC_MONETARY; do echo "$category=$new_locale"; done ;;
  esac
}
build_arch() {
  local arch="$1" locale
  shift
  mapfile -t locale < <(locale_of "$arch")
  (umask "$new_umask"
   env "${varied[@]}" "${locale[@]}" VISTREL_ARCH="$arch" VISTREL_TOOLCHAIN="${TOOLCHAIN:-mingw}" \
     VISTREL_BUILD_DIR="$(build_folder "$arch")" "$tree/scripts/build.sh" \
     -DCMAKE_BUILD_TYPE=Release -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCHMARKS=OFF \
     -DCMAKE_CXX_FLAGS=-DVISTREL_MACRO_NOTHING_READS "$@") \
    >"$scratch/build-${TOOLCHAIN:-mingw}-$arch.log" 2>&1
}
# Side by side: the 64-bit build takes the suite's shader files, which the
# 32-bit one compiles again and compares.
build_arch x86 &
x86_build=$!
x64_status=0
build_arch x64 -DVISTREL_PREBUILT_SHADER_DIR="$suite_x86/bin" || x64_status=$?
msvc_status=0
if [ ${#suite_msvc[@]} -gt 0 ]; then
  for arch in x86 x64; do
    TOOLCHAIN=msvc build_arch "$arch" -DVISTREL_PREBUILT_SHADER_DIR="$suite_x86/bin" || msvc_status=$?
  done
fi
x86_status=0
wait "$x86_build" || x86_status=$?
for arch in x86 x64 msvc; do
  status_var="${arch}_status"
  [ "${!status_var}" -eq 0 ] && continue
  echo "building the copy for $arch failed:" >&2
  cat "$scratch"/build-*"$arch"*.log >&2
  exit 1
done
cmake --install "$tree/build" --prefix "$scratch/copy" >/dev/null
cmake --install "$tree/build-x64" --prefix "$scratch/copy" >/dev/null
if [ ${#suite_msvc[@]} -gt 0 ]; then
  for build in "${suite_msvc[@]}"; do cmake --install "$build" --prefix "$scratch/suite-msvc" >/dev/null; done
  for build in "$tree/build-msvc" "$tree/build-msvc-x64"; do cmake --install "$build" --prefix "$scratch/copy-msvc" >/dev/null; done
fi

first="$scratch/suite"
second="$scratch/copy"
status=0
for arch in x86 x64; do
  for file in "${shipped[@]}"; do
    [ -f "$first/$arch/bin/$file" ] || { echo "missing: $arch/bin/$file" >&2; status=1; }
  done
done

# compare_installs FIRST SECOND [--report]: every installed file (the import
# libraries, the CMake package and the header ship too) must be in both and
# hold the same bytes; --report shows each difference with diffoscope.
compare_installs() {
  local a="$1" b="$2" report="${3:-}" file result=0
  if ! diff <(cd "$a" && find . -type f | sort) <(cd "$b" && find . -type f | sort) >&2; then
    echo "the two builds installed different files" >&2
    result=1
  fi
  while read -r file; do
    [ -f "$b/$file" ] || continue
    if cmp -s "$a/$file" "$b/$file"; then
      echo "same bytes: $file"
      continue
    fi
    echo "differs: $file ($(cmp "$a/$file" "$b/$file" | sed 's/.*differ: //'), $(cmp -l "$a/$file" "$b/$file" 2>/dev/null | wc -l) bytes in all)" >&2
    result=1
    if [ "$report" = --report ] && command -v diffoscope >/dev/null; then
      timeout 120 diffoscope --no-progress --text - "$a/$file" "$b/$file" 2>&1 | head -n 80 >&2 || true
    fi
  done < <(cd "$a" && find . -type f | sort | sed 's|^\./||')
  return "$result"
}
compare_installs "$first" "$second" --report || status=1
if [ ${#suite_msvc[@]} -gt 0 ]; then
  compare_installs "$scratch/suite-msvc" "$scratch/copy-msvc" --report || status=1
  for arch in x86 x64; do
    [ -f "$scratch/suite-msvc/$arch/bin/Vistrel.dll" ] || { echo "missing: the Microsoft-toolchain $arch/bin/Vistrel.dll" >&2; status=1; }
  done
fi

# The image header's time: a hash of the content (/Brepro), not 0 and not the
# time of the link, so the same in both builds. The DLL's export table holds
# no time at all.
header_time() {
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((pe + 8)) -N4 "$1" | tr -d ' '
}
for arch in x86 x64; do
  case "$arch" in x86) objdump=i686-w64-mingw32-objdump ;; x64) objdump=x86_64-w64-mingw32-objdump ;; esac
  for file in "$first/$arch/bin/"*.dll "$first/$arch/bin/"*.exe ${suite_msvc:+"$scratch/suite-msvc/$arch/bin/Vistrel.dll"}; do
    name="$arch/bin/${file##*/}"
    copy="$second/$name"
    [ "${file#"$scratch/suite-msvc/"}" = "$file" ] || { copy="$scratch/copy-msvc/$name"; name="$name (Microsoft toolchain)"; }
    stamp="$(header_time "$file" || true)"
    other="$(header_time "$copy" 2>/dev/null || true)"
    if [ -z "$stamp" ] || [ "$stamp" = 0 ] || [ "$stamp" != "$other" ]; then
      echo "the header time of $name is not a hash the same in both builds: ${stamp:-none} and ${other:-none}" >&2
      status=1
    fi
    headers="$("$objdump" -p "$file")"
    grep -q '^Time/Date.*reproducible build file hash' <<<"$headers" ||
      { echo "$name has no reproducible-build entry in its debug directory (lld's /Brepro)" >&2; status=1; }
  done
  export_time="$("$objdump" -p "$first/$arch/bin/Vistrel.dll" | sed -n 's/^Time\/Date stamp[[:space:]]*//p' || true)"
  [ "$export_time" = 0 ] || { echo "link time in the export table of $arch/bin/Vistrel.dll: ${export_time:-none found}" >&2; status=1; }
done

# The negative control: the comparison run on a copy of the new build whose
# PDB has one byte inverted, in its middle, must fail and name that PDB.
flip_middle_byte() {
  local file="$1" offset byte
  offset=$(( $(stat -c %s "$file") / 2 ))
  byte=$(od -An -tu1 -j"$offset" -N1 "$file" | tr -d ' ')
  # shellcheck disable=SC2059
  printf "$(printf '\\%03o' $(( byte ^ 255 )))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
for arch in x86 x64; do
  tampered="$scratch/tampered-$arch"
  pdb="$arch/bin/Vistrel.pdb"
  cp -al "$second" "$tampered"
  # Its own copy of the PDB: the others stay links to the new build's files.
  cp --remove-destination "$second/$pdb" "$tampered/$pdb"
  flip_middle_byte "$tampered/$pdb"
  if compare_installs "$first" "$tampered" >"$scratch/control.log" 2>&1 ||
     ! grep -q "^differs: $pdb " "$scratch/control.log"; then
    echo "the comparison did not catch a $pdb that differs by one byte:" >&2
    cat "$scratch/control.log" >&2
    status=1
  fi
  rm -rf "$tampered"
done

if [ "$status" -eq 0 ]; then
  if [ -n "${5:-}" ]; then
    share_prefix "$suite_x64" "$tree/build-x64"
    trap 'rm -rf "$scratch"' EXIT
  fi
  echo "the suite's builds${suite_msvc:+ (the Microsoft-toolchain DLLs too)} and a build from a copy at another path, in another environment, are byte-identical, their image times hashes of their content; a PDB one byte off is caught"
fi
exit "$status"
