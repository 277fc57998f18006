// The per-thread work budget.
#include "num/saturating.h"
#include "qv_engine/runtime/arith.h"

namespace qv {

namespace {
// Created with the thread: no steps taken, no limit.
constinit thread_local WorkBudget t_budget;

// The count has passed the stop point. Whether the step fails: past the
// limit, or at a poll point that finds the flag raised (the stop point then
// stays behind, so every later step polls and fails too). Otherwise the next
// poll point is set.
bool step_stops(WorkBudget& w) {
  if (w.count > w.limit) return true;
  if (w.cancel != nullptr && w.cancel->load(std::memory_order_relaxed)) return true;
  w.limit.poll_at(w.cancel != nullptr ? sat_add(w.count, kCancelPollSteps) : WorkLimit::kNone);
  return false;
}
}  // namespace

WorkBudget& work_budget() { return t_budget; }

PyStatus work_step() {
  WorkBudget& w = t_budget;
  // The count keeps every attempted step, failed ones included.
  ++w.count;
  if (w.count > w.limit.stop()) [[unlikely]] {
    if (!step_stops(w)) return Unit{};
    w.limit_reached = true;
    return PyError::work_limit();
  }
  return Unit{};
}

PyStatus work_steps(uint64_t n) {
  if (n == 0) return Unit{};
  WorkBudget& w = t_budget;
  w.count = sat_add(w.count, n);
  if (w.count > w.limit.stop()) [[unlikely]] {
    if (!step_stops(w)) return Unit{};
    w.limit_reached = true;
    return PyError::work_limit();
  }
  return Unit{};
}

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(t_budget.cancel) {
  t_budget.cancel = flag;
  // The first step polls, so a flag raised already stops it.
  t_budget.limit.poll_at(flag != nullptr ? t_budget.count : WorkLimit::kNone);
}

CancelScope::~CancelScope() {
  t_budget.cancel = previous_;
  t_budget.limit.poll_at(previous_ != nullptr ? t_budget.count : WorkLimit::kNone);
}

}  // namespace qv
