// The desktop services around the engine. run_compute on a worked example
// against solve alone on the same inputs: the difference is what writing
// the request, reading it back, mapping the answer and filling the memo
// cost (goal: under 20 microseconds). answer_question on every
// documented question of the model, once the question index is built
// (goal: under 2 ms each); the counters give the median and the slowest,
// in wall-clock time, which includes the reading thread's start and join.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/spawn_thread.h"
#include "desktop/data/form.h"
#include "desktop/search/question.h"
#include "desktop/search/search.h"
#include "qv_engine/engine/solve/solve.h"
#include "signal_processing/registration/registered_model.h"

namespace {

// A form filled as the worked example fills it: values and units as typed.
struct Example {
  const char* key;
  std::vector<std::pair<const char*, const char*>> values;  // symbol, value text
};

const Example kExamples[] = {
    {"alias_frequency", {{"f", "7000"}, {"fs", "10000"}}},
    {"dft_spectrum", {{"x", "1, 2, 3, 4"}}},
    {"butterworth_design", {{"N", "2"}, {"fc", "1000"}, {"fs", "8000"}, {"btype", "lowpass"}}},
};

desktop::CapabilityForm example_form(const Example& ex) {
  desktop::CapabilityForm form = *desktop::build_form_from(sp::registered_model(), {}, ex.key);
  for (const auto& [symbol, value] : ex.values)
    for (desktop::FormInput& in : form.inputs)
      if (in.symbol == symbol) in.value_text = value;
  return form;
}

// The same inputs as the form sends them.
std::vector<qv::GivenInput> example_inputs(const desktop::CapabilityForm& form) {
  std::vector<qv::GivenInput> out;
  for (const desktop::FormInput& in : form.inputs) {
    if (in.value_text.empty()) continue;
    std::string text = in.value_text;
    if (!in.si_unit.empty() && in.si_unit != "1" && !in.unit_text.empty()) text += " " + in.unit_text;
    out.push_back({in.symbol, qv::InputValue::text(text)});
  }
  return out;
}

void BM_ServicesRunCompute(benchmark::State& state, const Example& ex) {
  const qv::Model& model = sp::registered_model();
  const desktop::CapabilityForm form = example_form(ex);
  if (!desktop::run_compute_on(model, nullptr, form).solved) {
    state.SkipWithError("the example does not solve");
    return;
  }
  for (auto _ : state) {
    desktop::ComputeResult r = desktop::run_compute_on(model, nullptr, form);
    benchmark::DoNotOptimize(r);
  }
}

void BM_ServicesSolveAlone(benchmark::State& state, const Example& ex) {
  const qv::Model& model = sp::registered_model();
  const std::vector<qv::GivenInput> inputs = example_inputs(example_form(ex));
  for (auto _ : state) {
    qv::Answer a = qv::solve(model, ex.key, inputs);
    benchmark::DoNotOptimize(a);
  }
}

struct Registrar {
  Registrar() {
    for (const Example& ex : kExamples) {
      benchmark::RegisterBenchmark((std::string("services/run_compute/") + ex.key).c_str(),
                                   [&ex](benchmark::State& s) { BM_ServicesRunCompute(s, ex); });
      benchmark::RegisterBenchmark((std::string("services/solve_alone/") + ex.key).c_str(),
                                   [&ex](benchmark::State& s) { BM_ServicesSolveAlone(s, ex); });
    }
  }
};
const Registrar registrar;

// Every documented question of the model, each read once per iteration.
void BM_ServicesAnswerDocumentedQuestions(benchmark::State& state) {
  const qv::Model& model = sp::registered_model();
  std::vector<std::string> questions;
  for (const qv::Json& form : model.forms)
    if (const qv::Json* q = form.is_object() ? form.find("q") : nullptr; q != nullptr && q->is_string())
      questions.push_back(q->as_string());
  if (questions.empty()) {
    state.SkipWithError("no documented questions");
    return;
  }
  desktop::answer_question(questions[0]);  // builds the question index
  std::vector<double> ms;
  for (auto _ : state) {
    for (const std::string& q : questions) {
      const auto start = std::chrono::steady_clock::now();
      desktop::QuestionReading r = desktop::answer_question(q);
      benchmark::DoNotOptimize(r);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["questions"] = static_cast<double>(questions.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["slowest_ms"] = ms.back();
}
BENCHMARK(BM_ServicesAnswerDocumentedQuestions)->Unit(benchmark::kMillisecond)->Iterations(5);

// What reading a question on its own thread adds: one thread with the
// workers' stack started and joined.
void BM_ServicesSpawnJoin(benchmark::State& state) {
  for (auto _ : state) {
    desktop::JoinableThread t = desktop::spawn_joinable_thread(desktop::kWorkerStackBytes, [] {});
    t.join();
  }
}
BENCHMARK(BM_ServicesSpawnJoin)->UseRealTime();

// The search box asks on every frame; a repeated text is served by the memo.
void BM_ServicesSearchRepeated(benchmark::State& state) {
  desktop::search_capabilities("alias frequency", 60);
  for (auto _ : state) {
    std::vector<desktop::SearchHit> hits = desktop::search_capabilities("alias frequency", 60);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ServicesSearchRepeated);

}  // namespace
