#!/usr/bin/python3
"""Time SciPy's butter(8) + freqz over 512 points, for comparison with the
zentho_bench figures of butterworth_design and frequency_response.

    /usr/bin/python3 tools/oracle/procedures_filters/scipy_timing.py
"""
import timeit

from scipy import signal


def design_and_response():
    b, a = signal.butter(8, 1000.0, fs=8000.0)
    return signal.freqz(b, a, worN=512, fs=8000.0)


def design():
    return signal.butter(8, 1000.0, fs=8000.0)


b, a = design()


def response():
    return signal.freqz(b, a, worN=512, fs=8000.0)


for name, fn in (("butter", design), ("freqz 512", response), ("butter + freqz", design_and_response)):
    n = 2000
    best = min(timeit.repeat(fn, number=n, repeat=5)) / n
    print(f"{name}: {best * 1e3:.3f} ms")
