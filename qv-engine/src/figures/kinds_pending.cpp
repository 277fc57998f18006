// Figure kinds not drawn yet: each answers "no figure" until it is built.
#include "qv_engine/figures/kinds.h"

namespace qv::figures {

std::vector<SweepCandidate> candidate_probing(FigureBudget&, const FigureContext&,
                                              std::vector<SweepCandidate>) {
  return {};
}
std::optional<FigureDraft> sweep_figure(FigureBudget&, const FigureContext&, const SweepCandidate&,
                                        std::size_t) {
  return std::nullopt;
}
std::optional<FigureDraft> bars_over_choices(FigureBudget&, const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> truth_table_figure(FigureBudget&, const FigureContext&) { return std::nullopt; }
std::vector<FigureDraft> genotype_figures(FigureBudget&, const FigureContext&) { return {}; }
std::optional<FigureDraft> graph_figure(const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> plane_points_figure(const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> root_locus_figure(FigureBudget&, const FigureContext&, const SweepCandidate*) {
  return std::nullopt;
}
std::optional<FigureDraft> series_figure(const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> matrix_output_figure(const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> record_bars_figure(const FigureContext&, std::size_t) { return std::nullopt; }
std::optional<FigureDraft> letter_shift_figure(const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> two_input_grid_figure(FigureBudget&, const FigureContext&, const SweepCandidate&,
                                                 const SweepCandidate&) {
  return std::nullopt;
}
std::optional<FigureDraft> text_prefix_figure(const FigureContext&, FigureBudget&) { return std::nullopt; }
std::optional<FigureDraft> side_by_side_figure(const FigureContext&, std::size_t) { return std::nullopt; }

}  // namespace qv::figures
