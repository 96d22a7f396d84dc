#!/usr/bin/env bash
# Makes the release package with scripts/package.sh from the suite's own two
# builds into SCRATCH_DIR; x86.reproducible_build proves their shipped files
# the same as a release build's.
# With two more builds, the Microsoft-toolchain DLLs', their package.
# Usage: make-package.sh SOURCE_DIR SCRATCH_DIR X86_BUILD X64_BUILD [MSVC_X86_BUILD MSVC_X64_BUILD]
set -euo pipefail
source_dir="$1"
scratch="$2"
rm -rf "$scratch"
if [ $# -ge 6 ]; then
  "$source_dir/scripts/package.sh" --from-builds "$3" "$4" --msvc-builds "$5" "$6" "$scratch"
else
  "$source_dir/scripts/package.sh" --from-builds "$3" "$4" "$scratch"
fi
