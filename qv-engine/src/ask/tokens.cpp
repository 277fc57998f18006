// The question tokenizer, the normal form of words and content words.
#include "qv_engine/ask/tokens.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "ask/value_text.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/text/utf8.h"

namespace qv::ask {

namespace {

constexpr std::array<std::string_view, 110> kStopWords = {
    "a",       "an",       "the",      "of",     "in",      "on",      "at",     "to",      "for",
    "and",     "or",       "is",       "are",    "was",     "were",    "be",     "been",    "by",
    "with",    "from",     "as",       "that",   "this",    "these",   "those",  "it",      "its",
    "what",    "which",    "who",      "whom",   "find",    "compute", "calculate", "determine",
    "given",   "give",     "using",    "use",    "how",     "does",    "do",     "if",      "when",
    "where",   "there",    "then",     "than",   "into",    "per",     "has",    "have",    "had",
    "will",    "would",    "can",      "could",  "should",  "must",    "we",     "you",     "your",
    "our",     "i",        "me",       "my",     "they",    "their",   "he",     "she",     "his",
    "her",     "them",     "so",       "such",   "each",    "any",     "all",    "some",    "about",
    "after",   "before",   "over",     "under",  "between", "through", "during", "out",     "up",
    "down",    "off",      "not",      "no",     "only",    "also",    "very",   "just",    "please",
    "evaluate", "obtain",  "get",      "whats",  "what's",  "let",     "suppose", "assume", "consider",
    "value",   "result",   "answer"};

bool is_word_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c <= 0x10FFFF && u_isUAlphabetic(static_cast<UChar32>(c)) != 0;
}

bool is_word_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_alphanumeric(char32_t c) {
  if (is_word_letter(c) || is_word_digit(c)) return true;
  if (c < 0x80) return false;
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// The text's characters with the typographic folds applied, at most
// kQuestionMaxChars of the original. A byte that is no valid UTF-8 becomes
// U+FFFD, so every token text is valid UTF-8.
std::u32string fold_characters(std::string_view text) {
  // (Written into place: a character folds to two at the most, and a text
  // has no more characters than bytes.)
  std::u32string out(2 * std::min(text.size(), kQuestionMaxChars), U'\0');
  size_t o = 0;
  size_t i = 0, count = 0;
  while (i < text.size() && count < kQuestionMaxChars) {
    UChar32 cp = 0;
    i += utf8::next(text, i, cp);
    ++count;
    char32_t c = cp < 0 ? 0xFFFD : static_cast<char32_t>(cp);
    switch (c) {
      case 0x00A0: out[o++] = U' '; break;
      case 0x00B7: case 0x00D7: case 0x22C5: out[o++] = U'*'; break;
      case 0x2013: case 0x2014: case 0x2212: out[o++] = U'-'; break;
      case 0x2018: case 0x2019: out[o++] = U'\''; break;
      case 0x201C: case 0x201D: out[o++] = U'"'; break;
      case 0x2264: out[o++] = U'<'; out[o++] = U'='; break;
      case 0x2265: out[o++] = U'>'; out[o++] = U'='; break;
      default: out[o++] = c;
    }
  }
  out.resize(o);
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) utf8::append(out, c);
  return out;
}

std::u32string_view trim32(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && utf8::is_white_space(s[b])) ++b;
  while (e > b && utf8::is_white_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A "(" at i that opens a tuple of 2 to 2000 numbers: the token and the
// position after its ")".
bool read_number_tuple(const std::u32string& c, size_t i, QuestionToken& tok, size_t& next) {
  size_t limit = std::min(c.size(), i + 1 + 4000);
  size_t close = i + 1;
  while (close < limit && c[close] != U'(' && c[close] != U')') ++close;
  if (close >= limit || c[close] != U')') return false;
  std::u32string_view inside(c.data() + i + 1, close - i - 1);
  // Items written with thousands commas ("(1,000, 2,000)") are one piece
  // each.
  std::u32string regrouped;
  if (inside.find(U',') != std::u32string_view::npos) {
    const std::string written = encode(inside);
    // Items written with decimal commas ("(1,5, 2,5)") make no tuple of
    // the digits around them.
    if (decimal_comma_in_list(written)) return false;
    const std::string dropped = drop_thousands_commas(written);
    if (dropped != written) {
      regrouped = utf8::code_points(dropped);
      inside = regrouped;
    }
  }
  std::vector<std::u32string_view> pieces;
  size_t start = 0;
  for (size_t k = 0; k <= inside.size(); ++k) {
    if (k == inside.size() || inside[k] == U',') {
      pieces.push_back(trim32(inside.substr(start, k - start)));
      if (pieces.size() > 2000) return false;
      start = k + 1;
    }
  }
  if (pieces.size() < 2) return false;
  for (auto p : pieces) {
    if (p.empty()) return false;
    bool digit = false;
    for (char32_t ch : p) {
      if (is_word_digit(ch)) digit = true;
      else if (ch != U'+' && ch != U'-' && ch != U'.' && ch != U'e' && ch != U'E') return false;
    }
    if (!digit || !read_f64_text(encode(p))) return false;
  }
  std::string text = "(";
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (k) text += ", ";
    text += encode(pieces[k]);
  }
  text += ")";
  tok.kind = TokenKind::Group;
  tok.lower = text;
  tok.text = std::move(text);
  next = close + 1;
  return true;
}

// The end of a number that starts at i (after any sign at i is taken by the
// caller as part of the text). The number is read whole before any word:
// an exponent is the number's even where a unit is glued to it ("1e-3W",
// "2.5e3Hz" are 1e-3 W and 2.5e3 Hz).
size_t scan_number(const std::u32string& c, size_t i) {
  size_t n = c.size();
  while (i < n && is_word_digit(c[i])) ++i;
  if (i + 1 < n && c[i] == U'.' && is_word_digit(c[i + 1])) {
    ++i;
    while (i < n && is_word_digit(c[i])) ++i;
  }
  if (i < n && (c[i] == U'e' || c[i] == U'E')) {
    size_t j = i + 1;
    if (j < n && (c[j] == U'+' || c[j] == U'-')) ++j;
    if (j < n && is_word_digit(c[j])) {
      while (j < n && is_word_digit(c[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Whole digits from first to digits_end, then "k" or "M" and digits with
// nothing glued after them ("4k7", "1M5"): the end of the marking, or 0.
size_t resistor_marking(const std::u32string& c, size_t first, size_t digits_end) {
  const size_t n = c.size();
  if (digits_end == first || digits_end + 1 >= n) return 0;
  for (size_t k = first; k < digits_end; ++k)
    if (!is_word_digit(c[k])) return 0;
  if ((c[digits_end] != U'k' && c[digits_end] != U'M') || !is_word_digit(c[digits_end + 1])) return 0;
  size_t end = digits_end + 1;
  while (end < n && is_word_digit(c[end])) ++end;
  if (end < n && (is_alphanumeric(c[end]) || c[end] == U'_' || c[end] == U'.')) return 0;
  return end;
}

// The tokens of a resistor's marking from i to end, its prefix at
// prefix_at: the number with a point for the prefix, and the prefix.
void push_resistor_marking(const std::u32string& c, size_t i, size_t prefix_at, size_t end, QuestionToken tok,
                           std::vector<QuestionToken>& tokens) {
  std::u32string number(c.substr(i, prefix_at - i));
  number.push_back(U'.');
  number.append(c.substr(prefix_at + 1, end - prefix_at - 1));
  tok.kind = TokenKind::Number;
  tok.text = encode(number);
  tok.lower = tok.text;
  tok.number = read_f64_text(tok.text).value_or(std::numeric_limits<double>::quiet_NaN());
  tokens.push_back(std::move(tok));
  if (tokens.size() >= kQuestionMaxTokens) return;
  QuestionToken prefix;
  prefix.kind = TokenKind::Word;
  prefix.text = encode(c.substr(prefix_at, 1));
  prefix.lower = lower_text(prefix.text);
  tokens.push_back(std::move(prefix));
}

bool sign_context(const std::u32string& c, size_t i) {
  if (i == 0) return true;
  char32_t p = c[i - 1];
  if (utf8::is_white_space(p)) return true;
  return std::u32string_view(U"([{,=:;<>").find(p) != std::u32string_view::npos;
}

}  // namespace

std::string remove_apostrophes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
    if (ch != '\'') out.push_back(ch);
  return out;
}

std::vector<std::string> split_text(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == sep) {
      out.emplace_back(text.substr(start, k - start));
      start = k + 1;
    }
  }
  return out;
}

std::span<const std::string_view> stop_words() { return kStopWords; }

bool is_stop_word(std::string_view word) {
  // Looked up by hash: the readers ask of every word of a question, for
  // every candidate capability.
  static const std::unordered_set<std::string_view> words(kStopWords.begin(), kStopWords.end());
  return words.contains(word);
}

std::vector<QuestionToken> tokenize_question(std::string_view text) {
  const std::u32string c = fold_characters(text);
  const size_t n = c.size();
  std::vector<QuestionToken> tokens;
  // Room for a token every few characters, as words are written.
  tokens.reserve(std::min(n / 4 + 1, kQuestionMaxTokens));
  size_t i = 0;
  while (i < n) {
    if (tokens.size() >= kQuestionMaxTokens) break;
    if (utf8::is_white_space(c[i])) {
      ++i;
      continue;
    }
    QuestionToken tok;
    tok.spaced = i == 0 || utf8::is_white_space(c[i - 1]);
    const char32_t ch = c[i];
    size_t next = i + 1;
    if (ch == U'(' && read_number_tuple(c, i, tok, next)) {
      tokens.push_back(std::move(tok));
      i = next;
      continue;
    }
    if (ch == U'[') {
      size_t limit = std::min(n, i + 4001);
      size_t depth = 0, k = i;
      bool closed = false;
      for (; k < limit; ++k) {
        if (c[k] == U'[') {
          ++depth;
        } else if (c[k] == U']') {
          if (--depth == 0) {
            closed = true;
            break;
          }
        }
      }
      if (closed) {
        tok.kind = TokenKind::Group;
        tok.text = encode(std::u32string_view(c).substr(i, k + 1 - i));
        tok.lower = lower_text(tok.text);
        tokens.push_back(std::move(tok));
        i = k + 1;
        continue;
      }
    }
    // Two or three points between digits mark a range ("0..4"): one mark,
    // which ends no sentence.
    if (ch == U'.' && i > 0 && is_word_digit(c[i - 1])) {
      size_t k = i;
      while (k < n && k - i < 4 && c[k] == U'.') ++k;
      if ((k - i == 2 || k - i == 3) && k < n && is_word_digit(c[k])) {
        tok.kind = TokenKind::Mark;
        tok.text = encode(std::u32string_view(c).substr(i, k - i));
        tok.lower = tok.text;
        tokens.push_back(std::move(tok));
        i = k;
        continue;
      }
    }
    bool number_start = false;
    size_t digits_from = i;
    if ((ch == U'+' || ch == U'-') && i + 1 < n &&
        (is_word_digit(c[i + 1]) || (c[i + 1] == U'.' && i + 2 < n && is_word_digit(c[i + 2]))) && sign_context(c, i)) {
      number_start = true;
      digits_from = i + 1;
    } else if (is_word_digit(ch) ||
               (ch == U'.' && i + 1 < n && is_word_digit(c[i + 1]) && (i == 0 || c[i - 1] != U'.'))) {
      // (A point after a point is no decimal point: "0..4" is a range of
      // whole numbers, not 0 and .4.)
      number_start = true;
    }
    if (number_start) {
      next = scan_number(c, digits_from);
      // A value marked as resistors are, its prefix standing for the
      // decimal point ("4k7", "2k2", "1M5"): the number ("4.7") and its
      // prefix ("k"), glued to it as in "4.7k".
      if (next + 1 < n && (c[next] == U'k' || c[next] == U'M') && is_word_digit(c[next + 1]))
        if (const size_t point = resistor_marking(c, digits_from, next)) {
          push_resistor_marking(c, i, next, point, std::move(tok), tokens);
          i = point;
          continue;
        }
      tok.kind = TokenKind::Number;
      tok.text = encode(std::u32string_view(c).substr(i, next - i));
      tok.lower = tok.text;  // digits, sign, point and exponent letter
      for (char& x : tok.lower)
        if (x == 'E') x = 'e';
      tok.number = read_f64_text(tok.text).value_or(std::numeric_limits<double>::quiet_NaN());
    } else if (ch == U'_' || is_word_letter(ch)) {
      size_t k = i + 1;
      while (k < n) {
        if (is_alphanumeric(c[k]) || c[k] == U'_') {
          ++k;
        } else if ((c[k] == U'-' || c[k] == U'\'') && k + 1 < n && is_word_letter(c[k + 1])) {
          k += 2;
        } else {
          break;
        }
      }
      next = k;
      tok.kind = TokenKind::Word;
      tok.text = encode(std::u32string_view(c).substr(i, next - i));
      tok.lower = lower_text(tok.text);
      // "w/" before a space is "with" ("a 7.3k tone w/ 5k sampling").
      if (next == i + 1 && ch == U'w' && next < n && c[next] == U'/' &&
          (next + 1 == n || utf8::is_white_space(c[next + 1]))) {
        tok.text = tok.lower = "with";
        ++next;
      }
    } else {
      tok.kind = TokenKind::Mark;
      tok.text = encode(std::u32string_view(c).substr(i, 1));
      tok.lower = lower_text(tok.text);
    }
    tokens.push_back(std::move(tok));
    i = next;
  }
  return tokens;
}

std::string normalize_word(std::string_view word) {
  if (word == "times") return "times";
  std::string w(word);
  static constexpr std::pair<std::string_view, std::string_view> kGreek[] = {
      {"\u03C3", "sigma"}, {"\u03BC", "mu"},    {"\u00B5", "mu"},   {"\u03BB", "lambda"},
      {"\u03B1", "alpha"}, {"\u03B2", "beta"},  {"\u03C1", "rho"},  {"\u03B8", "theta"},
      {"\u03C9", "omega"}, {"\u03B4", "delta"}, {"\u0394", "delta"}, {"\u03C0", "pi"}};
  for (const auto& [letter, name] : kGreek) {
    if (w == letter) {
      w = name;
      break;
    }
  }
  size_t n = char_count(w);
  if (n < 4) return w;
  auto ends = [&](std::string_view suffix) {
    return w.size() >= suffix.size() && w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (n >= 5 && ends("ies")) return w.substr(0, w.size() - 3) + "y";
  if (ends("s") && !ends("ss") && !ends("us") && !ends("is")) return w.substr(0, w.size() - 1);
  return w;
}

std::vector<std::string> content_words(std::string_view text) {
  std::vector<std::string> out;
  for (const QuestionToken& t : tokenize_question(text)) {
    if (t.kind != TokenKind::Word) continue;
    std::string w = remove_apostrophes(t.lower);
    std::string n = normalize_word(w);
    if (!is_stop_word(w) && !is_stop_word(n)) out.push_back(n);
    if (w.find('-') != std::string::npos) {
      for (const std::string& p : split_text(w, '-')) {
        if (!p.empty() && !is_stop_word(p)) out.push_back(normalize_word(p));
      }
    }
  }
  return out;
}

}  // namespace qv::ask
