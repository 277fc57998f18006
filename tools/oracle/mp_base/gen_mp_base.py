#!/usr/bin/python3
"""Expected big-float results for the mp tests, computed with mpmath.

Each line: case name, precision in bits, then the exact value as
signed mantissa and binary exponent (value = mantissa * 2**exponent).
Run with Debian's /usr/bin/python3 (it has mpmath):
    /usr/bin/python3 gen_mp_base.py > mp_base.txt
"""
from fractions import Fraction

from mpmath import mp, mpf


def at(prec, fn):
    mp.prec = prec
    try:
        return fn()
    finally:
        mp.prec = 53


CASES = [
    # name, precision, computation at that working precision; a big integer
    # operand enters rounded to the precision, as the runtime converts it
    ("one_div_three", 103, lambda: mpf(1) / 3),
    ("two_pow_half", 103, lambda: mpf(2) ** 0.5),
    ("ten_pow_1000", 103, lambda: mpf(10) ** 1000),
    ("three_halves_pow_minus7", 103, lambda: mpf("1.5") ** -7),
    ("one_plus_fraction_third", 103, lambda: mpf(1) + mpf(Fraction(1, 3).numerator) / Fraction(1, 3).denominator),
    ("decimal_tenth_200", 200, lambda: mpf("0.1")),
    ("decimal_1e400_64", 64, lambda: mpf("1e400")),
    ("decimal_neg_long_150", 150, lambda: mpf("-3.14159265358979323846264338327950288419716939937510")),
    ("tenth_minus_float_tenth", 103, lambda: mpf("0.1") - 0.1),
    ("third_times_3pow100", 103, lambda: (mpf(1) / 3) * mpf(3**100)),
    ("three_pow_quarter_113", 113, lambda: mpf(3) ** mpf("0.25")),
    ("two_pow_mpf_tenth_300", 300, lambda: 2 ** (mpf(1) / 10)),
]

for name, prec, fn in CASES:
    v = at(prec, fn)
    sign, man, exp, _ = v._mpf_  # man_exp drops the sign
    print(name, prec, -man if sign else man, exp)
