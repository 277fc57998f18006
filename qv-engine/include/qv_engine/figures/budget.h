#pragma once
// The evaluation budget of one figures request: a count of evaluations, an
// allowance of work units scaled from the user's own solve, a work limit per
// evaluation and 250 ms of wall clock.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/json/json.h"

namespace qv::figures {

using FigureClock = std::chrono::steady_clock;

inline constexpr uint64_t kMaxEvaluations = 400;
inline constexpr uint64_t kMinBase = 2000;
inline constexpr uint64_t kExpensiveBase = 20000;
inline constexpr uint64_t kClockMicros = 250000;

struct FigureBudget {
  std::optional<double> ms;
  std::optional<uint64_t> base;
  FigureClock::time_point started;
  const Model* model = nullptr;
  std::string key;
  std::optional<std::string> target;
  uint64_t evaluations = 0;
  uint64_t budget = kMaxEvaluations;
  uint64_t limited_work = 0;
  uint64_t limited_evaluations = 0;
  uint64_t charged = 0;
  bool limit_hit = false;
  // The largest magnitude each plotted output (by its label) took in the
  // sweeps of this request so far: the size of its values, against which a
  // later sweep's values can be told from the rounding residue of a zero.
  std::map<std::string, double> plotted_magnitudes;
};

// Test hooks of the figure clock. The program never uses them: they let a
// test decide what the 250 ms clock reads, so that what the test looks at
// does not depend on the speed of the machine it runs on. While hooks are
// combined, a hold wins over a hand-moved clock, and a hand-moved clock over
// the clock speed.

// Holds the figure clock still while it lives, in every thread: budgets
// read no time passing, so that the 250 ms clock cuts no figure short and
// does not size a sweep by the machine's speed. For tests that look at
// whole figures on a machine that may be busy with other work.
class FigureClockHold {
 public:
  FigureClockHold();
  ~FigureClockHold();
  FigureClockHold(const FigureClockHold&) = delete;
  FigureClockHold& operator=(const FigureClockHold&) = delete;
};

// While it lives, the figure clock of every thread reads a time that the
// test moves by hand instead of the machine's: it stands still from the
// moment the first such object is made until `advance` moves it on, and
// budgets made meanwhile start at the time it reads. For tests of the
// clock's own cut and of sweeps sized by the time the evaluations took.
class ManualFigureClock {
 public:
  ManualFigureClock();
  ~ManualFigureClock();
  ManualFigureClock(const ManualFigureClock&) = delete;
  ManualFigureClock& operator=(const ManualFigureClock&) = delete;
  void advance(std::chrono::microseconds by);
};

// The machine's clock runs `factor` times as fast for the figure budgets of
// every thread (0 and 1 give its own speed, the program's). The figure test
// programs set a large factor for all their tests, so that a test that looks
// at whole figures without holding the clock finds them cut short on every
// run, as a busy machine would cut them only now and then.
void set_figure_clock_speed(uint64_t factor);
uint64_t figure_clock_speed();

// A budget started now. `budget` absent gives 400; 0 becomes 1 and more than
// 400 becomes 400. `ms` is kept only when positive and finite.
FigureBudget make_figure_budget(const Model& model, std::string key, std::optional<std::string> target,
                                std::optional<uint64_t> budget, std::optional<double> ms);
// Starts from an answer already computed with `cost` work units.
void set_cached_base(FigureBudget& b, uint64_t cost);

uint64_t evaluation_cap(const FigureBudget& b);
// Work units the evaluations may use; 0 while the base is unknown.
uint64_t figure_allowance(const FigureBudget& b);
// Whole microseconds since `started` (0 for a reading before it, and while
// a FigureClockHold lives), times the clock speed on the machine's clock.
uint64_t elapsed_micros(const FigureBudget& b);

bool evaluation_allowed(const FigureBudget& b);
// One evaluation at these inputs; an answer only when it ran and SOLVED.
std::optional<Answer> solve_for_figures(FigureBudget& b, std::span<const GivenInput> inputs);
// How many more evaluations the budget is expected to grant.
uint64_t remaining_evaluations(const FigureBudget& b);

// The compact JSON text [key, inputs, target] of a figures or compute request.
std::string request_cache_key(const Json& request);

}  // namespace qv::figures
