// Question reading and figures on the embedded model, as the desktop calls
// them. ask_question on every documented question, once the question index
// is built, and on the longest questions a paste can give;
// figures_for_answer on every procedure's worked example with the
// answer and its cost handed over as the compute worker's memo does (no
// budget, no time figure: the builder's defaults). The counters give the
// median and the slowest in wall-clock milliseconds, the label the slowest
// question or capability. The figures of the slowest worked example
// (mpsk_symbol_error) are measured on their own as well.
//
// The figures measured with the figure clock held give the CPU time the
// figures of an answer need when the 250 ms clock cuts nothing short: the
// worked examples' slowest, and the M-PSK answers over every M at ordinary
// Eb/N0, whose figures once needed several times the clock; and the
// figures of every documented question's answer.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../signal-processing/tests/support/example_call.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/json/json.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/registration/registered_model.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// This thread's CPU time in milliseconds.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Median and slowest of per-item times (each item's own median over the
// iterations), with the slowest item's name.
void report(benchmark::State& state, const std::vector<std::string>& names, std::vector<std::vector<double>> ms) {
  std::vector<std::pair<double, size_t>> each;
  for (size_t i = 0; i < ms.size(); ++i) {
    if (ms[i].empty()) continue;
    std::sort(ms[i].begin(), ms[i].end());
    each.emplace_back(ms[i][ms[i].size() / 2], i);
  }
  if (each.empty()) return;
  std::sort(each.begin(), each.end());
  state.counters["items"] = static_cast<double>(each.size());
  state.counters["median_ms"] = each[each.size() / 2].first;
  state.counters["slowest_ms"] = each.back().first;
  std::string slowest = names[each.back().second];
  if (slowest.size() > 70) slowest = slowest.substr(0, 67) + "...";
  state.SetLabel(slowest);
}

// Asks every question once per iteration, once the question index is
// built, and reports the median and the slowest.
void time_questions(benchmark::State& state, const qv::Model& model, const std::vector<std::string>& questions);

void BM_AskDocumentedQuestions(benchmark::State& state) {
  const qv::Model& model = sp::registered_model();
  std::vector<std::string> questions;
  for (const qv::Json& form : model.forms)
    if (const qv::Json* q = form.is_object() ? form.find("q") : nullptr; q != nullptr && q->is_string())
      questions.push_back(q->as_string());
  if (questions.empty()) {
    state.SkipWithError("no documented questions");
    return;
  }
  time_questions(state, model, questions);
}
BENCHMARK(BM_AskDocumentedQuestions)->Unit(benchmark::kMillisecond)->Iterations(5);

void time_questions(benchmark::State& state, const qv::Model& model, const std::vector<std::string>& questions) {
  benchmark::DoNotOptimize(qv::ask::ask_question(model, questions[0]));  // builds the question index
  std::vector<std::vector<double>> ms(questions.size());
  for (auto _ : state) {
    for (size_t i = 0; i < questions.size(); ++i) {
      const auto start = Clock::now();
      qv::Json a = qv::ask::ask_question(model, questions[i]);
      benchmark::DoNotOptimize(a);
      ms[i].push_back(ms_since(start));
    }
  }
  report(state, questions, std::move(ms));
}

// Run-on values with a name beside each, no comma or "and" between the
// pairs: every way of naming them is weighed. Nine values (the most read
// together) once, and as many such runs as fit under the token limit,
// parted by commas.
void BM_AskRunOnValues(benchmark::State& state) {
  const qv::Model& model = sp::registered_model();
  const std::string run =
      "passband 1 kHz stopband 2 kHz ripple 3 dB attenuation 4 dB cutoff 5 kHz sampling 6 kHz fs 7 kHz f 8 kHz "
      "fp 9 kHz";
  std::string question = "butterworth order";
  for (int64_t i = 0; i < state.range(0); ++i) question += (i == 0 ? " " : ", ") + run;
  benchmark::DoNotOptimize(qv::ask::ask_question(model, "butterworth order"));  // builds the question index
  for (auto _ : state) {
    qv::Json a = qv::ask::ask_question(model, question);
    benchmark::DoNotOptimize(a);
  }
  state.counters["chars"] = static_cast<double>(question.size());
}
BENCHMARK(BM_AskRunOnValues)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// The longest questions read: pasted run-on text of values and names, each
// piece repeated (its number counting 1 to 9) for as long as the question
// stays within the token limit and the character limit. The slowest of
// them is the longest a question can take to read.
void BM_AskLongestQuestions(benchmark::State& state) {
  const qv::Model& model = sp::registered_model();
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"digital ratio ", "load resistance # x "},
      {"digital ratio ", "load # x "},
      {"", "voltage ratio # power ratio # "},
      {"", "power ratio # "},
      {"", "frequency # "},
      {"", "cutoff # kHz sampling # kHz "},
      {"", "# kHz cutoff frequency sampling rate # kHz "},
      {"", "signal power # W noise power # mW "},
      {"", "b [1, #] a [1, -0.#] "},
      {"", "A digital Butterworth lowpass filter has a passband edge of # kHz and a stopband edge of # kHz, a "
           "passband ripple of # dB and a stopband attenuation of # dB, sampled at # kHz; "},
  };
  std::vector<std::string> questions;
  for (const auto& [opening, piece] : shapes) {
    std::string question = opening;
    for (int i = 0;; ++i) {
      // (Built by appending: g++ 12 at -O3 takes a one-character replace
      // for an overlapping copy.)
      std::string next;
      for (const char c : piece) next += c == '#' ? static_cast<char>('1' + i % 9) : c;
      const std::string longer = question + next;
      if (longer.size() > qv::ask::kAskMaxChars ||
          qv::ask::tokenize_question(longer).size() >= qv::ask::kQuestionMaxTokens)
        break;
      question = longer;
    }
    questions.push_back(std::move(question));
  }
  time_questions(state, model, questions);
}
BENCHMARK(BM_AskLongestQuestions)->Unit(benchmark::kMillisecond)->Iterations(5);

// A worked example solved as the compute worker solves it, with its cost.
struct Solved {
  std::string key;
  std::vector<qv::GivenInput> inputs;
  qv::Answer answer;
  uint64_t cost = 0;
};

std::optional<Solved> solved_example(const qv::Procedure& p) {
  std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
  if (!ex) return std::nullopt;
  const uint64_t before = qv::work_budget().count;
  qv::Answer a = qv::solve(sp::registered_model(), ex->key, ex->inputs);
  const uint64_t cost = qv::work_budget().count - before;
  if (a.outcome != qv::Outcome::Solved) return std::nullopt;
  return Solved{ex->key, std::move(ex->inputs), std::move(a), cost};
}

size_t figures_of(const Solved& s) {
  return qv::figures::figures_for_answer(sp::registered_model(), s.key, s.inputs, std::nullopt, std::nullopt,
                                         std::nullopt, qv::figures::CachedAnswer{s.answer, s.cost})
      .size();
}

// Every worked example that solves.
std::vector<Solved> worked_examples() {
  std::vector<Solved> examples;
  for (const qv::Procedure& p : sp::registered_model().procedures)
    if (std::optional<Solved> s = solved_example(p)) examples.push_back(std::move(*s));
  return examples;
}

void BM_FiguresWorkedExamples(benchmark::State& state) {
  const std::vector<Solved> examples = worked_examples();
  if (examples.empty()) {
    state.SkipWithError("no worked example solves");
    return;
  }
  std::vector<std::string> keys;
  for (const Solved& s : examples) keys.push_back(s.key);
  std::vector<std::vector<double>> ms(examples.size());
  size_t figures = 0;
  for (auto _ : state) {
    figures = 0;
    for (size_t i = 0; i < examples.size(); ++i) {
      const auto start = Clock::now();
      figures += figures_of(examples[i]);
      ms[i].push_back(ms_since(start));
    }
  }
  state.counters["figures"] = static_cast<double>(figures);
  report(state, keys, std::move(ms));
}
BENCHMARK(BM_FiguresWorkedExamples)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FiguresOfExample(benchmark::State& state, const char* key) {
  const qv::Procedure* p = sp::registered_model().find_procedure(key);
  std::optional<Solved> s = p != nullptr ? solved_example(*p) : std::nullopt;
  if (!s) {
    state.SkipWithError("the worked example does not solve");
    return;
  }
  size_t figures = 0;
  for (auto _ : state) figures = figures_of(*s);
  state.counters["figures"] = static_cast<double>(figures);
}
BENCHMARK_CAPTURE(BM_FiguresOfExample, mpsk_symbol_error, "mpsk_symbol_error")->Unit(benchmark::kMillisecond);

// The figures of each answer with the clock held, timed in this thread's
// CPU milliseconds: the median and the slowest of the answers (each its own
// median over the iterations), and the slowest answer of each of the five
// slowest capabilities by name.
void cpu_ms_of_figures(benchmark::State& state, const std::vector<Solved>& answers,
                       const std::vector<std::string>& names) {
  if (answers.empty()) {
    state.SkipWithError("no answer solves");
    return;
  }
  const qv::figures::FigureClockHold hold;
  std::vector<std::vector<double>> ms(answers.size());
  size_t figures = 0;
  for (auto _ : state) {
    figures = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
      const double start = thread_cpu_ms();
      figures += figures_of(answers[i]);
      ms[i].push_back(thread_cpu_ms() - start);
    }
  }
  std::vector<std::pair<double, size_t>> each;
  for (size_t i = 0; i < answers.size(); ++i) {
    std::sort(ms[i].begin(), ms[i].end());
    each.emplace_back(ms[i][ms[i].size() / 2], i);
  }
  std::sort(each.begin(), each.end());
  state.counters["answers"] = static_cast<double>(answers.size());
  state.counters["figures"] = static_cast<double>(figures);
  state.counters["median_cpu_ms"] = each[each.size() / 2].first;
  state.counters["slowest_cpu_ms"] = each.back().first;
  std::string label;
  std::vector<std::string> keys;
  for (size_t k = each.size(); k-- > 0 && keys.size() < 5;) {
    const auto& [t, i] = each[k];
    if (std::find(keys.begin(), keys.end(), answers[i].key) != keys.end()) continue;
    keys.push_back(answers[i].key);
    label += (label.empty() ? "" : "; ") + names[i] + " " + std::to_string(static_cast<int>(t + 0.5)) + " ms";
  }
  state.SetLabel(label);
}

// The worked examples' figures with the clock held.
void BM_FiguresWorkedExamplesClockHeld(benchmark::State& state) {
  const std::vector<Solved> examples = worked_examples();
  std::vector<std::string> keys;
  for (const Solved& s : examples) keys.push_back(s.key);
  cpu_ms_of_figures(state, examples, keys);
}
BENCHMARK(BM_FiguresWorkedExamplesClockHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

// The figures of every documented question's reading (its capability and
// inputs) and of the readings its checks vary, with the clock held.
void BM_FiguresDocumentedAnswersClockHeld(benchmark::State& state) {
  std::vector<Solved> answers;
  std::vector<std::string> names;
  auto add = [&](const qv::Json& key, const qv::Json& inputs) {
    if (!key.is_string() || !inputs.is_object()) return;
    const qv::Json request = qv::Json::object({{"key", key}, {"inputs", inputs}});
    std::vector<qv::GivenInput> given = qv::json_request_inputs(request);
    const uint64_t before = qv::work_budget().count;
    qv::Answer a = qv::solve(sp::registered_model(), key.as_string(), given);
    const uint64_t cost = qv::work_budget().count - before;
    if (a.outcome != qv::Outcome::Solved) return;
    names.push_back(key.as_string() + " " + qv::json_write(inputs));
    answers.push_back(Solved{key.as_string(), std::move(given), std::move(a), cost});
  };
  for (const qv::Json& form : sp::registered_model().forms) {
    if (!form.is_object() || form.find("key") == nullptr || form.find("inputs") == nullptr) continue;
    add(*form.find("key"), *form.find("inputs"));
    if (const qv::Json* checks = form.find("checks"); checks != nullptr && checks->is_array())
      for (const qv::Json& c : checks->items())
        if (c.is_object() && c.find("inputs") != nullptr) add(*form.find("key"), *c.find("inputs"));
  }
  cpu_ms_of_figures(state, answers, names);
}
BENCHMARK(BM_FiguresDocumentedAnswersClockHeld)->Unit(benchmark::kMillisecond)->Iterations(1);

// The M-PSK answer's figures with the clock held, at M = range(0) and
// Eb/N0 = range(1) / 10 dB, started from the answer as the desktop's memo
// hands it over. Time is the CPU time of the figures alone.
void BM_FiguresMpskClockHeld(benchmark::State& state) {
  const std::vector<qv::GivenInput> inputs = {
      {"M", qv::InputValue::text(std::to_string(state.range(0)))},
      {"ebn0_db", qv::InputValue::number(static_cast<double>(state.range(1)) / 10.0)}};
  const uint64_t before = qv::work_budget().count;
  qv::Answer a = qv::solve(sp::registered_model(), "mpsk_symbol_error", inputs);
  const uint64_t cost = qv::work_budget().count - before;
  if (a.outcome != qv::Outcome::Solved) {
    state.SkipWithError("the M-PSK answer does not solve");
    return;
  }
  const Solved s{"mpsk_symbol_error", inputs, std::move(a), cost};
  const qv::figures::FigureClockHold hold;
  size_t figures = 0;
  for (auto _ : state) figures = figures_of(s);
  state.counters["figures"] = static_cast<double>(figures);
}
BENCHMARK(BM_FiguresMpskClockHeld)
    ->ArgsProduct({{2, 4, 8, 16, 32, 64}, {-50, 0, 40, 95, 150, 200}})
    ->ArgNames({"M", "ebn0_tenths_db"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
