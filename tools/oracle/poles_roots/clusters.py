#!/usr/bin/python3
"""Multiple and clustered polynomial roots: reference roots from SymPy and
mpmath, and how closely the Durand-Kerner iteration of poles_zeros alone
finds them.

Writes clusters.txt: blocks of
    case cluster <name>
    c <coefficients, highest power first>
    re <real parts of the roots, each as often as its multiplicity>
    im <imaginary parts>
    iterated <largest error of the iteration's points alone>
    natural <largest (u * size / |rest|)^(1/m) over the clusters>
    bound <what the answer's largest error may be>
    nudged <the coefficients moved by two units in the last place>
    nre <real parts of the roots of the nudged polynomial>
    nim <imaginary parts>
    end
with numbers in Python's repr.

The roots are those of the polynomial with exactly these double
coefficients (a decimal triple root is then a cluster of three roots a few
1e-6 apart), found by generate.py's exact_roots. An error is the largest distance
between an answered root and the true root it is paired with, over the
pairing that makes it least.

The iteration is run here as poles_zeros runs it, in Python's complex
arithmetic (the same operations in the same order, so the same bits): the
closed forms up to degree 2, above that at most 500 simultaneous sweeps from
points on the Cauchy circle and at most three Newton steps per point.

natural is the spread rounding alone gives a cluster of m roots: with u the
unit roundoff, size the sum of |a[k]| |r|^(n-k) of the monic coefficients at
the cluster's mean r, and rest the product of the distances from r to the
other roots. An answer must never be less accurate than the iteration alone
(bound = iterated), except where the iteration stopped more than eight times
that spread away from the roots: then the iteration's points are not roots
as closely as their multiplicity allows, and the answer must come within
twice the spread (bound = 2 * natural).

The error bounds given with the roots hold for every polynomial within a
few roundings of the given one, so the roots of the nudged polynomial must
lie within them too: each coefficient moved by two units in the last place,
in the direction that moves p at the mean r of the largest cluster the most
(up where the real part of r^(n-k) is positive), which spreads that cluster
as far as such a change can.

Run with Debian's /usr/bin/python3.
"""
import cmath
import itertools
import math
import os
import sys
from fractions import Fraction

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate import exact_roots  # noqa: E402 (sets mpmath to 1500 digits)

U = mpmath.mpf(2) ** -53


def iterated_roots(coeffs):
    """The roots as the iteration of poles_zeros finds them (no check, no second search)."""
    p = [complex(c) for c in coeffs]
    n = len(p) - 1
    a = [x / p[0] for x in p]
    if n == 1:
        return [-a[1]]
    if n == 2:
        d = a[1] * a[1] - 4 * a[2]
        s = cmath.sqrt(d)
        t = s if 0 <= (a[1].conjugate() * s).real else -s
        q = -(a[1] + t) / 2
        return [q, a[2] / q] if q != 0 else [0j, 0j]

    def value(w):
        return sum([a[k] * w ** (n - k) for k in range(n + 1)])

    def slope(w):
        return sum([(a[k] * (n - k)) * w ** (n - k - 1) for k in range(n)])

    radius = 1 + max([abs(x) for x in a[1:]])
    zs = [radius * cmath.exp(1j * ((2 * 3.141592653589793) * k / n + 0.4)) for k in range(n)]
    for _ in range(500):
        new = []
        for i in range(n):
            prod = 1 + 0j
            for j in range(n):
                if j != i:
                    prod = prod * (zs[i] - zs[j])
            new.append(zs[i] - value(zs[i]) / prod if prod != 0 else zs[i] + 1e-09)
        shift = max([abs(x - y) for x, y in zip(new, zs)])
        scale = max(1.0, max([abs(x) for x in new]))
        converged = shift <= 1e-15 * scale
        zs = new
        if converged:
            break
    out = []
    for w in zs:
        for _ in range(3):
            d = slope(w)
            if d == 0:
                break
            step = value(w) / d
            if 1e-06 * max(1.0, abs(w)) < abs(step):
                break
            w = w - step
        out.append(w)
    return out


def error(got, want):
    best = None
    for perm in itertools.permutations(range(len(got))):
        e = max(abs(mpmath.mpc(got[perm[i]]) - want[i]) for i in range(len(want)))
        best = e if best is None or e < best else best
    return best


def natural(coeffs, roots):
    a = [mpmath.mpf(c) / mpmath.mpf(coeffs[0]) for c in coeffs]
    n = len(a) - 1
    groups = clusters(roots)
    worst = mpmath.mpf(0)
    for g in groups:
        mean = sum(g) / len(g)
        size = sum(abs(a[j]) * abs(mean) ** (n - j) for j in range(n + 1))
        rest = mpmath.mpf(1)
        for h in groups:
            if h is not g:
                for r in h:
                    rest *= abs(mean - r)
        worst = max(worst, (U * size / rest) ** (mpmath.mpf(1) / len(g)))
    return worst


def expand(factors):
    """Coefficients of the product of (z - r), r exact (a pair (re, im) for a conjugate pair), rounded to doubles."""
    c = [Fraction(1)]
    for f in factors:
        if isinstance(f, tuple):
            re, im = Fraction(f[0]), Fraction(f[1])
            q = [Fraction(1), -2 * re, re * re + im * im]
        else:
            q = [Fraction(1), -Fraction(f)]
        out = [Fraction(0)] * (len(c) + len(q) - 1)
        for i, x in enumerate(c):
            for j, y in enumerate(q):
                out[i + j] += x * y
        c = out
    return [float(x) for x in c]


CASES = [
    ("triple-at-0.5", expand(["0.5"] * 3)),
    ("triple-at-minus-1", expand(["-1"] * 3)),
    # butterworth_design N = 3, fc = 1000 Hz, fs = 8000 Hz, lowpass (b, then a).
    ("butterworth3-lowpass-zeros", [0.0316893438497, 0.0950680315491, 0.0950680315491, 0.0316893438497]),
    ("butterworth3-lowpass-poles", [1.0, -1.45902906223, 0.91036900029, -0.197825187264]),
    ("double-0.3-double-minus-0.7", expand(["0.3", "0.3", "-0.7", "-0.7"])),
    # The same multiplied out from its roots in doubles.
    ("double-0.3-double-minus-0.7-multiplied", [1.0, 0.7999999999999999, -0.26, -0.16799999999999995, 0.0441]),
    ("triple-at-1", expand(["1"] * 3)),
    ("quadruple-at-1", expand(["1"] * 4)),
    ("triple-at-0.9", [1, -2.7, 2.43, -0.729]),
    ("quadruple-at-0.9", [1, -3.6, 4.86, -2.916, 0.6561]),
    ("triple-near-0.99", [1, -2.97, 2.9403, -0.970299]),
    ("quadruple-at-minus-0.5", expand(["-0.5"] * 4)),
    ("triple-at-2", expand(["2"] * 3)),
    ("triple-at-0.001", expand(["1/1000"] * 3)),
    ("triple-at-100", expand(["100"] * 3)),
    ("double-at-1-and-simple-at-2", expand(["1", "1", "2"])),
    ("double-at-0.5-simple-at-minus-0.25", expand(["0.5", "0.5", "-0.25"])),
    ("triple-at-0.2-simple-at-minus-0.9", expand(["0.2"] * 3 + ["-0.9"])),
    ("triple-at-1-simple-at-minus-1", expand(["1"] * 3 + ["-1"])),
    ("double-at-plus-minus-1", expand(["1", "1", "-1", "-1"])),
    ("double-at-plus-minus-j", expand([("0", "1"), ("0", "1")])),
    ("double-pair-0.5+-0.5j", expand([("1/2", "1/2"), ("1/2", "1/2")])),
    ("double-pair-0.6+-0.8j", expand([("3/5", "4/5"), ("3/5", "4/5")])),
    ("double-at-minus-0.8-simple-0.1-0.4", expand(["-0.8", "-0.8", "0.1", "0.4"])),
    ("close-pair-near-1", [1, -1.9999, 0.9999000025]),
    ("close-pair-and-simple", expand(["0.5", "0.5001", "-0.3"])),
    ("cluster-of-three-1e-8", [1, -3, 3 - 1e-16, -(1 - 1e-16)]),
    ("triple-at-minus-1.35-simple-at-0.011",
     [0.0316893438497, 0.12799325980893828, 0.17184972722973063, 0.07606179301172505, -0.0008576443631162621]),
    ("double-at-0.95-scaled", [0.0316893438497, -0.060209753314429994, 0.028599632824354248]),
    # butterworth_design at fs = 8000 Hz: N = 4 lowpass and N = 3 highpass at fc = 1000 Hz, N = 4 highpass at 500 Hz.
    ("butterworth4-lowpass-zeros", [0.0102094807912, 0.0408379231648, 0.0612568847472, 0.0408379231648, 0.0102094807912]),
    ("butterworth4-lowpass-poles", [1.0, -1.96842778694, 1.73586070921, -0.724470829507, 0.120389599896]),
    ("butterworth3-highpass-zeros", [0.445902906223, -1.33770871867, 1.33770871867, -0.445902906223]),
    ("butterworth4-highpass-zeros", [0.596302365352, -2.38520946141, 3.57781419211, -2.38520946141, 0.596302365352]),
    ("butterworth4-highpass-poles", [1.0, -2.9768443337, 3.42230952938, -1.78610660022, 0.355577382344]),
    ("simple-1-2-3", [1, -6, 11, -6]),
]


def clusters(roots):
    groups = []
    for r in roots:
        for g in groups:
            if abs(g[0] - r) < mpmath.mpf("1e-3"):
                g.append(r)
                break
        else:
            groups.append([r])
    return groups


def nudged(coeffs, roots):
    largest = max(clusters(roots), key=len)
    mean = sum(largest) / len(largest)
    n = len(coeffs) - 1
    out = []
    for k, c in enumerate(coeffs):
        x = float(c)
        toward = math.inf if mpmath.re(mean ** (n - k)) >= 0 else -math.inf
        for _ in range(2):
            x = math.nextafter(x, toward)
        out.append(x)
    return out


def main():
    out = []
    for name, coeffs in CASES:
        want = exact_roots(coeffs)
        want.sort(key=lambda r: (float(mpmath.re(r)), -float(mpmath.im(r))))
        iterated = error(iterated_roots(coeffs), want)
        spread = natural(coeffs, want)
        bound = iterated if iterated <= 8 * spread else 2 * spread
        out.append("case cluster " + name)
        out.append("c " + " ".join(repr(float(c)) for c in coeffs))
        out.append("re " + " ".join(repr(float(mpmath.re(r))) for r in want))
        out.append("im " + " ".join(repr(float(mpmath.im(r))) for r in want))
        out.append("iterated " + repr(float(iterated)))
        out.append("natural " + repr(float(spread)))
        out.append("bound " + repr(float(bound)))
        moved = nudged(coeffs, want)
        moved_roots = exact_roots(moved)
        moved_roots.sort(key=lambda r: (float(mpmath.re(r)), -float(mpmath.im(r))))
        out.append("nudged " + " ".join(repr(c) for c in moved))
        out.append("nre " + " ".join(repr(float(mpmath.re(r))) for r in moved_roots))
        out.append("nim " + " ".join(repr(float(mpmath.im(r))) for r in moved_roots))
        out.append("end")
        print("%-40s iterated %.3g natural %.3g bound %.3g" % (name, iterated, spread, bound))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "clusters.txt")
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")
    print(path, len(CASES), "cases")


if __name__ == "__main__":
    main()
