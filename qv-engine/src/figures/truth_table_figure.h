#pragma once
// The helpers of the truth-table figure: the text inputs of a request, the
// value of the shown output and the rewriting of an assignment text.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/boolean_formula.h"
#include "figures/figure_solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"

namespace qv::figures {

// A given input declared "text", with its value as text.
struct TextInput {
  std::string name;
  std::string text;
};

// The given inputs, in request order, whose first declared input of that
// symbol has the type "text" and whose value has a text.
std::vector<TextInput> text_inputs(const FigureContext& ctx);
// The first output of that name: a boolean as 1 or 0, a finite number itself.
std::optional<double> shown_value(std::span<const OutputEntry> outputs, std::string_view name);
// The spelling of a bit in the manner of the user's own value: "0"/"1",
// "t"/"f" or "true"/"false", upper-cased or capitalised like the value.
std::string truth_word(std::string_view user_value, int bit);
// The assignment text with each entry's value replaced by the spelling of
// its bit; everything else unchanged.
// The truth-table figure with the solves made by `solve`; the budget still
// decides how many rows may be asked for.
std::optional<FigureDraft> truth_table_figure_using(FigureBudget& budget, const FigureContext& ctx,
                                                    const FigureSolve& solve);

std::string rewrite_assignment(std::string_view text, const std::vector<AssignmentEntry>& entries,
                               const std::vector<int>& bits);

}  // namespace qv::figures
