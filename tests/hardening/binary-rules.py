#!/usr/bin/env python3
"""The shipped Vistrel.dll against a table of rules like those of Microsoft's
binary analyzer (BinSkim): ASLR, high-entropy ASLR (x64), DEP, Control Flow
Guard with every address a host calls in its table, read-only guard pointers,
guard flags that announce only the tables there are, every indirect call
guarded, a stack protector whose guard is seeded by the loader or else by the
DLL itself (with a different value in each load, bits 32-47 too on x64), CET shadow-stack compatibility (x64), no SEH handler (x86), a
correct checksum and a timestamp. Then what the image holds: its own entry
point, no TLS directory, no constructor lists and no runtime pseudo-relocations,
only the imports its code calls, no code of a foreign runtime, the sections it
needs and a small size.

The addresses a host calls come from EntryAddresses.exe, which loads the DLL
and reads them from a plug-in object; the stack guard's value once loaded
from LoadedWords.exe; the checksum from PeChecksum.exe (imagehlp's
MapFileAndCheckSumW); the symbols and the object files the image is made of
from its PDB.

Then the negative controls: each rule is run again on a copy of the image (or
of what was read from it) changed so that the rule must fail, and must fail.

The same rules hold for the DLL whichever toolchain built it; TOOLCHAIN
(mingw, the default, or msvc for clang-cl and lld-link) says by which names
its runtime pieces go and which libraries it links.

Usage: binary-rules.py x86|x64 DLL WINE_RUN ENTRY_ADDRESSES_EXE LOADED_WORDS_EXE PE_CHECKSUM_EXE WORK_DIR [TOOLCHAIN]"""
import hashlib
import re
import struct
import subprocess
import sys
from dataclasses import dataclass, field, replace
from pathlib import Path

DYNAMIC_BASE = 0x0040
HIGH_ENTROPY_VA = 0x0020
NX_COMPAT = 0x0100
NO_SEH = 0x0400
GUARD_CF = 0x4000
RELOCS_STRIPPED = 0x0001
CF_INSTRUMENTED = 0x00000100
CF_FUNCTION_TABLE_PRESENT = 0x00000400
CF_LONGJUMP_TABLE_PRESENT = 0x00010000
CF_EH_CONTINUATION_TABLE_PRESENT = 0x00400000
CF_TABLE_STRIDE_SHIFT = 28
SECTION_MEM_WRITE = 0x80000000
DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20
EX_CET_COMPAT = 0x1
DIRECTORY_IMPORT = 1
DIRECTORY_EXCEPTION = 3
DIRECTORY_BASE_RELOCATION = 5
DIRECTORY_DEBUG = 6
DIRECTORY_TLS = 9
DIRECTORY_LOAD_CONFIG = 10
# The most the DLL may weigh: its own code is a few kilobytes.
SIZE_LIMIT = 48 * 1024
# What the DLL's code calls, and nothing else: files and the module path,
# memory, the stack guard's fallback seed and failing fast. calloc is a
# malloc and the zeroing after it, which the optimiser makes one call
# (today in the 32-bit build only).
ALLOWED_IMPORTS = {
    "kernel32.dll": {"CreateFileW", "GetFileSizeEx", "ReadFile", "CloseHandle", "GetModuleFileNameW",
                     "GetLastError", "QueryPerformanceCounter", "GetSystemTimeAsFileTime", "GetCurrentProcessId",
                     "GetCurrentThreadId", "IsProcessorFeaturePresent", "TerminateProcess", "GetCurrentProcess"},
    "msvcrt.dll": {"malloc", "calloc", "free", "memcpy", "memmove", "memset", "memcmp", "wcslen"},
}
# What differs between the toolchains: the names of the stack guard and of
# the routine its check calls; the libraries whose objects the image may hold
# besides the project's own (whose paths the PDB roots at C:\vistrel): the
# system's import libraries, and libgcc for MinGW's helper routines; and the
# public symbols of the runtimes the DLL must not carry.
@dataclass(frozen=True)
class Toolchain:
    stack_guard: str
    stack_check: dict
    libraries: frozenset
    foreign_symbol: object
    foreign_library: str
    foreign_symbol_example: str
    constructor_example: str
    # The link's word that keeps another DLL's data from linking (MinGW), or
    # the one that would let it (lld-link's MinGW mode, with auto-import).
    no_auto_import: str = ""
    auto_import: str = ""


TOOLCHAINS = {
    # The C++ library and its ABI, the unwinders, the threads library,
    # emulated TLS, gdtoa and MinGW's printf, and the C runtime's start-up
    # and TLS support.
    "mingw": Toolchain(
        "__stack_chk_guard", {"x86": "__stack_chk_fail", "x64": "__stack_chk_fail"},
        frozenset({"libkernel32.a", "libmsvcrt.a", "libgcc.a"}),
        re.compile(r"^_*(?:_Z|\?|cxa_(?!pure_virtual$)|gxx_|Unwind_|unw_|pthread|emutls|gdtoa|mingw_|pformat|"
                   r"DllMainCRTStartup|CRT_INIT|dyn_tls|tls_|pei386|main$|do_global_|atexit|onexit|"
                   r"register_frame|deregister_frame|gcc_)"),
        "/usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++.a", "_Unwind_Resume", "__CTOR_LIST__",
        no_auto_import="-runtime-pseudo-reloc:no"),
    # Microsoft's: the C++ library (namespace std), the global operators new
    # and delete, RTTI descriptors, exception handling and thread-safe
    # statics, the Visual C++ runtime's start-up, its TLS and its
    # initializer lists, and a global object's dynamic initializer or
    # destructor (??__E, ??__F).
    "msvc": Toolchain(
        "__security_cookie", {"x86": "@__security_check_cookie@4", "x64": "__security_check_cookie"},
        frozenset({"kernel32.lib", "msvcrt-imports.lib"}),
        re.compile(r"^_*(?:\?\?_R|\?\?[23]@|\?\?_[UV]@|\?\?__[EF]|\?.*@std@@|.*CxxFrameHandler|.*CxxThrowException|"
                   r"std_terminate|RTDynamicCast|RTtypeid|Init_thread_|scrt_|vcrt_|security_init_cookie|"
                   r"initterm|DllMainCRTStartup|CRT_INIT|dyn_tls|tls_|main$|atexit|onexit|xc_[az]$|xi_[az]$)"),
        "C:\\Program Files\\Microsoft Visual Studio\\VC\\lib\\x86\\libvcruntime.lib", "__CxxFrameHandler3",
        "??__Eglobal@@YAXXZ", auto_import="-lldmingw"),
}
# Sections only a foreign runtime brings: DWARF unwind tables and C++
# exception tables, thread-local data, the C runtime's start-up lists. An
# image without a string table keeps 8 characters of a section's name.
FOREIGN_SECTIONS = {".eh_frame", ".gcc_except_table", ".tls", ".CRT"}
FOREIGN_SECTION_NAMES = {name[:8]: name for name in FOREIGN_SECTIONS}
WRITABLE_SECTIONS = {".data", ".bss"}
# The stack guard value the loader knows and replaces with a random one.
DEFAULT_STACK_GUARD = {"x86": 0xBB40E64E, "x64": 0x00002B992DDFA232}
# Loads of a copy the loader cannot seed, whose guards must all differ. A
# 16-bit field of a good seed repeats in 4 loads about once in 11,000 runs.
FALLBACK_LOADS = 4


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
        self.section_table = table
        self.entry_point = self.u32(self.optional + 16)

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

    def section_characteristics(self, index):
        return self.u32(self.section_table + 40 * index + 36)

    def section_of_va(self, va):
        """(index, name) of the section that holds `va`, or None."""
        for index, (name, start, size, _, _) in enumerate(self.sections):
            if start <= va - self.image_base < start + size:
                return index, name
        return None

    def string(self, rva):
        at = self.offset_of_rva(rva)
        return self.data[at:self.data.index(b"\0", at)].decode() if at is not None else ""

    def imports(self):
        """(dll in lowercase, function) of every import by name, and the
        virtual addresses of the import address table's slots."""
        rva, _ = self.directory(DIRECTORY_IMPORT)
        at = self.offset_of_rva(rva) if rva else None
        names, slots = [], set()
        while at is not None:
            lookup, _, _, name, first_thunk = struct.unpack_from("<IIIII", self.data, at)
            if name == 0:
                break
            dll = self.string(name).lower()
            entry = self.offset_of_rva(lookup or first_thunk)
            for i in range(1 << 16):
                value = self.word(entry + self.pointer * i)
                if value == 0:
                    break
                slots.add(self.image_base + first_thunk + self.pointer * i)
                if not value >> (8 * self.pointer - 1):  # by name, not by ordinal
                    names.append((dll, self.string((value & 0x7FFFFFFF) + 2)))
            at += 20
        return names, slots

    def runtime_functions(self):
        """The start addresses of the x64 exception directory's entries."""
        rva, size = self.directory(DIRECTORY_EXCEPTION)
        at = self.offset_of_rva(rva) if rva else None
        return {self.image_base + self.u32(at + 12 * i) for i in range(size // 12)} if at is not None else set()

    def load_config(self):
        """The load configuration's fields that the rules read, or None."""
        rva, size = self.directory(DIRECTORY_LOAD_CONFIG)
        at = self.offset_of_rva(rva) if rva else None
        if at is None:
            return None
        p = self.pointer
        # Offsets of IMAGE_LOAD_CONFIG_DIRECTORY32 / 64.
        cookie, seh_table, check, guard_flags = (0x58, 0x60, 0x70, 0x90) if p == 8 else (0x3C, 0x40, 0x48, 0x58)
        fields = {"Size": self.u32(at), "DirectorySize": size, "Offset": at}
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
        # After GuardFlags: CodeIntegrity (12 bytes), then the address-taken
        # IAT table and its count, then the long-jump table and its count.
        longjmp = guard_flags + 4 + 12 + 2 * p
        if fields["Size"] >= longjmp + 2 * p:
            fields["GuardLongJumpTargetCount"] = self.word(at + longjmp + p)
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


@dataclass(frozen=True)
class Subject:
    """What the rules look at: the image, its code's disassembly, the
    addresses of its PDB's public symbols, the functions it describes and
    the object files (with the library each came from) that it lists, the
    linker's command line it records, the addresses a host calls, the
    stack guard's value once the DLL is loaded, the values the DLL itself
    gave it in two loads where the loader could not seed it, and a way to
    have imagehlp checksum an image."""
    image: Image
    disassembly: str
    symbols: dict
    functions: tuple
    modules: tuple
    link_command: str
    host_calls: tuple
    loaded_stack_guard: int
    fallback_stack_guards: tuple
    checksum_of: object = field(compare=False)
    toolchain: Toolchain = TOOLCHAINS["mingw"]

    def stack_guard(self):
        return self.symbols.get(self.toolchain.stack_guard)

    def stack_check(self):
        return self.symbols.get(self.toolchain.stack_check[self.image.arch])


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
    guard, fail = s.stack_guard(), s.stack_check()
    guard_name, fail_name = s.toolchain.stack_guard, s.toolchain.stack_check[s.image.arch]
    if guard is None or fail is None:
        yield f"the PDB names no {guard_name} and {fail_name}"
        return
    calls = len(re.findall(rf"\bcall[lq]?\s+0x{fail:x}\b", s.disassembly))
    if calls == 0:
        yield f"no code calls {fail_name}: no function checks the guard"
    config = s.image.load_config() or {}
    if config.get("SecurityCookie") != guard:
        yield f"the load configuration's SecurityCookie is not {guard_name}"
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
    header, computed = s.checksum_of(s.image.data)
    if header != computed:
        yield f"CheckSum {header:#x}, imagehlp's MapFileAndCheckSumW computes {computed:#x}"


def rule_timestamp(s):
    if s.image.timestamp == 0:
        yield "TimeDateStamp is 0: a symbol store cannot tell two releases of one size apart"


def rule_stack_guard_fallback(s):
    default = DEFAULT_STACK_GUARD[s.image.arch]
    values = s.fallback_stack_guards
    for value in values:
        if value in (default, 0):
            yield f"where the loader does not seed it, the stack guard stays {value:#x}"
            return
    if len(set(values)) < len(values):
        yield (f"where the loader does not seed it, the stack guard repeats in {len(values)} loads "
               f"({', '.join(f'{v:#x}' for v in values)}): a known value")


def rule_stack_guard_fallback_upper_bits(s):
    # x64 keeps the guard's top 16 bits clear; bits 32-47 must change from
    # load to load as the rest do, not come from a clock that moves once in
    # months (the top of the time's high part).
    upper = [(value >> 32) & 0xFFFF for value in s.fallback_stack_guards]
    if len(set(upper)) < len(upper):
        yield (f"where the loader does not seed it, bits 32-47 of the stack guard repeat in {len(upper)} loads "
               f"({', '.join(f'{v:#x}' for v in s.fallback_stack_guards)})")


def rule_guard_pointers_read_only(s):
    config = s.image.load_config() or {}
    names = ["GuardCFCheckFunctionPointer"] + (["GuardCFDispatchFunctionPointer"] if s.image.arch == "x64" else [])
    for name in names:
        where = s.image.section_of_va(config.get(name, 0))
        if where is None:
            yield f"the {name} is not in the image"
        elif s.image.section_characteristics(where[0]) & SECTION_MEM_WRITE:
            yield f"the {name} lies in {where[1]}, which is writable"


def rule_guard_flags(s):
    config = s.image.load_config() or {}
    flags = config.get("GuardFlags", 0)
    tables = [("function table", CF_FUNCTION_TABLE_PRESENT, config.get("GuardCFFunctionCount", 0)),
              ("long-jump table", CF_LONGJUMP_TABLE_PRESENT, config.get("GuardLongJumpTargetCount", 0)),
              # The directory ends before the EH continuation fields.
              ("table of EH continuations", CF_EH_CONTINUATION_TABLE_PRESENT, 0)]
    for what, flag, count in tables:
        if bool(flags & flag) != bool(count):
            yield (f"GuardFlags {flags:#x} {'announces' if flags & flag else 'does not announce'} a {what}, "
                   f"which has {count} entries")


def disassembled(disassembly):
    """(address, mnemonic, operands) of each instruction."""
    # Blanks, not \s: an instruction without operands must not take the next line as its operands.
    for match in re.finditer(r"^[ \t]*([0-9a-f]+):[ \t]+([a-z][a-z0-9]*)[ \t]*([^#\n]*)", disassembly, re.MULTILINE):
        yield int(match.group(1), 16), match.group(2), match.group(3).strip()


def memory_target(operands, next_address):
    """The address a `*address` or `*offset(%rip)` operand reads, or None."""
    match = re.fullmatch(r"\*(?:0x([0-9a-f]+)|(-?0x[0-9a-f]+)\(%rip\))", operands)
    if not match:
        return None
    return int(match.group(1), 16) if match.group(1) else next_address + int(match.group(2), 16)


def writes(operands, register):
    """Whether an instruction with these AT&T operands writes `register`
    (its 32-bit name; the destination comes last)."""
    last = operands.split(",")[-1].strip()
    core = register.strip("%e")
    return last in {register, "%r" + core, "%" + core} or (core[0] in "abcd" and last in {f"%{core[0]}l", f"%{core[0]}h"})


def rule_guarded_indirect_calls(s):
    config = s.image.load_config() or {}
    check, dispatch = config.get("GuardCFCheckFunctionPointer"), config.get("GuardCFDispatchFunctionPointer")
    dispatch_at = s.image.offset_of_va(dispatch) if dispatch else None
    plain_dispatch = s.image.word(dispatch_at) if dispatch_at is not None else None
    _, slots = s.image.imports()
    instructions = list(disassembled(s.disassembly))
    unguarded = []
    for i, (address, mnemonic, operands) in enumerate(instructions):
        if not mnemonic.startswith(("call", "jmp")) or not operands.startswith("*"):
            continue
        if i + 1 < len(instructions) or "%rip" not in operands:
            target = memory_target(operands, instructions[i + 1][0] if i + 1 < len(instructions) else address)
        else:
            # The last instruction (an import's thunk, say): the address objdump resolved.
            resolved = re.search(rf"^[ \t]*{address:x}:.*# 0x([0-9a-f]+)$", s.disassembly, re.MULTILINE)
            target = int(resolved.group(1), 16) if resolved else None
        if target is not None and (target in slots or target in (check, dispatch)):
            continue  # an import, or the guard's own check or dispatch
        register = re.fullmatch(r"\*(%[a-z0-9]+)", operands)
        if register and s.image.arch == "x86":
            # The check takes the target in ecx and leaves it there for the call.
            for back in range(i - 1, max(i - 24, -1), -1):
                _, earlier, earlier_operands = instructions[back]
                if earlier.startswith("call"):
                    checked = memory_target(earlier_operands, instructions[back + 1][0]) == check
                    break
                if writes(earlier_operands, "%ecx"):
                    checked = False
                    break
            else:
                checked = False
            if checked and register.group(1) == "%ecx":
                continue
        if register and s.image.arch == "x64" and address == plain_dispatch and operands == "*%rax":
            continue  # the dispatch that runs until Windows turns the guard on
        if register:
            # A register that holds an import's address, loaded from its slot
            # (Microsoft-mode x86 code keeps one in a register across a loop).
            loaded = None
            for back in range(i - 1, -1, -1):
                _, earlier, earlier_operands = instructions[back]
                if earlier.startswith(("ret", "int3")):
                    break
                if writes(earlier_operands, register.group(1)):
                    source = earlier_operands.split(",")[0].strip()
                    loaded = (memory_target("*" + source, instructions[back + 1][0])
                              if earlier in ("movq", "movl") else None)
                    break
            if loaded in slots or loaded in (check, dispatch) and loaded is not None:
                continue  # an import, or a tail call through the guard's dispatch
        unguarded.append(f"{address:#x}: {mnemonic} {operands}")
    if unguarded:
        yield f"{len(unguarded)} indirect calls or jumps with no guard check, e.g. {unguarded[0]}"


def entry_symbol(arch):
    return "_DllMain@12" if arch == "x86" else "DllMain"


def rule_own_entry_point(s):
    entry = s.image.image_base + s.image.entry_point
    own = s.symbols.get(entry_symbol(s.image.arch))
    if own is None:
        yield "the PDB names no DllMain"
    elif entry != own:
        names = [name for name, address in s.symbols.items() if address == entry]
        yield f"the entry point {entry:#x} ({', '.join(names) or 'no symbol'}) is not DllMain ({own:#x})"


def rule_no_tls_directory(s):
    rva, size = s.image.directory(DIRECTORY_TLS)
    if rva or size:
        yield f"a TLS directory at {rva:#x}: its callbacks would run on every thread of the host"


def rule_no_constructor_lists(s):
    # Microsoft's compilers name a global object's dynamic initializer and
    # its destructor's registration ??__E and ??__F.
    initializers = sorted(name for name in s.symbols if name.startswith(("??__E", "??__F")))
    if initializers:
        yield f"global objects' initializers: {', '.join(initializers[:3])}"
    # lld writes the lists' two end marks, -1 and 0, for any MinGW image; an
    # entry between them would be a constructor or destructor to run.
    minus_one = (1 << 8 * s.image.pointer) - 1
    for name in ("__CTOR_LIST__", "__DTOR_LIST__"):
        address = s.symbols.get(name)
        if address is None:
            continue
        at = s.image.offset_of_va(address)
        head, first = s.image.word(at), s.image.word(at + s.image.pointer)
        if head != minus_one or first != 0:
            yield f"{name.strip('_')} holds entries: {first:#x} after {head:#x}"


def rule_no_pseudo_relocations(s):
    # Runtime pseudo-relocations are words a MinGW runtime's start-up patches
    # with another DLL's data addresses; lld lists them between these two
    # symbols. The DLL has no such start-up: an entry would be a word that
    # keeps the linker's placeholder. Linked with
    # --disable-runtime-pseudo-reloc, lld refuses to make one and writes no
    # list.
    start, end = (s.symbols.get(f"__RUNTIME_PSEUDO_RELOC_LIST{mark}__") for mark in ("", "_END"))
    if start is not None and end is not None and end != start:
        yield f"{end - start} bytes of runtime pseudo-relocations, which nothing in the DLL applies"
    words = s.link_command.split()
    if s.toolchain.no_auto_import and s.toolchain.no_auto_import not in words:
        yield "linked without --disable-runtime-pseudo-reloc: a reference to another DLL's data would link"
    if s.toolchain.auto_import and s.toolchain.auto_import in words:
        yield "linked in lld-link's MinGW mode: a reference to another DLL's data would be imported automatically"


def rule_imports(s):
    names, _ = s.image.imports()
    extra = [f"{dll}!{name}" for dll, name in names if name not in ALLOWED_IMPORTS.get(dll, set())]
    if extra:
        yield f"imports that the code does not call: {', '.join(sorted(extra))}"


def rule_own_code_only(s):
    foreign = sorted({library for library in s.modules
                      if library and not library.startswith("C:\\vistrel\\")
                      and library.replace("\\", "/").rsplit("/", 1)[-1] not in s.toolchain.libraries})
    if foreign:
        yield f"objects from {', '.join(foreign)}"
    symbols = sorted(name for name in s.symbols if s.toolchain.foreign_symbol.match(name) and not name.startswith("__imp_"))
    if symbols:
        yield f"{len(symbols)} public symbols of a foreign runtime, e.g. {', '.join(symbols[:5])}"


def rule_sections(s):
    names = [name for name, *_ in s.image.sections]
    foreign = sorted(FOREIGN_SECTION_NAMES[name[:8]] for name in names if name[:8] in FOREIGN_SECTION_NAMES)
    if foreign:
        yield f"sections of a foreign runtime: {', '.join(foreign)}"
    for index, name in enumerate(names):
        if s.image.section_characteristics(index) & SECTION_MEM_WRITE and name not in WRITABLE_SECTIONS:
            yield f"{name} is writable"


def rule_unwind_data(s):
    # x64: debuggers and backtraces unwind every function by its .pdata
    # entry; only a leaf that neither calls, pushes nor moves the stack
    # pointer may go without one (its return address stays at [rsp]).
    covered = s.image.runtime_functions()
    instructions = list(disassembled(s.disassembly))
    missing = []
    for name, address, size in s.functions:
        if address in covered:
            continue
        body = [(mnemonic, operands) for at, mnemonic, operands in instructions if address <= at < address + size]
        if not body or any(mnemonic.startswith(("call", "push")) or writes(operands, "%esp") for mnemonic, operands in body):
            missing.append(name)
    if missing:
        yield f"{len(missing)} functions without .pdata unwind data, e.g. {', '.join(sorted(missing)[:5])}"


def rule_size(s):
    if len(s.image.data) > SIZE_LIMIT:
        yield f"{len(s.image.data)} bytes, more than {SIZE_LIMIT}"


# Shared by both architectures: the image's protections, then what it holds.
HOLDINGS = [("own entry point", rule_own_entry_point), ("no TLS directory", rule_no_tls_directory),
            ("no constructor lists", rule_no_constructor_lists),
            ("no pseudo-relocations", rule_no_pseudo_relocations), ("imports", rule_imports),
            ("own code only", rule_own_code_only), ("sections", rule_sections), ("size", rule_size)]
GUARD = [("Control Flow Guard", rule_control_flow_guard), ("guard pointers read-only", rule_guard_pointers_read_only),
         ("guard flags", rule_guard_flags), ("guarded indirect calls", rule_guarded_indirect_calls),
         ("stack protector", rule_stack_protector), ("stack guard fallback seed", rule_stack_guard_fallback)]
RULES = {
    "x86": [("ASLR", rule_aslr), ("DEP", rule_dep), *GUARD, ("no SEH handler", rule_no_seh),
            ("checksum", rule_checksum), ("timestamp", rule_timestamp), *HOLDINGS],
    "x64": [("ASLR", rule_aslr), ("high-entropy ASLR", rule_high_entropy_va), ("DEP", rule_dep), *GUARD,
            ("stack guard fallback's bits 32-47", rule_stack_guard_fallback_upper_bits),
            ("CET shadow stack", rule_cet_compatible), ("checksum", rule_checksum),
            ("timestamp", rule_timestamp), *HOLDINGS, ("unwind data", rule_unwind_data)],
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
    return patched(s, s.image.offset_of_va(s.stack_guard()), value, s.image.pointer)


def with_disassembly(s, pattern, replacement):
    return replace(s, disassembly=re.sub(pattern, replacement, s.disassembly, flags=re.MULTILINE))


def without_guard_checks(s):
    """What -mguard=cf-nochecks compiles: the same indirect calls, with no
    guard check before them (x86) or made straight instead of through the
    dispatch pointer (x64)."""
    config = s.image.load_config()
    if s.image.arch == "x86":
        check = config["GuardCFCheckFunctionPointer"]
        return with_disassembly(s, rf"^.*\bcalll\s+\*0x{check:x}\s*$", "")
    return with_disassembly(s, rf"\bcallq\s+\*-?0x[0-9a-f]+\(%rip\)(\s+# 0x{config['GuardCFDispatchFunctionPointer']:x})",
                            r"callq\t*%rax")


def guard_check_pointer_in_data(s):
    """The guard check pointer moved to writable data: beside the stack guard."""
    return patched(s, config_field(s, 0x48, 0x70), s.stack_guard(), s.image.pointer)


def section_index(s, name):
    return next(i for i, (section, *_) in enumerate(s.image.sections) if section == name)


def spare_section(s):
    """A section whose name no rule reads: lld's .buildid (MinGW) or the resources."""
    names = [section for section, *_ in s.image.sections]
    return ".buildid" if ".buildid" in names else ".rsrc"


def section_renamed(s, name, new_name):
    at = s.image.section_table + 40 * section_index(s, name)
    return patched(s, at, int.from_bytes(new_name.encode()[:8].ljust(8, b"\0"), "little"), 8)


def section_writable(s, name):
    at = s.image.section_table + 40 * section_index(s, name) + 36
    return patched(s, at, s.image.u32(at) | SECTION_MEM_WRITE)


def import_renamed(s, name, new_name):
    """An import's name in the hint/name table overwritten by another of the same length."""
    assert len(name) == len(new_name)
    at = next(m.start() + 1 for m in re.finditer(rb"[^A-Za-z0-9_]" + name.encode() + rb"\0", s.image.data))
    return patched(s, at, int.from_bytes(new_name.encode(), "little"), len(name))


def entry_point_moved(s):
    other = s.stack_check() - s.image.image_base
    return patched(s, s.image.optional + 16, other)


def with_tls_directory(s):
    rva, _ = s.image.directory(DIRECTORY_LOAD_CONFIG)
    return patched(s, directory_entry(s, DIRECTORY_TLS), rva | (24 << 32), 8)


def constructor_listed(s):
    if "__CTOR_LIST__" not in s.symbols:
        return replace(s, symbols={**s.symbols, s.toolchain.constructor_example: s.image.image_base})
    at = s.image.offset_of_va(s.symbols["__CTOR_LIST__"]) + s.image.pointer
    return patched(s, at, s.symbols[entry_symbol(s.image.arch)], s.image.pointer)


def without_unwind_entry(s):
    at = directory_entry(s, DIRECTORY_EXCEPTION)
    return patched(s, at + 4, s.image.u32(at + 4) - 12)


def grown(s, size):
    return replace(s, image=Image(s.image.data + bytes(size - len(s.image.data)), s.image.arch))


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
    ("stack protector", "no call to the guard's check or failure routine",
     lambda s: replace(s, disassembly=re.sub(rf"call[lq]?\s+0x{s.stack_check():x}", "nop", s.disassembly))),
    ("stack protector", "SecurityCookie elsewhere",
     lambda s: patched(s, config_field(s, 0x3C, 0x58), s.stack_guard() + 16, s.image.pointer)),
    ("stack protector", "a stack guard the loader would not seed", lambda s: with_stack_guard(s, 0x12345678)),
    ("stack protector", "a stack guard left unseeded",
     lambda s: replace(s, loaded_stack_guard=DEFAULT_STACK_GUARD[s.image.arch])),
    ("CET shadow stack", "CET_COMPAT cleared", without_cet_compat),
    ("no SEH handler", "NO_SEH cleared", lambda s: dll_characteristics_without(s, NO_SEH)),
    ("no SEH handler", "code that links a handler at fs:[0]",
     lambda s: replace(s, disassembly=s.disassembly + "\n10001000: 64 89 25 00 00 00 00  movl %esp, %fs:0x0\n")),
    ("checksum", "CheckSum one more", lambda s: patched(s, s.image.checksum_offset, (s.image.checksum + 1) & 0xFFFFFFFF)),
    ("timestamp", "TimeDateStamp 0", lambda s: patched(s, s.image.timestamp_offset, 0)),
    ("guard pointers read-only", "the guard check pointer moved to .data", guard_check_pointer_in_data),
    ("guard pointers read-only", "the guard pointers' section made writable", lambda s: section_writable(s, ".rdata")),
    ("guard flags", "a long-jump table announced with no entries",
     lambda s: patched(s, config_field(s, 0x58, 0x90), s.image.load_config()["GuardFlags"] | CF_LONGJUMP_TABLE_PRESENT)),
    ("guard flags", "an EH continuation table announced",
     lambda s: patched(s, config_field(s, 0x58, 0x90),
                       s.image.load_config()["GuardFlags"] | CF_EH_CONTINUATION_TABLE_PRESENT)),
    ("guarded indirect calls", "guard checks compiled out (-mguard=cf-nochecks)", without_guard_checks),
    ("guarded indirect calls", "a call through a register loaded from data, not from an import's slot",
     lambda s: replace(s, disassembly=s.disassembly + "\n10001000:      \tmovl\t0x10000000, %esi\n"
                       "10001006:      \tcalll\t*%esi\n")),
    ("guarded indirect calls", "a call through a vtable slot with no check",
     lambda s: replace(s, disassembly=s.disassembly + "\n10001000:      \tcalll\t*0x8(%eax)\n")),
    ("stack guard fallback seed", "a constant fallback seed",
     lambda s: replace(s, fallback_stack_guards=(0x4711,) * FALLBACK_LOADS)),
    ("stack guard fallback seed", "the same seed in the last two loads",
     lambda s: replace(s, fallback_stack_guards=s.fallback_stack_guards[:-1] + s.fallback_stack_guards[-2:-1])),
    ("stack guard fallback seed", "no fallback seed",
     lambda s: replace(s, fallback_stack_guards=(DEFAULT_STACK_GUARD[s.image.arch],) * FALLBACK_LOADS)),
    # Bits 32-47 of seeds seen in three loads, with the time's high part
    # shifted into them: the same 0x01d8 for months.
    ("stack guard fallback's bits 32-47", "bits 32-47 from the time's high part",
     lambda s: replace(s, fallback_stack_guards=(0x01d8145d1452, 0x01d8105afdb2, 0x01d81054e782, 0x01d81d2c0d1a))),
    ("stack guard fallback's bits 32-47", "the same bits 32-47 in two loads",
     lambda s: replace(s, fallback_stack_guards=s.fallback_stack_guards[:-1] + (
         s.fallback_stack_guards[-1] & ~(0xFFFF << 32) | s.fallback_stack_guards[0] & (0xFFFF << 32),))),
    ("own entry point", "the entry point elsewhere", entry_point_moved),
    ("no TLS directory", "a TLS directory", with_tls_directory),
    ("no constructor lists", "a constructor listed", constructor_listed),
    # What lld writes for one auto-imported data reference: the version 2
    # header (three words) and one entry (three more).
    ("no pseudo-relocations", "one pseudo-relocation listed",
     lambda s: replace(s, symbols={**s.symbols, "__RUNTIME_PSEUDO_RELOC_LIST__": s.image.image_base + 0x2000,
                                   "__RUNTIME_PSEUDO_RELOC_LIST_END__": s.image.image_base + 0x2000 + 24})),
    ("no pseudo-relocations", "linked so that another DLL's data would link",
     lambda s: replace(s, link_command=s.link_command.replace("-runtime-pseudo-reloc:no", "") + " -lldmingw")),
    ("imports", "ReadFile's import made _setjmp3", lambda s: import_renamed(s, "ReadFile", "_setjmp3")),
    ("imports", "CloseHandle's import made VirtualFree", lambda s: import_renamed(s, "CloseHandle", "VirtualFree")),
    ("own code only", "an object of the C++ runtime",
     lambda s: replace(s, modules=s.modules + (s.toolchain.foreign_library,))),
    ("own code only", "the exception runtime's handler",
     lambda s: replace(s, symbols={**s.symbols, s.toolchain.foreign_symbol_example: s.image.image_base})),
    ("sections", "an .eh_frame section", lambda s: section_renamed(s, spare_section(s), ".eh_frame")),
    ("sections", "a writable .rdata", lambda s: section_writable(s, ".rdata")),
    ("unwind data", "a function without unwind data", without_unwind_entry),
    ("size", "an image 1 byte over the limit", lambda s: grown(s, SIZE_LIMIT + 1)),
]


def pdb_contents(pdb, image):
    """The PDB's public symbols as {name: address}, with x86 names also
    without their leading underscore (__stack_chk_guard for
    ___stack_chk_guard); every function it describes as (name, address,
    size); the library (or object file) that each of its modules came
    from; and the linker's command line."""
    def dump(what):
        return subprocess.run(["llvm-pdbutil-16", "dump", what, str(pdb)],
                              check=True, capture_output=True, text=True).stdout
    def address(section, offset):
        return image.image_base + image.sections[int(section) - 1][1] + int(offset)
    symbols = {}
    for name, section, offset in re.findall(r"`([^`]+)`\s+flags = [^,]*, addr = (\d+):(\d+)", dump("--publics")):
        if 0 < int(section) <= len(image.sections):
            symbols[name] = address(section, offset)
            if image.arch == "x86" and name.startswith("_"):
                symbols.setdefault(name[1:], symbols[name])
    symbol_records = dump("--symbols")
    functions = [(name, address(section, offset), int(size)) for name, section, offset, size in re.findall(
        r"S_[GL]PROC32 \[size = \d+\] `([^`]+)`\s+parent = \d+, end = \d+, addr = (\d+):(\d+), code size = (\d+)",
        symbol_records)]
    modules = tuple(re.findall(r"^\s*Obj: `([^`]*)`", dump("--modules"), re.MULTILINE))
    link_command = re.search(r"^\s*- cmd\n\s*- (.*)$", symbol_records, re.MULTILINE)
    return symbols, tuple(functions), modules, link_command.group(1) if link_command else ""


def windows_path(path):
    """Wine's name for a Linux path: drive Z: is the root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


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


def loaded_word(wine_run, loaded_words, dll, rva):
    """The word at `rva` of `dll` once loaded, as LoadedWords.exe read it (0 if it could not)."""
    loaded = run_windows_program(wine_run, loaded_words, "--dll", windows_path(dll), f"{rva:x}").split()
    return int(loaded[1], 16) if len(loaded) == 2 else 0


def fallback_stack_guards(wine_run, loaded_words, image, guard_rva, work):
    """The stack guard of FALLBACK_LOADS loads, each in a process of its own,
    of a copy of the DLL whose load configuration names no security cookie,
    so that the loader cannot seed it and DllMain must."""
    data = bytearray(image.data)
    rva, _ = image.directory(DIRECTORY_LOAD_CONFIG)
    at = image.offset_of_rva(rva) + (0x58 if image.arch == "x64" else 0x3C)
    data[at:at + image.pointer] = bytes(image.pointer)
    copy = work / "unseeded" / "Vistrel.dll"
    copy.parent.mkdir(parents=True, exist_ok=True)
    copy.write_bytes(data)
    return tuple(loaded_word(wine_run, loaded_words, copy, guard_rva) for _ in range(FALLBACK_LOADS))


def checksums(wine_run, pe_checksum, dll, work):
    """A function giving (CheckSum in the header, the checksum imagehlp
    computes) of an image's bytes, by PeChecksum.exe on a file of them."""
    original = dll.read_bytes()

    def checksum_of(data):
        path = dll
        if data != original:
            path = work / f"checksum-{hashlib.sha256(data).hexdigest()[:16]}.dll"
            path.write_bytes(data)
        output = run_windows_program(wine_run, pe_checksum, windows_path(path)).split()
        if len(output) != 2:
            sys.exit(f"PeChecksum.exe gave no checksums for {path}: {output}")
        return int(output[0], 16), int(output[1], 16)
    return checksum_of


def main():
    if len(sys.argv) not in (8, 9) or sys.argv[1] not in RULES or sys.argv[8:] and sys.argv[8] not in TOOLCHAINS:
        sys.exit(__doc__)
    arch, dll, wine_run, entry_addresses, loaded_words, pe_checksum = sys.argv[1], Path(sys.argv[2]), *sys.argv[3:7]
    work = Path(sys.argv[7])
    toolchain = TOOLCHAINS[sys.argv[8] if len(sys.argv) == 9 else "mingw"]
    work.mkdir(parents=True, exist_ok=True)
    image = Image(dll.read_bytes(), arch)
    disassembly = subprocess.run(["llvm-objdump-16", "-d", "--no-show-raw-insn", str(dll)],
                                 check=True, capture_output=True, text=True).stdout
    symbols, functions, modules, link_command = pdb_contents(dll.with_name("Vistrel.pdb"), image)
    guard_rva = symbols.get(toolchain.stack_guard, image.image_base) - image.image_base
    subject = Subject(image, disassembly, symbols, functions, modules, link_command,
                      host_calls(run_windows_program(wine_run, entry_addresses)),
                      loaded_word(wine_run, loaded_words, dll, guard_rva),
                      fallback_stack_guards(wine_run, loaded_words, image, guard_rva, work),
                      checksums(wine_run, pe_checksum, dll, work), toolchain)
    rules = RULES[arch]
    status = 0
    print(f"{dll} ({arch}, {len(image.data)} bytes, {len(image.imports()[0])} imports), "
          f"the host's {len(subject.host_calls)} entry points from a loaded object, "
          f"the stack guard of {FALLBACK_LOADS} loads the loader could not seed: "
          f"{', '.join(f'{v:#x}' for v in subject.fallback_stack_guards)}")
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
