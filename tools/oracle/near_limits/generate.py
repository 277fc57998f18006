#!/usr/bin/python3
"""Stability verdicts of denominators near the unit circle, filter outputs
that grow from tiny inputs towards the largest doubles, and periodograms of
tiny samples, from exact arithmetic, SymPy and mpmath.

Run with Debian's /usr/bin/python3 (python3-sympy, python3-mpmath,
python3-numpy, python3-scipy):
    /usr/bin/python3 tools/oracle/near_limits/generate.py
writes cases.txt beside this script, blocks of

    case poles <name>           poles_zeros with b = [1] and this denominator
    a <coefficients>
    inside <1 when every pole lies strictly inside the unit circle, else 0>
    radius <largest modulus of a pole, the nearest double>
    end

    case second <name>          second_order_poles, the poles of z^2 + a1 z + a2
    a1 <a1>
    a2 <a2>
    inside <1 or 0>
    radius <largest modulus>
    end

    case filter <key> <exact|true> <name>
    b <coefficients>            (fir_filter_output, iir_filter_output,
    a <coefficients>             impulse_response, step_response; a is
    x <samples>                  absent for the FIR, x for the responses)
    n <count>                   (responses only)
    from <index>                (long answers only: y holds the outputs from here on)
    y <outputs>                 the nearest doubles
    end

    case periodogram <name>
    x <samples>
    fs <sampling rate>
    psd <densities>             the nearest doubles
    freqs <frequencies>
    peak <the peak frequency>
    end

Numbers are Python's repr of doubles.

Verdicts: the coefficients are read as the exact binary values of their
doubles. A denominator shares a root with its reversal z^n a(1/z) exactly when
it has a root on the unit circle or a pair r, 1/conj(r) (one of them outside):
then it is unstable, decided by an exact polynomial gcd (SymPy). Otherwise the
roots of its square-free factors are found by mpmath at 500 digits and every
modulus must differ from 1 by more than 1e-300, so the comparison is exact.

Filter outputs: "exact" cases are ordinary filters whose answers must keep
their bits: the difference equation as the capability states it (each
product rounded, the terms summed by math.fsum, the sum divided by a[0]).
"true" cases are the exact outputs of the difference equation on the given
doubles (no rounding at all), found with mpmath at 80 digits and rounded once
to the nearest double (0.0 below half the smallest subnormal); an answer is
judged to 1e-9 of each value, or one unit of the smallest subnormal.

Periodograms: |X[k]|^2 / (fs N) from an mpmath DFT of the mean-removed
samples at 60 digits, doubled except at DC and, for an even length, at
Nyquist; the peak is the first bin within 1e-9 of the largest density. Each
is checked against scipy.signal.periodogram on the samples scaled up by a
power of two (its densities scaled back).
"""
import math
import os
import sys
from fractions import Fraction

import mpmath
import numpy as np
import scipy.signal
import sympy

HERE = os.path.dirname(os.path.abspath(__file__))
DBL_MAX = sys.float_info.max
z = sympy.Symbol("z")
out = []


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def to_double(v):
    """The nearest double of an mpmath number (or an exact fraction)."""
    if isinstance(v, Fraction):
        return float(v)
    sign, man, exp, _ = mpmath.mpf(v)._mpf_
    if man == 0:
        return 0.0
    return float((-1) ** sign * Fraction(int(man)) * Fraction(2) ** int(exp))


# ---- stability ----

def verdict(coeffs):
    """(inside, radius) for the polynomial with these double coefficients."""
    c = [Fraction(v) for v in coeffs]
    while c and c[0] == 0:
        c.pop(0)
    while len(c) > 1 and c[-1] == 0:
        c.pop()  # roots at zero lie inside
    if len(c) <= 1:
        return 1, 0.0
    poly = sympy.Poly([sympy.Rational(v.numerator, v.denominator) for v in c], z)
    rev = sympy.Poly(list(reversed(poly.all_coeffs())), z)
    shared = sympy.gcd(poly, rev).degree() > 0
    mpmath.mp.dps = 500
    roots = []
    for factor, _ in sympy.sqf_list(poly)[1]:
        fc = [mpmath.mpf(sympy.Rational(v).p) / sympy.Rational(v).q for v in factor.all_coeffs()]
        roots += [-fc[1] / fc[0]] if len(fc) == 2 else mpmath.polyroots(fc, maxsteps=2000, extraprec=1000)
    radius = max(abs(r) for r in roots)
    if shared:
        return 0, to_double(radius)
    for r in roots:
        assert abs(abs(r) - 1) > mpmath.mpf("1e-300"), (coeffs, r)
    return (1 if radius < 1 else 0), to_double(radius)


def poles(name, a):
    inside, radius = verdict(a)
    out.extend(["case poles " + name, "a " + fmt(a), "inside %d" % inside, "radius " + repr(radius), "end"])


def second(name, a1, a2):
    inside, radius = verdict([1.0, a1, a2])
    out.extend(["case second " + name, "a1 " + repr(float(a1)), "a2 " + repr(float(a2)), "inside %d" % inside,
                "radius " + repr(radius), "end"])


def both(name, a1, a2):
    poles(name, [1.0, a1, a2])
    second(name, a1, a2)


ONE_DOWN = 0.9999999999999999  # 1 - 2^-53
TWO_DOWN = 0.9999999999999998  # 1 - 2^-52
ONE_UP = 1.0000000000000002    # 1 + 2^-52

# The reported case: poles just inside (radius 0.99999999999999994) whose
# computed radius rounds to 1.0000000000000002.
both("reported", -0.9325991822354918, ONE_DOWN)
# Complex pairs with a2 just below 1, on 1 and just above it, at many angles:
# a radius that rounds to 1 or a few units either side of it.
for i, a1 in enumerate([-1.9999999999999998, -1.6, -1.2, -0.9325991822354918, -0.5, -0.3, 0.1, 0.3,
                        0.5, 0.9325991822354918, 1.2, 1.6, 1.9, 1.9999999999999996]):
    for tag, a2 in (("below", ONE_DOWN), ("below2", TWO_DOWN), ("on", 1.0), ("above", ONE_UP)):
        both("pair%d-%s" % (i, tag), a1, a2)
# Angles from cos(theta) for theta spread over (0, pi), a2 just below 1.
for k in range(1, 24):
    a1 = -2 * math.sqrt(ONE_DOWN) * math.cos(math.pi * k / 24.3)
    both("angle%d" % k, a1, ONE_DOWN)
# Real poles just inside and just outside +-1, a second pole elsewhere.
for tag, p in (("in", ONE_DOWN), ("in2", TWO_DOWN), ("on", 1.0), ("out", ONE_UP)):
    for q in (0.5, -0.25, 0.999):
        for sign in (1, -1):
            r1, r2 = sign * p, q
            both("real-%s-%s%s" % (tag, "m" if sign < 0 else "p", repr(q)), -(r1 + r2), r1 * r2)
# Double poles on the circle and beside it.
both("double-at-1", -2.0, 1.0)
both("double-at-minus-1", 2.0, 1.0)
both("double-near-1", -1.9999999999999998, ONE_DOWN)
both("double-near-1-out", -2.0000000000000004, 1.0000000000000004)
both("double-split", -2.0, ONE_DOWN)
# a1^2 below the normal doubles: the scaled quadratic formula.
for tag, a2 in (("below", ONE_DOWN), ("on", 1.0), ("minus-below", -ONE_DOWN), ("minus-on", -1.0),
                ("minus-above", -ONE_UP)):
    both("tiny-a1-" + tag, 1e-160, a2)
both("huge-a1", 1e200, 1.0)
# First-order denominators.
for tag, a1 in (("in", -ONE_DOWN), ("on", -1.0), ("out", -ONE_UP), ("in-neg", ONE_DOWN), ("out-neg", ONE_UP)):
    poles("first-" + tag, [1.0, a1])
# Higher orders: a pair near the circle times real factors, and double pairs.


def times(p, q):
    r = [0.0] * (len(p) + len(q) - 1)
    for i, u in enumerate(p):
        for j, v in enumerate(q):
            r[i + j] += u * v
    return r


for tag, a2 in (("below", ONE_DOWN), ("on", 1.0), ("above", ONE_UP)):
    for i, a1 in enumerate([-0.9325991822354918, -1.2, 0.5]):
        poles("cubic%d-%s" % (i, tag), times([1.0, a1, a2], [1.0, -0.5]))
        poles("quartic%d-%s" % (i, tag), times([1.0, a1, a2], [1.0, 0.3, 0.4]))
poles("double-pair-on", [1.0, -2.0, 3.0, -2.0, 1.0])      # (z^2 - z + 1)^2
poles("double-i-on", [1.0, 0.0, 2.0, 0.0, 1.0])           # (z^2 + 1)^2
poles("triple-on", [1.0, -3.0, 3.0, -1.0])                # (z - 1)^3
poles("four-roots-of-one", [1.0, 0.0, 0.0, 0.0, -ONE_DOWN])
poles("four-roots-above", [1.0, 0.0, 0.0, 0.0, -ONE_UP])
poles("padded", [1.0, -0.9325991822354918, ONE_DOWN, 0.0, 0.0])

# ---- filters ----


def fsum_filter(b, a, x):
    """The difference equation as the capability states it."""
    y = []
    for n in range(len(x)):
        terms = [b[k] * x[n - k] for k in range(len(b)) if n - k >= 0]
        terms += [(-a[k]) * y[n - k] for k in range(1, len(a)) if n - k >= 0]
        y.append(math.fsum(terms) / a[0])
    return y


def true_filter(b, a, x):
    mpmath.mp.dps = 80
    bm, am, xm = [mpmath.mpf(v) for v in b], [mpmath.mpf(v) for v in a], [mpmath.mpf(v) for v in x]
    y = []
    for n in range(len(x)):
        s = mpmath.fsum(bm[k] * xm[n - k] for k in range(len(b)) if n - k >= 0)
        s -= mpmath.fsum(am[k] * y[n - k] for k in range(1, len(a)) if n - k >= 0)
        y.append(s / am[0])
    return [to_double(v) for v in y]


def filter_case(key, mode, name, b, a, x, n=None):
    y = fsum_filter(b, a, x) if mode == "exact" else true_filter(b, a, x)
    out.append("case filter %s %s %s" % (key, mode, name))
    out.append("b " + fmt(b))
    if key != "fir_filter_output":
        out.append("a " + fmt(a))
    if n is None:
        out.append("x " + fmt(x))
    else:
        out.append("n %d" % n)
    if len(y) > 100:
        out.append("from %d" % (len(y) - 40))  # a long answer: its last 40 outputs
        y = y[-40:]
    out.append("y " + fmt(y))
    out.append("end")


# Ordinary filters: their bits.
filter_case("iir_filter_output", "exact", "worked", [1.0], [1.0, -0.5], [1.0, 0.0, 0.0, 0.0])
filter_case("iir_filter_output", "exact", "second-order", [0.2, 0.3, -0.1], [1.0, -0.7, 0.1],
            [0.5, -1.25, 2.0, 0.75, -0.3, 1.1, 0.0, -2.5, 0.125, 3.0])
filter_case("iir_filter_output", "exact", "a0-not-one", [1.5, -0.5], [2.0, 0.4], [1.0, 2.0, 3.0, -4.0, 0.1])
filter_case("fir_filter_output", "exact", "worked", [0.5, 0.5], [1.0], [1.0, 2.0, 3.0, 4.0])
filter_case("fir_filter_output", "exact", "cancelling", [1.0, 1.0, 1.0], [1.0], [-1e16, 1.0, 1e16])
filter_case("impulse_response", "exact", "worked", [1.0], [1.0, -0.5], [1.0] + [0.0] * 4, n=5)
filter_case("step_response", "exact", "worked", [1.0], [1.0, -0.5], [1.0] * 4, n=4)
filter_case("iir_filter_output", "exact", "growing", [1.0], [1.0, -1e10], [1e-3] + [0.0] * 29)

# Tiny inputs whose outputs grow far: the reported case and its neighbours.
Z39 = [0.0] * 39
filter_case("iir_filter_output", "true", "reported", [1.0], [1.0, -1e10], [1e-300] + Z39)
filter_case("iir_filter_output", "true", "subnormal-products", [1e-20], [1.0, -1e10], [1e-300] + Z39)
filter_case("iir_filter_output", "true", "double-pole", [1.0], [1.0, -2e10, 1e20], [1e-300] + Z39)
filter_case("iir_filter_output", "true", "to-the-largest", [1.0], [1.0, -1e10], [1e-300] + [0.0] * 60)
filter_case("iir_filter_output", "true", "lifted-coefficients", [3e-170], [2e-160, -5e-150], [1e-300] + Z39)
filter_case("iir_filter_output", "true", "oscillating", [1.0, 0.5], [1.0, 1e9, 3e17], [2e-310, 1e-305] + Z39)
filter_case("iir_filter_output", "true", "tiny-and-ordinary", [1.0], [1.0, -1e10],
            [1e-300, 0.0, 0.0, 1e-250, 0.0, 0.0, 0.0, -1e-200] + [0.0] * 30)
filter_case("iir_filter_output", "true", "lifted-in-range", [1e-170], [1.0, -0.5], [1e-150, 0.0, 2e-150, 0.0])
filter_case("fir_filter_output", "true", "large-tap", [1.5e308, 1e-300], [1.0], [0.75, 1e-30, -0.5, 2e-320])
filter_case("fir_filter_output", "true", "large-taps", [1e308, -1e308, 1e-310], [1.0],
            [0.9, 0.875, 1e-300, 0.0, -0.5])
# Taps of 2^510 and 2^-510 whose terms cancel in output 3 to 2^-1072 of the
# largest (the small pair's difference): where the outputs leave the doubles,
# that output must keep its digits through the division by a[0] = 3 and the
# product with the feedback coefficient that carries it up by 5/3 2^100
# every fifth sample into the doubles.
filter_case("iir_filter_output", "true", "cancelling-far-below-the-terms",
            [2.0 ** 510, -2.0 ** 510, 2.0 ** -510, -2.0 ** -510], [3.0, 0.0, 0.0, 0.0, 0.0, -5.0 * 2.0 ** 100],
            [2.0 ** -600 * (1 - 2.0 ** -53)] + [2.0 ** -600] * 3 + [0.0] * 36)
# The step response climbs by 9/8 a sample from 1e-300; its last output lies
# where the lifted coefficient times the previous output passes the doubles.
N_STEP = 11868
filter_case("step_response", "true", "last-near-largest", [1e-300], [0.8, -0.9], [1.0] * N_STEP, n=N_STEP)
N_IMP = 11884
filter_case("impulse_response", "true", "last-near-largest", [1e-300, 1e-300], [0.8, -0.9],
            [1.0] + [0.0] * (N_IMP - 1), n=N_IMP)

# ---- periodograms of tiny samples ----


def periodogram(name, x, fs):
    mpmath.mp.dps = 60
    n = len(x)
    xs = [mpmath.mpf(v) for v in x]
    mean = mpmath.fsum(xs) / n
    c = [v - mean for v in xs]
    psd = []
    for k in range(n // 2 + 1):
        bin_k = mpmath.fsum(c[i] * mpmath.expjpi(-2 * mpmath.mpf(k * i % n) / n) for i in range(n))
        p = abs(bin_k) ** 2 / (mpmath.mpf(fs) * n)
        if k != 0 and not (n % 2 == 0 and k == n // 2):
            p *= 2
        psd.append(p)
    top = max(psd)
    idx = next(k for k, p in enumerate(psd) if p >= top - mpmath.mpf("1e-9") * top)
    # SciPy on the samples scaled up exactly, its densities scaled back.
    shift = -math.frexp(max(abs(v) for v in x))[1]
    _, sp = scipy.signal.periodogram(np.array([math.ldexp(v, shift) for v in x]), fs=1.0, window="boxcar",
                                     detrend="constant", scaling="density")
    for k, p in enumerate(psd):
        ref = mpmath.mpf(sp[k]) * mpmath.mpf(2) ** (-2 * shift) / mpmath.mpf(fs)
        assert abs(ref - p) <= mpmath.mpf("1e-12") * top, (name, k, ref, p)
    out.append("case periodogram " + name)
    out.append("x " + fmt(x))
    out.append("fs " + repr(float(fs)))
    out.append("psd " + fmt(to_double(p) for p in psd))
    out.append("freqs " + fmt(to_double(mpmath.mpf(k) * mpmath.mpf(fs) / n) for k in range(n // 2 + 1)))
    out.append("peak " + repr(to_double(mpmath.mpf(idx) * mpmath.mpf(fs) / n)))
    out.append("end")


# Samples whose sum is exactly 0 (small multiples of a power of two), so that
# the mean removed is exact and the DC density truly 0.
def multiples(counts, power):
    assert sum(counts) == 0
    return [math.ldexp(c, power) for c in counts]


periodogram("reported", [1e-160, -1e-160], 1e-300)
# Squares below the doubles: about 3e-160 each.
periodogram("even-4", multiples([1, -3, 2, 0], -530), 1e-300)
periodogram("even-6", multiples([4, 1, -2, 5, -1, -7], -530), 1e-300)
periodogram("even-8-nyquist-peak", multiples([5, -5, 5, -5, 5, -5, 5, -5], -530), 1e-290)
periodogram("even-8", multiples([2, 7, -1, -3, 0, 4, -6, -3], -531), 1e-300)
periodogram("odd-3", multiples([1, -3, 2], -530), 1e-300)
periodogram("odd-5", multiples([2, -1, 5, 3, -9], -532), 1e-305)
periodogram("odd-7", multiples([1, -1, 1, -1, 1, -1, 0], -530), 1e-300)
# Samples below 2^-900: the transform runs on samples scaled up.
periodogram("scaled-even-2", [1e-300, -1e-300], 1e-300)
periodogram("scaled-even-4", multiples([3, -1, 2, -4], -950), 1e-300)
periodogram("scaled-even-6", multiples([4, 1, -2, 5, -1, -7], -960), 1e-300)
periodogram("scaled-odd-5", multiples([2, -1, 5, 3, -9], -955), 1e-300)

with open(os.path.join(HERE, "cases.txt"), "w") as f:
    f.write("\n".join(out) + "\n")
