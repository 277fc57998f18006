#!/usr/bin/python3
"""Expected values of the transform, window, periodogram, convolution and
correlation bodies from NumPy and SciPy.

Run with Debian's /usr/bin/python3 (numpy, scipy); writes transforms.txt
beside this script. Format: blocks of
    case <kind> [parameters...]
    <name> <float> <float> ...
    end
Spectra are cleaned as the bodies clean them: a part whose magnitude is not
above 1e-11 times the scale S becomes 0.0.
"""
import math
import os

import numpy as np
from scipy.signal import periodogram
from scipy.signal import windows as sw

rng = np.random.default_rng(20240612)
lines = []


def floats(name, values):
    lines.append(name + " " + " ".join(repr(float(v)) for v in values))


def case(*words):
    lines.append("case " + " ".join(str(w) for w in words))


def end():
    lines.append("end")


def chop(z, scale):
    tol = 1e-11 * scale
    re = np.where(np.abs(z.real) > tol, z.real, 0.0) + 0.0
    im = np.where(np.abs(z.imag) > tol, z.imag, 0.0) + 0.0
    return re, im


def signal(n, kind):
    if kind == "int":
        return rng.integers(-9, 10, n).astype(float)
    if kind == "wide":
        return rng.normal(0.0, 1.0, n) * 10.0 ** rng.integers(-3, 4, n)
    return rng.uniform(-1.0, 1.0, n)


# Whole spectra: powers of two take the FFT, the other lengths the direct sum.
for n, kind in [(1, "uniform"), (2, "int"), (3, "uniform"), (4, "int"), (5, "uniform"),
                (6, "int"), (7, "wide"), (8, "uniform"), (12, "uniform"), (16, "wide"),
                (31, "uniform"), (64, "int"), (100, "uniform"), (128, "wide"),
                (255, "uniform"), (256, "uniform"), (1024, "uniform")]:
    x = signal(n, kind)
    s = math.fsum(abs(v) for v in x)
    re, im = chop(np.fft.fft(x), s)
    case("dft_spectrum")
    floats("x", x)
    floats("real", re)
    floats("imag", im)
    end()

# Single bins, one direct sum each.
for n, k in [(8, 3), (10, 7), (33, 0), (64, 31), (97, 50)]:
    x = signal(n, "uniform")
    s = math.fsum(abs(v) for v in x)
    re, im = chop(np.fft.fft(x)[k:k + 1], s)
    case("dft_bin", k)
    floats("x", x)
    floats("real", re)
    floats("imag", im)
    end()

# Inverse transforms of complex spectra.
for n in [1, 3, 4, 6, 16, 50, 64, 200, 512]:
    re_ = rng.uniform(-5.0, 5.0, n)
    im_ = rng.uniform(-5.0, 5.0, n)
    spectrum = re_ + 1j * im_
    s = math.fsum(abs(v) for v in spectrum) / n
    re, im = chop(np.fft.ifft(spectrum), s)
    case("inverse_dft")
    floats("re_", re_)
    floats("im", im_)
    floats("real", re)
    floats("imag", im)
    end()

# Windows.
makers = {"rectangular": sw.boxcar, "hann": sw.hann, "hamming": sw.hamming,
          "blackman": sw.blackman}
for name, make in makers.items():
    for n in [2, 3, 4, 5, 8, 16, 33, 64, 100, 257]:
        for form in ["symmetric", "periodic"]:
            case("window", name, n, form)
            floats("w", make(n, sym=(form == "symmetric")))
            end()

# Periodograms: mean removed, rectangular window, one-sided density.
for n, fs in [(2, 10.0), (3, 3.0), (8, 8.0), (9, 100.0), (64, 1000.0), (100, 44100.0),
              (256, 2.5), (301, 48000.0)]:
    x = signal(n, "uniform") + 0.25
    f, p = periodogram(x, fs=fs, window="boxcar", detrend="constant",
                       return_onesided=True, scaling="density")
    case("periodogram", repr(fs))
    floats("x", x)
    floats("freqs", f)
    floats("psd", p)
    end()

# Linear and circular convolution, cross-correlation.
for nx, nh in [(1, 1), (1, 5), (5, 1), (3, 7), (16, 16), (50, 13), (128, 200)]:
    x = signal(nx, "wide")
    h = signal(nh, "uniform")
    case("linear_convolution")
    floats("x", x)
    floats("h", h)
    floats("y", np.convolve(x, h))
    end()
    y = signal(nh, "uniform")
    r = np.correlate(x, y, mode="full")
    lags = list(range(-(nh - 1), nx))
    direct = [sum(x[i + lag] * y[i] for i in range(max(0, -lag), min(nh, nx - lag)))
              for lag in lags]
    assert np.allclose(r, direct, rtol=0, atol=1e-9 * (1 + np.abs(r).max()))
    case("cross_correlation")
    floats("x", x)
    floats("y", y)
    floats("r", r)
    end()
for n in [1, 2, 5, 16, 37, 100]:
    x = signal(n, "wide")
    h = signal(n, "uniform")
    full = np.convolve(x, h)
    y = full[:n].copy()
    y[:n - 1] += full[n:]
    case("circular_convolution")
    floats("x", x)
    floats("h", h)
    floats("y", y)
    end()

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "transforms.txt")
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
