#!/usr/bin/python3
"""Time CPython evaluating each body's formula once with math (the same
functions generate.py uses for its exact values), for comparison with the
zentho_bench figures of the bodies.

    /usr/bin/python3 tools/oracle/procedures_basic/cpython_timing.py
"""
import os
import timeit

src = open(os.path.join(os.path.dirname(__file__), "generate.py")).read()
ns = {}
exec(src.split("# ---- textbook references")[0], ns)

examples = [
    ("alias_frequency", (7000.0, 10000.0)), ("nyquist_rate", (4000.0,)),
    ("period_from_frequency", (50.0,)), ("frequency_from_period", (0.002,)),
    ("sine_rms", (10.0,)), ("quantization_snr", (12,)),
    ("signal_statistics", ([1.0, -2.0, 3.0, 0.0],)), ("watts_to_dbm", (2.0,)),
    ("dbm_to_watts", (30.0,)), ("power_ratio_to_db", (200.0,)), ("db_to_power_ratio", (23.0,)),
    ("amplitude_ratio_to_db", (50.0,)), ("db_to_amplitude_ratio", (6.0,)),
    ("snr_from_powers", (0.002, 1e-05)), ("dbm_power_sum", ([10.0, 10.0],)),
    ("shannon_capacity", (3000.0, 30.0)), ("shannon_min_snr", (1e7, 2e6)),
    ("quarter_wave_transformer", (100.0, 50.0, 1e9, 1.0)), ("coax_impedance", (0.0035, 0.001, 2.25)),
    ("free_space_path_loss", (100.0, 2.4e9)), ("friis_received_power", (1.0, 10.0, 5.0, 2.4e9, 1000.0)),
    ("dish_antenna_gain", (3.0, 1e10, 0.55)),
    ("noise_figure_cascade", ([2.0, 6.0, 10.0], [15.0, 20.0, 10.0])),
    ("radar_received_power", (1e6, 40.0, 3e9, 1.0, 100000.0)),
    ("radar_max_range", (1e6, 40.0, 3e9, 1.0, 1e-13)), ("radar_doppler", (30.0, 1e10)),
]
for key, args in examples:
    fn = ns[key]
    n = 200000
    best = min(timeit.repeat(lambda: fn(*args), number=n, repeat=5)) / n
    print("%-26s %7.3f us" % (key, best * 1e6))
