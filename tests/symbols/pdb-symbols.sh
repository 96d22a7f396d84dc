#!/usr/bin/env bash
# Checks that Vistrel.pdb, beside Vistrel.dll, is the DLL's: the DLL names
# it without a folder, with the PDB's own GUID and age, and carries no DWARF
# of its own; and that with it llvm-symbolizer turns the export and every
# entry of the plug-in object's table of virtual functions, as a host finds
# them in the loaded DLL, into the function's name and the line of the source
# that defines it. Neither file may name the folders the build ran in.
# Usage: pdb-symbols.sh DLL SOURCE_DIR BUILD_DIR PDB_SOURCE_ROOT WINE_RUN ENTRY_ADDRESSES_EXE
set -euo pipefail
dll="$1"
source_dir="$2"
build_dir="$3"
pdb_root="$4"
addresses_file="$(mktemp)"
trap 'rm -f "$addresses_file"' EXIT
(cd "$(dirname "$6")" && "$5" "$6") >"$addresses_file"
pdb="$(dirname "$dll")/Vistrel.pdb"
status=0
fail() { echo "$*" >&2; status=1; }
[ -f "$pdb" ] || { echo "no Vistrel.pdb beside $dll" >&2; exit 1; }

# The CodeView record of the DLL's debug directory.
debug_directory="$(llvm-readobj-16 --coff-debug-directory "$dll")"
pdb_name="$(sed -n 's/^ *PDBFileName: //p' <<<"$debug_directory")"
[ "$pdb_name" = Vistrel.pdb ] || fail "the DLL names its PDB \"$pdb_name\", not Vistrel.pdb"
# The record stores the GUID's first three fields little-endian.
read -r -a b < <(sed -n 's/^ *PDBGUID: (\(.*\))/\1/p' <<<"$debug_directory")
dll_guid="${b[3]}${b[2]}${b[1]}${b[0]}-${b[5]}${b[4]}-${b[7]}${b[6]}-${b[8]}${b[9]}-${b[10]}${b[11]}${b[12]}${b[13]}${b[14]}${b[15]}"
dll_age="$(sed -n 's/^ *PDBAge: //p' <<<"$debug_directory")"
summary="$(llvm-pdbutil-16 dump --summary "$pdb")"
pdb_guid="$(sed -n 's/^ *GUID: {\(.*\)}/\1/p' <<<"$summary")"
pdb_age="$(sed -n 's/^ *Age: //p' <<<"$summary")"
[ -n "$pdb_guid" ] && [ "$dll_guid" = "$pdb_guid" ] || fail "GUID: the DLL wants {$dll_guid}, the PDB is {$pdb_guid}"
[ -n "$pdb_age" ] && [ "$dll_age" = "$pdb_age" ] || fail "age: the DLL wants $dll_age, the PDB is $pdb_age"

dwarf="$(llvm-readobj-16 --sections "$dll" | sed -n 's/^ *Name: \(\.debug[^ ]*\).*/\1/p' | tr '\n' ' ')"
[ -z "$dwarf" ] || fail "the DLL keeps DWARF sections: $dwarf"

for folder in "$(realpath "$source_dir")" "$(realpath "$build_dir")"; do
  for file in "$dll" "$pdb"; do
    if grep -qaF "$folder" "$file" || strings -el "$file" | grep -qF "$folder"; then
      fail "$(basename "$file") names the build's folder $folder"
    fi
  done
done

# symbolize VA NAME DEFINITION: the function at VA is NAME, and the line it
# names in the sources ends the signature that DEFINITION begins.
symbolize() {
  local address="$1" name="$2" definition="$3"
  local answer function location file line text
  answer="$(llvm-symbolizer-16 --obj="$dll" --functions=linkage --demangle "$address")"
  function="$(sed -n 1p <<<"$answer")"
  location="$(sed -n 2p <<<"$answer")"
  file="${location%:*:*}"
  line="${location%:*}"
  line="${line##*:}"
  case "$function" in
    "$name"|"$name("*) ;;
    *) fail "$address: \"$function\", expected $name"; return ;;
  esac
  [ "${file#"$pdb_root"\\}" != "$file" ] || { fail "$address ($name): source $file is not under $pdb_root"; return; }
  file="$source_dir/$(tr '\\' / <<<"${file#"$pdb_root"\\}")"
  # A signature over several lines has its last line, the brace, named.
  text="$(sed -n "$((line > 3 ? line - 3 : 1)),${line}p" "$file" 2>/dev/null | tr '\n' ' ' || true)"
  case "$text" in
    *"$definition"*) printf '%s  %s  %s\n' "$address" "$name" "$location" ;;
    *) fail "$address ($name): $location is \"$text\", not the definition of $name" ;;
  esac
}

# The addresses a host calls, as EntryAddresses.exe found them in the loaded
# DLL: the export, then the seven entries of an object's table.
mapfile -t addresses < <(tr -d '\r' <"$addresses_file" | sed -n 's/^\(export\|entry\) //p')
[ "${#addresses[@]}" -eq 8 ] || { fail "expected 8 addresses, got ${#addresses[@]}: $(cat "$addresses_file")"; exit 1; }
symbolize "${addresses[0]}" CreateConverterObject "int CreateConverterObject("
methods=(ReservedA Initialize Render ReservedB SetViewParams SetImageSize)
for slot in "${!methods[@]}"; do
  symbolize "${addresses[$((slot + 1))]}" "vistrel::Vistrel::${methods[$slot]}" "Vistrel::${methods[$slot]}("
done
# The last entry: the hand-made scalar deleting destructor of the MinGW
# build; Microsoft's compilers make their own for the class, which has no
# line of its own in the class's header.
if [ "${VISTREL_DLL_VARIANT:-mingw}" = msvc ]; then
  answer="$(llvm-symbolizer-16 --obj="$dll" --functions=linkage --demangle "${addresses[7]}" | tr '\n' ' ')"
  case "$answer" in
    "vistrel::Vistrel::\`scalar deleting dtor'(unsigned int) $pdb_root\src\plugin\Vistrel.h:"*)
      printf '%s  %s\n' "${addresses[7]}" "$answer" ;;
    *) fail "${addresses[7]}: \"$answer\", expected the compiler's scalar deleting destructor in Vistrel.h" ;;
  esac
else
  symbolize "${addresses[7]}" vistrel::Vistrel::ScalarDeletingDestructor "Vistrel::ScalarDeletingDestructor("
fi
[ "$status" -eq 0 ] && echo "Vistrel.pdb matches Vistrel.dll and names every entry's source line"
exit "$status"
