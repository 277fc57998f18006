#!/usr/bin/python3
"""Time the M-PSK integral and the FM Bessel values in CPython with mpmath
(the same formulas as the bodies), for the benchmark comment."""
import math, timeit, mpmath
def mpsk(M, e):
    g = 10 ** (e / 10); es = g * math.log2(M)
    with mpmath.workdps(30):
        s2 = mpmath.sin(mpmath.pi / M) ** 2
        f = lambda t: mpmath.exp(-es * s2 / mpmath.sin(t) ** 2)
        r = mpmath.quad(f, [0, mpmath.pi / 2, (M - 1) * mpmath.pi / M]) / mpmath.pi
    return float(r)
def fm(df, fmod, n=1):
    beta = df / fmod; K = math.floor(beta + 1 + 1e-9)
    with mpmath.workdps(30):
        js = [float(mpmath.besselj(k, beta)) for k in range(0, K + 1)]
    return js
for name, fn in (("mpsk 2 4dB", lambda: mpsk(2, 4)), ("mpsk 8 10dB", lambda: mpsk(8, 10)), ("fm 5", lambda: fm(75000, 15000))):
    n = 20
    t = min(timeit.repeat(fn, number=n, repeat=3)) / n
    print(name, "%.3f ms per call" % (t * 1e3))
