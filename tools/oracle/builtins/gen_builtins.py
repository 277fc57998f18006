#!/usr/bin/python3
"""Expected results of int() and float() on texts and of math.fsum, from
CPython, for the builtins tests.

Each line of builtins_cases.txt is tab-separated:
  int    <text hex>  ok   <decimal>
  int    <text hex>  err  <message hex>
  float  <text hex>  ok   <double bits hex | nan>
  float  <text hex>  err  <message hex>
  fsum   <result bits hex>  <item bits hex> ...
Texts are UTF-8 in hex. Run with Debian's /usr/bin/python3.
"""
import math
import os
import random
import struct
import sys

random.seed(20261214)
sys.set_int_max_str_digits(4300)

# Unicode White_Space (CPython also strips U+001C..U+001F; those are left out).
WHITE = [chr(c) for c in (0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                          *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F, 0x205F, 0x3000)]


def hx(s):
    return s.encode('utf-8').hex()


def bits(x):
    return '%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


def runtime_repr(s):
    """The runtime's repr of a text: like Python's, but every non-ASCII
    character stays unchanged."""
    q = '"' if ("'" in s and '"' not in s) else "'"
    out = [q]
    for ch in s:
        o = ord(ch)
        if ch == '\t': out.append('\\t')
        elif ch == '\n': out.append('\\n')
        elif ch == '\r': out.append('\\r')
        elif ch == '\\': out.append('\\\\')
        elif ch == q: out.append('\\' + q)
        elif o < 32 or o == 127: out.append('\\x%02x' % o)
        else: out.append(ch)
    out.append(q)
    return ''.join(out)


lines = []
seen = set()


def add_int(t):
    if ('int', t) in seen:
        return
    seen.add(('int', t))
    try:
        v = int(t)
        lines.append('int\t%s\tok\t%d' % (hx(t), v))
    except ValueError as e:
        msg = str(e)
        if msg.startswith('invalid literal'):
            # Only where CPython's repr is the runtime's (ASCII, short).
            if repr(t) != runtime_repr(t) or len(repr(t)) > 200:
                return
        lines.append('int\t%s\terr\t%s' % (hx(t), hx(msg)))


def add_float(t):
    if ('float', t) in seen:
        return
    seen.add(('float', t))
    try:
        v = float(t)
        lines.append('float\t%s\tok\t%s' % (hx(t), 'nan' if math.isnan(v) else bits(v)))
    except ValueError as e:
        if repr(t) != runtime_repr(t):
            return
        lines.append('float\t%s\terr\t%s' % (hx(t), hx(str(e))))


def pad(s):
    w = lambda: ''.join(random.choice(WHITE) for _ in range(random.randint(0, 2)))
    return w() + s + w()


def digits_with_underscores(n):
    d = ''.join(random.choice('0123456789') for _ in range(n))
    out = []
    for i, c in enumerate(d):
        out.append(c)
        if i + 1 < n and random.random() < 0.15:
            out.append('_')
    return ''.join(out)


# int(): hand-picked edges.
for t in [' -1_000 ', '+007', '1__0', '_1', '1_', '+', '-', '', ' ', '1.5', '1e3', '--1', '+-1',
          '0x10', '0_7', '00', '- 1', '+_1', '1 2', '9223372036854775807', '9223372036854775808',
          '-9223372036854775808', '-9223372036854775809', '18446744073709551616', '1\x00',
          "it's", 'a"b', 'tab\there', '\x7f', '999999999999999999', '-999999999999999999',
          '1000000000000000000', '+0', '-0', '0' * 30 + '1']:
    add_int(t)
# The digit limit, with underscores, signs and white space.
add_int('9' * 4300)
add_int('-' + '9' * 4300)
add_int('9' * 4301)
add_int(' +' + '0' * 4301 + ' ')
add_int('1_' * 4300 + '1')
add_int('1_' * 4299 + '1')
# Random texts over a small alphabet, and random valid numerals.
for _ in range(1500):
    n = random.randint(0, 7)
    add_int(''.join(random.choice(' +-_0123456789x.') for _ in range(n)))
for _ in range(600):
    sign = random.choice(['', '', '+', '-'])
    add_int(pad(sign + digits_with_underscores(random.randint(1, 45))))

# float(): hand-picked edges.
for t in ['  1_000.5 ', '-inf', 'abc', '1_.5', '1._5', '1e1_0', '1e_1', '-nan', '+nan', 'NaN',
          'inf', 'INF', '-Infinity', 'iNfInItY', 'infinit', 'infinityy', '+-1', 'e5', '.', '',
          '  -1_000.5e-3 ', '1__0', '_1', '1_', '1e400', '-1e400', '1e-400', '-1e-400', '.5',
          '5.', '1.e5', '.e5', '1e', '1e+', '1e5.5', '1.2.3', '0x1p3', '1-2', '1+', '++1',
          '2.4703282292062327e-324', '2.4703282292062328e-324', '4.9406564584124654e-324',
          '1.7976931348623157e308', '1.7976931348623158e308', '1.7976931348623159e308',
          '2.2250738585072011e-308', '2.2250738585072014e-308', '9007199254740993',
          '0.1', '-0', '-0.0', '0e999999999999999999999', '1e99999999999999999999',
          '1e-99999999999999999999', '00000000000000000000001e-5', '1' + '0' * 400 + 'e-400',
          '0.' + '0' * 400 + '1e400', 'in f', '1 0', 'nan1', '-', '+', '1e0001']:
    add_float(t)
for _ in range(1200):
    n = random.randint(0, 7)
    add_float(''.join(random.choice('0123456789._eE+- ') for _ in range(n)))
for _ in range(800):
    kind = random.random()
    if kind < 0.3:
        x = struct.unpack('<d', struct.pack('<Q', random.getrandbits(64)))[0]
        if not math.isfinite(x):
            continue
        t = repr(x)
    elif kind < 0.6:
        t = digits_with_underscores(random.randint(1, 30))
        if random.random() < 0.7:
            t += '.' + digits_with_underscores(random.randint(1, 30))
        t += random.choice(['e', 'E']) + random.choice(['', '+', '-']) + str(random.randint(0, 340))
    elif kind < 0.8:
        # Long mantissas near the halfway points between doubles.
        x = random.uniform(1, 2) * 2.0 ** random.randint(-1070, 1020)
        m, e = math.frexp(x)
        from fractions import Fraction
        half = Fraction(x) + Fraction(math.ulp(x)) / 2
        d = random.choice([-1, 0, 1])
        s = '%.*e' % (random.randint(20, 60), half)
        t = s if d == 0 else '%.40e' % (half + d * Fraction(math.ulp(x)) / 10 ** 12)
    else:
        t = random.choice(['', '-', '+']) + '.' + ''.join(random.choice('0123456789') for _ in range(random.randint(1, 25)))
    add_float(pad(random.choice(['', '-', '+']) + t if t[0] not in '+-' else pad(t)))

# math.fsum on finite inputs whose partial sums stay finite.
def rand_double():
    r = random.random()
    if r < 0.1:
        return 0.0
    if r < 0.5:
        return random.uniform(-1, 1) * 10.0 ** random.randint(-20, 20)
    x = struct.unpack('<d', struct.pack('<Q', random.getrandbits(64)))[0]
    return x if math.isfinite(x) and abs(x) < 1e300 else 1.0


cases = [[], [0.1] * 10, [1e100, 1.0, -1e100], [1e-16, 1.0, 1e16], [1.0, 1e-16, 1e-16],
         [-0.0], [-0.0, -0.0], [-0.0, 0.0], [5e-324, 5e-324], [1e308, 1e308, -1e308],
         [2.0 ** 53, 1.0, 2.0 ** -60], [2.0 ** 53, -1.0, -2.0 ** -60]]
for _ in range(700):
    xs = [rand_double() for _ in range(random.randint(1, 12))]
    if random.random() < 0.4:
        # Cancellation: add the negations of some items.
        xs += [-x for x in xs if random.random() < 0.7]
        random.shuffle(xs)
    if random.random() < 0.2:
        # A near tie: a value, half its ulp and a tiny nudge either way.
        x = random.uniform(1, 2) * 2.0 ** random.randint(-50, 50)
        xs = [x, math.ulp(x) / 2, random.choice([-1, 1]) * math.ulp(x) * 2.0 ** -random.randint(10, 40)]
        random.shuffle(xs)
    cases.append(xs)
# Exact ties broken only by a far smaller item: the half-way correction.
for _ in range(150):
    x = random.uniform(1, 2) * 2.0 ** random.randint(-900, 900)
    x = struct.unpack('<d', struct.pack('<Q', struct.unpack('<Q', struct.pack('<d', x))[0] & ~1))[0]
    s = random.choice([-1.0, 1.0])
    xs = [s * x, s * math.ulp(x) / 2, random.choice([-1, 1]) * math.ulp(x) * 2.0 ** -random.randint(1, 60)]
    random.shuffle(xs)
    cases.append(xs)
for xs in cases:
    try:
        s = math.fsum(xs)
    except OverflowError:
        continue
    if not math.isfinite(s):
        continue
    lines.append('fsum\t%s\t%s' % (bits(s), ' '.join(bits(x) for x in xs)))

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'builtins_cases.txt')
with open(out, 'w') as f:
    f.write('\n'.join(lines) + '\n')
print(len(lines), 'cases')
