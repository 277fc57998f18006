// solve of each procedure's worked example, as a caller runs it: reading the
// quantity texts in their units, coercing the inputs, the body, the checked
// re-run and the answer. One benchmark per key (solve/<key>); an example that
// does not solve reports an error state.
// Besides: the 8th-order Butterworth design and a 512-point sweep of the
// frequency response of that design (512 solves, one per frequency, as
// when the response is drawn), and one response of a 512-tap filter.
// For comparison, SciPy on the same machine (tools/oracle/solve_examples/
// scipy_timing.py) takes about 0.1 ms for butter(8, ...), 0.06 ms for freqz
// at 512 points and 0.18 ms for both together.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../signal-processing/tests/support/example_call.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/runtime/boundary.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/registered_model.h"

namespace {

using qv::GivenInput;
using qv::InputValue;

void solve_each(benchmark::State& state, const std::string& key, const std::vector<GivenInput>& inputs) {
  const qv::Model& m = sp::registered_model();
  qv::Answer first = qv::solve(m, key, inputs);
  if (first.outcome != qv::Outcome::Solved) {
    const std::string why(qv::outcome_text(first.outcome));
    state.SkipWithError(("example does not solve: " + why + " " + first.message).c_str());
    return;
  }
  for (auto _ : state) {
    qv::Answer a = qv::solve(m, key, inputs);
    benchmark::DoNotOptimize(a);
  }
}

// The worked example of the procedure, read from the model when it runs.
void solve_example(benchmark::State& state, const std::string& key) {
  const qv::Procedure* p = sp::registered_model().find_procedure(key);
  std::optional<sp_test::ExampleCall> ex;
  if (p != nullptr) ex = sp_test::read_example_call(p->structured_example);
  if (!ex) {
    state.SkipWithError("no readable worked example");
    return;
  }
  solve_each(state, ex->key, ex->inputs);
}

// One benchmark for every key of the native table (all 74), registered
// before main from the table alone.
struct Registrar {
  Registrar() {
    for (size_t i = 0; i < sp::proc_entry_count(); ++i) {
      const std::string key(sp::proc_entry_at(i).key);
      benchmark::RegisterBenchmark(("solve/" + key).c_str(),
                                   [key](benchmark::State& s) { solve_example(s, key); });
    }
  }
};
const Registrar registrar;

std::vector<GivenInput> butterworth8() {
  return {{"N", InputValue::integer(8)},
          {"fc", InputValue::text("1000 Hz")},
          {"fs", InputValue::text("8000 Hz")},
          {"btype", InputValue::text("lowpass")}};
}

void BM_solve_butterworth_design_N8(benchmark::State& state) { solve_each(state, "butterworth_design", butterworth8()); }
BENCHMARK(BM_solve_butterworth_design_N8);

// 512 solves of frequency_response at k * fs / 1024, k = 0 .. 511, for the
// 8th-order design's coefficients; the time is per sweep.
void BM_solve_frequency_response_sweep512(benchmark::State& state) {
  const qv::Model& m = sp::registered_model();
  qv::Answer design = qv::solve(m, "butterworth_design", butterworth8());
  if (design.outcome != qv::Outcome::Solved || design.values.size() < 2) {
    state.SkipWithError("the design does not solve");
    return;
  }
  std::vector<std::vector<GivenInput>> calls;
  for (int k = 0; k < 512; ++k) {
    calls.push_back({{"b", InputValue::json(design.values[0].value)},
                     {"f", InputValue::number(8000.0 * k / 1024.0)},
                     {"fs", InputValue::number(8000.0)},
                     {"a", InputValue::json(design.values[1].value)}});
  }
  qv::Answer check = qv::solve(m, "frequency_response", calls[100]);
  if (check.outcome != qv::Outcome::Solved) {
    state.SkipWithError(("the response does not solve: " + check.message).c_str());
    return;
  }
  for (auto _ : state) {
    for (const std::vector<GivenInput>& call : calls) {
      qv::Answer a = qv::solve(m, "frequency_response", call);
      benchmark::DoNotOptimize(a);
    }
  }
}
BENCHMARK(BM_solve_frequency_response_sweep512)->Unit(benchmark::kMicrosecond);

// One solve of frequency_response for a 512-tap FIR filter (b given as text).
void BM_solve_frequency_response_taps512(benchmark::State& state) {
  std::string taps;
  for (int k = 0; k < 512; ++k) {
    if (k > 0) taps += ", ";
    taps += qv::json_float_text(1.0 / (k + 1));
  }
  solve_each(state, "frequency_response",
             {{"b", InputValue::text(taps)}, {"f", InputValue::text("1 kHz")}, {"fs", InputValue::text("8 kHz")}});
}
BENCHMARK(BM_solve_frequency_response_taps512)->Unit(benchmark::kMicrosecond);

}  // namespace
