#!/usr/bin/env bash
# Fuzzes the viewer's own readers of a file's bytes (the checks of each format's
# structure, the EXIF orientation, the TIFF directories, the RLE bitmap decoder:
# tools/vistrel-view/FileHeaders.cpp, TiffStructure.cpp, RleBitmap.cpp)
# with libFuzzer, built natively with clang 16 and ASan and UBSan
# (tests/fuzz/HeaderFuzzer.cpp). A long run starts from the seed corpus in
# tests/fuzz/corpus, keeps what it finds new in FOLDER/corpus and writes any
# crashing input to FOLDER/findings; --replay runs the seed corpus once, as the
# test suite does.
# Usage: scripts/fuzz.sh [--seconds N (600)] [--jobs N (4)] [FOLDER (build-fuzz)]
#        scripts/fuzz.sh --replay [FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=600
jobs=4
replay=false
folder="$root/build-fuzz"
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --replay) replay=true ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 1 ;;
    *) folder="$1" ;;
  esac
  shift
done
mkdir -p "$folder"
fuzzer="$folder/header_fuzzer"
viewer="$root/tools/vistrel-view"
sources=("$viewer/FileBytes.cpp" "$viewer/FileHeaders.cpp" "$viewer/TiffStructure.cpp" "$viewer/RleBitmap.cpp"
         "$root/tests/fuzz/HeaderFuzzer.cpp")
headers=("$viewer/FileBytes.h" "$viewer/FileHeaders.h" "$viewer/TiffStructure.h" "$viewer/RleBitmap.h")
build=false
[ -x "$fuzzer" ] || build=true
for file in "${sources[@]}" "${headers[@]}"; do [ "$file" -ot "$fuzzer" ] || build=true; done
if $build; then
  clang++-16 -std=c++17 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$viewer" "${sources[@]}" -o "$fuzzer.new"
  mv "$fuzzer.new" "$fuzzer"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
if $replay; then
  # -runs=0 with files: each input once, no mutation.
  exec "$fuzzer" -runs=0 "$root"/tests/fuzz/corpus/*
fi
mkdir -p "$folder/corpus" "$folder/findings"
exec "$fuzzer" -fork="$jobs" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$folder/findings/" \
  "$folder/corpus" "$root/tests/fuzz/corpus"
