#pragma once
// Readers of values written in a question: the unit after a number, a list
// of numbers (flat or nested) and the tolerance of two numbers. Every
// question reader uses them, so a unit or a list means the same to all.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/units/units.h"
#include "qv_engine/json/json.h"

namespace qv::ask {

// A unit written after a number: its text as written (the tokens joined),
// how many tokens it spans (1 to 7) and its reading.
struct UnitAfter {
  std::string text;
  size_t token_count = 0;
  UnitScale scale;
};
// The longest run of tokens after position p that reads as a unit.
std::optional<UnitAfter> read_unit_after(Tokens tokens, size_t p);

// A list of numbers: a bracketed (or parenthesised) text read as a JSON
// array of numbers or nested arrays (at most 3 levels, 2000 items each).
std::optional<Json> parse_value_list(std::string_view text);
// How many arrays are nested at the front of a value: 0 for a non-array,
// 1 for a flat list, and so on (an empty array ends the count).
size_t list_depth(const Json& v);
// Arrays of the same shape whose numbers are nearly equal.
bool number_lists_equal(const Json& a, const Json& b);
// Both finite and |a - b| <= 1e-9 x max(|a|, |b|, 1e-300).
bool nearly_equal(double a, double b);

// A JSON number's text as a double; NaN when it does not read or is not
// finite.
double json_number_value(const Json& j);
// A finite double as a JSON number in the writer's float style (shortest
// round trip, a whole value keeps ".0"); JSON null when not finite.
Json json_float(double x);

}  // namespace qv::ask
