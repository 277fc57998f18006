#pragma once
// An answer's outputs as the figures read them, the shared readers and text
// makers of values, and the figure context every figure kind receives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/json/json.h"
#include "qv_engine/text/text.h"

namespace qv::figures {

// One computed output.
struct OutputEntry {
  std::string name;
  std::string unit;     // SI unit text; empty for a pure number ("1" is never shown)
  std::string meaning;  // declared meaning; empty when none
  Json value;
};

// One number among the outputs: a whole output, or entry `entry` (from 0) of
// a list-valued output.
struct OutputRef {
  std::string name;
  std::optional<std::size_t> entry;

  static OutputRef whole(std::string name) { return {std::move(name), std::nullopt}; }
  static OutputRef item(std::string name, std::size_t i) { return {std::move(name), i}; }
  bool operator==(const OutputRef&) const = default;
};

// The outputs of an answer, one entry per computed value.
std::vector<OutputEntry> answer_outputs(const Model& model, std::string_view key, const Answer& answer);
// A JSON number whose text reads as a finite double.
std::optional<double> finite_number(const Json& v);
// Every element a finite number; an empty list gives an empty list.
std::optional<std::vector<double>> json_numbers(std::span<const Json> items);
// "yes"/"no" for a boolean, a text of 1 to 48 characters itself.
std::optional<std::string> value_short_text(const Json& v);
// The one-line text of an output ("f = 3000 Hz").
std::optional<std::string> output_text(const OutputEntry& e);
// The text cut to at most `max` characters ("{}..."); `max` at least 3.
std::string shorten_text(std::string_view text, std::size_t max);
// The plain text of a request input value.
std::optional<std::string> value_as_text(const InputValue& v);
// The value a reference designates, or null; the first entry of that name
// decides.
const Json* output_value(std::span<const OutputEntry> outputs, const OutputRef& ref);
// The number a reference designates; the first entry of that name decides.
std::optional<double> output_number(std::span<const OutputEntry> outputs, const OutputRef& ref);
// Whether the value a reference designates is a whole number written as one
// (an integer of the answer, such as a filter's order, not 3.0).
bool output_is_integer(std::span<const OutputEntry> outputs, const OutputRef& ref);
// "name" for a whole output, "name[k]" for entry k (counted from 0, as the
// runtime indexes lists).
std::string output_ref_label(const OutputRef& ref);
// 1 to 40 rows of equal length 1 to 40, all finite numbers.
std::optional<std::vector<std::vector<double>>> matrix_from_json(const Json& v);
// The title of a figure that shows a computed output.
std::string computed_title(std::string_view text);
// A finite number (x, 0) or a record with finite "re" and "im".
std::optional<std::pair<double, double>> complex_from_json(const Json& v);
// "1.5 - 2i", or the real part alone when the imaginary part is zero.
std::string complex_text(double re, double im);

// One declared input of the capability.
struct FigureInput {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<InputSpec> spec;  // absent for an input of a relation
  std::string symbol;
  std::string meaning;
  std::string type;  // "number" when the declaration gives none
  std::string unit;  // SI unit of the kind; empty for "number" or an unknown kind
  std::vector<std::string> choices;
  // The primary output is written as a function of this input, as "X(f)"
  // names f: its sweep is the capability's main one, drawn first.
  bool main = false;
};

// The declared input named symbol; none when the capability declares no such
// input.
const FigureInput* find_input(std::span<const FigureInput> inputs, std::string_view symbol);

// What every figure kind reads of the answer and of the declared inputs.
struct FigureContext {
  std::string primary;
  std::vector<OutputEntry> outputs;
  std::vector<OutputRef> group;
  std::string summary;  // at most 64 characters
  std::vector<FigureInput> inputs;
  std::optional<std::string> label_output;
  std::span<const GivenInput> given;  // borrowed for the builder's call
};

// The context of the user's answer; none when the answer has no outputs.
std::optional<FigureContext> figure_context(const Model& model, std::string_view key, const Answer& answer,
                                            std::span<const GivenInput> given);

}  // namespace qv::figures
