#!/usr/bin/python3
"""Reference designs and responses for the filter bodies, from SciPy and NumPy.

Writes filters.txt: blocks of
    case <kind> [word]
    <name> <numbers...>
    end
with numbers in Python's repr. Run with Debian's /usr/bin/python3 (scipy).
"""
import math
import os

import numpy as np
from scipy import signal

rng = np.random.RandomState(20240514)
out = []


def case(kind, *words, **data):
    out.append(" ".join(["case", kind] + [str(w) for w in words]))
    for name, values in data.items():
        if np.isscalar(values):
            values = [values]
        out.append(" ".join([name] + [repr(float(v)) for v in values]))
    out.append("end")


# Digital Butterworth designs.
for n in range(1, 9):
    for fc, fs in ((1000.0, 8000.0), (300.0, 44100.0), (3500.0, 8000.0), (12.5, 100.0)):
        for btype in ("lowpass", "highpass"):
            b, a = signal.butter(n, fc, btype=btype, fs=fs)
            case("butter", btype, N=n, fc=fc, fs=fs, b=b, a=a)

# Responses of random stable filters at random frequencies up to fs/2.
for trial in range(40):
    nb = rng.randint(1, 7)
    b = np.round(rng.uniform(-2, 2, nb), 6)
    if trial % 3 == 0:
        a = None
    else:
        # Poles inside the unit circle, so A has no zero on it.
        poles = rng.uniform(0.1, 0.85, rng.randint(1, 4)) * np.exp(1j * rng.uniform(-3, 3, 1))
        poles = np.concatenate([poles, np.conj(poles)])
        a = np.real(np.poly(poles))
    fs = float(rng.choice([1000.0, 8000.0, 44100.0]))
    f = float(np.round(rng.uniform(0, fs / 2), 3)) if trial % 7 else fs / 2 * (trial % 2)
    den = [1.0] if a is None else a
    _, h = signal.freqz(b, den, worN=[f], fs=fs)
    h = h[0]
    _, gd = signal.group_delay((b, den), w=[f], fs=fs)
    data = dict(b=b, f=f, fs=fs, magnitude=abs(h), phase=math.atan2(h.imag, h.real),
                samples=gd[0])
    if a is not None:
        data["a"] = a
    case("response", **data)

# FIR window designs (symmetric windows, scaled to unit DC gain).
names = {"rectangular": "boxcar", "hann": "hann", "hamming": "hamming", "blackman": "blackman"}
for window, scipy_name in names.items():
    for n in (3, 4, 5, 6, 11, 32, 51):
        for fc, fs in ((1000.0, 8000.0), (150.0, 1000.0)):
            h = signal.firwin(n, fc, window=scipy_name, fs=fs)
            case("firwin", window, N=n, fc=fc, fs=fs, h=h)

# Notch designs.
for f0, q, fs in ((60.0, 30.0, 1000.0), (50.0, 5.0, 8000.0), (3000.0, 2.0, 8000.0),
                  (440.0, 100.0, 44100.0), (1.0, 0.7, 10.0)):
    b, a = signal.iirnotch(f0, q, fs=fs)
    case("notch", f0=f0, Q=q, fs=fs, b=b, a=a)

# First-order low-pass by the bilinear transform, without pre-warping.
for fc, fs in ((1000.0, 8000.0), (10.0, 1000.0), (5000.0, 8000.0), (123.4, 44100.0)):
    wc = 2 * math.pi * fc
    b, a = signal.bilinear([wc], [1.0, wc], fs=fs)
    case("bilinear", fc=fc, fs=fs, b=b, a=a)

# Minimum orders.
for fp, fstop, rp, as_ in ((1000.0, 2000.0, 1.0, 40.0), (2000.0, 1000.0, 1.0, 40.0),
                           (1000.0, 1100.0, 0.5, 60.0), (3000.0, 500.0, 3.0, 20.0),
                           (100.0, 10000.0, 0.1, 100.0)):
    n, _ = signal.buttord(2 * math.pi * fp, 2 * math.pi * fstop, rp, as_, analog=True)
    case("buttord_analog", fp=fp, fstop=fstop, Rp=rp, As=as_, order=n)
    n, _ = signal.cheb1ord(2 * math.pi * fp, 2 * math.pi * fstop, rp, as_, analog=True)
    case("cheb1ord_analog", fp=fp, fstop=fstop, Rp=rp, As=as_, order=n)
    for fs in (10000.0, 44100.0):
        if max(fp, fstop) < fs / 2:
            n, _ = signal.buttord(fp, fstop, rp, as_, fs=fs)
            case("buttord_digital", fp=fp, fstop=fstop, fs=fs, Rp=rp, As=as_, order=n)

# Analog Butterworth magnitude.
for n, fc, f in ((4, 1000.0, 2000.0), (3, 10000.0, 30000.0), (1, 50.0, 7.0), (30, 1000.0, 1100.0),
                 (8, 1.0, 3.5)):
    # The zero-pole form stays accurate at high orders, where the expanded
    # polynomials of freqs lose digits.
    z, p, k = signal.butter(n, 2 * math.pi * fc, analog=True, output="zpk")
    _, h = signal.freqs_zpk(z, p, k, worN=[2 * math.pi * f])
    case("butter_magnitude", N=n, fc=fc, f=f, magnitude=abs(h[0]))

# Time-domain outputs.
for trial in range(12):
    b = np.round(rng.uniform(-1, 1, rng.randint(1, 6)), 4)
    poles = rng.uniform(0.2, 0.9, rng.randint(0, 3))
    a = np.real(np.poly(poles)) if len(poles) else np.array([1.0])
    x = np.round(rng.uniform(-5, 5, rng.randint(1, 60)), 3)
    case("lfilter", b=b, a=a, x=x, y=signal.lfilter(b, a, x))
for n in (1, 7, 40):
    b, a = signal.butter(3, 0.2)
    x = np.zeros(n)
    x[0] = 1.0
    case("impulse", b=b, a=a, n=n, y=signal.lfilter(b, a, x))
    case("step", b=b, a=a, n=n, y=signal.lfilter(b, a, np.ones(n)))
for m in (1, 3, 8):
    x = np.round(rng.uniform(-5, 5, 25), 3)
    case("moving_average", x=x, M=m, y=signal.lfilter(np.ones(m) / m, [1.0], x))

# Roots of numerators and denominators with simple roots (padded as the body pads).
for trial in range(30):
    deg = rng.randint(1, 5)
    coeffs = np.round(rng.uniform(-3, 3, deg + 1), 3)
    if coeffs[0] == 0:
        coeffs[0] = 1.0
    roots = np.roots(coeffs)
    gaps = [abs(r - s) for i, r in enumerate(roots) for s in roots[i + 1:]]
    if gaps and min(gaps) < 1e-3:
        continue
    case("roots", c=coeffs, re=roots.real, im=roots.imag)

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "filters.txt")
with open(path, "w") as fh:
    fh.write("\n".join(out) + "\n")
print(path, len([l for l in out if l.startswith("case")]), "cases")
