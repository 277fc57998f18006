#pragma once
// The question index: the searchable form of one model, built once per
// model and shared read-only, and the capability word search over it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/json/json.h"

namespace qv::ask {

// Content words of some capability texts with the weight of those texts.
struct WordGroup {
  float weight = 0.0f;
  WordSet words;
};

// The content words of a capability's name, sorted, and their weight sum.
struct NameWords {
  std::vector<std::string> words;
  float total = 0.0f;
};

struct IndexedCapability {
  std::string key;
  std::string name;
  std::string topic;  // "_" made spaces; "other" / "formulas" when empty
  std::vector<WordGroup> groups;
  std::vector<std::string> snippets;
  std::string summary;
  std::string kind;  // "procedure" or "formula"
};

// The words of one procedure that the question reader compares a
// question's words with (the reader's own type).
struct ProcedureWords;
// The words of one procedure that the reading of the asked quantity
// compares a question's asked words with (the reader's own type).
struct AskedWords;

// (type, kind) pairs of a procedure's inputs, sorted.
using InputSignature = std::vector<std::pair<std::string, std::string>>;

struct QuestionIndex {
  std::vector<IndexedCapability> capabilities;  // formulas first, then procedures
  std::vector<std::string> vocabulary;          // sorted by bytes
  std::vector<DocumentedQuestion> documented;
  std::vector<NameWords> name_words;  // parallel to capabilities
  // For each word, the word groups that hold it: (capability position,
  // group weight), in capability order and each capability's group order.
  TextMap<std::vector<std::pair<uint32_t, float>>> word_groups;
  WordWeights word_weights;
  WordSet input_symbols;
  std::map<InputSignature, std::vector<std::string>> signatures;
  // The words of the meanings of every procedure input of one symbol and
  // type (input_family_key), hyphenated words also joined: the words the
  // model names that input by in any of its capabilities ("numerator" and
  // "feed-forward" for the coefficients b).
  std::map<std::string, WordSet> input_family_words;
  // In how many of those families each word stands: "frequency" in many,
  // "cutoff" in one.
  TextMap<size_t> input_word_families;
  // The reader's words of each procedure, parallel to the model's
  // procedures: they do not depend on the question.
  std::vector<std::shared_ptr<const ProcedureWords>> procedure_words;
  // Every word the model knows a name by: the vocabulary, every input's
  // words (its other names among them) and every input's symbol. A word of
  // a question outside it is one the reader does not know.
  WordSet known_words;
  // The head nouns of the meanings of every procedure input ("bandwidth",
  // "diameter", "order"), less symbols: the quantities the model names. A
  // value's name that holds one says what it is.
  WordSet quantity_nouns;
  // Every procedure input's short symbols and other names of one word, of
  // three letters at most, lowercased ("re_", "re", "im", "num"): the
  // symbols an input is written by.
  WordSet input_written_names;
  // The words of each procedure that its asked quantity is read with,
  // parallel to the model's procedures.
  std::vector<std::shared_ptr<const AskedWords>> asked_words;
};

// The shared index of a model from the process-wide cache (at most 64
// models), built on first use without holding the cache lock.
std::shared_ptr<const QuestionIndex> question_index(const Model& model);
// A new index of the model.
QuestionIndex build_question_index(const Model& model);
// The cache's key of a model: SipHash-1-3 of its name, version, counts and keys.
uint64_t model_fingerprint(const Model& model);
// SipHash-1-3 with both keys zero, the hash under the fingerprint.
uint64_t siphash13_zero_key(std::string_view bytes);
// Appends a group of the content words of the texts with the weight.
void add_weighted_texts(std::vector<WordGroup>& groups, float weight,
                        const std::vector<std::string>& texts);
// The position of a procedure among the model's procedures; nothing where
// it is not one of them.
std::optional<size_t> procedure_position(const Model& model, const Procedure& procedure);
// The key of an input's family of words: its symbol and type.
std::string input_family_key(const InputSpec& input);
// The (type, kind) pairs of the (required) inputs, the empty type read as
// "number", sorted by type then kind.
InputSignature input_signature(const std::vector<InputSpec>& inputs, bool required_only);
// Whether a word group of the capability at that position holds the word
// (false for a position out of range).
bool capability_has_word(const std::vector<IndexedCapability>& capabilities, size_t position,
                         std::string_view word);

// ---- Capability word search ----

// One alternative of a query word: a vocabulary word and how well it
// matches (1.0 exact, 0.85 / 0.7 prefix, 0.65 / 0.5 within 1 / 2 edits).
struct WordMatch {
  std::string word;
  float weight = 0.0f;
};

// A capability (position in the index) and its positive score.
struct ScoredCapability {
  uint64_t capability = 0;
  float score = 0.0f;
};

// The alternatives (at most 40, best first) of one normalised query word.
std::vector<WordMatch> expand_query_word(const std::vector<std::string>& vocabulary,
                                         std::string_view word, bool typing);
// The capabilities with a positive score for the per-word alternatives,
// best first (equal scores by key).
std::vector<ScoredCapability> score_capabilities(const QuestionIndex& index,
                                                 const std::vector<std::vector<WordMatch>>& query);
// The keys of the first n candidates.
std::vector<std::string> candidate_keys(const QuestionIndex& index,
                                        const std::vector<ScoredCapability>& scored, size_t n);
// The best capabilities for a typed query: an array of {"key", "name",
// "kind", "topic", "score", "snippet"}.
Json search_capability_hits(const Model& model, std::string_view query, uint64_t limit);
// The same as compact JSON text.
std::string search_capability_index(const Model& model, std::string_view query, uint64_t limit);

}  // namespace qv::ask
