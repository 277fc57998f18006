#pragma once
// Question tokens and word forms: the one tokenizer and the one normal form
// of words that the question index, the word search and every question
// reader share. All functions are pure and safe on any thread.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/text/text.h"

namespace qv::ask {

enum class TokenKind : uint8_t { Word = 0, Number = 1, Group = 2, Mark = 3 };

// One token of a question.
struct QuestionToken {
  std::string text;   // as written in the folded text (a number tuple re-joined)
  std::string lower;  // full Unicode lower case (a number tuple: a copy of text)
  double number = std::numeric_limits<double>::quiet_NaN();  // Number tokens only
  TokenKind kind = TokenKind::Mark;
  bool spaced = false;  // first token, or white space just before it
};

using Tokens = std::span<const QuestionToken>;

// The tokenizer reads at most this many characters and makes at most this
// many tokens.
inline constexpr size_t kQuestionMaxChars = 2000;
inline constexpr size_t kQuestionMaxTokens = 400;

// Words, numbers, bracketed groups and number tuples, and single marks.
// A number is read whole before any word: its exponent is its own with a
// unit glued after it ("1e-3W" is 1e-3 and W). Two or three points between
// digits are one mark, a range ("0..4"). Never fails; an empty or all-space
// text gives no tokens.
std::vector<QuestionToken> tokenize_question(std::string_view text);

// The normal form of one word: a Greek letter spelled out, a plural made
// singular ("frequencies" -> "frequency", "signals" -> "signal"). The word is
// not lowercased here.
std::string normalize_word(std::string_view word);

// The content words of a text in order, duplicates kept: lowercased word
// tokens without apostrophes, in normal form, stop words dropped, and the
// parts of a hyphenated word added after it.
std::vector<std::string> content_words(std::string_view text);

// The 110 stop words, and membership (the word exactly as given).
std::span<const std::string_view> stop_words();
bool is_stop_word(std::string_view word);

// Text helpers shared by the question readers (lower case, trimming and
// counting are qv_engine/text/text.h's).
// The text with every apostrophe "'" removed.
std::string remove_apostrophes(std::string_view text);
// The text split at every occurrence of sep, empty pieces included.
std::vector<std::string> split_text(std::string_view text, char sep);

}  // namespace qv::ask
