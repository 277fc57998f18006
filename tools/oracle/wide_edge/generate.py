#!/usr/bin/python3
"""Answers among the subnormal doubles, and the way a value on the wide
exponent range becomes a double again, from exact arithmetic and mpmath.

Run with Debian's /usr/bin/python3 (python3-mpmath):
    /usr/bin/python3 tools/oracle/wide_edge/generate.py
writes two files beside this script.

conversions.txt: values m 2^e (a double m, an integer e) and complex values
(re + i im) 2^e, each with the nearest double of every part, rounded once
from the exact value with Python's Fraction (ties to even, subnormals and
the overflow to infinity included). One line each, doubles as float.hex():

    real <m> <e> <nearest>
    complex <re> <im> <e> <nearest re> <nearest im>

cases.txt: capabilities solved with answers among the subnormals (roots of
polynomials whose coefficients span the doubles, quarter-wave lengths at
frequencies near the largest double, input impedances of loads of a few
subnormal steps, filter outputs that start below the normal doubles and
grow, energies of tiny signals, capacities at levels of -3000 dB and
received radar echoes of about 1e-323 W). Blocks of

    case <key> <label> [stable|unstable]
    number:<name> <double>      a number input (SI units)
    list:<name> <double>...     a list input
    window:<name> <lo> <hi>     a number output: the answer lies in [lo, hi]
    windows:<name> <lo> <hi>... a list output, item by item
    roots:<name> <lo> <hi>...   real roots, in any order
    end

with doubles as Python's repr. The word after the label is the stability
verdict of a poles_zeros case.

A window [lo, hi] holds the nearest doubles of every value within 1e-12 of
the exact value's size (of the root's modulus for a part of a root): lo is
the nearest double of x - 1e-12 |x|, hi that of x + 1e-12 |x|. Where that
margin is below half a subnormal step the window is the one correctly
rounded double (or the two on either side of a value within the margin of a
tie), so that an answer rounded the wrong way at the foot of the range, or
flushed to zero, falls outside it.

The exact values are the capabilities' mathematics on the given doubles:
roots from the quadratic formula at 1500 digits, or by Newton's method
there from the roots a quartic was formed from, each checked to make the
polynomial vanish (classified real, as the answer lists them, when the
imaginary part is at most 1e-12 max(1, |z|)); the quarter-wave length v c / (4 f); the line's
input impedance Z0 (ZL cos + j Z0 sin) / (Z0 cos + j ZL sin) on the length
reduced exactly modulo half a wave; the difference equation's outputs with
no rounding; sum x^2 and its mean; B 10^(q/10) / ln 2; the radar equation
Pt G^2 lambda^2 sigma / ((4 pi)^3 R^4) with lambda = c / f.
"""
import math
import os
import random
from fractions import Fraction

import mpmath
from mpmath import mpf, mpc

mpmath.mp.dps = 1500
HERE = os.path.dirname(os.path.abspath(__file__))
REL = mpf(10) ** -12
C0 = mpf(299792458)


# ------------------------------------------------------------ exact values

def frac(x):
    """An mpf (or a double) as an exact Fraction."""
    if isinstance(x, float):
        return Fraction(x)
    sign, man, exp, _ = mpf(x)._mpf_
    if man == 0:
        return Fraction(0)
    return (-1 if sign else 1) * Fraction(man) * (Fraction(2) ** exp)


def nearest(x):
    """The double nearest the exact value x (an infinity beyond the largest
    double by half a unit of its last place or more)."""
    f = frac(x) if not isinstance(x, Fraction) else x
    try:
        return float(f)
    except OverflowError:
        return float("inf") if f > 0 else float("-inf")


def window(x, size=None):
    """The window of doubles for the exact value x, judged against size
    (|x| by default)."""
    s = abs(mpf(x)) if size is None else mpf(size)
    return nearest(mpf(x) - REL * s), nearest(mpf(x) + REL * s)


# ------------------------------------------------------------- conversions

def conversion_lines():
    rng = random.Random(20240611)
    lines = []

    def power(e):
        # Beyond 2^+-3000 every non-zero double times 2^e is an infinity or
        # below half the smallest subnormal, as at 2^+-3000 itself.
        return Fraction(2) ** max(-3000, min(3000, e))

    def scaled(x, e):
        # A zero keeps its sign, as a Fraction would not; so does a value
        # that rounds to zero.
        return math.copysign(abs(nearest(Fraction(x) * power(e))), x)

    def real(m, e):
        lines.append(f"real {m.hex()} {e} {scaled(m, e).hex()}")

    def cplx(re, im, e):
        lines.append(f"complex {re.hex()} {im.hex()} {e} {scaled(re, e).hex()} {scaled(im, e).hex()}")

    # Mantissas in [1, 2): the ends, halves and quarters, and values just
    # above and below the ties of every shift into the subnormals.
    ms = [1.0, 1.0 + 2.0 ** -52, 1.25, 1.5, 1.75, 2.0 - 2.0 ** -52]
    for k in (1, 2, 3, 10, 26, 51, 52):
        ms += [1.0 + 2.0 ** -k, 1.0 + 2.0 ** -k + 2.0 ** -52, 2.0 - 2.0 ** -k]
    ms += [1.0 + rng.getrandbits(52) * 2.0 ** -52 for _ in range(6)]
    exponents = [-1022, -1023, -1024, -1030, -1050, -1060, -1070, -1071, -1072, -1073, -1074, -1075,
                 -1076, -1077, -1100, -1101, -2000, -2001, -5000, -(2 ** 40), 1023, 1024, 1100, 1101, 2000,
                 2001, 2 ** 40, 0, -1021, 1022]
    for e in exponents:
        for m in ms:
            real(m, e)
            real(-m, e)
    real(0.0, -1075)
    # Complex values: the larger part in [1, 2), the other any double
    # (down to a subnormal of its own), so that one part may land among
    # the subnormals, or below them, while the other stays normal; and
    # exponents past the range, where a part far below the other is still
    # a finite double or not yet zero.
    others = [0.0, -0.0, 1.0, -1.5, 0.75, 2.0 ** -20, -(2.0 ** -52) * 3, 2.0 ** -60 * 1.5, 2.0 ** -1000,
              2.0 ** -1022, 2.0 ** -1074, 3 * 2.0 ** -1074, -(2.0 ** -1073) * 1.5, 1.0 + 2.0 ** -52]
    for e in (0, -970, -1000, -1022, -1023, -1040, -1060, -1074, -1075, -1076, -1090, -1200, -2000, -2001,
              -2100, 1000, 1023, 1024, 2000, 2001, 2050, 2096, 2097, 2098, 2100, 3000, -3000):
        for big in (1.0, -1.5, 2.0 - 2.0 ** -52):
            for other in others:
                cplx(big, other, e)
                cplx(other, big, e)
    return lines


# -------------------------------------------------------- capabilities

blocks = []


def emit(key, label, inputs, outputs, verdict=None):
    out = [f"case {key} {label}" + (f" {verdict}" if verdict else "")]
    for name, value in inputs:
        if isinstance(value, list):
            out.append(f"list:{name} " + " ".join(repr(v) for v in value))
        else:
            out.append(f"number:{name} {value!r}")
    out += outputs
    out.append("end")
    blocks.append("\n".join(out))


def w_out(name, x, size=None):
    lo, hi = window(x, size)
    return f"window:{name} {lo!r} {hi!r}"


def list_out(name, xs):
    return f"windows:{name} " + " ".join("{!r} {!r}".format(*window(x)) for x in xs)


def poly_roots(coefficients, guesses=None):
    """The exact roots of the polynomial with these double coefficients
    (highest power first, leading one not zero): the quadratic formula up
    to degree two; above it Newton's method from the given guesses (the
    roots the coefficients were rounded from), each refined root checked to
    make p vanish to 1300 digits of the size of its terms, and the roots
    checked to be distinct, so that they are all the roots."""
    c = [mpf(x) for x in coefficients]
    n = len(c) - 1
    if n == 1:
        return [mpc(-c[1] / c[0])]
    if n == 2:
        d = mpmath.sqrt(mpc(c[1] ** 2 - 4 * c[0] * c[2]))
        return [(-c[1] + d) / (2 * c[0]), (-c[1] - d) / (2 * c[0])]
    assert guesses is not None and len(guesses) == n
    roots = []
    for g in guesses:
        z = mpf(g)
        for _ in range(200):
            step = mpmath.polyval(c, z) / mpmath.polyval([c[k] * (n - k) for k in range(n)], z)
            z -= step
            if abs(step) <= mpf(10) ** -1400 * abs(z):
                break
        size = sum(abs(c[k]) * abs(z) ** (n - k) for k in range(n + 1))
        assert abs(mpmath.polyval(c, z)) <= mpf(10) ** -1300 * size, g
        roots.append(mpc(z))
    for i in range(n):
        for j in range(i):
            assert abs(roots[i] - roots[j]) > mpf(10) ** -6 * abs(roots[i]), (i, j)
    return roots


def root_outputs(roots):
    """The answer's reading of roots: real ones (|im| <= 1e-12 max(1, |z|))
    as their real part; the windows judge each part against |z|. None of
    these cases has a root within a factor 2 of the line between the two."""
    items = []
    for z in roots:
        tol = REL * max(1, abs(z))
        assert abs(z.imag) <= tol / 2 or abs(z.imag) >= 2 * tol, z
        assert abs(z.imag) <= tol / 2, "complex roots are left out of these cases"
        items.append(window(z.real, abs(z)))
    return items


def padded(b, a):
    n = max(len(b), len(a))
    return b + [0.0] * (n - len(b)), a + [0.0] * (n - len(a))


def drop_trailing_zeros(p):
    """The roots at zero are the trailing zero coefficients."""
    zeros = 0
    while len(p) > 1 and p[-1] == 0.0:
        p = p[:-1]
        zeros += 1
    return p, zeros


def all_roots(p, guesses):
    core, zeros = drop_trailing_zeros(p)
    roots = [mpc(0)] * zeros
    if len(core) > 1:
        roots += poly_roots(core, guesses)
    return roots


def poles_zeros_case(label, b, a, guesses=None):
    """guesses: the roots the numerator's coefficients were formed from,
    for a numerator of degree three or four."""
    pb, pa = padded(b, a)
    zeros, poles = all_roots(pb, guesses), all_roots(pa, None)
    outputs = []
    for name, roots in (("zeros", zeros), ("poles", poles)):
        items = root_outputs(roots)
        outputs.append(f"roots:{name} " + " ".join(f"{lo!r} {hi!r}" for lo, hi in items))
    # The largest radius of the poles as listed (real parts of the real ones).
    radius = max(abs(z.real) for z in poles)
    outputs.append(w_out("max_pole_radius", radius))
    emit("poles_zeros", label, [("b", b), ("a", a)], outputs, "stable" if radius < 1 else "unstable")


def expanded(lead, roots):
    """Coefficients (highest power first) of lead prod (z - r) for real
    roots, each rounded to the nearest double."""
    c = [mpf(lead)]
    for r in roots:
        r = mpf(r)
        nxt = c + [mpf(0)]
        for i in range(1, len(nxt)):
            nxt[i] -= r * c[i - 1]
        c = nxt
    return [nearest(x) for x in c]


def poles_zeros_cases():
    # Zeros of about 1e-310 and 2e-310 (the monic constant 2e-620 lies far
    # below the doubles).
    poles_zeros_case("zeros_1e-310_2e-310", [1e300, -3e-10, 2e-320], [1.0])
    poles_zeros_case("poles_1e-310_2e-310", [1.0], [1e300, -3e-10, 2e-320])
    # A root of 1e300 beside one among the subnormals: about 1e-310, at
    # 1e-322, at 3e-324 (nearest double: the smallest subnormal), at 2e-324
    # (nearest double 0), and negative.
    poles_zeros_case("root_1e-310_beside_1e300", [1.0, -1e300, 1e-10], [1.0])
    poles_zeros_case("root_1e-322_beside_1e300", [1.0, -1e300, 1e-22], [1.0])
    poles_zeros_case("root_3e-324_beside_1e300", [1.0, -1e300, 3e-24], [1.0])
    poles_zeros_case("root_2e-324_beside_1e300", [1.0, -1e300, 2e-24], [1.0])
    poles_zeros_case("root_7e-324_beside_1e300", [1.0, -1e300, 7e-24], [1.0])
    poles_zeros_case("negative_root_1e-322", [1.0, 1e300, 1e-22], [1.0])
    # Degree one: -b1 / b0 of 3e-324.
    poles_zeros_case("linear_root_3e-324", [1e308, -3e-16], [1.0])
    poles_zeros_case("linear_root_3e-324_and_zero", [1e308, -3e-16, 0.0], [1.0])
    # A root just below the smallest normal double, one just above it.
    poles_zeros_case("root_below_smallest_normal", [1.0, -1e300, 2.2250738585072e-8], [1.0])
    poles_zeros_case("root_above_smallest_normal", [1.0, -1e300, 2.2250738585073e-8], [1.0])
    # A complex pair of modulus 3.6e-310, listed by its real part 3e-310
    # (its imaginary part 2e-310 is far below 1e-12).
    poles_zeros_case("pair_3e-310", [1e300, -6e-10, 1.3e-319], [1.0])
    # Degree four: two roots of about 1e300 and two far below them, among
    # the subnormals (the leading coefficient brings the product of the two
    # large roots near the largest double, so that the constant term, the
    # product of all four, is still a double).
    for name, lead, roots in (("quartic_two_huge_two_subnormal", "5e-293", ["1e300", "-2e300", "2e-310", "-3e-312"]),
                              ("quartic_roots_4e-324_and_1e-300", "5e-293", ["1e300", "3e300", "4e-324", "1e-300"])):
        poles_zeros_case(name, expanded(lead, roots), [1.0], roots)
    # Zeros and poles both, an unstable filter.
    poles_zeros_case("zeros_and_poles_subnormal", [1.0, -1e300, 1e-10], [1.0, -1e300, 3e-24])


def quarter_wave_cases():
    for f, vf in ((1e308, 5e-24), (1e308, 3e-24), (1e308, 3.3e-24), (1e308, 6e-24), (1e308, 1e-23),
                  (1e308, 1e-8), (1.7976931348623157e308, 1e-9), (1.0, 1e-320), (1e8, 5e-324),
                  (1.5e8, 5e-324), (4.5e307, 1e-16), (1e308, 2.96e-8), (1e308, 2.97e-8)):
        length = mpf(vf) * C0 / (4 * mpf(f))
        emit("quarter_wave_transformer", f"f={f!r}_vf={vf!r}", [("RL", 100.0), ("Z0", 50.0), ("f", f), ("vf", vf)],
             [w_out("Zt", mpmath.sqrt(mpf(5000))), w_out("length", length)])


def reduced_length(length):
    r = Fraction(length) % Fraction(1, 2)
    return mpf(r.numerator) / r.denominator


def input_impedance_case(label, rl, z0, length, xl):
    zl = mpc(rl, xl)
    z = mpf(z0)
    u = reduced_length(length)
    s, c = mpmath.sinpi(2 * u), mpmath.cospi(2 * u)
    zin = z * (zl * c + 1j * z * s) / (z * c + 1j * zl * s)
    emit("input_impedance", label, [("RL", rl), ("Z0", z0), ("length", length), ("XL", xl)],
         [w_out("Rin", zin.real), w_out("Xin", zin.imag), w_out("abs_zin", abs(zin))])


def input_impedance_cases():
    # A quarter wave turns 5e-324 + jX into Z0^2 / (5e-324 + jX): Rin is
    # 5e-324 Z0^2 / X^2, 0.75 of the smallest subnormal here (nearest: the
    # smallest subnormal) and 0.39 of it (nearest: 0).
    input_impedance_case("Rin_0.75_step", 5e-324, 50.0, 0.25, nearest(mpf(50) / mpmath.sqrt(mpf("0.75"))))
    input_impedance_case("Rin_0.39_step", 5e-324, 50.0, 0.25, 80.0)
    input_impedance_case("Rin_1.6_steps", 5e-324, 50.0, 0.25, 40.0)
    # At an eighth of a wave a load r - j Z0 gives Xin = -r^2 / (4 Z0):
    # -2.5e-311 for r = 1e-155, and about 1.5 and 0.8 halves of the
    # smallest subnormal for the r below.
    input_impedance_case("Xin_-2.5e-311", 1e-155, 1.0, 0.125, -1.0)
    for halves in ("1.5", "0.8", "2.9", "3.2"):
        r = nearest(mpmath.sqrt(4 * mpf(halves) * mpf(2) ** -1075))
        input_impedance_case(f"Xin_{halves}_half_steps", r, 1.0, 0.125, -1.0)
    # Tiny loads on lines of other lengths.
    input_impedance_case("RL_1e-310_length_0.1", 1e-310, 50.0, 0.1, 0.0)
    input_impedance_case("RL_1e-320_length_0.3", 1e-320, 50.0, 0.3, 0.0)
    input_impedance_case("RL_3e-324_length_0.5", 3e-324, 50.0, 0.5, 0.0)


def filter_outputs(b, a, x):
    """The difference equation a[0] y[n] = sum b[k] x[n-k] - sum a[k] y[n-k],
    exactly."""
    bm, am, xm = [mpf(v) for v in b], [mpf(v) for v in a], [mpf(v) for v in x]
    y = []
    for n in range(len(xm)):
        acc = mpf(0)
        for k in range(len(bm)):
            if n - k >= 0:
                acc += bm[k] * xm[n - k]
        for k in range(1, len(am)):
            if n - k >= 0:
                acc -= am[k] * y[n - k]
        y.append(acc / am[0])
    return y


def filter_cases():
    # Outputs that start among the subnormals (3e-324, nearest the smallest
    # subnormal; 2e-324, nearest 0) and grow by 1e10 a step past where the
    # lifted run overflows, so that the wide rerun gives every one.
    for x0 in (3e-300, 2e-300, 7e-300):
        x = [x0] + [0.0] * 35
        y = filter_outputs([1e-24], [1.0, -1e10], x)
        emit("iir_filter_output", f"first_output_{x0!r}e-24", [("b", [1e-24]), ("a", [1.0, -1e10]), ("x", x)],
             [list_out("y", y)])
    # An FIR filter whose huge first tap overflows the lifted run: its second
    # output, 1e-300 times 4e-24, is 0.81 of the smallest subnormal.
    for x0 in (4e-24, 2e-24, 1e-20):
        y = filter_outputs([1.7e308, 1e-300], [1.0], [x0, 0.0])
        emit("fir_filter_output", f"second_output_{x0!r}e-300", [("b", [1.7e308, 1e-300]), ("x", [x0, 0.0])],
             [list_out("y", y)])


def statistics_cases():
    for x in ([1e-160, 1e-160], [1.7e-162], [1.2e-162], [1.6e-162, -1.6e-162, 1e-170], [2.2e-162, 1e-200],
              [1.5e-154, -1.5e-154, 1.5e-154]):
        xm = [mpf(v) for v in x]
        energy = sum(v * v for v in xm)
        power = energy / len(xm)
        emit("signal_statistics", "x=" + "_".join(repr(v) for v in x), [("x", x)],
             [w_out("energy", energy), w_out("power", power), w_out("rms", mpmath.sqrt(power))])


def capacity_cases():
    # C = B log2(1 + snr), snr = 10^(snr_db / 10) far below the doubles:
    # B snr / ln 2 to far more digits than a double keeps.
    for bw, db in ((1.0, -3100.0), (1.0, -3234.0), (1.0, -3237.0), (1e-10, -3220.0), (1.0, -3230.0)):
        snr = mpf(10) ** (mpf(db) / 10)
        bits = mpmath.log(1 + snr) / mpmath.log(2)
        emit("shannon_capacity", f"B={bw!r}_snr_db={db!r}", [("B", bw), ("snr_db", db)],
             [w_out("C", bw * bits), w_out("efficiency", bits)])


def radar_cases():
    # Pr = Pt G^2 lambda^2 sigma / ((4 pi)^3 R^4): about 4.5e-317 W at 1 km,
    # and 1.5 and 0.8 halves of the smallest subnormal farther out.
    def received(pt, g_db, f, sigma, r):
        g = mpf(10) ** (mpf(g_db) / 10)
        lam = C0 / mpf(f)
        return mpf(pt) * g * g * lam * lam * mpf(sigma) / ((4 * mpmath.pi) ** 3 * mpf(r) ** 4)

    base = received(1e-300, 0.0, 1e9, 1.0, 1.0)
    ranges = [1e3] + [nearest((base / (mpf(h) * mpf(2) ** -1075)) ** (mpf(1) / 4)) for h in ("1.5", "0.8", "2.5")]
    for r in ranges:
        pr = received(1e-300, 0.0, 1e9, 1.0, r)
        emit("radar_received_power", f"R={r!r}", [("Pt", 1e-300), ("G_db", 0.0), ("f", 1e9), ("sigma", 1.0), ("R", r)],
             [w_out("Pr", pr), w_out("Pr_dbm", 10 * mpmath.log10(pr / mpf("0.001")))])


if __name__ == "__main__":
    with open(os.path.join(HERE, "conversions.txt"), "w") as out:
        out.write("# kind mantissas exponent : nearest doubles (generated by generate.py)\n")
        for line in conversion_lines():
            out.write(line + "\n")
    poles_zeros_cases()
    quarter_wave_cases()
    input_impedance_cases()
    filter_cases()
    statistics_cases()
    capacity_cases()
    radar_cases()
    with open(os.path.join(HERE, "cases.txt"), "w") as out:
        for block in blocks:
            out.write(block + "\n")
