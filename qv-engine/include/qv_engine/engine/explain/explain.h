#pragma once
// Explanation templates: sentences with placeholders ({in:f}, {out:y},
// {val:x}, {unit:x}) filled from an answer object, all or nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/json/json.h"

namespace qv {

struct Placeholder {
  std::string kind;  // "in", "out", "val" or "unit"
  std::string name;
  size_t length = 0;  // up to and including the closing brace
};

// The placeholder that starts just after a "{", if a well-formed one does.
std::optional<Placeholder> parse_placeholder(std::string_view rest);
// The filled template, or nothing when any placeholder cannot be filled.
// The answer object has "inputs" and "outputs", each a map from name to
// {"value": ..., "unit": ...}.
std::optional<std::string> fill_explanation(std::string_view templ, const Json& answer);
// One answer value as explanations show it; nothing for null. Numbers have
// six significant digits; a number beyond the doubles (1e999, the answer's
// infinity) reads ∞ or −∞, as the window writes it.
std::optional<std::string> format_answer_value(const Json& value);

}  // namespace qv
