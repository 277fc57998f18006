#!/usr/bin/python3
"""Expected texts of format(), round() and Fraction(repr(x)) from CPython.

Only cases where the engine follows CPython are written; the engine's own
choices (upper-case types keep lower-case text, integer zero padding is not
grouped, round() of an int ignores ndigits, ...) are tested by hand.

Written into format_cases.tar.xz as format/<name> (unpacked at configure
time into <build>/fixtures/format/):

float_format.txt:   <bits of x, hex> TAB <spec> TAB <text>
complex_format.txt: <bits of re> <bits of im> TAB <spec> TAB <text>
int_format.txt:     <n, decimal> TAB <spec> TAB <text | !Kind | !Kind:message>
round.txt:          <bits of x> TAB <ndigits | -> TAB <f:bits | i:decimal | !Kind>
fraction_text.txt:  <bits of x> <m> <e2> <e5>   Fraction(repr(x)) = m * 2^e2 * 5^e5

Run: /usr/bin/python3 tools/oracle/format/generate.py  (deterministic seed)
"""
import io
import math
import os
import random
import struct
import tarfile
from fractions import Fraction

rng = random.Random(20261214)
here = os.path.dirname(os.path.abspath(__file__))


def bits(x):
    return '%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


def from_bits(b):
    return struct.unpack('<d', struct.pack('<Q', b))[0]


def random_finite():
    while True:
        x = from_bits(rng.getrandbits(64))
        if math.isfinite(x):
            return x


def float_values(count):
    vals = [0.0, -0.0, math.inf, -math.inf, math.nan, 1.5, 2.5, -2.5, 0.125, 2.675,
            1234.5678, 0.1 + 0.2, 1e16, 1e22, 9.995, 0.5, 1e-5, 123456789.0,
            1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, -3.14159,
            1e300, 999999.5, 0.0005, 1234567.0]
    while len(vals) < count:
        kind = rng.randrange(5)
        if kind == 0:
            vals.append(random_finite())
        elif kind == 1:  # few decimal digits, any moderate magnitude
            d = rng.randint(0, 8)
            vals.append(round(rng.uniform(-1, 1) * 10 ** rng.randint(0, 12), d))
        elif kind == 2:  # exact binary ties at several decimal places
            vals.append(rng.randint(-10 ** 6, 10 ** 6) / 2 ** rng.randint(1, 12))
        elif kind == 3:  # wide magnitudes
            vals.append(rng.uniform(1, 10) * 10.0 ** rng.randint(-30, 30))
        else:  # integers
            vals.append(float(rng.randint(-10 ** 17, 10 ** 17)))
    return vals


FLOAT_SPECS = [
    '.0f', '.1f', '.2f', '.3f', '.6f', '.10f', '.17f', '.25f', 'f', ',.2f', ',f', '+.2f', '+f',
    '_.3f', '.0e', '.1e', '.3e', '.6e', '.16e', '.20e', 'e', '+.3e', ',.3e', '.0g', '.1g',
    '.3g', '.6g', '.12g', '.17g', '.30g', 'g', '+g', ',g', ',.10g', '%', '.0%', '.2%', '+.1%',
    ',.2%', '>12.2f', '<12.2f', '^12.2f', '*^15.3e', '=+12.2f', '012.2f', '012.3e', ' .2f',
    ' g', ' ', '+12.3g', '15,.2f', '>20,.2f', '10', '>25', '<30', '020.5%', 'x<14.4g',
    '.70000g', '.100f', '.2000e',
]


def gen_float():
    lines = []
    vals = float_values(900)
    for i, x in enumerate(vals):
        specs = FLOAT_SPECS if i < 26 else rng.sample(FLOAT_SPECS[:-3], 6)
        for s in specs:
            lines.append('%s\t%s\t%s' % (bits(x), s, format(x, s)))
    return lines


COMPLEX_SPECS = ['.0f', '.1f', '.3f', '+.2f', '.2e', 'e', '.3g', 'g', '.12g', 'f']


def gen_complex():
    lines = []
    parts = [0.0, -0.0, 1.0, -2.0, 2.5, math.inf, math.nan, 1e20, 3.14159, -1e-7]
    for _ in range(200):
        re_, im = rng.choice(parts + [random_finite()]), rng.choice(parts + [random_finite()])
        z = complex(re_, im)
        s = rng.choice(COMPLEX_SPECS)
        lines.append('%s %s\t%s\t%s' % (bits(re_), bits(im), s, format(z, s)))
    return lines


INT_SPECS = [
    'd', 'n', 'x', 'X', '#x', '#X', 'o', '#o', 'b', '#b', '_b', '_x', '_o', '_d', '_', ',', ',d',
    '>10', '<10', '^10', '*^12', '+', '-', ' ', '+d', ' d', '10', '=10', '+=10', '#10x',
    '#010x', '08', '08d', '+08d', '-08b', 'e', '.2e', 'f', '.3f', 'g', '.3g', '%', '.1%',
    ',.2f', '>12.1f', ',x', ',b', '.2', '.2d', '.0x', '5',
]


def int_expect(n, s):
    try:
        return format(n, s)
    except OverflowError:
        return '!Overflow'
    except ValueError as e:
        return '!Value:' + str(e)


def gen_int():
    lines = []
    vals = [0, 1, -1, 42, -42, 255, 65, 1234567, -1234567, 2 ** 63 - 1, -2 ** 63, 2 ** 63,
            -2 ** 63 - 1, 2 ** 64, 10 ** 20, -(10 ** 30), 2 ** 1023, 2 ** 1024, -(2 ** 1024),
            10 ** 4299, -(10 ** 4300 - 1), 2 ** 14284, 2 ** 14280 - 1]
    for _ in range(400):
        k = rng.choice([8, 16, 32, 53, 63, 64, 65, 100, 200, 1000])
        n = rng.getrandbits(k)
        vals.append(-n if rng.random() < 0.5 else n)
    for i, n in enumerate(vals):
        if n.bit_length() > 4000:  # the digit limit's neighbourhood: a few specs
            specs = ['d', 'n', ',', 'x', '+', '.2e']
        else:
            specs = INT_SPECS if i < 23 else rng.sample(INT_SPECS, 6)
        for s in specs:
            lines.append('%d\t%s\t%s' % (n, s, int_expect(n, s)))
    for n in [65, 97, 0, 0x7F, 0x80, 0xE9, 0x20AC, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x1F600,
              0x10FFFF]:  # out of range: CPython's OverflowError is a Value error here
        for s in ['c', '>5c', '*<4c', '^3c']:
            lines.append('%d\t%s\t%s' % (n, s, int_expect(n, s)))
    return lines


def part_round_negative(x, nd):
    """The engine's rule for ndigits < 0: rint(x / 10^k) * 10^k."""
    try:
        p = math.pow(10.0, -nd)
    except OverflowError:
        p = math.inf
    if math.isinf(p):
        return math.copysign(0.0, x)
    return round(x / p) * p


def gen_round():
    lines = []
    vals = float_values(1500)
    ndigit_choices = [None, 0, 1, 2, 3, 5, 10, 15, 17, 20, 50, 300, 340, 1073, 1074, 2000,
                      65535, -1, -2, -3, -5, -10, -20, -300, -308, -309, -400]
    dropped = 0
    for i, x in enumerate(vals):
        nds = ndigit_choices if i < 26 else rng.sample(ndigit_choices, 5)
        for nd in nds:
            try:
                r = round(x) if nd is None else round(x, nd)
            except OverflowError:
                r = '!Overflow'
            except ValueError:
                r = '!Value'
            if isinstance(r, int):
                out = 'i:%d' % r
            elif isinstance(r, float):
                if nd is not None and nd < 0 and math.isfinite(x):
                    mine = part_round_negative(x, nd)
                    if math.isfinite(mine) and bits(mine) != bits(r):
                        dropped += 1  # CPython rounds the exact value here
                        continue
                out = 'f:' + bits(r)
            else:
                out = r
            lines.append('%s\t%s\t%s' % (bits(x), '-' if nd is None else nd, out))
    print('round: %d negative-ndigits cases differ from rint(x / 10^k) * 10^k, left out' % dropped)
    return lines


def split_2_5(n):
    e2 = e5 = 0
    while n and n % 2 == 0:
        n //= 2
        e2 += 1
    while n and n % 5 == 0:
        n //= 5
        e5 += 1
    return n, e2, e5


def gen_fraction():
    xs = [random_finite() for _ in range(10000)]
    xs += [from_bits(rng.getrandbits(52) or 1) for _ in range(500)]  # subnormals
    xs += [5e-324, -5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308,
           1.7976931348623157e308, -1.7976931348623157e308, 0.0, -0.0, 0.1, 2.5, 123.0, 1e16,
           1.5e-05, 1e22, 1e23, 9007199254740993.0]
    lines = []
    for x in xs:
        f = Fraction(repr(x))
        m, a, b = split_2_5(abs(f.numerator))
        m2, c, d = split_2_5(f.denominator)
        assert m2 == 1
        m = -m if f.numerator < 0 else m
        lines.append('%s %d %d %d' % (bits(x), m, a - c, b - d))
    return lines


files = [
    ('float_format.txt', gen_float()),
    ('complex_format.txt', gen_complex()),
    ('int_format.txt', gen_int()),
    ('round.txt', gen_round()),
    ('fraction_text.txt', gen_fraction()),
]
with tarfile.open(os.path.join(here, 'format_cases.tar.xz'), 'w:xz') as tar:
    for name, lines in files:
        data = ('\n'.join(lines) + '\n').encode('utf-8')
        info = tarfile.TarInfo('format/' + name)
        info.size = len(data)
        info.mtime = 0
        info.mode = 0o644
        tar.addfile(info, io.BytesIO(data))
        print(name, len(lines))
