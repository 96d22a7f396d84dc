#!/usr/bin/env bash
# Installs this build (and the other architecture's, when given) into a fresh
# prefix and builds the consumer project against its CMake package with this
# build's toolchain: a version newer than the installed one must fail at
# configure time; the version installed must configure, build, copy the DLL
# of this architecture and the shader files beside the consumer, and the
# consumer must draw a frame under Wine. A toolchain that sets
# CMAKE_FIND_ROOT_PATH_MODE_PACKAGE to ONLY must not find it through
# CMAKE_PREFIX_PATH, and must through Vistrel_DIR, as the host guide says.
# Usage: consumer-test.sh SCRATCH TOOLCHAIN_FILE WINE_RUN PROJECT_DIR BUILD [OTHER_BUILD]
set -euo pipefail
scratch="$1"
toolchain="$2"
wine_run="$3"
project="$4"
build="$5"
other_build="${6:-}"
rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/install"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -z "$other_build" ] || cmake --install "$other_build" --prefix "$prefix" >/dev/null
consumer="$scratch/consumer"
configure() {
  cmake -S "$project" -B "${into:-$consumer}" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release "$@"
}

# Packages only under the toolchain's root: CMAKE_PREFIX_PATH is searched
# there too, where no Vistrel lies; Vistrel_DIR is taken as it is.
if log="$(into="$scratch/root-only" configure -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY 2>&1)"; then
  echo "CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY found the package through CMAKE_PREFIX_PATH: the host guide is out of date" >&2
  exit 1
fi
grep -q 'Could not find a package configuration file provided by "Vistrel"' <<<"$log" \
  || { echo "with CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY the configure failed otherwise:" >&2; echo "$log" >&2; exit 1; }
rm -rf "$scratch/root-only"
into="$scratch/root-only" configure -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DVistrel_DIR="$prefix/cmake" >/dev/null \
  || { echo "Vistrel_DIR did not find the package with CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY" >&2; exit 1; }
echo "with CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY: not found through CMAKE_PREFIX_PATH, found through Vistrel_DIR"

if log="$(configure -DVISTREL_WANTED_VERSION=0.0.2 2>&1)"; then
  echo "find_package(Vistrel 0.0.2) was accepted by an install of $(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")/\1/p' "$prefix/cmake/VistrelConfigVersion.cmake")" >&2
  exit 1
fi
grep -q 'version: 0\.0\.1\.0' <<<"$log" || { echo "the refusal of 0.0.2 does not name the installed version:" >&2; echo "$log" >&2; exit 1; }
echo "find_package(Vistrel 0.0.2) refused: the install is 0.0.1.0"

configure -DVISTREL_WANTED_VERSION=0.0.1 >/dev/null
cmake --build "$consumer" >/dev/null
for file in Vistrel.dll GeneralVertexShader.cso GeneralPixelShader.cso; do
  cmp -s "$consumer/$file" "$build/bin/$file" || { echo "$file beside the consumer is not this build's" >&2; exit 1; }
done
echo "Vistrel.dll and both shader files copied beside the consumer"
(cd "$consumer" && "$wine_run" consumer.exe)
