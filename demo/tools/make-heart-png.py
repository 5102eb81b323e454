#!/usr/bin/env python3
"""Writes demo/game/heart.png, the demo game's heart sprite (24x24 RGBA).

The picture is computed here (a heart from two circles and a triangle, red
with a light highlight and a dark rim, smooth edges from 4x4 supersampling)
and written as a PNG with the standard library only, so the file in the tree
can always be regenerated: python3 demo/tools/make-heart-png.py
"""
import math
import os
import struct
import zlib

SIZE = 24
SAMPLES = 4


def inside(x, y):
    """Whether (x, y), in units of the sprite's size (0..1), is in the heart."""
    r = 0.26
    if math.hypot(x - 0.28, y - 0.36) < r or math.hypot(x - 0.72, y - 0.36) < r:
        return True
    # The lower point: a triangle under the two lobes.
    if 0.36 <= y <= 0.92:
        half = 0.48 * (0.92 - y) / 0.56
        return abs(x - 0.5) <= half
    return False


def pixel(px, py):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / SIZE
            y = (py + (sy + 0.5) / SAMPLES) / SIZE
            hits += inside(x, y)
    alpha = hits / (SAMPLES * SAMPLES)
    if alpha == 0:
        return (0, 0, 0, 0)
    cx, cy = (px + 0.5) / SIZE, (py + 0.5) / SIZE
    edge = not all(inside(cx + dx, cy + dy) for dx, dy in ((0.06, 0), (-0.06, 0), (0, 0.06), (0, -0.06)))
    if edge:
        color = (140, 10, 30)
    elif math.hypot(cx - 0.3, cy - 0.3) < 0.1:
        color = (255, 190, 200)
    else:
        shade = max(0.0, min(1.0, cy))
        color = (int(240 - 60 * shade), int(40 - 20 * shade), int(70 - 30 * shade))
    return color + (round(alpha * 255),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b""
    for py in range(SIZE):
        rows += b"\x00" + b"".join(bytes(pixel(px, py)) for px in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "heart.png")
    with open(target, "wb") as out:
        out.write(png)
    print("wrote", os.path.normpath(target), len(png), "bytes")


if __name__ == "__main__":
    main()
