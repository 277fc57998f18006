// The native entry's own costs: finding a procedure by key, a checked run of
// a trivial body (two runs and their residual), and reaching the model.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/registered_model.h"

namespace {

void BM_FindProcEntryAllKeys(benchmark::State& state) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < sp::proc_entry_count(); ++i) keys.emplace_back(sp::proc_entry_at(i).key);
  // One more key is looked up after the table's own, and it counts towards the items below.
  keys.emplace_back("THD");
  for (auto _ : state) {
    for (const std::string& k : keys) benchmark::DoNotOptimize(sp::find_proc_entry(k));
  }
  // Each iteration looks up the whole list, so the reported rate is per key and stays comparable
  // as the table grows.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_FindProcEntryAllKeys);

// Returns a dict of y, the first argument itself, and z, a list of both arguments. It indexes args
// without checking the length, so its entry must declare at least two parameters.
qv::PyResult<qv::PyValue> two_outputs(sp::ProcArgs args) {
  std::vector<qv::DictPair> pairs;
  pairs.emplace_back(qv::value_from_str("y"), args[0]);
  pairs.emplace_back(qv::value_from_str("z"), qv::list_from_vec({args[0], args[1]}));
  return qv::dict_from_pairs(std::move(pairs));
}

void BM_CheckedRunTrivialBody(benchmark::State& state) {
  static const sp::ProcParam params[] = {{"x", sp::Default::Required}, {"a", sp::Default::Float1}};
  const sp::ProcEntry entry{"trivial", two_outputs, params};
  // Only x is given, so a has to come from its declared default.
  const qv::NativeInputs inputs{{"x", qv::ArgValue::number(2.0)}};
  for (auto _ : state) benchmark::DoNotOptimize(sp::dispatch_entry(entry, inputs));
}
BENCHMARK(BM_CheckedRunTrivialBody);

// The model is reached once before timing, which keeps any first-call setup out of the loop.
void BM_RegisteredModelAccess(benchmark::State& state) {
  (void)sp::registered_model();
  for (auto _ : state) benchmark::DoNotOptimize(&sp::registered_model());
}
BENCHMARK(BM_RegisteredModelAccess);

}  // namespace
