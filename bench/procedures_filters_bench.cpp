// The Butterworth design of order 8 and the frequency response over 512
// points, through the bodies, each run twice as the checked run does. For
// comparison, SciPy's butter(8, ...) + freqz(b, a, worN=512) on the same
// machine (tools/oracle/procedures_filters/scipy_timing.py) take 0.18 ms
// (butter 0.10 ms, freqz 0.06 ms); here the design pair takes about 26 us
// and the 1024 response calls about 5.7 ms. The poles of denominators of
// degree 4 are measured where the first search's roots pass their check on
// the wide exponent range and where they are found again there (a triple
// pole, coefficients spanning 1e20).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace {

using qv::PyValue;

PyValue F(double x) { return PyValue::from_float(x); }

qv::PyResult<PyValue> run(sp::ProcBody body, std::array<PyValue, 4> args) {
  return body(std::span<PyValue>(args.data(), args.size()));
}

void BM_ButterworthDesignOrder8(benchmark::State& state) {
  for (auto _ : state) {
    for (int twice = 0; twice < 2; ++twice) {
      auto r = run(sp::proc_butterworth_design,
                   {PyValue::from_int(8), F(1000), F(8000), qv::value_from_str("lowpass")});
      if (!r.ok()) state.SkipWithError("the body failed");
      benchmark::DoNotOptimize(r);
    }
  }
}
BENCHMARK(BM_ButterworthDesignOrder8)->Unit(benchmark::kMicrosecond);

void BM_FrequencyResponse512Points(benchmark::State& state) {
  auto design = run(sp::proc_butterworth_design,
                    {PyValue::from_int(8), F(1000), F(8000), qv::value_from_str("lowpass")});
  if (!design.ok()) {
    state.SkipWithError("the design failed");
    return;
  }
  const PyValue b = qv::py_getitem(design.value(), qv::value_from_str("b")).value();
  const PyValue a = qv::py_getitem(design.value(), qv::value_from_str("a")).value();
  for (auto _ : state) {
    for (int k = 0; k < 512; ++k) {
      const double f = 4000.0 * k / 512;
      for (int twice = 0; twice < 2; ++twice) {
        auto r = run(sp::proc_frequency_response,
                     {qv::value_clone(b), F(f), F(8000), qv::value_clone(a)});
        if (!r.ok()) state.SkipWithError("the body failed");
        benchmark::DoNotOptimize(r);
      }
    }
  }
}
BENCHMARK(BM_FrequencyResponse512Points)->Unit(benchmark::kMillisecond);

PyValue float_list(std::vector<double> xs) {
  std::vector<PyValue> v;
  for (double x : xs) v.push_back(F(x));
  return qv::list_from_vec(std::move(v));
}

void BM_PolesZeros(benchmark::State& state, std::vector<double> a) {
  for (auto _ : state) {
    std::array<PyValue, 2> args{float_list({1.0}), float_list(a)};
    auto r = sp::proc_poles_zeros(std::span<PyValue>(args.data(), args.size()));
    if (!r.ok()) {
      state.SkipWithError("the body failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(BM_PolesZeros, checked_quartic, std::vector<double>{1, -1.2, 0.8, -0.3, 0.05})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PolesZeros, triple_pole, std::vector<double>{1.0, -2.7, 2.43, -0.729})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PolesZeros, spread_1e20, std::vector<double>{1e-20, 1.0, 2.0, 3.0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
