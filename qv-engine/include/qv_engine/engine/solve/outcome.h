#pragma once
// The outcome codes of answers. Code works with the enum; the text appears
// only where an answer is written as JSON.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

enum class Outcome : uint8_t {
  Solved,
  NeedsInput,
  InvalidInput,
  OutOfScope,
  Ambiguous,
  UnrecognizedFormat,
  InternalError,
};

// "SOLVED", "NEEDS_INPUT", "INVALID_INPUT", "OUT_OF_SCOPE", "AMBIGUOUS",
// "UNRECOGNIZED_FORMAT" or "INTERNAL_ERROR".
std::string_view outcome_text(Outcome outcome);
// The outcome whose text this is exactly; none for any other text.
std::optional<Outcome> read_outcome(std::string_view text);

}  // namespace qv
