// The mpmath module on the procedures' main road: besselj(0, 1.0) and exp at
// 30 digits (103 bits).
#include <benchmark/benchmark.h>

#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/mpmath.h"

namespace {

using namespace qv;

// The working precision outlives this function, so it is saved first and put back after the loop;
// otherwise benchmarks run later would inherit 103 bits. Setting it outside the loop also keeps
// that cost out of the timing.
void BM_MpBesselj0At103Bits(benchmark::State& state) {
  const uint64_t saved = mp_precision();
  mp_restore_precision(103);
  const std::vector<PyValue> args{PyValue::from_int(0), PyValue::from_float(1.0)};
  for (auto _ : state) {
    PyResult<PyValue> r = mpmath_call("besselj", args);
    benchmark::DoNotOptimize(r);
  }
  mp_restore_precision(saved);
}
BENCHMARK(BM_MpBesselj0At103Bits);

void BM_MpExpAt103Bits(benchmark::State& state) {
  // Parsed from decimal text because a double literal would carry only 53 bits; 103 bits are about
  // 31 digits, and the text has 34.
  const BigFloat x = bigfloat_from_decimal("0.7853981633974483096156608458198757", 103);
  for (auto _ : state) {
    BigFloat r = mp_exp(x, 103);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpExpAt103Bits);

// The same through the dispatcher, as an integrand calls it.
void BM_MpDispatchExpAt103Bits(benchmark::State& state) {
  const uint64_t saved = mp_precision();
  mp_restore_precision(103);
  const std::vector<PyValue> args{
      value_from_bigfloat_box(bigfloat_from_decimal("0.7853981633974483096156608458198757", 103))};
  for (auto _ : state) {
    // Same number and precision as BM_MpExpAt103Bits, so the difference between the two times
    // shows what the call by name adds.
    PyResult<PyValue> r = mpmath_call("exp", args);
    benchmark::DoNotOptimize(r);
  }
  mp_restore_precision(saved);
}
BENCHMARK(BM_MpDispatchExpAt103Bits);

// The precision is passed with each call here, so there is no module setting to save or restore.
void BM_MpSinAt103Bits(benchmark::State& state) {
  const BigFloat x = bigfloat_from_decimal("2.3561944901923449288469825374596271", 103);
  for (auto _ : state) {
    BigFloat r = mp_sin(x, 103);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpSinAt103Bits);

}  // namespace
