// The texts of the outcome codes.
#include "qv_engine/engine/solve/outcome.h"

#include <array>
#include <utility>

namespace qv {

namespace {

constexpr std::array<std::pair<Outcome, std::string_view>, 7> kOutcomeTexts = {{
    {Outcome::Solved, "SOLVED"},
    {Outcome::NeedsInput, "NEEDS_INPUT"},
    {Outcome::InvalidInput, "INVALID_INPUT"},
    {Outcome::OutOfScope, "OUT_OF_SCOPE"},
    {Outcome::Ambiguous, "AMBIGUOUS"},
    {Outcome::UnrecognizedFormat, "UNRECOGNIZED_FORMAT"},
    {Outcome::InternalError, "INTERNAL_ERROR"},
}};

}  // namespace

std::string_view outcome_text(Outcome outcome) {
  for (const auto& [code, text] : kOutcomeTexts)
    if (code == outcome) return text;
  // Only a value cast from outside the enum gets here.
  return "INTERNAL_ERROR";
}

std::optional<Outcome> read_outcome(std::string_view text) {
  for (const auto& [code, t] : kOutcomeTexts)
    if (t == text) return code;
  return std::nullopt;
}

}  // namespace qv
