#!/usr/bin/env python3
"""Writes resources/OstrelLogo.png, the engine's start-up logo.

The picture is our own and fully determined by this script: a 539 x 259 blue
plate with a white ring in the middle and a white bar under it. The centre of
the ring shows the plate's colour, which the splash tests read back.
Run it from anywhere: python3 scripts/make-splash-logo.py
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 539, 259
PLATE = (24, 120, 200, 255)
WHITE = (255, 255, 255, 255)


def pixel(x, y):
    cx, cy = WIDTH / 2, HEIGHT / 2 - 20
    r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    if 60 <= r <= 85:
        return WHITE
    if 205 <= y < 220 and 150 <= x < WIDTH - 150:
        return WHITE
    return PLATE


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter: none
        for x in range(WIDTH):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "OstrelLogo.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
