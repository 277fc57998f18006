#!/usr/bin/python3
"""True outputs for the small-value cases of
signal-processing/tests/procedures/small_values_test.cpp, from mpmath.

Run with Debian's /usr/bin/python3 (python3-mpmath):
    /usr/bin/python3 tools/oracle/small_values/generate.py
prints the rows of the test's table of true values; the capabilities'
mathematics is the one of tools/oracle/extreme_tiny/generate.py (700 digits).
Each input is the double its text reads as, so the truth is that of the
inputs the solver actually gets.
"""
import importlib.util
import os

import mpmath
from mpmath import mpf

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "extreme_tiny", os.path.join(HERE, "..", "extreme_tiny", "generate.py"))
truth = importlib.util.module_from_spec(spec)
spec.loader.exec_module(truth)


def d(text):
    """The double a number text reads as, exactly."""
    return mpf(float(text))


def ds(text):
    return [d(v) for v in text.split(",")]


# key, inputs as the test gives them, the truth call, outputs to print.
CASES = [
    ("dc_gain", [("b", "1e-300"), ("a", "1e30")],
     lambda: truth.dc_gain(ds("1e-300"), ds("1e30")), ["gain", "gain_db"]),
    ("frequency_response", [("b", "1e-300"), ("a", "1e30"), ("f", "0 Hz"), ("fs", "8000 Hz")],
     lambda: truth.frequency_response(ds("1e-300"), mpf(0), mpf(8000), ds("1e30")),
     ["magnitude", "magnitude_db", "phase"]),
    ("frequency_response", [("b", "1e-320, 1e-320"), ("a", "1e-320"), ("f", "1000 Hz"), ("fs", "8000 Hz")],
     lambda: truth.frequency_response(ds("1e-320, 1e-320"), mpf(1000), mpf(8000), ds("1e-320")),
     ["magnitude", "magnitude_db", "phase"]),
    ("frequency_response", [("b", "1e-300"), ("a", "1e-320, 1e-320"), ("f", "1000 Hz"), ("fs", "8000 Hz")],
     lambda: truth.frequency_response(ds("1e-300"), mpf(1000), mpf(8000), ds("1e-320, 1e-320")),
     ["magnitude", "magnitude_db", "phase"]),
    ("dbm_power_sum", [("levels", "-3300, -3300")],
     lambda: truth.dbm_power_sum(ds("-3300, -3300")), ["total_dBm", "total_W"]),
    ("dbm_power_sum", [("levels", "-4000, -4000")],
     lambda: truth.dbm_power_sum(ds("-4000, -4000")), ["total_dBm", "total_W"]),
    ("dbm_power_sum", [("levels", "-3000, -3000")],
     lambda: truth.dbm_power_sum(ds("-3000, -3000")), ["total_dBm"]),
    ("dish_antenna_gain", [("D", "3 m"), ("f", "1e10 Hz"), ("eta", "1e-320")],
     lambda: truth.dish_antenna_gain(mpf(3), mpf(1e10), d("1e-320")), ["G_dbi"]),
    ("noise_figure_cascade", [("nf_db", "1e-170, 0"), ("gain_db", "10, 10")],
     lambda: truth.noise_figure_cascade(ds("1e-170, 0"), ds("10, 10")), ["nf_db", "F", "Te"]),
    ("noise_figure_cascade", [("nf_db", "1e-5"), ("gain_db", "0")],
     lambda: truth.noise_figure_cascade(ds("1e-5"), ds("0")), ["nf_db", "F", "Te"]),
    ("noise_figure_cascade", [("nf_db", "1e-320, 1e-320"), ("gain_db", "3, 3")],
     lambda: truth.noise_figure_cascade(ds("1e-320, 1e-320"), ds("3, 3")), ["nf_db", "Te"]),
]


def main():
    for key, inputs, call, outputs in CASES:
        got = call()
        given = ", ".join('{"%s", "%s"}' % pair for pair in inputs)
        for name in outputs:
            value = got[name]
            print('      {"%s", {%s}, "%s", %s},' % (key, given, name, repr(float(value))))


if __name__ == "__main__":
    main()
