// The self-test run: the header, the worker threads, then the table, the
// item lines, the question and formula sections and the verdict.
#include <cxxabi.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "desktop/app/identity.h"
#include "desktop/app/theme.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/selftest/selftest.h"

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

void write_stream(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The processors this process may run on (its affinity), else the online
// ones; 0 when neither is known.
unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::thread::hardware_concurrency();
}

std::vector<std::string> catalog_capability_ids(const ModelEntry& model) {
  std::vector<std::string> ids;
  const IndexModel* row = catalog_row(model.id);
  if (row == nullptr) return ids;
  for (const IndexTopic& topic : row->topics)
    for (const IndexCap& cap : topic.caps) ids.push_back(cap.id);
  return ids;
}

// The first failure of a worker outside its capability boundary.
class WorkerFailure {
 public:
  void note(std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!failed_) text_ = std::move(text);
    failed_ = true;
  }
  // Read after every worker has been joined.
  bool failed() const { return failed_; }
  const std::string& text() const { return text_; }

 private:
  std::mutex lock_;
  bool failed_ = false;
  std::string text_;
};

// The formula section with the program's fonts on a window-less GUI
// context, inside one frame begun with empty input.
MathCounts math_with_fonts(const IndexModel& row, const ModelDescription& description) {
  WindowlessGui gui(ImVec2(1320.0f, 860.0f), false);
  const FontFamilies* fonts = font_families(gui.context());
  return selftest_math_section(row, description, [fonts](const qv::Json& tree, float size) {
    return check_formula_layout(fonts, tree, size).message;
  });
}

}  // namespace

unsigned selftest_thread_count(unsigned processors) {
  if (processors == 0) return 2;
  return processors < kSelftestMaxThreads ? processors : kSelftestMaxThreads;
}

SelftestEnvironment default_selftest_environment() {
  SelftestEnvironment env;
  env.models = model_entries();
  env.title = app_title();
  env.capability_ids = catalog_capability_ids;
  env.build_form = [](std::string_view key) { return build_form(key); };
  env.compute = [](const ModelEntry& model, const CapabilityForm& form) { return run_compute(model, form); };
  env.figures = [](const ModelEntry& model, std::string_view request) {
    return render_figures(model.model, request, false, 1.0f);
  };
  env.catalog_row = catalog_row(kModelId);
  env.description = &load_model_description();
  env.ask = [](std::string_view question) { return answer_question(question); };
  env.spawn = [](std::function<void()> body) { return spawn_joinable_thread(kWorkerStackBytes, std::move(body)); };
  env.threads = selftest_thread_count(available_processors());
  env.verbose = std::getenv(std::string(kSelftestVerboseVariable).c_str()) != nullptr;
  env.out = [](std::string_view text) { write_stream(stdout, text); };
  env.err = [](std::string_view text) { write_stream(stderr, text); };
  return env;
}

int run_selftest() { return run_selftest_with(default_selftest_environment()); }

int run_selftest_with(const SelftestEnvironment& env) {
  const Clock::time_point start = Clock::now();
  const std::vector<std::string_view> model_ids = [&] {
    std::vector<std::string_view> ids;
    for (const ModelEntry& m : env.models) ids.push_back(m.id);
    return ids;
  }();
  env.out(env.title + " " + std::string(kProgramVersion) + " self-test: " + std::to_string(env.models.size()) +
          " models\n");

  // A failure that ends the run before the report says on the error output
  // what stopped it: without the report, nothing else would.
  auto fatal = [&](std::string_view text) {
    if (env.err) env.err(std::string(text) + "\n");
    return 1;
  };

  std::atomic<size_t> next_model{0};
  SelftestReports reports;
  WorkerFailure worker_failure;
  bool all_started = true;
  std::string start_failure(kSelftestThreadFailure);
  auto worker_body = [&] {
    try {
      selftest_worker(env, next_model, reports);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (const std::exception& e) {
      worker_failure.note("the self-test stopped: a self-test worker failed: " + selftest_failure_text(e));
    } catch (...) {
      worker_failure.note("the self-test stopped: a self-test worker failed without a message");
    }
  };
  {
    std::vector<JoinableThread> workers;
    workers.reserve(env.threads);
    for (unsigned i = 0; i < env.threads; ++i) {
      // Starting a thread may also fail by throwing (memory for its body).
      JoinableThread t;
      try {
        t = env.spawn(worker_body);
      } catch (const std::exception& e) {
        start_failure = "the self-test stopped: a self-test thread could not start: " + selftest_failure_text(e);
      }
      if (!t.joinable()) {
        all_started = false;
        break;
      }
      workers.push_back(std::move(t));
    }
    // Every started worker is joined before anything is read or the run
    // ends, also when a later one did not start.
    for (JoinableThread& t : workers) t.join();
  }
  if (!all_started) return fatal(start_failure);
  // A worker that failed outside a capability may have left its report
  // half made: the reports are not read.
  if (worker_failure.failed()) return fatal(worker_failure.text());

  std::vector<SelftestReport>& list = reports.list;
  std::sort(list.begin(), list.end(),
            [](const SelftestReport& a, const SelftestReport& b) { return a.model_index < b.model_index; });
  SelftestTotals totals;
  env.out(selftest_table_header() + selftest_table(list, model_ids, totals));

  // The questions are read through the catalog row's model: when it did not
  // load, they are not read (each reading would load it again).
  std::string_view model_load_failure;
  for (const SelftestReport& r : list)
    if (env.catalog_row != nullptr && r.model_index < model_ids.size() &&
        model_ids[r.model_index] == env.catalog_row->id && !r.model_load_failure.empty())
      model_load_failure = r.model_load_failure;
  const AskCounts ask = selftest_ask_section(env, model_load_failure);
  env.out(selftest_ask_lines(ask));

  MathCounts math;
  if (env.catalog_row != nullptr && env.description != nullptr) {
    if (env.check_formula)
      math = selftest_math_section(*env.catalog_row, *env.description, env.check_formula);
    else
      math = math_with_fonts(*env.catalog_row, *env.description);
  }
  env.out(selftest_math_lines(math));

  const bool passed = selftest_passed(totals, ask, math);
  const double total_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  env.out(selftest_summary_line(env.models.size(), totals, total_seconds, env.threads, passed));
  return passed ? 0 : 1;
}

}  // namespace desktop
