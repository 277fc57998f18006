#!/usr/bin/python3
"""Reference values for the symbolic tests.

rational_to_f64.txt: "n d hex" where hex is float.hex(float(Fraction(n, d)))
  (cases where CPython raises OverflowError are left out).
poly_qq.txt: square-free lists, gcds and divisions of polynomials over QQ
  from SymPy. Coefficients are listed from the highest degree down.
    sqf <f> => <content> | <factor>^<mult> | ...
    gcd <a> ; <b> => <g>
    div <a> ; <b> => <q> ; <r>

Run with Debian's /usr/bin/python3 (sympy 1.11).
"""
import os
import random
from fractions import Fraction

from sympy import Poly, QQ, Rational, symbols

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20240615)


def rand_int(bits):
    v = rng.getrandbits(bits) | (1 << (bits - 1)) if bits > 0 else 0
    return v


def rational_cases():
    out = []
    # Bit sizes around the interesting boundaries: 53, 64, the subnormal and
    # overflow edges.
    sizes = [1, 2, 10, 30, 52, 53, 54, 63, 64, 65, 100, 200, 600, 1000, 1023, 1024, 1025, 1074, 1075, 1100]
    while len(out) < 1500:
        a = rng.choice(sizes) + rng.randint(-2, 2)
        b = rng.choice(sizes) + rng.randint(-2, 2)
        a = max(a, 1)
        b = max(b, 1)
        n = rand_int(a)
        d = rand_int(b)
        if rng.random() < 0.1:
            n = (1 << a) + rng.choice([-1, 0, 1])  # near powers of two: ties
        if rng.random() < 0.5:
            n = -n
        try:
            f = float(Fraction(n, d))
        except OverflowError:
            continue
        out.append(f"{n} {d} {f.hex()}")
    # Fixed cases: ties to even and the extremes.
    fixed = [(2**53 + 1, 1), (2**53 + 3, 1), (1, 3), (1, 2**1074), (1, 2**1075), (3, 2**1076),
             (2**1024 - 2**970, 1), (2**1024 - 2**971, 1), (-1, 2**1075 - 1)]
    for n, d in fixed:
        try:
            f = float(Fraction(n, d))
        except OverflowError:
            continue
        out.append(f"{Fraction(n, d).numerator} {Fraction(n, d).denominator} {f.hex()}")
    return out


x = symbols('x')


def cl(p):
    if p.is_zero:
        return "0"
    return ",".join(str(Rational(c)) for c in p.all_coeffs())


def rand_factor():
    deg = rng.choice([1, 1, 1, 2])
    while True:
        cs = [Rational(rng.randint(-5, 5), rng.choice([1, 1, 2, 3])) for _ in range(deg + 1)]
        if cs[0] != 0:
            return Poly(cs, x, domain=QQ)


def poly_cases():
    out = []
    for _ in range(60):
        f = Poly(Rational(rng.randint(1, 6) * rng.choice([-1, 1]), rng.choice([1, 2])), x, domain=QQ)
        for _ in range(rng.randint(1, 3)):
            f = f * rand_factor() ** rng.randint(1, 3)
        content, factors = f.sqf_list()
        parts = [str(Rational(content))] + [f"{cl(g)}^{m}" for g, m in factors]
        out.append(f"sqf {cl(f)} => " + " | ".join(parts))
    for _ in range(60):
        common = rand_factor() ** rng.randint(1, 2)
        a = common * rand_factor()
        b = common * rand_factor() * rand_factor()
        if rng.random() < 0.3:
            b = rand_factor()
        out.append(f"gcd {cl(a)} ; {cl(b)} => {cl(a.gcd(b))}")
    for _ in range(60):
        a = Poly([Rational(rng.randint(-9, 9), rng.choice([1, 2, 5])) for _ in range(rng.randint(1, 7))], x, domain=QQ)
        b = rand_factor() * (rand_factor() if rng.random() < 0.5 else 1)
        q, r = a.div(b)
        out.append(f"div {cl(a)} ; {cl(b)} => {cl(q)} ; {cl(r)}")
    return out


with open(os.path.join(HERE, "rational_to_f64.txt"), "w") as fh:
    fh.write("\n".join(rational_cases()) + "\n")
with open(os.path.join(HERE, "poly_qq.txt"), "w") as fh:
    fh.write("\n".join(poly_cases()) + "\n")
