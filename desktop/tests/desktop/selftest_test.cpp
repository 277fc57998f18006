// The self-test over injected capabilities and services: classification,
// failure boundaries, threads, verdict and the exact report lines.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/selftest/selftest.h"
#include "math_fixture.h"
#include "qv_engine/fault.h"

namespace desktop {
namespace selftest_test {
namespace {

// The static is built once, on the first call, and lives for the rest of the program, so the
// returned reference stays valid and concurrent first calls from worker threads do not race.
const qv::Model& empty_model() {
  static const qv::Model model{};
  return model;
}

// A single entry, so however many workers a test asks for, only one of them ever finds a model to
// run.
const ModelEntry kEntries[] = {{kModelId, &empty_model, ""}};

// A model whose loading fails for want of memory, counting the attempts.
std::atomic<int> g_model_load_attempts{0};
// The count goes up before the throw, so an attempt is recorded although no model is ever
// returned.
const qv::Model& unloadable_model() {
  ++g_model_load_attempts;
  throw std::bad_alloc();
}

// The id is the same as in kEntries, so the report lines carry the same signal_processing prefix
// and the fixture's catalog row still matches. Only the loader differs.
const ModelEntry kUnloadableEntries[] = {{kModelId, &unloadable_model, ""}};

// With explained false the explanation keeps its default, which the classification counts as
// solved but not explained. Unlike unsolved_result this also sets a figures request, and the run
// calls the figures hook only for results of this kind.
ComputeResult solved_result(bool explained = true) {
  ComputeResult r;
  r.outcome = "SOLVED";
  r.solved = true;
  r.figures_request = "{}";
  if (explained) r.explanation = "because";
  return r;
}

// The solved flag stays at its default. The report joins both texts with a space, so
// "INVALID_INPUT" and "f must be positive." become "INVALID_INPUT f must be positive."
ComputeResult unsolved_result(std::string outcome, std::string message) {
  ComputeResult r;
  r.outcome = std::move(outcome);
  r.message = std::move(message);
  return r;
}

// A null image is what marks a figure as not drawn. A default FigurePixels is enough for a drawn
// one, because the counting looks at whether there is an image and not at its content.
FigureImage figure(std::string slug, bool drawn) {
  FigureImage f;
  f.slug = std::move(slug);
  if (drawn) f.image = std::make_shared<const FigurePixels>();
  return f;
}

// Splits at each newline. A final newline adds no empty last element, so back() is the last
// printed line, but blank lines in the middle are kept: "a\n\nb\n" gives "a", "" and "b". Empty
// text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // For a last line without a newline, end becomes the text size and start then moves one past
    // it, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Searching backwards from position 0 can only match at the very start of a line, so a prefix that
// turns up later in the text is not counted.
size_t count_prefixed(const std::vector<std::string>& lines, std::string_view prefix) {
  size_t n = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

// What one injected capability computes (or throws) and which figures it has.
struct Behaviour {
  // By default a capability is solved and explained and has no figures, so add("x") alone
  // describes one that passes.
  std::function<ComputeResult()> compute = [] { return solved_result(); };
  std::vector<FigureImage> figures;
};

// A whole run over a catalog of capabilities whose behaviour each test
// chooses: what compute gives (or throws) and which figures it has.
class SelftestRun : public ::testing::Test {
 protected:
  // The hooks capture this and the environment points at the fixture's own members. Whatever a
  // test adds or replaces after SetUp is therefore seen by the run without wiring it again.
  void SetUp() override {
    row_.id = std::string(kModelId);
    row_.display = "Signal Processing";
    description_.id = std::string(kModelId);
    env_.models = kEntries;
    env_.title = "ZENTHO Signal Processing";
    // The ids come from the catalog row and not from behaviour_, so a capability without a
    // behaviour is still visited and must be reported.
    env_.capability_ids = [this](const ModelEntry&) {
      std::vector<std::string> ids;
      for (const IndexTopic& t : row_.topics)
        for (const IndexCap& c : t.caps) ids.push_back(c.id);
      return ids;
    };
    // A key without a behaviour yields no form, which the run reports as "not in the model's data"
    // without calling compute.
    env_.build_form = [this](std::string_view key) -> std::optional<CapabilityForm> {
      if (!behaviour_.contains(std::string(key))) return std::nullopt;
      CapabilityForm form;
      form.key = std::string(key);
      return form;
    };
    env_.compute = [this](const ModelEntry&, const CapabilityForm& form) {
      // Counted before the behaviour runs, so a compute that throws is included in the total.
      ++computed_;
      // This is a plain string written on a worker thread. It relies on there being one model,
      // whose capabilities are computed one after another by a single worker.
      last_key_ = form.key;
      return behaviour_.at(form.key).compute();
    };
    // The hook is not told which capability the figures are for. It relies on being called after
    // the compute of the same capability and before the next one, so that last_key_ still names
    // it.
    env_.figures = [this](const ModelEntry&, std::string_view) {
      ++figure_calls_;
      return behaviour_.at(last_key_).figures;
    };
    env_.catalog_row = &row_;
    env_.description = &description_;
    // No question is ever read here, so in the fixture's runs the ASK line shows the number of
    // questions with zero read.
    env_.ask = [](std::string_view) {
      return QuestionReading{QuestionReading::NotRead{"not read", {}}};
    };
    // An empty optional means the formula passed. A text would be the reason for its failure.
    env_.check_formula = [](const qv::Json&, float) -> std::optional<std::string> { return std::nullopt; };
    // Counts attempts, including those for threads that will find no model left, and then starts a
    // real thread, so these tests exercise actual concurrency.
    env_.spawn = [this](std::function<void()> body) {
      ++spawned_;
      return spawn_joinable_thread(kWorkerStackBytes, std::move(body));
    };
    env_.threads = 2;
    // Both output hooks share one lock because they may be called from more than one thread. They
    // append, so the text of successive runs adds up unless a test clears it.
    env_.out = [this](std::string_view t) {
      std::lock_guard<std::mutex> hold(lock_);
      out_ += t;
    };
    env_.err = [this](std::string_view t) {
      std::lock_guard<std::mutex> hold(lock_);
      err_ += t;
    };
  }

  // A capability in the catalog (and, with a behaviour, in the model).
  void add(const std::string& key, std::optional<Behaviour> b = Behaviour{}) {
    // The first call creates the only topic and later calls append to it, so the catalog order,
    // and with it the order of the report's items, is the order of the add calls.
    if (row_.topics.empty()) row_.topics.push_back(IndexTopic{"Topic", {}});
    row_.topics.back().caps.push_back(IndexCap{key, key, "procedure"});
    // Passing nullopt leaves the key in the catalog but unknown to build_form.
    if (b) behaviour_[key] = std::move(*b);
    CapData data;
    // Every added capability gets a question that is not empty, so it also counts as one of the
    // ASK line's example questions.
    data.question = "question of " + key;
    description_.caps[key] = std::move(data);
  }

  // Splits everything in out_ since it was last cleared. A test that runs more than once must
  // empty out_ and err_ itself, or the earlier lines are still there.
  int run() {
    const int code = run_selftest_with(env_);
    lines_ = lines_of(out_);
    return code;
  }

  // The SUMMARY line is printed last. With no output at all this is empty, so a search in it fails
  // cleanly instead of reading past the end.
  std::string summary() const { return lines_.empty() ? "" : lines_.back(); }

  IndexModel row_;
  ModelDescription description_;
  SelftestEnvironment env_;
  std::map<std::string, Behaviour> behaviour_;
  std::string last_key_;  // the figures hook serves the last computed form
  // These are atomic because the hooks may change them on worker threads while the test reads them
  // on its own.
  std::atomic<int> computed_{0};
  std::atomic<int> figure_calls_{0};
  std::atomic<int> spawned_{0};
  std::mutex lock_;
  std::string out_, err_;
  std::vector<std::string> lines_;
};

TEST_F(SelftestRun, AllSolvedPassesWithEveryLineInOrder) {
  // Alpha has two figures and an explanation, beta is solved with neither. The row must therefore
  // show 2 capabilities, 2 solved, 2 figures and 1 explained.
  add("alpha", Behaviour{[] { return solved_result(); }, {figure("sweep", true), figure("bars", true)}});
  add("beta", Behaviour{[] { return solved_result(false); }, {}});
  env_.threads = 3;
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(lines_.size(), 6u) << out_;
  EXPECT_EQ(lines_[0], "ZENTHO Signal Processing 1.2.0 self-test: 1 models");
  EXPECT_EQ(lines_[1], "model                       caps  solved  figures  explain        ms");
  // Only the first 59 characters are fixed: 26 for the id, then columns of 5, 7, 8 and 8, each
  // after a space, which makes 58, and the space before the time. The time itself varies from run
  // to run.
  EXPECT_EQ(lines_[2].substr(0, 59), "signal_processing              2       2        2        1 ");
  // The widths add up to 68, so the measured time must have been padded to its 9 characters.
  EXPECT_EQ(lines_[2].size(), 26u + 1 + 5 + 1 + 7 + 1 + 8 + 1 + 8 + 1 + 9);
  EXPECT_EQ(lines_[3], "ASK example_questions=2 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)");
  EXPECT_EQ(lines_[4],
            "MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 conditions_with_typeset_math=0 failed=0");
  const std::string s = summary();
  // The slowest capability and the total time depend on the machine, so the line is checked up to
  // "slowest=" and its end is searched for separately.
  EXPECT_EQ(s.rfind("SUMMARY models=1 capabilities=2 solved=2 not_answered=0 crashed=0 figures=2 "
                    "(capabilities with figures 1) figures_not_drawn=0 explained=1 slowest=",
                    0),
            0u)
      << s;
  EXPECT_NE(s.find(" threads=3 => PASS"), std::string::npos) << s;
  // Every thread is started although only one finds a model.
  EXPECT_EQ(spawned_.load(), 3);
  EXPECT_EQ(err_, "");
}

TEST_F(SelftestRun, NoCapabilityTestedIsAFailure) {
  // The catalog has no capability for the model: nothing was tested, which
  // must not read as a pass.
  EXPECT_EQ(run(), 1);
  // Zero solved out of zero looks complete and no failure list has an entry, so the verdict has to
  // check for an empty run on its own.
  EXPECT_NE(summary().find("capabilities=0 solved=0 "), std::string::npos) << summary();
  EXPECT_NE(summary().find("=> FAIL"), std::string::npos) << summary();
}

// The three failures cover a ProgramFault, a standard exception and a thrown int, which has no
// message at all. The working capabilities stand between and after them, so a worker that gave up
// after a crash would leave some uncomputed.
TEST_F(SelftestRun, CrashesAreCaughtCountedAndListedAndTheWorkerGoesOn) {
  add("fault", Behaviour{[]() -> ComputeResult { throw qv::ProgramFault("borrow conflict"); }, {}});
  add("ok1");
  add("error", Behaviour{[]() -> ComputeResult { throw std::runtime_error("out of range"); }, {}});
  add("other", Behaviour{[]() -> ComputeResult { throw 42; }, {}});
  add("ok2");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(computed_.load(), 5);
  const std::vector<std::string> crashed = {"  crashed: signal_processing/fault", "  crashed: signal_processing/error",
                                            "  crashed: signal_processing/other"};
  EXPECT_EQ(std::vector<std::string>(lines_.begin() + 3, lines_.begin() + 6), crashed) << out_;
  EXPECT_NE(summary().find("capabilities=5 solved=2 not_answered=0 crashed=3 "), std::string::npos) << summary();
  EXPECT_NE(summary().find("=> FAIL"), std::string::npos);
  // Not verbose: what the failures carried is printed nowhere.
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_.find("borrow conflict"), std::string::npos);
}

TEST_F(SelftestRun, VerboseRunNamesTheModelAndPrintsCaughtFailures) {
  add("fault", Behaviour{[]() -> ComputeResult { throw qv::ProgramFault("borrow conflict"); }, {}});
  env_.verbose = true;
  env_.threads = 4;
  EXPECT_EQ(run(), 1);
  // Four threads but one start line: a worker that finds no model prints nothing. The start line
  // comes before the failure's text.
  EXPECT_EQ(err_, "start signal_processing\nborrow conflict\n");
}

TEST_F(SelftestRun, NotAnsweredCapabilitiesAndUndrawnFigures) {
  add("missing", std::nullopt);  // in the catalog, unknown to the form builder
  // The undrawn figure here must not appear in the report, because figures are not asked for when
  // the result is unsolved.
  add("invalid", Behaviour{[] { return unsolved_result("INVALID_INPUT", "f must be positive."); },
                           {figure("never", false)}});
  add("drawn", Behaviour{[] { return solved_result(); }, {figure("a", true), figure("b", false), figure("c", false)}});
  add("plain", Behaviour{[] { return solved_result(); }, {}});
  EXPECT_EQ(run(), 1);
  // Items are grouped by kind and not by capability: first what was not answered, then the undrawn
  // figures, each named as capability#slug.
  const std::vector<std::string> items = {
      "  not answered: signal_processing/missing: not in the model's data",
      "  not answered: signal_processing/invalid: INVALID_INPUT f must be positive.",
      "  figure not drawn: signal_processing/drawn#b",
      "  figure not drawn: signal_processing/drawn#c",
  };
  EXPECT_EQ(std::vector<std::string>(lines_.begin() + 3, lines_.begin() + 7), items) << out_;
  // An unsolved result requests no figures; the ASK and MATH lines still follow.
  EXPECT_EQ(figure_calls_.load(), 2);
  EXPECT_EQ(lines_[7].rfind("ASK ", 0), 0u);
  EXPECT_EQ(lines_[8].rfind("MATH ", 0), 0u);
  // The figure count of 3 includes the two that were not drawn. Only "drawn" has figures, while
  // "drawn" and "plain" are both solved and explained.
  EXPECT_NE(summary().find("capabilities=4 solved=2 not_answered=2 crashed=0 figures=3 "
                           "(capabilities with figures 1) figures_not_drawn=2 explained=2 "),
            std::string::npos)
      << summary();
}

// The second of four starts fails, once in a quiet and once in a verbose run, and the outcome must
// differ only in the start line on the error output.
TEST_F(SelftestRun, ThreadThatDoesNotStartEndsTheRunAfterTheStartedOnes) {
  add("alpha");
  for (bool verbose : {false, true}) {
    env_.verbose = verbose;
    env_.threads = 4;
    env_.spawn = [this](std::function<void()> body) {
      // A default JoinableThread, which owns no thread, is how spawn reports a failed start
      // without throwing.
      if (++spawned_ == 2) return JoinableThread{};
      return spawn_joinable_thread(kWorkerStackBytes, std::move(body));
    };
    // The output hooks append and the spawn hook fails on a count of exactly 2, so texts and
    // counters must start afresh for the second pass.
    out_.clear();
    err_.clear();
    spawned_ = 0;
    computed_ = 0;
    EXPECT_EQ(run(), 1);
    // The title is printed before the workers start. Once a start has failed there is no table,
    // ASK, MATH or SUMMARY line.
    EXPECT_EQ(out_, "ZENTHO Signal Processing 1.2.0 self-test: 1 models\n");
    // The run stops at the failed second start and does not try the third and fourth.
    EXPECT_EQ(spawned_.load(), 2);
    // The thread that did start finished its model before the run ended.
    EXPECT_EQ(computed_.load(), 1);
    // What stopped the run is said, verbose or not.
    const std::string why = std::string(kSelftestThreadFailure) + "\n";
    // The started worker is waited for before the reason is written, so its start line comes
    // first.
    EXPECT_EQ(err_, verbose ? "start signal_processing\n" + why : why);
    EXPECT_NE(why.find("could not start"), std::string::npos);
  }
}

TEST_F(SelftestRun, ThreadStartThatThrowsEndsTheRunSayingWhy) {
  add("alpha");
  env_.threads = 3;
  env_.spawn = [this](std::function<void()> body) {
    // Here the start fails with an exception instead of an empty thread. The run ends in the same
    // way, but the message also gives the exception's reason.
    if (++spawned_ == 2) throw std::bad_alloc();
    return spawn_joinable_thread(kWorkerStackBytes, std::move(body));
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out_, "ZENTHO Signal Processing 1.2.0 self-test: 1 models\n");
  EXPECT_EQ(spawned_.load(), 2);
  EXPECT_EQ(computed_.load(), 1);
  EXPECT_EQ(err_, "the self-test stopped: a self-test thread could not start: not enough memory (std::bad_alloc)\n");
}

// Listing the capabilities happens outside the handling of a single capability. An exception there
// is not counted as one crash but ends the whole run, with its text on the error output.
TEST_F(SelftestRun, WorkerFailureOutsideACapabilityEndsTheRunSayingWhy) {
  add("alpha");
  env_.capability_ids = [](const ModelEntry&) -> std::vector<std::string> {
    throw std::runtime_error("catalog gone");
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(out_, "ZENTHO Signal Processing 1.2.0 self-test: 1 models\n");
  EXPECT_EQ(err_, "the self-test stopped: a self-test worker failed: catalog gone\n");
}

TEST_F(SelftestRun, ModelThatDoesNotLoadIsTriedOnceAndItsCapabilitiesListedAsNotRun) {
  add("alpha");
  add("beta");
  add("gamma");
  // The catalog row still lists three capabilities, so each of them must be accounted for although
  // no model is available.
  env_.models = kUnloadableEntries;
  env_.threads = 2;
  int asked = 0;
  env_.ask = [&asked](std::string_view) {
    ++asked;
    return QuestionReading{QuestionReading::NotRead{"not read", {}}};
  };
  // The counter is global and outlives the fixture, so it is reset before the attempts are
  // counted.
  g_model_load_attempts = 0;
  EXPECT_EQ(run(), 1);
  // One attempt must serve all three capabilities and the questions. A loader called once per use
  // would give a higher count.
  EXPECT_EQ(g_model_load_attempts.load(), 1);
  EXPECT_EQ(computed_.load(), 0);
  // The questions, read through the same model, are not read either.
  EXPECT_EQ(asked, 0);
  ASSERT_GE(lines_.size(), 8u) << out_;
  EXPECT_EQ(lines_[6], "  questions not read: the model did not load: not enough memory (std::bad_alloc)");
  // The questions still count as examples although none was asked, so a failed load shows as 0
  // read out of 3 and not as an empty section.
  EXPECT_EQ(lines_[7].rfind("ASK example_questions=3 read_as_own_capability=0 ", 0), 0u) << lines_[7];
  const std::string reason = ": not run: the model did not load: not enough memory (std::bad_alloc)";
  const std::vector<std::string> items = {"  not answered: signal_processing/alpha" + reason,
                                          "  not answered: signal_processing/beta" + reason,
                                          "  not answered: signal_processing/gamma" + reason};
  ASSERT_GE(lines_.size(), 6u) << out_;
  EXPECT_EQ(std::vector<std::string>(lines_.begin() + 3, lines_.begin() + 6), items) << out_;
  EXPECT_NE(summary().find("capabilities=3 solved=0 not_answered=3 crashed=0 "), std::string::npos) << summary();
  EXPECT_NE(summary().find("=> FAIL"), std::string::npos) << summary();
  // Said once on the error output, also when the run is not verbose.
  EXPECT_EQ(err_, "the model signal_processing did not load: not enough memory (std::bad_alloc)\n");
}

// An empty catalog still prints the title and the summary, and fails for the same reason as a run
// without capabilities.
TEST_F(SelftestRun, NoModelsIsAFailure) {
  env_.models = {};
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(lines_[0], "ZENTHO Signal Processing 1.2.0 self-test: 0 models");
  EXPECT_NE(summary().find("models=0 capabilities=0 "), std::string::npos);
}

TEST(SelftestThreads, CountIsCappedAtEightAndTwoWhenUnknown) {
  // Zero stands for an unknown processor count and gives 2. Other counts are used as they are up
  // to 8, so 7 stays 7 and 16 becomes 8.
  const std::pair<unsigned, unsigned> cases[] = {{0, 2}, {1, 1}, {2, 2}, {7, 7}, {8, 8}, {16, 8}, {4096, 8}};
  for (auto [processors, threads] : cases) EXPECT_EQ(selftest_thread_count(processors), threads) << processors;
}

// Each case classifies one finished run into an empty report and checks every counter and list, so
// an entry that lands in the wrong list fails as well as a missing one.
TEST(SelftestClassify, OneCapabilityAddsToTheReport) {
  struct Case {
    std::string name;
    CapabilityRun run;
    uint64_t solved, explained, with_figures, figures;
    std::vector<std::string> not_answered, crashed, not_drawn;
  };
  // Wraps a result as a finished computation. The other three statuses below carry no result and
  // are built by hand.
  auto computed = [](ComputeResult r, std::vector<FigureImage> f = {}) {
    CapabilityRun run;
    run.status = CapabilityRun::Status::Computed;
    run.result = std::move(r);
    run.figures = std::move(f);
    return run;
  };
  CapabilityRun crashed;
  crashed.status = CapabilityRun::Status::Crashed;
  CapabilityRun missing;
  missing.status = CapabilityRun::Status::NotInData;
  CapabilityRun not_run;
  not_run.status = CapabilityRun::Status::NotRun;
  // The report puts "not run: " in front of this text, so the reason itself must not repeat it.
  not_run.not_run_reason = "the model did not load: broken";
  const std::vector<Case> cases = {
      {"crashed", crashed, 0, 0, 0, 0, {}, {"m/k"}, {}},
      {"missing", missing, 0, 0, 0, 0, {"m/k: not in the model's data"}, {}, {}},
      {"not run", not_run, 0, 0, 0, 0, {"m/k: not run: the model did not load: broken"}, {}, {}},
      {"no solution", computed(unsolved_result("NO_SOLUTION", "No real root.")), 0, 0, 0, 0,
       {"m/k: NO_SOLUTION No real root."}, {}, {}},
      {"solved bare", computed(solved_result(false)), 1, 0, 0, 0, {}, {}, {}},
      {"solved explained", computed(solved_result(true)), 1, 1, 0, 0, {}, {}, {}},
      {"solved with figures", computed(solved_result(), {figure("x", true), figure("y", false)}), 1, 1, 1, 2, {},
       {}, {"m/k#y"}},
  };
  for (const Case& c : cases) {
    // A fresh report for each case keeps the counts from adding up across the table.
    SelftestReport r;
    classify_capability(r, "m/k", c.run);
    EXPECT_EQ(r.capabilities, 0u) << c.name;  // counted by the worker before the run
    EXPECT_EQ(r.solved, c.solved) << c.name;
    EXPECT_EQ(r.explained, c.explained) << c.name;
    EXPECT_EQ(r.capabilities_with_figures, c.with_figures) << c.name;
    EXPECT_EQ(r.figures, c.figures) << c.name;
    EXPECT_EQ(r.not_answered, c.not_answered) << c.name;
    EXPECT_EQ(r.crashed, c.crashed) << c.name;
    EXPECT_EQ(r.figures_not_drawn, c.not_drawn) << c.name;
  }
}

TEST(SelftestClassify, SlowestKeepsTheEarlierOfEqualTimes) {
  SelftestReport r;
  note_capability_time(r, "m/a", 0.0);
  EXPECT_EQ(r.slowest_name, "");  // not strictly above the start value
  note_capability_time(r, "m/b", 12.5);
  // An equal time does not replace the holder, so m/b stays. The smaller 3.0 leaves it too, and
  // only 12.500001 takes over.
  note_capability_time(r, "m/c", 12.5);
  note_capability_time(r, "m/d", 3.0);
  EXPECT_EQ(r.slowest_name, "m/b");
  EXPECT_EQ(r.slowest_ms, 12.5);
  note_capability_time(r, "m/e", 12.500001);
  EXPECT_EQ(r.slowest_name, "m/e");

  // The run keeps the earlier report's slowest on a tie as well.
  SelftestReport first, second;
  // The model index ties a report to its place in ids, which supplies the name printed in its row.
  first.model_index = 0;
  second.model_index = 1;
  note_capability_time(first, "a/x", 7.0);
  note_capability_time(second, "b/y", 7.0);
  SelftestTotals totals;
  const std::string_view ids[] = {"a", "b"};
  const SelftestReport reports[] = {first, second};
  // The table also fills the totals, going through the reports in order. With both at 7.0 ms the
  // first one, a/x, is kept.
  selftest_table(reports, ids, totals);
  EXPECT_EQ(totals.slowest_name, "a/x");
}

TEST(SelftestReportText, TableRowWidthsAndWholeMilliseconds) {
  struct Case {
    std::string id;
    uint64_t caps, solved, figures, explained;
    double ms;
    std::string line;
  };
  // Milliseconds are rounded to whole numbers with exact ties going to even: 0.5 gives 0, 1.5
  // gives 2, and 2.5000001 is past the tie and gives 3. 999999999.6 rounds up to ten digits, one
  // more than its column, and so makes the line longer.
  const std::vector<Case> cases = {
      {"signal_processing", 74, 74, 180, 73, 1234.4,
       "signal_processing             74      74      180       73      1234"},
      {"m", 0, 0, 0, 0, 0.4, "m                              0       0        0        0         0"},
      {"m", 1, 1, 1, 1, 0.5, "m                              1       1        1        1         0"},
      {"m", 1, 1, 1, 1, 1.5, "m                              1       1        1        1         2"},
      {"m", 1, 1, 1, 1, 2.5000001, "m                              1       1        1        1         3"},
      {"m", 1, 1, 1, 1, 999999999.6, "m                              1       1        1        1 1000000000"},
      // Minimum widths: longer values are printed whole.
      {"a_model_id_longer_than_the_column", 123456, 12345678, 123456789, 1, 7.0,
       "a_model_id_longer_than_the_column 123456 12345678 123456789        1         7"},
  };
  for (const Case& c : cases) {
    SelftestReport r;
    r.capabilities = c.caps;
    r.solved = c.solved;
    r.figures = c.figures;
    r.explained = c.explained;
    r.model_ms = c.ms;
    const std::string_view ids[] = {c.id};
    SelftestTotals totals;
    // A report without items yields exactly one row. The title and the column heads are not part
    // of this text.
    EXPECT_EQ(selftest_table(std::span<const SelftestReport>(&r, 1), ids, totals), c.line + "\n") << c.ms;
  }
}

// Forty-five items of each kind exceed the limit of 40 for unanswered capabilities and undrawn
// figures. Crashes have no such limit here, and the closing lines must still give the full
// numbers.
TEST(SelftestReportText, ItemLinesAreCappedButCountedWhole) {
  SelftestReport r;
  for (int i = 0; i < 45; ++i) {
    r.not_answered.push_back("m/n" + std::to_string(i) + ": INVALID_INPUT x");
    r.crashed.push_back("m/c" + std::to_string(i));
    r.figures_not_drawn.push_back("m/f" + std::to_string(i) + "#s");
  }
  r.capabilities = 135;
  const std::string_view ids[] = {"m"};
  SelftestTotals totals;
  const std::vector<std::string> lines =
      lines_of(selftest_table(std::span<const SelftestReport>(&r, 1), ids, totals));
  EXPECT_EQ(count_prefixed(lines, "  not answered: "), 40u);
  EXPECT_EQ(count_prefixed(lines, "  crashed: "), 45u);
  EXPECT_EQ(count_prefixed(lines, "  figure not drawn: "), 40u);
  EXPECT_EQ(lines[1], "  not answered: m/n0: INVALID_INPUT x");
  EXPECT_EQ(lines[40], "  not answered: m/n39: INVALID_INPUT x");
  EXPECT_EQ(lines[41], "  crashed: m/c0");
  // The totals filled by the table keep whole lists, which is why the summary can say 45 where
  // only 40 were printed.
  const std::string summary = selftest_summary_line(1, totals, 2.25, 8, false);
  EXPECT_NE(summary.find(" not_answered=45 crashed=45 "), std::string::npos) << summary;
  EXPECT_NE(summary.find(" figures_not_drawn=45 "), std::string::npos) << summary;

  MathCounts math;
  math.formulas = 30;
  for (int i = 0; i < 25; ++i) math.failures.push_back("m/k" + std::to_string(i) + ": g: row");
  const std::vector<std::string> math_lines = lines_of(selftest_math_lines(math));
  // Formula failures have a lower limit of 20, so k19 is the last one listed, while the MATH line
  // counts all 25.
  EXPECT_EQ(count_prefixed(math_lines, "  formula not typeset: "), 20u);
  EXPECT_EQ(math_lines[19], "  formula not typeset: m/k19: g: row");
  EXPECT_NE(math_lines.back().find(" failed=25"), std::string::npos) << math_lines.back();
}

TEST(SelftestReportText, AskAndMathPercentages) {
  struct AskCase {
    uint64_t questions, own, top6;
    std::string line;
  };
  // One decimal is shown: 70 of 74 is 94.59 and prints as 94.6. With no questions the share must
  // be 0.0 and not the result of dividing by zero.
  const std::vector<AskCase> ask_cases = {
      {74, 70, 72, "ASK example_questions=74 read_as_own_capability=70 (94.6%) own_in_top6=72 (97.3%)"},
      {0, 0, 0, "ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)"},
      {3, 3, 3, "ASK example_questions=3 read_as_own_capability=3 (100.0%) own_in_top6=3 (100.0%)"},
      {8, 1, 3, "ASK example_questions=8 read_as_own_capability=1 (12.5%) own_in_top6=3 (37.5%)"},
  };
  for (const AskCase& c : ask_cases) {
    AskCounts ask;
    ask.example_questions = c.questions;
    ask.read_as_own_capability = c.own;
    ask.own_in_top6 = c.top6;
    EXPECT_EQ(selftest_ask_lines(ask), c.line + "\n");
  }

  struct MathCase {
    uint64_t formulas, typeset, conditions, with_math;
    size_t failed;
    std::string line;
  };
  // Formulas shown as text are the formulas less those typeset, 74 - 73 = 1. The failed count is
  // independent of that and can be larger, since failed conditions are counted in it too. Two
  // decimals are shown, so 1 of 3 is 33.33.
  const std::vector<MathCase> math_cases = {
      {74, 73, 146, 77, 2,
       "MATH formulas=74 typeset=73 (98.65%) shown_as_text=1 conditions=146 conditions_with_typeset_math=77 "
       "failed=2"},
      {0, 0, 0, 0, 0,
       "MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 conditions_with_typeset_math=0 failed=0"},
      {3, 1, 0, 0, 2,
       "MATH formulas=3 typeset=1 (33.33%) shown_as_text=2 conditions=0 conditions_with_typeset_math=0 failed=2"},
  };
  for (const MathCase& c : math_cases) {
    MathCounts math;
    math.formulas = c.formulas;
    math.typeset = c.typeset;
    math.conditions = c.conditions;
    math.conditions_with_typeset_math = c.with_math;
    math.failures.assign(c.failed, "m/k: x");
    const std::vector<std::string> lines = lines_of(selftest_math_lines(math));
    // Failure lines come before the MATH line, so only the last line is compared.
    EXPECT_EQ(lines.back(), c.line);
  }
}

TEST(SelftestReportText, SummaryLineAndVerdict) {
  SelftestTotals totals;
  totals.capabilities = 74;
  totals.solved = 74;
  totals.figures = 180;
  totals.capabilities_with_figures = 70;
  totals.explained = 73;
  totals.slowest_ms = 412.5;
  totals.slowest_name = "signal_processing/fir_design";
  AskCounts ask;
  MathCounts math;
  EXPECT_TRUE(selftest_passed(totals, ask, math));
  // The verdict is handed in and not worked out from the totals. The slowest time of 412.5 is an
  // exact tie and prints as 412, and 3.04999 seconds prints as 3.0.
  EXPECT_EQ(selftest_summary_line(1, totals, 3.04999, 2, true),
            "SUMMARY models=1 capabilities=74 solved=74 not_answered=0 crashed=0 figures=180 (capabilities with "
            "figures 70) figures_not_drawn=0 explained=73 slowest=412ms (signal_processing/fir_design) total=3.0s "
            "threads=2 => PASS\n");

  // Each of these alone fails the run; ASK counts never do.
  struct Case {
    std::string name;
    std::function<void(SelftestTotals&, AskCounts&, MathCounts&)> change;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"few questions read", [](SelftestTotals&, AskCounts& a, MathCounts&) { a.example_questions = 74; }, true},
      {"one not solved",
       [](SelftestTotals& t, AskCounts&, MathCounts&) {
         // A capability that is not solved normally changes both values, so the case keeps the
         // totals consistent.
         t.solved = 73;
         t.not_answered.push_back("x");
       },
       false},
      {"one crashed", [](SelftestTotals& t, AskCounts&, MathCounts&) { t.crashed.push_back("x"); }, false},
      {"one figure", [](SelftestTotals& t, AskCounts&, MathCounts&) { t.figures_not_drawn.push_back("x"); }, false},
      {"one formula", [](SelftestTotals&, AskCounts&, MathCounts& m) { m.failures.push_back("x"); }, false},
      {"a question crashed", [](SelftestTotals&, AskCounts& a, MathCounts&) { a.crashed.push_back("x"); }, false},
      {"nothing tested",
       [](SelftestTotals& t, AskCounts&, MathCounts&) {
         // Both are set to zero so that solved still equals capabilities. Only the rule that
         // something must have been tested can fail this case.
         t.capabilities = 0;
         t.solved = 0;
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case changes its own copy of the passing totals, so one failure cannot hide another.
    SelftestTotals t = totals;
    AskCounts a;
    MathCounts m;
    c.change(t, a, m);
    EXPECT_EQ(selftest_passed(t, a, m), c.passes) << c.name;
  }
}

TEST(SelftestReportText, NumberTexts) {
  // Floats are written with the fewest digits that read back as the same value, and without an
  // exponent: 0.1f is "0.1" although the stored value is slightly off, and the largest float is
  // eight digits followed by zeros. Negative zero keeps its sign.
  const std::pair<float, std::string> floats[] = {
      {0.0f, "0"},           {12.5f, "12.5"},
      {0.1f, "0.1"},         {-3.25f, "-3.25"},
      {1e20f, "100000000000000000000"},
      {1.5e-7f, "0.00000015"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const auto& [v, text] : floats) EXPECT_EQ(shortest_float_text(v), text);
  EXPECT_EQ(fixed_text(94.594594, 1), "94.6");
  EXPECT_EQ(fixed_text(0.05, 1), "0.1");  // 0.05 lies just above the tie
  EXPECT_EQ(fixed_text(0.25, 1), "0.2");  // an exact tie goes to even
  // 1e300 has 301 digits before the point, so the conversion cannot rely on a small fixed buffer.
  EXPECT_EQ(fixed_text(1e300, 0).size(), 301u);
  EXPECT_EQ(pad_left("ab", 5), "   ab");
  EXPECT_EQ(pad_right("ab", 4), "ab  ");
  // The text has three characters in five bytes. One space brings it to four characters, whereas
  // counting bytes would add none.
  EXPECT_EQ(pad_right("\xC3\xA9t\xC3\xA9", 4), "\xC3\xA9t\xC3\xA9 ");  // widths count characters
  EXPECT_EQ(pad_left("abcdef", 3), "abcdef");
}

class SelftestSections : public ::testing::Test {
 protected:
  void SetUp() override {
    row_.id = std::string(kModelId);
    // Zeta is listed under both topics and "gone" has no description. The visit order must
    // therefore drop a repeat and an unknown key.
    row_.topics = {IndexTopic{"T1", {{"zeta", "", "formula"}, {"alpha", "", "procedure"}}},
                   IndexTopic{"T2", {{"mid", "", "procedure"}, {"zeta", "", "formula"}, {"gone", "", "formula"}}}};
    // Each question is the key itself, so the ask hook can tell from the text which capability is
    // meant. The extra keys are not in the catalog and are inserted out of order to show that they
    // come out sorted.
    for (const char* key : {"alpha", "mid", "zeta", "extra_b", "extra_a"}) description_.caps[key].question = key;
  }
  IndexModel row_;
  ModelDescription description_;
};

TEST_F(SelftestSections, VisitOrderFollowsTheCatalogThenTheRestByKey) {
  std::vector<std::string> keys;
  for (const auto& [key, cap] : selftest_visit_order(row_, description_)) {
    keys.push_back(key);
    // The entries point into the description instead of copying it, so the description must
    // outlive the visit order.
    EXPECT_EQ(cap, &description_.caps.at(key));
  }
  // Zeta keeps its first place and is not repeated, "gone" is left out, and the two keys unknown
  // to the catalog follow in key order.
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid", "extra_a", "extra_b"}));
}

TEST_F(SelftestSections, QuestionsCountTheirOwnCapabilityReadOrAmongTheAlternatives) {
  description_.caps["extra_b"].question = "";  // skipped
  // A hit names a model and a key. This one names the question's own capability and is placed
  // second below, so the search must go past the first alternative.
  SearchHit own_mid{std::string(kModelId), "", "mid", "", "", 0.0f};
  SearchHit other_model_alpha{"control_systems", "", "alpha", "", "", 0.0f};
  SelftestEnvironment env;
  env.catalog_row = &row_;
  env.description = &description_;
  std::vector<std::string> asked;
  env.ask = [&](std::string_view q) -> QuestionReading {
    asked.emplace_back(q);
    QuestionReading::Read read;
    read.hit.model_id = std::string(kModelId);
    if (q == "alpha") {  // read as its own capability
      read.hit.key = "alpha";
      return QuestionReading{read};
    }
    if (q == "mid") {  // another capability, its own among the alternatives
      read.hit.key = "zeta";
      read.alternatives = {other_model_alpha, own_mid};
      return QuestionReading{read};
    }
    if (q == "zeta") {  // not read: its alternatives do not count
      return QuestionReading{QuestionReading::NotRead{"no", {SearchHit{std::string(kModelId), "", "zeta", "", "", 0}}}};
    }
    // A reader that throws must cost only this question: it still counts as asked and is listed as
    // crashed.
    throw qv::ProgramFault("reader broke");  // extra_a
  };
  const AskCounts counts = selftest_ask_section(env);
  EXPECT_EQ(asked, (std::vector<std::string>{"zeta", "alpha", "mid", "extra_a"}));
  EXPECT_EQ(counts.example_questions, 4u);
  EXPECT_EQ(counts.read_as_own_capability, 1u);
  // Alpha counts because its own capability was the reading itself, mid because it was among the
  // alternatives. Zeta does not, as its question was not read.
  EXPECT_EQ(counts.own_in_top6, 2u);
  EXPECT_EQ(counts.crashed, (std::vector<std::string>{"signal_processing/extra_a"}));
  EXPECT_EQ(lines_of(selftest_ask_lines(counts))[0], "  question crashed: signal_processing/extra_a");

  // Without a catalog row nothing is read.
  env.catalog_row = nullptr;
  EXPECT_EQ(selftest_ask_section(env).example_questions, 0u);
}

TEST_F(SelftestSections, FormulasAndConditionsAreCountedAndFailuresNamed) {
  auto tree = [](const char* text) { return desktop_test::parse_tree(text); };
  // SetUp has already created all the keys used here, so these lookups insert nothing and the
  // references stay valid side by side.
  CapData& zeta = description_.caps["zeta"];
  zeta.math = tree(R"(["i","bad"])");
  zeta.conditions = {qv::Json::string("a"), qv::Json::string("b"), qv::Json::string("c")};
  // Runs parallel to the conditions: the first has a good tree, the second is text only and is
  // never checked, the third has a tree that fails.
  zeta.cond_math = {tree(R"(["i","ok"])"), std::nullopt, tree(R"(["i","bad"])")};
  CapData& alpha = description_.caps["alpha"];
  alpha.eq = {EqRun{"y = x", EqRun::Normal}};  // text only: a formula shown as text
  CapData& mid = description_.caps["mid"];
  mid.math = tree(R"(["i","ok"])");
  mid.cond_math = {tree(R"(["i","throws"])")};
  mid.conditions = {qv::Json::string("d")};
  std::vector<float> sizes;
  const MathCounts counts =
      selftest_math_section(row_, description_, [&](const qv::Json& t, float size) -> std::optional<std::string> {
        // Recorded before anything can throw, so the sizes list every call in visit order.
        sizes.push_back(size);
        const std::string& text = t.items()[1].as_string();
        // An exception from the check must become a named failure of this one condition and not
        // end the section.
        if (text == "throws") throw std::runtime_error("index out of range");
        if (text == "bad") return "unknown node";
        return std::nullopt;
      });
  // The three formulas are those of zeta, alpha and mid, and only mid's is typeset. That leaves
  // two shown as text: one whose check failed and one that has no tree.
  EXPECT_EQ(counts.formulas, 3u);
  EXPECT_EQ(counts.typeset, 1u);
  EXPECT_EQ(counts.conditions, 4u);
  EXPECT_EQ(counts.conditions_with_typeset_math, 1u);
  EXPECT_EQ(counts.failures, (std::vector<std::string>{
                                 "signal_processing/zeta: unknown node",
                                 "signal_processing/zeta (condition): unknown node",
                                 "signal_processing/mid (condition): the layout stopped: index out of range",
                             }));
  // Formulas are checked at 21 and conditions at 15.5. The order is zeta with its two condition
  // trees, then mid with its one; alpha's plain text never reaches the check.
  EXPECT_EQ(sizes, (std::vector<float>{21.0f, 15.5f, 15.5f, 21.0f, 15.5f}));
  EXPECT_NE(lines_of(selftest_math_lines(counts)).back().find("(33.33%) shown_as_text=2 "), std::string::npos);
}

// Gives the tests below the shared fixture's fonts, which the real layout needs.
class SelftestFormulaCheck : public desktop_test::MathGuiTest {};

TEST_F(SelftestFormulaCheck, TreeCheckThenFiniteNonEmptyExtent) {
  const FormulaCheck good = check_formula_layout(fonts(), desktop_test::parse_tree(R"(["i","x"])"), 21.0f);
  // The message is empty when the check succeeds, hence the fallback text.
  EXPECT_TRUE(good.ok()) << good.message.value_or("");
  EXPECT_GT(good.width, 0.0f);
  EXPECT_GT(good.height, 0.0f);

  struct Case {
    std::string tree;
    std::string message_start;
  };
  // The first tree is refused before any layout. The others are laid out and fail on their extent:
  // -1 at size 21 gives a width of -21, and 1e39 is beyond the range of a float and becomes inf.
  const std::vector<Case> cases = {
      {R"(["x"])", "unknown node x with 0 arguments"},
      {R"(["g",[]])", "empty or not finite: 0 x "},
      {R"(["s",0])", "empty or not finite: 0 x "},
      {R"(["s",-1])", "empty or not finite: -21 x "},
      {R"(["s",1e39])", "empty or not finite: inf x "},
  };
  for (const Case& c : cases) {
    const FormulaCheck check = check_formula_layout(fonts(), desktop_test::parse_tree(c.tree), 21.0f);
    // Stops the test here if a bad tree is accepted, because the next line reads the message,
    // which is then empty.
    ASSERT_FALSE(check.ok()) << c.tree;
    // Only the start is compared, as the height that follows "x" is not pinned down by this test.
    EXPECT_EQ(check.message->rfind(c.message_start, 0), 0u) << c.tree << " -> " << *check.message;
  }
}

}  // namespace
}  // namespace selftest_test
}  // namespace desktop
