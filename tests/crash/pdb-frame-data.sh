#!/usr/bin/env bash
# Runs cmake/pdb-without-frame-data.py on a copy of each kind of 32-bit PDB
# lld-link writes, and checks what Wine's debugger and every other reader
# depend on: the DBI stream then names an empty FrameData stream, the same
# stream where there was one and a new last stream where there was none;
# every other stream keeps its number and size; the GUID, the age, the
# symbols and the lines are unchanged; and a second run changes no byte.
# Usage: pdb-frame-data.sh PYTHON SCRIPT WITH_RECORDS.pdb NO_STREAM.pdb
set -euo pipefail
python="$1"
script="$2"
with_records="$3"
no_stream="$4"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "$*" >&2; status=1; }

streams() { llvm-pdbutil-16 dump --streams "$1" | grep -E '^ *Stream +[0-9]+ '; }
frame_data() { streams "$1" | grep 'New FPO Data' || true; }
number() { sed -n 's/^ *Stream *\([0-9]*\) .*/\1/p'; }
# What readers take from the file besides the frame data.
contents() {
  llvm-pdbutil-16 dump --summary "$1" | grep -E '^ *(GUID|Age):'
  llvm-pdbutil-16 dump --publics --symbols --l --il --files "$1" | grep -v '^ *$'
}

# check NAME INPUT EXPECTED_INPUT: EXPECTED_INPUT is what the fixture must
# be, "records" or "none", for the case to test what it names.
check() {
  local name="$1" input="$2" kind="$3" pdb="$scratch/$1.pdb" before after expected
  before="$(frame_data "$input")"
  case "$kind/$before" in
    records/*"New FPO Data"*) [[ "$before" != *"(    0 bytes)"* ]] || { fail "$name: the fixture's FrameData is empty"; return; }
      expected="$(number <<<"$before")" ;;
    none/) expected="$(streams "$input" | wc -l)" ;;
    *) fail "$name: the fixture is not a PDB with $kind FrameData: ${before:-no stream}"; return ;;
  esac
  cp "$input" "$pdb"
  "$python" "$script" "$pdb" || { fail "$name: the script failed"; return; }
  after="$(frame_data "$pdb")"
  grep -qE "^ *Stream +$expected \( *0 bytes\): \[New FPO Data\]$" <<<"$after" ||
    fail "$name: expected an empty FrameData stream $expected, got: ${after:-none}"
  [ "$(streams "$input" | grep -v 'New FPO Data')" = "$(streams "$pdb" | grep -v 'New FPO Data')" ] ||
    fail "$name: other streams changed: $(diff <(streams "$input") <(streams "$pdb") | grep '^[<>]' | head -n 4)"
  [ "$(contents "$input")" = "$(contents "$pdb")" ] ||
    fail "$name: identity, symbols or lines changed: $(diff <(contents "$input") <(contents "$pdb") | grep '^[<>]' | head -n 4)"
  cp "$pdb" "$pdb.first"
  "$python" "$script" "$pdb" && cmp -s "$pdb" "$pdb.first" || fail "$name: a second run changed the file"
  [ "$status" -ne 0 ] || echo "$name: $(sed 's/^ *//' <<<"$after")"
}

check with-records "$with_records" records
check no-stream "$no_stream" none
exit "$status"
