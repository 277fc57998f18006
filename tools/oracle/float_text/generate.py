#!/usr/bin/python3
"""Reference texts of doubles from CPython, for the float text tests.

Writes float_text.tar.xz beside this script, holding:
  float_text/repr.txt  one repr(x) per line; the text determines the double,
                       so the test reads each line back and prints it again.
  float_text/sig.txt   lines "n x expected": x as repr(x), expected as
                       '%.*g' % (n, x).

Run with Debian's /usr/bin/python3:  /usr/bin/python3 generate.py
The output is the same on every run (fixed seed, fixed archive metadata).
"""
import io
import math
import os
import random
import struct
import tarfile

SEED = 20240611
HERE = os.path.dirname(os.path.abspath(__file__))


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def finite(x):
    return not (math.isnan(x) or math.isinf(x))


def repr_cases(rng):
    fixed = [0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
          2.225073858507201e-308, 1.7976931348623157e308, 1.0, 0.1, 1e16,
          9999999999999998.0, 1e15, 1e-4, 1e-5, 0.00012, 123.25, 120.0]
    xs = list(fixed)
    # Powers of ten across the whole range, and their neighbours.
    for e in range(-323, 309):
        x = float("1e%d" % e)
        xs += [x, math.nextafter(x, 0.0), math.nextafter(x, math.inf)]
    # Every binary exponent, subnormal ones included, with random mantissas.
    for biased in range(0, 2047):
        for _ in range(24):
            mant = rng.getrandbits(52)
            xs.append(from_bits((biased << 52) | mant))
        xs.append(from_bits(biased << 52))
        xs.append(from_bits((biased << 52) | ((1 << 52) - 1)))
    # Short decimals near the layout boundaries (1e-4, 1e16).
    for _ in range(4000):
        k = rng.randint(1, 17)
        digits = rng.randint(10 ** (k - 1), 10 ** k - 1)
        e = rng.randint(-8, 20)
        xs.append(float("%de%d" % (digits, e - k + 1)))
    # Integers, and plain random bit patterns.
    for _ in range(4000):
        xs.append(float(rng.randint(0, 2 ** 60)))
    while len(xs) < 105000:
        x = from_bits(rng.getrandbits(64))
        if finite(x):
            xs.append(x)
    # Both signs of the fixed cases; a random sign elsewhere.
    out = []
    for i, x in enumerate(xs):
        if i < len(fixed):
            out += [repr(x), repr(-x)]
        else:
            out.append(repr(x if rng.random() < 0.5 else -x))
    return out


def sig_cases(rng):
    cases = []
    specials = [float("nan"), float("inf"), float("-inf"), 0.0, -0.0]
    for x in specials:
        for n in range(0, 18):
            cases.append((n, x))
    for _ in range(15000):
        cases.append((rng.randint(1, 17), from_bits(rng.getrandbits(64))))
    # Values whose decimal digits can tie when rounded: dyadic fractions and
    # half-integers scaled by powers of two.
    for _ in range(12000):
        m = rng.randint(1, 10 ** rng.randint(1, 9))
        x = math.ldexp(m, rng.randint(-12, 4))
        cases.append((rng.randint(1, 17), x if rng.random() < 0.7 else -x))
    # Every magnitude, around the fixed/exponent boundaries.
    for _ in range(15000):
        e = rng.randint(-330, 308)
        x = rng.random() * 10.0 ** e
        cases.append((rng.randint(1, 17), x if rng.random() < 0.5 else -x))
    # Rounding to a power of ten (9.9999996 and the like).
    for _ in range(6000):
        n = rng.randint(1, 17)
        e = rng.randint(-8, 20)
        x = (1.0 - rng.random() * 10.0 ** -(n + 1)) * 10.0 ** e
        cases.append((n, x))
    # Long counts, beyond every double's exact digit count too.
    for _ in range(300):
        n = rng.choice([18, 20, 25, 30, 40, 60, 100, 200, 330, 500, 767, 768, 800, 1000, 2000])
        cases.append((n, from_bits(rng.getrandbits(64))))
    out = []
    for n, x in cases:
        out.append("%d %s %s" % (n, repr(x), "%.*g" % (n, x)))
    return out


def add_text(tar, name, lines):
    data = ("\n".join(lines) + "\n").encode("ascii")
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mtime = 0
    info.mode = 0o644
    tar.addfile(info, io.BytesIO(data))


def main():
    rng = random.Random(SEED)
    reprs = repr_cases(rng)
    sigs = sig_cases(rng)
    path = os.path.join(HERE, "float_text.tar.xz")
    with tarfile.open(path, "w:xz", format=tarfile.USTAR_FORMAT) as tar:
        add_text(tar, "float_text/repr.txt", reprs)
        add_text(tar, "float_text/sig.txt", sigs)
    print("%d repr lines, %d format lines -> %s" % (len(reprs), len(sigs), path))


if __name__ == "__main__":
    main()
