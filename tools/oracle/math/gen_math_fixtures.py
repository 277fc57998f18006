#!/usr/bin/python3
"""Reference results of CPython's math and cmath for the engine's tests.

Run with Debian's /usr/bin/python3 from this folder:
    /usr/bin/python3 gen_math_fixtures.py
It writes math/math_cases.txt and math/cmath_cases.txt and packs them into
math_fixtures.tar.xz (unpacked into <build>/fixtures/math at configure time).

Line formats (one case a line, fields separated by one space):
  math:  <name> <arg> <result>
  cmath: <name> <re> <im> <result>
  arg     f:<16 hex digits>            the bits of a double
          i:[-]<hex>p<shift>+<hex>     the integer (top << shift) + low
  result  f:<bits>                     a float
          c:<bits>:<bits>              a complex (re, im)
          t:<bits>:<bits>              polar's tuple (r, phi)
          b:0 / b:1                    a bool
          n:<decimal>                  an int
          ev                           ValueError("math domain error")
          eo                           OverflowError
"""
import cmath
import math
import os
import random
import struct
import subprocess
import sys

PER_FUNCTION = 2000
rng = random.Random(20240905)


def bits(x):
    return '%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


def from_bits(u):
    return struct.unpack('<d', struct.pack('<Q', u))[0]


def rand_finite():
    while True:
        x = from_bits(rng.getrandbits(64))
        if math.isfinite(x):
            return x


def log_uniform(lo, hi, signed=False):
    e = rng.uniform(math.log(lo), math.log(hi))
    x = math.exp(e)
    if signed and rng.random() < 0.5:
        x = -x
    return x


def uni(a, b):
    return rng.uniform(a, b)


def near(c, spread):
    return c + rng.uniform(-spread, spread)


def subnormal():
    return from_bits(rng.getrandbits(52) | 1)


def mix(*gens):
    """A generator picking one of the (weight, function) pairs."""
    total = sum(w for w, _ in gens)

    def pick():
        r = rng.uniform(0, total)
        for w, g in gens:
            if r < w:
                return g()
            r -= w
        return gens[-1][1]()
    return pick


def signed(g):
    return lambda: -g() if rng.random() < 0.5 else g()


ANY = rand_finite
POS_ALL = mix((6, lambda: log_uniform(1e-307, 1e308)), (1, subnormal),
              (2, lambda: near(1.0, 0.05)), (1, lambda: near(1.0, 1e-9)),
              (0.2, lambda: -log_uniform(1e-300, 1e300)))
TRIG = mix((4, lambda: uni(-10, 10)), (2, lambda: log_uniform(1e-300, 1e300, True)),
           (2, lambda: near(rng.randint(-1000, 1000) * math.pi / 2, 1e-6)),
           (1, lambda: log_uniform(1e-8, 1e6, True)))

MATH_ARGS = {
    'exp': mix((4, lambda: uni(-750, 720)), (2, lambda: uni(-2, 2)),
               (1, lambda: log_uniform(1e-300, 1e-5, True))),
    'log': POS_ALL, 'log2': POS_ALL, 'log10': POS_ALL,
    'sin': TRIG, 'cos': TRIG, 'tan': TRIG,
    'erf': mix((4, lambda: uni(-7, 7)), (1, lambda: log_uniform(1e-300, 1e3, True))),
    'erfc': mix((4, lambda: uni(-7, 28)), (1, lambda: log_uniform(1e-300, 1e3, True))),
    'sqrt': mix((9, lambda: log_uniform(1e-307, 1e308)), (1, subnormal),
                (0.3, lambda: -log_uniform(1e-300, 1e3))),
    'asin': mix((9, lambda: uni(-1, 1)), (1, lambda: log_uniform(1e-300, 1e-3, True)),
                (1, lambda: near(1.0, 1e-6) * rng.choice((-1, 1))),
                (0.2, lambda: uni(1, 3) * rng.choice((-1, 1)))),
    'atan': mix((3, lambda: uni(-5, 5)), (2, lambda: log_uniform(1e-300, 1e300, True))),
    'sinh': mix((4, lambda: uni(-720, 720)), (2, lambda: uni(-3, 3)),
                (1, lambda: log_uniform(1e-300, 1e-3, True))),
    'tanh': mix((4, lambda: uni(-25, 25)), (2, lambda: uni(-1, 1)),
                (1, lambda: log_uniform(1e-300, 1e-3, True))),
    'fabs': ANY,
    'ceil': mix((4, lambda: uni(-1e6, 1e6)), (2, lambda: log_uniform(1e-10, 1e300, True)),
                (1, lambda: float(rng.randint(-10**6, 10**6)))),
    'expm1': mix((4, lambda: uni(-50, 720)), (2, lambda: uni(-1, 1)),
                 (1, lambda: log_uniform(1e-300, 1e-3, True))),
    'log1p': mix((4, lambda: log_uniform(1e-300, 1e300)), (2, lambda: uni(-0.999999, 1)),
                 (1, lambda: -1 + log_uniform(1e-16, 1e-3)),
                 (1, lambda: -log_uniform(1e-300, 0.29)), (0.2, lambda: -uni(1, 5))),
    'asinh': mix((3, lambda: uni(-5, 5)), (2, lambda: log_uniform(1e-300, 1e300, True))),
    'acosh': mix((3, lambda: 1 + log_uniform(1e-16, 10)), (2, lambda: log_uniform(1, 1e300)),
                 (0.2, lambda: uni(-3, 1))),
    'atanh': mix((4, lambda: uni(-1, 1)), (1, lambda: log_uniform(1e-300, 1e-3, True)),
                 (1, lambda: (1 - log_uniform(1e-16, 1e-3)) * rng.choice((-1, 1))),
                 (0.2, lambda: uni(1, 3) * rng.choice((-1, 1)))),
    'isnan': ANY, 'isinf': ANY, 'isfinite': ANY,
    'gamma': mix((4, lambda: uni(-200, 200)), (2, lambda: uni(-10, 10)),
                 (1, lambda: float(rng.randint(-30, 200))),
                 (1, lambda: near(rng.randint(-180, 0), 1e-3)),
                 (1, lambda: log_uniform(1e-30, 1e-10, True)),
                 (1, lambda: uni(-400, -150)), (0.5, lambda: uni(170, 172)),
                 (1, lambda: uni(130, 150))),
    'lgamma': mix((4, lambda: uni(-200, 200)), (2, lambda: uni(-10, 10)),
                  (1, lambda: near(1.0, 1e-3)), (1, lambda: near(2.0, 1e-3)),
                  (1, lambda: float(rng.randint(-30, 30))),
                  (1, lambda: log_uniform(1e-30, 1e-10, True)),
                  (1, lambda: log_uniform(200, 1e306)), (1, lambda: -log_uniform(200, 1e20))),
    'radians': ANY, 'degrees': ANY,
}
MATH_ARGS['cos'] = TRIG
MATH_ARGS['acos'] = MATH_ARGS['asin']
MATH_ARGS['cosh'] = MATH_ARGS['sinh']
MATH_ARGS['floor'] = MATH_ARGS['ceil']
MATH_ARGS['trunc'] = MATH_ARGS['ceil']

MATH_ORDER = ['exp', 'log', 'sin', 'cos', 'tan', 'erf', 'sqrt', 'log2', 'asin', 'acos',
              'atan', 'sinh', 'cosh', 'tanh', 'fabs', 'ceil', 'erfc', 'expm1', 'log10',
              'log1p', 'asinh', 'acosh', 'atanh', 'isnan', 'isinf', 'floor', 'trunc',
              'gamma', 'lgamma', 'radians', 'degrees', 'isfinite']


def result_token(fn):
    try:
        r = fn()
    except ValueError:
        return 'ev'
    except OverflowError:
        return 'eo'
    if isinstance(r, bool):
        return 'b:%d' % r
    if isinstance(r, int):
        return 'n:%d' % r
    if isinstance(r, float):
        return 'f:' + bits(r)
    if isinstance(r, complex):
        return 'c:%s:%s' % (bits(r.real), bits(r.imag))
    if isinstance(r, tuple):
        return 't:%s:%s' % (bits(r[0]), bits(r[1]))
    raise TypeError(repr(r))


def big_arg():
    """A big integer (top << shift) + low, mostly outside the double range."""
    kind = rng.random()
    if kind < 0.35:
        top = rng.getrandbits(rng.randint(54, 120)) | 1
    elif kind < 0.55:
        # A tie or near-tie at the 53rd bit.
        top = (rng.getrandbits(52) | (1 << 52)) * 2 + 1
    elif kind < 0.7:
        top = (1 << rng.randint(53, 80)) - 1  # rounds up to a power of two
    elif kind < 0.8:
        top = rng.getrandbits(rng.randint(1, 53)) | 1
    else:
        top = rng.choice((3, 5, 7, 10)) ** rng.randint(40, 300)
    need = max(0, 1026 - top.bit_length())
    shift = need + int(log_uniform(1, 60000)) if rng.random() < 0.9 else max(0, rng.randint(0, 1100) - top.bit_length())
    low = rng.getrandbits(rng.randint(0, 64)) if rng.random() < 0.4 else 0
    neg = rng.random() < 0.03
    value = (top << shift) + low
    if neg:
        value = -value
    token = 'i:%s%xp%d+%x' % ('-' if neg else '', top, shift, low)
    return token, value


def gen_math(out):
    for name in MATH_ORDER:
        fn = getattr(math, name)
        g = MATH_ARGS[name]
        for _ in range(PER_FUNCTION):
            x = g()
            out.write('%s f:%s %s\n' % (name, bits(x), result_token(lambda: fn(x))))
    for name in ('log', 'log2', 'log10'):
        fn = getattr(math, name)
        for _ in range(PER_FUNCTION):
            token, value = big_arg()
            out.write('%s %s %s\n' % (name, token, result_token(lambda: fn(value))))
        out.write('%s i:%xp%d+0 %s\n' % (name, 5 ** 400, 400, result_token(lambda: fn(10 ** 400))))


# ---- cmath ----

def part_generic():
    return mix((4, lambda: uni(-3, 3)), (3, lambda: log_uniform(1e-300, 1e300, True)),
               (1, lambda: rng.choice((0.0, -0.0))), (0.5, lambda: subnormal() * rng.choice((-1, 1))),
               (0.5, lambda: log_uniform(1e307, 1.7e308, True)),
               (1, lambda: rng.choice((1.0, -1.0)) + uni(-1e-8, 1e-8)))()


def tiny_signed():
    return rng.choice((0.0, -0.0, 1e-300, -1e-300, 5e-324, -5e-324, 1e-17, -1e-17,
                       log_uniform(1e-300, 1e-8, True)))


def imag_cut():
    def g():
        y = (uni(1, 10) if rng.random() < 0.6 else log_uniform(1, 1e300)) * rng.choice((1, -1))
        return (tiny_signed(), y)
    return g


def generic_pair():
    return (part_generic(), part_generic())


def bounded_pair(re_lo, re_hi):
    def g():
        if rng.random() < 0.5:
            return (uni(re_lo, re_hi), part_generic())
        return (uni(re_lo, re_hi), uni(-10, 10))
    return g


def near_one():
    return (rng.choice((1.0, -1.0)) + rng.choice((0.0, uni(-1e-10, 1e-10))), tiny_signed())


def cut_mix(cuts):
    gens = [(3, generic_pair), (1, near_one)] + [(3, c) for c in cuts]
    return mix(*gens)


CMATH_ARGS = {
    'exp': bounded_pair(-800, 800), 'cosh': bounded_pair(-800, 800),
    'sinh': bounded_pair(-800, 800), 'tanh': bounded_pair(-800, 800),
    'log': cut_mix([lambda: (-log_uniform(1e-300, 1e300), tiny_signed()),
                    lambda: (uni(-5, 0), tiny_signed())]),
    'sqrt': cut_mix([lambda: (-log_uniform(1e-300, 1e300), tiny_signed()),
                     lambda: (uni(-5, 0), tiny_signed())]),
    'acos': cut_mix([lambda: (uni(1, 10) * rng.choice((1, -1)), tiny_signed()),
                     lambda: (log_uniform(1, 1e300) * rng.choice((1, -1)), tiny_signed())]),
    'acosh': cut_mix([lambda: (uni(-10, 1), tiny_signed()),
                      lambda: (-log_uniform(1, 1e300), tiny_signed())]),
    'asinh': cut_mix([imag_cut()]),
    'atanh': cut_mix([lambda: (uni(1, 10) * rng.choice((1, -1)), tiny_signed()),
                      lambda: (log_uniform(1, 1e300) * rng.choice((1, -1)), tiny_signed())]),
    'phase': cut_mix([lambda: (-log_uniform(1e-300, 1e300), tiny_signed())]),
    'polar': mix((4, generic_pair), (1, lambda: (log_uniform(1e307, 1.7e308, True),
                                                 log_uniform(1e307, 1.7e308, True)))),
    'isnan': generic_pair, 'isfinite': generic_pair,
}
CMATH_ARGS['log10'] = CMATH_ARGS['log']
CMATH_ARGS['asin'] = CMATH_ARGS['acos']
CMATH_ARGS['atan'] = CMATH_ARGS['asinh']


def swapped(g):
    def h():
        a, b = g()
        return (-b, a) if rng.random() < 0.5 else (b, a)
    return h


CMATH_ARGS['cos'] = swapped(bounded_pair(-800, 800))
CMATH_ARGS['sin'] = swapped(bounded_pair(-800, 800))
CMATH_ARGS['tan'] = swapped(bounded_pair(-800, 800))

CMATH_ORDER = ['exp', 'log', 'cos', 'sin', 'tan', 'sqrt', 'cosh', 'sinh', 'tanh', 'acos',
               'asin', 'atan', 'log10', 'acosh', 'asinh', 'atanh', 'phase', 'polar', 'isnan',
               'isfinite']


def gen_cmath(out):
    for name in CMATH_ORDER:
        fn = getattr(cmath, name)
        g = CMATH_ARGS[name]
        for _ in range(PER_FUNCTION):
            a, b = g()
            z = complex(a, b)
            out.write('%s %s %s %s\n' % (name, bits(a), bits(b), result_token(lambda: fn(z))))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    work = os.path.join(here, 'math')
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, 'math_cases.txt'), 'w') as out:
        gen_math(out)
    with open(os.path.join(work, 'cmath_cases.txt'), 'w') as out:
        gen_cmath(out)
    subprocess.check_call(['tar', '--sort=name', '--mtime=@0', '--owner=0', '--group=0',
                           '--numeric-owner', '-cJf', 'math_fixtures.tar.xz',
                           'math/math_cases.txt', 'math/cmath_cases.txt'], cwd=here)
    for f in ('math_cases.txt', 'cmath_cases.txt'):
        os.remove(os.path.join(work, f))
    os.rmdir(work)
    print('python', sys.version.split()[0])


if __name__ == '__main__':
    main()
