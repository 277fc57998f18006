#pragma once
// The text-prefix figures: the answer for growing prefixes of a text input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "figures/figure_solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"

namespace qv::figures {

struct TextCandidate {
  std::string name;
  std::string text;
};

// Text inputs of 3 to 400 characters, letters and spaces only, in request
// order, at most `greatest` of them.
std::vector<TextCandidate> text_prefix_candidates(const FigureContext& ctx, std::size_t greatest);
// Up to k increasing lengths from 1 to L, the last always L.
std::vector<uint64_t> prefix_lengths(uint64_t length, uint64_t k);
// Each prefix of the text, its last letters kept within 6 characters.
std::vector<std::string> prefix_labels(const std::vector<uint64_t>& lengths, const std::string& text);

// The text-prefix figure with the solves made by `solve`; the budget still
// sizes the line and the grid.
std::optional<FigureDraft> text_prefix_figure_using(const FigureContext& ctx, FigureBudget& budget,
                                                    const FigureSolve& solve);

}  // namespace qv::figures
