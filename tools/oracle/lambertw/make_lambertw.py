#!/usr/bin/python3
"""Reference values of the real Lambert W function on both branches, from
SciPy's lambertw. Writes lambertw.txt: one line per case, "branch x w", with
x and w as shortest round-trip float texts."""
import numpy as np
from scipy.special import lambertw

E_INV = -np.exp(-1.0)
lo = E_INV + 0.01

xs0 = set()
xs0.update(np.linspace(lo, 10.0, 401).tolist())
xs0.update((10.0 ** np.linspace(-300, 2, 61)).tolist())
xs0.update((-(10.0 ** np.linspace(-300, np.log10(-lo), 41))).tolist())
xs0.update((10.0 ** np.linspace(1, 307, 41)).tolist())
xs0.update([1.0, 2.0, 3.0, 2.9999999999999996, 0.5, -0.1, -0.3])

xsm = set()
xsm.update(np.linspace(lo, -1e-3, 301).tolist())
xsm.update((-(10.0 ** np.linspace(-300, -3, 61))).tolist())
xsm.update([-0.1, -0.2, -0.3, -0.35])

with open("lambertw.txt", "w") as f:
    for branch, xs in ((0, xs0), (-1, xsm)):
        for x in sorted(xs):
            if x < lo:
                continue
            w = lambertw(x, branch)
            assert abs(w.imag) == 0.0, (branch, x, w)
            f.write("%d %r %r\n" % (branch, float(x), float(w.real)))
