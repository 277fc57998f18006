// The usual solve of the evaluating figure kinds: through the figure budget,
// read into the answer's outputs.
#include "figures/figure_solve.h"

namespace qv::figures {

FigureSolve budget_solve(FigureBudget& budget) {
  return [&budget](std::span<const GivenInput> inputs) -> std::optional<std::vector<OutputEntry>> {
    auto answer = solve_for_figures(budget, inputs);
    if (!answer || budget.model == nullptr) return std::nullopt;
    return answer_outputs(*budget.model, budget.key, *answer);
  };
}

}  // namespace qv::figures
