#pragma once
// Given inputs as callers hand them to solve, before any checking: the value,
// the named pair, the reading of JSON request values and the splitting of a
// quantity text into number and unit. Also the texts that messages show of a
// given value, and the number-text readers the engine shares.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_engine/json/json.h"

namespace qv {

// One given value: a text, a 64-bit integer, a double (NaN and infinities
// allowed) or a JSON value.
struct InputValue {
  std::variant<std::string, int64_t, double, Json> v;

  static InputValue text(std::string s) { return {std::move(s)}; }
  static InputValue integer(int64_t i) { return {i}; }
  static InputValue number(double x) { return {x}; }
  static InputValue json(Json j) { return {std::move(j)}; }

  bool is_text() const { return v.index() == 0; }
  bool is_integer() const { return v.index() == 1; }
  bool is_number() const { return v.index() == 2; }
  bool is_json() const { return v.index() == 3; }
  const std::string& as_text() const { return std::get<0>(v); }
  int64_t as_integer() const { return std::get<1>(v); }
  double as_number() const { return std::get<2>(v); }
  const Json& as_json() const { return std::get<3>(v); }
};

// A name as the caller wrote it (matched exactly) and its value.
struct GivenInput {
  std::string name;
  InputValue value;
};

// A JSON request value: an integer text gives the integer form, another
// number the double (NaN when unreadable or infinite), a string the text
// form; null, booleans, arrays and objects stay JSON.
InputValue json_to_input(const Json& j);

// The "inputs" member of a JSON request, in order: an object (name, value)
// or an array of [name, value] pairs (an item that is not such a pair gives
// an empty name or a null value); anything else gives none. At most `limit`
// inputs are read.
std::vector<GivenInput> json_request_inputs(const Json& request, size_t limit = SIZE_MAX);

// A number that may carry a unit ("7 kHz", "-3.5e3 m", 12). The unit is the
// default unit when the value carries none; the unit text is not checked.
struct Quantity {
  double number = 0.0;
  std::string unit;
};
std::optional<Quantity> split_quantity(const InputValue& value, std::string_view default_unit);

// A given value as messages show it: a text quoted by repr_str, an integer
// by repr_int, a double by repr_float, a JSON value by json_repr; shown and
// clipped as clip_quoted shows and clips, so that a message never hides a
// character or repeats a long value whole.
std::string input_repr(const InputValue& value);
// A JSON value in Python's notation: None, True, 12, 1.5, 'text', [..], {..}.
// Inputs read it as text (a choice, an edge's node), so its texts are
// repr_str's; messages show a JSON value by input_repr.
std::string json_repr(const Json& j);

// Messages quote at most this many characters of a value that was given.
inline constexpr size_t kQuotedCharsMax = 80;
// The text as messages show it: every character that is not printable
// written as repr escapes it (append_visible_char, so a byte that is not
// UTF-8 shows as \udcNN); then, when that shows more than kQuotedCharsMax
// characters, its first kQuotedCharsMax - 1 and "…". An escape counts as the
// characters it shows and is never cut, be it written here or by repr.
std::string clip_quoted(std::string_view text);
// Python's repr of a text as messages show it: repr_str shown and clipped
// by clip_quoted, built from the text's first characters only, however long
// the text is.
std::string quoted_text(std::string_view text);

// Number texts. An optional sign and ASCII digits, within 64 bits.
std::optional<int64_t> read_i64_text(std::string_view text);
// An optional "+" and ASCII digits, within 64 bits unsigned.
std::optional<uint64_t> read_u64_text(std::string_view text);
// The standard float grammar: an optional sign, then digits with an optional
// point and at least one digit ("5", "5.", ".5"), an optional exponent with
// an optional sign, or "inf", "infinity", "nan" in any letter case. Rounded
// to nearest; overflow gives an infinity. No surrounding white space.
std::optional<double> read_f64_text(std::string_view text);
// The end of an exponent part ("e" or "E", an optional sign, at least one
// digit) that starts at i; i itself when none starts there.
size_t skip_exponent(std::string_view s, size_t i);

}  // namespace qv
