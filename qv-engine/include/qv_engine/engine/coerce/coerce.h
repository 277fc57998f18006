#pragma once
// Input coercion: one given value turned into the checked value a procedure
// receives, by the input's declared type (text, integer, boolean, choice,
// vector, matrix, edges), with a message for the user when it does not fit.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/model/arg_value.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/result.h"

namespace qv {

// Exactly one of: a value; a message naming the input by its symbol; or
// unreadable (no reading as this type; the caller words it).
struct CoerceOutcome {
  enum class State : unsigned char { Value, Message, Unreadable };
  State state = State::Unreadable;
  ArgValue value;
  std::string message;

  static CoerceOutcome of(ArgValue v) {
    CoerceOutcome o;
    o.state = State::Value;
    o.value = std::move(v);
    return o;
  }
  static CoerceOutcome fail(std::string m) {
    CoerceOutcome o;
    o.state = State::Message;
    o.message = std::move(m);
    return o;
  }
  static CoerceOutcome unreadable() { return CoerceOutcome{}; }
  bool ok() const { return state == State::Value; }
};

CoerceOutcome coerce_input(const InputSpec& spec, const InputValue& value);

// The readers that several types share.
// A text unchanged; an integer, a number or a JSON value as messages print it.
std::string input_text(const InputValue& value);
// A JSON array's elements as given values; a JSON object's keys as texts;
// nothing for any other value.
std::optional<std::vector<InputValue>> input_as_list(const InputValue& value);
// A finite number for the input of that symbol, or a message.
Result<double> read_number(const InputValue& value, std::string_view symbol);
// An optional sign (+, - or U+2212), a digit, then digits, commas and
// underscores.
bool looks_like_integer(std::string_view text);
// A list text ("1, 2; 3 4", "[1 2]") cut into its items.
std::vector<std::string> split_items(std::string_view text);

}  // namespace qv
