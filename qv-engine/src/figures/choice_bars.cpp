// Bars over the choices of a choice or boolean input: the answer for every
// allowed value, the user's own highlighted.
#include <algorithm>
#include <cmath>

#include "figures/labels.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/text/text.h"

namespace qv::figures {

// Looks through the given inputs in order and draws one bar per allowed value for the first
// boolean or choice input that passes the tests. The user's own value is read from the outputs
// already in the context, and each other value is solved through the budget with the remaining
// inputs unchanged. An input that fails a test hands over to the next one, and nothing is returned
// when none is left.
std::optional<FigureDraft> bars_over_choices(FigureBudget& budget, const FigureContext& ctx) {
  if (ctx.group.empty()) return std::nullopt;
  const OutputRef& T = ctx.group[0];
  for (const auto& g : ctx.given) {
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi || (fi->type != "boolean" && fi->type != "choice")) continue;
    const std::size_t n = fi->choices.size();
    if (n < 2 || n > 12) continue;
    // The user's own choice needs no solve, so an input with 4 choices asks for 3 remaining
    // evaluations.
    if (remaining_evaluations(budget) < n - 1) continue;
    const std::string u = lower_text(trim_white_space(value_as_text(g.value).value_or("")));
    std::vector<std::optional<double>> values(n);
    std::optional<uint64_t> highlighted;
    for (std::size_t k = 0; k < n; ++k) {
      if (lower_text(fi->choices[k]) == u) {
        values[k] = output_number(ctx.outputs, T);
        highlighted = k;
        continue;
      }
      const auto answer = solve_for_figures(budget, inputs_with_text(ctx.given, g.name, fi->choices[k]));
      // An unsolved choice keeps its empty slot, so values stay in step with the choices.
      if (!answer) continue;
      values[k] = output_number(answer_outputs(*budget.model, budget.key, *answer), T);
    }
    std::vector<double> present;
    for (const auto& v : values) {
      if (v) present.push_back(*v);
    }
    if (present.size() < 2) continue;
    const auto [mn, mx] = std::minmax_element(present.begin(), present.end());
    // Bars of equal height are not drawn: 5 and 5 give 0 > 5e-12, which fails. The negated test
    // also skips a NaN difference.
    if (!(*mx - *mn > 1e-12 * std::max(std::fabs(*mn), std::fabs(*mx)))) continue;
    const std::string Y = output_axis_label(ctx.outputs, T);
    FigureDraft d;
    d.body = choice_bars_body(fi->choices, values, highlighted, capitalize_first(shorten_text(fi->meaning, 50)), Y,
                              ctx.summary);
    d.title = shorten_text(strip_unit_suffix(Y), 60) + " for each choice of " +
              decapitalize_first_word(shorten_text(fi->meaning, 50));
    const auto labels = choice_value_labels(fi->choices, values);
    std::string joined;
    for (std::size_t i = 0; i < labels.size(); ++i) joined += (i ? "; " : "") + labels[i];
    d.caption = capitalize_first(strip_unit_suffix(Y)) + " for every choice of " + g.name +
                ", every other input as you entered it (highlighted: your choice). " + joined + ".";
    return d;
  }
  return std::nullopt;
}

}  // namespace qv::figures
