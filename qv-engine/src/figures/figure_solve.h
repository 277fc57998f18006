#pragma once
// One solve of the capability as the evaluating figure kinds see it: the
// outputs of a SOLVED answer at the given inputs, or nothing.
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"

namespace qv::figures {

using FigureSolve = std::function<std::optional<std::vector<OutputEntry>>(std::span<const GivenInput>)>;
// Solves through the figure budget (the usual way).
FigureSolve budget_solve(FigureBudget& budget);

}  // namespace qv::figures
