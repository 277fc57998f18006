// quad of sin over [0, pi] as a procedure calls it: the integrand is a
// Function value calling the module's sin, at 53 bits and at 30 digits.
#include <benchmark/benchmark.h>

#include <memory>
#include <span>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/modules/mpmath/mpmath.h"

namespace {

class ModuleSin final : public qv::PyCallable {
 public:
  qv::PyResult<qv::PyValue> call(std::span<const qv::PyValue> args) override {
    return qv::mpmath_call("sin", args);
  }
};

void quad_sin(benchmark::State& state, int dps) {
  const uint64_t previous = qv::mp_precision();
  if (dps > 0) {
    auto r = qv::mp_set_precision("workdps", qv::PyValue::from_int(dps));
    if (!r.ok()) {
      state.SkipWithError("precision");
      return;
    }
  }
  qv::PrecisionGuard restore(previous);
  const qv::PyValue f = qv::function_value(std::make_unique<ModuleSin>());
  const qv::PyValue points = qv::list_from_vec({qv::PyValue::from_int(0), qv::mp_pi()});
  for (auto _ : state) {
    auto r = qv::mp_quad(f, points);
    benchmark::DoNotOptimize(r);
  }
}

void BM_MpQuadSin53Bits(benchmark::State& state) { quad_sin(state, 0); }
BENCHMARK(BM_MpQuadSin53Bits)->Unit(benchmark::kMicrosecond);

void BM_MpQuadSin30Digits(benchmark::State& state) { quad_sin(state, 30); }
BENCHMARK(BM_MpQuadSin30Digits)->Unit(benchmark::kMicrosecond);

}  // namespace
