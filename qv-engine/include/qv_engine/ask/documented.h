#pragma once
// Documented questions: the model document's worked questions ("forms")
// with the token places of their input values, and the matching of an asked
// question against one of them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/json/json.h"

namespace qv::ask {

// How the token at a value place of an asked question becomes the value.
enum class PlaceKind : uint8_t {
  Plain,      // the number (an integer when `integer`)
  Percent,    // the number followed by "%", divided by 100
  UnitText,   // the number as written, a blank and `unit`, as text
  UnitToSi,   // the number in `unit` scaled to SI
  ListItem,   // item `index` of a bracketed list
  WholeList,  // the whole bracketed list as JSON
  ListText,   // the bracketed list's text (with its brackets when `bracketed`)
};

struct PlaceReading {
  PlaceKind kind = PlaceKind::Plain;
  bool integer = false;    // Plain, ListItem
  std::string unit;        // UnitText, UnitToSi
  bool negated = false;    // UnitText
  size_t index = 0;        // ListItem
  bool bracketed = false;  // ListText
  bool operator==(const PlaceReading&) const = default;
};

// One input value of a documented question: fixed, or read from the token
// at `position`.
struct DocumentedValue {
  std::string name;
  bool placed = false;
  Json fixed;           // the value when not placed
  size_t position = 0;  // when placed
  PlaceReading reading;
};

struct DocumentedQuestion {
  std::vector<QuestionToken> tokens;  // core tokens of the question
  std::vector<bool> unit_marks;       // tokens that spell a placed value's unit
  std::optional<Outcome> outcome;     // as the form writes it; none when absent or unknown
  std::string key;                    // only for "SOLVED"
  std::vector<DocumentedValue> values;
  std::optional<std::string> target;
};

// The range left when lead-in phrases ("what is", "find", "the", ...) and
// final ".", "?" and "!" marks are cut off.
struct CoreRange {
  size_t start = 0;
  size_t end = 0;
};
CoreRange question_core_range(Tokens tokens);
// The tokens of a text cut to its core range.
std::vector<QuestionToken> core_tokens(std::string_view text);

// One form of the model document as a documented question; none when the
// form cannot be read. The model's relations and kinds decide formula forms.
std::optional<DocumentedQuestion> index_documented_question(const Model& model, const Json& form);

// The values an asked question (its core tokens) gives for the documented
// question, one per documented value in order; none when it is not that
// question or a placed value cannot be read.
std::optional<std::vector<GivenInput>> match_documented_question(const DocumentedQuestion& documented,
                                                                 Tokens asked);

// Does a value read match a value stated in a form (1e-6 relative)?
bool json_values_match(const Json& a, const Json& b, bool formula);
// Two token lists of equal length differ at some position.
bool token_lists_differ(Tokens a, Tokens b);
// A given value as JSON (a non-finite float gives null).
Json input_to_json(const InputValue& value);
// A word that must match letter for letter (symbols, units, acronyms).
bool is_case_significant(const QuestionToken& token);
// The text without any white-space character.
std::string strip_white_space(std::string_view text);

}  // namespace qv::ask
