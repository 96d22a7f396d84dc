#!/usr/bin/env bash
# Makes the release package with scripts/package.sh into SCRATCH_DIR, with
# its builds in SCRATCH_DIR too; leaves only the zip behind.
# Usage: make-package.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir="$1"
scratch="$2"
clean_up() {
  WINEPREFIX="$scratch/build-x86/wineprefix" wineserver -k 2>/dev/null || true
  rm -rf "$scratch/build-x86" "$scratch/build-x64"
}
trap clean_up EXIT
rm -rf "$scratch"
VISTREL_PACKAGE_BUILD_DIR="$scratch/build" "$source_dir/scripts/package.sh" "$scratch"
