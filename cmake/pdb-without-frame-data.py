#!/usr/bin/env python3
"""Empties the FrameData ("new FPO") stream of a PDB, in place.

Wine 8's debugger unwinds a 32-bit frame from the first FrameData record that
covers the address. LLVM writes one record per prologue instruction, each
running to the end of the function, so the first one describes the frame only
at the function's entry, and Wine stays on the crashing frame. With no records
it follows the frame pointer chain, which the project's 32-bit code keeps
(-fno-omit-frame-pointer).

The stream stays, with no records: the DBI stream must keep naming a stream
that exists. Wine 8 reads the size of the stream the DBI stream names without
checking the number, and for "no stream" (0xFFFF) it reads far past its copy
of the stream directory, which crashes the debugger whenever that address is
not mapped. A PDB whose DBI stream names no FrameData stream gets a new empty
one. Everything else in the PDB, its GUID and age included, is left as it is;
the records' blocks stay in the file, unnamed.

Usage: pdb-without-frame-data.py FILE.pdb
"""
import struct
import sys

MSF_MAGIC = b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"
DBI_STREAM = 3
NEW_FPO_SLOT = 9  # in the DBI stream's optional debug header
NO_STREAM = 0xFFFF


def main(path):
    with open(path, "r+b") as pdb:
        data = bytearray(pdb.read())
        if not data.startswith(MSF_MAGIC):
            sys.exit(f"{path}: not a PDB (MSF 7.00) file")
        block_size, _, _, directory_bytes, _, block_map = struct.unpack_from("<6I", data, 32)

        def blocks_bytes(blocks):
            return b"".join(data[b * block_size:(b + 1) * block_size] for b in blocks)

        directory_blocks = struct.unpack_from(f"<{-(-directory_bytes // block_size)}I", data, block_map * block_size)
        directory = blocks_bytes(directory_blocks)[:directory_bytes]
        (stream_count,) = struct.unpack_from("<I", directory, 0)
        sizes = list(struct.unpack_from(f"<{stream_count}I", directory, 4))
        position = 4 + 4 * stream_count
        stream_blocks = []
        for size in sizes:
            count = 0 if size == 0xFFFFFFFF else -(-size // block_size)
            stream_blocks.append(struct.unpack_from(f"<{count}I", directory, position))
            position += 4 * count

        dbi = blocks_bytes(stream_blocks[DBI_STREAM])
        # The sizes of the substreams that precede the optional debug header.
        modules, contributions, section_map, files, type_servers, _, debug_header, ec_names = \
            struct.unpack_from("<6iIii", dbi, 24)[:8]
        header = 64 + modules + contributions + section_map + files + type_servers + ec_names
        slot = header + 2 * NEW_FPO_SLOT
        if debug_header < 2 * (NEW_FPO_SLOT + 1) or slot + 2 > len(dbi):
            return  # no slot for the stream: Wine reads none
        (frame_data,) = struct.unpack_from("<H", dbi, slot)
        if frame_data == NO_STREAM or frame_data >= stream_count:
            frame_data = stream_count
            sizes.append(0)
            stream_blocks.append(())
            block = stream_blocks[DBI_STREAM][slot // block_size]
            struct.pack_into("<H", data, block * block_size + slot % block_size, frame_data)
        elif sizes[frame_data] == 0:
            return
        else:
            sizes[frame_data] = 0
            stream_blocks[frame_data] = ()

        directory = struct.pack(f"<I{len(sizes)}I", len(sizes), *sizes) + b"".join(
            struct.pack(f"<{len(blocks)}I", *blocks) for blocks in stream_blocks)
        if len(directory) > len(directory_blocks) * block_size:
            sys.exit(f"{path}: the stream directory outgrows its blocks")
        for index, block in enumerate(directory_blocks):
            part = directory[index * block_size:(index + 1) * block_size]
            data[block * block_size:block * block_size + len(part)] = part
        struct.pack_into("<I", data, 32 + 12, len(directory))
        pdb.seek(0)
        pdb.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
