#pragma once
// Explanation templates: sentences with placeholders ({in:f}, {out:y},
// {val:x}, {unit:x}, {cx:r,x}) filled from an answer object, all or nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/json/json.h"

namespace qv {

struct Placeholder {
  std::string kind;  // "in", "out", "val", "unit" or "cx"
  std::string name;
  // Kind "cx" only: the name after the comma, that of the imaginary part
  // (the real part's is `name`).
  std::string imag_name;
  size_t length = 0;  // up to and including the closing brace
};

// The placeholder that starts just after a "{", if a well-formed one does.
std::optional<Placeholder> parse_placeholder(std::string_view rest);
// The filled template, or nothing when any placeholder cannot be filled.
// The answer object has "inputs" and "outputs", each a map from name to
// {"value": ..., "unit": ...}.
//
// {cx:r,x} writes two values, each looked up as {val:...} does, as one
// complex value in the engineer's form: "30 + j40 ohm", "20 − j35 ohm" (the
// minus sign U+2212 between the parts), and the real part alone, "30 ohm",
// when x is absent or zero. The unit stands once at the end when both parts
// have the same one, else after each part ("30 ohm + j0.04 kohm"). A part
// must be a number or a non-empty text; a text in the imaginary part, whose
// sign is not known, stands in brackets: "30 + j(−35) ohm". A null value
// (not a finite number) or any other value cannot be filled.
std::optional<std::string> fill_explanation(std::string_view templ, const Json& answer);
// One answer value as explanations show it; nothing for null. Numbers have
// six significant digits; a number beyond the doubles (1e999, the answer's
// infinity) reads ∞ or −∞, as the window writes it.
std::optional<std::string> format_answer_value(const Json& value);

}  // namespace qv
