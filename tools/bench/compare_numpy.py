#!/usr/bin/python3
"""Times the vector capabilities beside NumPy and SciPy on the same inputs.

Run with Debian's Python, which has python3-numpy and python3-scipy:

    /usr/bin/python3 tools/bench/compare_numpy.py [--bench build/bench/zentho_bench] [--long]

Our side is the VectorSolve benchmarks of zentho_bench (bench/vector_solve_bench.cpp):
solve on the registered model with the samples given as one text, so each
figure holds the reading of the text, the body, its checked re-run, the
residual and the output numbers. The NumPy/SciPy side computes the same
results from the same texts; it is timed twice, with and without reading the
text. Both sides run in this one process tree, one after the other for each
case, so that they meet the same load on the machine.

Each case is timed in rounds (--rounds, default 5), our side and theirs one
after the other in each round, and the fastest round of each side is
compared: this machine's speed varies over seconds, and the fastest round
is the one least disturbed, on either side. The ratio of the medians is
printed beside it.

The signals are built by the same formula on both sides: sample i is
sin(0.37 i + phase) + 0.25 cos(1.3 i), written with its shortest round-trip
text (Python's repr) and joined with ", ".

Goals: dft_spectrum of 4,096 samples within 10x of numpy.fft.fft plus the
reading of the text; linear_convolution of 1,000 x 1,000 within 10x of
numpy.convolve; iir_filter_output over 100,000 samples within 10x of
scipy.signal.lfilter; periodogram of 4,096 samples within 10x of
scipy.signal.periodogram; the direct transform of 1,021 samples under 50 ms
and (with --long) of 65,521 samples under 3 minutes.
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import timeit

import numpy as np
import scipy.signal


def signal_text(n, phase):
    return ", ".join(repr(math.sin(0.37 * i + phase) + 0.25 * math.cos(1.3 * i)) for i in range(n))


def parse(text):
    return np.array(text.split(","), dtype=float)


def seconds_per_call(fn, budget=0.5):
    """Mean time of one call, over repeats that fill about `budget` seconds."""
    fn()
    number = 1
    while True:
        t = timeit.timeit(fn, number=number)
        if t >= 0.2 or number >= 1 << 20:
            break
        number *= 2
    repeats = max(1, int(budget / max(t, 1e-9)))
    total = timeit.timeit(fn, number=number * repeats)
    return total / (number * repeats)


B_IIR = [0.0675, 0.135, 0.0675]
A_IIR = [1.0, -1.143, 0.4128]


def cases(long_run):
    """(benchmark name, label, numpy call on parsed inputs, texts, goal)."""
    t4096 = signal_text(4096, 0.1)
    t1000x, t1000h = signal_text(1000, 0.1), signal_text(1000, 0.7)
    t100k = signal_text(100000, 0.1)
    t1021 = signal_text(1021, 0.1)
    out = [
        ("BM_VectorSolve_DftSpectrum/4096", "dft_spectrum 4096 (FFT)",
         lambda x: np.fft.fft(x), [t4096], ("ratio with reading", 10.0)),
        ("BM_VectorSolve_LinearConvolution/1000", "linear_convolution 1000 x 1000",
         lambda x, h: np.convolve(x, h), [t1000x, t1000h], ("ratio", 10.0)),
        ("BM_VectorSolve_IirFilterOutput/100000", "iir_filter_output 100000",
         lambda x: scipy.signal.lfilter(B_IIR, A_IIR, x), [t100k], ("ratio", 10.0)),
        ("BM_VectorSolve_Periodogram/4096", "periodogram 4096",
         lambda x: scipy.signal.periodogram(x, 8000.0), [t4096], ("ratio", 10.0)),
        ("BM_VectorSolve_DftSpectrum/1021", "dft_spectrum 1021 (direct)",
         lambda x: np.fft.fft(x), [t1021], ("ms", 50.0)),
    ]
    if long_run:
        out.append(("BM_VectorSolve_DftSpectrum/65521", "dft_spectrum 65521 (direct)",
                    lambda x: np.fft.fft(x), [signal_text(65521, 0.1)], ("ms", 180000.0)))
    return out


def run_ours(bench, name, long_run):
    env = dict(os.environ)
    if long_run:
        env["ZENTHO_BENCH_LONG"] = "1"
    # A benchmark with a fixed iteration count has it in its name
    # ("/iterations:1").
    filt = "^" + name + "(/|$)"
    args = [bench, "--benchmark_filter=" + filt, "--benchmark_format=json"]
    if not name.endswith("65521"):
        args.append("--benchmark_min_time=0.5")
    out = subprocess.run(args, check=True, capture_output=True, text=True, env=env).stdout
    data = json.loads(out)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration" and b["name"].startswith(name):
            if "error_occurred" in b:
                raise SystemExit(name + ": " + b.get("error_message", "error"))
            return b["real_time"] * scale[b["time_unit"]]
    raise SystemExit("no result for " + name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bench", default=os.path.join("build", "bench", "zentho_bench"))
    parser.add_argument("--long", action="store_true", help="also the 65,521-sample direct transform")
    parser.add_argument("--rounds", type=int, default=5, help="timing rounds per case (the fastest counts)")
    parser.add_argument("--only", default="", help="only the cases whose label contains this text")
    opts = parser.parse_args()

    print("numpy %s, scipy %s" % (np.__version__, scipy.__version__))
    header = "%-34s %12s %12s %12s %9s %9s %9s  %s" % (
        "case", "ours ms", "numpy ms", "+reading ms", "ratio", "w/ read", "median", "goal")
    print(header)
    print("-" * len(header))
    failed = False
    for name, label, fn, texts, (kind, limit) in cases(opts.long):
        if opts.only not in label:
            continue
        arrays = [parse(t) for t in texts]
        rounds = 1 if name.endswith("65521") else max(1, opts.rounds)
        timings = []  # (ours, theirs, theirs with reading) per round
        for _ in range(rounds):
            theirs = seconds_per_call(lambda: fn(*arrays))
            theirs_read = seconds_per_call(lambda: fn(*[parse(t) for t in texts]))
            timings.append((run_ours(opts.bench, name, opts.long), theirs, theirs_read))
        ours, theirs, theirs_read = (min(t[i] for t in timings) for i in range(3))
        ratio, ratio_read = ours / theirs, ours / theirs_read
        used = 2 if kind == "ratio with reading" else 1
        median = statistics.median(sorted(t[0] / t[used] for t in timings))
        if kind == "ms":
            ok = ours * 1e3 <= limit
            goal = "under %g ms: %s" % (limit, "met" if ok else "NOT MET")
        else:
            value = ratio_read if kind == "ratio with reading" else ratio
            ok = value <= limit
            goal = "%s within %gx: %s" % ("with reading" if kind == "ratio with reading" else "compute",
                                          limit, "met" if ok else "NOT MET")
        failed = failed or not ok
        print("%-34s %12.3f %12.3f %12.3f %9.1f %9.1f %9.1f  %s" % (
            label, ours * 1e3, theirs * 1e3, theirs_read * 1e3, ratio, ratio_read, median, goal))
        sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
