#!/usr/bin/python3
"""int() of symbolic expressions, from SymPy, for the runtime's int().

int_of_expr.txt: one case a line, tab-separated:
  <expression text>  ok         <decimal integer>
  <expression text>  TypeError
The texts are read by both SymPy (sympify) and the runtime's expression
reader. Exact rationals truncate toward zero; other expressions go through
their float value, so only cases whose float value truncates to the exact
integer SymPy gives are listed.

Run with Debian's /usr/bin/python3 (sympy 1.11).
"""
import math
import os
import random

from sympy import Rational, sympify

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20261215)

FIXED = [
    "7/2", "-7/2", "7", "-7", "0", "1/3", "-1/3", "2/3", "-2/3", "-1",
    "2**63", "-2**63", "2**63 - 1", "2**64/3", "-(10**40 + 7)/9", "10**30 + 1/2", "-(10**30 + 1/2)",
    "pi", "-pi", "exp(1)", "-exp(1)", "sqrt(2)", "-sqrt(2)", "10*pi", "pi**10", "exp(20)", "-exp(20)",
    "sin(1)", "-cos(1)", "log(2)", "log(1000)", "4*atan(1)", "sqrt(2)*10**10", "pi/2 + 1/3",
    "x", "x + 1", "sin(x)", "pi*y", "sqrt(z)",
]


def random_rationals(count):
    out = []
    for _ in range(count):
        n = rng.getrandbits(rng.choice([3, 20, 64, 100]))
        d = rng.getrandbits(rng.choice([2, 10, 40, 80])) or 1
        if rng.random() < 0.5:
            n = -n
        out.append(f"({n})/{d}" if n < 0 else f"{n}/{d}")
    return out


def case(text):
    e = sympify(text)
    try:
        v = int(e)
    except TypeError:
        return f"{text}\tTypeError"
    if not e.is_Rational:
        # The runtime takes the float value here: keep only cases where that
        # truncates to the same integer.
        f = float(e)
        assert math.isfinite(f) and int(f) == v, text
    return f"{text}\tok\t{v}"


def main():
    lines = [case(t) for t in FIXED + random_rationals(200)]
    with open(os.path.join(HERE, "int_of_expr.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
