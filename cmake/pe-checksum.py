#!/usr/bin/env python3
"""Writes the PE checksum into a Windows image, in place, as Microsoft's
linker does with /RELEASE: the file summed as 16-bit words with end-around
carry, its checksum field counted as 0, plus the file's length.
Usage: pe-checksum.py IMAGE"""
import struct
import sys


def checksum_field_offset(image):
    if image[:2] != b"MZ":
        raise ValueError("not an MZ image")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    # The optional header follows the 4-byte signature and the 20-byte file
    # header; CheckSum lies at the same offset 64 in PE32 and PE32+.
    return pe + 24 + 64


def pe_checksum(image, field):
    data = image[:field] + b"\0\0\0\0" + image[field + 4:]
    if len(data) % 2:
        data += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as f:
        image = bytearray(f.read())
    try:
        field = checksum_field_offset(image)
    except ValueError as error:
        sys.exit(f"pe-checksum.py: {path}: {error}")
    struct.pack_into("<I", image, field, pe_checksum(image, field))
    with open(path, "r+b") as f:
        f.write(image)


if __name__ == "__main__":
    main()
