#pragma once
// The self-test: every capability of every model the program carries
// computed from its worked example through the window's own services (form,
// computation, figures in the light theme at scale 1.0), every worked-example
// question read, every formula tree typeset, and a report with a verdict on
// standard output. No window is opened and no file is written.
//
// The parts are testable on their own: the worker runs over injected
// services, and the report lines are formatted from plain records.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/figures.h"
#include "desktop/compute/spawn_thread.h"
#include "desktop/data/catalog.h"
#include "desktop/data/description.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "desktop/search/question.h"
#include "qv_engine/json/json.h"

namespace desktop {

class FontFamilies;

// The variable whose presence (any value, also empty) makes the run verbose.
inline constexpr std::string_view kSelftestVerboseVariable = "ZENTHO_SELFTEST_VERBOSE";
inline constexpr unsigned kSelftestMaxThreads = 8;
inline constexpr size_t kSelftestItemLineCap = 40;
inline constexpr size_t kSelftestFormulaLineCap = 20;
inline constexpr float kSelftestEquationSize = 21.0f;
inline constexpr float kSelftestConditionSize = 15.5f;
// The first line on standard error when a self-test thread cannot be
// created (for want of memory for its stack, or of threads).
inline constexpr std::string_view kSelftestThreadFailure =
    "the self-test stopped: a self-test thread could not start (the system refused a thread with a 64 MiB stack: "
    "too little memory, or too many threads)";

// What one model's worker found.
struct SelftestReport {
  size_t model_index = 0;
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0.0;
  std::string slowest_name;
  uint64_t capabilities = 0;
  uint64_t solved = 0;
  uint64_t figures = 0;
  uint64_t capabilities_with_figures = 0;
  uint64_t explained = 0;
  double model_ms = 0.0;
  // Why the model's engine model did not load; empty when it loaded.
  std::string model_load_failure;
};

// Everything the self-test reaches outside itself. default_selftest_environment
// fills it with the program's services; tests put in their own.
struct SelftestEnvironment {
  std::span<const ModelEntry> models;
  // The application title of the header line.
  std::string title;
  // The capability ids of a model, in catalog order (topics, then the
  // capabilities of each topic); none when the catalog has no row for it.
  std::function<std::vector<std::string>(const ModelEntry& model)> capability_ids;
  // The form of a capability, none when the key is not in the model's data.
  std::function<std::optional<CapabilityForm>(std::string_view key)> build_form;
  std::function<ComputeResult(const ModelEntry& model, const CapabilityForm& form)> compute;
  // The figures of a solved computation's figures request.
  std::function<std::vector<FigureImage>(const ModelEntry& model, std::string_view figures_request)> figures;
  // The catalog row and the description that the question and formula
  // sections go through; either may be missing.
  const IndexModel* catalog_row = nullptr;
  const ModelDescription* description = nullptr;
  std::function<QuestionReading(std::string_view question)> ask;
  // Checks one formula tree at a size. Empty: the formula section builds a
  // window-less GUI context and uses check_formula_layout with its fonts.
  std::function<std::optional<std::string>(const qv::Json& tree, float size)> check_formula;
  // Starts one worker thread; a thread that is not joinable did not start.
  std::function<JoinableThread(std::function<void()> body)> spawn;
  unsigned threads = 2;
  bool verbose = false;
  // Standard output and standard error; each call writes its text at once.
  std::function<void(std::string_view text)> out;
  std::function<void(std::string_view text)> err;
};

// The program's services, the loaded catalog and description, the thread
// count from the processors available to the process, verbosity from the
// environment, and the process's standard output and error. Reads the
// catalog (the fatal IndexDataError when it does not parse).
SelftestEnvironment default_selftest_environment();

// The whole self-test; the process exit code: 0 for PASS, 1 for FAIL and
// for a run that could not finish (a thread that did not start, a worker
// that failed outside a capability), which says on the error output what
// stopped it.
int run_selftest();
int run_selftest_with(const SelftestEnvironment& env);

// At most 8 threads, 2 when the system reports 0 processors.
unsigned selftest_thread_count(unsigned processors);

// The reports of the workers, appended under one lock.
struct SelftestReports {
  std::mutex lock;
  std::vector<SelftestReport> list;
};

// The body of a worker thread: claims models through the counter until
// none is left and appends one report per model. A model's engine model is
// loaded once, before its capabilities; when that fails, the reason goes to
// the error output and every capability is listed as not run for it,
// without loading the model again for each.
void selftest_worker(const SelftestEnvironment& env, std::atomic<size_t>& next_model, SelftestReports& reports);

// One capability inside its failure boundary.
struct CapabilityRun {
  enum class Status { Crashed, NotInData, Computed, NotRun };
  Status status = Status::Crashed;
  ComputeResult result;             // Computed only
  std::vector<FigureImage> figures; // solved only
  std::string not_run_reason;       // NotRun only: why it was not run
};
// Builds the form, computes it and, when solved, renders its figures. Any
// failure thrown on the way makes the run Crashed; its text goes to the
// error output when the run is verbose.
CapabilityRun run_capability(const SelftestEnvironment& env, const ModelEntry& model, std::string_view key);
// Why a failure stopped something, for the error output: the exception's
// text, and for an allocation failure that memory ran out.
std::string selftest_failure_text(const std::exception& e);
// Adds one capability's outcome to the counts and item lists (a capability
// not run is listed as not answered, with its reason).
void classify_capability(SelftestReport& report, std::string_view item, const CapabilityRun& run);
// A time strictly above the slowest so far replaces it (a tie keeps the earlier).
void note_capability_time(SelftestReport& report, std::string_view item, double ms);

// The run-wide sums that the table rows add up.
struct SelftestTotals {
  uint64_t capabilities = 0;
  uint64_t solved = 0;
  uint64_t figures = 0;
  uint64_t capabilities_with_figures = 0;
  uint64_t explained = 0;
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0.0;
  std::string slowest_name;
};

// The question section's counts; `crashed` lists the questions whose reading
// stopped with a failure (counted as not read); `not_read_reason` says why
// no question was read (the model did not load), empty otherwise.
struct AskCounts {
  uint64_t example_questions = 0;
  uint64_t read_as_own_capability = 0;
  uint64_t own_in_top6 = 0;
  std::vector<std::string> crashed;
  std::string not_read_reason;
};

struct MathCounts {
  uint64_t formulas = 0;
  uint64_t typeset = 0;
  uint64_t conditions = 0;
  uint64_t conditions_with_typeset_math = 0;
  std::vector<std::string> failures;
};

// The table's header line, and the table rows with the item lines after
// them, adding every report into the totals. Reports must be in model-index
// order; `model_ids` gives each index its id.
std::string selftest_table_header();
std::string selftest_table(std::span<const SelftestReport> reports, std::span<const std::string_view> model_ids,
                           SelftestTotals& totals);
// The lines of a question reading that crashed (or the one line saying why
// no question was read), then the ASK line.
std::string selftest_ask_lines(const AskCounts& ask);
// Up to 20 "formula not typeset" lines, then the MATH line.
std::string selftest_math_lines(const MathCounts& math);
// PASS only when at least one capability was tested, every one was solved,
// nothing crashed, every figure was drawn and every formula typeset.
bool selftest_passed(const SelftestTotals& totals, const AskCounts& ask, const MathCounts& math);
std::string selftest_summary_line(size_t models, const SelftestTotals& totals, double total_seconds,
                                  unsigned threads, bool passed);

// The capabilities of the description in a fixed order: those the catalog
// row lists, in its order (each once), then any others by key.
std::vector<std::pair<std::string, const CapData*>> selftest_visit_order(const IndexModel& row,
                                                                         const ModelDescription& description);

// Reads every non-empty worked-example question of the description. With a
// model load failure, counts the questions and reads none (each reading
// would try to load the model again).
AskCounts selftest_ask_section(const SelftestEnvironment& env, std::string_view model_load_failure = {});
// Checks every formula and condition tree of the description.
MathCounts selftest_math_section(const IndexModel& row, const ModelDescription& description,
                                 const std::function<std::optional<std::string>(const qv::Json&, float)>& check);

// A laid-out formula's extent, or why it cannot be shown.
struct FormulaCheck {
  float width = 0.0f;
  float height = 0.0f;
  float depth = 0.0f;
  std::optional<std::string> message;  // set when the check failed
  bool ok() const { return !message.has_value(); }
};
// Checks the tree, then lays it out at the size in display style with white
// colours; the extent must be finite with a positive width. Needs a frame
// begun on the GUI context that owns the fonts.
FormulaCheck check_formula_layout(const FontFamilies* fonts, const qv::Json& tree, float size);

// Text helpers of the report: minimum-width padding by characters, a
// double with a fixed number of decimals, and the shortest text of a float
// ("NaN", "inf" and "-inf" for the values that are not finite).
std::string pad_right(std::string_view text, size_t width);
std::string pad_left(std::string_view text, size_t width);
std::string fixed_text(double value, int decimals);
std::string shortest_float_text(float value);

}  // namespace desktop
