#pragma once
// The one entry of the figures: up to four figures for a computed answer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/figures/figure.h"

namespace qv::figures {

// An answer already computed for exactly this key, inputs and target, with
// the work units it took.
struct CachedAnswer {
  Answer answer;
  uint64_t cost = 0;
};

// Never fails: every problem ends in fewer figures.
std::vector<FigureRecord> figures_for_answer(const Model& model, std::string_view key,
                                             std::span<const GivenInput> inputs,
                                             std::optional<std::string> target, std::optional<uint64_t> budget,
                                             std::optional<double> ms, std::optional<CachedAnswer> cached);

}  // namespace qv::figures
