// The evaluation budget of one figures request.
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "num/saturating.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/runtime/arith.h"

namespace qv::figures {

namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

// Truncation toward zero, saturating; NaN and negatives give 0.
uint64_t to_u64(double x) {
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551616.0) return kMax64;
  return static_cast<uint64_t>(x);
}

// How many FigureClockHold objects live.
std::atomic<int> g_clock_holds{0};
// How many ManualFigureClock objects live, and the time they read (the
// steady clock's count since its epoch). A clock's time is stored before it
// counts as living (a release of the count), so that a thread that finds one
// living (an acquire of the count) reads its time and never the time of a
// clock that lived before it. Clocks are made and ended one at a time.
std::mutex g_manual_clocks_change;
std::atomic<int> g_manual_clocks{0};
std::atomic<FigureClock::rep> g_manual_time{0};
// The factor by which the machine's clock runs fast for the budgets.
std::atomic<uint64_t> g_clock_speed{1};

// What the figure clock reads now: the machine's steady clock, or the time
// of the living ManualFigureClock objects; and which of the two.
struct FigureClockReading {
  FigureClock::time_point now;
  bool manual = false;
};

FigureClockReading read_figure_clock() {
  if (g_manual_clocks.load(std::memory_order_acquire) > 0)
    return {FigureClock::time_point(FigureClock::duration(g_manual_time.load(std::memory_order_relaxed))), true};
  return {FigureClock::now(), false};
}

bool expensive(const FigureBudget& b) { return b.ms && b.base && *b.base >= kExpensiveBase; }

// Holds the thread's work limit for one limited evaluation. However the
// evaluation ends, a return or an exception out of the solve, the thread
// leaves without a limit and with a clear flag, the flag is copied into the
// budget, and the work done is charged; so a fault inside one evaluation
// never leaves later computations on this thread limited.
class LimitedEvaluation {
 public:
  LimitedEvaluation(FigureBudget& b, WorkBudget& wb, uint64_t per) : b_(b), wb_(wb), w0_(wb.count) {
    wb_.limit = sat_add(wb_.count, per);
    wb_.limit_reached = false;
  }
  ~LimitedEvaluation() {
    wb_.limit = kMax64;
    b_.limit_hit = wb_.limit_reached;
    wb_.limit_reached = false;
    const uint64_t used = wb_.count >= w0_ ? wb_.count - w0_ : 0;
    b_.charged = sat_add(b_.charged, used);
    b_.limited_work = sat_add(b_.limited_work, used);
    ++b_.limited_evaluations;
  }
  LimitedEvaluation(const LimitedEvaluation&) = delete;
  LimitedEvaluation& operator=(const LimitedEvaluation&) = delete;

 private:
  FigureBudget& b_;
  WorkBudget& wb_;
  uint64_t w0_;
};

}  // namespace

FigureBudget make_figure_budget(const Model& model, std::string key, std::optional<std::string> target,
                                std::optional<uint64_t> budget, std::optional<double> ms) {
  FigureBudget b;
  b.started = read_figure_clock().now;
  b.model = &model;
  b.key = std::move(key);
  b.target = std::move(target);
  uint64_t n = budget.value_or(kMaxEvaluations);
  b.budget = n == 0 ? 1 : std::min(n, kMaxEvaluations);
  if (ms && std::isfinite(*ms) && *ms > 0) b.ms = ms;
  return b;
}

void set_cached_base(FigureBudget& b, uint64_t cost) { b.base = std::max(cost, kMinBase); }

uint64_t evaluation_cap(const FigureBudget& b) {
  return expensive(b) ? kMaxEvaluations : b.budget;
}

uint64_t figure_allowance(const FigureBudget& b) {
  if (!b.base) return 0;
  if (b.ms) return to_u64(std::min(450.0 / *b.ms, 400.0) * static_cast<double>(*b.base));
  return sat_mul(sat_mul(*b.base, b.budget), 3) >> 1;
}

FigureClockHold::FigureClockHold() { g_clock_holds.fetch_add(1); }
FigureClockHold::~FigureClockHold() { g_clock_holds.fetch_sub(1); }

ManualFigureClock::ManualFigureClock() {
  // The first clock starts at the machine's time; a nested one goes on from
  // the time the living ones read.
  const std::lock_guard<std::mutex> lock(g_manual_clocks_change);
  if (g_manual_clocks.load(std::memory_order_relaxed) == 0)
    g_manual_time.store(FigureClock::now().time_since_epoch().count(), std::memory_order_relaxed);
  g_manual_clocks.fetch_add(1, std::memory_order_release);
}
ManualFigureClock::~ManualFigureClock() {
  const std::lock_guard<std::mutex> lock(g_manual_clocks_change);
  g_manual_clocks.fetch_sub(1, std::memory_order_release);
}
void ManualFigureClock::advance(std::chrono::microseconds by) {
  if (by.count() > 0)
    g_manual_time.fetch_add(std::chrono::duration_cast<FigureClock::duration>(by).count(), std::memory_order_relaxed);
}

void set_figure_clock_speed(uint64_t factor) { g_clock_speed.store(factor > 1 ? factor : 1); }
uint64_t figure_clock_speed() { return g_clock_speed.load(); }

uint64_t elapsed_micros(const FigureBudget& b) {
  if (g_clock_holds.load(std::memory_order_relaxed) > 0) return 0;
  const auto [now, manual] = read_figure_clock();
  if (now <= b.started) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - b.started).count();
  if (ns <= 0) return 0;
  const uint64_t speed = manual ? 1 : g_clock_speed.load(std::memory_order_relaxed);
  return sat_mul(static_cast<uint64_t>(ns), speed) / 1000;
}

bool evaluation_allowed(const FigureBudget& b) {
  if (b.evaluations >= evaluation_cap(b)) return false;
  if (b.base && figure_allowance(b) <= b.charged) return false;
  return elapsed_micros(b) < kClockMicros;
}

std::optional<Answer> solve_for_figures(FigureBudget& b, std::span<const GivenInput> inputs) {
  b.limit_hit = false;
  if (b.model == nullptr || !evaluation_allowed(b)) return std::nullopt;
  ++b.evaluations;
  WorkBudget& wb = work_budget();
  const uint64_t w0 = wb.count;
  std::optional<std::string_view> target;
  if (b.target) target = *b.target;
  Answer a;
  if (!b.base) {
    a = solve(*b.model, b.key, inputs, target);
    const uint64_t used = wb.count >= w0 ? wb.count - w0 : 0;
    b.base = std::max(used, kMinBase);
    b.charged = *b.base;
  } else {
    const uint64_t allowance = figure_allowance(b);
    const uint64_t left = b.charged < allowance ? allowance - b.charged : 0;
    const uint64_t wide = std::max(sat_add(*b.base, *b.base / 2), allowance / 8);
    const uint64_t per = std::max<uint64_t>(std::min(left, wide), 1);
    {
      const LimitedEvaluation limited(b, wb, per);
      a = solve(*b.model, b.key, inputs, target);
    }
    if (b.limit_hit) return std::nullopt;
  }
  if (a.outcome != Outcome::Solved) return std::nullopt;
  return a;
}

uint64_t remaining_evaluations(const FigureBudget& b) {
  const uint64_t cap = evaluation_cap(b);
  uint64_t result = b.evaluations < cap ? cap - b.evaluations : 0;
  if (b.base) {
    const uint64_t mean =
        b.limited_evaluations > 0 ? std::max<uint64_t>(b.limited_work / b.limited_evaluations, 1) : *b.base;
    const uint64_t allowance = figure_allowance(b);
    const uint64_t left = allowance > b.charged ? allowance - b.charged : 0;
    result = std::min(result, left / mean);
  }
  const uint64_t elapsed = elapsed_micros(b);
  if (elapsed >= kClockMicros) return 0;
  if (b.evaluations > 0) {
    const uint64_t mean_time = std::max<uint64_t>(elapsed / b.evaluations, 1);
    result = std::min(result, (kClockMicros - elapsed) / mean_time);
  }
  return result;
}

std::string request_cache_key(const Json& request) {
  auto member = [&](std::string_view name) {
    const Json* j = request.is_object() ? request.find(name) : nullptr;
    return j ? *j : Json::null();
  };
  Json arr = Json::array({member("key"), member("inputs"), member("target")});
  return json_write(arr);
}

}  // namespace qv::figures
