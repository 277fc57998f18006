#pragma once
// The words that name a stated value (a number with its unit, or a list):
// the words right before it (its lead) and right after it (its trail), read
// the same way for numbers and lists. Which of them name which value is the
// reading of names' (name_chain.h).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

// One word that names a value: its place and its pieces.
struct NameWord {
  size_t position = 0;
  std::vector<WeightedWord> pieces;
};

// The words around one stated value.
struct ValueWords {
  size_t position = 0;  // the value's first token
  size_t skip = 0;      // the tokens after it that are its own: its unit, "%", an ordinal's suffix, a list's items
  bool ordinal = false;  // "2nd", "5th": a count, whose suffix is part of it
  // The words right before the value that name it (its lead), nearest
  // first, and the words right after it (its trail), in order.
  std::vector<NameWord> lead_words;
  std::vector<NameWord> trail_words;
  std::string lead_symbol;  // the lead's nearest word as written
  bool lead_owner = false;  // read across "with" or "has": it names the value's owner
  bool lead_verb = false;   // the lead's nearest word is a verb read as its action ("sampled at")
  bool lead_gap = false;    // stop words other than "of" or "is" stand before the value ("signal in 2 mW")
  bool lead_of = false;     // "of" alone stands between the lead and the value ("the alias of 7 kHz")
  bool lead_mark = false;   // "=" or ":" stands between the lead and the value ("Gt = 10 dBi")
  // "at", "of" or "is" stands right before the value, and no verb's
  // action is read across it: the value's name is written before it.
  bool lead_joined = false;
  // The trail is one word glued to the value ("256-point") or counted by
  // an ordinal ("4th order"): it is the value's own.
  bool trail_glued = false;
  // The lead is one word glued to the value by a hyphen ("order-2"): it is
  // the value's own.
  bool lead_glued = false;
  // The trail is read across "of" ("2 mW of noise"): it names the value
  // less surely than words right after it.
  bool trail_of = false;
  // The lead is the action whose object is another value ("Sampling a
  // 25 kHz tone at 20 kHz"): the position of the word that names it.
  std::optional<size_t> lead_action;
  // The value is a verb's object, after an article ("Sampling a 25 kHz
  // tone"): the verb names the action, not the value, and the words around
  // the value end at the article.
  bool object_of_verb = false;
};

// How far the best input a name's words score on must stand above the next
// for the name to say which input it is (one rule for the reading of names,
// the placement and the asked words).
inline constexpr float kNameMargin = 1.5f;

// The most words of a lead (and of a trail).
inline constexpr size_t kNameWords = 3;

// The pieces of a word that names a value, each of weight 1, in normal
// form, stop words left out.
std::vector<WeightedWord> naming_pieces(const QuestionToken& w);
// A word that is no stop word as written or in normal form, and no unit of
// a value (flagged in unit).
bool is_content_word(Tokens t, const std::vector<char>& unit, size_t p);
bool is_article(const QuestionToken& w);
// A decibel word ("dB", "dBi", "dBm", "dBW", "dBc", "dBFS"): right after a
// value it is written as the value's unit, and names it no more than a unit.
bool is_decibel_word(const QuestionToken& w);
bool is_decibel_text(std::string_view lower);

// The lead and the trail of the value at v.position (its own tokens up to
// v.position + v.skip). symbol_first: the word right before the value is
// an input's symbol as written ("a [1, -0.5]"), read as its name rather
// than as an article.
void read_lead(Tokens t, const std::vector<char>& unit, ValueWords& v, bool symbol_first = false);
void read_trail(Tokens t, const std::vector<char>& unit, ValueWords& v);

// The values of a note, as written, each once, in order: "7", "3 kHz and
// 1 kHz", "1, 2, 3 and 4 more" (at most kNoteValues named).
inline constexpr size_t kNoteValues = 4;
std::string listed_values(const std::vector<std::string>& written, std::string_view last_joiner = " and ");

// Every piece of the words, in order.
std::vector<WeightedWord> all_pieces(const std::vector<NameWord>& words);

}  // namespace qv::ask
