#pragma once
// The figure kinds the builder calls, in its fixed order, and the sweep
// candidates they share. A kind that finds nothing to draw gives no draft.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"

namespace qv::figures {

// A whole number written inside a text input: the text and the byte offsets
// of the number's digits (end exclusive).
struct TextNumber {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
};

// One quantity of the request to vary: built from the inputs, completed by
// probing; the figures only read it.
struct SweepCandidate {
  std::string name;
  std::string label;
  double value = 0;
  std::string typed_unit;
  std::string unit;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::size_t> entry;
  std::optional<std::size_t> columns;
  std::vector<double> values;
  std::optional<TextNumber> text_number;
  bool whole = false;
  std::optional<double> step;
  bool wide = false;
  bool log = false;
  bool dense = false;
  std::optional<std::vector<double>> explicit_values;
  std::vector<OutputRef> plot_outputs;
  std::optional<std::string> shading_output;
};

// The candidates of the request's inputs, filtered and cut to
// max(remaining / 10, 1).
std::vector<SweepCandidate> sweep_candidates(std::span<const GivenInput> given,
                                             std::span<const FigureInput> inputs, uint64_t remaining);
// The kept candidates probed and ranked, best first.
std::vector<SweepCandidate> candidate_probing(FigureBudget& budget, const FigureContext& ctx,
                                              std::vector<SweepCandidate> candidates);

std::optional<FigureDraft> sweep_figure(FigureBudget& budget, const FigureContext& ctx,
                                        const SweepCandidate& candidate, std::size_t points);
std::optional<FigureDraft> bars_over_choices(FigureBudget& budget, const FigureContext& ctx);
std::optional<FigureDraft> truth_table_figure(FigureBudget& budget, const FigureContext& ctx);
std::vector<FigureDraft> genotype_figures(FigureBudget& budget, const FigureContext& ctx);
std::optional<FigureDraft> graph_figure(const FigureContext& ctx);
std::optional<FigureDraft> plane_points_figure(const FigureContext& ctx);
// `candidate` may be null: the roots of the answer alone.
std::optional<FigureDraft> root_locus_figure(FigureBudget& budget, const FigureContext& ctx,
                                             const SweepCandidate* candidate);
std::optional<FigureDraft> series_figure(const FigureContext& ctx);
std::optional<FigureDraft> matrix_output_figure(const FigureContext& ctx);
std::optional<FigureDraft> record_bars_figure(const FigureContext& ctx, std::size_t min_count);
std::optional<FigureDraft> letter_shift_figure(const FigureContext& ctx);
std::optional<FigureDraft> two_input_grid_figure(FigureBudget& budget, const FigureContext& ctx,
                                                 const SweepCandidate& a, const SweepCandidate& b);
std::optional<FigureDraft> text_prefix_figure(const FigureContext& ctx, FigureBudget& budget);
std::optional<FigureDraft> side_by_side_figure(const FigureContext& ctx, std::size_t min_count);

}  // namespace qv::figures
