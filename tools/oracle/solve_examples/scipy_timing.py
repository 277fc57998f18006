#!/usr/bin/python3
"""Times SciPy on the same filter work that bench/solve_examples_bench.cpp
times through solve, for comparison: the 8th-order Butterworth design, its
response at 512 frequencies (freqz's default), and one 512-tap response.
Run with Debian's /usr/bin/python3; prints the median of several timeit runs
in microseconds."""
import statistics
import timeit

import numpy as np
from scipy import signal


def median_us(stmt, number):
    runs = timeit.repeat(stmt, number=number, repeat=7)
    return statistics.median(runs) / number * 1e6


b, a = signal.butter(8, 1000, btype="lowpass", fs=8000)
taps = np.array([1.0 / (k + 1) for k in range(512)])

print("butter N=8: %.1f us" % median_us(lambda: signal.butter(8, 1000, btype="lowpass", fs=8000), 2000))
print("freqz 512 points: %.1f us" % median_us(lambda: signal.freqz(b, a, worN=512, fs=8000), 2000))
print("butter N=8 + freqz 512 points: %.1f us"
      % median_us(lambda: signal.freqz(*signal.butter(8, 1000, btype="lowpass", fs=8000), worN=512, fs=8000), 2000))
print("freqz of 512 taps at one frequency: %.1f us" % median_us(lambda: signal.freqz(taps, 1, worN=[1000.0], fs=8000), 2000))
