#!/usr/bin/env python3
"""The shipped Vistrel.dll against a table of rules like those of Microsoft's
binary analyzer (BinSkim): ASLR, high-entropy ASLR (x64), DEP, Control Flow
Guard with every address a host calls in its table, a stack protector, CET
shadow-stack compatibility (x64), no SEH handler (x86), a correct checksum and
a timestamp. The addresses a host calls come from EntryAddresses.exe, which
loads the DLL and reads them from a plug-in object; the stack guard's value
once loaded from LoadedWords.exe.

Then the negative controls: each rule is run again on a copy of the image (or
of its code's disassembly) changed so that the rule must fail, and must fail.

Usage: binary-rules.py x86|x64 DLL WINE_RUN ENTRY_ADDRESSES_EXE LOADED_WORDS_EXE"""
import re
import struct
import subprocess
import sys
from dataclasses import dataclass, replace
from pathlib import Path

DYNAMIC_BASE = 0x0040
HIGH_ENTROPY_VA = 0x0020
NX_COMPAT = 0x0100
NO_SEH = 0x0400
GUARD_CF = 0x4000
RELOCS_STRIPPED = 0x0001
CF_INSTRUMENTED = 0x00000100
CF_FUNCTION_TABLE_PRESENT = 0x00000400
CF_TABLE_STRIDE_SHIFT = 28
DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20
EX_CET_COMPAT = 0x1
DIRECTORY_BASE_RELOCATION = 5
DIRECTORY_DEBUG = 6
DIRECTORY_LOAD_CONFIG = 10
# The stack guard value the loader knows and replaces with a random one.
DEFAULT_STACK_GUARD = {"x86": 0xBB40E64E, "x64": 0x00002B992DDFA232}


class Image:
    """A PE file's headers, sections and load configuration, from its bytes."""

    def __init__(self, data, arch):
        self.data = bytes(data)
        self.arch = arch
        self.pointer = 8 if arch == "x64" else 4
        pe = self.u32(0x3C)
        if self.data[:2] != b"MZ" or self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        header = pe + 4
        self.timestamp_offset = header + 4
        (self.machine, sections, self.timestamp, _, _, optional_size,
         self.file_characteristics) = struct.unpack_from("<HHIIIHH", self.data, header)
        self.optional = header + 20
        magic = self.u16(self.optional)
        if magic != (0x20B if arch == "x64" else 0x10B):
            raise ValueError(f"optional header magic {magic:#x} is not {arch}'s")
        if arch == "x64":
            self.image_base = self.u64(self.optional + 24)
            directories = self.optional + 112
        else:
            self.image_base = self.u32(self.optional + 28)
            directories = self.optional + 96
        self.checksum_offset = self.optional + 64
        self.checksum = self.u32(self.checksum_offset)
        self.dll_characteristics = self.u16(self.optional + 70)
        self.directories_offset = directories
        count = self.u32(directories - 4)
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(count)]
        self.sections = []
        table = self.optional + optional_size
        for i in range(sections):
            name, virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", self.data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), rva, max(virtual_size, raw_size), raw_offset, raw_size))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def u64(self, offset):
        return struct.unpack_from("<Q", self.data, offset)[0]

    def word(self, offset):
        return self.u64(offset) if self.pointer == 8 else self.u32(offset)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset_of_rva(self, rva):
        for _, start, size, raw_offset, raw_size in self.sections:
            if start <= rva < start + size:
                if rva - start >= raw_size:
                    return None  # uninitialised data, not in the file
                return raw_offset + rva - start
        return None

    def offset_of_va(self, va):
        return self.offset_of_rva(va - self.image_base) if va >= self.image_base else None

    def load_config(self):
        """The load configuration's fields that the rules read, or None."""
        rva, size = self.directory(DIRECTORY_LOAD_CONFIG)
        at = self.offset_of_rva(rva) if rva else None
        if at is None:
            return None
        p = self.pointer
        # Offsets of IMAGE_LOAD_CONFIG_DIRECTORY32 / 64.
        cookie, seh_table, check, guard_flags = (0x58, 0x60, 0x70, 0x90) if p == 8 else (0x3C, 0x40, 0x48, 0x58)
        fields = {"Size": self.u32(at), "DirectorySize": size}
        if fields["Size"] >= cookie + p:
            fields["SecurityCookie"] = self.word(at + cookie)
        if fields["Size"] >= seh_table + 2 * p:
            fields["SEHandlerCount"] = self.word(at + seh_table + p)
        if fields["Size"] >= guard_flags + 4:
            fields["GuardCFCheckFunctionPointer"] = self.word(at + check)
            fields["GuardCFDispatchFunctionPointer"] = self.word(at + check + p)
            fields["GuardCFFunctionTable"] = self.word(at + check + 2 * p)
            fields["GuardCFFunctionCount"] = self.word(at + check + 3 * p)
            fields["GuardFlags"] = self.u32(at + guard_flags)
        return fields

    @staticmethod
    def guard_table_stride(config):
        """Bytes per entry: an RVA and as many bytes of flags as GuardFlags says."""
        return 4 + (config["GuardFlags"] >> CF_TABLE_STRIDE_SHIFT)

    def guard_function_table(self, config):
        """The guard table's function addresses, as virtual addresses."""
        stride = self.guard_table_stride(config)
        at = self.offset_of_va(config["GuardCFFunctionTable"])
        if at is None:
            return None
        return [self.image_base + self.u32(at + stride * i) for i in range(config["GuardCFFunctionCount"])]

    def debug_entries(self):
        """(type, data) of each entry of the debug directory."""
        rva, size = self.directory(DIRECTORY_DEBUG)
        at = self.offset_of_rva(rva) if rva else None
        entries = []
        for i in range(size // 28 if at is not None else 0):
            kind, data_size, _, data_offset = struct.unpack_from("<IIII", self.data, at + 28 * i + 12)
            entries.append((kind, self.data[data_offset:data_offset + data_size]))
        return entries

    def computed_checksum(self):
        """The checksum as Microsoft's imagehlp computes it: 16-bit words
        with end-around carry, the checksum field as 0, plus the length."""
        data = bytearray(self.data)
        data[self.checksum_offset:self.checksum_offset + 4] = b"\0\0\0\0"
        if len(data) % 2:
            data.append(0)
        total = sum(struct.unpack(f"<{len(data) // 2}H", data))
        while total >> 16:
            total = (total & 0xFFFF) + (total >> 16)
        return (total + len(self.data)) & 0xFFFFFFFF


@dataclass(frozen=True)
class Subject:
    """What the rules look at: the image, its code's disassembly, the
    addresses its PDB gives the stack protector's symbols, the addresses a
    host calls and the stack guard's value once the DLL is loaded."""
    image: Image
    disassembly: str
    symbols: dict
    host_calls: tuple
    loaded_stack_guard: int


def rule_aslr(s):
    if not s.image.dll_characteristics & DYNAMIC_BASE:
        yield "DYNAMIC_BASE is not set"
    if s.image.file_characteristics & RELOCS_STRIPPED or s.image.directory(DIRECTORY_BASE_RELOCATION)[1] == 0:
        yield "no base relocations: the image cannot move"


def rule_high_entropy_va(s):
    if not s.image.dll_characteristics & HIGH_ENTROPY_VA:
        yield "HIGH_ENTROPY_VA is not set"


def rule_dep(s):
    if not s.image.dll_characteristics & NX_COMPAT:
        yield "NX_COMPAT is not set"


def rule_control_flow_guard(s):
    if not s.image.dll_characteristics & GUARD_CF:
        yield "GUARD_CF is not set"
    config = s.image.load_config()
    if config is None or "GuardFlags" not in config:
        yield "no load configuration with the guard fields"
        return
    if not config["GuardFlags"] & CF_INSTRUMENTED:
        yield f"GuardFlags {config['GuardFlags']:#x} lacks CF_INSTRUMENTED"
    if s.image.offset_of_va(config["GuardCFCheckFunctionPointer"]) is None:
        yield "the guard check function pointer is not in the image"
    if s.image.arch == "x64" and s.image.offset_of_va(config["GuardCFDispatchFunctionPointer"]) is None:
        yield "the guard dispatch function pointer is not in the image"
    if not config["GuardFlags"] & CF_FUNCTION_TABLE_PRESENT or config["GuardCFFunctionCount"] == 0:
        yield "no guard function table"
        return
    table = s.image.guard_function_table(config)
    if table is None:
        yield "the guard function table is not in the image"
        return
    if any(a >= b for a, b in zip(table, table[1:])):
        yield "the guard function table is not sorted"
    present = set(table)
    for what, address in s.host_calls:
        if address not in present:
            yield f"{what} {address:#x}, which a host calls, is not in the guard function table"


def rule_stack_protector(s):
    guard, fail = s.symbols.get("__stack_chk_guard"), s.symbols.get("__stack_chk_fail")
    if guard is None or fail is None:
        yield "the PDB names no __stack_chk_guard and __stack_chk_fail"
        return
    calls = len(re.findall(rf"\bcall[lq]?\s+0x{fail:x}\b", s.disassembly))
    if calls == 0:
        yield "no code calls __stack_chk_fail: no function checks the guard"
    config = s.image.load_config() or {}
    if config.get("SecurityCookie") != guard:
        yield "the load configuration's SecurityCookie is not __stack_chk_guard"
    at = s.image.offset_of_va(guard)
    value = s.image.word(at) if at is not None else None
    if value != DEFAULT_STACK_GUARD[s.image.arch]:
        yield f"the stack guard holds {value}, not the default value the loader replaces"
    if s.loaded_stack_guard in (value, DEFAULT_STACK_GUARD[s.image.arch], 0):
        yield f"the stack guard is still {s.loaded_stack_guard:#x} once loaded: nothing seeded it"


def rule_cet_compatible(s):
    flags = [struct.unpack_from("<I", data)[0] for kind, data in s.image.debug_entries()
             if kind == DEBUG_TYPE_EX_DLLCHARACTERISTICS and len(data) >= 4]
    if not any(f & EX_CET_COMPAT for f in flags):
        yield "not marked CET shadow-stack compatible (no CET_COMPAT in the debug directory)"


def rule_no_seh(s):
    if not s.image.dll_characteristics & NO_SEH:
        yield "NO_SEH is not set"
    if (s.image.load_config() or {}).get("SEHandlerCount", 0):
        yield "NO_SEH with a SafeSEH handler table"
    # An x86 handler is registered by linking a record into the chain at fs:[0].
    uses = re.findall(r"^.*%fs:0x0\b(?![0-9a-f]).*$", s.disassembly, re.MULTILINE)
    if uses:
        yield f"code uses the SEH chain at fs:[0], e.g. {uses[0].strip()}"


def rule_checksum(s):
    expected = s.image.computed_checksum()
    if s.image.checksum != expected:
        yield f"CheckSum {s.image.checksum:#x}, the image's is {expected:#x}"


def rule_timestamp(s):
    if s.image.timestamp == 0:
        yield "TimeDateStamp is 0: a symbol store cannot tell two releases of one size apart"


RULES = {
    "x86": [("ASLR", rule_aslr), ("DEP", rule_dep), ("Control Flow Guard", rule_control_flow_guard),
            ("stack protector", rule_stack_protector), ("no SEH handler", rule_no_seh),
            ("checksum", rule_checksum), ("timestamp", rule_timestamp)],
    "x64": [("ASLR", rule_aslr), ("high-entropy ASLR", rule_high_entropy_va), ("DEP", rule_dep),
            ("Control Flow Guard", rule_control_flow_guard), ("stack protector", rule_stack_protector),
            ("CET shadow stack", rule_cet_compatible), ("checksum", rule_checksum),
            ("timestamp", rule_timestamp)],
}


def patched(s, offset, value, size=4):
    """The subject with `size` bytes at file offset `offset` replaced."""
    data = bytearray(s.image.data)
    data[offset:offset + size] = value.to_bytes(size, "little")
    return replace(s, image=Image(data, s.image.arch))


def config_field(s, x86_offset, x64_offset):
    rva, _ = s.image.directory(DIRECTORY_LOAD_CONFIG)
    return s.image.offset_of_rva(rva) + (x64_offset if s.image.arch == "x64" else x86_offset)


def directory_entry(s, index):
    """The file offset of data directory `index`'s (RVA, size) pair."""
    return s.image.directories_offset + 8 * index


def dll_characteristics_without(s, flag):
    return patched(s, s.image.optional + 70, s.image.dll_characteristics & ~flag, 2)


def guard_table_offset(s):
    return s.image.offset_of_va(s.image.load_config()["GuardCFFunctionTable"])


def guard_table_swapped(s):
    at, stride = guard_table_offset(s), Image.guard_table_stride(s.image.load_config())
    first, second = s.image.u32(at), s.image.u32(at + stride)
    return patched(patched(s, at, second), at + stride, first)


def without_host_call_in_table(s):
    """The table entry of the plug-in's Render made to point one byte on."""
    config = s.image.load_config()
    table = s.image.guard_function_table(config)
    render = dict(s.host_calls)["entry 3 (Render)"]
    entry = guard_table_offset(s) + Image.guard_table_stride(config) * table.index(render)
    return patched(s, entry, render - s.image.image_base + 1)


def without_cet_compat(s):
    rva, size = s.image.directory(DIRECTORY_DEBUG)
    at = s.image.offset_of_rva(rva)
    for i in range(size // 28):
        if s.image.u32(at + 28 * i + 12) == DEBUG_TYPE_EX_DLLCHARACTERISTICS:
            return patched(s, s.image.u32(at + 28 * i + 24), 0)
    return s


def with_stack_guard(s, value):
    return patched(s, s.image.offset_of_va(s.symbols["__stack_chk_guard"]), value, s.image.pointer)


# (rule, what is changed, change): each change must make its rule fail.
NEGATIVE_CONTROLS = [
    ("ASLR", "DYNAMIC_BASE cleared", lambda s: dll_characteristics_without(s, DYNAMIC_BASE)),
    ("ASLR", "no base relocations", lambda s: patched(s, directory_entry(s, DIRECTORY_BASE_RELOCATION) + 4, 0)),
    ("high-entropy ASLR", "HIGH_ENTROPY_VA cleared", lambda s: dll_characteristics_without(s, HIGH_ENTROPY_VA)),
    ("DEP", "NX_COMPAT cleared", lambda s: dll_characteristics_without(s, NX_COMPAT)),
    ("Control Flow Guard", "GUARD_CF cleared", lambda s: dll_characteristics_without(s, GUARD_CF)),
    ("Control Flow Guard", "GuardFlags 0",
     lambda s: patched(s, config_field(s, 0x58, 0x90), 0)),
    ("Control Flow Guard", "two guard table entries swapped", guard_table_swapped),
    ("Control Flow Guard", "Render's guard table entry moved", without_host_call_in_table),
    ("stack protector", "no call to __stack_chk_fail",
     lambda s: replace(s, disassembly=re.sub(rf"call[lq]?\s+0x{s.symbols['__stack_chk_fail']:x}", "nop",
                                             s.disassembly))),
    ("stack protector", "SecurityCookie elsewhere",
     lambda s: patched(s, config_field(s, 0x3C, 0x58), s.symbols["__stack_chk_guard"] + 16, s.image.pointer)),
    ("stack protector", "a stack guard the loader would not seed", lambda s: with_stack_guard(s, 0x12345678)),
    ("stack protector", "a stack guard left unseeded",
     lambda s: replace(s, loaded_stack_guard=DEFAULT_STACK_GUARD[s.image.arch])),
    ("CET shadow stack", "CET_COMPAT cleared", without_cet_compat),
    ("no SEH handler", "NO_SEH cleared", lambda s: dll_characteristics_without(s, NO_SEH)),
    ("no SEH handler", "code that links a handler at fs:[0]",
     lambda s: replace(s, disassembly=s.disassembly + "\n10001000: 64 89 25 00 00 00 00  movl %esp, %fs:0x0\n")),
    ("checksum", "CheckSum one more", lambda s: patched(s, s.image.checksum_offset, (s.image.checksum + 1) & 0xFFFFFFFF)),
    ("timestamp", "TimeDateStamp 0", lambda s: patched(s, s.image.timestamp_offset, 0)),
]


def stack_protector_symbols(pdb, image):
    """__stack_chk_guard and __stack_chk_fail's addresses from the PDB's
    public symbols (x86 names carry one more underscore)."""
    publics = subprocess.run(["llvm-pdbutil-16", "dump", "--publics", str(pdb)],
                             check=True, capture_output=True, text=True).stdout
    symbols = {}
    for name, section, offset in re.findall(r"`_?(__stack_chk_(?:guard|fail))`\s+flags = [^,]*, addr = (\d+):(\d+)",
                                            publics):
        symbols[name] = image.image_base + image.sections[int(section) - 1][1] + int(offset)
    return symbols


def run_windows_program(wine_run, exe, *args):
    """A Windows program's output, run beside the DLL under the build's wine-run."""
    exe = Path(exe).resolve()
    return subprocess.run([str(Path(wine_run).resolve()), str(exe), *args], cwd=exe.parent,
                          check=True, capture_output=True, text=True).stdout


def host_calls(output):
    """The export, then the seven table entries, as EntryAddresses.exe wrote them."""
    lines = re.findall(r"^(export|entry) (0x[0-9a-f]+)", output, re.MULTILINE)
    names = ["export (CreateConverterObject)"] + [f"entry {i} ({m})" for i, m in enumerate(
        ["ReservedA", "Initialize", "Render", "ReservedB", "SetViewParams", "SetImageSize",
         "ScalarDeletingDestructor"], 1)]
    if len(lines) != len(names):
        sys.exit(f"expected {len(names)} addresses from EntryAddresses.exe, got {len(lines)}:\n{output}")
    return tuple((name, int(address, 16)) for name, (_, address) in zip(names, lines))


def verdicts(subject, rules):
    return {name: list(rule(subject)) for name, rule in rules}


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in RULES:
        sys.exit(__doc__)
    arch, dll, wine_run, entry_addresses, loaded_words = sys.argv[1], Path(sys.argv[2]), *sys.argv[3:]
    image = Image(dll.read_bytes(), arch)
    disassembly = subprocess.run(["llvm-objdump-16", "-d", "--no-show-raw-insn", str(dll)],
                                 check=True, capture_output=True, text=True).stdout
    symbols = stack_protector_symbols(dll.with_name("Vistrel.pdb"), image)
    guard_rva = symbols.get("__stack_chk_guard", image.image_base) - image.image_base
    loaded = run_windows_program(wine_run, loaded_words, f"{guard_rva:x}").split()
    subject = Subject(image, disassembly, symbols, host_calls(run_windows_program(wine_run, entry_addresses)),
                      int(loaded[1], 16) if len(loaded) == 2 else 0)
    rules = RULES[arch]
    status = 0
    print(f"{dll} ({arch}), the host's {len(subject.host_calls)} entry points from a loaded object:")
    for name, failures in verdicts(subject, rules).items():
        print(f"  {'pass' if not failures else 'FAIL'}  {name}")
        for failure in failures:
            print(f"        {failure}")
        status |= bool(failures)

    print("negative controls, each a change that its rule must catch:")
    rule_of = dict(rules)
    for name, change, make in NEGATIVE_CONTROLS:
        if name not in rule_of:
            continue
        failures = list(rule_of[name](make(subject)))
        print(f"  {'caught' if failures else 'MISSED'}  {name}: {change}" + (f" ({failures[0]})" if failures else ""))
        status |= not failures
    sys.exit(status)


if __name__ == "__main__":
    main()
