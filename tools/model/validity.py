"""Whether a procedure accepts the inputs of a documented question.

A sketch of each procedure's input checks (the conditions that turn an input
into INVALID_INPUT), used to keep every answerable question and every check
answerable. check() gives None when the inputs are accepted, else a reason.
"""
import cmath
import math
from fractions import Fraction

UNITS = {
    "Hz": 1.0, "kHz": 1e3, "MHz": 1e6, "GHz": 1e9,
    "s": 1.0, "ms": 1e-3, "us": 1e-6,
    "W": 1.0, "mW": 1e-3, "uW": 1e-6, "MW": 1e6,
    "m": 1.0, "mm": 1e-3, "cm": 1e-2, "km": 1e3,
    "ohm": 1.0, "V": 1.0, "m/s": 1.0, "m^2": 1.0,
}
C = 299792458.0


def si(v):
    if isinstance(v, str):
        number, _, unit = v.partition(" ")
        if unit in UNITS and ", " not in v:
            return float(number) * UNITS[unit]
    return v


def vec(v):
    return [float(x) for x in v.split(", ")]


def poly(c, w):
    return sum(ck * cmath.exp(-1j * w * k) for k, ck in enumerate(c))


def order_ok(i, digital):
    fp, fstop, rp, a = si(i["fp"]), si(i["fstop"]), i["Rp"], i["As"]
    if not (fp > 0 and fstop > 0 and 0 < rp < a and fp != fstop):
        return "edges or attenuations out of range"
    if digital and max(fp, fstop) >= si(i["fs"]) / 2:
        return "edges not below fs/2"
    return None


def filter_at(i):
    b = vec(i["b"])
    a = vec(i["a"]) if "a" in i else [1.0]
    f, fs = si(i["f"]), si(i["fs"])
    if not (fs > 0 and 0 <= f <= fs / 2):
        return "frequency outside 0 .. fs/2"
    w = 2 * math.pi * f / fs
    if abs(poly(a, w)) < 1e-6:
        return "pole on the unit circle"
    return None


def group_delay_ok(i):
    r = filter_at(i)
    if r:
        return r
    w = 2 * math.pi * si(i["f"]) / si(i["fs"])
    if abs(poly(vec(i["b"]), w)) < 1e-6:
        return "zero on the unit circle"
    return None


def pos(*xs):
    return None if all(x > 0 for x in xs) else "a value must be positive"


def check(key, i):
    g = {k: si(v) for k, v in i.items()}
    if key == "alias_frequency":
        return None if g["f"] >= 0 and g["fs"] > 0 else "f < 0 or fs <= 0"
    if key == "am_modulation_index":
        return None if 0 <= g["Vmin"] < g["Vmax"] else "need 0 <= Vmin < Vmax"
    if key == "am_power":
        return None if g["Pc"] > 0 and 0 < g["m"] <= 1 else "need 0 < m <= 1"
    if key in ("amplitude_ratio_to_db", "power_ratio_to_db"):
        return pos(g["ratio"])
    if key == "bin_frequency":
        return None if g["N"] >= 2 and 0 <= g["k"] <= g["N"] // 2 and g["fs"] > 0 else "k out of range"
    if key == "butterworth_design":
        return None if 1 <= g["N"] <= 8 and 0 < g["fc"] < g["fs"] / 2 else "N or fc out of range"
    if key == "butterworth_magnitude":
        return None if 1 <= g["N"] <= 30 and g["fc"] > 0 and g["f"] >= 0 else "out of range"
    if key in ("butterworth_order_analog", "chebyshev1_order_analog"):
        return order_ok(i, False)
    if key == "butterworth_order_digital":
        return order_ok(i, True)
    if key in ("circular_convolution", "haar_idwt"):
        a, b = list(i.values())
        return None if len(vec(a)) == len(vec(b)) else "lengths differ"
    if key == "coax_impedance":
        return None if 0 < g["d"] < g["D"] and g.get("er", 1.0) >= 1 else "need d < D, er >= 1"
    if key == "dc_gain":
        return None if abs(sum(vec(i.get("a", "1")))) > 1e-12 else "sum of a is 0"
    if key == "dft_bin":
        return None if 0 <= g["k"] < len(vec(i["x"])) else "k out of range"
    if key == "dish_antenna_gain":
        return None if 0 < g["eta"] <= 1 and g["D"] >= C / g["f"] else "eta or D out of range"
    if key in ("exponential_pulse_spectrum", "rect_pulse_spectrum"):
        ok = g["A"] > 0 if key.startswith("exp") else g["A"] != 0
        return None if ok and g["tau"] > 0 and g["f"] >= 0 else "out of range"
    if key == "fir_window_design":
        return None if 1 <= g["N"] <= 10001 and 0 < g["fc"] < g["fs"] / 2 else "fc not below fs/2"
    if key == "fm_spectrum":
        return None if g["df"] / g["fm"] <= 100 and 0 <= g.get("n", 1) <= 100 else "beta > 100"
    if key == "fourier_series_harmonic":
        return None if g["A"] > 0 and 1 <= g["n"] <= 1000 else "out of range"
    if key == "free_space_path_loss":
        return None if g["d"] >= C / g["f"] else "d below one wavelength"
    if key in ("frequency_from_period",):
        return pos(g["T"])
    if key in ("period_from_frequency",):
        return pos(g["f"])
    if key == "frequency_resolution":
        return None if g["N"] >= 2 and g["fs"] > 0 else "out of range"
    if key == "frequency_response":
        return filter_at(i)
    if key == "group_delay":
        return group_delay_ok(i)
    if key == "haar_dwt":
        n = len(vec(i["x"]))
        levels = g.get("levels", 1)
        return None if n >= 2 and n & (n - 1) == 0 and 1 <= levels <= n.bit_length() - 1 else "bad length or levels"
    if key in ("iir_filter_output", "impulse_response", "step_response"):
        return None if vec(i["a"])[0] != 0 and g.get("n", 1) >= 1 else "a[0] is 0"
    if key == "input_impedance":
        return None if g["RL"] > 0 and g["Z0"] > 0 and g["length"] >= 0 else "out of range"
    if key == "inverse_dft":
        return None if "im" not in i or len(vec(i["im"])) == len(vec(i["re_"])) else "lengths differ"
    if key == "moving_average":
        return None if g["M"] >= 1 else "M below 1"
    if key == "noise_figure_cascade":
        return None if len(vec(i["nf_db"])) == len(vec(i["gain_db"])) else "lengths differ"
    if key == "notch_filter_design":
        if not (0 < g["f0"] < g["fs"] / 2 and g["Q"] > 0):
            return "f0 not below fs/2"
        # On the values as written: each double's repr read exactly.
        f0, q, fs = (Fraction(repr(float(g[k]))) for k in ("f0", "Q", "fs"))
        return None if 2 * f0 < q * fs else "f0/Q not below fs/2"
    if key == "nyquist_rate":
        return pos(g["fmax"])
    if key == "periodogram":
        return None if len(vec(i["x"])) >= 2 and g["fs"] > 0 else "out of range"
    if key == "poles_zeros":
        b, a = vec(i["b"]), vec(i["a"])
        return None if a[0] != 0 and any(b) and len(a) <= 5 and len(b) <= 5 else "a[0] is 0 or b is 0"
    if key == "quantization_snr":
        return None if 1 <= g["bits"] <= 64 else "bits out of range"
    if key == "quarter_wave_transformer":
        return pos(g["RL"], g["Z0"], g.get("f", 1.0))
    if key in ("radar_max_range", "radar_received_power"):
        return pos(*[v for k, v in g.items() if k != "G_db"])
    if key == "radar_doppler":
        return None if abs(g["v"]) < C and g["f"] > 0 else "out of range"
    if key == "reflection_coefficient":
        return pos(g["RL"], g["Z0"])
    if key == "reflection_from_vswr":
        return None if g["vswr"] >= 1 else "VSWR below 1"
    if key == "vswr_from_reflection":
        return None if 0 <= g["gamma"] < 1 else "|Gamma| not below 1"
    if key == "second_order_poles":
        return None if g["a2"] != 0 else "a2 is 0"
    if key == "shannon_capacity":
        return pos(g["B"])
    if key == "shannon_min_snr":
        return None if g["C"] > 0 and g["B"] > 0 and g["C"] / g["B"] <= 200 else "C/B above 200"
    if key == "sine_rms":
        return pos(g["Vp"])
    if key == "snr_from_powers":
        return pos(g["Ps"], g["Pn"])
    if key == "thd":
        v = vec(i["V"])
        return None if len(v) >= 2 and v[0] > 0 and min(v) >= 0 else "V1 not above 0"
    if key == "watts_to_dbm":
        return pos(g["P"])
    if key == "window_coefficients":
        return None if g["N"] >= 2 else "N below 2"
    if key == "window_mainlobe_width":
        return None if g["N"] >= 8 and g.get("fs", 1.0) > 0 else "N below 8"
    if key == "friis_received_power":
        return pos(g["Pt"], g["f"], g["d"])
    return None
