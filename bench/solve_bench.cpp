// The overhead of solve on a small model with a trivial native procedure:
// what every figure sweep pays per point. Goal: under 5 microseconds a call.
#include <benchmark/benchmark.h>

#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/runtime/boundary.h"

namespace {

// The function-local static loads the model on the first call and keeps it for the process, so
// both benchmarks share one model. Each fetches it before its loop, which keeps the JSON parsing
// out of the timing.
const qv::Model& bench_model() {
  static const qv::Model m = [] {
    qv::ModelLoad l = qv::load_model(R"DOC({"relations":[],"kinds":{
      "frequency":{"unit":"Hz","dim":["0","0","-1"]}},
      "procedures":[{"key":"alias_frequency","name":"Alias frequency","primary":"f_alias","native":true,
        "structured_example":"solve('alias_frequency', f='7 kHz', fs='10 kHz')",
        "inputs":[{"symbol":"f","kind":"frequency","meaning":"frequency"},
                  {"symbol":"fs","kind":"frequency","meaning":"sampling rate"}],
        "outputs":[{"symbol":"f_alias","kind":"frequency","meaning":"apparent frequency"}]}]})DOC");
    qv::Model model = std::move(l).value();
    // The key argument is unnamed because the model declares a single procedure. The body
    // dereferences both lookups directly, so it depends on solve passing "f" and "fs", each held
    // as a double.
    model.native = [](qv::NativeResult& r, std::string_view, const qv::NativeInputs& in) {
      const double f = std::get<double>(in.find("f")->second.v);
      const double fs = std::get<double>(in.find("fs")->second.v);
      // One subtraction keeps the body's share of the timing small: f = 7000 and fs = 10000 give
      // 3000.
      r = qv::NativeResult::done({qv::NativeOutput{"f_alias", qv::Json::number(qv::json_float_text(fs - f))}}, 0.0);
    };
    return model;
  }();
  return m;
}

void BM_SolveNativeQuantities(benchmark::State& state) {
  const qv::Model& m = bench_model();
  // The prefixed units make each solve read and scale text; comparing with BM_SolveNativeNumbers
  // shows what that costs.
  const std::vector<qv::GivenInput> in = {{"f", qv::InputValue::text("7 kHz")},
                                          {"fs", qv::InputValue::text("10 kHz")}};
  for (auto _ : state) {
    qv::Answer a = qv::solve(m, "alias_frequency", in);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_SolveNativeQuantities);

// A sweep point: plain numbers in the kind's own unit.
void BM_SolveNativeNumbers(benchmark::State& state) {
  const qv::Model& m = bench_model();
  const std::vector<qv::GivenInput> in = {{"f", qv::InputValue::number(7000.0)},
                                          {"fs", qv::InputValue::number(10000.0)}};
  for (auto _ : state) {
    qv::Answer a = qv::solve(m, "alias_frequency", in);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_SolveNativeNumbers);

}  // namespace
