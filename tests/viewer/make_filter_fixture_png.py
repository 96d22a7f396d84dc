#!/usr/bin/env python3
"""Writes filter_fixture.png, the picture the viewer's filtering and blending
tests draw, with nothing but the standard library. Run from anywhere: the PNG
lands beside this script.

4x2 texels, 8-bit RGBA with straight alpha, both rows alike:
black, white, green at alpha 128 (half transparent), red at alpha 0 (fully
transparent, its colour must never show). FilterFrameTest.cpp relies on it.
"""
import os
import struct
import zlib

ROW = [(0, 0, 0, 255), (255, 255, 255, 255), (0, 255, 0, 128), (255, 0, 0, 0)]
HEIGHT = 2


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes():
    rows = b"".join(b"\0" + bytes(c for texel in ROW for c in texel) for _ in range(HEIGHT))
    header = struct.pack(">IIBBBBB", len(ROW), HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "filter_fixture.png")
    with open(path, "wb") as out:
        out.write(png_bytes())
