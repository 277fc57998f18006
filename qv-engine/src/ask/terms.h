#pragma once
// What the formula reader needs of a question before it looks at any
// relation: the wording it does not read, the situation tags, the stated
// values, the asked words with the phrase label of the asked quantity, and
// the values the wording implies. Uses the model's "labels" and "terms".
#include <optional>
#include <string>
#include <vector>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/units/units.h"

namespace qv::ask {

// A value stated in the question: "7 kHz" (or the number alone), the words
// near it and the dimension of its unit (none: dimensionless).
struct StatedValue {
  std::string text;
  std::vector<WeightedWord> near;
  Dim dim;
};

// The phrase label that names the asked quantity.
struct AskedLabel {
  std::vector<std::string> phrase_words;
  std::string kind;
  std::string role;
};

// A value that the wording implies ("from rest": an initial speed 0.0 m/s).
struct ImpliedValue {
  std::string kind;
  std::string role;
  std::string value_text;
};

struct FormulaQuestion {
  std::vector<std::string> question_words;
  std::vector<std::string> notes;
  WordSet context_tags;
  std::vector<StatedValue> stated;
  std::vector<std::string> asked_words;
  WordSet asked_set;
  std::optional<AskedLabel> asked_label;
  WordSet label_words;
  std::vector<std::string> rest_words;  // sorted by bytes
  std::vector<ImpliedValue> implied;
};

FormulaQuestion read_formula_question(Tokens tokens, const Model& model);

// Does the phrase (its phrase_words) occur as consecutive words of the list?
// With stem, a one-word phrase of at least 6 bytes also occurs as the start
// of a word.
bool phrase_occurs(const std::vector<std::string>& phrase, const std::vector<std::string>& words,
                   bool stem);

}  // namespace qv::ask
