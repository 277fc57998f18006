#!/usr/bin/python3
"""Writes hypot_fixture.txt: random (re, im) pairs and CPython's math.hypot.

Each line holds three 64-bit patterns in hex: re, im and hypot(re, im).
Run with Debian's /usr/bin/python3; the seed keeps the file reproducible.
"""
import math
import random
import struct
import sys


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def random_finite(rng):
    while True:
        x = from_bits(rng.getrandbits(64))
        if math.isfinite(x):
            return x


def main():
    rng = random.Random(20240611)
    pairs = []
    # Arbitrary bit patterns: mostly very different magnitudes.
    for _ in range(600):
        pairs.append((random_finite(rng), random_finite(rng)))
    # Close magnitudes, where the compensated sum matters.
    for _ in range(1600):
        e = rng.randint(-1074, 1023)
        x = math.ldexp(rng.random() + 0.5, e)
        y = x * rng.uniform(0.001, 1.0) * rng.choice((1, -1))
        pairs.append((x * rng.choice((1, -1)), y))
    # Unit-range values with full mantissas.
    for _ in range(800):
        pairs.append((rng.uniform(-2, 2), rng.uniform(-2, 2)))
    # Subnormal and near-overflow ranges.
    for _ in range(300):
        pairs.append((from_bits(rng.getrandbits(52)), from_bits(rng.getrandbits(52))))
    for _ in range(300):
        pairs.append((rng.uniform(1e307, 1.7976931348623157e308) * rng.choice((1, -1)),
                      rng.uniform(1e306, 1.7976931348623157e308)))
    # Small integers (exact results like 3, 4 -> 5) and zeros.
    for _ in range(300):
        pairs.append((float(rng.randint(-1000, 1000)), float(rng.randint(-1000, 1000))))
    pairs += [(0.0, 0.0), (-0.0, 0.0), (0.0, 5e-324), (1.7976931348623157e308, 0.0)]
    out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w")
    for re_, im in pairs:
        h = math.hypot(re_, im)
        out.write("%016x %016x %016x\n" % (bits(re_), bits(im), bits(h)))


if __name__ == "__main__":
    main()
