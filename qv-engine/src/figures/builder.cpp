// The figure builder: the base answer, the figure context, the ranked sweep
// candidates, then the figure kinds in their fixed order.
#include "qv_engine/figures/builder.h"

#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {

namespace {

// Points of a sweep: at least min(n, 9), else the share of n, at most `cap`.
std::size_t sweep_points(uint64_t n, double share) {
  const uint64_t part = static_cast<uint64_t>(share * static_cast<double>(n));
  return static_cast<std::size_t>(std::max(std::min<uint64_t>(n, 9), part));
}

bool varies_whole_input(const SweepCandidate& c) { return !c.entry && !c.text_number; }

}  // namespace

std::vector<FigureRecord> figures_for_answer(const Model& model, std::string_view key,
                                             std::span<const GivenInput> inputs,
                                             std::optional<std::string> target, std::optional<uint64_t> budget,
                                             std::optional<double> ms, std::optional<CachedAnswer> cached) {
  std::vector<FigureRecord> figures;
  FigureBudget b = make_figure_budget(model, std::string(key), std::move(target), budget, ms);

  // The base answer: the cached one when it solved, else one evaluation.
  std::optional<Answer> answer;
  if (cached && cached->answer.outcome == Outcome::Solved) {
    set_cached_base(b, cached->cost);
    answer = std::move(cached->answer);
  } else {
    answer = solve_for_figures(b, inputs);
  }
  if (!answer) return figures;

  std::optional<FigureContext> ctx_opt = figure_context(model, key, *answer, inputs);
  if (!ctx_opt) return figures;
  const FigureContext& ctx = *ctx_opt;

  const std::string slug = key_slug(key);
  const std::string suffix = caption_suffix(inputs);
  auto push = [&](std::optional<FigureDraft> d) { push_figure(suffix, slug, figures, std::move(d)); };

  // The candidates, cut to a tenth of what remains, probed and ranked.
  const uint64_t remaining = remaining_evaluations(b);
  std::vector<SweepCandidate> candidates = sweep_candidates(inputs, ctx.inputs, remaining);
  const std::size_t keep = static_cast<std::size_t>(std::max<uint64_t>(remaining / 10, 1));
  if (candidates.size() > keep) candidates.resize(keep);
  std::vector<SweepCandidate> ranked = candidate_probing(b, ctx, std::move(candidates));

  // 1. The first sweep, the capability's main one: it has first claim on the
  // evaluations, and leaves a third of them for the figures after it.
  std::size_t made = 0;
  if (!ranked.empty()) {
    if (evaluation_allowed(b)) {
      const uint64_t left = remaining_evaluations(b);
      const std::size_t points = std::min<std::size_t>(sweep_points(left, 0.4), 41);
      std::optional<FigureDraft> d = sweep_figure(b, ctx, ranked[0], points, left / 3);
      made = d ? 1 : 0;
      push(std::move(d));
    } else {
      ranked.clear();
    }
  }
  // 2. Bars over the choices of an input.
  if (!ctx.group.empty()) push(bars_over_choices(b, ctx));
  // 3. Truth table.
  push(truth_table_figure(b, ctx));
  // 4. Genotypes.
  for (FigureDraft& d : genotype_figures(b, ctx)) push(std::move(d));
  // 5. Seven kinds drawn from the answer; the first two that exist are kept.
  {
    std::optional<FigureDraft> group[7] = {
        graph_figure(ctx),
        plane_points_figure(ctx),
        root_locus_figure(b, ctx, ranked.empty() ? nullptr : &ranked[0]),
        series_figure(ctx),
        matrix_output_figure(ctx),
        record_bars_figure(ctx, 2),
        letter_shift_figure(ctx),
    };
    int kept = 0;
    for (auto& d : group) {
      if (!d || kept == 2) continue;
      push(std::move(d));
      ++kept;
    }
  }
  // 6. The grid over two whole inputs.
  if (ranked.size() >= 2 && varies_whole_input(ranked[0]) && varies_whole_input(ranked[1]) &&
      ranked[0].shading_output)
    push(two_input_grid_figure(b, ctx, ranked[0], ranked[1]));
  // 7. The second sweep, and 8. the third when the second gave nothing. The
  // second may spend all but a twelfth of what is left, kept for the third.
  if (ranked.size() > made && figures.size() <= 2) {
    const uint64_t left = remaining_evaluations(b);
    const std::size_t points = sweep_points(left, 0.6);
    if (points >= 5) {
      std::optional<FigureDraft> d =
          sweep_figure(b, ctx, ranked[made], std::min<std::size_t>(points, 29), left / 12, made > 0);
      const bool produced = d.has_value();
      push(std::move(d));
      if (!produced && made + 1 < ranked.size() && figures.size() <= 2) {
        const std::size_t again = sweep_points(remaining_evaluations(b), 0.6);
        if (again >= 5) push(sweep_figure(b, ctx, ranked[made + 1], std::min<std::size_t>(again, 29), std::nullopt, true));
      }
    }
  }
  // 9. Text prefixes.
  if (figures.size() < 2 && !ctx.group.empty()) push(text_prefix_figure(ctx, b));
  // 10 to 12. The plain bars of the outputs as fallbacks.
  if (figures.size() < 2) push(side_by_side_figure(ctx, 2, &b));
  if (figures.empty()) push(record_bars_figure(ctx, 1));
  if (figures.empty()) push(side_by_side_figure(ctx, 1, &b));
  return figures;
}

}  // namespace qv::figures
