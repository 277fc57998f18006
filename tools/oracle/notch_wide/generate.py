#!/usr/bin/python3
"""What the second-order notch formula gives where it is refused: a notch
bandwidth f0/Q at or past fs/2.

The notch has b = g [1, -2 cos w0, 1], a = [1, -2 g cos w0, 2 g - 1] with
w0 = 2 pi f0 / fs, beta = tan(pi x), x = f0 / (Q fs), and g = 1 / (1 + beta).
With c = cos(pi x) and s = sin(pi x) its transfer function, cleared of the
tangent, is

    H(z) = c (z^2 - 2 cos w0 z + 1) / ((c + s) z^2 - 2 c cos w0 z + (c - s)),

which holds at every x, where the tangent is infinite (c = 0) or g is
(c + s = 0: a pole at infinity) too. Below the edge (0 < x < 1/2) both
poles lie inside the unit circle and the -3 dB points of |H| lie exactly
f0/Q apart, always less than fs/2. The procedure refuses x >= 1/2 with the
sentence

    the notch bandwidth f0/Q must lie below fs/2, since no notch of this
    design is that wide: at fs/2 or more its formula puts a pole on or
    outside the unit circle, or gives a narrower notch than asked

and this script checks, at 60 digits (mpmath) and with SciPy's iirnotch and
NumPy's roots on the doubles, that the sentence is true of every refused
design of a grid: each has a pole on or outside the circle (x = k + 1/2:
poles at +1 and -1 and b = 0; k + 1/2 < x < k + 1: a pole outside; x = k:
g = 1, b = a, poles on the zeros) or both poles inside and a notch whose
-3 dB width, measured on |H|, is f0/Q - k fs < fs/2 <= f0/Q (k < x < k + 1/2,
k >= 1). Where f0/Q passes fs the poles are inside: f0 = 240 Hz, Q = 0.4,
fs = 500 Hz has them at about -0.989 and -0.160 (a notch 100 Hz wide).

Writes notch_wide.txt: blocks of
    case notch wide <outside|on|narrower>
    f0 ..., Q ..., fs ...              the refused design as typed
    x ...                              f0 / (Q fs), exactly as a decimal
    poles ...                          the two poles' moduli, largest
                                       first, from the exact design (inf
                                       for a pole at infinity)
    width ...                          the -3 dB width in hertz (narrower
                                       only)
    end
with numbers in Python's repr. The C++ tests check that every one of these
designs is refused with that sentence.

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy,
python3-mpmath): /usr/bin/python3 tools/oracle/notch_wide/generate.py
"""
import math
import os
from fractions import Fraction

import mpmath
import numpy as np
from scipy import signal

mpmath.mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))


def typed(v):
    """A double as the decimal it was typed as (its repr), at 60 digits."""
    r = Fraction(repr(v))
    return mpmath.mpf(r.numerator) / r.denominator


def typed_x(f0, q, fs):
    """f0 / (Q fs) exactly, on the decimals as typed."""
    return Fraction(repr(f0)) / (Fraction(repr(q)) * Fraction(repr(fs)))


def exact_design(f0, q, fs):
    """Numerator and denominator of H(z) at 60 digits, from the decimals as
    typed, cleared of the tangent."""
    F0, FS = typed(f0), typed(fs)
    exact_x = typed_x(f0, q, fs)
    x = mpmath.mpf(exact_x.numerator) / exact_x.denominator
    w0 = 2 * mpmath.pi * F0 / FS
    c, s = mpmath.cospi(x), mpmath.sinpi(x)
    cw = mpmath.cos(w0)
    num = [c, -2 * c * cw, c]
    den = [c + s, -2 * c * cw, c - s]
    return x, w0, num, den


def pole_moduli(den):
    """The moduli of the roots of den (a quadratic whose leading coefficient
    may vanish: a pole at infinity), largest first."""
    a0, a1, a2 = den
    if abs(a0) < mpmath.mpf(10) ** -50:
        rest = [mpmath.inf]
        if abs(a1) > mpmath.mpf(10) ** -50:
            rest.append(abs(-a2 / a1))
        else:
            rest.append(mpmath.inf)
        return sorted(rest, reverse=True)
    roots = mpmath.polyroots([a0, a1, a2], maxsteps=200, extraprec=200)
    return sorted((abs(r) for r in roots), reverse=True)


def gain2(num, den, w):
    z = mpmath.exp(1j * w)
    n = num[0] * z * z + num[1] * z + num[2]
    d = den[0] * z * z + den[1] * z + den[2]
    return abs(n) ** 2 / abs(d) ** 2


def width_3db(num, den, w0, fs):
    """The distance in hertz between the -3 dB points either side of w0 on
    |H|^2 (which rises monotonically from 0 at w0 towards 1 either side),
    found by bisection at 60 digits; None where |H| never reaches -3 dB on a
    side (the notch then reaches 0 or fs/2)."""
    def edge(lo, hi):
        # |H|^2 - 1/2 changes sign between lo (notch side) and hi.
        glo, ghi = gain2(num, den, lo) - 0.5, gain2(num, den, hi) - 0.5
        if not (glo < 0 < ghi):
            return None
        for _ in range(200):
            mid = (lo + hi) / 2
            if gain2(num, den, mid) - 0.5 < 0:
                lo = mid
            else:
                hi = mid
        return (lo + hi) / 2
    upper = edge(w0, mpmath.pi)
    lower = edge(w0, mpmath.mpf(0))
    if upper is None or lower is None:
        return None
    return (upper - lower) * fs / (2 * mpmath.pi)


def classify(f0, q, fs):
    x, w0, num, den = exact_design(f0, q, fs)
    moduli = pole_moduli(den)
    tiny = mpmath.mpf(10) ** -40
    if moduli[0] > 1 + tiny:
        return "outside", x, moduli, None
    if moduli[0] >= 1 - tiny:
        return "on", x, moduli, None
    width = width_3db(num, den, w0, typed(fs))
    return "narrower", x, moduli, width


def check_accepted(f0, q, fs):
    """Below the edge: poles inside, -3 dB width f0/Q, less than fs/2."""
    what, x, moduli, width = classify(f0, q, fs)
    assert x < 0.5 and what == "narrower", (f0, q, fs, what)
    asked = typed(f0) / typed(q)
    assert width is not None and abs(width - asked) < mpmath.mpf(10) ** -30 * asked, (f0, q, fs, width)
    assert width < typed(fs) / 2


def check_refused(f0, q, fs):
    """At or past the edge: the sentence's claim, and SciPy and NumPy on the
    doubles where they are not at a boundary of the classes."""
    what, x, moduli, width = classify(f0, q, fs)
    assert x >= 0.5, (f0, q, fs)
    asked = typed(f0) / typed(q)
    exact_x = typed_x(f0, q, fs)
    k = int(exact_x)
    frac = exact_x - k
    if what == "narrower":
        # Both poles inside, and the notch narrower than asked (and than fs/2).
        assert 0 < frac < Fraction(1, 2) and k >= 1, (f0, q, fs, x)
        want = asked - k * typed(fs)
        assert width is not None and abs(width - want) < mpmath.mpf(10) ** -30 * asked, (f0, q, fs, width, want)
        assert width < typed(fs) / 2 <= asked
    elif what == "on":
        assert frac == 0 or frac == Fraction(1, 2), (f0, q, fs, x)
    else:
        assert Fraction(1, 2) < frac < 1, (f0, q, fs, x)
    # SciPy's design on the doubles, away from the class boundaries.
    if min(abs(frac), abs(frac - Fraction(1, 2)), abs(frac - Fraction(3, 4)), abs(1 - frac)) > Fraction(1, 10**6):
        _, a = signal.iirnotch(f0, q, fs=fs)
        r = max(abs(np.roots(a)))
        if what == "narrower":
            assert r < 1, (f0, q, fs, a)
            assert abs(r - float(moduli[0])) < 1e-6, (f0, q, fs, r, moduli)
        else:
            assert r > 1, (f0, q, fs, a)
    return what, x, moduli, width


out = []
seen = {"outside": 0, "on": 0, "narrower": 0}


def emit(f0, q, fs, keep=True):
    what, x, moduli, width = check_refused(f0, q, fs)
    seen[what] += 1
    if not keep:
        return what
    out.append("case notch wide %s" % what)
    out.append("f0 %r\nQ %r\nfs %r" % (f0, q, fs))
    out.append("x %s" % mpmath.nstr(x, 17))
    out.append("poles " + " ".join("inf" if m == mpmath.inf else repr(float(m)) for m in moduli))
    if width is not None:
        out.append("width %r" % float(width))
    out.append("end")
    return what


# The examples: past fs (poles inside), at fs/2 (on the circle), at fs
# (b = a, poles on the zeros), between (a pole outside), and at 3 fs/4
# (a pole at infinity).
assert emit(240.0, 0.4, 500.0) == "narrower"
assert emit(60.0, 0.05, 1000.0) == "narrower"
assert emit(1000.0, 0.1, 8000.0) == "narrower"
assert emit(250.0, 0.5, 1000.0) == "on"
assert emit(1000.0, 0.25, 8000.0) == "on"
assert emit(1000.0, 0.125, 8000.0) == "on"
assert emit(3000.0, 0.7, 8000.0) == "outside"
assert emit(8600.0, 0.7, 22100.0) == "outside"
assert emit(150.0, 0.25, 800.0) == "outside"
assert emit(2000.0, 0.05, 8000.0) == "on"  # x = 5

# The poles of the first example, as the issue gives them.
_, _, num, den = exact_design(240.0, 0.4, 500.0)
poles = sorted(complex(r).real for r in mpmath.polyroots(den, maxsteps=200, extraprec=200))
assert abs(poles[0] + 0.989) < 1e-3 and abs(poles[1] + 0.160) < 1e-3, poles

# A grid over f0/fs and x = f0 / (Q fs) from 1/2 to 40, with Q rounded to
# the few digits a user types: every refused design checked, one in seven
# kept.
count = 0
for i in range(1, 50):
    ratio = 0.5 * i / 50
    for fs in (500.0, 8000.0, 44100.0):
        f0 = float(Fraction(repr(ratio * fs)).limit_denominator(1000))
        for xx in [0.5, 0.5001, 0.55, 0.6, 0.75, 0.9, 0.999, 1.0, 1.001, 1.1, 1.2, 1.25, 1.4999, 1.5, 1.6,
                   2.0, 2.3, 3.75, 7.1, 12.5, 39.9]:
            q = float("%.4g" % (f0 / (xx * fs)))
            if not (q > 0 and 2 * Fraction(repr(f0)) >= Fraction(repr(q)) * Fraction(repr(fs))):
                continue
            count += 1
            emit(f0, q, fs, keep=count % 7 == 0)

# Accepted designs below the edge: -3 dB width f0/Q, below fs/2.
for f0, q, fs in ((60.0, 30.0, 1000.0), (1000.0, 0.5, 8000.0), (1000.0, 0.2501, 8000.0), (3999.0, 1000.0, 8000.0),
                  (50.0, 0.2001, 500.0), (240.0, 1.0, 500.0), (1200.0, 0.5, 8000.0)):
    check_accepted(f0, q, fs)

assert all(v > 0 for v in seen.values()), seen
with open(os.path.join(HERE, "notch_wide.txt"), "w") as f:
    f.write("\n".join(out) + "\n")
print("refused designs checked", seen, "grid", count, "blocks", sum(1 for line in out if line == "end"))
