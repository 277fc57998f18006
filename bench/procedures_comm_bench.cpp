// The M-PSK symbol error rate (Craig's integral at 30 digits) and the FM
// spectrum (Bessel functions of integer order), called directly twice per
// iteration as an answer and its checked re-run do. Goal: under 5 ms each.
// For comparison, CPython 3.11 with mpmath evaluating the same integral once
// at 30 digits (tools/oracle/procedures_comm/cpython_timing.py, same
// machine) takes about 6.8 ms for M = 2 at 4 dB and 11 ms for M = 8 at
// 10 dB, and the Bessel values of the beta = 5 spectrum about 0.08 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace {

using qv::PyValue;

PyValue F(double x) { return PyValue::from_float(x); }
PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue S(const char* s) { return qv::value_from_str(s); }

void run_twice(benchmark::State& state, sp::ProcBody body, std::vector<PyValue> args) {
  std::array<PyValue, 3> slots;
  const std::size_t n = args.size();
  for (auto _ : state) {
    for (int run = 0; run < 2; ++run) {
      for (std::size_t i = 0; i < n; ++i) slots[i] = args[i];
      auto r = body(std::span<PyValue>(slots.data(), n));
      if (!r.ok()) state.SkipWithError("the body failed");
      benchmark::DoNotOptimize(r);
    }
  }
}

// The worked example (M = 2 at 4 dB) and the documented 8-PSK question.
BENCHMARK_CAPTURE(run_twice, mpsk_2_at_4dB, &sp::proc_mpsk_symbol_error,
                  std::vector<PyValue>{S("2"), F(4)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_twice, mpsk_8_at_10dB, &sp::proc_mpsk_symbol_error,
                  std::vector<PyValue>{S("8"), F(10)})
    ->Unit(benchmark::kMillisecond);
// The worked example (beta 5, K = 6) and the largest beta (K = 101).
BENCHMARK_CAPTURE(run_twice, fm_beta_5, &sp::proc_fm_spectrum,
                  std::vector<PyValue>{F(75000), F(15000), I(1)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_twice, fm_beta_100, &sp::proc_fm_spectrum,
                  std::vector<PyValue>{F(100), F(1), I(1)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
