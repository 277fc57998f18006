#pragma once
// The figure kinds the builder calls, in its fixed order, and the sweep
// candidates they share. A kind that finds nothing to draw gives no draft.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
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
  // The largest magnitude the first plot output took in the probes of every
  // candidate (0 when unknown): the size of its values, against which a
  // sweep's values can be told from the rounding residue of a zero.
  double probed_magnitude = 0;
};

// The candidates of the request's inputs, filtered and cut to
// max(remaining / 10, 1).
std::vector<SweepCandidate> sweep_candidates(std::span<const GivenInput> given,
                                             std::span<const FigureInput> inputs, uint64_t remaining);
// The kept candidates probed and ranked, best first.
std::vector<SweepCandidate> candidate_probing(FigureBudget& budget, const FigureContext& ctx,
                                              std::vector<SweepCandidate> candidates);

// One value of a sweep: the numbers of the candidate's plot outputs there
// (absent where the inputs admit no answer) and the short text of its
// shading output.
struct SweepPoint {
  double x = 0;
  std::vector<std::optional<double>> ys;
  std::optional<std::string> shade;

  bool answered() const;
};

// The values a sweep draws, sorted by x; the values whose evaluation ran past
// its work limit; and, when the curve turns more often over the candidate's
// range than the chart's width can show (`many_turns`), or swings faster
// than the evaluations the budget can grant could follow (a slow answer's
// clock), that range: the points then lie in a range around the user's
// value narrower than it by more than a 256th at an end.
struct SweepSamples {
  std::vector<SweepPoint> points;
  std::vector<double> too_long;
  std::optional<std::pair<double, double>> narrowed_from;
  // Narrowed because the values show the curve turning more often over the
  // whole range than the chart's width can show.
  bool many_turns = false;
  // For each plot output, whether every value it took (the user's too) is
  // an integer of the answer, such as a filter's order: a staircase.
  std::vector<bool> integers;
  // Whether the sweep varied its quantity continuously and followed the
  // curve between its values (a staircase over a number that its probes
  // found stepping by a half or a whole is followed too); false for whole
  // numbers, a stepped quantity whose outputs are not whole and values
  // given one by one.
  bool continuous = false;
  // False when the budget ran out before every gap between two values was
  // checked: the curve may swing between them further than the line shows.
  bool followed = true;
  // Not followed, and the curve was still found off the line in many gaps:
  // no line through these values is worth drawing.
  bool unreadable = false;
};

// The values of a sweep of the candidate: about n over its range, then more
// where the curve bends between them, until a line through them follows the
// curve everywhere within a few hundredths of its height. Following spends
// all but `reserve` of the evaluations left after the first values (when
// given; else at most two thirds of them), and never more than eight times
// the values asked; the follow of the whole range may take half of that
// reserve besides. A curve whose first seventeen values already show it
// swinging faster than that could follow over the whole range is computed at
// those alone: where the clock or the work allowance bounds the evaluations
// left (a slow answer), it is then narrowed around the user's value; where
// the sweep comes `later` than one drawn before it, which had the first
// claim on the evaluations, its whole range is still followed from them.
SweepSamples sweep_samples(FigureBudget& budget, const FigureContext& ctx, const SweepCandidate& candidate,
                           std::size_t points, std::optional<uint64_t> reserve = std::nullopt, bool later = false);
std::optional<FigureDraft> sweep_figure(FigureBudget& budget, const FigureContext& ctx,
                                        const SweepCandidate& candidate, std::size_t points,
                                        std::optional<uint64_t> reserve = std::nullopt, bool later = false);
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
// The outputs of the unit most share, as bars; with `budget`, none that is
// the rounding residue of an exact zero beside what the sweeps drew.
std::optional<FigureDraft> side_by_side_figure(const FigureContext& ctx, std::size_t min_count,
                                               const FigureBudget* budget = nullptr);

}  // namespace qv::figures
