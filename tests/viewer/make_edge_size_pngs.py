#!/usr/bin/env python3
"""Writes the PNGs of the largest sizes the viewer takes into the folder given
as the only argument, with nothing but the standard library:

- largest.png: 8192 x 8192, 8-bit grey, a ramp across each row;
- widest.png: 8192 x 1 and highest.png: 1 x 8192, 8-bit RGBA, colour and
  alpha ramps, a side each at the largest.
"""
import os
import struct
import sys
import zlib

SIDE = 8192


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, colour_type, rows):
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    compressor = zlib.compressobj(6)
    data = b"".join(compressor.compress(b"\0" + row) for row in rows) + compressor.flush()
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def rgba(i):
    return bytes((i % 256, (i // 32) % 256, 255 - i % 256, (i * 3) % 256))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    ramp = bytes(x * 256 // SIDE for x in range(SIDE))
    files = {
        "largest.png": png(SIDE, SIDE, 0, (ramp for _ in range(SIDE))),
        "widest.png": png(SIDE, 1, 6, [b"".join(rgba(x) for x in range(SIDE))]),
        "highest.png": png(1, SIDE, 6, (rgba(y) for y in range(SIDE))),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
