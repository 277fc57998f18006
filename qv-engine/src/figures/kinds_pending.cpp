// Figure kinds not drawn yet: each answers "no figure" until it is built.
#include "qv_engine/figures/kinds.h"

namespace qv::figures {

std::optional<FigureDraft> root_locus_figure(FigureBudget&, const FigureContext&, const SweepCandidate*) {
  return std::nullopt;
}
std::optional<FigureDraft> two_input_grid_figure(FigureBudget&, const FigureContext&, const SweepCandidate&,
                                                 const SweepCandidate&) {
  return std::nullopt;
}

}  // namespace qv::figures
