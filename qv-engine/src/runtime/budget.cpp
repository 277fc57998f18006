// The per-thread work budget.
#include "qv_engine/runtime/arith.h"

namespace qv {

namespace {
// Created with the thread: no steps taken, no limit.
constinit thread_local WorkBudget t_budget;
}  // namespace

WorkBudget& work_budget() { return t_budget; }

PyStatus work_step() {
  WorkBudget& w = t_budget;
  // The count keeps every attempted step, failed ones included.
  ++w.count;
  if (w.count > w.limit) [[unlikely]] {
    w.limit_reached = true;
    return PyError::unsupported("work limit");
  }
  return Unit{};
}

}  // namespace qv
