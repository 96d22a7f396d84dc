#!/usr/bin/env bash
# Checks that Vistrel.pdb, beside Vistrel.dll, is the DLL's: the DLL names
# it without a folder, with the PDB's own GUID and age, and carries no DWARF
# of its own; and that with it llvm-symbolizer turns the export and every
# entry of the plug-in object's table of virtual functions, read from the
# DLL's bytes, into the function's name and the line of the source that
# defines it. Neither file may name the folders the build ran in.
# Usage: pdb-symbols.sh DLL SOURCE_DIR BUILD_DIR PDB_SOURCE_ROOT
set -euo pipefail
dll="$1"
source_dir="$2"
build_dir="$3"
pdb_root="$4"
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

image_base="$(llvm-readobj-16 --file-headers "$dll" | sed -n 's/^ *ImageBase: //p')"
export_rva="$(llvm-readobj-16 --coff-exports "$dll" | sed -n 's/^ *RVA: //p')"
symbolize "$(printf '0x%x' $((image_base + export_rva)))" CreateConverterObject "int CreateConverterObject("

# The object's table, found by its public symbol, holds (after the offset to
# the top and the type information) the seven entries the host calls.
case "$(llvm-readobj-16 --file-headers "$dll" | sed -n 's/^ *Format: //p')" in
  COFF-i386) word=4 ;;
  *) word=8 ;;
esac
table="$(llvm-pdbutil-16 dump --publics "$pdb" | grep -A1 '`_*ZTVN7vistrel7VistrelE`' | sed -n 's/.*addr = \([0-9]*\):\([0-9]*\).*/\1 \2/p')"
[ -n "$table" ] || { fail "no public symbol for the object's table of virtual functions"; exit 1; }
read -r section offset <<<"$table"
section=$((10#$section))
offset=$((10#$offset))
sections="$(llvm-readobj-16 --sections "$dll")"
section_rva="$(sed -n 's/^ *VirtualAddress: //p' <<<"$sections" | sed -n "${section}p")"
section_file="$(sed -n 's/^ *PointerToRawData: //p' <<<"$sections" | sed -n "${section}p")"
[ -n "$section_rva" ] && [ -n "$section_file" ] || { fail "no section $section in the DLL"; exit 1; }
# Seven little-endian words, read from the DLL file; each holds the address
# of its function at the DLL's preferred base.
read -r -a bytes < <(od -An -v -tx1 -j $((section_file + offset + 2 * word)) -N $((7 * word)) "$dll" | tr -s '\n ' '  '; echo)
methods=(ReservedA Initialize Render ReservedB SetViewParams SetImageSize ScalarDeletingDestructor)
for slot in "${!methods[@]}"; do
  address=""
  for ((i = (slot + 1) * word - 1; i >= slot * word; i--)); do address+="${bytes[$i]}"; done
  symbolize "0x$address" "vistrel::Vistrel::${methods[$slot]}" "Vistrel::${methods[$slot]}("
done
[ "$status" -eq 0 ] && echo "Vistrel.pdb matches Vistrel.dll and names every entry's source line"
exit "$status"
