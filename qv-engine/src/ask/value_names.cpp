// The words right before and right after a stated value that may name it.
#include "ask/value_names.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <optional>

namespace qv::ask {

namespace {

// The most stop words between a lead and its value ("a sampling rate of
// the", "sampled at").
constexpr size_t kLeadGap = 3;

// The action a verb names, in the -ing form an input's meaning names it by
// ("sampling rate"): "sampled", "sample" and "samples" (normal form
// "sample") all read as "sampling".
std::string action_name(std::string verb) {
  if (verb.ends_with("ing")) return verb;
  if (is_participle(verb)) verb.resize(verb.size() - 2);
  else if (verb.size() > 2 && verb.ends_with('e') && !verb.ends_with("ee")) verb.pop_back();
  return verb + "ing";
}

// A verb as the action's name, in its -ing form.
std::vector<WeightedWord> action_pieces(const QuestionToken& w) {
  std::vector<WeightedWord> pieces = naming_pieces(w);
  if (pieces.size() == 1) pieces.front().word = action_name(std::move(pieces.front().word));
  return pieces;
}

// A subject or a helping verb, after which a word is a verb in its base or
// third-person form ("we sample", "it samples", "can sample"), not a noun.
bool comes_before_a_verb(const QuestionToken& w) {
  static constexpr std::array<std::string_view, 16> kWords = {"i",     "we",   "you",    "they",   "he",   "she",
                                                              "it",    "can",  "could",  "will",   "would", "shall",
                                                              "should", "must", "may",   "might"};
  return std::find(kWords.begin(), kWords.end(), w.lower) != kWords.end();
}

// The content word at p reads as a verb by its form, a participle in "-ed"
// ("sampled"), by the word before it ("we sample", "it samples") or by the
// pronoun after it, its object ("sample it").
bool reads_as_verb(Tokens t, const std::vector<char>& unit, size_t p) {
  if (!is_content_word(t, unit, p)) return false;
  const std::string word = normalize_word(remove_apostrophes(t[p].lower));
  if (is_participle(word)) return true;
  if (p > 0 && comes_before_a_verb(t[p - 1])) return true;
  return p + 1 < t.size() && (t[p + 1].lower == "it" || t[p + 1].lower == "them");
}

// The verb of "Sampling a 25 kHz tone at", "we sample the tone of 1 kHz at"
// or "an ADC samples a 25 kHz tone at", back from the token before "at"
// (last): the other value's noun phrase (an article, one number with its
// unit, its nouns and "of") and the word right before its article, which
// takes the phrase as its object and so is a verb in any form. Nothing for
// any other words.
std::optional<size_t> action_across_object(Tokens t, const std::vector<char>& unit, size_t last) {
  constexpr size_t kObjectTokens = 10;
  size_t numbers = 0;
  for (size_t q = last + 1, seen = 0; q > 0 && seen < kObjectTokens; --q, ++seen) {
    const QuestionToken& w = t[q - 1];
    if (is_article(w)) {
      if (numbers != 1 || q < 2) return std::nullopt;
      if (!is_content_word(t, unit, q - 2)) return std::nullopt;
      return q - 2;
    }
    if (w.kind == TokenKind::Number) {
      if (++numbers > 1) return std::nullopt;
    } else if (!unit[q - 1] && !(w.kind == TokenKind::Word && (w.lower == "of" || !naming_pieces(w).empty()))) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A participle right after a value that qualifies the noun after it ("a
// 10 kHz sampled signal"): the value is the rate of the action, as in
// "sampled at 10 kHz".
bool participle_before_noun(Tokens t, const std::vector<char>& unit, size_t p) {
  if (!is_content_word(t, unit, p) || p + 1 >= t.size() || !is_content_word(t, unit, p + 1)) return false;
  const std::string word = normalize_word(remove_apostrophes(t[p].lower));
  return is_participle(word);
}

// The stop words that join a name to the value right after it: "the
// sampling rate of 10 kHz", "the noise is 4 uW", "a tone at 12 kHz".
bool joins_name_to_value(const QuestionToken& w) {
  return w.lower == "of" || w.lower == "at" || w.lower == "is" || w.lower == "are" || w.lower == "was" ||
         w.lower == "were";
}

// The symbol written with its argument ("B(z)", "Im{X}", "x[n]") whose
// closing bracket is the token right before end: its first token.
std::optional<size_t> written_symbol_before(Tokens t, size_t end) {
  constexpr size_t kSymbolTokens = 9;
  if (end == 0) return std::nullopt;
  const QuestionToken& last = t[end - 1];
  const bool closes = (last.kind == TokenKind::Mark && (last.text == ")" || last.text == "}")) ||
                      (last.kind == TokenKind::Group && !last.text.empty() && last.text.front() == '[');
  if (!closes) return std::nullopt;
  for (size_t q = end - 1; q > 0 && end - q <= kSymbolTokens; --q) {
    const std::optional<WrittenSymbol> symbol = written_symbol(t, q - 1);
    if (symbol && symbol->end == end) return q - 1;
  }
  return std::nullopt;
}

}  // namespace

std::vector<WeightedWord> naming_pieces(const QuestionToken& w) {
  std::vector<WeightedWord> pieces;
  auto add = [&](std::string_view piece) {
    std::string apostrophes_out;
    if (piece.find('\'') != std::string_view::npos) apostrophes_out = remove_apostrophes(piece);
    const std::string_view written = piece.find('\'') != std::string_view::npos ? std::string_view(apostrophes_out) : piece;
    std::string word = normalize_word(written);
    // ("does" is a stop word as written; its normal form "doe" is not.)
    if (word.empty() || is_stop_word(word) || is_stop_word(written)) return;
    // "one" stands for a noun named before ("a 15 kHz modulating one"): it
    // names nothing itself.
    if (word == "one") return;
    pieces.push_back({std::move(word), 1.0f});
  };
  if (w.lower.find('-') == std::string::npos) {
    add(w.lower);
  } else {
    for (const std::string& piece : split_text(w.lower, '-')) add(piece);
  }
  return pieces;
}

bool is_article(const QuestionToken& w) { return w.lower == "a" || w.lower == "an" || w.lower == "the"; }

bool is_decibel_text(std::string_view w) {
  return w == "db" || w == "dbi" || w == "dbm" || w == "dbw" || w == "dbc" || w == "dbfs";
}

bool is_decibel_word(const QuestionToken& w) { return w.kind == TokenKind::Word && is_decibel_text(w.lower); }

// "does" is a stop word, although its normal form "doe" is not.
bool is_content_word(Tokens t, const std::vector<char>& unit, size_t p) {
  if (t[p].kind != TokenKind::Word || unit[p]) return false;
  const std::string& lower = t[p].lower;
  if (lower.find('\'') == std::string::npos ? is_stop_word(lower) : is_stop_word(remove_apostrophes(lower))) return false;
  return !naming_pieces(t[p]).empty();
}

// Back from the value, past at most three stop words ("of", "at", "is") or
// a "=" or ":" after a name ("Gt = 10 dBi"), the words up to the next stop
// word, mark, value, unit or "and" ("sampling rate" in "at a sampling rate
// of 10 kHz", "cutoff" in "a cutoff of 1 kHz"). A verb right before "at"
// names the action's rate by its -ing form: "sampled at 10 kHz" and "we
// sample at 10 kHz" read as "sampling", which tells the rate from "the
// sampled sinusoid". The nearest word is also kept as written, for a symbol
// ("D of 3.5 mm"). After "at", the action whose object another value is
// names this one ("Sampling a 25 kHz tone at 20 kHz" and "If we sample a
// 25 kHz tone at 20 kHz" read 20 kHz as "sampling"). A word hyphenated
// onto the value ("order-2") is its whole lead.
void read_lead(Tokens t, const std::vector<char>& unit, ValueWords& v, bool symbol_first) {
  size_t p = v.position;
  // A number sign glued to the value is no break of its name ("bin #100").
  if (p >= 2 && t[p - 1].text == "#" && !t[p].spaced && t[p - 2].kind == TokenKind::Word) --p;
  // After an article the value qualifies the words that follow it ("match a
  // 100 ohm load", "a 7 kHz tone"): those name it, not the words before.
  if (symbol_first && p > 0) {
    // The symbol, and the words of its name before it ("sequence x").
    v.lead_symbol = t[p - 1].text;
    v.lead_words.push_back({p - 1, {{normalize_word(t[p - 1].lower), 1.0f}}});
    for (size_t q = p - 1; q > 0 && v.lead_words.size() < kNameWords; --q) {
      if (t[q - 1].kind != TokenKind::Word || t[q - 1].lower == "and" || unit[q - 1]) break;
      std::vector<WeightedWord> pieces = naming_pieces(t[q - 1]);
      if (pieces.empty()) break;
      v.lead_words.push_back({q - 1, std::move(pieces)});
    }
    return;
  }
  // A word hyphenated onto the value ("an order-2 Butterworth") is its
  // name alone.
  if (p >= 2 && !t[p].spaced && t[p - 1].text == "-" && !t[p - 1].spaced && t[p - 2].kind == TokenKind::Word &&
      !unit[p - 2]) {
    std::vector<WeightedWord> pieces = naming_pieces(t[p - 2]);
    if (!pieces.empty()) {
      v.lead_symbol = t[p - 2].text;
      v.lead_words.push_back({p - 2, std::move(pieces)});
      v.lead_glued = true;
      return;
    }
  }
  if (p > 0 && is_article(t[p - 1])) {
    v.object_of_verb = p >= 2 && is_content_word(t, unit, p - 2);
    return;
  }
  size_t gap = 0;
  bool after_at = false;
  // A name written between magnitude bars ("|Gamma| = 0.33") is read as
  // the name itself.
  const bool barred = p >= 4 && t[p - 1].kind == TokenKind::Mark && (t[p - 1].text == "=" || t[p - 1].text == ":") &&
                      t[p - 2].text == "|" && t[p - 3].kind == TokenKind::Word && !unit[p - 3] &&
                      t[p - 4].text == "|";
  if (barred) {
    v.lead_symbol = t[p - 3].text;
    v.lead_words.push_back({p - 3, naming_pieces(t[p - 3])});
    v.lead_mark = true;
    return;
  }
  if (p >= 2 && t[p - 1].kind == TokenKind::Mark && (t[p - 1].text == "=" || t[p - 1].text == ":") &&
      t[p - 2].kind == TokenKind::Word && !unit[p - 2]) {
    gap = 1;
    --p;
    v.lead_mark = true;
    // The word after "in", "to" or "into" is what the value is asked in
    // ("voltage ratio in dB: 25"): the name stands before it.
    if (p >= 3 && (t[p - 2].lower == "in" || t[p - 2].lower == "to" || t[p - 2].lower == "into") &&
        is_content_word(t, unit, p - 3))
      p -= 2;
  } else {
    while (p > 0 && gap <= kLeadGap) {
      const QuestionToken& w = t[p - 1];
      if (w.kind != TokenKind::Word || w.lower == "and" || !is_stop_word(normalize_word(remove_apostrophes(w.lower))))
        break;
      if (gap == 0) after_at = w.lower == "at";
      if (w.lower == "with" || w.lower == "has" || w.lower == "have" || w.lower == "had") v.lead_owner = true;
      // The words before "given" or "for" are what the question asks, not
      // the value's name ("the input impedance given 100 ohm termination",
      // "nyquist rate for 4 kHz bandwidth").
      if (w.lower == "given" || w.lower == "for") return;
      // "of" and "is" join a name to its value ("noise of 4 uW", "the
      // noise is 4 uW"); other stop words do not ("a signal in 2 mW").
      if (w.lower != "of" && w.lower != "is" && w.lower != "are" && w.lower != "was" && w.lower != "were")
        v.lead_gap = true;
      ++gap;
      --p;
    }
  }
  if (gap > kLeadGap) return;
  v.lead_of = gap == 1 && t[v.position - 1].lower == "of";
  const bool verb_at = after_at && p > 0 && reads_as_verb(t, unit, p - 1);
  v.lead_joined = gap >= 1 && !v.lead_mark && !verb_at && joins_name_to_value(t[v.position - 1]);
  if (after_at && gap == 1 && !verb_at && p >= 2 &&
      (unit[p - 1] || t[p - 2].kind == TokenKind::Number || unit[p - 2])) {
    if (std::optional<size_t> action = action_across_object(t, unit, p - 1)) {
      v.lead_words.push_back({*action, action_pieces(t[*action])});
      v.lead_action = action;
      v.lead_joined = false;
      return;
    }
  }
  // Read across "is" or "of" ("the edge of the passband is 200", "the
  // start of the stopband of 15000").
  const bool copula = gap >= 1 && !v.lead_mark &&
                      (t[v.position - 1].lower == "is" || t[v.position - 1].lower == "are" ||
                       t[v.position - 1].lower == "was" || t[v.position - 1].lower == "were" ||
                       t[v.position - 1].lower == "of");
  // Across "of", the name holds a word more: the noun it heads.
  size_t most = kNameWords;
  for (size_t taken = 0; p > 0 && taken < most; --p, ++taken) {
    // A symbol written with its argument is one name ("B(z) of [1, 1]").
    if (const std::optional<size_t> first = written_symbol_before(t, p)) {
      const std::optional<WrittenSymbol> symbol = written_symbol(t, *first);
      if (taken == 0) v.lead_symbol = t[*first].text;
      v.lead_words.push_back({*first, {{symbol->text, 1.0f}}});
      p = *first + 1;
      continue;
    }
    // Words in brackets inside a name are a gloss of it, and its words
    // ("constellation (symbol) count: 8", "Eb/N0 (per bit) ratio: 10 dB").
    if (taken > 0 && t[p - 1].kind == TokenKind::Mark && t[p - 1].text == ")") {
      size_t open = p - 1;
      while (open > 0 && p - 1 - open < kNameWords && t[open - 1].kind == TokenKind::Word && !unit[open - 1]) --open;
      if (open >= 2 && open < p - 1 && t[open - 1].text == "(" && is_content_word(t, unit, open - 2)) {
        for (size_t q = p - 1; q-- > open;)
          if (std::vector<WeightedWord> pieces = naming_pieces(t[q]); !pieces.empty())
            v.lead_words.push_back({q, std::move(pieces)});
        p = open;
        --taken;
        continue;
      }
    }
    const QuestionToken& w = t[p - 1];
    if (w.kind != TokenKind::Word || w.lower == "and" || unit[p - 1]) break;
    const bool verb = taken == 0 && verb_at;
    std::vector<WeightedWord> pieces = verb ? action_pieces(w) : naming_pieces(w);
    // A name said to be the value, written as a noun of another ("the edge
    // of the passband is 200", "the sampling rate of the converter is
    // 8 kHz"), goes on across "of" to the noun it heads, and so does one
    // written right before the value ("an outer conductor of inner diameter
    // 4 mm": the diameter is the outer conductor's).
    if (pieces.empty() && taken > 0 && !verb_at && (copula || gap == 0) && most == kNameWords) {
      size_t q = p;
      if (is_article(t[q - 1]) && q >= 2) --q;
      if (q >= 2 && t[q - 1].lower == "of" && is_content_word(t, unit, q - 2)) {
        p = q;
        --taken;
        ++most;
        continue;
      }
    }
    if (pieces.empty()) break;
    if (taken == 0) {
      v.lead_symbol = w.text;
      v.lead_verb = verb;
    }
    v.lead_words.push_back({p - 1, std::move(pieces)});
    if (verb) break;  // the words before the verb are its subject, not the value's name
  }
}

// The words right after a value and its unit that name it, as a lead does
// before it: "deviation" in "75 kHz deviation", "modulating frequency" in
// "a 15 kHz modulating frequency", "maximum" in "10 V maximum", "sampling"
// for the participle of "a 10 kHz sampled signal". At most three words, up
// to the first stop word, mark, value, "and" or question verb ("20 kHz
// gives what alias frequency?"). An ordinal's name is the one word it
// counts ("2nd harmonic"), and a word glued to the value by a hyphen
// ("256-point") is its name alone.
void read_trail(Tokens t, const std::vector<char>& unit, ValueWords& v) {
  // The word an ordinal's suffix is hyphenated to ("4th-order").
  if (v.ordinal && v.position + 1 < t.size() && t[v.position + 1].lower.size() > 3 &&
      t[v.position + 1].lower[2] == '-') {
    QuestionToken rest = t[v.position + 1];
    rest.lower = rest.lower.substr(3);
    std::vector<WeightedWord> pieces = naming_pieces(rest);
    if (!pieces.empty()) {
      v.trail_words.push_back({v.position + 1, std::move(pieces)});
      v.trail_glued = true;
    }
    return;
  }
  size_t p = v.position + v.skip + 1;
  // Words in brackets right after a value are its name ("2 kW (unmodulated
  // carrier)", "3 kHz (message bandwidth)").
  if (p < t.size() && t[p].kind == TokenKind::Mark && t[p].text == "(") {
    std::vector<NameWord> inside;
    size_t q = p + 1;
    for (; q < t.size() && inside.size() < kNameWords && t[q].kind == TokenKind::Word && !unit[q]; ++q) {
      std::vector<WeightedWord> pieces = naming_pieces(t[q]);
      if (!pieces.empty()) inside.push_back({q, std::move(pieces)});
    }
    if (!inside.empty() && q < t.size() && t[q].kind == TokenKind::Mark && t[q].text == ")") {
      v.trail_words = std::move(inside);
      v.trail_glued = true;
      return;
    }
  }
  if (p + 1 < t.size() && t[p].text == "-" && !t[p].spaced && t[p + 1].kind == TokenKind::Word &&
      !t[p + 1].spaced && !unit[p + 1]) {
    std::vector<WeightedWord> pieces = naming_pieces(t[p + 1]);
    if (!pieces.empty()) {
      v.trail_words.push_back({p + 1, std::move(pieces)});
      v.trail_glued = true;
    }
    return;
  }
  // A decibel word right after the value is its unit ("1 dB of passband
  // ripple").
  if (p < t.size() && is_decibel_word(t[p])) ++p;
  // "of" right after a value, and a noun after it, names the value as a
  // quantity of that noun ("2 mW of noise", "3 uW of signal").
  if (!v.ordinal && p + 1 < t.size() && t[p].lower == "of") {
    size_t q = p + 1;
    if (q + 1 < t.size() && is_article(t[q])) ++q;
    if (is_content_word(t, unit, q)) {
      p = q;
      v.trail_of = true;
    }
  }
  const size_t most = v.ordinal ? 1 : kNameWords;
  for (size_t taken = 0; p < t.size() && taken < most; ++p, ++taken) {
    const QuestionToken& w = t[p];
    if (w.kind != TokenKind::Word || w.lower == "and" || unit[p]) break;
    if (is_question_verb(w.lower) || is_question_verb(normalize_word(w.lower))) break;
    std::vector<WeightedWord> pieces = taken == 0 && participle_before_noun(t, unit, p) ? action_pieces(w)
                                                                                       : naming_pieces(w);
    if (pieces.empty()) break;
    v.trail_words.push_back({p, std::move(pieces)});
  }
  v.trail_glued = v.ordinal && !v.trail_words.empty();
}

std::string listed_values(const std::vector<std::string>& written, std::string_view last_joiner) {
  std::vector<std::string> distinct;
  for (const std::string& w : written)
    if (std::find(distinct.begin(), distinct.end(), w) == distinct.end()) distinct.push_back(w);
  if (distinct.empty()) return {};
  std::string more;
  if (distinct.size() > kNoteValues) {
    more = std::to_string(distinct.size() - (kNoteValues - 1)) + " more";
    distinct.resize(kNoteValues - 1);
  }
  std::string out;
  const size_t n = distinct.size() + (more.empty() ? 0 : 1);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += i + 1 == n ? std::string(last_joiner) : std::string(", ");
    out += i < distinct.size() ? distinct[i] : more;
  }
  return out;
}

std::vector<WeightedWord> all_pieces(const std::vector<NameWord>& words) {
  std::vector<WeightedWord> out;
  for (const NameWord& w : words) out.insert(out.end(), w.pieces.begin(), w.pieces.end());
  return out;
}

}  // namespace qv::ask
