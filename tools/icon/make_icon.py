#!/usr/bin/env python3
"""Draws the program's window icon: a 256 x 256 RGBA PNG, a rounded square
in the accent colour with one period of a sampled sine wave in white.
Written with the standard library only (zlib, struct); 4 x 4 supersampling
smooths the edges. Usage: make_icon.py OUTPUT.png"""
import math
import struct
import sys
import zlib

SIZE = 256
SS = 4
ACCENT = (0xE0, 0x30, 0x6F)


def coverage(x, y):
    """(square, wave, dots) coverage of one sub-sample point."""
    r = 44.0
    lo, hi = 8.0, SIZE - 8.0
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    inside = (x - cx) ** 2 + (y - cy) ** 2 <= r * r and lo <= x <= hi and lo <= y <= hi
    # The wave: y = 128 - 62 sin(2 pi (x - 40) / 176) between x = 40 and 216.
    wave = False
    if 36 <= x <= 220:
        best = 1e9
        for k in range(-6, 7):
            t = x + k
            if 40 <= t <= 216:
                wy = 128 - 62 * math.sin(2 * math.pi * (t - 40) / 176)
                best = min(best, math.hypot(x - t, y - wy))
        wave = best <= 7.0
    dot = False
    for i in range(9):
        px = 40 + 22 * i
        py = 128 - 62 * math.sin(2 * math.pi * (px - 40) / 176)
        if (x - px) ** 2 + (y - py) ** 2 <= 11.0 ** 2:
            dot = True
    return inside, wave or dot


def main():
    rows = []
    for j in range(SIZE):
        row = bytearray([0])
        for i in range(SIZE):
            sq = fg = 0
            for a in range(SS):
                for b in range(SS):
                    s, w = coverage(i + (a + 0.5) / SS, j + (b + 0.5) / SS)
                    sq += s
                    fg += s and w
            n = SS * SS
            alpha = sq / n
            white = fg / max(sq, 1)
            rgb = [round(c * (1 - white) + 255 * white) for c in ACCENT]
            row += bytes(rgb + [round(255 * alpha)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
