#!/usr/bin/env python3
"""Writes orientation.png, the viewer's sample picture, with nothing but the
standard library. Run from anywhere: the PNG lands beside this script.

The picture is 320x160 (2:1, so it is letterboxed in a 4:3 window):
- background: red grows from left to right, green from top to bottom, blue is
  a constant 96, so every background pixel tells where it lies;
- 32x32 corner squares: white top-left, cyan top-right, magenta bottom-left,
  blue bottom-right;
- a black letter F in the middle, which reads wrongly when mirrored or flipped.
The viewer's tests rely on this layout.
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 320, 160
CORNER = 32
CORNERS = {
    (0, 0): (255, 255, 255),
    (1, 0): (0, 255, 255),
    (0, 1): (255, 0, 255),
    (1, 1): (0, 0, 255),
}
# The F as rectangles (x0, y0, x1, y1), end-exclusive.
LETTER_F = [(136, 36, 152, 124), (136, 36, 192, 52), (136, 72, 180, 86)]


def colour(x, y):
    if x < CORNER or x >= WIDTH - CORNER:
        if y < CORNER or y >= HEIGHT - CORNER:
            return CORNERS[(x >= CORNER, y >= CORNER)]
    for x0, y0, x1, y1 in LETTER_F:
        if x0 <= x < x1 and y0 <= y < y1:
            return (0, 0, 0)
    return (round(x * 255 / (WIDTH - 1)), round(y * 255 / (HEIGHT - 1)), 96)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def sub_filtered(row):
    # PNG filter 1 ("Sub"): each byte minus the one a pixel to its left, which
    # turns the gradient into runs that compress well.
    return b"\1" + bytes((row[i] - (row[i - 3] if i >= 3 else 0)) & 0xFF for i in range(len(row)))


def png_bytes():
    rows = b"".join(
        sub_filtered([c for x in range(WIDTH) for c in colour(x, y)]) for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orientation.png")
    with open(path, "wb") as out:
        out.write(png_bytes())
