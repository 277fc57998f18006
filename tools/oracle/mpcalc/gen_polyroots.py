#!/usr/bin/python3
"""Roots of polynomials from mpmath's polyroots, in its order, at 53 and 103 bits.

Each line: precision | coefficients | roots. A coefficient is an integer or
float text, or re,im for a complex one. A root is r:<text> for a real (mpf)
root or c:<re>,<im> for a complex one; texts carry 40 significant digits.
Run with Debian's /usr/bin/python3 (python3-mpmath).
"""
import mpmath
from mpmath import mp

POLYS = [
    ["1", "0", "-1"],
    ["1", "-6", "11", "-6"],
    ["1", "0", "1"],
    ["1", "0", "0"],
    ["2", "-3", "1"],
    ["1", "2", "3", "4", "5"],
    ["1", "-1", "-1"],
    ["1", "0", "0", "0", "-16"],
    ["3", "1.5", "-2.25", "0.125"],
    ["1", "-1,-1", "0,1"],
    ["1", "-15", "85", "-225", "274", "-120"],
    ["-0.5", "0.25", "4", "-1"],
    ["1", "0", "-2"],
    ["1", "1", "1", "1", "1", "1", "1"],
    ["0,2", "1", "1,-1"],
    ["1", "0", "-1e20"],
]


def coeff(text):
    if "," in text:
        re, im = text.split(",")
        return mpmath.mpc(float(re), float(im))
    if "." in text or "e" in text:
        return mpmath.mpf(float(text))
    return int(text)


def show(x):
    return mpmath.nstr(x, 40, strip_zeros=False, min_fixed=-mpmath.inf, max_fixed=mpmath.inf) \
        if False else mpmath.nstr(x, 40)


def main():
    lines = []
    for prec in (53, 103):
        for poly in POLYS:
            mp.prec = prec
            try:
                roots = mp.polyroots([coeff(c) for c in poly], maxsteps=50)
            except mpmath.libmp.NoConvergence:
                roots = None
            if roots is None:
                out = "NoConvergence"
            else:
                parts = []
                for r in roots:
                    if isinstance(r, mpmath.mpc):
                        parts.append("c:%s,%s" % (show(r.real), show(r.imag)))
                    else:
                        parts.append("r:%s" % show(r))
                out = " ".join(parts)
            lines.append("%d|%s|%s" % (prec, " ".join(poly), out))
    mp.prec = 53
    with open("polyroots.txt", "w") as f:
        f.write("# mpmath %s polyroots: precision | coefficients | roots\n" % mpmath.__version__)
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
