#!/usr/bin/python3
"""Arguments for the accuracy tests of the double kernels (exp, log, pow,
expm1, sinh, cosh, tanh).

Writes kernels/unary_args.txt (shared by exp, expm1, sinh, cosh and tanh),
kernels/log_args.txt and kernels/pow_args.txt, one argument (or one x y pair)
per line as 16-digit hexadecimal bit patterns, and packs them into
kernel_args.tar.xz beside this script. The argument lists are deterministic
(fixed seeds). The tests compute the correctly rounded references themselves
with MPFR at 200 bits, so only the arguments are stored.

Run: /usr/bin/python3 tools/oracle/kernels/gen_kernel_args.py
"""
import io
import math
import os
import random
import struct
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))
INF = math.inf
NAN = math.nan
MIN_SUB = 5e-324
DBL_MIN = 2.2250738585072014e-308
DBL_MAX = 1.7976931348623157e308


def bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def from_bits(u):
    return struct.unpack('<d', struct.pack('<Q', u))[0]


def hexd(x):
    return '%016x' % bits(x)


def neg_nan():
    return from_bits(0xfff8000000000000)


SPECIALS = [0.0, -0.0, INF, -INF, NAN, neg_nan(), MIN_SUB, -MIN_SUB, DBL_MIN,
            -DBL_MIN, DBL_MAX, -DBL_MAX, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0,
            from_bits(0x000fffffffffffff), from_bits(0x800fffffffffffff),
            from_bits(0x7ff0000000000001), from_bits(0x7ff4000000000000)]


def rand_double(rng, emin, emax, sign=None):
    """A double with a uniformly random mantissa and a binary exponent
    uniform in [emin, emax]; subnormal or zero when the exponent is below
    -1022."""
    e = rng.randint(emin, emax)
    m = rng.getrandbits(52)
    if e < -1022:
        u = (m | (1 << 52)) >> min(53, -1022 - e)
        x = from_bits(u)
    else:
        x = from_bits(((e + 1023) << 52) | m)
    s = rng.random() < 0.5 if sign is None else sign < 0
    return -x if s else x


def around(rng, t, ulps, randoms, rel):
    """t, its neighbours up to `ulps` steps away, and random points within a
    relative distance `rel` of t."""
    out = [t]
    up = down = t
    for _ in range(ulps):
        up = math.nextafter(up, INF)
        down = math.nextafter(down, -INF)
        out += [up, down]
    for _ in range(randoms):
        out.append(t * (1.0 + rng.uniform(-rel, rel)))
    return out


def unary_args():
    rng = random.Random(1112)
    xs = list(SPECIALS)
    ln2 = math.log(2.0)
    thresholds = [
        # exp: overflow, start of subnormal results, smallest subnormal,
        # underflow to zero, the large-argument scalings, the tiny cut.
        709.782712893384, 709.7827128933840, 709.78, 710.0, -708.3964185322641,
        -744.4400719213812, -745.1332191019411, -744.5, -746.0, 512.0, 1024.0,
        2.0 ** -54,
        # expm1: case boundaries.
        56 * ln2, ln2 / 2, 1.5 * ln2, 20 * ln2, 57 * ln2, 2.0 ** -54, 40.0,
        # sinh and cosh.
        22.0, 2.0 ** -28, 2.0 ** -55, from_bits(0x408633ce8fb9f87d),
        from_bits(0x408633ce8fb9f87e), 710.4, 710.5, from_bits(0x3fd62e43 << 32),
        # tanh.
        1.0, 0.5, 2.0 ** -55,
    ]
    for t in thresholds:
        for s in (1.0, -1.0):
            xs += around(rng, s * t, 60, 400, 1e-6)
    # Uniform over the whole useful range and over narrower ranges.
    xs += [rng.uniform(-760.0, 760.0) for _ in range(22000)]
    xs += [rng.uniform(-40.0, 40.0) for _ in range(14000)]
    xs += [rng.uniform(-1.0, 1.0) for _ in range(8000)]
    # Magnitudes spread over every binary exponent (tiny to huge).
    xs += [rand_double(rng, -1074, 1023) for _ in range(10000)]
    xs += [rand_double(rng, -64, 10) for _ in range(14000)]
    # Integers and multiples of ln2/128 (table-index boundaries of exp).
    xs += [float(rng.randint(-745, 709)) for _ in range(1000)]
    xs += [rng.randint(-137000, 131000) * ln2 / 128 for _ in range(4000)]
    return xs


def log_args():
    rng = random.Random(2112)
    xs = list(SPECIALS) + [-5.0, -1e-300, -1e300, 10.0, math.e, 0.1]
    # Random positive bit patterns: every exponent, subnormals included.
    for _ in range(25000):
        u = rng.getrandbits(63)
        if (u >> 52) == 0x7ff:
            continue
        xs.append(from_bits(u))
    xs += [rand_double(rng, -1074, -1023, 1) for _ in range(4000)]
    xs += [rand_double(rng, -1022, 1023, 1) for _ in range(8000)]
    # Near 1: the special polynomial branch and its boundaries.
    xs += [rng.uniform(0.9, 1.1) for _ in range(20000)]
    xs += [1.0 + rand_double(rng, -60, -4) for _ in range(8000)]
    for t in (1.0, 1.0 - 2.0 ** -4, 1.0 + float.fromhex('0x1.09p-4'), float.fromhex('0x1.6p-1'),
              float.fromhex('0x1.6p0'), 2.0, 0.5):
        xs += around(rng, t, 300, 1000, 1e-3)
    xs += [rng.uniform(0.5, 2.0) for _ in range(15000)]
    xs += [math.exp(rng.uniform(-700.0, 700.0)) for _ in range(10000)]
    return xs


def pow_args():
    rng = random.Random(3112)
    pairs = []
    sx = [0.0, -0.0, INF, -INF, NAN, neg_nan(), 1.0, -1.0, 0.5, -0.5, 2.0, -2.0,
          MIN_SUB, -MIN_SUB, DBL_MIN, DBL_MAX, -DBL_MAX, -8.0, 10.0, 3.0, -3.0,
          1.0 + 2.0 ** -52, 1.0 - 2.0 ** -53, -1.0 - 2.0 ** -52, 0.1]
    sy = [0.0, -0.0, INF, -INF, NAN, neg_nan(), 1.0, -1.0, 2.0, -2.0, 3.0, -3.0,
          0.5, -0.5, 1.0 / 3.0, 2.0 ** -70, -2.0 ** -70, 2.0 ** -65, 2.0 ** 63,
          -2.0 ** 63, 2.0 ** 64, -2.0 ** 64, 1e300, -1e300, 2.0 ** 53 - 1,
          -(2.0 ** 53 - 1), 2.0 ** 53, 2.0 ** 52 + 1, 1023.0, -1075.0, 400.0,
          -400.0, DBL_MAX, MIN_SUB]
    pairs += [(x, y) for x in sx for y in sy]
    # Exact integer powers.
    pairs += [(float(a), float(b)) for a in range(-12, 13) for b in range(-40, 41)]
    # Positive x of every magnitude with y keeping x^y near the double range.
    for _ in range(30000):
        x = rand_double(rng, -1074, 1023, 1)
        lx = math.log2(x)
        if lx == 0.0:
            continue
        pairs.append((x, rng.uniform(-1100.0, 1100.0) / lx))
    # Results near overflow, near and inside the subnormal range.
    for _ in range(20000):
        x = rand_double(rng, -1074, 1023, 1)
        lx = math.log2(x)
        if lx == 0.0:
            continue
        target = rng.choice([rng.uniform(1020.0, 1026.0), rng.uniform(-1080.0, -1018.0),
                             rng.uniform(-1076.0, -1070.0)])
        pairs.append((x, target / lx))
    # x near 1 with large y.
    for _ in range(10000):
        x = 1.0 + rand_double(rng, -53, -2)
        pairs.append((x, rand_double(rng, 0, 70)))
    # Negative x with integer y (odd and even), and with non-integer y.
    for _ in range(10000):
        x = -rng.uniform(0.01, 30.0)
        pairs.append((x, float(rng.randint(-300, 300))))
    for _ in range(1000):
        pairs.append((-rng.uniform(0.01, 30.0), rng.uniform(-50.0, 50.0)))
    # Ordinary ranges.
    pairs += [(rng.uniform(0.0, 10.0), rng.uniform(-50.0, 50.0)) for _ in range(20000)]
    pairs += [(rng.uniform(0.0, 2.0), rng.uniform(-5.0, 5.0)) for _ in range(10000)]
    # Subnormal x.
    for _ in range(2000):
        pairs.append((rand_double(rng, -1074, -1023, 1), rng.uniform(-1.2, 1.2)))
    # Tiny and huge |y|.
    for _ in range(1000):
        pairs.append((rand_double(rng, -20, 20, 1), rand_double(rng, -80, -60)))
        pairs.append((rand_double(rng, -20, 20, 1), rand_double(rng, 60, 70)))
    return pairs


def main():
    files = {
        'kernels/unary_args.txt': ''.join(hexd(x) + '\n' for x in unary_args()),
        'kernels/log_args.txt': ''.join(hexd(x) + '\n' for x in log_args()),
        'kernels/pow_args.txt': ''.join('%s %s\n' % (hexd(x), hexd(y)) for x, y in pow_args()),
    }
    for name, text in files.items():
        print(name, text.count('\n'), 'lines')
    out = os.path.join(HERE, 'kernel_args.tar.xz')
    with tarfile.open(out, 'w:xz', preset=9) as tar:
        for name, text in sorted(files.items()):
            data = text.encode('ascii')
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = 0
            info.mode = 0o644
            tar.addfile(info, io.BytesIO(data))
    print(out, os.path.getsize(out), 'bytes')


if __name__ == '__main__':
    main()
