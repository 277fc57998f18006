#pragma once
// Words of questions and capability texts: the fixed word tables, the asked
// phrase of a question, the words near a stated value and the word sets that
// the question readers compare. Pure functions; none of them fails.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/model/text_map.h"

namespace qv::ask {

// A set of words (only membership and counts are used).
using WordSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
// Word weights of the question index: word -> weight.
using WordWeights = TextMap<float>;

// ---- Word tables (all entries lower-case ASCII; whole-word comparison) ----
bool is_question_verb(std::string_view w);       // "how", "what", "find", ... (14); "what's" as "what"
bool is_asked_filler(std::string_view w);        // skipped before the first asked word (29)
bool is_phrase_end_word(std::string_view w);     // ends the asked phrase (55)
bool is_qualifier_opener(std::string_view w);    // "of", "in", "for", "about", "around"
bool is_qualifier_filler(std::string_view w);    // skipped inside the qualifier (10)
bool is_statement_opener(std::string_view w);    // "verify", "check", ... (50)
// A word in the form of a past participle: "-ed" after three letters or
// more ("sampled", "aliased"; not "red" or "feed").
inline bool is_participle(std::string_view w) { return w.size() > 4 && w.ends_with("ed"); }
// The 26 generic asked words (data-list nouns): "set", "data", "list", ...
bool is_generic_asked_word(std::string_view w);
// A Mark token text that ends a sentence: ".", "?", "!" or ";".
bool is_sentence_end_mark(std::string_view text);

// ---- Word lists ----
// For each Word token, its lower text split at '-', empty pieces dropped,
// apostrophes removed.
std::vector<std::string> question_words(Tokens tokens);
// A free text as words: lowercased, '-' and '_' made spaces, then tokenized
// and read by question_words.
std::vector<std::string> phrase_words(std::string_view text);
// The word split at every '-', empty pieces included, each in normal form.
std::vector<std::string> hyphen_pieces(std::string_view word);

// ---- The asked phrase ----
// Position of the last question verb (0 when none) and the end of its
// sentence (the token count when none).
struct VerbSpan {
  size_t start = 0;
  size_t end = 0;
};
VerbSpan last_question_verb(Tokens tokens);

// The token at p is the suffix of an ordinal, glued to its digits ("nd" of
// "2nd", "th" of "5th"): part of the number, no word of the question.
bool is_ordinal_suffix(Tokens tokens, size_t p);

// The words naming the asked quantity (at most 8) and the words of the
// "of" phrase after them (at most 6); lower text without apostrophes.
struct AskedPhrase {
  std::vector<std::string> head;
  std::vector<std::string> qualifier;
};
// Reads from start up to end (end clipped to the token count).
AskedPhrase read_asked_phrase(Tokens tokens, size_t start, size_t end);
// The asked phrase of a whole question. A value followed by "in", "to",
// "into" or "as" and words that end the asked clause ("30 dBm in watts",
// "what is 250 mW in dBm", "convert -10 dB to a power ratio") asks for what
// those words name: the value's own words are the given side, and the
// phrase is read from the words after the connector (`conversion` is then
// true). Otherwise it is read from the words after the last question verb,
// or from the first word when there is none and the question does not open
// with a statement word or a value.
struct QuestionAsked {
  AskedPhrase phrase;
  bool conversion = false;
};
QuestionAsked asked_phrase(Tokens tokens);
// The asked words of a whole question (the head of its asked phrase).
std::vector<std::string> asked_words(Tokens tokens);
// The words after "in", "to" or "into" right after the words that open the
// asked clause: "dBm" of "watts to dBm for P 50 mW", "decibels" of "power
// ratio in decibels, gain 0.01". Empty when a value or another connector
// comes first.
AskedPhrase converted_phrase(Tokens tokens);
// The words that end the asked clause after its last value, when nothing
// but marks (":", "->", ",") stands between: "return loss" of "VSWR 2
// return loss", "apparent frequency" of "sampling rate 8 kHz, input 5 kHz:
// apparent frequency?". Words after an "in" or "to" among them ("power
// gain in dB") are its qualifier. Empty when the clause ends with a value or
// with anything but words.
AskedPhrase trailing_phrase(Tokens tokens);
// Each asked word that is no stop word and no generic asked word, in normal
// form, followed by the normal forms of its non-empty '-' parts.
std::vector<std::string> asked_word_forms(const std::vector<std::string>& words);
// The normal forms of the asked words of the meaning of the output that
// (key, target) asks for; none when the key names no procedure, the target
// no output, or the meaning gives no asked word.
std::optional<std::vector<std::string>> target_head_words(const std::vector<Procedure>& procedures,
                                                          std::string_view key,
                                                          const std::optional<std::string>& target);

// ---- Words near a value ----
struct WeightedWord {
  std::string word;
  float weight = 0.0f;
};
// Up to 6 words before token i (weights 1.0, 1.0, then 0.8) and up to 3
// after the unit of k tokens (1.5, then 0.5), in normal form, stop words
// dropped.
std::vector<WeightedWord> words_near_value(Tokens tokens, size_t i, size_t k);
// The same, with each walk also ending at a token flagged in `ends` (words
// that another value has taken as its own name). An empty list flags none.
std::vector<WeightedWord> words_near_value(Tokens tokens, size_t i, size_t k, const std::vector<char>& ends);
// Sum over the distinct listed words that the set holds of weight x
// max(word weight, 0.5); a word without a weight counts 1.0.
float word_match_score(const std::vector<WeightedWord>& words, const WordSet& set,
                       const WordWeights& weights);

// ---- Word sets ----
// Number of words both sets hold.
size_t count_shared_words(const WordSet& a, const WordSet& b);
// The word of the set that w is cut short of ("freq" of "frequency", "min"
// of "minimum"): w has 3 characters or more, is no word of the set itself,
// and begins that word alone.
std::optional<std::string> word_cut_short_of(const WordSet& set, std::string_view w);
// The same over words in byte order, found by search.
std::optional<std::string> word_cut_short_of(const std::vector<std::string>& sorted, std::string_view w);
// Content words of at least 3 characters, without '-' and not generic.
WordSet distinctive_words(std::string_view text);
// Adds normalize_word(word) unless it is a stop word or a generic asked word.
void insert_distinctive_word(WordSet& set, std::string_view word);
// Each word split at '-': the pieces, as they stand, whose normal form has
// more than 2 characters and is not in the set (a set of normal forms), and
// which are no stop word and no generic asked word as written or in normal
// form.
std::vector<std::string> unstated_pieces(const std::vector<std::string>& words, const WordSet& set);
// The first of unstated_pieces, if any.
std::optional<std::string> next_unstated_word(const std::vector<std::string>& words, const WordSet& set);
// A symbol written with its argument right after it, with no space between:
// "B(z)", "Im{X}", "x[n]", "H(e^jw)". `text` is the whole as one word (the
// tokens' lower-case texts, a space where one was written), "b(z)"; `end` is
// the position after its closing bracket.
struct WrittenSymbol {
  std::string text;
  size_t end = 0;
};
// The symbol with its argument that starts at token p, if one does: a word,
// then either a "[...]" group or a "(" or "{" mark, at most 6 tokens, and
// the mark that closes it, nothing spaced before the bracket.
std::optional<WrittenSymbol> written_symbol(Tokens tokens, size_t p);
// Adds the words by which a name of an input ("sample rate", "f_m",
// "B(z)") names it: the content words of the phrase as content_words gives
// them, except that a symbol written with its argument names it whole, as
// written_symbol reads it ("b(z)"), never by its argument ("z" is no name of
// the numerator).
void add_name_words(WordSet& set, std::string_view phrase);
// Content words of the input's meaning, the normal forms of the '_' pieces
// of its lowercased symbol, and the words of each of its other names
// (add_name_words). Each thread builds an input's words once and keeps them.
WordSet input_words(const InputSpec& input);
// The words of the input's other names alone.
WordSet input_name_words(const InputSpec& input);
// Adds the normal form of every piece of text split at sep (empty pieces
// included; not lowercased).
void add_symbol_pieces(WordSet& set, std::string_view text, char sep);
// The words of a that are not in b and are not "how".
std::vector<std::string> words_outside(const WordSet& a, const WordSet& b);

// ---- Outputs named by a word ----
// The two sides of a capability name that converts: "Power level in dBm to
// watts" converts from dBm to watts, "Reflection coefficient and return loss
// from the VSWR" from the VSWR. Content words in normal form; found is
// false for a name with no "to" or "from".
struct NameSides {
  WordSet given;
  WordSet asked;
  bool found = false;
};
NameSides name_sides(std::string_view name);
// Positions of the outputs whose meaning's last asked word, in normal form,
// or one of whose lowercased '_' symbol pieces, in normal form, is the word.
std::vector<size_t> outputs_naming_word(const Procedure& procedure, std::string_view word);
// The word set of an output: content words of its meaning, the normal form
// of its whole lowercased symbol and, with_symbol_pieces, the normal forms of
// the '_' pieces of that symbol.
WordSet output_words(const OutputSpec& output, bool with_symbol_pieces);
// For each candidate (index into sets/symbols) whose set holds word: (the
// number of listed words, repeats counted, that the set holds; its symbol).
std::vector<std::pair<size_t, std::string>> output_overlaps(const std::vector<size_t>& candidates,
                                                            const std::vector<WordSet>& sets,
                                                            const std::vector<std::string>& symbols,
                                                            std::string_view word,
                                                            const std::vector<std::string>& words);

}  // namespace qv::ask
