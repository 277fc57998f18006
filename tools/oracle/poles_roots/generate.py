#!/usr/bin/python3
"""Reference roots of hard polynomials and second-order poles, from SymPy and mpmath.

Writes roots.txt: blocks of
    case hard <name>            (a polynomial, highest power first)
    c <coefficients>
    re <real parts of the roots, each as often as its multiplicity>
    im <imaginary parts>
    inside <1 when every root lies strictly inside the unit circle, else 0>
    end
and
    case second <name>          (the poles of z^2 + a1 z + a2)
    a1 <a1>
    a2 <a2>
    p1 <re> <im>                (smaller real part, or positive imaginary part)
    p2 <re> <im>
    radius <largest modulus>
    inside <1 or 0>
    end
with numbers in Python's repr (the nearest doubles of the exact roots).

The coefficients are read as the exact binary values of their doubles, split
into square-free factors over the rationals (SymPy), and each factor's roots
are found by mpmath at 1500 digits (its tolerance is absolute, and roots here
are as small as 1e-200), each checked to be a root of its factor to 1e-1000
relative, so multiple roots come out exactly. A root counts as on the circle
when its modulus is within 1e-40 of 1. numpy.roots
is printed beside each case as a cross-check of the simple ones.
Run with Debian's /usr/bin/python3.
"""
import os
from fractions import Fraction

import mpmath
import numpy as np
import sympy

mpmath.mp.dps = 1500
z = sympy.Symbol("z")
out = []


def exact_roots(coeffs):
    """All roots of the polynomial with these double coefficients, with multiplicity."""
    coeffs = list(coeffs)
    while coeffs and coeffs[0] == 0:
        coeffs.pop(0)
    poly = sympy.Poly([sympy.Rational(Fraction(c)) for c in coeffs], z)
    roots = []
    _, factors = sympy.sqf_list(poly)
    for factor, mult in factors:
        fc = [mpmath.mpf(sympy.Rational(c).p) / mpmath.mpf(sympy.Rational(c).q) for c in factor.all_coeffs()]
        if len(fc) == 2:
            found = [-fc[1] / fc[0]]
        else:
            found = mpmath.polyroots(fc, maxsteps=4000, extraprec=3000)
        for r in found:
            size = sum(abs(c) * abs(r) ** k for k, c in enumerate(reversed(fc)))
            assert abs(mpmath.polyval(fc, r)) <= mpmath.mpf("1e-1000") * size, (coeffs, r)
        roots.extend(list(found) * mult)
    return roots


def inside(roots):
    for r in roots:
        if abs(r) >= 1 - mpmath.mpf("1e-40"):
            return 0
    return 1


def hard(name, coeffs):
    roots = exact_roots(coeffs)
    roots.sort(key=lambda r: (float(mpmath.re(r)), -float(mpmath.im(r))))
    out.append("case hard " + name)
    out.append("c " + " ".join(repr(float(c)) for c in coeffs))
    out.append("re " + " ".join(repr(float(mpmath.re(r))) for r in roots))
    out.append("im " + " ".join(repr(float(mpmath.im(r))) for r in roots))
    out.append("inside %d" % inside(roots))
    out.append("end")
    with np.errstate(all="ignore"):
        print(name, [complex(r) for r in roots], "numpy:", np.roots(coeffs))


def second(name, a1, a2):
    roots = exact_roots([1.0, a1, a2])
    r1, r2 = roots
    if abs(mpmath.im(r1)) == 0 and abs(mpmath.im(r2)) == 0:
        p1, p2 = sorted([mpmath.re(r1), mpmath.re(r2)])
        p1, p2 = (p1, 0), (p2, 0)
    else:
        up = r1 if mpmath.im(r1) > 0 else r2
        p1, p2 = (mpmath.re(up), mpmath.im(up)), (mpmath.re(up), -mpmath.im(up))
    out.append("case second " + name)
    out.append("a1 " + repr(float(a1)))
    out.append("a2 " + repr(float(a2)))
    out.append("p1 %r %r" % (float(p1[0]), float(p1[1])))
    out.append("p2 %r %r" % (float(p2[0]), float(p2[1])))
    out.append("radius " + repr(float(max(abs(r1), abs(r2)))))
    out.append("inside %d" % inside(roots))
    out.append("end")
    with np.errstate(all="ignore"):
        print(name, [complex(r) for r in roots], "numpy:", np.roots([1.0, a1, a2]))


def main():
    # Widely spread coefficients: roots of very different sizes.
    hard("spread-1e20", [1e-20, 1, 2, 3])
    hard("spread-1e200-quadratic", [1, 1e200, 1])
    hard("spread-1e200-cubic", [1, 1e200, 1, 1])
    hard("large-root-1e300", [1e-300, 1, 1])
    hard("spread-1e10", [1, 1e10, 1e-10, 1])
    hard("full-range-quartic", [1e308, -1e308, 1e308, -1e308, 1e308])
    hard("tiny-roots", [1, 0, 0, 1e-300])
    hard("tiny-middle-coefficient", [1, 1e-300, 0, 0, 1])
    hard("subnormal-constant", [3, 0, 0, 0, 1e-310])
    hard("underflowing-quadratic", [1, 1e-160, 1e-320])
    # Multiple roots on the unit circle.
    hard("double-at-1", [1, -2, 1])
    hard("triple-at-1", [1, -3, 3, -1])
    hard("quadruple-at-1", [1, -4, 6, -4, 1])
    hard("double-at-plus-minus-1", [1, 0, -2, 0, 1])
    hard("double-at-plus-minus-j", [1, 0, 2, 0, 1])
    hard("double-at-1-and-simple-at-2", [1, -4, 5, -2])
    # Simple roots on the unit circle.
    hard("cube-roots-of-1", [1, 0, 0, -1])
    hard("fourth-roots-of-1", [1, 0, 0, 0, -1])
    hard("sixth-roots-pair", [1, -1, 1])
    hard("pair-on-circle-a1-1.21", [1, -1.21, 1])
    # Pairs just inside the circle whose radius rounds to 1 or just below.
    hard("just-inside-a1-minus-1.2", [1, -1.2, 0.9999999999999999])
    hard("just-inside-a1-minus-1", [1, -1.0, 0.9999999999999999])
    hard("just-inside-a1-1.6", [1, 1.6, 0.9999999999999999])
    hard("just-inside-a1-0.5", [1, 0.5, 0.9999999999999999])
    # Clusters just inside the circle.
    hard("triple-near-0.9", [1, -2.7, 2.43, -0.729])
    hard("quadruple-near-0.9", [1, -3.6, 4.86, -2.916, 0.6561])
    hard("triple-near-0.99", [1, -2.97, 2.9403, -0.970299])
    hard("close-pair-near-1", [1, -1.9999, 0.9999000025])
    hard("cluster-of-three-1e-8", [1, -3, 3 - 1e-16, -(1 - 1e-16)])
    # Roots at zero (trailing zero coefficients).
    hard("zeros-only", [2, 0, 0, 0])
    hard("one-and-two-zeros", [1, -1, 0, 0])

    # Second-order poles at the extremes and on the circle.
    second("a1-1e200", 1e200, 1.0)
    second("a1-minus-1e200", -1e200, 1.0)
    second("a1-1e300-a2-minus-1e300", 1e300, -1e300)
    second("a2-1e308", 0.0, 1e308)
    second("a2-minus-1e308", 0.0, -1e308)
    second("a1-1e154-a2-1e308", 1e154, 1e308)
    second("underflowing-square", 1e-170, 1e-320)
    second("subnormal-a2", 0.0, 5e-324)
    second("a1-max-a2-minus-max", -1.7976931348623157e308, -1.7976931348623157e308)
    second("on-circle-60-degrees", -1.0, 1.0)
    second("on-circle-a1-1.2", -1.2, 1.0)
    second("on-circle-a1-1.6", 1.6, 1.0)
    second("on-circle-a1-0.3", 0.3, 1.0)
    second("on-circle-a1-1.21", -1.21, 1.0)
    second("just-inside", 0.0, 0.9999999999999999)
    second("just-inside-a1-minus-1.2", -1.2, 0.9999999999999999)
    second("just-inside-a1-minus-1", -1.0, 0.9999999999999999)
    second("just-inside-a1-1.6", 1.6, 0.9999999999999999)
    second("just-inside-a1-0.5", 0.5, 0.9999999999999999)
    second("underflowing-square-1e-160", 1e-160, 1e-320)
    second("double-at-1", -2.0, 1.0)
    second("real-pair-touching-minus-1", 1.5, 0.5)
    second("example", -1.2, 0.5)

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "roots.txt")
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")
    print(path, len([l for l in out if l.startswith("case")]), "cases")


if __name__ == "__main__":
    main()
