// The worked example of each sampling, decibel, capacity, line, antenna,
// noise and radar body, called directly (validation, computation, result
// dict). For comparison, Debian's CPython 3.11 evaluating the same formula
// once with math, as a function returning the dict (timeit, same machine,
// tools/oracle/procedures_basic/cpython_timing.py), takes 0.10 us for the
// one-line conversions (nyquist_rate, db_to_power_ratio), 0.15 us for
// alias_frequency, 0.34 us for friis_received_power and
// radar_received_power, 0.72 us for signal_statistics of 4 samples and
// 0.88 us for the three-stage noise_figure_cascade.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace {

using qv::PyValue;

PyValue F(double x) { return PyValue::from_float(x); }
PyValue LF(std::vector<double> v) { return qv::list_from_floats(v); }

void run_body(benchmark::State& state, sp::ProcBody body, std::vector<PyValue> args) {
  std::array<PyValue, 5> slots;
  const std::size_t n = args.size();
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) slots[i] = args[i];
    auto r = body(std::span<PyValue>(slots.data(), n));
    if (!r.ok()) state.SkipWithError("the body failed");
    benchmark::DoNotOptimize(r);
  }
}

#define SP_BODY_BENCH(key, ...) \
  BENCHMARK_CAPTURE(run_body, key, &sp::proc_##key, std::vector<PyValue>{__VA_ARGS__})

SP_BODY_BENCH(alias_frequency, F(7000), F(10000));
SP_BODY_BENCH(nyquist_rate, F(4000));
SP_BODY_BENCH(period_from_frequency, F(50));
SP_BODY_BENCH(frequency_from_period, F(0.002));
SP_BODY_BENCH(sine_rms, F(10));
SP_BODY_BENCH(quantization_snr, PyValue::from_int(12));
SP_BODY_BENCH(signal_statistics, LF({1, -2, 3, 0}));
SP_BODY_BENCH(watts_to_dbm, F(2));
SP_BODY_BENCH(dbm_to_watts, F(30));
SP_BODY_BENCH(power_ratio_to_db, F(200));
SP_BODY_BENCH(db_to_power_ratio, F(23));
SP_BODY_BENCH(amplitude_ratio_to_db, F(50));
SP_BODY_BENCH(db_to_amplitude_ratio, F(6));
SP_BODY_BENCH(snr_from_powers, F(0.002), F(1e-05));
SP_BODY_BENCH(dbm_power_sum, LF({10, 10}));
SP_BODY_BENCH(shannon_capacity, F(3000), F(30));
SP_BODY_BENCH(shannon_min_snr, F(1e7), F(2e6));
SP_BODY_BENCH(quarter_wave_transformer, F(100), F(50), F(1e9), F(1.0));
SP_BODY_BENCH(coax_impedance, F(0.0035), F(0.001), F(2.25));
SP_BODY_BENCH(free_space_path_loss, F(100), F(2.4e9));
SP_BODY_BENCH(friis_received_power, F(1), F(10), F(5), F(2.4e9), F(1000));
SP_BODY_BENCH(dish_antenna_gain, F(3), F(1e10), F(0.55));
SP_BODY_BENCH(noise_figure_cascade, LF({2, 6, 10}), LF({15, 20, 10}));
SP_BODY_BENCH(radar_received_power, F(1e6), F(40), F(3e9), F(1), F(100000));
SP_BODY_BENCH(radar_max_range, F(1e6), F(40), F(3e9), F(1), F(1e-13));
SP_BODY_BENCH(radar_doppler, F(30), F(1e10));

}  // namespace
