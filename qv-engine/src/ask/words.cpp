// Word tables, the asked phrase of a question, words near a value and the
// word sets that the question readers compare.
#include "qv_engine/ask/words.h"

#include "ask/asked_words.h"
#include "ask/value_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace qv::ask {

namespace {

template <size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view w) {
  return std::find(table.begin(), table.end(), w) != table.end();
}

constexpr std::array<std::string_view, 29> kAskedFillers = {
    "a",     "is",     "an",     "be",     "are",      "was",      "the",       "its",       "new",        "were",
    "this",  "that",   "will",   "much",   "many",     "their",    "these",     "would",     "value",      "exact",
    "total", "values", "needed", "required", "expected", "resulting", "numerical", "approximate", "corresponding"};

// The asked fillers that follow the head they qualify.
constexpr std::array<std::string_view, 4> kAskedParticiples = {"needed", "required", "expected", "resulting"};

constexpr std::array<std::string_view, 55> kPhraseEnd = {
    "given", "with",  "when",   "if",     "where",  "using",  "that",   "which", "whose",  "assuming", "for",
    "from",  "of",    "in",     "at",     "to",     "by",     "on",     "after", "before", "under",    "between",
    "while", "as",    "than",   "and",    "or",     "is",     "are",    "was",   "were",   "be",       "will",
    "does",  "do",    "would",  "should", "can",    "could",  "must",   "has",   "have",   "had",      "about",
    "around", "over", "across", "among",  "within", "per",    "versus", "vs",    "into",   "onto",     "through"};

constexpr std::array<std::string_view, 5> kQualifierOpeners = {"of", "in", "for", "about", "around"};

constexpr std::array<std::string_view, 10> kQualifierFillers = {"a",    "an",   "of",    "the",   "its",
                                                                "for",  "this", "each",  "these", "their"};

constexpr std::array<std::string_view, 14> kQuestionVerbs = {
    "how",     "what",    "find",    "give",     "which",    "state",     "obtain",
    "compute", "express", "predict", "estimate", "evaluate", "calculate", "determine"};

constexpr std::array<std::string_view, 50> kStatementOpeners = {
    "verify", "check", "show",   "prove", "decide",  "test",   "confirm", "is",      "are",   "does",
    "do",     "can",   "will",   "would", "should",  "could",  "if",      "given",   "suppose", "assume",
    "consider", "let", "use",    "using", "with",    "for",    "in",      "a",       "an",    "there",
    "we",     "i",     "you",    "they",  "it",      "here",   "this",    "that",    "these", "those",
    "imagine", "assess", "tell", "say",   "on",      "at",     "after",   "when",    "two",   "three"};

constexpr std::array<std::string_view, 26> kGenericAsked = {
    "set",    "data",   "list",   "item",   "value",   "given",   "score",     "point",      "these",
    "those",  "above",  "below",  "entry",  "group",   "sample",  "number",    "series",     "result",
    "figure", "record", "dataset", "reading", "following", "collection", "observation", "measurement"};

bool is_word(const QuestionToken& t) { return t.kind == TokenKind::Word; }


bool contains_dash(std::string_view w) { return w.find('-') != std::string_view::npos; }

// A word followed by "=" is the symbol of a stated value ("b = [1, 1]"),
// no word of the asked quantity.
bool assigned_symbol(Tokens tokens, size_t p, size_t end) {
  return p + 1 < end && tokens[p + 1].kind == TokenKind::Mark && tokens[p + 1].text == "=";
}

}  // namespace

bool is_ordinal_suffix(Tokens tokens, size_t p) {
  if (p == 0 || p >= tokens.size() || tokens[p].spaced || tokens[p].kind != TokenKind::Word) return false;
  const std::string& d = tokens[p - 1].text;
  if (tokens[p - 1].kind != TokenKind::Number || d.empty() ||
      !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // The suffix alone, or with a hyphenated word it counts ("4th-order").
  const std::string& w = tokens[p].lower;
  const std::string_view s = w.size() > 3 && w[2] == '-' ? std::string_view(w).substr(0, 2) : std::string_view(w);
  return s == "st" || s == "nd" || s == "rd" || s == "th";
}

bool is_question_verb(std::string_view w) {
  // (Most words start with a letter no question verb starts with.)
  if (w.size() < 3 || std::string_view("hwfgsocepd").find(w.front()) == std::string_view::npos) return false;
  // "what's", "whats" and "how's" ask as "what" and "how" do.
  if (w.ends_with("'s")) w.remove_suffix(2);
  else if (w == "whats") w = "what";
  return in_table(kQuestionVerbs, w);
}
bool is_asked_filler(std::string_view w) { return in_table(kAskedFillers, w); }
bool is_phrase_end_word(std::string_view w) { return in_table(kPhraseEnd, w); }
bool is_qualifier_opener(std::string_view w) { return in_table(kQualifierOpeners, w); }
bool is_qualifier_filler(std::string_view w) { return in_table(kQualifierFillers, w); }
bool is_statement_opener(std::string_view w) {
  // A pronoun with its verb joined on opens a statement as the pronoun does
  // ("I've got", "we're given").
  if (const size_t apostrophe = w.find('\''); apostrophe != std::string_view::npos && apostrophe > 0)
    w = w.substr(0, apostrophe);
  return in_table(kStatementOpeners, w);
}
bool is_generic_asked_word(std::string_view w) { return in_table(kGenericAsked, w); }
bool is_sentence_end_mark(std::string_view text) {
  return text == "." || text == "?" || text == "!" || text == ";";
}

std::vector<std::string> question_words(Tokens tokens) {
  std::vector<std::string> out;
  for (const QuestionToken& t : tokens) {
    if (!is_word(t)) continue;
    for (const std::string& piece : split_text(t.lower, '-')) {
      if (piece.empty()) continue;
      std::string w = remove_apostrophes(piece);
      if (!w.empty()) out.push_back(std::move(w));
    }
  }
  return out;
}

std::vector<std::string> phrase_words(std::string_view text) {
  std::string s = lower_text(text);
  for (char& c : s)
    if (c == '-' || c == '_') c = ' ';
  return question_words(tokenize_question(s));
}

std::vector<std::string> hyphen_pieces(std::string_view word) {
  std::vector<std::string> out;
  for (const std::string& piece : split_text(word, '-')) out.push_back(normalize_word(piece));
  return out;
}

VerbSpan last_question_verb(Tokens tokens) {
  const size_t n = tokens.size();
  bool found = false;
  size_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (is_word(tokens[i]) && is_question_verb(tokens[i].lower)) {
      v = i;
      found = true;
    }
  }
  size_t from = found ? v + 1 : 1;
  size_t e = n;
  for (size_t i = from; i < n; ++i) {
    if (tokens[i].kind == TokenKind::Mark && is_sentence_end_mark(tokens[i].text)) {
      e = i;
      break;
    }
  }
  return {found ? v : 0, e};
}

AskedPhrase read_asked_phrase(Tokens tokens, size_t start, size_t end) {
  AskedPhrase out;
  end = std::min(end, tokens.size());
  size_t p = start;
  if (p >= end) return out;
  bool head_ended = false;
  // Lead-in: numbers (an ordinal with its suffix, "2nd"), "'" and "%" and
  // the asked fillers are passed over.
  while (out.head.empty() && p < end) {
    const QuestionToken& t = tokens[p];
    if (is_ordinal_suffix(tokens, p)) {
      ++p;
      continue;
    }
    if (!is_word(t)) {
      if (t.kind == TokenKind::Number || t.text == "'" || t.text == "%") {
        ++p;
        continue;
      }
      head_ended = true;
      break;
    }
    if (assigned_symbol(tokens, p, end)) {
      head_ended = true;
      break;
    }
    std::string w = remove_apostrophes(t.lower);
    ++p;
    if (!is_asked_filler(w)) out.head.push_back(std::move(w));
  }
  if (!head_ended) {
    while (p < end && out.head.size() < 8) {
      const QuestionToken& t = tokens[p];
      if (!is_word(t) || assigned_symbol(tokens, p, end)) break;
      std::string w = remove_apostrophes(t.lower);
      if (is_phrase_end_word(w)) break;
      out.head.push_back(std::move(w));
      ++p;
    }
    // A participle after the head ("filter order needed", "bits
    // required") says nothing of what is asked: the head ends before it.
    while (out.head.size() > 1 && in_table(kAskedParticiples, out.head.back())) out.head.pop_back();
  }
  if (p < end && is_qualifier_opener(tokens[p].lower)) {
    ++p;
    while (p < end && out.qualifier.size() < 6) {
      const QuestionToken& t = tokens[p];
      if (!is_word(t) || assigned_symbol(tokens, p, end)) break;
      std::string w = remove_apostrophes(t.lower);
      ++p;
      if (is_qualifier_filler(w)) continue;
      if (is_phrase_end_word(w)) break;
      out.qualifier.push_back(std::move(w));
    }
  }
  return out;
}

namespace {

// Words between a value and "in" or "to" that leave the value given:
// "0.5 W expressed in dBm".
constexpr std::array<std::string_view, 3> kConversionVerbs = {"expressed", "converted", "written"};
constexpr std::array<std::string_view, 4> kConversionConnectors = {"in", "to", "into", "as"};

// Are tokens start to end-1 words only, none of them ending a phrase, so
// that a phrase read from start takes them all?
bool words_to_end(Tokens tokens, size_t start, size_t end) {
  if (start >= end) return false;
  for (size_t p = start; p < end; ++p) {
    if (!is_word(tokens[p])) return false;
    if (p > start && is_phrase_end_word(remove_apostrophes(tokens[p].lower))) return false;
  }
  return true;
}

// The position after a value at i and the unit written after it.
size_t after_value(Tokens tokens, const std::vector<char>& unit, size_t i) {
  size_t p = i + 1;
  while (p < tokens.size() && unit[p]) ++p;
  return p;
}

// The tokens of an arrow at p ("->", "=>", "→"), which converts the value
// before it to the words after it as "to" does; 0 where none stands there.
size_t arrow_at(Tokens tokens, size_t p) {
  if (p >= tokens.size() || tokens[p].kind != TokenKind::Mark) return 0;
  if (tokens[p].text == "\u2192") return 1;
  if ((tokens[p].text == "-" || tokens[p].text == "=") && p + 1 < tokens.size() &&
      tokens[p + 1].kind == TokenKind::Mark && tokens[p + 1].text == ">" && !tokens[p + 1].spaced)
    return 2;
  return 0;
}

// The first word of the words that a value at the clause's end is
// converted to, or nothing.
std::optional<size_t> conversion_tail(Tokens tokens, size_t start, size_t end) {
  const std::vector<char> unit = value_unit_tokens(tokens);
  std::optional<size_t> found;
  for (size_t i = start; i < end; ++i) {
    if (tokens[i].kind != TokenKind::Number) continue;
    size_t p = after_value(tokens, unit, i);
    // A word the unit reader does not take may still be the value's unit
    // as written ("30 dBm in watts", "2 watts to dBm").
    if (p == i + 1 && p + 1 < end && is_word(tokens[p]) && is_word(tokens[p + 1]) &&
        in_table(kConversionConnectors, tokens[p + 1].lower))
      ++p;
    if (p < end && is_word(tokens[p]) && in_table(kConversionVerbs, tokens[p].lower)) ++p;
    size_t connector = arrow_at(tokens, p);
    if (connector == 0 && p < end && is_word(tokens[p]) && in_table(kConversionConnectors, tokens[p].lower))
      connector = 1;
    if (connector == 0 || p + connector > end) continue;
    p += connector - 1;
    if (words_to_end(tokens, p + 1, end) && !read_asked_phrase(tokens, p + 1, end).head.empty()) found = p + 1;
  }
  return found;
}

// Where the words of a question start. A question that opens with a value
// written onto its word ("16-PSK symbol error rate", "64QAM symbol error
// rate", "3-point moving average") opens with a
// modifier of what it asks, not with a given value of its own: its words
// start after that word. A unit glued to the value ("7kHz tone") is no such
// word, and the question then has no opening words.
size_t compound_opening(Tokens tokens) {
  if (tokens.empty() || tokens[0].kind != TokenKind::Number) return 0;
  size_t p = 1;
  // An ordinal opens a value and the word that names it ("4th order
  // butterworth highpass"): what follows may name a thing as well as a
  // quantity, and the question has no opening words.
  if (is_ordinal_suffix(tokens, p)) return tokens.size();
  if (p < tokens.size() && tokens[p].kind == TokenKind::Mark && tokens[p].text == "-" && !tokens[p].spaced) ++p;
  if (p >= tokens.size() || !is_word(tokens[p]) || tokens[p].spaced) return tokens.size();
  // (Only the number at 0 stands before p.)
  if (value_unit_token_count(tokens, 0) >= p) return tokens.size();
  return p + 1;
}

// Does the question end with a sentence of words only, after a full stop,
// a question mark or an exclamation mark?
bool ends_in_sentence(Tokens tokens) {
  size_t end = tokens.size();
  while (end > 0 && tokens[end - 1].kind == TokenKind::Mark && is_sentence_end_mark(tokens[end - 1].text)) --end;
  size_t p = end;
  while (p > 0 && is_word(tokens[p - 1])) --p;
  return p > 0 && p < end && tokens[p - 1].kind == TokenKind::Mark && tokens[p - 1].text != ";" &&
         is_sentence_end_mark(tokens[p - 1].text);
}

}  // namespace

QuestionAsked asked_phrase(Tokens tokens) {
  VerbSpan span = last_question_verb(tokens);
  const bool verb =
      span.start < tokens.size() && is_word(tokens[span.start]) && is_question_verb(tokens[span.start].lower);
  const size_t start = verb ? span.start + 1 : 0;
  if (std::optional<size_t> tail = conversion_tail(tokens, start, std::min(span.end, tokens.size())))
    return {read_asked_phrase(tokens, *tail, span.end), true};
  if (verb) return {read_asked_phrase(tokens, span.start + 1, span.end), false};
  const size_t first = compound_opening(tokens);
  const bool opens = first < tokens.size() && is_word(tokens[first]) && !is_statement_opener(tokens[first].lower);
  AskedPhrase opening;
  if (opens) opening = read_asked_phrase(tokens, first, span.end);
  // A question that opens with a value or with its symbol ("x = [1, 2, 3]:
  // mean?") asks with the words that end it; one that opens with a
  // statement asks with a last sentence of words only ("A 1.5 GHz carrier
  // is sampled at 400 MHz. Alias frequency?").
  if (opening.head.empty()) {
    if (first >= tokens.size() || !is_word(tokens[first]) || assigned_symbol(tokens, first, tokens.size()))
      return {trailing_phrase(tokens), false};
    AskedPhrase last = trailing_phrase(tokens);
    if (!last.head.empty() && ends_in_sentence(tokens)) return {std::move(last), false};
  }
  return {std::move(opening), false};
}

std::vector<std::string> asked_words(Tokens tokens) { return asked_phrase(tokens).phrase.head; }

AskedPhrase converted_phrase(Tokens tokens) {
  const VerbSpan span = last_question_verb(tokens);
  const size_t end = std::min(span.end, tokens.size());
  const bool verb = span.start < end && is_word(tokens[span.start]) && is_question_verb(tokens[span.start].lower);
  size_t p = verb ? span.start + 1 : compound_opening(tokens);
  if (!verb && (p >= end || !is_word(tokens[p]) || is_statement_opener(tokens[p].lower))) return {};
  bool named = false;
  for (; p < end && is_word(tokens[p]); ++p) {
    const std::string w = remove_apostrophes(tokens[p].lower);
    if (!named && is_asked_filler(w)) continue;
    if (w == "in" || w == "to" || w == "into") {
      if (!named) return {};
      return read_asked_phrase(tokens, p + 1, end);
    }
    if (is_phrase_end_word(w)) return {};
    named = true;
  }
  return {};
}

AskedPhrase trailing_phrase(Tokens tokens) {
  // The clause is the asked one after a question verb; without a verb, the
  // last words of the question ("gains = [20, 10] dB; noise figures = [1,
  // 8] dB: overall noise figure?").
  const VerbSpan span = last_question_verb(tokens);
  const bool verb =
      span.start < tokens.size() && is_word(tokens[span.start]) && is_question_verb(tokens[span.start].lower);
  size_t end = std::min(span.end, tokens.size());
  if (!verb) {
    end = tokens.size();
    while (end > 0 && tokens[end - 1].kind == TokenKind::Mark && is_sentence_end_mark(tokens[end - 1].text)) --end;
  }
  const std::vector<char> unit = value_unit_tokens(tokens);
  size_t p = end;
  while (p > 0 && is_word(tokens[p - 1]) && !unit[p - 1] && !is_ordinal_suffix(tokens, p - 1)) --p;
  if (p == end || p == 0 || (verb && p <= span.start + 1)) return {};
  // The words stand after a value (and its unit) or after a mark that
  // follows one.
  if (std::none_of(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(p), [](const QuestionToken& t) {
        return t.kind == TokenKind::Number || t.kind == TokenKind::Group;
      }))
    return {};
  const QuestionToken& before = tokens[p - 1];
  const bool after_mark = before.kind == TokenKind::Mark;
  if (!after_mark && before.kind != TokenKind::Number && before.kind != TokenKind::Group && !unit[p - 1] &&
      !is_ordinal_suffix(tokens, p - 1))
    return {};
  // The words may end in what they are asked in: "power gain in dB".
  size_t stop = end;
  for (size_t q = p + 1; q + 1 < end; ++q)
    if ((tokens[q].lower == "in" || tokens[q].lower == "to") && words_to_end(tokens, q + 1, end)) {
      stop = q;
      break;
    }
  if (!words_to_end(tokens, p, stop)) return {};
  // One word right after the value may be its unit as written ("a gain of
  // 3.5 dB"): a single word names the asked quantity only after a mark.
  if (stop - p < 2 && !after_mark) return {};
  AskedPhrase out = read_asked_phrase(tokens, p, stop);
  if (stop < end) out.qualifier = read_asked_phrase(tokens, stop + 1, end).head;
  return out;
}

namespace {

// Is a word, as written or in normal form, a stop word or a generic asked
// word? The plural of a data-list noun ("samples") is one as well as the noun.
bool is_passed_word(std::string_view word, std::string_view normal) {
  return is_stop_word(word) || is_generic_asked_word(word) || is_stop_word(normal) || is_generic_asked_word(normal);
}

}  // namespace

std::vector<std::string> asked_word_forms(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& w : words) {
    std::string normal = normalize_word(w);
    if (is_passed_word(w, normal)) continue;
    out.push_back(std::move(normal));
    if (contains_dash(w)) {
      for (const std::string& piece : split_text(w, '-')) {
        if (piece.empty()) continue;
        std::string n = normalize_word(piece);
        if (!is_passed_word(piece, n)) out.push_back(std::move(n));
      }
    }
  }
  return out;
}

std::optional<std::vector<std::string>> target_head_words(const std::vector<Procedure>& procedures,
                                                          std::string_view key,
                                                          const std::optional<std::string>& target) {
  const Procedure* proc = nullptr;
  for (const Procedure& p : procedures) {
    if (p.key == key) {
      proc = &p;
      break;
    }
  }
  if (proc == nullptr || proc->outputs.empty() || !target) return std::nullopt;
  for (const OutputSpec& out : proc->outputs) {
    if (out.symbol != *target) continue;
    std::vector<QuestionToken> tokens = tokenize_question(out.meaning);
    AskedPhrase phrase = read_asked_phrase(tokens, 0, tokens.size());
    if (phrase.head.empty()) return std::nullopt;
    std::vector<std::string> words;
    for (const std::string& w : phrase.head) words.push_back(normalize_word(w));
    return words;
  }
  return std::nullopt;
}

namespace {

// The pieces of one word token near a value, each with the word's weight.
void add_near_word(std::vector<WeightedWord>& out, const QuestionToken& t, float weight) {
  for (const std::string& piece : split_text(t.lower, '-')) {
    std::string n = normalize_word(remove_apostrophes(piece));
    if (n.empty() || is_stop_word(n)) continue;
    out.push_back({std::move(n), weight});
  }
}

// Does the walk away from a value stop at this token?
bool stops_walk(const QuestionToken& t) {
  if (t.kind == TokenKind::Number || t.kind == TokenKind::Group) return true;
  if (t.kind == TokenKind::Mark) return is_sentence_end_mark(t.text) || t.text == ",";
  return t.lower == "and";
}

}  // namespace

std::vector<WeightedWord> words_near_value(Tokens tokens, size_t i, size_t k) {
  return words_near_value(tokens, i, k, {});
}

std::vector<WeightedWord> words_near_value(Tokens tokens, size_t i, size_t k, const std::vector<char>& ends) {
  std::vector<WeightedWord> out;
  const size_t n = tokens.size();
  if (i >= n) return out;  // no value token there
  auto ends_at = [&](size_t p) { return p < ends.size() && ends[p] != 0; };
  size_t taken = 0;
  for (size_t p = i; p > 0 && taken < 6; --p) {
    const QuestionToken& t = tokens[p - 1];
    // What stands before "given" is what the question asks ("the input
    // impedance given 100 ohm").
    if (stops_walk(t) || ends_at(p - 1) || t.lower == "given") break;
    if (!is_word(t)) continue;
    add_near_word(out, t, taken < 2 ? 1.0f : 0.8f);
    ++taken;
  }
  taken = 0;
  // i + k + 1 cannot wrap: both are token positions or counts.
  for (size_t p = k < n ? i + k + 1 : n; p < n && taken < 3; ++p) {
    const QuestionToken& t = tokens[p];
    // A colon after a value ends what is said of it ("25 ohm termination:
    // input impedance of ...").
    if (stops_walk(t) || ends_at(p) || t.text == ":") break;
    if (!is_word(t)) continue;
    add_near_word(out, t, taken < 1 ? 1.5f : 0.5f);
    ++taken;
  }
  return out;
}

float word_match_score(const std::vector<WeightedWord>& words, const WordSet& set, const WordWeights& weights) {
  if (words.empty() || set.empty()) return 0.0f;
  float sum = 0.0f;
  // A word counts once, at its first place: the words counted so far are
  // kept, few as they are, in a list, and in a set past kListed of them.
  constexpr size_t kListed = 16;
  std::array<std::string_view, kListed> listed;
  size_t count = 0;
  std::unordered_set<std::string_view> counted;
  for (const WeightedWord& w : words) {
    if (!set.contains(w.word)) continue;
    const std::string_view word = w.word;
    if (count <= kListed) {
      if (std::find(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(count), word) !=
          listed.begin() + static_cast<std::ptrdiff_t>(count))
        continue;
      if (count < kListed) {
        listed[count++] = word;
      } else {
        counted.insert(listed.begin(), listed.end());
        counted.insert(word);
        ++count;
      }
    } else if (!counted.insert(word).second) {
      continue;
    }
    auto it = weights.find(word);
    float ww = it == weights.end() ? 1.0f : it->second;
    sum += w.weight * std::max(ww, 0.5f);
  }
  return sum;
}

// (Forms of one word, "coefficient" and "coefficients", are that word.)
std::optional<std::string> word_cut_short_of(const WordSet& set, std::string_view w) {
  if (char_count(w) < 3 || set.contains(w)) return std::nullopt;
  std::optional<std::string> whole;
  for (const std::string& c : set) {
    if (c.size() <= w.size() || !c.starts_with(w)) continue;
    std::string n = normalize_word(c);
    if (whole && *whole != n) return std::nullopt;
    whole = std::move(n);
  }
  return whole;
}

std::optional<std::string> word_cut_short_of(const std::vector<std::string>& sorted, std::string_view w) {
  if (char_count(w) < 3) return std::nullopt;
  auto it = std::lower_bound(sorted.begin(), sorted.end(), w);
  if (it != sorted.end() && *it == w) return std::nullopt;
  std::optional<std::string> whole;
  for (; it != sorted.end() && it->starts_with(w); ++it) {
    std::string n = normalize_word(*it);
    if (whole && *whole != n) return std::nullopt;
    whole = std::move(n);
  }
  return whole;
}

size_t count_shared_words(const WordSet& a, const WordSet& b) {
  const WordSet& small = a.size() <= b.size() ? a : b;
  const WordSet& large = a.size() <= b.size() ? b : a;
  size_t count = 0;
  for (const std::string& w : small)
    if (large.contains(w)) ++count;
  return count;
}

WordSet distinctive_words(std::string_view text) {
  WordSet out;
  for (std::string& w : content_words(text)) {
    if (char_count(w) < 3 || contains_dash(w) || is_generic_asked_word(w)) continue;
    out.insert(std::move(w));
  }
  return out;
}

void insert_distinctive_word(WordSet& set, std::string_view word) {
  std::string n = normalize_word(word);
  if (is_stop_word(n) || is_generic_asked_word(n)) return;
  set.insert(std::move(n));
}

namespace {

// A piece of an output's qualifier that a question need not say: short, a
// stop word or a data-list noun, as written or in normal form ("samples" is
// the noun "sample"; "series" is one as written).
bool unsaid_piece_passes(std::string_view piece, std::string_view normal) {
  return char_count(normal) <= 2 || is_stop_word(piece) || is_stop_word(normal) || is_generic_asked_word(piece) ||
         is_generic_asked_word(normal);
}

}  // namespace

std::vector<std::string> unstated_pieces(const std::vector<std::string>& words, const WordSet& set) {
  std::vector<std::string> out;
  for (const std::string& w : words) {
    for (std::string& piece : split_text(w, '-')) {
      if (piece.empty()) continue;
      // The question's words are held in normal form, so the piece is
      // compared in normal form too: "coefficients" is said by
      // "coefficients" and by "coefficient".
      const std::string normal = normalize_word(piece);
      if (unsaid_piece_passes(piece, normal) || set.contains(normal)) continue;
      out.push_back(std::move(piece));
    }
  }
  return out;
}

std::optional<std::string> next_unstated_word(const std::vector<std::string>& words, const WordSet& set) {
  std::vector<std::string> pieces = unstated_pieces(words, set);
  if (pieces.empty()) return std::nullopt;
  return std::move(pieces.front());
}

std::optional<WrittenSymbol> written_symbol(Tokens tokens, size_t p) {
  constexpr size_t kArgumentTokens = 6;
  if (p + 1 >= tokens.size() || !is_word(tokens[p])) return std::nullopt;
  const QuestionToken& open = tokens[p + 1];
  if (open.spaced) return std::nullopt;
  if (open.kind == TokenKind::Group) {
    if (open.text.empty() || open.text.front() != '[') return std::nullopt;
    return WrittenSymbol{tokens[p].lower + open.lower, p + 2};
  }
  if (open.kind != TokenKind::Mark || (open.text != "(" && open.text != "{")) return std::nullopt;
  const std::string_view close = open.text == "(" ? ")" : "}";
  std::string text = tokens[p].lower + open.lower;
  for (size_t q = p + 2; q < tokens.size() && q <= p + 2 + kArgumentTokens; ++q) {
    const QuestionToken& t = tokens[q];
    if (t.kind == TokenKind::Mark && t.text == close) {
      if (q == p + 2) return std::nullopt;  // "f()" has no argument
      return WrittenSymbol{text + t.lower, q + 1};
    }
    // Another bracket inside, or a sentence's end, is no argument of one
    // symbol.
    if (t.kind == TokenKind::Mark && (t.text == "(" || t.text == "{" || t.text == ")" || t.text == "}" ||
                                      is_sentence_end_mark(t.text) || t.text == ","))
      return std::nullopt;
    if (t.spaced && q > p + 2) text += ' ';
    text += t.lower;
  }
  return std::nullopt;
}

void add_name_words(WordSet& set, std::string_view phrase) {
  // Only a bracket can write a symbol with its argument: other names are
  // their content words.
  if (phrase.find_first_of("([{") == std::string_view::npos) {
    for (std::string& w : content_words(phrase)) set.insert(std::move(w));
    return;
  }
  const std::vector<QuestionToken> tokens = tokenize_question(phrase);
  // The words outside the written symbols, each spaced from the next so
  // that they read as the same tokens again.
  std::string rest;
  for (size_t p = 0; p < tokens.size(); ++p) {
    if (std::optional<WrittenSymbol> s = written_symbol(tokens, p)) {
      set.insert(std::move(s->text));
      p = s->end - 1;
    } else if (is_word(tokens[p])) {
      rest += tokens[p].text;
      rest += ' ';
    }
  }
  for (std::string& w : content_words(rest)) set.insert(std::move(w));
}

namespace {

// An input's words with the texts they were built from.
struct BuiltInputWords {
  std::string symbol;
  std::string meaning;
  std::vector<std::string> words;
  WordSet names;  // the words of its other names alone
  WordSet all;    // input_words
};

// The most inputs whose words one thread keeps.
constexpr size_t kKeptInputWords = 4096;

// Every reading of a question asks for the words of the same inputs of the
// same model again: each thread builds them once and keeps them by the
// input's address, built again where the texts there have changed.
const BuiltInputWords& built_input_words(const InputSpec& input) {
  thread_local std::unordered_map<const InputSpec*, BuiltInputWords> kept;
  auto it = kept.find(&input);
  if (it != kept.end() && it->second.symbol == input.symbol && it->second.meaning == input.meaning &&
      it->second.words == input.words)
    return it->second;
  if (it == kept.end() && kept.size() >= kKeptInputWords) kept.clear();
  BuiltInputWords b{input.symbol, input.meaning, input.words, {}, {}};
  for (const std::string& phrase : input.words) add_name_words(b.names, phrase);
  for (std::string& w : content_words(input.meaning)) b.all.insert(std::move(w));
  for (const std::string& piece : split_text(lower_text(input.symbol), '_'))
    if (!piece.empty()) b.all.insert(normalize_word(piece));
  b.all.insert(b.names.begin(), b.names.end());
  return kept.insert_or_assign(&input, std::move(b)).first->second;
}

}  // namespace

WordSet input_words(const InputSpec& input) { return built_input_words(input).all; }

WordSet input_name_words(const InputSpec& input) { return built_input_words(input).names; }

void add_symbol_pieces(WordSet& set, std::string_view text, char sep) {
  for (const std::string& piece : split_text(text, sep)) set.insert(normalize_word(piece));
}

std::vector<std::string> words_outside(const WordSet& a, const WordSet& b) {
  std::vector<std::string> out;
  for (const std::string& w : a)
    if (w != "how" && !b.contains(w)) out.push_back(w);
  return out;
}

std::vector<size_t> outputs_naming_word(const Procedure& procedure, std::string_view word) {
  return outputs_naming_word(build_asked_output_words(procedure), word);
}

WordSet output_words(const OutputSpec& output, bool with_symbol_pieces) {
  WordSet out;
  for (std::string& w : content_words(output.meaning)) out.insert(std::move(w));
  std::string symbol = lower_text(output.symbol);
  if (with_symbol_pieces) {
    for (const std::string& piece : split_text(symbol, '_'))
      if (!piece.empty()) out.insert(normalize_word(piece));
  }
  out.insert(normalize_word(symbol));
  return out;
}

std::vector<std::pair<size_t, std::string>> output_overlaps(const std::vector<size_t>& candidates,
                                                            const std::vector<WordSet>& sets,
                                                            const std::vector<std::string>& symbols,
                                                            std::string_view word,
                                                            const std::vector<std::string>& words) {
  std::vector<std::pair<size_t, std::string>> out;
  for (size_t c : candidates) {
    if (c >= sets.size() || c >= symbols.size()) continue;
    const WordSet& set = sets[c];
    if (!set.contains(word)) continue;
    size_t count = 0;
    for (const std::string& w : words)
      if (set.contains(w)) ++count;
    out.emplace_back(count, symbols[c]);
  }
  return out;
}

}  // namespace qv::ask
