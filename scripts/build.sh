#!/usr/bin/env bash
# Configures and builds everything for one architecture, cross-building with
# MinGW-w64 on Linux: VISTREL_ARCH=x86 (the default) into build/, x64 into
# build-x64/. VISTREL_BUILD_DIR picks another folder.
# VISTREL_TOOLCHAIN=msvc builds Vistrel.dll alone with Microsoft's options
# (clang-cl and lld-link, cmake/ClangCl.cmake) into build-msvc/ or
# build-msvc-x64/, taking the shaders of the MinGW build of the same
# architecture (built first when it is not there yet), or those of the
# folder -DVISTREL_PREBUILT_SHADER_DIR=... names.
# Usage: scripts/build.sh [extra cmake configure arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${VISTREL_ARCH:-x86}"
case "$arch" in
  x86) toolchain=i686-w64-mingw32; msvc_toolchain=i686-pc-windows-msvc; suffix="" ;;
  x64) toolchain=x86_64-w64-mingw32; msvc_toolchain=x86_64-pc-windows-msvc; suffix="-x64" ;;
  *) echo "build.sh: VISTREL_ARCH must be x86 or x64, not \"$arch\"" >&2; exit 1 ;;
esac
case "${VISTREL_TOOLCHAIN:-mingw}" in
  mingw) default_build="$root/build$suffix" ;;
  msvc)
    toolchain=$msvc_toolchain
    default_build="$root/build-msvc$suffix"
    case " $* " in
      *" -DVISTREL_PREBUILT_SHADER_DIR="*) ;;  # the caller names the shaders' folder
      *)
        mingw_build="$root/build$suffix"
        if [ ! -f "$mingw_build/bin/GeneralPixelShader.cso" ]; then
          VISTREL_TOOLCHAIN=mingw VISTREL_BUILD_DIR="$mingw_build" "$0"
        fi
        set -- -DVISTREL_PREBUILT_SHADER_DIR="$mingw_build/bin" "$@" ;;
    esac ;;
  *) echo "build.sh: VISTREL_TOOLCHAIN must be mingw or msvc, not \"$VISTREL_TOOLCHAIN\"" >&2; exit 1 ;;
esac
build="${VISTREL_BUILD_DIR:-$default_build}"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$toolchain.cmake" "$@" >/dev/null
cmake --build "$build"
