#!/usr/bin/env bash
# Installs everything the build, the tests and the viewer need on Debian 12.
# Idempotent: when every package is already there it only checks and exits.
set -euo pipefail

packages=(
  cmake ninja-build
  # The build writes the DLL's PE checksum, and the hardening test reads its
  # headers, with Python.
  python3
  # The 32-bit and the 64-bit cross compilers.
  g++-mingw-w64-i686 mingw-w64-i686-dev
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
  # Wine for both kinds of program; Direct3D on Mesa's OpenGL and on Mesa's
  # Vulkan software driver, lavapipe, for both.
  wine wine32:i386 wine64
  xvfb libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386
  libgl1-mesa-dri libgl1 libglx-mesa0
  mesa-vulkan-drivers:i386 libvulkan1:i386
  mesa-vulkan-drivers:amd64 libvulkan1:amd64
  # clang 16 and lld 16 build the DLLs with PDB symbols; llvm 16 has
  # llvm-dlltool, llvm-symbolizer and llvm-pdbutil.
  clang lld clang-16 lld-16 llvm-16
  # clang-cl 16, which builds the DLL with Microsoft's options (cmake/ClangCl.cmake).
  clang-tools-16
  # libFuzzer and the sanitizers' runtimes, for the native fuzzing of the
  # viewer's header readers (scripts/fuzz.sh).
  libclang-rt-16-dev
  # Takes LLVM's FrameData out of the 32-bit PDB files, which Wine's debugger misreads.
  python3
  # Real input and screenshots for the window tests.
  xdotool x11-apps
  # view.sh finds the viewer's process to hand an interrupt on to (pgrep, ps).
  procps
  # Signing the release package (openssl checks the certificate and makes
  # the signing test's; strace records the command lines signing runs), and
  # the reproducible-builds tools that compare two builds made under
  # different environments.
  osslsigncode openssl strace reprotest diffoscope-minimal
  googletest
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
