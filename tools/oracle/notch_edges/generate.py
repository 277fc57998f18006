#!/usr/bin/python3
"""Second-order notch designs at the edge of the design range, checked with
NumPy, SciPy and mpmath.

The notch has b = g [1, -2 cos w0, 1], a = [1, -2 g cos w0, 2 g - 1] with
w0 = 2 pi f0 / fs, beta = tan(w0 / 2Q) and g = 1 / (1 + beta). Its poles
are the roots of z^2 + a1 z + a2. While 0 < beta < inf (f0/Q < fs/2, so
that w0 / 2Q < pi/2), |a2| < 1 and |a1| < 1 + a2: both poles lie strictly
inside the unit circle, as a complex pair of radius sqrt((1 - beta)/(1 + beta))
when beta < sin(w0), else real. At f0/Q = fs/2 beta is infinite and the
denominator is z^2 - 1 (poles at +1 and -1); past it beta is negative (a pole
outside the circle) or, past w0 / 2Q = pi, positive again (the notch of
another bandwidth, f0/Q - fs).

So the body refuses f0/Q >= fs/2, decided on the values as written
(2 f0 >= Q fs on the shortest decimals that give each double back, as repr
writes them), with the sentence WIDE: the Q of 0.2, stored a little above
1/5, counts as 1/5, so that a notch typed at the edge is refused however its
decimals were rounded. A frequency given with an SI prefix reaches the body
as the product the unit reader formed in doubles (3.6409 kHz gives
3640.8999999999996 Hz); within rounding of the edge a frequency is read as
the number of fewer digits that gives it back through a prefix's factor,
where there is one. Below that edge as written, the doubles themselves can
reach it (2 f0 >= Q fs on their exact values): NEAR. Below both, within
rounding of the edge (and, with f0 near 0 or fs/2, a little further), the
rounded coefficients can still put a pole just outside the circle; those
are refused with NEAR too. A pole rounded exactly onto the circle falls on
a zero of b and is kept.

Writes notch_edges.txt: blocks of
    case notch solved <complex|real|double>
                                       f0, Q, fs, b, a (the design in Python
                                       floats, the body's operations in the
                                       body's order), radius (the largest
                                       pole modulus by numpy.roots); the kind
                                       by the sign of a1^2 - 4 a2
    case notch wide                    f0, Q, fs
    case notch near                    f0, Q, fs
    end
with numbers in Python's repr.

Every case is checked here: an accepted design against scipy.signal.iirnotch
(to within what the conditioning of tan near pi/2 allows) and against the
design at 60 digits (mpmath), its poles by numpy.roots and by the exact test
on the rounded coefficients, its kind by the exact sign of a1^2 - 4 a2; a
refused WIDE design has true poles on or outside the circle, or a tangent
past pi (mpmath). The same classification is run over a grid of f0/fs and
Q around the edge, and every grid case with a refusal, plus a sample of the
accepted ones, goes into the fixture.

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy,
python3-mpmath): /usr/bin/python3 tools/oracle/notch_edges/generate.py
"""
import math
import os
from fractions import Fraction

import mpmath
import numpy as np
from scipy import signal

mpmath.mp.dps = 60
HERE = os.path.dirname(os.path.abspath(__file__))


def design(f0, q, fs):
    """The body's arithmetic, operation by operation, in Python floats."""
    w0 = ((2 * math.pi) * f0) / fs
    beta = math.tan((w0 / q) / 2)
    if not (beta >= 0 and math.isfinite(beta)):
        return beta, None, None
    g = 1 / (1 + beta)
    b = [g, (-2 * g) * math.cos(w0), g]
    a = [1.0, (-2 * g) * math.cos(w0), 2 * g - 1]
    return beta, b, a


# The factors the unit reader multiplies a number by for the SI prefixes it
# knows (G, M, k, c, m, u, n, p, f), with the power of ten each stands for.
PREFIXES = ((1e9, 9), (1e6, 6), (1e3, 3), (1e-2, -2), (1e-3, -3), (1e-6, -6), (1e-9, -9),
            (1e-12, -12), (1e-15, -15))


def significant_digits(text):
    digits = "".join(c for c in text.partition("e")[0] if c.isdigit()).strip("0")
    return len(digits)


def as_written(x, prefixed):
    """The value x was written as: its repr read exactly, or, where
    `prefixed`, a number of fewer digits that gives x back through a
    prefix's factor (the number within two units in the last place of
    x / factor), times the prefix's power of ten."""
    best, fewest = Fraction(repr(x)), significant_digits(repr(x))
    if not prefixed:
        return best
    for factor, power in PREFIXES:
        number = x / factor
        for _ in range(2):
            number = math.nextafter(number, -math.inf)
        for _ in range(5):
            if math.isfinite(number) and number * factor == x:
                digits = significant_digits(repr(number))
                if digits < fewest:
                    best, fewest = Fraction(repr(number)) * Fraction(10) ** power, digits
            number = math.nextafter(number, math.inf)
    return best


def typed_reaches_edge(f0, q, fs):
    near_edge = not (abs(2.0 * f0 - q * fs) > 1e-12 * (q * fs))
    return 2 * as_written(f0, near_edge) >= as_written(q, False) * as_written(fs, near_edge)


def outcome(f0, q, fs):
    """("wide" | "near" | "solved", b, a) as the body decides."""
    assert 0 < f0 < fs / 2 and q > 0
    if typed_reaches_edge(f0, q, fs):
        return "wide", None, None
    if 2 * Fraction(f0) >= Fraction(q) * Fraction(fs):
        return "near", None, None
    _, b, a = design(f0, q, fs)
    if a is None:
        return "near", None, None
    a1, a2 = Fraction(a[1]), Fraction(a[2])
    if abs(a2) > 1 or abs(a1) > 1 + a2:
        return "near", None, None
    return "solved", b, a


def kind(a):
    d = Fraction(a[1]) ** 2 - 4 * Fraction(a[2])
    return "complex" if d < 0 else "real" if d > 0 else "double"


def check_solved(f0, q, fs, b, a):
    # The poles: strictly inside by the exact test on the rounded
    # coefficients (a pole exactly on the circle only where it meets a zero).
    a1, a2 = Fraction(a[1]), Fraction(a[2])
    inside = abs(a2) < 1 and abs(a1) < 1 + a2
    roots = np.roots(a)
    k = kind(a)
    if inside:
        assert max(abs(roots)) < 1 + 1e-15, (f0, q, fs, roots)
    else:
        assert a2 == 1 or abs(math.cos(2 * math.pi * f0 / fs)) == 1 or abs(a1) == 1 + a2, (f0, q, fs, a)
    if k == "complex":
        assert all(abs(r.imag) > 0 for r in roots) or abs(a[1] ** 2 - 4 * a[2]) < 1e-15, (f0, q, fs, roots)
    # The design at 60 digits from the exact inputs, and SciPy's.
    F0, Q, FS = mpmath.mpf(f0), mpmath.mpf(q), mpmath.mpf(fs)
    w0 = 2 * mpmath.pi * F0 / FS
    x = w0 / (2 * Q)
    assert x < mpmath.pi / 2
    beta = mpmath.tan(x)
    g = 1 / (1 + beta)
    true_a = [1, -2 * g * mpmath.cos(w0), 2 * g - 1]
    # Relative sensitivity of g to the rounding of x (about 4 units), and of
    # cos(w0) to that of w0.
    cond_g = float(x * (1 + beta * beta) / (beta * (1 + beta))) if beta > 0 else 1.0
    cond_c = float(abs(w0 * mpmath.tan(w0))) if w0 < mpmath.pi / 2 else float(abs(w0 / mpmath.tan(w0 - mpmath.pi)))
    slack = 1e-15 * (8 + 8 * cond_g + 8 * cond_c)
    for got, want in zip(a, true_a):
        assert abs(got - float(want)) <= slack * (1 + abs(float(want))) + 2e-16, (f0, q, fs, a, true_a, slack)
    sb, sa = signal.iirnotch(f0, q, fs=fs)
    for got, want in zip(a, sa):
        assert abs(got - want) <= 2 * slack * (1 + abs(want)) + 4e-16, (f0, q, fs, a, sa)
    for got, want in zip(b, sb):
        assert abs(got - want) <= 2 * slack * (1 + abs(want)) + 4e-16, (f0, q, fs, b, sb)
    return k, float(max(abs(roots)))


def check_wide(f0, q, fs):
    # The design as written: a half bandwidth at or past pi/2, where the
    # tangent is infinite, negative, or (past pi) the notch of another
    # width.
    near_edge = not (abs(2.0 * f0 - q * fs) > 1e-12 * (q * fs))
    F0, Q, FS = (as_written(f0, near_edge), as_written(q, False), as_written(fs, near_edge))
    x = 2 * mpmath.pi * mpmath.mpf(F0.numerator) / F0.denominator / (
        mpmath.mpf(FS.numerator) / FS.denominator) / (2 * mpmath.mpf(Q.numerator) / Q.denominator)
    assert x >= mpmath.pi / 2 - mpmath.mpf(10) ** -50, (f0, q, fs)


def check_near(f0, q, fs):
    # Below the edge as written, and either the stored doubles reach it or
    # the rounded coefficients put a pole outside.
    assert not typed_reaches_edge(f0, q, fs), (f0, q, fs)


out = []


def emit(f0, q, fs):
    what, b, a = outcome(f0, q, fs)
    if what == "solved":
        k, radius = check_solved(f0, q, fs, b, a)
        out.append("case notch solved %s" % k)
        out.append("f0 %r\nQ %r\nfs %r" % (f0, q, fs))
        out.append("b " + " ".join(repr(v) for v in b))
        out.append("a " + " ".join(repr(v) for v in a))
        out.append("radius %r" % radius)
    else:
        if what == "wide":
            check_wide(f0, q, fs)
        else:
            check_near(f0, q, fs)
        out.append("case notch %s" % what)
        out.append("f0 %r\nQ %r\nfs %r" % (f0, q, fs))
    out.append("end")
    return what


def steps(x, n):
    """x moved by n units in the last place (up for n > 0)."""
    for _ in range(abs(n)):
        x = math.nextafter(x, math.inf if n > 0 else 0.0)
    return x


# Broad notches a student meets: past the edge, at it, and the documented
# example and a real-pole design below it.
for f0, q, fs in ((8600.0, 0.7, 22100.0), (2500.0, 0.5, 8000.0), (3000.0, 0.7, 8000.0),
                  (3000.0, 0.5, 8000.0), (1000.0, 0.25, 8000.0), (1000.0, 0.1, 8000.0),
                  (1000.0, 1 / 6, 8000.0), (1000.0, 0.5, 4000.0), (60.0, 0.12, 1000.0),
                  (60.0, 30.0, 1000.0), (1000.0, 0.5, 8000.0), (1000.0, 0.2501, 8000.0),
                  (3000.0, 0.75, 8000.0), (3000.0, 0.76, 8000.0), (8600.0, 0.78, 22100.0),
                  (3999.0, 1000.0, 8000.0), (50.0, 0.0105, 48000.0 / 5),
                  # Poles rounded onto the circle, onto zeros of b: kept.
                  (60.0, 1e17, 1000.0), (1e-170, 30.0, 1000.0), (5e-324, 30.0, 1000.0)):
    emit(f0, q, fs)

# Notches typed at the edge, f0/Q = fs/2 on the decimals given (in hertz, as
# the unit reader converts kHz, its factor 1000.0 in doubles), refused
# whatever the doubles: Q stored above its decimal (0.2, 0.4, 0.05, 0.1),
# exact in binary (0.5), and frequencies given in kHz whose products are not
# the doubles nearest their decimals; beside each, the same design with f0
# one unit of its last typed digit lower, which is designed.
typed_edges = (("50", 0, "0.2", "500", 0), ("2", 3, "0.4", "10", 3), ("4.41", 3, "0.2", "44.1", 3),
               ("4.8", 3, "0.2", "48", 3), ("120", 0, "0.2", "1.2", 3), ("2.5", 0, "0.05", "100", 0),
               ("2.4", 3, "0.1", "48", 3), ("250", 0, "0.5", "1", 3), ("3.6409", 3, "0.92", "7.915", 3),
               ("9.3835395", 3, "0.513", "36.583", 3), ("23.832879", 3, "0.903", "52.786", 3),
               ("99.77751", 3, "0.763", "261.54", 3))
for f0_text, f0_power, q_text, fs_text, fs_power in typed_edges:
    f0 = float(f0_text) * 10.0 ** f0_power
    q = float(q_text)
    fs = float(fs_text) * 10.0 ** fs_power
    assert 2 * Fraction(f0_text) * 10 ** f0_power == Fraction(q_text) * Fraction(fs_text) * 10 ** fs_power
    assert outcome(f0, q, fs)[0] == "wide", (f0_text, q_text, fs_text)
    emit(f0, q, fs)
    digits = len(f0_text.partition(".")[2])
    lower = Fraction(f0_text) - Fraction(1, 10 ** digits)
    lower_text = ("%.*f" % (digits, lower)) if digits else str(int(lower))
    below = float(lower_text) * 10.0 ** f0_power
    assert outcome(below, q, fs)[0] == "solved", (lower_text, q_text, fs_text)
    emit(below, q, fs)

# Ordinary designs: complex pairs, and the real poles of a notch near fs/2.
for f0 in (50.0, 60.0, 440.0, 1000.0, 3000.0, 3999.0):
    for q in (0.6, 1.0, 2.0, 5.0, 30.0, 100.0):
        emit(f0, q, 8000.0)

# The edge itself, unit by unit: Q = 2 f0 / fs moved a few units in the last
# place either way, for round rates and frequencies; and 1e-12 .. 1e-3 above.
counts = {"wide": 0, "near": 0, "solved": 0}
for fs in (8000.0, 22050.0, 48000.0, 10.0):
    for f0 in (1.0, 60.0, 1000.0, 0.2 * fs, 0.4999999 * fs):
        if not f0 < fs / 2:
            continue
        edge = 2 * f0 / fs
        for n in range(-2, 7):
            counts[emit(f0, steps(edge, n), fs)] += 1
        for rel in (1e-12, 1e-9, 1e-6, 1e-3):
            counts[emit(f0, edge * (1 + rel), fs)] += 1

# A grid over f0/fs and the distance of Q from the edge: every NEAR refusal
# is kept, one WIDE refusal in five and one accepted case in ten.
grid_seen = {"wide": 0, "near": 0, "solved": 0}
every = {"wide": 5, "near": 1, "solved": 10}
for i in range(1, 40):
    ratio = 0.5 * i / 40
    fs = 8000.0
    f0 = ratio * fs
    edge = 2 * f0 / fs
    for rel in (-0.5, -1e-3, -1e-9, -1e-15, 0.0, 1e-15, 1e-13, 1e-11, 1e-9, 1e-6, 1e-3, 0.5, 3.0):
        q = edge * (1 + rel)
        what, b, a = outcome(f0, q, fs)
        grid_seen[what] += 1
        if what == "solved":
            check_solved(f0, q, fs, b, a)
        elif what == "wide":
            check_wide(f0, q, fs)
        if grid_seen[what] % every[what] == 0:
            emit(f0, q, fs)

assert counts["near"] > 0 and counts["solved"] > 0 and counts["wide"] > 0, counts
assert grid_seen["near"] > 0, grid_seen
with open(os.path.join(HERE, "notch_edges.txt"), "w") as f:
    f.write("\n".join(out) + "\n")
print("edge cases", counts, "grid", grid_seen, "blocks", sum(1 for line in out if line == "end"))
