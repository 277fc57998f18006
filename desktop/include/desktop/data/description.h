#pragma once
// The embedded model description: what the window shows of each capability
// (name, purpose, equation, conditions, output units, worked example,
// formula trees) and its explanation templates. Read once; a description
// that does not parse gives the empty description.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qv_engine/json/json.h"

namespace desktop {

// One run of the plain-text equation.
struct EqRun {
  enum Style : uint8_t { Normal = 0, Superscript = 1, Subscript = 2 };
  std::string text;
  uint8_t style = Normal;
  bool operator==(const EqRun&) const = default;
};

// One declared output with its display unit (empty for a plain number).
struct Output {
  std::string symbol;
  std::string meaning;
  std::string unit;
  bool operator==(const Output&) const = default;
};

// One worked-example input: the value text and the unit text.
struct ExampleValue {
  std::string value;
  std::string unit;
  bool operator==(const ExampleValue&) const = default;
};

struct CapData {
  std::string name;
  std::string kind;
  std::string purpose;
  std::vector<EqRun> eq;
  std::vector<qv::Json> conditions;
  std::vector<Output> outputs;
  std::string question;
  std::optional<qv::Json> math;
  std::vector<std::optional<qv::Json>> cond_math;
  std::unordered_map<std::string, ExampleValue> example;
  std::optional<std::string> target;
};

// Explanation templates ("{in:f}", "{out:f_alias}", ...).
struct Explain {
  std::optional<std::string> short_;  // "short"
  std::optional<std::string> standard;
};

struct ModelDescription {
  std::string id;
  std::string dist;
  std::string display;
  std::string version;
  std::unordered_map<std::string, CapData> caps;
  std::unordered_map<std::string, Explain> explain;
};

// A description text read by the document rules, or the first fault found.
struct DescriptionParse {
  std::optional<ModelDescription> description;
  std::string fault;
  bool ok() const { return description.has_value(); }
};
DescriptionParse parse_model_description(std::string_view text);
// The description of a text, or the empty description when it does not parse.
ModelDescription description_from_text(std::string_view text);

// The description of the model entry "signal_processing", read on first use.
const ModelDescription& load_model_description();

// Lookups in the loaded description; none for another model id or a key
// the description lacks.
const CapData* capability_data(std::string_view model_id, std::string_view key);
const Explain* capability_explain(std::string_view model_id, std::string_view key);

}  // namespace desktop
