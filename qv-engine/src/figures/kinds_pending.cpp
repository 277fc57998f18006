// Figure kinds not drawn yet: each answers "no figure" until it is built.
#include "qv_engine/figures/kinds.h"

namespace qv::figures {

std::optional<FigureDraft> bars_over_choices(FigureBudget&, const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> root_locus_figure(FigureBudget&, const FigureContext&, const SweepCandidate*) {
  return std::nullopt;
}
std::optional<FigureDraft> series_figure(const FigureContext&) { return std::nullopt; }
std::optional<FigureDraft> record_bars_figure(const FigureContext&, std::size_t) { return std::nullopt; }
std::optional<FigureDraft> two_input_grid_figure(FigureBudget&, const FigureContext&, const SweepCandidate&,
                                                 const SweepCandidate&) {
  return std::nullopt;
}
std::optional<FigureDraft> side_by_side_figure(const FigureContext&, std::size_t) { return std::nullopt; }

}  // namespace qv::figures
