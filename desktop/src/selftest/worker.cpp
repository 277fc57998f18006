// The self-test's worker: models claimed one at a time through an atomic
// counter, each capability run inside its own failure boundary, timed and
// classified into the model's report.
#include <cxxabi.h>

#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "desktop/selftest/selftest.h"
#include "qv_engine/fault.h"

namespace desktop {

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report_caught(const SelftestEnvironment& env, std::string_view text) {
  if (!env.verbose || !env.err) return;
  std::string line(text);
  line += '\n';
  env.err(line);
}

// Loads the model's engine model; gives why it did not load, or none (also
// for an entry without an accessor, which has nothing to load).
std::optional<std::string> selftest_model_load_failure(const ModelEntry& model) {
  if (model.model == nullptr) return std::nullopt;
  try {
    (void)model.model();
    return std::nullopt;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::exception& e) {
    return selftest_failure_text(e);
  } catch (...) {
    return std::string("a failure without a message");
  }
}

}  // namespace

std::string selftest_failure_text(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "not enough memory (" + std::string(e.what()) + ")";
  return e.what();
}

CapabilityRun run_capability(const SelftestEnvironment& env, const ModelEntry& model, std::string_view key) {
  CapabilityRun run;
  try {
    std::optional<CapabilityForm> form = env.build_form(key);
    if (!form) {
      run.status = CapabilityRun::Status::NotInData;
      return run;
    }
    run.result = env.compute(model, *form);
    if (run.result.solved) run.figures = env.figures(model, run.result.figures_request);
    run.status = CapabilityRun::Status::Computed;
    return run;
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind through
  } catch (const qv::ProgramFault& e) {
    report_caught(env, e.what());
  } catch (const std::exception& e) {
    report_caught(env, e.what());
  } catch (...) {
    report_caught(env, "a failure without a message");
  }
  // What the failure carried is discarded with whatever was computed.
  return CapabilityRun{};
}

void classify_capability(SelftestReport& report, std::string_view item, const CapabilityRun& run) {
  switch (run.status) {
    case CapabilityRun::Status::Crashed:
      report.crashed.emplace_back(item);
      return;
    case CapabilityRun::Status::NotInData:
      report.not_answered.push_back(std::string(item) + ": not in the model's data");
      return;
    case CapabilityRun::Status::NotRun:
      report.not_answered.push_back(std::string(item) + ": not run: " + run.not_run_reason);
      return;
    case CapabilityRun::Status::Computed:
      break;
  }
  const ComputeResult& r = run.result;
  if (!r.solved) {
    report.not_answered.push_back(std::string(item) + ": " + r.outcome + " " + r.message);
    return;
  }
  ++report.solved;
  if (r.explanation) ++report.explained;
  if (run.figures.empty()) return;
  ++report.capabilities_with_figures;
  for (const FigureImage& f : run.figures) {
    ++report.figures;
    if (!f.image) report.figures_not_drawn.push_back(std::string(item) + "#" + f.slug);
  }
}

void note_capability_time(SelftestReport& report, std::string_view item, double ms) {
  if (ms > report.slowest_ms) {
    report.slowest_ms = ms;
    report.slowest_name = std::string(item);
  }
}

void selftest_worker(const SelftestEnvironment& env, std::atomic<size_t>& next_model, SelftestReports& reports) {
  for (;;) {
    const size_t index = next_model.fetch_add(1);
    if (index >= env.models.size()) return;
    const ModelEntry& model = env.models[index];
    if (env.verbose && env.err) env.err("start " + std::string(model.id) + "\n");

    SelftestReport report;
    report.model_index = index;
    const std::chrono::steady_clock::time_point model_start = std::chrono::steady_clock::now();
    // A model that does not load once is not loaded again for every
    // capability: under a memory limit each attempt would fail the same way,
    // slowly. Its capabilities are listed as not run, with the reason.
    std::optional<CapabilityRun> not_run;
    if (std::optional<std::string> failure = selftest_model_load_failure(model)) {
      if (env.err) env.err("the model " + std::string(model.id) + " did not load: " + *failure + "\n");
      not_run.emplace();
      not_run->status = CapabilityRun::Status::NotRun;
      not_run->not_run_reason = "the model did not load: " + *failure;
      report.model_load_failure = *failure;
    }
    for (const std::string& key : env.capability_ids(model)) {
      ++report.capabilities;
      const std::string item = std::string(model.id) + "/" + key;
      const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
      const CapabilityRun run = not_run ? *not_run : run_capability(env, model, key);
      note_capability_time(report, item, ms_since(start));
      classify_capability(report, item, run);
    }
    report.model_ms = ms_since(model_start);

    std::lock_guard<std::mutex> hold(reports.lock);
    reports.list.push_back(std::move(report));
  }
}

}  // namespace desktop
