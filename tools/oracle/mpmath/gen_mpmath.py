#!/usr/bin/python3
"""Expected values for the mpmath module tests, computed with mpmath.

Run with Debian's /usr/bin/python3 (it has mpmath):
    /usr/bin/python3 gen_mpmath.py > mpmath_cases.txt

Line formats (a big float is written as "mantissa exponent", its value being
mantissa * 2**exponent, or as "nan", "inf", "-inf"; a double as its repr):
    big <fn> <prec> <arg> <result>     fn in exp, sin, cos, e1 (arg and
                                        result big floats at prec bits)
    dbl <fn> <arg1> <arg2> <result>    fn in zeta, gammainc, besselj, beta
                                        (arg2 is 0 where unused)
    poly <fn> <n> <x> <result>         legendre or chebyt, exact value of
                                        the double x rounded once
"""
from fractions import Fraction

import mpmath
from mpmath import mp, mpf


def big(v):
    if mpmath.isnan(v):
        return "nan"
    if mpmath.isinf(v):
        return "inf" if v > 0 else "-inf"
    sign, man, exp, _ = v._mpf_
    return "%d %d" % (-man if sign else man, exp)


def at(prec, fn):
    mp.prec = prec
    try:
        return fn()
    finally:
        mp.prec = 53


lines = []


def big_case(fn, prec, make_arg):
    def run():
        x = +make_arg()  # rounded to prec
        return x, getattr(mpmath, fn)(x)
    x, r = at(prec, run)
    lines.append("big %s %d %s %s" % (fn, prec, big(x), big(r)))


# exp, sin and cos at 103 bits, with arguments near multiples of pi/2 and
# their neighbours a few units in the last place away.
plain = ["1", "-1", "0.5", "1e-5", "-1e-30", "2", "3.75", "10", "-10", "100.25", "-700.5",
         "709.5", "1000.125", "0.693147180559945309417232121458", "123456.789", "-99999.5",
         "0.1", "1e-100"]
for fn in ("exp", "sin", "cos"):
    for t in plain:
        big_case(fn, 103, lambda t=t: mpf(t))
for fn in ("sin", "cos"):
    for k in (1, 2, 3, 4, 5, 7, 8, -1, -2, -3, 25, 1000, 2**20 + 1, 3 * 2**21):
        for ulps in (0, 1, -1, 3):
            def arg(k=k, ulps=ulps):
                x = +(k * mp.pi / 2)
                man, exp = x.man_exp
                return mpf((man + ulps, exp))
            big_case(fn, 103, arg)
    for t in ("1e10", "123456789012.5", "3e14"):
        big_case(fn, 103, lambda t=t: mpf(t))
# Other precisions: the 256-bit form, big integers and the package.
for prec in (60, 200, 202, 203, 250, 251, 400, 1100):
    for t in ("1.5", "-3.25", "0.001", "30.5"):
        for fn in ("exp", "sin", "cos"):
            big_case(fn, prec, lambda t=t: mpf(t))
    big_case("sin", prec, lambda: mp.pi)
    big_case("cos", prec, lambda: mp.pi / 2)

# e1 at several working precisions.
for prec in (53, 64, 103, 200, 300):
    for t in ("0.001", "0.1", "0.5", "1", "2", "5", "10", "19.5", "20", "25", "50", "100", "700"):
        big_case("e1", prec, lambda t=t: mpf(t))


def dbl(fn, a, b, r):
    lines.append("dbl %s %r %r %r" % (fn, float(a), float(b), float(r)))


for s in (1.01, 1.1, 1.5, 2.0, 2.5, 3.0, 4.0, 7.25, 10.0, 20.0, 30.0, 59.5, 60.0, 61.0, 100.0):
    dbl("zeta", s, 0, mpmath.zeta(s))
for a in (0.5, 1.0, 2.0, 3.5, 10.0):
    for x in (0.0, 0.1, 1.0, 2.5, 5.0, 10.0, 30.0):
        dbl("gammainc", a, x, mpmath.gammainc(a, x))
for n in (0, 1, 2, 5, 10):
    for z in (0.1, 1.0, 2.5, 7.0, 20.0, -3.0):
        v = mpmath.besselj(n, z)
        if abs(v) > 1e-3:  # relative accuracy is meaningless next to a zero
            dbl("besselj", n, z, v)
for a in (0.5, 1.0, 2.5, 3.0, 7.0, -0.5):
    for b in (0.5, 1.5, 4.0, 10.0):
        if a + b != 0:  # log-gamma of 0 fails: Value "beta"
            dbl("beta", a, b, mpmath.beta(a, b))


def legendre(n, x):
    prev, cur = Fraction(1), x
    if n == 0:
        return prev
    for i in range(1, n):
        prev, cur = cur, ((2 * i + 1) * x * cur - i * prev) / (i + 1)
    return cur


def chebyt(n, x):
    prev, cur = Fraction(1), x
    if n == 0:
        return prev
    for i in range(1, n):
        prev, cur = cur, 2 * x * cur - prev
    return cur


for n in (0, 1, 2, 3, 5, 10, 37, 200, 1000):
    for xf in (0.5, -0.3, 0.1, 0.9999, 1.5, 3.0, 1e-5, -2.75, 0.0):
        x = Fraction(xf)
        for name, f in (("legendre", legendre), ("chebyt", chebyt)):
            value = f(n, x)
            try:
                exact = float(value)  # Fraction -> float rounds correctly
            except OverflowError:
                exact = float("inf") if value > 0 else float("-inf")
            # mpmath at a generous precision agrees on the rounded value.
            if n <= 200 and 1e-300 < abs(exact) < float("inf"):
                check = at(4000, lambda: float(getattr(mpmath, name)(n, mpf(xf))))
                assert check == exact, (name, n, xf, check, exact)
            lines.append("poly %s %d %r %r" % (name, n, xf, exact))

print("\n".join(lines))
