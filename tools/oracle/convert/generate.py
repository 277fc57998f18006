#!/usr/bin/python3
"""Expected doubles of big integers and exact fractions, from CPython.

int_to_float.txt:      <hex of n> <hex of the double's bits | OVERFLOW>
fraction_to_float.txt: <hex of n> <hex of d> <hex of the double's bits>
(fractions whose quotient CPython refuses with OverflowError are left out)

Run: /usr/bin/python3 tools/oracle/convert/generate.py  (deterministic seed)
"""
import os
import random
import struct
from fractions import Fraction

rng = random.Random(20240611)
here = os.path.dirname(os.path.abspath(__file__))


def bits_of(x):
    return '%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


def h(n):
    return ('-' if n < 0 else '') + '%x' % abs(n)


def sign(n):
    return -n if rng.random() < 0.5 else n


def ints():
    out = []
    # Random integers of every size up to past the double range.
    for _ in range(1200):
        k = rng.randint(1, 1100)
        out.append(sign(rng.getrandbits(k) | (1 << (k - 1))))
    # Near 2^1024: the largest double, the midpoint above it, and around.
    top = 1 << 1024
    for delta in [0, 1, 2, 1 << 969, (1 << 970) - 1, 1 << 970, (1 << 970) + 1,
                  (1 << 971) - 1, 1 << 971, (1 << 971) + 1, 3 << 970]:
        out.append(top - delta)
        out.append(-(top - delta))
        out.append(top + delta)
    for _ in range(200):
        out.append(sign(top - rng.getrandbits(rng.randint(1, 1023))))
    # Ties at 53 bits, with and without sticky bits far below.
    for _ in range(900):
        m = rng.getrandbits(53) | (1 << 52)
        k = rng.randint(2, 960)
        base = (m << k) | (1 << (k - 1))
        variant = rng.randrange(4)
        if variant == 1:
            base += 1
        elif variant == 2:
            base -= 1
        elif variant == 3 and k > 3:
            base += 1 << rng.randrange(k - 2)
        out.append(sign(base))
    # Exactly representable and small values, 64-bit edges.
    for k in range(0, 70):
        out.append(sign(1 << k))
        out.append(sign((1 << k) - 1))
    out += [2**63, -2**63, 2**63 - 1, -2**63 - 1, 2**64, 2**64 + 1, 2**64 - 1]
    # Huge integers.
    for k in [1025, 1100, 2000, 5000, 20000]:
        out.append(sign(rng.getrandbits(k) | (1 << (k - 1))))
    return [n for n in out if n != 0]


def fractions():
    out = []
    def add(n, d):
        if d == 0 or n == 0:
            return
        if d < 0:
            n, d = -n, -d
        out.append(Fraction(n, d))
    for _ in range(1500):
        a = rng.randint(1, 300)
        b = rng.randint(1, 300)
        add(sign(rng.getrandbits(a) | 1), rng.getrandbits(b) | 1)
    # Quotients near the ends of the range, subnormals and beyond.
    for _ in range(800):
        a = rng.randint(1, 1300)
        b = rng.randint(1, 1300)
        add(sign(rng.getrandbits(a) | (1 << (a - 1))), rng.getrandbits(b) | (1 << (b - 1)))
    for _ in range(400):
        # Deep in the subnormal range and around the smallest subnormal.
        e = rng.randint(1020, 1080)
        add(sign(rng.getrandbits(40) | 1), (1 << e) + rng.getrandbits(30))
    # Exact ties: odd multiples of half an ulp, normal and subnormal.
    for _ in range(300):
        m = rng.getrandbits(54) | (1 << 53) | 1
        e = rng.randint(-1130, 1000)
        if e >= 0:
            add(sign(m << e), 1)
        else:
            add(sign(m), 1 << -e)
    for n, d in [(1, 3), (-1, 3), (1, 10), (2, 3), (1, 1 << 1074), (1, 1 << 1075),
                 (3, 1 << 1076), (1, (1 << 1075) - 1), (1, (1 << 1075) + 1),
                 (10**400, 10**400 + 1), (10**308 * 17, 10)]:
        add(n, d)
    rows = []
    for f in out:
        try:
            x = float(f)
        except OverflowError:
            continue
        rows.append('%s %s %s' % (h(f.numerator), h(f.denominator), bits_of(x)))
    return rows


def main():
    with open(os.path.join(here, 'int_to_float.txt'), 'w') as fh:
        for n in ints():
            try:
                r = bits_of(float(n))
            except OverflowError:
                r = 'OVERFLOW'
            fh.write('%s %s\n' % (h(n), r))
    with open(os.path.join(here, 'fraction_to_float.txt'), 'w') as fh:
        for row in fractions():
            fh.write(row + '\n')


if __name__ == '__main__':
    main()
