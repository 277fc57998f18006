#!/usr/bin/python3
"""Expected input impedances, reflections and quarter-wave sections for
hostile loads, judged with mpmath at 1500 digits.

Run with Debian's /usr/bin/python3 (python3-mpmath). Writes lines_cases.txt
beside this script, one case per line:

    <capability> <input>=<value> ... : <output>=<value> ...

Inputs are Python float reprs (the doubles the test gives to the solver);
outputs are the exact values rounded to 20 significant digits. For a
load that reflects less than nearly all of the wave (1 - |Gamma_L|^2 of at
least 1/64), the answer clears a part of at most 1e-11 Z0 to 0.0 (the
rounding residue of the reflection form); such cases carry the bound as
"cleared=<1e-11 Z0>" after the outputs. A case
whose exact result lies beyond the largest double has the single word
"refused" after the colon: the solver must decline it with a reason.

The input impedance of a lossless line of L wavelengths terminated in
ZL = RL + j XL is

    Zin = Z0 (ZL + j Z0 tan(2 pi L)) / (Z0 + j ZL tan(2 pi L)),

evaluated here as Z0 (ZL cos + j Z0 sin) / (Z0 cos + j ZL sin) (the same
quotient multiplied through by cos(2 pi L), so that a quarter-wave line,
where tan is infinite, needs no limit) on the length reduced exactly modulo
half a wavelength with rational arithmetic, and sinpi/cospi of that exact
reduced length.

It also writes resonance_cases.txt in the same form: loads that reflect
nearly all of the wave on lines whose length meets a resonance of the load
(d1 = Z0 cos(2 pi L) - XL sin(2 pi L) near 0, where Rin peaks) or a zero of
Xin, on exact multiples of 1/8 and 1/16 of a wavelength and on lengths
between; reflections of loads far from Z0 with their VSWR and both losses
(1 - |Gamma|^2 = 4 RL Z0 / |ZL + Z0|^2 taken exactly); and quarter-wave
sections at frequencies up to the largest double.

And near_resonance_cases.txt: a nearly lossless load of +-Z0 reactance
(RL = 1e-9, XL = +-50 ohm on 50 ohm) on lines a little off the odd eighths
of a wave where it resonates or zeroes Xin (0.125 and 0.375 wavelengths,
+- 1e-8 to 1e-4), where the terms of d1 cancel to a few parts in 1e10 and
the answer rests on how precisely sin and cos of the phase are taken; the
test judges each part there against |Zin|.

And matched_cases.txt: nearly matched loads (a load within 1e-k of Z0, tiny
reactances), reflection magnitudes from 1e-3 down to the smallest subnormal
and VSWRs a few units of rounding above 1, with their losses, parts and
angle from the exact formulas (the mismatch loss -10 log10(1 - |Gamma|^2) of
the exact |Gamma|), and ordinary loads, magnitudes and VSWRs beside them.
"""
import os
from fractions import Fraction

import mpmath
from mpmath import mpf, mpc

# Loads from 5e-324 to 1e308 ohm make parts of Zin as small as 1e-1200 of
# the terms they come from: 1500 digits keep every part exact to far more
# than the 20 digits written.
mpmath.mp.dps = 1500
HERE = os.path.dirname(os.path.abspath(__file__))


def exact(x):
    """The double x as an exact mpf."""
    return mpf(x)


def reduced_length(length):
    """L mod 1/2, exactly, as an mpf (a double's fraction part is exact)."""
    r = Fraction(length) % Fraction(1, 2)
    return mpf(r.numerator) / r.denominator


def input_impedance(rl, z0, length, xl):
    zl = mpc(exact(rl), exact(xl))
    z = exact(z0)
    u = reduced_length(length)
    s = mpmath.sinpi(2 * u)
    c = mpmath.cospi(2 * u)
    zin = z * (zl * c + 1j * z * s) / (z * c + 1j * zl * s)
    if c != 0:
        # The tan form itself agrees wherever tan is finite.
        t = s / c
        check = z * (zl + 1j * z * t) / (z + 1j * zl * t)
        assert abs(check - zin) <= mpf(10) ** -1400 * abs(zin)
    return zin.real, zin.imag, abs(zin)


def reflection_magnitude(rl, z0, xl):
    zl = mpc(exact(rl), exact(xl))
    z = exact(z0)
    return abs((zl - z) / (zl + z))


def quarter_wave(rl, z0):
    return mpmath.sqrt(exact(rl) * exact(z0))


def text(x):
    if x == 0:
        return "0.0"
    return mpmath.nstr(x, 20, min_fixed=1, max_fixed=0)


lines = []


DOUBLE_MAX = mpf(1.7976931348623157e308)


def beyond_doubles(x):
    """True when x rounds to an infinity: above the largest double by at
    least half of its last place."""
    return abs(x) >= DOUBLE_MAX + mpf(2) ** 970


def emit(key, inputs, outputs):
    ins = " ".join(f"{k}={v!r}" for k, v in inputs)
    if any(beyond_doubles(v) for _, v in outputs):
        outs = "refused"
    else:
        outs = " ".join(f"{k}={text(v)}" for k, v in outputs)
    lines.append(f"{key} {ins} : {outs}")


LENGTHS = [0.0, 0.1, 0.125, 0.25, 0.3, 0.375, 0.5, 2.25, 1000000.3, 7.3, 1e-300, 1e300]


def impedance_case(rl, z0, length, xl=0.0):
    rin, xin, mag = input_impedance(rl, z0, length, xl)
    outputs = [("Rin", rin), ("Xin", xin), ("abs_zin", mag)]
    m = reflection_magnitude(rl, z0, xl)
    if 1 - m * m >= mpf(1) / 64:
        outputs.append(("cleared", mpf(1e-11) * exact(z0)))
    emit("input_impedance", [("RL", rl), ("Z0", z0), ("length", length), ("XL", xl)], outputs)


def reflection_case(rl, z0, xl=0.0, parts=False):
    """The VSWR and both losses of a load, with |Gamma| (and, with parts,
    Gamma's parts and angle)."""
    zl = mpc(exact(rl), exact(xl))
    z = exact(z0)
    gamma = (zl - z) / (zl + z)
    m = abs(gamma)
    t = 4 * exact(rl) * z / abs(zl + z) ** 2  # 1 - |Gamma|^2, exactly
    outputs = [("gamma_mag", m)]
    if parts:
        outputs += [("gamma_angle_deg", mpmath.degrees(mpmath.atan2(gamma.imag, gamma.real))),
                    ("gamma_re", gamma.real), ("gamma_im", gamma.imag)]
    outputs += [("vswr", (1 + m) ** 2 / t), ("return_loss_db", -10 * mpmath.log10(1 - t)),
                ("mismatch_loss_db", -10 * mpmath.log10(t))]
    emit("reflection_coefficient", [("RL", rl), ("Z0", z0), ("XL", xl)], outputs)


def magnitude_case(gamma):
    """vswr_from_reflection of the reflection magnitude gamma."""
    g = exact(gamma)
    emit("vswr_from_reflection", [("gamma", gamma)],
         [("vswr", (1 + g) / (1 - g)), ("return_loss_db", -20 * mpmath.log10(g)),
          ("mismatch_loss_db", -10 * mpmath.log10(1 - g * g))])


def vswr_case(vswr):
    """reflection_from_vswr of the VSWR s: |Gamma| = (s - 1) / (s + 1), and
    1 - |Gamma|^2 = 4 s / (s + 1)^2."""
    s = exact(vswr)
    g = (s - 1) / (s + 1)
    emit("reflection_from_vswr", [("vswr", vswr)],
         [("gamma", g), ("return_loss_db", -20 * mpmath.log10(g)),
          ("mismatch_loss_db", -10 * mpmath.log10(4 * s / (s + 1) ** 2))])


SPEED_OF_LIGHT = 299792458.0


def quarter_wave_case(rl, z0, f, vf=1.0):
    length = exact(vf) * exact(SPEED_OF_LIGHT) / (4 * exact(f))
    emit("quarter_wave_transformer", [("RL", rl), ("Z0", z0), ("f", f), ("vf", vf)],
         [("Zt", quarter_wave(rl, z0)), ("length", length)])


def nearest(x):
    """The double nearest the mpf x."""
    return float(x)


def resonance_cases():
    # Exact eighths of a wavelength: the load's reactance equal to +-Z0
    # (a resonance: Rin = 2 Z0^2 / RL) or -+Z0 (a zero of Xin, of size
    # RL^2 / Z0), and reactances a few units of rounding from them.
    eighths = (0.125, 0.375, 0.625, 0.875, 1.125, 2.375, 1000000.125, 1000000.375)
    for z0 in (50.0, 1e-300, 1e300):
        for length in eighths:
            for rl in (1e-3 * z0, 1e-12 * z0, 1e-300 * z0 if z0 >= 1 else 5e-324, 5e-324):
                for sign in (1, -1):
                    for xl in (z0, z0 * (1 + 2 ** -52), z0 * (1 - 2 ** -50)):
                        impedance_case(rl, z0, length, sign * xl)
    # Between the eighths: the double nearest the resonant reactance
    # Z0 cot(2 pi L) and the one nearest the zero of Xin, -Z0 tan(2 pi L),
    # where the rounding of the phase decides the answer.
    for length in (0.1, 0.2, 0.3, 0.05, 0.07, 0.0625, 0.1875, 0.3125, 1 / 3, 1 / 12, 0.4, 0.49, 1000000.1,
                   0.123, 0.126):
        theta = 2 * mpmath.pi * reduced_length(length)
        for xl in (nearest(50 * mpmath.cot(theta)), nearest(-50 * mpmath.tan(theta))):
            for rl in (1e-6, 1e-12, 1e-300, 5e-324):
                impedance_case(rl, 50.0, length, xl)
    # Exact zeros of Xin at an eighth and at sixteenths of a wave:
    # RL^2 = Z0^2 - XL^2 at L = 1/8; (Z0 + XL)^2 = 2 XL^2 + RL^2 at 1/16;
    # (Z0 + XL)^2 + RL^2 = 2 Z0^2 at 3/16 (Pell's equations).
    impedance_case(1001.0, 501001.0, 0.125, 501000.0)
    impedance_case(1.0, 169.0, 0.0625, 408.0)
    impedance_case(1.0, 5741.0, 0.0625, 13860.0)
    impedance_case(1.0, 5741.0, 0.1875, 2378.0)
    # A 1e-12 or 1e-300 ohm resistance in series with +-50 ohm on a 50 ohm
    # line, at the eighths where it resonates and on other lengths.
    impedance_case(1e-12, 50.0, 0.125, 50.0)
    impedance_case(1e-300, 50.0, 0.125, 50.0)
    impedance_case(1e-12, 50.0, 0.375, -50.0)
    for length in (0.1, 0.25, 0.3, 0.625, 1.125, 1000000.125):
        impedance_case(1e-12, 50.0, length, 50.0)

    # Reflections of loads far from Z0, both ways, and of large reactances.
    for rl in (1e-9, 1e-12, 1e-15, 1e-20, 1e-100, 1e-300, 5e-324, 1e9, 1e12, 1e18, 1e100, 1e300,
               1.7976931348623157e308, 0.195, 0.2, 0.4, 12000.0, 13000.0):
        reflection_case(rl, 50.0)
    for z0 in (1e18, 1e-18, 1e100, 1e300, 1.7976931348623157e308):
        reflection_case(75.0, z0)
    for xl in (1e12, -1e12, 1e6, 1e100, 1e150, 1e300, -1.7976931348623157e308):
        reflection_case(50.0, 50.0, xl)
    # Loads of tiny parts, whose squares fall among the subnormals.
    for rl, z0, xl in ((1e-9, 50.0, 50.0), (1e-9, 50.0, -1e9), (1.0, 1e-160, 0.0), (1e-160, 3e-160, 1e-160),
                       (1e-160, 1e-150, 0.0), (2e-170, 1e-170, 5e-171), (1e-300, 1e-300, 1e-300),
                       (1e-310, 1e-300, 0.0), (5e-324, 1e-300, 1e-300)):
        reflection_case(rl, z0, xl)
    reflection_case(1.0000001e-160, 1e-160, 0.0)

    # Quarter-wave sections at frequencies up to the largest double.
    for f in (1e308, 1.7976931348623157e308, 4.5e307, 4.4e307, 1e300, 1e9, 2e9):
        for vf in (1.0, 0.66, 1e-300, 1e-310, 5e-324):
            quarter_wave_case(100.0, 50.0, f, vf)
    quarter_wave_case(1e-300, 1e308, 1e308, 0.5)
    quarter_wave_case(300.0, 75.0, 5e-324, 5e-324)


def near_resonance_cases():
    for xl in (50.0, -50.0):
        for eighth in (0.125, 0.375):
            for offset in (1e-8, 1e-7, 1e-6, 1e-5, 1e-4):
                for sign in (-1, 1):
                    impedance_case(1e-9, 50.0, eighth + sign * offset, xl)


def matched_cases():
    # Nearly matched loads: the mismatch loss, about (10 / ln 10) |Gamma|^2,
    # is all in the rounding of 1 - |Gamma|^2 unless taken through log1p.
    # Reflection magnitudes from 1e-3 down to the smallest subnormal (the
    # loss underflows below about 1e-162), across 2^-511 where |Gamma|^2
    # leaves the normal doubles and across 2^-7 where the log1p form begins;
    # and ordinary magnitudes, whose losses keep their bits.
    gammas = [10.0 ** -k for k in range(3, 21)]
    gammas += [3e-5, 1.2345e-9, 1e-30, 1e-50, 1e-100, 1e-150, 1e-153, 1e-154, 1e-155, 1e-160, 1e-161, 1e-162,
               1e-163, 5e-160, 9e-159, 1.7e-157, 6e-157, 2.5e-156, 1e-200, 1e-300, 2.2250738585072014e-308, 1e-310, 5e-324]
    floor = 2.0 ** -511
    edge = 2.0 ** -7
    gammas += [floor, float(mpmath.mpf(floor) * (1 - mpmath.mpf(2) ** -53)), float(mpmath.mpf(floor) * (1 + mpmath.mpf(2) ** -52))]
    gammas += [edge, float(mpmath.mpf(edge) * (1 - mpmath.mpf(2) ** -53)), float(mpmath.mpf(edge) * (1 + mpmath.mpf(2) ** -52))]
    gammas += [0.0078, 0.01, 0.05, 0.2, 0.37, 0.5, 0.9]
    for gamma in gammas:
        magnitude_case(gamma)
    # VSWRs a few units of rounding above 1 (s - 1 exact), 1 + 1e-k, and
    # ordinary ones, across the VSWR 129/127 of |Gamma| = 2^-7.
    vswrs = [1 + j * 2.0 ** -52 for j in (1, 2, 3, 5, 1000)] + [1 + 2.0 ** -k for k in (40, 30, 20, 10)]
    vswrs += [float(1 + mpmath.mpf(10) ** -k) for k in range(3, 16)]
    vswrs += [1.0157, 1.0158, 1.1, 2.0, 3.0, 10.0]
    for vswr in vswrs:
        vswr_case(vswr)
    # Loads within 1e-k of Z0, on lines of 50 ohm and far from 1 ohm (the
    # parts scaled toward 1 first), tiny reactances beside a matched
    # resistance (down to where |Gamma| and its loss leave the doubles), and
    # both together.
    for z0 in (50.0, 1e-200, 1e200):
        for k in range(3, 16):
            for sign in (1, -1):
                rl = float(exact(z0) * (1 + sign * mpmath.mpf(10) ** -k))
                reflection_case(rl, z0, 0.0, parts=True)
    reflection_case(50.00001, 50.0, 0.0, parts=True)
    for xl in [10.0 ** -k for k in range(3, 16)] + [1e-100, 1e-150, 1e-155, 1e-160, 1e-300]:
        for sign in (1, -1):
            reflection_case(50.0, 50.0, sign * xl, parts=True)
    for rl, xl in ((50.000001, 1e-6), (49.999999, 1e-6), (50.0000000001, -1e-9), (49.9999999999, 3e-10)):
        reflection_case(rl, 50.0, xl, parts=True)
    # Ordinary loads, above |Gamma| = 2^-7 as below it only by the load.
    for rl, z0, xl in ((75.0, 50.0, 25.0), (100.0, 50.0, 0.0), (51.0, 50.0, 0.0), (52.0, 50.0, 0.0), (25.0, 50.0, 0.0)):
        reflection_case(rl, z0, xl, parts=True)


if __name__ == "__main__":
    # Near-open loads on a 50 ohm line.
    for rl in (1e6, 1e9, 1e12, 1e18, 1e30, 1e100, 1e200, 1e300, 1.7976931348623157e308):
        for length in LENGTHS:
            impedance_case(rl, 50.0, length)
    # Near-short loads.
    for rl in (1e-4, 1e-6, 1e-9, 1e-12, 1e-20, 1e-100, 1e-200, 1e-300, 5e-324):
        for length in LENGTHS:
            impedance_case(rl, 50.0, length)
    # Reactive loads: a huge or tiny reactance beside a small or matched
    # resistance, and nearly lossless reactances of the line's own size.
    for rl, xl in ((50.0, -1e300), (50.0, 1e300), (50.0, 1e12), (1e-9, 1e12), (1e-9, -1e-9),
                   (1e-9, 50.0), (1e-9, -50.0), (1e-6, 25.0), (1e-300, 1e-300), (1e-3, -1e150),
                   (1e150, 1e150)):
        for length in (0.0, 0.1, 0.25, 0.5, 2.25, 1000000.3):
            impedance_case(rl, 50.0, length, xl)
    # Line impedances far from 1 ohm.
    for rl, z0 in ((1.0, 1e-300), (1.0, 1e300), (1e-10, 1e-300), (1e-300, 1e-10), (1e300, 1e-300),
                   (5e-324, 1e-300), (1e-320, 1e-10)):
        for length in (0.0, 0.1, 0.25, 0.5, 2.25):
            impedance_case(rl, z0, length)
    # Ordinary loads on long lines: the phase of the length reduced exactly.
    for rl, xl in ((100.0, 0.0), (75.0, 25.0), (20.0, -40.0)):
        for length in LENGTHS:
            impedance_case(rl, 50.0, length, xl)
    # Ordinary loads.
    for rl, z0, length, xl in ((100.0, 50.0, 0.25, 0.0), (100.0, 50.0, 0.125, 0.0),
                               (100.0, 50.0, 0.3, 0.0), (100.0, 50.0, 0.0, 0.0),
                               (100.0, 50.0, 0.5, 0.0), (50.0, 50.0, 0.37, 0.0),
                               (100.0, 50.0, 0.25, 50.0), (75.0, 50.0, 0.1, 25.0),
                               (100.0, 51.0, 0.25, 0.0), (100.0, 50.0, 0.26, 0.0)):
        impedance_case(rl, z0, length, xl)

    for rl, z0, xl in ((1e-200, 3e-200, 0.0), (3e-200, 1e-200, 0.0), (75.0, 50.0, 25.0),
                       (1e300, 3e300, 0.0)):
        m = reflection_magnitude(rl, z0, xl)
        emit("reflection_coefficient", [("RL", rl), ("Z0", z0), ("XL", xl)],
             [("gamma_mag", m), ("vswr", (1 + m) / (1 - m))])

    for rl, z0 in ((100.0, 1e308), (1e308, 100.0), (1e308, 1e308), (1.7976931348623157e308, 4.0),
                   (1e-300, 1e-300), (5e-324, 5e-324), (5e-324, 1e308), (1e-200, 3e-170), (1e-300, 1e-20),
                   (100.0, 50.0), (300.0, 75.0)):
        emit("quarter_wave_transformer", [("RL", rl), ("Z0", z0)], [("Zt", quarter_wave(rl, z0))])

    with open(os.path.join(HERE, "lines_cases.txt"), "w") as out:
        out.write("# capability inputs : outputs (generated by generate.py)\n")
        for line in lines:
            out.write(line + "\n")

    lines.clear()
    matched_cases()
    with open(os.path.join(HERE, "matched_cases.txt"), "w") as out:
        out.write("# capability inputs : outputs (generated by generate.py)\n")
        for line in lines:
            out.write(line + "\n")

    lines.clear()
    near_resonance_cases()
    with open(os.path.join(HERE, "near_resonance_cases.txt"), "w") as out:
        out.write("# capability inputs : outputs (generated by generate.py)\n")
        for line in lines:
            out.write(line + "\n")

    lines.clear()
    resonance_cases()
    with open(os.path.join(HERE, "resonance_cases.txt"), "w") as out:
        out.write("# capability inputs : outputs (generated by generate.py)\n")
        for line in lines:
            out.write(line + "\n")
