#!/usr/bin/python3
"""Expected outputs of the sampling, decibel, capacity, line, antenna, noise
and radar procedure bodies.

Run with Debian's /usr/bin/python3 (numpy, scipy, mpmath):
    /usr/bin/python3 tools/oracle/procedures_basic/generate.py > tools/oracle/procedures_basic/cases.txt

Each case line is tab-separated:
    exact <key> <args> <outputs>   outputs, bit for bit, in dict order
    ref   <key> <args> <outputs>   a textbook / NumPy / SciPy value with an
                                   absolute tolerance: name=value~tol
    error <key> <args> <Kind>      an error of that kind (Overflow, ...)
Arguments are space-separated: f:<float repr>, i:<int>, n (None),
l:<float repr>,<float repr>,... (a list of floats).

The exact values come from CPython evaluating each formula with math in the
same order and grouping as the bodies; the reference values come from the
textbook formula at 50 digits with mpmath, or from NumPy / SciPy.
"""
import math
import random

import mpmath
import numpy as np
import scipy.constants

mpmath.mp.dps = 50
PI = math.pi
C = 299792458.0
MU0 = 1.25663706127e-06
EPS0 = 8.8541878188e-12
T0 = 290.0
assert scipy.constants.c == C

rng = random.Random(20261214)


def power_db(x):
    return 10.0 * math.log10(x)


def amplitude_db(x):
    return 20.0 * math.log10(x)


# ---- the bodies as CPython evaluates them ----

def alias_frequency(f, fs):
    r = math.fmod(f, fs)
    return {"f_alias": min(r, fs - r)}


def nyquist_rate(fmax):
    return {"fs_min": 2.0 * fmax, "Ts_max": 1.0 / (2.0 * fmax)}


def period_from_frequency(f):
    return {"T": 1.0 / f, "omega": (2.0 * PI) * f}


def frequency_from_period(T):
    return {"f": 1.0 / T, "omega": (2.0 * PI) / T}


def sine_rms(vp):
    return {"Vrms": vp / math.sqrt(2.0), "Vpp": 2.0 * vp, "Vavg": (2.0 * vp) / PI}


def quantization_snr(n):
    return {"sqnr_db": power_db(1.5) + (2 * n) * power_db(2.0),
            "dynamic_range_db": n * amplitude_db(2.0)}


def signal_statistics(x):
    n = len(x)
    energy = math.fsum([v * v for v in x])
    return {"mean": math.fsum(x) / n, "rms": math.sqrt(energy / n), "energy": energy,
            "power": energy / n, "peak": max([abs(v) for v in x])}


def watts_to_dbm(p):
    return {"dBm": power_db(p / 0.001), "dBW": power_db(p)}


def dbm_to_watts(dbm):
    return {"P": 0.001 * (10.0 ** (dbm / 10.0)), "dBW": dbm - 30.0}


def power_ratio_to_db(r):
    return {"dB": power_db(r)}


def amplitude_ratio_to_db(r):
    return {"dB": amplitude_db(r)}


def db_to_power_ratio(db):
    return {"ratio": 10.0 ** (db / 10.0)}


def db_to_amplitude_ratio(db):
    return {"ratio": 10.0 ** (db / 20.0)}


def snr_from_powers(ps, pn):
    return {"snr": ps / pn, "snr_db": power_db(ps / pn)}


def dbm_power_sum(levels):
    total_w = math.fsum([10.0 ** (L / 10.0) for L in levels]) * 0.001
    return {"total_dBm": power_db(total_w / 0.001), "total_W": total_w}


def shannon_capacity(b, snr_db):
    snr = 10 ** (snr_db / 10)
    c = b * math.log2(1 + snr)
    return {"C": c, "efficiency": c / b}


def shannon_min_snr(c, b):
    r = c / b
    assert not 200 < r
    snr = math.expm1(r * math.log(2))
    return {"snr_db": power_db(snr), "snr": snr, "ebn0_min_db": power_db(snr / r)}


def quarter_wave_transformer(rl, z0, f, vf):
    out = {"Zt": math.sqrt(rl * z0)}
    if f is not None:
        out["length"] = (vf * C) / (4 * f)
    return out


def coax_impedance(D, d, er):
    eta = math.sqrt(MU0 / EPS0)
    z0 = (eta / ((2 * PI) * math.sqrt(er))) * math.log(D / d)
    return {"Z0": z0, "vf": 1 / math.sqrt(er)}


def fspl_ratio(d, f):
    return ((4 * PI) * d * f / C) ** 2


def free_space_path_loss(d, f):
    loss = fspl_ratio(d, f)
    return {"loss_db": power_db(loss), "loss": loss, "wavelength": C / f}


def friis_received_power(pt, gt, gr, f, d):
    p = power_db(pt / 0.001)
    p = p + gt
    p = p + gr
    pr_dbm = p - power_db(fspl_ratio(d, f))
    return {"Pr_dbm": pr_dbm, "Pr": 0.001 * 10 ** (pr_dbm / 10)}


def dish_antenna_gain(D, f, eta):
    lam = C / f
    g = eta * ((PI * D / lam) ** 2)
    return {"G_dbi": power_db(g), "G": g, "Ae": eta * PI * D * D / 4}


def noise_figure_cascade(nf, gains):
    f1 = 10 ** (nf[0] / 10)
    g = 10 ** (gains[0] / 10)
    terms = [f1]
    for n, gi in zip(nf[1:], gains[1:]):
        terms.append((10 ** (n / 10) - 1) / g)
        g = g * 10 ** (gi / 10)
    F = math.fsum(terms)
    return {"nf_db": power_db(F), "F": F, "Te": T0 * (F - 1), "gain_db": math.fsum(gains)}


def radar_numerator(pt, g_db, f, sigma):
    g = 10 ** (g_db / 10)
    lam = C / f
    return pt * g * g * lam * lam * sigma / ((4 * PI) ** 3)


def radar_received_power(pt, g_db, f, sigma, R):
    pr = radar_numerator(pt, g_db, f, sigma) / (R ** 4)
    return {"Pr": pr, "Pr_dbm": power_db(pr / 0.001)}


def radar_max_range(pt, g_db, f, sigma, pmin):
    return {"Rmax": (radar_numerator(pt, g_db, f, sigma) / pmin) ** 0.25}


def radar_doppler(v, f):
    assert not C / 10 <= abs(v)
    return {"fd": ((2 * v) * f) / (C - v), "wavelength": C / f}


# ---- textbook references ----

M = mpmath.mpf


def ref_alias(f, fs):
    f, fs = M(f), M(fs)
    return {"f_alias": abs(f - fs * mpmath.nint(f / fs))}


def ref_stats(x):
    a = np.array(x, dtype=np.float64)
    return {"mean": np.mean(a), "rms": np.sqrt(np.mean(a * a)), "energy": np.sum(a * a),
            "power": np.mean(a * a), "peak": np.max(np.abs(a))}


def ref_stats_exact(x):
    n = len(x)
    energy = mpmath.fsum([M(v) ** 2 for v in x])
    return {"mean": mpmath.fsum([M(v) for v in x]) / n, "rms": mpmath.sqrt(energy / n), "energy": energy,
            "power": energy / n, "peak": max(abs(M(v)) for v in x)}


def ref_dbm_sum(levels):
    a = np.array(levels, dtype=np.float64)
    w = np.sum(10.0 ** (a / 10.0)) * 1e-3
    return {"total_dBm": 10.0 * np.log10(w / 1e-3), "total_W": w}


def ref_capacity(b, snr_db):
    snr = M(10) ** (M(snr_db) / 10)
    c = M(b) * mpmath.log(1 + snr, 2)
    return {"C": c, "efficiency": c / M(b)}


def ref_min_snr(c, b):
    r = M(c) / M(b)
    snr = M(2) ** r - 1
    return {"snr_db": 10 * mpmath.log10(snr), "snr": snr, "ebn0_min_db": 10 * mpmath.log10(snr / r)}


def ref_coax(D, d, er):
    eta = mpmath.sqrt(M(MU0) / M(EPS0))
    return {"Z0": eta / (2 * mpmath.pi * mpmath.sqrt(er)) * mpmath.log(M(D) / M(d)),
            "vf": 1 / mpmath.sqrt(er)}


def ref_fspl(d, f):
    lam = M(scipy.constants.c) / M(f)
    loss = (4 * mpmath.pi * M(d) / lam) ** 2
    return {"loss_db": 10 * mpmath.log10(loss), "loss": loss, "wavelength": lam}


def ref_friis(pt, gt, gr, f, d):
    lam = M(scipy.constants.c) / M(f)
    pr = M(pt) * M(10) ** (M(gt) / 10) * M(10) ** (M(gr) / 10) * (lam / (4 * mpmath.pi * M(d))) ** 2
    return {"Pr_dbm": 10 * mpmath.log10(pr / M("0.001")), "Pr": pr}


def ref_dish(D, f, eta):
    lam = M(scipy.constants.c) / M(f)
    g = M(eta) * (mpmath.pi * M(D) / lam) ** 2
    return {"G_dbi": 10 * mpmath.log10(g), "G": g, "Ae": M(eta) * mpmath.pi * M(D) ** 2 / 4}


def ref_noise(nf, gains):
    F = M(0)
    g = M(1)
    for n, gi in zip(nf, gains):
        fi = M(10) ** (M(n) / 10)
        F += fi if g == 1 and F == 0 else (fi - 1) / g
        g *= M(10) ** (M(gi) / 10)
    return {"nf_db": 10 * mpmath.log10(F), "F": F, "Te": 290 * (F - 1), "gain_db": mpmath.fsum(gains)}


def ref_radar_k(pt, g_db, f, sigma):
    g = M(10) ** (M(g_db) / 10)
    lam = M(C) / M(f)
    return M(pt) * g * g * lam * lam * M(sigma) / (4 * mpmath.pi) ** 3


def ref_radar_pr(pt, g_db, f, sigma, R):
    pr = ref_radar_k(pt, g_db, f, sigma) / M(R) ** 4
    return {"Pr": pr, "Pr_dbm": 10 * mpmath.log10(pr / M("0.001"))}


def ref_radar_range(pt, g_db, f, sigma, pmin):
    return {"Rmax": (ref_radar_k(pt, g_db, f, sigma) / M(pmin)) ** M("0.25")}


def ref_doppler(v, f):
    v, f = M(v), M(f)
    c = M(C)
    return {"fd": f * (c + v) / (c - v) - f, "wavelength": c / f}


# ---- emitting ----

def arg_text(a):
    if a is None:
        return "n"
    if isinstance(a, bool):
        raise TypeError
    if isinstance(a, int):
        return "i:%d" % a
    if isinstance(a, float):
        return "f:" + repr(a)
    return "l:" + ",".join(repr(float(v)) for v in a)


def args_text(args):
    return " ".join(arg_text(a) for a in args)


def fmt_out(v):
    if isinstance(v, int):
        return "i:%d" % v
    return repr(float(v))


lines = []


def emit(key, fn, args, ref=None, rel=1e-13, abs_floor=0.0):
    try:
        got = fn(*args)
    except OverflowError:
        lines.append("error\t%s\t%s\tOverflow" % (key, args_text(args)))
        return
    lines.append("exact\t%s\t%s\t%s" % (key, args_text(args),
                                        " ".join("%s=%s" % (k, fmt_out(v)) for k, v in got.items())))
    if ref is None:
        return
    r = ref(*args)
    parts = []
    for k, v in r.items():
        v = M(v)
        tol = max(abs(v) * rel, abs_floor)
        # the exact value must sit within the tolerance, or the table is wrong
        assert abs(M(got[k]) - v) <= tol, (key, args, k, got[k], v)
        parts.append("%s=%s~%s" % (k, mpmath.nstr(v, 20), mpmath.nstr(tol, 3)))
    lines.append("ref\t%s\t%s\t%s" % (key, args_text(args), " ".join(parts)))


def logu(lo, hi):
    return 10.0 ** rng.uniform(lo, hi)


def uni(lo, hi):
    return rng.uniform(lo, hi)


N = 12  # random cases per body

# sampling
for f, fs in [(7000.0, 10000.0), (0.0, 10000.0), (10000.0, 10000.0), (5000.0, 10000.0),
              (12000.0, 10000.0), (17000.0, 10000.0), (25000.0, 10000.0), (4999.0, 10000.0)]:
    emit("alias_frequency", alias_frequency, [f, fs], ref_alias, abs_floor=1e-9)
for _ in range(N):
    fs = logu(0, 9)
    f = fs * uni(0, 50)
    emit("alias_frequency", alias_frequency, [f, fs], ref_alias, rel=0, abs_floor=fs * 1e-12)
for x in [4000.0] + [logu(-3, 12) for _ in range(N)]:
    emit("nyquist_rate", nyquist_rate, [x], lambda v: {"fs_min": 2 * M(v), "Ts_max": 1 / (2 * M(v))})
for x in [50.0] + [logu(-3, 12) for _ in range(N)]:
    emit("period_from_frequency", period_from_frequency, [x],
         lambda v: {"T": 1 / M(v), "omega": 2 * mpmath.pi * M(v)})
for x in [0.002] + [logu(-12, 3) for _ in range(N)]:
    emit("frequency_from_period", frequency_from_period, [x],
         lambda v: {"f": 1 / M(v), "omega": 2 * mpmath.pi / M(v)})
for x in [10.0] + [logu(-6, 6) for _ in range(N)]:
    emit("sine_rms", sine_rms, [x],
         lambda v: {"Vrms": M(v) / mpmath.sqrt(2), "Vpp": 2 * M(v), "Vavg": 2 * M(v) / mpmath.pi})
for n in [1, 2, 8, 12, 16, 24, 32, 53, 64]:
    emit("quantization_snr", quantization_snr, [n],
         lambda n: {"sqnr_db": 10 * mpmath.log10(M(3) / 2 * M(4) ** n),
                    "dynamic_range_db": 20 * mpmath.log10(M(2) ** n)})
# cancellation that only an exact sum gets right (NumPy's sum gives 0)
emit("signal_statistics", signal_statistics, [[1e16, 1.0, -1e16]], ref_stats_exact)
stat_lists = [[1.0, -2.0, 3.0, 0.0], [-5.0], [0.1, 0.2, 0.3]]
for _ in range(N):
    stat_lists.append([uni(-1, 1) * logu(-3, 3) for _ in range(rng.randint(1, 40))])
for x in stat_lists:
    emit("signal_statistics", signal_statistics, [x], ref_stats, rel=1e-12, abs_floor=1e-12)

# decibels
for p in [2.0, 1.0, 0.001] + [logu(-15, 15) for _ in range(N)]:
    emit("watts_to_dbm", watts_to_dbm, [p],
         lambda p: {"dBm": 10 * mpmath.log10(M(p) * 1000), "dBW": 10 * mpmath.log10(p)}, abs_floor=1e-13)
for x in [30.0, 0.0, -30.0] + [uni(-300, 300) for _ in range(N)]:
    emit("dbm_to_watts", dbm_to_watts, [x],
         lambda x: {"P": M(10) ** (M(x) / 10) / 1000, "dBW": M(x) - 30}, rel=1e-12, abs_floor=1e-13)
for x in [200.0, 1.0, 0.5] + [logu(-30, 30) for _ in range(N)]:
    emit("power_ratio_to_db", power_ratio_to_db, [x], lambda x: {"dB": 10 * mpmath.log10(x)},
         abs_floor=1e-13)
for x in [50.0, 2.0] + [logu(-30, 30) for _ in range(N)]:
    emit("amplitude_ratio_to_db", amplitude_ratio_to_db, [x], lambda x: {"dB": 20 * mpmath.log10(x)},
         abs_floor=1e-13)
for x in [23.0, 0.0, -10.0] + [uni(-300, 300) for _ in range(N)]:
    emit("db_to_power_ratio", db_to_power_ratio, [x], lambda x: {"ratio": M(10) ** (M(x) / 10)},
         rel=1e-12)
for x in [6.0, 20.0, -6.0] + [uni(-600, 600) for _ in range(N)]:
    emit("db_to_amplitude_ratio", db_to_amplitude_ratio, [x], lambda x: {"ratio": M(10) ** (M(x) / 20)},
         rel=1e-12)
emit("db_to_power_ratio", db_to_power_ratio, [4000.0])
emit("db_to_amplitude_ratio", db_to_amplitude_ratio, [6200.0])
emit("dbm_to_watts", dbm_to_watts, [3100.0])
for ps, pn in [(0.002, 1e-05)] + [(logu(-12, 3), logu(-15, 0)) for _ in range(N)]:
    emit("snr_from_powers", snr_from_powers, [ps, pn],
         lambda a, b: {"snr": M(a) / M(b), "snr_db": 10 * mpmath.log10(M(a) / M(b))}, abs_floor=1e-13)
dbm_lists = [[10.0, 10.0], [30.0], [0.0, 0.0, 0.0]]
for _ in range(N):
    dbm_lists.append([uni(-120, 60) for _ in range(rng.randint(1, 20))])
for x in dbm_lists:
    emit("dbm_power_sum", dbm_power_sum, [x], ref_dbm_sum, rel=1e-12, abs_floor=1e-12)
emit("dbm_power_sum", dbm_power_sum, [[10.0, 3100.0]])

# capacity
for b, s in [(3000.0, 30.0), (1.0, 0.0), (1e6, 10.0), (3000.0, -10.0)] + \
        [(logu(0, 9), uni(-30, 60)) for _ in range(N)]:
    emit("shannon_capacity", shannon_capacity, [b, s], ref_capacity, rel=1e-12)
emit("shannon_capacity", shannon_capacity, [1000.0, 3100.0])
for c, b in [(1e7, 2e6), (2e6, 1e6), (1.0, 2.0), (200.0, 1.0)] + \
        [(logu(0, 9), 0) for _ in range(N)]:
    if b == 0:
        b = c / uni(0.001, 30)
    emit("shannon_min_snr", shannon_min_snr, [c, b], ref_min_snr, rel=1e-12, abs_floor=1e-12)

# lines
qw = [(100.0, 50.0, 1e9, 1.0), (100.0, 50.0, 2e9, 1.0), (101.0, 50.0, 1e9, 1.0), (300.0, 75.0, None, 1.0),
      (100.0, 50.0, 1e9, 0.66)]
qw += [(logu(0, 3), logu(0, 3), logu(6, 11), uni(0.5, 1.0)) for _ in range(N)]
for rl, z0, f, vf in qw:
    emit("quarter_wave_transformer", quarter_wave_transformer, [rl, z0, f, vf],
         lambda rl, z0, f, vf: dict([("Zt", mpmath.sqrt(M(rl) * M(z0)))] +
                                    ([("length", M(vf) * C / (4 * M(f)))] if f is not None else [])))
cx = [(0.0035, 0.001, 2.25), (0.0035, 0.002, 2.25), (0.00489, 0.001, 2.25), (0.0035, 0.001, 3.183),
      (0.0035, 0.001, 1.0)]
cx += [(lambda d: (d * uni(1.01, 20), d, uni(1, 12)))(logu(-4, -1)) for _ in range(N)]
for D, d, er in cx:
    emit("coax_impedance", coax_impedance, [D, d, er], ref_coax, abs_floor=1e-13)

# antennas
for d, f in [(100.0, 2.4e9), (1.0, 299792458.0)] + [(logu(0, 7), logu(8, 11)) for _ in range(N)]:
    emit("free_space_path_loss", free_space_path_loss, [d, f], ref_fspl, abs_floor=1e-12)
fr = [(1.0, 10.0, 5.0, 2.4e9, 1000.0)]
fr += [(logu(-3, 3), uni(-10, 50), uni(-10, 50), logu(8, 11), logu(1, 7)) for _ in range(N)]
for pt, gt, gr, f, d in fr:
    emit("friis_received_power", friis_received_power, [pt, gt, gr, f, d], ref_friis, rel=1e-12,
         abs_floor=1e-12)
ds = [(3.0, 1e10, 0.55), (0.0299792458, 1e10, 1.0)]
ds += [(logu(-0.5, 1.5), logu(9.5, 11), uni(0.3, 1.0)) for _ in range(N)]
for D, f, eta in ds:
    emit("dish_antenna_gain", dish_antenna_gain, [D, f, eta], ref_dish, abs_floor=1e-13)

# noise
nc = [([2.0, 6.0, 10.0], [15.0, 20.0, 10.0]), ([3.0], [10.0]), ([0.0, 0.0], [5.0, 7.0]),
      ([3.0, 3.0], [-3.0, 10.0])]
for _ in range(N):
    k = rng.randint(1, 8)
    nc.append(([uni(0, 15) for _ in range(k)], [uni(-10, 40) for _ in range(k)]))
for nf, g in nc:
    emit("noise_figure_cascade", noise_figure_cascade, [nf, g], ref_noise, rel=1e-12, abs_floor=1e-12)

# radar
rp = [(1e6, 40.0, 3e9, 1.0, 100000.0), (1.0, 0.0, 299792458.0, 1.0, 1.0)]
rp += [(logu(0, 7), uni(0, 50), logu(8, 11), logu(-3, 3), logu(2, 6)) for _ in range(N)]
for a in rp:
    emit("radar_received_power", radar_received_power, list(a), ref_radar_pr, rel=1e-12, abs_floor=1e-12)
rm = [(1e6, 40.0, 3e9, 1.0, 1e-13)]
rm += [(logu(0, 7), uni(0, 50), logu(8, 11), logu(-3, 3), logu(-16, -10)) for _ in range(N)]
for a in rm:
    emit("radar_max_range", radar_max_range, list(a), ref_radar_range, rel=1e-12)
dp = [(30.0, 1e10), (-30.0, 1e10), (0.0, 1e10), (29979245.0, 1e10)]
dp += [(uni(-1, 1) * logu(-2, 6), logu(8, 11)) for _ in range(N)]
for v, f in dp:
    emit("radar_doppler", radar_doppler, [v, f], ref_doppler, abs_floor=1e-12)

print("# generated by generate.py; do not edit")
print("\n".join(lines))
