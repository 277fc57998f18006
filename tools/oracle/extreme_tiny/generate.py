#!/usr/bin/python3
"""True outputs of every capability for tiny inputs, from mpmath.

Run with Debian's /usr/bin/python3 (python3-mpmath):
    /usr/bin/python3 tools/oracle/extreme_tiny/generate.py
writes cases.txt beside this script.

Each capability starts from its worked example (read from the model
document); then each real input in turn takes a tiny value (1e-170, 1e-300,
the smallest normal double, the smallest subnormal, and for levels in dB
-3000 and -3200), each list input tiny lists (a pair 1e-170, 2e-170, the
example's list scaled by 1e-170, 1e-300 and 5e-324, equal and alternating
tiny values at the example's length, the example's list with all but its
first value scaled by 1e-170), pairs of number inputs are made tiny
together, all lists are scaled together, and a few known hard cases are
added by hand. The truth is the capability's mathematics evaluated with
mpmath at 700 digits (enough that 1 - (1 - 1e-320) keeps its digits), with
the fixed rules the capability states for its results: spectra and
impedances lose parts below 1e-11 of their scale, designed coefficients are
written with 12 significant digits (0 below 1e-15), peaks are the first
value within 1e-9 of the largest (relative to the scale the capability
names, never an absolute floor).

Format, one block per case:
    case <key> <label...>
    in <name> n <double>        a number (SI units)
    in <name> i <int>           an integer
    in <name> t <text>          a text: a list or a choice
    expect solved|refused|range
        solved:  the outputs below are ordinary doubles (or true zeros, or
                 values below the doubles, or meant infinities)
        refused: the inputs break a condition of the capability
        range:   an output lies beyond the doubles
    out <name> f <tol> <v>...   floats: a double, 0.0, inf, -inf, over, -over
    out <name> i <v>...         integers
    out <name> s <word>         a word
    out <name> c <tol> <re> <im>  a complex value (a float when im is 0)
    out <name> r <tol> <re> <im> ...  roots, in any order
    end
A nested list output is written as name/0, name/1, ... <tol> is an absolute
tolerance: 1e-9 of the value, or of the largest magnitude of a list (the
bodies clean spectra relative to that scale); 1e-9 for angles, and at least
1e-9 dB for a level in decibels (a ratio that rounds to 1 gives 0 dB, no
underflow); for a difference of two terms (the group delay), 1e-9 of the
terms.

Capabilities left out:
- quantization_snr and window_coefficients have no real-valued input (only
  whole numbers and choices), so no tiny value can be given to them.
- notch_filter_design with a tiny quality factor Q: the half bandwidth
  w0 / (2 Q) is then a huge angle whose tangent depends on every digit of
  the angle, which no double computation of it can keep; its other inputs
  are covered.
"""
import json
import math
import os
import re
import sys

import mpmath
from mpmath import mpf, mpc

mpmath.mp.dps = 700
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
MODEL = os.path.join(ROOT, "signal-processing", "data", "model.json")

DBL_MAX = mpf(sys.float_info.max)
TINY_SUB = mpf(2) ** -1075  # half the smallest subnormal: below it, 0 is the nearest double
PI = mpmath.pi
C0 = mpf(299792458)
MU0 = mpf(1.25663706127e-06)
EPS0 = mpf(8.8541878188e-12)
T0 = mpf(290)


class Refuse(Exception):
    """The inputs break a condition of the capability."""


def pos(x):
    if not x > 0:
        raise Refuse()
    return x


def nonneg(x):
    if not x >= 0:
        raise Refuse()
    return x


def db10(x):
    return 10 * mpmath.log10(x)


def db20(x):
    return 20 * mpmath.log10(x)


def lin10(db):
    return mpf(10) ** (db / 10)


def round12(x):
    """A designed coefficient as the capability writes it."""
    x = mpf(x)
    if abs(x) < mpf("1e-15"):
        return mpf(0)
    return mpf(float("%.12g" % float(x)))


def chop(z, scale):
    """Parts of magnitude at most 1e-11 * scale become 0."""
    z = mpc(z)
    tol = mpf("1e-11") * scale
    re_ = z.real if abs(z.real) > tol else mpf(0)
    im_ = z.imag if abs(z.imag) > tol else mpf(0)
    return mpc(re_, im_)


def first_peak(values, scale):
    top = max(values)
    threshold = top - mpf("1e-9") * scale
    for i, v in enumerate(values):
        if v >= threshold:
            return i
    raise AssertionError("no peak")


def dft(x, sign=-1):
    n = len(x)
    out = []
    for k in range(n):
        s = mpc(0)
        for i, v in enumerate(x):
            s += v * mpmath.expjpi(sign * mpf(2) * ((k * i) % n) / n)
        out.append(s)
    return out


def cmag(z):
    return abs(mpc(z))


def phase(z):
    z = mpc(z)
    return mpmath.atan2(z.imag, z.real)


# ---- the capabilities ----

def alias_frequency(f, fs):
    nonneg(f)
    pos(fs)
    r = mpf(math.fmod(float(f), float(fs)))  # exact for doubles
    return {"f_alias": min(r, fs - r)}


def am_modulation_index(Vmax, Vmin):
    pos(Vmax)
    nonneg(Vmin)
    if Vmax <= Vmin:
        raise Refuse()
    return {"m": (Vmax - Vmin) / (Vmax + Vmin), "Ac": (Vmax + Vmin) / 2}


def am_power(Pc, m):
    pos(Pc)
    pos(m)
    if m > 1:
        raise Refuse()
    return {"Pt": Pc * (1 + m * m / 2), "Psb": Pc * m * m / 2, "Pusb": Pc * m * m / 4,
            "efficiency": m * m / (2 + m * m)}


def amplitude_ratio_to_db(ratio):
    return {"dB": db20(pos(ratio))}


def analytic_envelope(x):
    n = len(x)
    scale = mpmath.fsum(abs(v) for v in x)
    X = dft(x, -1)
    h = [mpf(0)] * n
    h[0] = mpf(1)
    half = n // 2
    if n % 2 == 0:
        h[half] = mpf(1)
        for k in range(1, half):
            h[k] = mpf(2)
    else:
        for k in range(1, half + 1):
            h[k] = mpf(2)
    z = dft([a * b for a, b in zip(X, h)], 1)
    env, hil = [], []
    for v in z:
        c = chop(v / n, scale)
        env.append(cmag(c))
        hil.append(c.imag)
    return {"envelope": env, "hilbert": hil}


def bilinear_rc_lowpass(fc, fs):
    pos(fc)
    pos(fs)
    wc = 2 * PI * fc
    k = 2 * fs
    return {"b0": wc / (wc + k), "b1": wc / (wc + k), "a1": (wc - k) / (wc + k)}


def bin_frequency(k, fs, N):
    if N < 2 or k < 0 or k > N // 2:
        raise Refuse()
    pos(fs)
    return {"f_k": k * fs / N}


def erfc_half(x):
    return mpmath.erfc(x) / 2


def bpsk_ber(ebn0_db):
    g = lin10(ebn0_db)
    return {"ber": erfc_half(mpmath.sqrt(g)), "ber_bfsk": erfc_half(mpmath.sqrt(g / 2))}


def poly_from_roots(roots):
    c = [mpc(1)]
    for r in roots:
        nxt = []
        for j in range(len(c) + 1):
            u = c[j] if j < len(c) else mpc(0)
            v = c[j - 1] if j > 0 else mpc(0)
            nxt.append(u - r * v)
        c = nxt
    return c


def butterworth_design(N, fc, fs, btype):
    if not 1 <= N <= 8:
        raise Refuse()
    pos(fc)
    pos(fs)
    if fs / 2 <= fc:
        raise Refuse()
    kb = 2 * fs
    wc = kb * mpmath.tan(PI * fc / fs)
    p = [-mpmath.expjpi(mpf(m) / (2 * N)) for m in range(-N + 1, N, 2)]
    if btype == "lowpass":
        s = [wc * x for x in p]
        k = wc ** N
        za = []
    else:
        g = mpc(1)
        for x in p:
            g = g / (-x)
        k = g.real
        s = [wc / x for x in p]
        za = [mpc(0)] * len(p)
    bil = lambda x: (kb + x) / (kb - x)
    pd = [bil(x) for x in s]
    zd = [bil(x) for x in za] + [mpc(-1)] * (len(s) - len(za))
    num = mpc(1)
    for z in za:
        num *= kb - z
    den = mpc(1)
    for x in s:
        den *= kb - x
    g = k * (num / den).real
    b = [round12((g * c).real) for c in poly_from_roots(zd)]
    a = [round12(c.real) for c in poly_from_roots(pd)]
    return {"b": b, "a": a}


def butterworth_magnitude(N, fc, f):
    if not 1 <= N <= 30:
        raise Refuse()
    pos(fc)
    nonneg(f)
    r = (f / fc) ** (2 * N)
    return {"magnitude": 1 / mpmath.sqrt(1 + r), "attenuation_db": db10(1 + r)}


def order_spec(fp, fstop, Rp, As):
    pos(fp)
    pos(fstop)
    pos(Rp)
    pos(As)
    if fp == fstop or As <= Rp:
        raise Refuse()
    return (lin10(As) - 1) / (lin10(Rp) - 1)


def ceil_order(n):
    return int(mpmath.ceil(n))


def butterworth_order_analog(fp, fstop, Rp, As):
    q = order_spec(fp, fstop, Rp, As)
    low = fp < fstop
    ratio = fstop / fp if low else fp / fstop
    return {"order": ceil_order(mpmath.log10(q) / (2 * mpmath.log10(ratio))),
            "type": "lowpass" if low else "highpass"}


def butterworth_order_digital(fp, fstop, fs, Rp, As):
    q = order_spec(fp, fstop, Rp, As)
    pos(fs)
    if fs / 2 <= max(fp, fstop):
        raise Refuse()
    wp = mpmath.tan(PI * fp / fs)
    ws = mpmath.tan(PI * fstop / fs)
    low = fp < fstop
    ratio = ws / wp if low else wp / ws
    return {"order": ceil_order(mpmath.log10(q) / (2 * mpmath.log10(ratio))),
            "type": "lowpass" if low else "highpass"}


def chebyshev1_order_analog(fp, fstop, Rp, As):
    q = order_spec(fp, fstop, Rp, As)
    low = fp < fstop
    ratio = fstop / fp if low else fp / fstop
    return {"order": ceil_order(mpmath.acosh(mpmath.sqrt(q)) / mpmath.acosh(ratio)),
            "type": "lowpass" if low else "highpass"}


def circular_convolution(x, h):
    n = len(x)
    if n != len(h):
        raise Refuse()
    return {"y": [mpmath.fsum(x[k] * h[(i - k) % n] for k in range(n)) for i in range(n)]}


def coax_impedance(D, d, er=mpf(1)):
    pos(D)
    pos(d)
    pos(er)
    if D <= d or er < 1:
        raise Refuse()
    eta = mpmath.sqrt(MU0 / EPS0)
    return {"Z0": eta / (2 * PI * mpmath.sqrt(er)) * mpmath.log(D / d), "vf": 1 / mpmath.sqrt(er)}


def cross_correlation(x, y):
    nx, ny = len(x), len(y)
    lags = list(range(-(ny - 1), nx))
    r = []
    for lag in lags:
        lo, hi = max(0, -lag), min(ny, nx - lag)
        r.append(mpmath.fsum(x[i + lag] * y[i] for i in range(lo, hi)))
    scale = max(abs(v) for v in r)
    idx = first_peak(r, scale)
    return {"peak_lag": lags[idx], "peak_value": r[idx], "r": r, "lags": lags}


def db_to_amplitude_ratio(dB):
    return {"ratio": mpf(10) ** (dB / 20)}


def db_to_power_ratio(dB):
    return {"ratio": lin10(dB)}


def dbm_power_sum(levels):
    total_w = mpmath.fsum(lin10(v) for v in levels) / 1000
    return {"total_dBm": db10(total_w * 1000), "total_W": total_w}


def dbm_to_watts(dBm):
    return {"P": lin10(dBm) / 1000, "dBW": dBm - 30}


def dc_gain(b, a=None):
    a = a if a is not None else [mpf(1)]
    den = mpmath.fsum(a)
    if den == 0:
        raise Refuse()
    gain = mpmath.fsum(b) / den
    return {"gain": gain, "gain_db": db20(abs(gain)) if gain != 0 else -mpmath.inf}


def dft_bin(x, k):
    n = len(x)
    if not 0 <= k <= n - 1:
        raise Refuse()
    s = mpmath.fsum(abs(v) for v in x)
    z = chop(mpmath.fsum(v * mpmath.expjpi(-mpf(2) * ((k * i) % n) / n) for i, v in enumerate(x)), s)
    return {"magnitude": cmag(z), "phase": phase(z), "re": z.real, "im": z.imag}


def dft_spectrum(x):
    n = len(x)
    s = mpmath.fsum(abs(v) for v in x)
    bins = [chop(z, s) for z in dft(x, -1)]
    mags = [cmag(z) for z in bins]
    peak = first_peak(mags[: n // 2 + 1], s)
    return {"peak_magnitude": mags[peak], "peak_bin": peak, "magnitude": mags,
            "phase": [phase(z) for z in bins], "real": [z.real for z in bins],
            "imag": [z.imag for z in bins]}


def dish_antenna_gain(D, f, eta):
    pos(D)
    pos(f)
    pos(eta)
    if eta > 1:
        raise Refuse()
    lam = C0 / f
    if D < lam:
        raise Refuse()
    g = eta * (PI * D / lam) ** 2
    return {"G_dbi": db10(g), "G": g, "Ae": eta * PI * D * D / 4}


def exponential_pulse_spectrum(A, tau, f):
    pos(A)
    pos(tau)
    nonneg(f)
    w = 2 * PI * f * tau
    return {"magnitude": A * tau / mpmath.sqrt(1 + w * w), "phase": -mpmath.atan(w),
            "re": A * tau / (1 + w * w), "im": -A * tau * w / (1 + w * w)}


def lfilter(b, a, x):
    if a[0] == 0:
        raise Refuse()
    y = []
    for n in range(len(x)):
        s = mpmath.fsum(b[k] * x[n - k] for k in range(len(b)) if n - k >= 0)
        s -= mpmath.fsum(a[k] * y[n - k] for k in range(1, len(a)) if n - k >= 0)
        y.append(s / a[0])
    return y


def fir_filter_output(b, x):
    return {"y": lfilter(b, [mpf(1)], x)}


WINDOWS = {"rectangular": [1.0], "hann": [0.5, 0.5], "hamming": [0.54, 0.46], "blackman": [0.42, 0.5, 0.08]}


def window_samples(name, n, m):
    return [mpmath.fsum((-1) ** k * mpf(a) * mpmath.cospi(mpf(2) * k * i / m) for k, a in enumerate(WINDOWS[name]))
            for i in range(n)]


def fir_window_design(N, fc, fs, window):
    if not 1 <= N <= 10001:
        raise Refuse()
    pos(fc)
    pos(fs)
    if fs / 2 <= fc:
        raise Refuse()
    w = window_samples(window, N, N - 1) if N > 1 else [mpf(1)]
    c = 2 * fc / fs
    m = mpf(N - 1) / 2
    h = []
    for i in range(N):
        x = c * (i - m)
        sinc = mpmath.sinpi(x) / (PI * x) if x != 0 else mpf(1)
        h.append(c * sinc * w[i])
    total = mpmath.fsum(h)
    if total == 0:
        raise Refuse()
    return {"h": [round12(v / total) for v in h]}


def fm_spectrum(df, fm, n=1):
    pos(df)
    pos(fm)
    if not 0 <= n <= 100:
        raise Refuse()
    beta = df / fm
    if beta > 100:
        raise Refuse()
    J = lambda k: mpmath.besselj(k, beta)
    K = int(mpmath.floor(beta + 1 + mpf(1e-9)))
    jn = J(n)
    return {"carson_bandwidth": 2 * (df + fm), "beta": beta, "carrier": J(0), "Jn": jn,
            "pair_power": jn * jn * (1 if n == 0 else 2),
            "power_in_carson": J(0) ** 2 + 2 * mpmath.fsum(J(k) ** 2 for k in range(1, K + 1))}


def fourier_series_harmonic(waveform, A, n):
    pos(A)
    if not 1 <= n <= 1000:
        raise Refuse()
    if waveform == "square":
        amp, rel = (4 * A / (n * PI), mpf(1) / n) if n % 2 else (mpf(0), mpf(0))
    elif waveform == "triangle":
        amp, rel = (8 * A / (PI ** 2 * n * n), mpf(1) / (n * n)) if n % 2 else (mpf(0), mpf(0))
    else:
        amp, rel = 2 * A / (n * PI), mpf(1) / n
    return {"amplitude": amp, "relative": rel, "rms": amp / mpmath.sqrt(2)}


def free_space_path_loss(d, f):
    pos(d)
    pos(f)
    lam = C0 / f
    if d < lam:
        raise Refuse()
    loss = (4 * PI * d * f / C0) ** 2
    return {"loss_db": db10(loss), "loss": loss, "wavelength": lam}


def frequency_from_period(T):
    pos(T)
    return {"f": 1 / T, "omega": 2 * PI / T}


def frequency_resolution(fs, N):
    pos(fs)
    if N < 2:
        raise Refuse()
    return {"df": fs / N, "duration": N / fs}


def circle_sums(c, w):
    S = mpmath.fsum(v * mpmath.expj(-w * k) for k, v in enumerate(c))
    D = mpmath.fsum(k * v * mpmath.expj(-w * k) for k, v in enumerate(c))
    return S, D


def response_opening(b, f, fs, a):
    a = a if a is not None else [mpf(1)]
    pos(fs)
    nonneg(f)
    if fs / 2 * (1 + mpf(1e-12)) < f:
        raise Refuse()
    return a, 2 * PI * f / fs


def frequency_response(b, f, fs, a=None):
    a, w = response_opening(b, f, fs, a)
    B = chop(circle_sums(b, w)[0], mpmath.fsum(abs(v) for v in b))
    A = chop(circle_sums(a, w)[0], mpmath.fsum(abs(v) for v in a))
    if A == 0:
        raise Refuse()
    h = B / A
    if h == 0:
        return {"magnitude": mpf(0), "magnitude_db": -mpmath.inf, "phase": mpf(0)}
    return {"magnitude": cmag(h), "magnitude_db": db20(cmag(h)), "phase": phase(h)}


def friis_received_power(Pt, Gt_db, Gr_db, f, d):
    pos(Pt)
    pos(f)
    pos(d)
    if d < C0 / f:
        raise Refuse()
    pr_dbm = db10(Pt * 1000) + Gt_db + Gr_db - db10((4 * PI * d * f / C0) ** 2)
    return {"Pr_dbm": pr_dbm, "Pr": lin10(pr_dbm) / 1000}


def group_delay(b, f, fs, a=None):
    a, w = response_opening(b, f, fs, a)
    Sb, Db = circle_sums(b, w)
    Sa, Da = circle_sums(a, w)
    if abs(Sb) <= mpf(1e-12) * mpmath.fsum(abs(v) for v in b):
        raise Refuse()
    if abs(Sa) <= mpf(1e-12) * mpmath.fsum(abs(v) for v in a):
        raise Refuse()
    kb, ka = (Db / Sb).real, (Da / Sa).real
    samples = kb - ka
    # A difference of two delays: rounding is relative to their size.
    size = mpf("1e-9") * (abs(kb) + abs(ka))
    return {"samples": ("tol", samples, size), "seconds": ("tol", samples / fs, size / fs)}


R2 = mpmath.sqrt(2)


def haar_dwt(x, levels=1):
    n = len(x)
    if n < 2 or n & (n - 1):
        raise Refuse()
    if not 1 <= levels <= n.bit_length() - 1:
        raise Refuse()
    approx = list(x)
    details = []
    for _ in range(levels):
        half = len(approx) // 2
        d = [(approx[2 * k] - approx[2 * k + 1]) / R2 for k in range(half)]
        approx = [(approx[2 * k] + approx[2 * k + 1]) / R2 for k in range(half)]
        details.insert(0, d)
    out = {"approximation": approx}
    for i, d in enumerate(details):
        out["details/%d" % i] = d
    return out


def haar_idwt(cA, cD):
    if len(cA) != len(cD):
        raise Refuse()
    x = []
    for a, d in zip(cA, cD):
        x += [(a + d) / R2, (a - d) / R2]
    return {"x": x}


def iir_filter_output(b, a, x):
    return {"y": lfilter(b, a, x)}


def impulse_response(b, a, n):
    if not 1 <= n <= 100000:
        raise Refuse()
    return {"h": lfilter(b, a, [mpf(1)] + [mpf(0)] * (n - 1))}


def step_response(b, a, n):
    if not 1 <= n <= 100000:
        raise Refuse()
    return {"s": lfilter(b, a, [mpf(1)] * n)}


# Capabilities whose answers are claimed closer than 1e-9, with the claim:
# their cases carry a line "claim <r>" and tolerances of their own (below).
CLAIMED = {"input_impedance": mpf("1e-12")}


def claimed_within(v, size, r):
    """An output claimed to r of size: the tolerance r size, widened to the
    nearest doubles of v -+ r size where those lie farther from v's own."""
    t = r * size
    near = float(v)
    tol = max(t, abs(mpf(float(v + t)) - near), abs(mpf(float(v - t)) - near))
    return ("claim", v, min(tol, DBL_MAX))


def input_impedance(RL, Z0, length, XL=mpf(0)):
    pos(RL)
    pos(Z0)
    nonneg(length)
    zl = mpc(RL, XL)
    gl = (zl - Z0) / (zl + Z0)
    gin = gl * mpmath.expjpi(-4 * length)
    zin = Z0 * (1 + gin) / (1 - gin)
    r = CLAIMED["input_impedance"]
    if 1 - abs(gl) ** 2 < mpf(1) / 64:
        # |gamma_L| near 1: the impedance comes from the load itself, its
        # tiny parts are the answer, and each part is claimed to 1e-12 of
        # its own size.
        return {"Rin": claimed_within(zin.real, abs(zin.real), r), "Xin": claimed_within(zin.imag, abs(zin.imag), r),
                "abs_zin": claimed_within(cmag(zin), cmag(zin), r)}
    # An ordinary load: Zin from gamma moved along the line, whose rounding
    # is that of Zin as a whole (at most about 1.2e-13 |Zin| where 1 -
    # |gamma|^2 is just above 1/64): each part is claimed to 1e-12 of |Zin|,
    # so a part far below |Zin| carries that rounding. Parts at the rounding
    # noise of Z0 are cleared: one that lies so far below 1e-11 Z0 that no
    # rounding within the claim lifts it past that must read exactly 0.
    z = chop(zin, Z0)
    size = cmag(zin)

    def part(v, exact):
        if v == 0 and abs(exact) + r * size <= mpf("1e-11") * Z0:
            return ("claim", v, mpf(0))
        return claimed_within(v, size, r)

    return {"Rin": part(z.real, zin.real), "Xin": part(z.imag, zin.imag), "abs_zin": claimed_within(cmag(z), size, r)}


def inverse_dft(re_, im=None):
    im = im if im is not None else [mpf(0)] * len(re_)
    if len(re_) != len(im):
        raise Refuse()
    n = len(re_)
    X = [mpc(a, b) for a, b in zip(re_, im)]
    s = mpmath.fsum(cmag(z) for z in X) / n
    y = [chop(v / n, s) for v in dft(X, 1)]
    return {"real": [z.real for z in y], "imag": [z.imag for z in y]}


def linear_convolution(x, h):
    nx, nh = len(x), len(h)
    y = [mpmath.fsum(x[k] * h[n - k] for k in range(max(0, n - nh + 1), min(n, nx - 1) + 1))
         for n in range(nx + nh - 1)]
    return {"y": y, "length": nx + nh - 1}


def moving_average(x, M):
    if not 1 <= M <= 100000:
        raise Refuse()
    return {"y": [mpmath.fsum(x[n - j] for j in range(M) if n - j >= 0) / M for n in range(len(x))]}


def mpsk_symbol_error(M, ebn0_db):
    m = int(M)
    with mpmath.workdps(40):
        es = lin10(mpf(ebn0_db)) * mpmath.log(m, 2)
        s2 = mpmath.sinpi(mpf(1) / m) ** 2
        f = lambda t: mpmath.exp(-es * s2 / mpmath.sin(t) ** 2)
        ser = mpmath.quad(f, [0, PI / 2, (m - 1) * PI / m]) / PI
        return {"ser": +ser, "ber_approx": ser / mpmath.log(m, 2)}


def qfun(x):
    return mpmath.erfc(x / mpmath.sqrt(2)) / 2


def mqam_symbol_error(M, ebn0_db):
    m = int(M)
    k = int(round(math.log2(m)))
    es = lin10(ebn0_db) * k
    pl = 2 * (1 - 1 / mpmath.sqrt(m)) * qfun(mpmath.sqrt(3 * es / (m - 1)))
    ser = pl * (2 - pl)
    return {"ser": ser, "ber_approx": ser / k}


def noise_figure_cascade(nf_db, gain_db):
    if len(nf_db) != len(gain_db) or len(nf_db) > 100:
        raise Refuse()
    if any(v < 0 for v in nf_db):
        raise Refuse()
    g = lin10(gain_db[0])
    terms = [lin10(nf_db[0])]
    for n, gi in zip(nf_db[1:], gain_db[1:]):
        terms.append((lin10(n) - 1) / g)
        g *= lin10(gi)
    F = mpmath.fsum(terms)
    return {"nf_db": db10(F), "F": F, "Te": T0 * (F - 1), "gain_db": mpmath.fsum(gain_db)}


def noncoherent_ber(ebn0_db):
    g = lin10(ebn0_db)
    return {"ber_dpsk": mpmath.exp(-g) / 2, "ber_ncfsk": mpmath.exp(-g / 2) / 2}


def notch_filter_design(f0, Q, fs):
    pos(f0)
    pos(Q)
    pos(fs)
    if fs / 2 <= f0:
        raise Refuse()
    w0 = 2 * PI * f0 / fs
    beta = mpmath.tan(w0 / Q / 2)
    g = 1 / (1 + beta)
    return {"b": [g, -2 * g * mpmath.cos(w0), g], "a": [mpf(1), -2 * g * mpmath.cos(w0), 2 * g - 1]}


def nyquist_rate(fmax):
    pos(fmax)
    return {"fs_min": 2 * fmax, "Ts_max": 1 / (2 * fmax)}


def period_from_frequency(f):
    pos(f)
    return {"T": 1 / f, "omega": 2 * PI * f}


def periodogram(x, fs):
    pos(fs)
    n = len(x)
    mean = mpmath.fsum(x) / n
    X = dft([v - mean for v in x], -1)
    psd = []
    for k in range(n // 2 + 1):
        p = cmag(X[k]) ** 2 / (fs * n)
        if k != 0 and not (n % 2 == 0 and k == n // 2):
            p *= 2
        psd.append(p)
    idx = first_peak(psd, max(psd))
    return {"peak_frequency": idx * fs / n, "freqs": [k * fs / n for k in range(n // 2 + 1)], "psd": psd}


def roots_of(c):
    """The roots of c[0] z^(m-1) + ... + c[m-1]: zeros at the end give roots at 0."""
    c = list(c)
    zeros = 0
    while c and c[-1] == 0:
        c.pop()
        zeros += 1
    while c and c[0] == 0:
        c.pop(0)
    roots = [mpc(0)] * zeros
    if len(c) == 2:
        roots.append(mpc(-c[1] / c[0]))
    elif len(c) == 3:
        a, b, q = c
        disc = mpmath.sqrt(mpc(b * b - 4 * a * q))
        big = -(b + disc) / 2 if b.real >= 0 else -(b - disc) / 2
        roots += [big / a, q / big]
    elif len(c) > 3:
        # Scaled to a monic polynomial whose roots are about 1, so that the
        # iteration's absolute stopping rule keeps tiny roots.
        s = max(abs(v / c[0]) ** (mpf(1) / k) for k, v in enumerate(c) if k > 0 and v != 0)
        scaled = [v / c[0] / s ** k for k, v in enumerate(c)]
        with mpmath.workdps(60):
            roots += [mpc(r) * s for r in mpmath.polyroots(scaled, maxsteps=400, extraprec=600)]
    return roots


def poles_zeros(b, a):
    if len(b) > 5 or len(a) > 5 or a[0] == 0 or all(v == 0 for v in b):
        raise Refuse()
    m = max(len(b), len(a))
    bp = list(b) + [mpf(0)] * (m - len(b))
    ap = list(a) + [mpf(0)] * (m - len(a))
    zeros = roots_of(bp)
    poles = roots_of(ap)
    radius = max((abs(p) for p in poles), default=mpf(0))
    return {"max_pole_radius": radius, "zeros": ("roots", zeros), "poles": ("roots", poles),
            "stability": "stable" if radius < 1 else "unstable"}


def power_ratio_to_db(ratio):
    return {"dB": db10(pos(ratio))}


def qpsk_error_rates(ebn0_db):
    q = qfun(mpmath.sqrt(2 * lin10(ebn0_db)))
    return {"ber": q, "ser": q * (2 - q)}


def quarter_wave_transformer(RL, Z0, f=None, vf=mpf(1)):
    pos(RL)
    pos(Z0)
    pos(vf)
    if vf > 1:
        raise Refuse()
    out = {"Zt": mpmath.sqrt(RL * Z0)}
    if f is not None:
        out["length"] = vf * C0 / (4 * pos(f))
    return out


def radar_doppler(v, f):
    pos(f)
    if abs(v) >= C0 / 10:
        raise Refuse()
    return {"fd": 2 * v * f / (C0 - v), "wavelength": C0 / f}


def radar_k(Pt, G_db, f, sigma):
    pos(Pt)
    pos(f)
    pos(sigma)
    g = lin10(G_db)
    lam = C0 / f
    return Pt * g * g * lam * lam * sigma / (4 * PI) ** 3


def radar_max_range(Pt, G_db, f, sigma, Pmin):
    pos(Pmin)
    return {"Rmax": (radar_k(Pt, G_db, f, sigma) / Pmin) ** mpf(0.25)}


def radar_received_power(Pt, G_db, f, sigma, R):
    pos(R)
    pr = radar_k(Pt, G_db, f, sigma) / R ** 4
    return {"Pr": pr, "Pr_dbm": db10(pr * 1000)}


def rect_pulse_spectrum(A, tau, f):
    pos(tau)
    nonneg(f)
    if A == 0:
        raise Refuse()
    u = f * tau
    sinc = mpmath.sinpi(u) / (PI * u) if u != 0 else mpf(1)
    X = A * tau * sinc
    return {"X": X, "magnitude": abs(X), "first_null": 1 / tau}


def gamma_losses(g, one_minus_g2):
    return (-db20(g) if g != 0 else mpmath.inf), -db10(one_minus_g2)


def reflection_coefficient(RL, Z0, XL=mpf(0)):
    pos(RL)
    pos(Z0)
    zl = mpc(RL, XL)
    gam = (zl - Z0) / (zl + Z0)
    m = abs(gam)
    t = 4 * RL * Z0 / ((RL + Z0) ** 2 + XL * XL)  # 1 - |Gamma|^2 from the load
    rl, ml = gamma_losses(m, t)
    return {"gamma_mag": m, "gamma_angle_deg": mpmath.degrees(phase(gam)) if m != 0 else mpf(0),
            "gamma_re": gam.real, "gamma_im": gam.imag, "vswr": (1 + m) ** 2 / t,
            "return_loss_db": rl, "mismatch_loss_db": ml}


def reflection_from_vswr(vswr):
    pos(vswr)
    if vswr < 1:
        raise Refuse()
    g = (vswr - 1) / (vswr + 1)
    rl, ml = gamma_losses(g, 4 * vswr / (vswr + 1) ** 2)
    return {"gamma": g, "return_loss_db": rl, "mismatch_loss_db": ml}


def second_order_poles(a1, a2):
    if a2 == 0:
        raise Refuse()
    disc = a1 * a1 - 4 * a2
    if disc >= 0:
        r = mpmath.sqrt(disc)
        p = sorted([(-a1 - r) / 2, (-a1 + r) / 2])
        p1, p2 = mpc(p[0]), mpc(p[1])
    else:
        im = mpmath.sqrt(-disc) / 2
        p1, p2 = mpc(-a1 / 2, im), mpc(-a1 / 2, -im)
    radius = max(abs(p1), abs(p2))
    return {"radius": radius, "p1": ("complex", p1), "p2": ("complex", p2),
            "stability": "stable" if radius < 1 else "unstable"}


def shannon_capacity(B, snr_db):
    pos(B)
    c = B * mpmath.log(1 + lin10(snr_db), 2)
    return {"C": c, "efficiency": c / B}


def shannon_min_snr(C, B):
    pos(C)
    pos(B)
    r = C / B
    if r > 200:
        raise Refuse()
    snr = mpmath.expm1(r * mpmath.log(2))
    return {"snr_db": db10(snr), "snr": snr, "ebn0_min_db": db10(snr / r)}


def signal_statistics(x):
    n = len(x)
    energy = mpmath.fsum(v * v for v in x)
    return {"mean": mpmath.fsum(x) / n, "rms": mpmath.sqrt(energy / n), "energy": energy,
            "power": energy / n, "peak": max(abs(v) for v in x)}


def sine_rms(Vp):
    pos(Vp)
    return {"Vrms": Vp / mpmath.sqrt(2), "Vpp": 2 * Vp, "Vavg": 2 * Vp / PI}


def snr_from_powers(Ps, Pn):
    pos(Ps)
    pos(Pn)
    return {"snr": Ps / Pn, "snr_db": db10(Ps / Pn)}


def thd(V):
    if len(V) < 2 or V[0] <= 0 or any(v < 0 for v in V):
        raise Refuse()
    t = mpmath.sqrt(mpmath.fsum(v * v for v in V[1:])) / V[0]
    return {"thd": t, "percent": 100 * t, "db": db20(t) if t > 0 else -mpmath.inf}


def vswr_from_reflection(gamma):
    nonneg(gamma)
    if gamma >= 1:
        raise Refuse()
    rl, ml = gamma_losses(gamma, 1 - gamma * gamma)
    return {"vswr": (1 + gamma) / (1 - gamma), "return_loss_db": rl, "mismatch_loss_db": ml}


def watts_to_dbm(P):
    pos(P)
    return {"dBm": db10(P * 1000), "dBW": db10(P)}


def window_mainlobe_width(window, N, fs=None):
    if N < 8:
        raise Refuse()
    width = mpf({"rectangular": 2, "hann": 4, "hamming": 4, "blackman": 6}[window])
    out = {"width_bins": width, "first_null_bins": width / 2}
    if fs is not None:
        out["width_hz"] = width * pos(fs) / N
    return out


TRUTH = {name: fn for name, fn in globals().items() if callable(fn) and not name.startswith("_")}
SKIPPED = {"quantization_snr", "window_coefficients"}

# Inputs that take any real value (the rest must be positive or at least 0).
REAL_INPUTS = {"dB", "dBm", "ebn0_db", "snr_db", "G_db", "Gt_db", "Gr_db", "v", "a1", "a2", "A", "XL"}
# Levels in dB, which also take -3000 and -3200 (1e-300 and 1e-320 as ratios).
DB_INPUTS = {"dB", "dBm", "ebn0_db", "snr_db", "G_db", "Gt_db", "Gr_db"}
DB_LISTS = {"levels", "gain_db"}

DBL_MIN = 2.2250738585072014e-308
SCALAR_TINY = [1e-170, 1e-300, DBL_MIN, 5e-324]


# ---- reading the worked examples ----

def read_example(text):
    m = re.match(r"solve\('(\w+)'(.*)\)$", text)
    key, rest = m.group(1), m.group(2)
    args = {}
    for name, quoted, bare in re.findall(r", (\w+)=(?:'([^']*)'|([^,]+))", rest):
        args[name] = ("t", quoted) if bare == "" else ("b", bare)
    return key, args


def list_text(values):
    return ", ".join(repr(float(v)) for v in values)


def example_list(text):
    return [float(v) for v in text.split(",")]


def si_number(text):
    """A number written with an SI base unit, as the examples are."""
    return float(text.split()[0])


# ---- writing ----

def fnum(v):
    """A true value as a token of the fixture."""
    v = mpf(v)
    if mpmath.isinf(v):
        return "inf" if v > 0 else "-inf"
    if abs(v) > DBL_MAX:
        return "over" if v > 0 else "-over"
    return repr(float(v))


def tol_of(values):
    big = max((abs(mpf(v)) for v in values if not mpmath.isinf(v)), default=mpf(0))
    return repr(float(mpf("1e-9") * min(big, DBL_MAX)))


ANGLES = {"phase", "gamma_angle_deg"}


def out_lines(outputs):
    lines, beyond = [], False
    for name, v in outputs.items():
        if isinstance(v, tuple) and v[0] == "roots":
            roots = v[1]
            big = max([abs(r) for r in roots] + [mpf(0)])
            parts = " ".join("%s %s" % (fnum(r.real), fnum(r.imag)) for r in roots)
            lines.append(("out %s r %s %s" % (name, repr(float(big * mpf("1e-9"))), parts)).rstrip())
            beyond = beyond or any(abs(r) > DBL_MAX for r in roots)
        elif isinstance(v, tuple) and v[0] == "complex":
            z = v[1]
            lines.append("out %s c %s %s %s" % (name, repr(float(abs(z) * mpf("1e-9"))), fnum(z.real), fnum(z.imag)))
            beyond = beyond or abs(z.real) > DBL_MAX or abs(z.imag) > DBL_MAX
        elif isinstance(v, tuple) and v[0] == "claim":
            lines.append("out %s f %s %s" % (name, fnum(v[2]), fnum(v[1])))
            beyond = beyond or abs(v[1]) > DBL_MAX
        elif isinstance(v, tuple) and v[0] == "tol":
            lines.append("out %s f %s %s" % (name, fnum(max(v[2], abs(v[1]) * mpf("1e-9"))), fnum(v[1])))
            beyond = beyond or abs(v[1]) > DBL_MAX
        elif isinstance(v, str):
            lines.append("out %s s %s" % (name, v))
        elif isinstance(v, int):
            lines.append("out %s i %d" % (name, v))
        elif isinstance(v, list) and v and isinstance(v[0], int):
            lines.append("out %s i %s" % (name, " ".join(str(i) for i in v)))
        else:
            values = v if isinstance(v, list) else [v]
            if name in ANGLES:
                tol = "1e-09"
            elif "db" in name.lower():
                # A level in decibels: to 1e-9 dB (a 0 dB for a ratio that
                # rounds to 1 is no underflow).
                tol = repr(max(1e-9, float(tol_of(values))))
            else:
                tol = tol_of(values)
            lines.append(("out %s f %s %s" % (name, tol, " ".join(fnum(x) for x in values))).rstrip())
            beyond = beyond or any(not mpmath.isinf(x) and abs(mpf(x)) > DBL_MAX for x in values)
    return lines, beyond


def truth_args(proc, given):
    """The inputs as the truth functions take them: mpf, lists of mpf, ints, words."""
    args = {}
    for spec in proc["inputs"]:
        name = spec["symbol"]
        if name not in given:
            continue
        kind, value = given[name]
        if spec["type"] == "vector":
            args[name] = [mpf(x) for x in example_list(value)]
        elif spec["type"] == "integer":
            args[name] = int(value)
        elif spec["type"] == "choice":
            args[name] = value
        else:
            args[name] = mpf(float(value)) if kind == "n" else mpf(si_number(value))
    return args


blocks = []
seen = set()


def emit(proc, label, given):
    key = proc["key"]
    ident = (key, tuple(sorted(given.items())))
    if ident in seen:
        return
    seen.add(ident)
    try:
        outputs = TRUTH[key](**truth_args(proc, given))
        lines, beyond = out_lines(outputs)
        expect = "range" if beyond else "solved"
    except Refuse:
        lines, expect = [], "refused"
    head = ["case %s %s" % (key, label)]
    for name, (kind, value) in given.items():
        head.append("in %s %s %s" % (name, kind, value))
    claim = ["claim %s" % mpmath.nstr(CLAIMED[key], 3)] if key in CLAIMED else []
    blocks.append("\n".join(head + ["expect " + expect] + claim + lines + ["end"]))


def base_given(proc, example):
    given = {}
    for spec in proc["inputs"]:
        name = spec["symbol"]
        if name not in example:
            continue
        how, text = example[name]
        if spec["type"] == "integer":
            given[name] = ("i", text)
        elif spec["type"] in ("vector", "choice") or how == "t":
            given[name] = ("t", text)
        else:
            given[name] = ("n", repr(float(text)))
    return given


def given_value(given):
    kind, text = given
    return float(text) if kind == "n" else si_number(text)


def num_variants(name):
    vals = list(SCALAR_TINY)
    if name in REAL_INPUTS:
        vals.append(-1e-300)
    if name in DB_INPUTS:
        vals += [-3000.0, -3200.0]
    return vals


def list_variants(name, values):
    n = len(values)
    out = [("pair", [1e-170, 2e-170]),
           ("example*1e-170", [v * 1e-170 for v in values]),
           ("example*1e-300", [v * 1e-300 for v in values]),
           ("example*5e-324", [v * 5e-324 for v in values]),
           ("1e-300 x%d" % n, [1e-300] * n),
           ("+-1e-300 x%d" % n, [1e-300 if i % 2 == 0 else -1e-300 for i in range(n)]),
           ("+-5e-324 x%d" % n, [5e-324 if i % 2 == 0 else -5e-324 for i in range(n)]),
           ("min-normal x%d" % n, [DBL_MIN] * n)]
    if n > 1:
        out.append(("example with the rest*1e-170", [values[0]] + [v * 1e-170 for v in values[1:]]))
    if name in DB_LISTS:
        out += [("-3000 x%d" % n, [-3000.0] * n), ("-3200.. x%d" % n, [-3200.0 - i for i in range(n)])]
    return out


def variants(proc, example):
    base = base_given(proc, example)
    yield "example", base
    numbers = [s["symbol"] for s in proc["inputs"] if s["type"] == "number"]
    vectors = [s["symbol"] for s in proc["inputs"] if s["type"] == "vector"]
    for name in numbers:
        for v in num_variants(name):
            g = dict(base)
            g[name] = ("n", repr(v))
            yield "%s=%r" % (name, v), g
    first = next((n for n in vectors if n in base), None)
    for name in vectors:
        # An optional list the example leaves out is varied from ones at the
        # length of the example's first list.
        values = example_list(base[name][1]) if name in base else [1.0] * len(example_list(base[first][1]))
        for label, vals in list_variants(name, values):
            g = dict(base)
            g[name] = ("t", list_text(vals))
            yield "%s=%s" % (name, label.replace(" ", "_")), g
    given_numbers = [n for n in numbers if n in base]
    for i, a in enumerate(given_numbers):
        for b in given_numbers[i + 1:]:
            g = dict(base)
            g[a] = ("n", repr(1e-170))
            g[b] = ("n", repr(1e-170))
            yield "%s,%s=1e-170" % (a, b), g
    if len(given_numbers) > 1:
        g = dict(base)
        for n in given_numbers:
            g[n] = ("n", repr(given_value(g[n]) * 1e-300))
        yield "all_numbers*1e-300", g
    given_vectors = [n for n in vectors if n in base]
    if len(given_vectors) > 1:
        for scale in (1e-170, 1e-300):
            g = dict(base)
            for n in given_vectors:
                g[n] = ("t", list_text([v * scale for v in example_list(g[n][1])]))
            yield "all_lists*%r" % scale, g


def n(x):
    return ("n", repr(float(x)))


def t(x):
    return ("t", x)


# Hard cases by hand: intermediates that under- or overflow while the
# outputs are ordinary doubles.
EXTRA = [
    ("radar_max_range", "f=1e308", {"Pt": n(1e6), "G_db": n(40), "f": n(1e308), "sigma": n(1), "Pmin": n(1e-13)}),
    ("radar_max_range", "f=1e200", {"Pt": n(1e6), "G_db": n(40), "f": n(1e200), "sigma": n(1), "Pmin": n(1e-13)}),
    ("radar_received_power", "f=1e200", {"Pt": n(1e6), "G_db": n(40), "f": n(1e200), "sigma": n(1), "R": n(1e5)}),
    ("thd", "1,1e-170", {"V": t("1.0, 1e-170")}),
    ("thd", "1e200,1e-200", {"V": t("1e200, 1e-200")}),
    ("thd", "min-normal_x4", {"V": t(list_text([DBL_MIN] * 4))}),
    ("signal_statistics", "1e-170,2e-170", {"x": t("1e-170, 2e-170")}),
    ("shannon_capacity", "B=1e300,snr_db=-3000", {"B": n(1e300), "snr_db": n(-3000)}),
    ("shannon_capacity", "snr_db=-3000", {"B": n(3000), "snr_db": n(-3000)}),
    ("periodogram", "1e-170,0,-1e-170,0", {"x": t("1e-170, 0.0, -1e-170, 0.0"), "fs": n(8)}),
    ("fir_window_design", "fc=1e-320", {"N": ("i", "5"), "fc": n(1e-320), "fs": n(8000), "window": t("hamming")}),
    ("cross_correlation", "x,y*1e-301", {"x": t(list_text([0, 0, 1e-301, 2e-301, 1e-301])),
                                         "y": t("1.0, 2.0, 1.0")}),
    ("noise_figure_cascade", "nf_db=1e-170", {"nf_db": t("1e-170, 0.0"), "gain_db": t("10.0, 10.0")}),
]
for key in ("butterworth_order_analog", "chebyshev1_order_analog"):
    EXTRA.append((key, "fp=1e-300,fstop=1e10", {"fp": n(1e-300), "fstop": n(1e10), "Rp": n(1), "As": n(40)}))
    EXTRA.append((key, "fp=0.01,fstop=1e307", {"fp": n(0.01), "fstop": n(1e307), "Rp": n(1), "As": n(40)}))
    EXTRA.append((key, "fstop=1e-300,fp=1e10", {"fp": n(1e10), "fstop": n(1e-300), "Rp": n(1), "As": n(40)}))
EXTRA.append(("butterworth_order_digital", "fp=1e-300,fstop=1e10",
              {"fp": n(1e-300), "fstop": n(1e10), "Rp": n(1), "As": n(40), "fs": n(3e10)}))
EXTRA.append(("butterworth_order_digital", "fp=0.01,fstop=1e307",
              {"fp": n(0.01), "fstop": n(1e307), "Rp": n(1), "As": n(40), "fs": n(1e308)}))


def main():
    model = json.load(open(MODEL))
    procs = {p["key"]: p for p in model["procedures"]}
    for key in sorted(procs):
        proc = procs[key]
        if key in SKIPPED:
            continue
        _, example = read_example(proc["structured_example"])
        for label, given in variants(proc, example):
            if key == "notch_filter_design" and ("Q" in label or "all_numbers" in label):
                continue
            emit(proc, label, given)
    for key, label, given in EXTRA:
        emit(procs[key], label, given)
    covered = {b.split()[1] for b in blocks}
    assert covered == set(procs) - SKIPPED, set(procs) - SKIPPED - covered
    with open(os.path.join(HERE, "cases.txt"), "w") as fh:
        fh.write("# generated by generate.py; do not edit\n")
        fh.write("\n".join(blocks) + "\n")
    print(len(blocks), "cases", file=sys.stderr)


if __name__ == "__main__":
    main()
