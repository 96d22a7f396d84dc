#!/usr/bin/env bash
# Makes the release package Vistrel-<version>-win32.zip (signed:
# Vistrel-<version>-win32-signed.zip, so that the unsigned one stays): builds both
# architectures (release, without tests and benchmarks) in folders of their
# own, installs both into one folder (x86/, x64/, include/, cmake/), adds
# README.txt and SHA256SUMS, zips it and prints the zip's path. The version is
# that of project() in CMakeLists.txt, as the builds' CMake package has it.
# Usage: scripts/package.sh [--from-builds X86_BUILD X64_BUILD]
#          [--toolchain mingw|msvc] [--msvc-builds MSVC_X86_BUILD MSVC_X64_BUILD]
#          [--sign-with CERT.pfx [--timestamp-url URL]] [OUTPUT_DIR]
#   (default OUTPUT_DIR: build-package/)
# The builds go to build-package-x86/ and build-package-x64/, or to
# <dir>-x86/ and <dir>-x64/ with VISTREL_PACKAGE_BUILD_DIR=<dir>.
# --from-builds packages two existing release builds instead of building: the
# 32-bit one first, then the 64-bit one; builds that do not hold everything
# README.txt lists are refused.
# --toolchain msvc ships Vistrel.dll, its PDB and its import library as
# Microsoft's options build them (VISTREL_TOOLCHAIN=msvc scripts/build.sh,
# into <dir>-msvc-x86/ and <dir>-msvc-x64/), beside the MinGW builds'
# programs; --msvc-builds takes two existing such builds instead. The
# package's README says which toolchain made the DLL.
# --sign-with signs every .dll and .exe in <arch>/bin/ (scripts/sign-package.sh)
# before the sums are written; the certificate's password comes from the
# environment variable VISTREL_SIGN_PASSWORD only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build32=""
build64=""
certificate=""
timestamp_url=""
toolchain=mingw
msvc32=""
msvc64=""
while [ $# -gt 0 ]; do
  case "$1" in
    --toolchain)
      [ $# -ge 2 ] && { [ "$2" = mingw ] || [ "$2" = msvc ]; } ||
        { echo "package.sh: --toolchain takes mingw or msvc" >&2; exit 1; }
      toolchain="$2"
      shift 2 ;;
    --msvc-builds)
      [ $# -ge 3 ] || { echo "package.sh: --msvc-builds needs the x86 and the x64 build folder" >&2; exit 1; }
      msvc32="$(realpath "$2")"
      msvc64="$(realpath "$3")"
      toolchain=msvc
      shift 3 ;;
    --from-builds)
      [ $# -ge 3 ] || { echo "package.sh: --from-builds needs the x86 and the x64 build folder" >&2; exit 1; }
      build32="$(realpath "$2")"
      build64="$(realpath "$3")"
      [ "$build32" != "$build64" ] || { echo "package.sh: --from-builds names $build32 twice; it takes the x86 build, then the x64 one" >&2; exit 1; }
      shift 3 ;;
    --sign-with)
      [ $# -ge 2 ] || { echo "package.sh: --sign-with needs a PKCS#12 (.pfx) file" >&2; exit 1; }
      certificate="$(realpath -m -- "$2")"
      shift 2 ;;
    --timestamp-url)
      [ $# -ge 2 ] || { echo "package.sh: --timestamp-url needs a URL" >&2; exit 1; }
      timestamp_url="$2"
      shift 2 ;;
    --) shift; break ;;
    -*) echo "package.sh: unknown option $1" >&2; exit 1 ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || { echo "package.sh: one output folder at most, not: $*" >&2; exit 1; }
output="$(realpath -m "${1:-$root/build-package}")"
if [ -n "$timestamp_url" ] && [ -z "$certificate" ]; then
  echo "package.sh: --timestamp-url needs --sign-with" >&2
  exit 1
fi
# The signer takes the password on its standard input; checked before any
# build, so that a wrong one costs nothing.
if [ -n "$certificate" ]; then
  "$root/scripts/sign-package.sh" --check "$certificate" || exit 2
fi

if [ -z "$build32" ]; then
  builds="$(realpath -m "${VISTREL_PACKAGE_BUILD_DIR:-$root/build-package}")"
  build32="$builds-x86"
  build64="$builds-x64"
  # The builds report on stderr; stdout carries only the zip's path.
  release=(-DCMAKE_BUILD_TYPE=Release -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCHMARKS=OFF)
  VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$build32" "$root/scripts/build.sh" "${release[@]}" >&2
  # The shaders ran through this build's Wine; its server is not needed anymore.
  WINEPREFIX="$build32/wineprefix" wineserver -k 2>/dev/null || true
  # Shader byte code is the same for both: the 64-bit build takes these files.
  VISTREL_ARCH=x64 VISTREL_BUILD_DIR="$build64" "$root/scripts/build.sh" "${release[@]}" \
    -DVISTREL_PREBUILT_SHADER_DIR="$build32/bin" >&2
fi

if [ "$toolchain" = msvc ] && [ -z "$msvc32" ]; then
  builds="$(realpath -m "${VISTREL_PACKAGE_BUILD_DIR:-$root/build-package}")"
  msvc32="$builds-msvc-x86"
  msvc64="$builds-msvc-x64"
  VISTREL_TOOLCHAIN=msvc VISTREL_ARCH=x86 VISTREL_BUILD_DIR="$msvc32" "$root/scripts/build.sh" \
    -DVISTREL_PREBUILT_SHADER_DIR="$build32/bin" >&2
  VISTREL_TOOLCHAIN=msvc VISTREL_ARCH=x64 VISTREL_BUILD_DIR="$msvc64" "$root/scripts/build.sh" \
    -DVISTREL_PREBUILT_SHADER_DIR="$build32/bin" >&2
fi

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
# Each build installs into the folder of its own architecture, which tells
# a build of the wrong one.
install_build() {
  local build="$1" arch="$2" bits="$3"
  cmake --install "$build" --prefix "$staging/install" >/dev/null
  if [ ! -d "$staging/install/$arch" ]; then
    echo "package.sh: $build is not a $bits build (it installs no $arch/ folder);" \
         "--from-builds takes the x86 build, then the x64 one" >&2
    exit 1
  fi
}
install_build "$build32" x86 32-bit
install_build "$build64" x64 64-bit
# Everything README.txt below names, from both builds.
missing=()
for file in include/RenderingPipelinePlugin.h cmake/VistrelConfig.cmake cmake/VistrelConfigVersion.cmake; do
  [ -f "$staging/install/$file" ] || missing+=("$file")
done
for arch in x86 x64; do
  for file in bin/Vistrel.dll bin/Vistrel.pdb bin/GeneralVertexShader.cso bin/GeneralPixelShader.cso \
              bin/vistrel-view.exe bin/vistrel-selftest.exe lib/Vistrel.lib lib/Vistrel.dll.a; do
    [ -f "$staging/install/$arch/$file" ] || missing+=("$arch/$file")
  done
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "package.sh: the builds lack what the package's README.txt lists: ${missing[*]}" >&2
  exit 1
fi
# The Microsoft-toolchain DLLs, their PDBs and import libraries over the
# MinGW ones; the shaders, header and CMake package are the same bytes from
# either.
toolchain_text="with clang 16 and lld 16 for MinGW-w64, as are the programs beside it"
if [ "$toolchain" = msvc ]; then
  install_build "$msvc32" x86 32-bit
  install_build "$msvc64" x64 64-bit
  toolchain_text="with Microsoft's command-line options (clang-cl 16 and lld-link 16);
the programs beside it with clang 16 for MinGW-w64"
fi
version="$(sed -n 's/^set(PACKAGE_VERSION "\([0-9.]*\)")$/\1/p' "$staging/install/cmake/VistrelConfigVersion.cmake")"
if [ -z "$version" ]; then
  echo "package.sh: the builds' CMake package names no version" >&2
  exit 1
fi
name="Vistrel-$version-win32"
package="$staging/$name"
mv "$staging/install" "$package"

cat > "$package/README.txt" <<EOF
Vistrel $version, a rendering plug-in for Direct3D 10 hosts on Windows

Vistrel.dll is built $toolchain_text.

x86/bin/      the 32-bit build: Vistrel.dll, its symbols Vistrel.pdb,
              GeneralVertexShader.cso, GeneralPixelShader.cso,
              vistrel-view.exe, the reference host, and
              vistrel-selftest.exe, the check of the plug-in on this machine
x64/bin/      the same for 64-bit hosts
x86/lib/, x64/lib/
              import libraries, for linking against the DLL instead of
              loading it with LoadLibrary: Vistrel.lib for Microsoft's
              linker (and lld-link), Vistrel.dll.a for MinGW-w64's (the
              same file under the name each linker looks for)
include/      RenderingPipelinePlugin.h, the interface for developers of a
              host; it documents every operation
cmake/        the CMake package: find_package(Vistrel $version CONFIG REQUIRED)
              with this folder's parent in CMAKE_PREFIX_PATH gives the
              target Vistrel::Vistrel and vistrel_copy_runtime(<target>)
SHA256SUMS    the SHA-256 sum of every other file (sha256sum -c SHA256SUMS,
              or certutil -hashfile FILE SHA256 on Windows)

Installing into a host
----------------------
Copy three files into the folder that holds the host's executable (.exe):

  Vistrel.dll              from x86/bin/ for a 32-bit host,
                           from x64/bin/ for a 64-bit host
  GeneralVertexShader.cso  (the same in x86/bin/ and x64/bin/)
  GeneralPixelShader.cso

The DLL must match the host's bitness: a 32-bit program cannot load a
64-bit DLL, nor the other way round. The plug-in reads both .cso files from
the host executable's folder each time the host initialises it. It imports
nothing but KERNEL32.dll and msvcrt.dll, both part of Windows; it does not
load Direct3D itself, but draws with the device the host hands it.
Vistrel.pdb need not be installed; keep it to read crash dumps and to debug
the plug-in in Visual Studio or WinDbg, which find it beside the DLL or
through the symbol path.

Telling the host's bitness
--------------------------
- Task Manager, Details tab: the "Platform" column (right-click a column
  header, "Select columns") reads "32 bit" or "64 bit" while the host runs.
- dumpbin /headers HOST.exe (Visual Studio) shows "14C machine (x86)" for
  32-bit or "8664 machine (x64)" for 64-bit.
- In a hex viewer, the two bytes after "PE" and two zero bytes in HOST.exe
  are 4C 01 for 32-bit and 64 86 for 64-bit.

Trying it
---------
vistrel-view.exe, beside its DLL and shader files, shows an image through
the plug-in: "vistrel-view IMAGE" in a window (drag to pan, wheel to zoom),
"vistrel-view IMAGE --out FRAME.png" headless; "vistrel-view --help" lists
the options.

Checking the plug-in on your machine
------------------------------------
vistrel-selftest.exe checks the plug-in on this machine's Direct3D 10
devices, as a host uses it, drawing every frame through the DLL beside it
and comparing it pixel by pixel with where the image belongs: the factory,
Initialize (again after a device change), fit, zoom, drag and the pan's
limit, every render-target and source format a host may use (sRGB, 10-bit,
11-11-10, 16- and 32-bit float and HDR sources, BC1 to BC3), a
multisampled target, a swap chain, two objects on one device and two
devices on two threads, reference counts, no allocation per frame, and
memory over 10,000 frames. Run it from x86/bin/ or x64/bin/, whichever
matches your host's bitness, on a machine with the graphics adapters and
drivers your users have:

  vistrel-selftest --adapter all --report selftest.json

"--adapter all" runs on every adapter in turn, then on WARP ("--quick"
draws fewer frames in the long checks). Under Wine on a software renderer,
on 2 cores, one adapter and WARP took 10 to 14 seconds, and 4 with
"--quick"; your adapters and drivers take their own. It prints one line per check,
"ok", "FAIL" with what differed, or "unsupported" for a format or sample
count the device lacks (not a failure), and exits 0 when every check that
ran passed, 1 when one failed, 2 when nothing could run. Please send
selftest.json back with any report: it names Windows' version, each
adapter, its IDs and driver version, and every check's result.
EOF

if [ -n "$certificate" ]; then
  "$root/scripts/sign-package.sh" "$certificate" "$timestamp_url" "$package" || exit 2
fi

# Sums of every file but this list itself, by path within the package.
(cd "$package" && find . -type f ! -name SHA256SUMS -printf '%P\0' | LC_ALL=C sort -z \
  | xargs -0 sha256sum > SHA256SUMS)

# Zipped beside the package, then moved: a zip of this name in OUTPUT_DIR is
# always a whole one. The signed package has a name of its own, so that it
# never replaces the unsigned one, nor the other way round; each replaces
# only an earlier package of its own kind.
zip="$name.zip"
[ -z "$certificate" ] || zip="$name-signed.zip"
(cd "$staging" && cmake -E tar cf "$staging/$zip" --format=zip "$name")
mkdir -p "$output"
mv -f "$staging/$zip" "$output/$zip"
echo "$output/$zip"
