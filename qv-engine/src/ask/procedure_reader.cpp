// Reading a question against one procedure: symbol assignments, value
// lists, free numbers, choices, the collection of values and needs, and
// then the asked quantity.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <optional>

#include "ask/stretch.h"
#include "ask/value_names.h"
#include "ask/value_text.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

// Defined with the asked-quantity checks.
void read_asked_quantity(Reading& r, const QuestionIndex& index, const Model& model, const Procedure& procedure,
                         Tokens tokens, const WordSet& question_set, float rare);

namespace {

WordSet words_of_output(const OutputSpec& o);

// The content words of a text, each hyphenated one also joined ("low-pass"
// gives "low-pass", "low", "pass" and "lowpass").
WordSet joined_content_words(std::string_view text) {
  WordSet out;
  for (std::string& w : content_words(text)) {
    if (w.find('-') != std::string::npos) {
      std::string joined = w;
      std::erase(joined, '-');
      out.insert(std::move(joined));
    }
    out.insert(std::move(w));
  }
  return out;
}

// The words with the stems of their participles added ("aliased" gives
// "alias" and "aliase"), for matching them against a result's words: an
// "aliased frequency" is the alias frequency asked for.
std::vector<WeightedWord> with_stems(const std::vector<WeightedWord>& words) {
  std::vector<WeightedWord> out = words;
  for (const WeightedWord& w : words) {
    if (w.word.size() > 4 && w.word.ends_with("ed")) {
      out.push_back({normalize_word(w.word.substr(0, w.word.size() - 2)), w.weight});
      out.push_back({normalize_word(w.word.substr(0, w.word.size() - 1)), w.weight});
    }
  }
  return out;
}

// Most numbers of one written run.
constexpr size_t kListMaxRun = 2000;

bool is_number_type(std::string_view t) { return t.empty() || t == "number" || t == "integer"; }
bool is_list_type(std::string_view t) { return t == "vector" || t == "matrix" || t == "edges"; }

const InputSpec* next_of(const Procedure& p, const GivenMap& given, size_t& cursor, bool (*family)(std::string_view)) {
  while (cursor < p.inputs.size()) {
    const InputSpec& in = p.inputs[cursor++];
    if (family(in.type) && given.find(in.symbol) == given.end()) return &in;
  }
  return nullptr;
}

// The words of each input of a procedure, and those of its required number
// and list inputs: an optional input is named only by words of its own.
struct InputWordSets {
  std::vector<WordSet> of;  // by input, in declared order
  // The words the model's other capabilities name a number input of the
  // same symbol and type by, that no input here has: they count half
  // ("line" for the characteristic impedance of an input impedance, whose
  // own meaning leaves "line" to the line length).
  std::vector<WordSet> borrowed;
  WordSet required_numbers;
  WordSet required_lists;
};

// Each input is named by the words of its meaning and symbol; a list or a
// count also by the words the model's other capabilities name an input of
// the same symbol and type by, where no other input here has them
// ("denominator" names the feedback coefficients a of a difference equation
// as it names those of a transfer function, "points" the length N of a
// window as the size N of a DFT). Another number's names are its own:
// "signal" names the frequency of a signal, not the rate of a sampled
// signal.
InputWordSets input_word_sets(const Procedure& p, const QuestionIndex& index) {
  InputWordSets out;
  out.of.reserve(p.inputs.size());
  for (const InputSpec& in : p.inputs) out.of.push_back(input_words(in));
  std::vector<WordSet> family(p.inputs.size());
  out.borrowed.resize(p.inputs.size());
  for (size_t q = 0; q < p.inputs.size(); ++q) {
    const bool whole = is_list_type(p.inputs[q].type) || p.inputs[q].type == "integer";
    if (!whole && !is_number_type(p.inputs[q].type)) continue;
    auto it = index.input_family_words.find(input_family_key(p.inputs[q]));
    if (it == index.input_family_words.end()) continue;
    for (const std::string& w : it->second) {
      if (out.of[q].contains(w)) continue;
      bool other = false;
      for (size_t r = 0; r < p.inputs.size() && !other; ++r) other = r != q && out.of[r].contains(w);
      // A borrowed word counts only for the values this input fits, so it
      // may be another input's as well ("line", the line length's word).
      if (!whole) out.borrowed[q].insert(w);
      else if (!other) family[q].insert(w);
    }
  }
  for (size_t q = 0; q < p.inputs.size(); ++q) {
    const InputSpec& in = p.inputs[q];
    out.of[q].insert(family[q].begin(), family[q].end());
    WordSet* required = !in.required ? nullptr
                        : is_number_type(in.type) ? &out.required_numbers
                        : is_list_type(in.type)   ? &out.required_lists
                                                  : nullptr;
    if (required != nullptr) required->insert(out.of[q].begin(), out.of[q].end());
  }
  return out;
}

// The kind's dimension when the input is dimensioned.
const Dim* input_dim(const Model& m, const InputSpec& in) {
  if (in.kind.empty()) return nullptr;
  const Kind* k = m.find_kind(in.kind);
  if (k == nullptr || k->dim.dimensionless()) return nullptr;
  return &k->dim;
}

// A number that no assignment, list or index took.
struct FreeNumber : ValueWords {
  std::optional<UnitAfter> unit;
  std::optional<CountUnitAfter> rate;       // bits per second, with a prefix
  std::optional<UnknownUnitAfter> unknown;  // a unit no reading understands
  bool percent = false;
  std::vector<WeightedWord> near;
  // The pieces of the lead and of the trail, once the stretch reading has
  // said which of them name the number.
  std::vector<WeightedWord> lead;
  std::vector<WeightedWord> trail;
  // The words before it as written, and whether words follow it, whatever
  // the stretch reading gives it.
  std::vector<NameWord> written_lead;
  bool written_trail = false;
  bool plain = true;
};

// A list of numbers: a bracketed group or a run of numbers.
struct ListValue : ValueWords {
  Json value;
};

// The working state of one reading.
struct ReaderState {
  const QuestionIndex& index;
  const Model& model;
  const Procedure& procedure;
  Tokens tokens;
  std::vector<char> used;
  GivenMap given;
  Reading reading;
  InputWordSets words;
  std::vector<char> unit_marks;  // the units and ordinal suffixes of values
  std::vector<size_t> symbol_after;  // numbers followed by a symbol that reads as a unit as well
  std::vector<std::string> doubtful;  // inputs whose value a note doubts: none is kept
  std::vector<char> asked;            // the words that name what the question asks
  std::vector<ListValue> lists;
  std::vector<FreeNumber> nums;
  // What the stretch reading makes of each list and each free number.
  std::vector<StretchName> list_names;
  std::vector<StretchName> num_names;

  // A word of the names of four input families or more of the model
  // ("frequency", "power", "gain"): a generic head noun.
  bool generic_word(const std::string& w) const {
    auto it = index.input_word_families.find(w);
    return it != index.input_word_families.end() && it->second >= 4;
  }

  // How well a name's words name input q: its own words in full, words
  // borrowed from the model's other capabilities at half.
  float name_score(const std::vector<WeightedWord>& words, size_t q, const WordSet& own) const {
    return word_match_score(words, own, index.word_weights) +
           0.5f * word_match_score(words, this->words.borrowed[q], index.word_weights);
  }

  // The scores of a name for the inputs marked in fit. Where its words
  // other than generic head nouns name an input it fits, the generic ones
  // do not count: "sampling frequency" names the sampling rate alone.
  std::vector<float> name_scores(const std::vector<WeightedWord>& words, const std::vector<char>& fit,
                                 const std::vector<size_t>& input_of, const std::vector<WordSet>& own) const {
    std::vector<float> row(fit.size(), 0.0f), specific(fit.size(), 0.0f);
    std::vector<WeightedWord> rest;
    for (const WeightedWord& w : words)
      if (!generic_word(w.word)) rest.push_back(w);
    bool rest_names = false;
    for (size_t c = 0; c < fit.size(); ++c) {
      if (!fit[c]) continue;
      row[c] = name_score(words, input_of[c], own[c]);
      if (rest.size() < words.size() && !rest.empty()) specific[c] = name_score(rest, input_of[c], own[c]);
      rest_names = rest_names || specific[c] > 0.0f;
    }
    return rest_names ? specific : row;
  }

  // The words that name an input: all of them for a required input, those
  // that no required input of its family has for an optional one ("load"
  // names the load resistance, not the optional load reactance); and
  // whether it shares a word with a required one.
  WordSet own_words(const InputSpec& in, bool* companion = nullptr) const {
    WordSet w = words.of[static_cast<size_t>(&in - procedure.inputs.data())];
    const size_t all = w.size();
    const WordSet& required = is_list_type(in.type) ? words.required_lists : words.required_numbers;
    if (!in.required) std::erase_if(w, [&](const std::string& x) { return required.contains(x); });
    if (companion != nullptr) *companion = w.size() < all;
    return w;
  }
};

// Two values written for one input: the note, and neither is kept.
void given_twice(ReaderState& st, const std::string& symbol) {
  st.reading.doubt.push_back(symbol + " is given twice");
  st.doubtful.push_back(symbol);
}

void set_given(ReaderState& st, const std::string& symbol, InputValue v) {
  auto it = st.given.find(symbol);
  if (it != st.given.end()) it->second = std::move(v);
  else st.given.emplace(symbol, std::move(v));
}

// The note on a list written with decimal commas ("[1,5, 2,5]"), which is
// never read as the digits around its commas; nothing for any other text.
std::optional<std::string> decimal_comma_list_note(const std::string& text) {
  const std::optional<std::string> decimal = decimal_comma_in_list(text);
  if (!decimal) return std::nullopt;
  return decimal_comma_note(text, comma_decimal_as_point(*decimal));
}

// The choice of a choice input that a number equals ("16" for 16, where the
// choices are "2" to "64"), or nothing.
const std::string* numeric_choice(const InputSpec& in, double x) {
  for (const std::string& c : in.choices) {
    const std::optional<double> v = read_f64_text(c);
    if (v && *v == x) return &c;
  }
  return nullptr;
}

bool has_numeric_choices(const InputSpec& in) {
  return in.type == "choice" && !in.choices.empty() &&
         std::all_of(in.choices.begin(), in.choices.end(), [](const std::string& c) { return read_f64_text(c).has_value(); });
}

// The note on a number that none of the choices of an input equals.
std::string not_a_choice_note(std::string_view written, const InputSpec& in) {
  return std::string(written) + ": " + in.symbol + " takes " + join_texts(in.choices, ", ");
}

bool ends_word_value(Tokens t, size_t j) {
  if (j + 1 >= t.size()) return true;
  const QuestionToken& n = t[j + 1];
  return n.text == "!" || n.text == "," || n.text == "." || n.text == ";" || n.text == "?" || n.lower == "and";
}

// The value at j could be that of an input of another capability written
// as the symbol (lowercased): a list for a list input, a number in a unit
// of its kind for a number input. "VSWR: 50 ohm" is no VSWR.
bool another_input_takes(const ReaderState& st, std::string_view symbol, size_t j) {
  Tokens t = st.tokens;
  if (t[j].kind != TokenKind::Number && t[j].kind != TokenKind::Group) return false;
  const std::optional<UnitAfter> u = t[j].kind == TokenKind::Number ? read_unit_after(t, j) : std::nullopt;
  for (const Procedure& other : st.model.procedures)
    for (const InputSpec& in : other.inputs) {
      if (lower_text(in.symbol) != symbol) continue;
      if (t[j].kind == TokenKind::Group) {
        if (is_list_type(in.type)) return true;
        continue;
      }
      if (!is_number_type(in.type) && !has_numeric_choices(in)) continue;
      const Dim* dim = input_dim(st.model, in);
      if (dim != nullptr ? (u && u->scale.dim == *dim) : (!u || u->scale.dim.dimensionless())) return true;
    }
  return false;
}

// symbol "=" value, or symbol ":" value.
void read_assignments(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  std::vector<std::string> lowered;
  for (const InputSpec& in : st.procedure.inputs) lowered.push_back(lower_text(in.symbol));
  for (size_t i = 0; i + 2 < n; ++i) {
    if (t[i].kind != TokenKind::Word || (t[i + 1].text != "=" && t[i + 1].text != ":")) continue;
    // The symbol as written; otherwise the one symbol that differs from it
    // only in case (FS for fs). D and d of one procedure are two symbols,
    // and neither takes the other's value.
    size_t k = lowered.size();
    size_t folded = 0;
    for (size_t q = 0; q < lowered.size(); ++q) {
      if (st.procedure.inputs[q].symbol == t[i].text) {
        k = q;
        break;
      }
      if (lowered[q] == t[i].lower && folded++ == 0) k = q;
    }
    if (k < lowered.size() && st.procedure.inputs[k].symbol != t[i].text && folded > 1) k = lowered.size();
    const size_t j = i + 2;
    if (st.used[j]) continue;  // a number written with commas that is not read
    if (k == lowered.size()) {
      if (st.index.input_symbols.count(t[i].lower) > 0 && another_input_takes(st, t[i].lower, j)) {
        st.used[j] = 1;
        st.reading.unread += 1;
      }
      continue;
    }
    const InputSpec& in = st.procedure.inputs[k];
    const std::optional<UnitAfter> u = read_unit_after(t, j);
    const Dim* dim = input_dim(st.model, in);
    std::optional<InputValue> value;
    if (t[j].kind == TokenKind::Number && is_number_type(in.type)) {
      if (dim != nullptr) {
        if (u && u->scale.dim == *dim) {
          for (size_t q = j + 1; q <= j + u->token_count && q < n; ++q) st.used[q] = 1;
          value = InputValue::text(t[j].text + " " + u->text);
        } else {
          st.reading.doubt.push_back(in.symbol + " needs a unit of its kind");
        }
      } else if (read_unknown_unit_after(t, j)) {
        // No value: the number stays free, and the free numbers' step says
        // which unit it does not know.
      } else if (std::optional<CountUnitAfter> rate = u ? std::nullopt : read_count_unit_after(t, j)) {
        // A rate of bits only for an input that takes one; otherwise the
        // free numbers' step names the rate no input takes.
        if (meaning_takes_bit_rate(in.meaning) && in.type != "integer") {
          for (size_t q = j + 1; q <= j + rate->token_count && q < n; ++q) st.used[q] = 1;
          value = InputValue::number(t[j].number * rate->scale);
        }
      } else if (!u || u->scale.dim.dimensionless()) {
        if (j + 1 < n && t[j + 1].text == "%") {
          st.used[j + 1] = 1;
          value = InputValue::number(t[j].number / 100.0);
        } else {
          value = InputValue::number(t[j].number);
        }
      } else {
        st.reading.doubt.push_back(in.symbol + " is a pure number, but a unit is written after it");
      }
    } else if (t[j].kind == TokenKind::Group && !is_number_type(in.type)) {
      if (std::optional<std::string> note = decimal_comma_list_note(t[j].text)) {
        st.reading.doubt.push_back(std::move(*note));
        st.reading.unread += 1;
        st.used[i] = st.used[i + 1] = st.used[j] = 1;
        continue;
      }
      if (std::optional<Json> list = parse_value_list(t[j].text)) value = InputValue::json(std::move(*list));
    } else if (t[j].kind == TokenKind::Number && has_numeric_choices(in)) {
      // A choice of numbers is written as the number ("M = 16").
      if (const std::string* c = numeric_choice(in, t[j].number)) {
        value = InputValue::text(*c);
      } else {
        st.reading.doubt.push_back(not_a_choice_note(t[i].text + " = " + t[j].text, in));
        st.reading.unread += 1;
        st.used[i] = st.used[i + 1] = st.used[j] = 1;
        continue;
      }
    } else if (t[j].kind == TokenKind::Word && (in.type == "choice" || in.type == "text")) {
      if (ends_word_value(t, j)) value = InputValue::text(t[j].text);
      else st.reading.doubt.push_back(in.symbol + " is written as an expression this reader does not read");
    }
    if (!value) continue;
    if (st.given.find(in.symbol) != st.given.end()) given_twice(st, in.symbol);
    set_given(st, in.symbol, std::move(*value));
    st.used[i] = st.used[i + 1] = st.used[j] = 1;
  }
}

int64_t truncate_to_i64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(x));
}

// A number written as the capability's name writes an input's symbol,
// joined to the same word: "16-PSK", "16 PSK" or "16PSK" where the name says
// "M-PSK", "1024-point" where it says "N-point". The number is that input's
// value: for a choice of numbers ("2" to "64"), the choice it equals, and
// where it equals none, it is left unplaced with a note naming the choices.
void read_name_numbers(ReaderState& st) {
  if (st.procedure.name.find('-') == std::string::npos) return;  // most names join no symbol to a word
  Tokens t = st.tokens;
  const size_t n = t.size();
  for (const QuestionToken& nw : tokenize_question(st.procedure.name)) {
    if (nw.kind != TokenKind::Word) continue;
    const size_t dash = nw.text.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    const std::string symbol = nw.text.substr(0, dash);
    const std::string word = lower_text(nw.text.substr(dash + 1));
    if (word.find('-') != std::string::npos) continue;
    const InputSpec* in = nullptr;
    for (const InputSpec& candidate : st.procedure.inputs)
      if (candidate.symbol == symbol) in = &candidate;
    const bool choice = in != nullptr && has_numeric_choices(*in);
    if (in == nullptr || !(choice || in->type == "integer" || ((in->type.empty() || in->type == "number") &&
                                                              input_dim(st.model, *in) == nullptr)))
      continue;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (st.used[i] || t[i].kind != TokenKind::Number) continue;
      const std::string& digits = t[i].text;
      if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      size_t span = 0;
      if (t[i + 1].kind == TokenKind::Word && t[i + 1].lower == word) span = 2;
      else if (i + 2 < n && t[i + 1].text == "-" && !t[i + 1].spaced && t[i + 2].kind == TokenKind::Word &&
               !t[i + 2].spaced && t[i + 2].lower == word)
        span = 3;
      if (span == 0) continue;
      for (size_t q = i; q < i + span; ++q) st.used[q] = 1;
      std::optional<InputValue> value;
      if (choice) {
        if (const std::string* c = numeric_choice(*in, t[i].number)) {
          value = InputValue::text(*c);
        } else {
          std::string written;
          for (size_t q = i; q < i + span; ++q) written += (q > i && t[q].spaced ? " " : "") + t[q].text;
          st.reading.doubt.push_back(not_a_choice_note(written, *in));
          st.reading.unread += 1;
        }
      } else if (in->type == "integer") {
        value = InputValue::integer(truncate_to_i64(t[i].number));
      } else {
        value = InputValue::number(t[i].number);
      }
      if (!value) continue;
      auto it = st.given.find(in->symbol);
      if (it == st.given.end()) set_given(st, in->symbol, std::move(*value));
      else if (!(input_to_json(it->second) == input_to_json(*value)))
        given_twice(st, in->symbol);
    }
  }
}


bool list_fits(const Json& list, const InputSpec& in) {
  const size_t d = list_depth(list);
  if (in.type == "vector") return d == 1;
  if (in.type == "matrix" || in.type == "edges") return d == 2;
  return false;
}

// A run of at least 3 numbers separated by ",", "and" or ", and", from p.
std::vector<size_t> number_run(const ReaderState& st, size_t p) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  std::vector<size_t> run{p};
  size_t cur = p;
  while (run.size() < kListMaxRun) {
    size_t k = cur + 1;
    bool and_seen = false;
    if (k < n && t[k].text == ",") {
      ++k;
      if (k < n && t[k].lower == "and") {
        and_seen = true;
        ++k;
      }
    } else if (k < n && t[k].lower == "and") {
      and_seen = true;
      ++k;
    } else {
      break;
    }
    if (k >= n || t[k].kind != TokenKind::Number || st.used[k]) break;
    if (and_seen) {
      if (k + 1 < n && t[k + 1].text == ",") break;
      run.push_back(k);
      break;
    }
    run.push_back(k);
    cur = k;
  }
  return run;
}

// How far a number's best input must stand above the next to take it.
constexpr float kMargin = 1.5f;

// The best entry stands out from the others by the margin.
bool one_stands_out(const std::vector<float>& row, float margin) {
  float best = 0.0f, second = 0.0f;
  for (float x : row) {
    if (x > best) {
      second = best;
      best = x;
    } else if (x > second) {
      second = x;
    }
  }
  return best > 0.0f && !(margin * second > best);
}

// The list inputs not yet given, in declared order.
std::vector<const InputSpec*> open_list_inputs(const ReaderState& st) {
  std::vector<const InputSpec*> inputs;
  size_t cursor = 0;
  while (const InputSpec* in = next_list_input(st.procedure, st.given, cursor)) inputs.push_back(in);
  return inputs;
}

// The input written as its symbol right before a list ("a [1, -0.5]", "x
// 1, 2, 3"), which the list fits; nothing otherwise.
const InputSpec* symbol_before_list(const ReaderState& st, size_t pos, const Json& value) {
  if (pos == 0 || st.tokens[pos - 1].kind != TokenKind::Word || st.unit_marks[pos - 1]) return nullptr;
  for (const InputSpec* in : open_list_inputs(st))
    if (in->symbol == st.tokens[pos - 1].text && list_fits(value, *in)) return in;
  return nullptr;
}

// The words that name what the question asks, where they name a result of
// the capability rather than an input: after the last question word ("What
// power ratio is 3 dB?"), or at the head of a question without one ("DPSK
// bit error rate at 7 dB"), up to a word that ends the asked phrase. They
// name no stated value. Words at the head that name an input are a name
// ("denominator coefficients [1, -0.9] ...").
std::vector<char> asked_positions(const ReaderState& st) {
  Tokens t = st.tokens;
  std::vector<char> out(t.size(), 0);
  const VerbSpan span = last_question_verb(t);
  size_t p = 0;
  if (span.start < t.size() && t[span.start].kind == TokenKind::Word && is_question_verb(t[span.start].lower))
    p = span.start + 1;
  else if (t.empty() || t[0].kind != TokenKind::Word || is_statement_opener(t[0].lower))
    return out;
  // A sentence that opens with an article and gives its first value after
  // "is" states that value: its subject is the value's name, not what is
  // asked ("The output level after the stage is 5.").
  if (p == 0 && is_article(t[0])) {
    size_t v = 1;
    while (v < t.size() && t[v].kind != TokenKind::Number && t[v].kind != TokenKind::Group &&
           !(t[v].kind == TokenKind::Mark && is_sentence_end_mark(t[v].text)))
      ++v;
    const std::string& before = t[v - 1].lower;
    if (v < t.size() && t[v].kind != TokenKind::Mark &&
        (before == "is" || before == "are" || before == "was" || before == "were"))
      return out;
  }
  while (p < t.size() && t[p].kind == TokenKind::Word && is_asked_filler(remove_apostrophes(t[p].lower))) ++p;
  // The pairs of words that stand side by side in the capability's name,
  // stop words and marks between them keeping them apart ("harmonic
  // amplitude", "main-lobe width" and its "mainlobe width", "main lobe").
  std::set<std::pair<std::string, std::string>> name_pairs;
  // Those a hyphen joins into one word of the name ("signal-to-noise").
  std::set<std::pair<std::string, std::string>> hyphen_pairs;
  {
    auto forms = [](const QuestionToken& w) {
      std::vector<std::string> out{normalize_word(w.lower)};
      if (w.lower.find('-') != std::string::npos) {
        std::string joined = w.lower;
        std::erase(joined, '-');
        out.push_back(normalize_word(joined));
        for (std::string& piece : hyphen_pieces(w.lower)) out.push_back(std::move(piece));
      }
      return out;
    };
    const std::vector<QuestionToken> nt = tokenize_question(st.procedure.name);
    for (size_t k = 0; k < nt.size(); ++k) {
      if (nt[k].kind != TokenKind::Word) continue;
      const std::vector<std::string> pieces = hyphen_pieces(nt[k].lower);
      for (size_t q = 0; q + 1 < pieces.size(); ++q) {
        name_pairs.emplace(pieces[q], pieces[q + 1]);
        hyphen_pairs.emplace(pieces[q], pieces[q + 1]);
      }
      if (k + 1 >= nt.size() || nt[k + 1].kind != TokenKind::Word) continue;
      for (const std::string& a : forms(nt[k]))
        for (const std::string& b : forms(nt[k + 1])) name_pairs.emplace(a, b);
    }
  }
  std::vector<size_t> head;
  auto word_at = [&](size_t k) { return normalize_word(remove_apostrophes(t[k].lower)); };
  bool in_name = false;
  // Where the head goes on past a stop word: the words from there on are the
  // capability's name, never the next value's.
  std::optional<size_t> name_run;
  std::string name_end;
  for (const QuestionToken& n : tokenize_question(st.procedure.name))
    if (n.kind == TokenKind::Word) name_end = normalize_word(remove_apostrophes(n.lower));
  // Whether the words from k on follow each other as the name's do up to
  // its last word ("after sampling" of "... frequency after sampling").
  auto runs_to_name_end = [&](size_t k) {
    while (k + 1 < t.size() && t[k + 1].kind == TokenKind::Word && !st.unit_marks[k + 1] &&
           name_pairs.contains({word_at(k), word_at(k + 1)}))
      ++k;
    return word_at(k) == name_end;
  };
  for (; p < t.size() && head.size() < 8; ++p) {
    if (t[p].kind != TokenKind::Word || st.unit_marks[p]) break;
    const std::string w = remove_apostrophes(t[p].lower);
    // A stop word the capability's name hyphenates into one word goes on
    // ("signal to noise ratio noise 1 mW"), and so does one the question
    // writes the name's end after ("apparent frequency after sampling tone =
    // 1.2 MHz"); the head then ends where the name's words stop following
    // each other (the second "noise", the "tone", are the values'). One that
    // stands apart in the name and is not followed by its end ("input
    // impedance of a terminated line: ...") ends the head as usual.
    if (in_name && !name_pairs.contains({word_at(p - 1), normalize_word(w)})) break;
    if (is_phrase_end_word(w) && !head.empty() && p + 1 < t.size() && t[p + 1].kind == TokenKind::Word &&
        ((hyphen_pairs.contains({word_at(head.back()), w}) && hyphen_pairs.contains({w, word_at(p + 1)})) ||
         (head.back() + 1 == p && name_pairs.contains({word_at(head.back()), w}) &&
          name_pairs.contains({w, word_at(p + 1)}) && runs_to_name_end(p + 1)))) {
      in_name = true;
      if (!name_run) name_run = head.size();
      continue;
    }
    if (is_phrase_end_word(w) || is_question_verb(normalize_word(w))) break;
    // A participle before "at" is the action the value after it is the rate
    // of ("bilinear RC lowpass sampled at 8 kHz").
    if (w.size() > 4 && w.ends_with("ed") && p + 1 < t.size() && t[p + 1].lower == "at") break;
    head.push_back(p);
    // So does a word the name itself hyphenates round a stop word
    // ("signal-to-noise ratio signal 1 W").
    if (w.find('-') != std::string::npos) {
      const std::vector<std::string> pieces = hyphen_pieces(w);
      bool joined = pieces.size() > 2, stop = false;
      for (size_t q = 0; joined && q + 1 < pieces.size(); ++q) {
        joined = hyphen_pairs.contains({pieces[q], pieces[q + 1]});
        stop = stop || (q > 0 && is_phrase_end_word(pieces[q]));
      }
      in_name = in_name || (joined && stop);
    }
  }
  // The capability's name and the choices of its choice inputs ("square",
  // "lowpass") speak for the capability, as its results do.
  WordSet name = joined_content_words(st.procedure.name);
  const WordSet name_only = name;
  WordSet choice_words;
  for (const InputSpec& in : st.procedure.inputs)
    if (in.type == "choice")
      for (const std::string& c : in.choices)
        for (const std::string& w : joined_content_words(c)) {
          name.insert(w);
          choice_words.insert(w);
        }
  std::vector<WordSet> results;
  for (const OutputSpec& o : st.procedure.outputs) results.push_back(words_of_output(o));
  results.push_back(std::move(name));
  // Whether the words of head[from, to) speak for a result (or the
  // capability's name) more than for any input.
  // The words of the inputs together, and of each result: how much the
  // words of head[from, to) are the inputs' words, and how much one
  // result's (or the capability's name's): -1 more a result's, 1 more the
  // inputs', 0 alike. A word written as an input's symbol is the inputs'.
  WordSet input_vocabulary;
  for (size_t q = 0; q < st.procedure.inputs.size(); ++q)
    input_vocabulary.insert(st.words.of[q].begin(), st.words.of[q].end());
  auto leaning = [&](size_t from, size_t to) {
    std::vector<WeightedWord> words;
    bool symbol = false;
    for (size_t q = from; q < to; ++q) {
      for (const InputSpec& in : st.procedure.inputs) symbol = symbol || in.symbol == t[head[q]].text;
      for (const WeightedWord& piece : naming_pieces(t[head[q]])) words.push_back(piece);
    }
    if (words.empty()) return 0;
    const float input = word_match_score(words, input_vocabulary, st.index.word_weights);
    float result = 0.0f;
    const std::vector<WeightedWord> stems = with_stems(words);
    for (const WordSet& r : results) result = std::max(result, word_match_score(stems, r, st.index.word_weights));
    if (symbol && to - from == 1) return 1;
    return result > input ? -1 : (input > result ? 1 : 0);
  };
  if (leaning(0, head.size()) >= 0) return out;
  // Two words of the head stand together in one result's name ("alias
  // frequency"), side by side in the capability's name ("harmonic
  // amplitude"), or as a choice and the thing the capability names ("square
  // wave"): no name begins between them.
  auto one_result_pair = [&](size_t q) {
    const std::vector<WeightedWord> first = naming_pieces(t[head[q - 1]]);
    const std::vector<WeightedWord> second = naming_pieces(t[head[q]]);
    if (!first.empty() && !second.empty()) {
      const std::string& a = first.back().word;
      const std::string& b = second.front().word;
      if (choice_words.contains(a) && name_only.contains(b)) return true;
      if (name_pairs.contains({a, b})) return true;
    }
    std::vector<WeightedWord> pair = first;
    for (const WeightedWord& w : second) pair.push_back(w);
    // Both from its meaning, or both from its symbol: a symbol names the
    // result whole, so a word of the meaning after it begins a new name
    // ("SNR signal 1 W noise 1 mW").
    auto all_in = [&](const WordSet& r) {
      return !pair.empty() && std::all_of(pair.begin(), pair.end(), [&](const WeightedWord& w) {
        const std::vector<WeightedWord> forms = with_stems({w});
        return std::any_of(forms.begin(), forms.end(), [&](const WeightedWord& f) { return r.contains(f.word); });
      });
    };
    for (const OutputSpec& o : st.procedure.outputs) {
      WordSet meaning, symbol;
      for (std::string& w : content_words(o.meaning)) meaning.insert(std::move(w));
      for (const std::string& piece : split_text(lower_text(o.symbol), '_'))
        if (!piece.empty()) symbol.insert(normalize_word(piece));
      if (all_in(meaning) || all_in(symbol)) return true;
    }
    return false;
  };
  // The words at its end, from the first that begins words that are more
  // the inputs' than a result's, are the next value's name ("second-order
  // notch filter sample rate 1 kHz", "load reflection coefficient load
  // impedance = 75 ohm", "Carson bandwidth df 50 kHz"), and so are words
  // that are as much the inputs' as a result's after words that are a
  // result's ("inverse discrete Fourier transform real part: [6, 0, 2, 0]",
  // "Haar DWT level 2"), unless they go on a result's name ("alias
  // frequency: 1 MHz", "line input impedance: 50 ohm"). Before "=" any
  // words that lean to no result are a name, known to the reader or not
  // ("DFT resolution FFT size = 256").
  const bool equals = head.back() + 1 < t.size() && t[head.back() + 1].text == "=";
  size_t end = head.size();
  for (size_t from = 1; from < head.size() && (!name_run || from < *name_run); ++from) {
    const int lean = leaning(from, head.size());
    if (lean > 0 || (lean == 0 && (equals || (leaning(0, from) < 0 && !one_result_pair(from))))) {
      end = from;
      break;
    }
  }
  for (size_t q = 0; q < end; ++q) out[head[q]] = 1;
  return out;
}

// Words after a value that run into an assignment ("100 ohm line length =
// 0.125") name the assigned value: they are no trail of this one.
void drop_assigned_trail(const ReaderState& st, ValueWords& v) {
  if (v.trail_words.empty() || v.trail_glued) return;
  const size_t next = v.trail_words.back().position + 1;
  const bool into = std::any_of(v.trail_words.begin(), v.trail_words.end(),
                                [&](const NameWord& w) { return st.used[w.position] != 0; }) ||
                    (next < st.tokens.size() && st.used[next] && st.tokens[next].kind == TokenKind::Word);
  if (into) {
    v.trail_words.clear();
    v.trail_glued = false;
  }
}

// The asked words are no part of a value's name.
void drop_asked_words(const ReaderState& st, ValueWords& v) {
  std::erase_if(v.lead_words, [&](const NameWord& w) { return st.asked[w.position] != 0; });
  std::erase_if(v.trail_words, [&](const NameWord& w) { return st.asked[w.position] != 0; });
  if (v.lead_words.empty()) {
    v.lead_symbol.clear();
    v.lead_verb = v.lead_owner = v.lead_of = v.lead_mark = false;
    v.lead_action.reset();
  }
  if (v.trail_words.empty()) v.trail_glued = false;
}

// Whether an input's meaning writes the verb with "to" before and after it
// ("the impedance to match to").
bool verb_names_its_target(const ReaderState& st, const QuestionToken& verb) {
  const std::string phrase = " to " + verb.lower + " to";
  for (const InputSpec& in : st.procedure.inputs) {
    const std::string meaning = " " + lower_text(in.meaning);
    const size_t at = meaning.find(phrase);
    if (at == std::string::npos) continue;
    const size_t end = at + phrase.size();
    if (end == meaning.size() || meaning[end] == ' ') return true;
  }
  return false;
}

// A verb after "to" right before a value takes the value as its object.
// Where an input's meaning writes the verb with a preposition after it ("the
// impedance to match to"), the value is not that input: "to match 100 ohm to
// 50 ohm" matches the load to the line, and the verb names the value after
// the second "to" (see name_verb_targets), not its object.
void drop_verb_of_object(const ReaderState& st, ValueWords& v) {
  if (v.lead_words.size() != 1 || v.lead_words[0].position != v.position - 1 || v.position < 2) return;
  if (st.tokens[v.position - 2].lower != "to" || !verb_names_its_target(st, st.tokens[v.position - 1])) return;
  v.lead_words.clear();
  v.lead_symbol.clear();
  v.object_of_verb = true;
}

// The value after "to" that follows such a verb's object, where no words of
// its own name it, is what the verb matches the object to: the verb names it
// ("to match 100 ohm to 50 ohm", "to match a 100 ohm load to 50 ohm").
void name_verb_targets(const ReaderState& st, std::vector<FreeNumber>& nums) {
  Tokens t = st.tokens;
  for (size_t k = 1; k < nums.size(); ++k) {
    const FreeNumber& a = nums[k - 1];
    FreeNumber& b = nums[k];
    // A value with words of its own is named by them ("to match 50 ohm to
    // a 200 ohm load").
    if (!a.object_of_verb || !b.lead_words.empty() || !b.trail_words.empty() || a.position < 2) continue;
    const size_t verb = is_article(t[a.position - 1]) ? a.position - 2 : a.position - 1;
    if (verb < 1 || t[verb - 1].lower != "to" || !verb_names_its_target(st, t[verb])) continue;
    // "to", an article, and the value; or the object's own words first.
    size_t p = a.position + a.skip + 1;
    while (p < b.position && t[p].kind == TokenKind::Word && t[p].lower != "to" && !is_stop_word(t[p].lower)) ++p;
    if (p >= b.position || t[p].lower != "to") continue;
    ++p;
    if (p < b.position && is_article(t[p])) ++p;
    if (p != b.position) continue;
    std::vector<WeightedWord> pieces = naming_pieces(t[verb]);
    if (pieces.empty()) continue;
    b.lead_words.push_back({verb, std::move(pieces)});
  }
}

// "one" after a value stands for the noun that names the value before it
// ("a 75 kHz modulating frequency and a 15 kHz modulating one": the 15 kHz
// is a modulating frequency too): it names the value as that noun does.
void name_pronoun_ones(const ReaderState& st, std::vector<FreeNumber>& nums) {
  Tokens t = st.tokens;
  for (size_t k = 1; k < nums.size(); ++k) {
    const FreeNumber& a = nums[k - 1];
    FreeNumber& b = nums[k];
    if (b.trail_glued) continue;
    const size_t p = b.trail_words.empty() ? b.position + b.skip + 1 : b.trail_words.back().position + 1;
    if (p >= t.size() || t[p].kind != TokenKind::Word || (t[p].lower != "one" && t[p].lower != "ones")) continue;
    const NameWord* noun = !a.trail_words.empty() ? &a.trail_words.back()
                           : !a.lead_words.empty() ? &a.lead_words.front()
                                                   : nullptr;
    if (noun == nullptr || b.trail_words.size() >= kNameWords) continue;
    b.trail_words.push_back({p, noun->pieces});
  }
}

// A word that stands in the names of two values that could take the same
// input tells them apart from nothing: where a name keeps other words, it is
// dropped from it ("100 ohm load impedance; 50 ohm characteristic
// impedance": "impedance" names both, "load" and "characteristic" tell them
// apart; "numerator coefficients [..] denominator coefficients [..]";
// "harmonic amplitude = 2 3rd harmonic"; but "passband" stays in "max
// passband loss 0.5 dB" beside "passband edge 5 kHz", which takes no loss).
// names[v] holds the sides of value v's name; rivals(v, k) says whether
// values v and k could take one input.
void drop_shared_words(std::vector<std::vector<std::vector<WeightedWord>*>>& names,
                       const std::function<bool(size_t, size_t)>& rivals) {
  std::vector<std::set<std::string, std::less<>>> words(names.size());
  for (size_t v = 0; v < names.size(); ++v)
    for (const std::vector<WeightedWord>* side : names[v])
      for (const WeightedWord& w : *side) words[v].insert(w.word);
  for (size_t v = 0; v < names.size(); ++v) {
    std::set<std::string, std::less<>> shared;
    for (size_t k = 0; k < names.size(); ++k)
      if (k != v && rivals(v, k))
        for (const std::string& w : words[v])
          if (words[k].contains(w)) shared.insert(w);
    if (shared.empty()) continue;
    for (std::vector<WeightedWord>* side : names[v]) {
      std::vector<WeightedWord> kept;
      for (const WeightedWord& w : *side)
        if (!shared.contains(w.word)) kept.push_back(w);
      if (!kept.empty() && kept.size() < side->size()) *side = std::move(kept);
    }
  }
}

// Every bracketed group and every run of numbers, read as lists with the
// words around them. Groups that are no lists of numbers get their note.
void collect_lists(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  const Procedure& p = st.procedure;
  bool has_list_input = false;
  for (const InputSpec& in : p.inputs)
    if (is_list_type(in.type)) has_list_input = true;
  size_t paren_groups = 0;
  for (const QuestionToken& tok : t)
    if (tok.kind == TokenKind::Group && !tok.text.empty() && tok.text[0] == '(') ++paren_groups;
  const std::vector<const InputSpec*> inputs = open_list_inputs(st);

  auto add = [&](size_t pos, size_t last, Json value) {
    ListValue lv;
    lv.position = pos;
    lv.skip = last - pos;
    // A unit written after a list ("[15, 20, 12] dB") is part of it.
    if (std::optional<UnitAfter> u = read_unit_after(t, last)) lv.skip += u->token_count;
    lv.value = std::move(value);
    read_lead(t, st.unit_marks, lv, symbol_before_list(st, pos, lv.value) != nullptr);
    read_trail(t, st.unit_marks, lv);
    drop_asked_words(st, lv);
    drop_assigned_trail(st, lv);
    st.lists.push_back(std::move(lv));
  };
  for (size_t pos = 0; pos < n; ++pos) {
    if (st.used[pos]) continue;
    if (t[pos].kind == TokenKind::Group) {
      if (!t[pos].text.empty() && t[pos].text[0] == '(' && paren_groups >= 2)
        st.reading.doubt.push_back("points written as pairs are read only by a documented form");
      st.used[pos] = 1;
      if (std::optional<std::string> note = decimal_comma_list_note(t[pos].text)) {
        st.reading.doubt.push_back(std::move(*note));
        st.reading.unread += 1;
      } else if (std::optional<Json> list = parse_value_list(t[pos].text)) {
        add(pos, pos, std::move(*list));
      } else {
        st.reading.doubt.push_back("a list that is not a list of numbers");
      }
    } else if (t[pos].kind == TokenKind::Number && has_list_input) {
      const std::vector<size_t> run = number_run(st, pos);
      std::vector<Json> items;
      items.reserve(run.size());
      for (size_t q : run) items.push_back(json_float(t[q].number));
      Json value = Json::array(std::move(items));
      // Two numbers parted by a comma are a list where the words before
      // them name a list input ("taps 1, -1", "numerator 1, 0").
      const bool named_pair = run.size() == 2 && t[pos + 1].text == "," && [&] {
        ValueWords before;
        before.position = pos;
        read_lead(t, st.unit_marks, before, symbol_before_list(st, pos, value) != nullptr);
        const std::vector<WeightedWord> words = all_pieces(before.lead_words);
        return std::any_of(inputs.begin(), inputs.end(), [&](const InputSpec* in) {
          return list_fits(value, *in) && word_match_score(words, st.own_words(*in), st.index.word_weights) > 0.0f;
        });
      }();
      if (run.size() < 3 && !named_pair) continue;
      for (size_t q : run) st.used[q] = 1;
      add(pos, run.back(), std::move(value));
      pos = run.back();
    }
  }
}

// The list as the question writes it, for notes.
std::string list_text(const ReaderState& st, const ListValue& lv) {
  if (st.tokens[lv.position].kind == TokenKind::Group) return st.tokens[lv.position].text;
  std::string out;
  for (const Json& x : lv.value.items()) out += (out.empty() ? "" : ", ") + json_write(x);
  return out;
}

// Each list goes to the input its words name: the words the stretch
// reading gives it, else the words right before it, else those right after
// it. Lists whose words name no input go in declared order where no list's
// words name one; otherwise the one list left goes to the one required
// input left, and any other is left unplaced with a note.
void place_lists(ReaderState& st) {
  std::vector<ListValue>& lists = st.lists;
  if (lists.empty()) return;
  const std::vector<const InputSpec*> inputs = open_list_inputs(st);
  std::vector<WordSet> in_words;
  for (const InputSpec* in : inputs) in_words.push_back(st.own_words(*in));
  auto scores_of = [&](const ListValue& lv, const std::vector<WeightedWord>& words) {
    std::vector<float> row(inputs.size(), 0.0f);
    for (size_t c = 0; c < inputs.size(); ++c)
      if (list_fits(lv.value, *inputs[c])) row[c] = word_match_score(words, in_words[c], st.index.word_weights);
    return row;
  };
  auto speaks = [](const std::vector<float>& row) {
    return std::any_of(row.begin(), row.end(), [](float x) { return x > 0.0f; });
  };

  // The words that name each list: those the stretch reading gives it, else
  // those right before it, else those right after it.
  std::vector<std::vector<WeightedWord>> named(lists.size());
  std::vector<char> open(lists.size(), 0);
  for (size_t r = 0; r < lists.size(); ++r) {
    const ListValue& lv = lists[r];
    const StretchName& name = st.list_names[r];
    if (name.in_stretch) {
      open[r] = name.open ? 1 : 0;
      if (!name.open) named[r] = all_pieces(name.words);
    } else if (symbol_before_list(st, lv.position, lv.value) == nullptr) {
      named[r] = all_pieces(lv.lead_words);
      if (!speaks(scores_of(lv, named[r]))) named[r] = all_pieces(lv.trail_words);
    }
  }
  {
    std::vector<std::vector<std::vector<WeightedWord>*>> names;
    for (std::vector<WeightedWord>& w : named) names.push_back({&w});
    drop_shared_words(names, [&](size_t v, size_t k) {
      for (const InputSpec* in : inputs)
        if (list_fits(lists[v].value, *in) && list_fits(lists[k].value, *in)) return true;
      return false;
    });
  }
  std::vector<std::vector<float>> scores;
  bool evidence = false;
  for (size_t r = 0; r < lists.size(); ++r) {
    const ListValue& lv = lists[r];
    std::vector<float> row(inputs.size(), 0.0f);
    if (st.list_names[r].in_stretch) {
      if (!open[r]) row = scores_of(lv, named[r]);
    } else if (const InputSpec* in = symbol_before_list(st, lv.position, lv.value)) {
      for (size_t c = 0; c < inputs.size(); ++c) row[c] = inputs[c] == in ? 1.0f : 0.0f;
    } else {
      row = scores_of(lv, named[r]);
    }
    evidence = evidence || speaks(row) || open[r];
    scores.push_back(std::move(row));
  }

  std::vector<char> placed(lists.size(), 0), taken(inputs.size(), 0);
  auto place = [&](size_t r, size_t c) {
    set_given(st, inputs[c]->symbol, InputValue::json(lists[r].value));
    placed[r] = 1;
    taken[c] = 1;
  };
  if (!evidence) {
    // No words name any list: in declared order, each to the first input
    // that it fits; a required input that a list does not fit stops it.
    size_t at = 0;
    for (size_t r = 0; r < lists.size(); ++r) {
      while (at < inputs.size()) {
        const InputSpec& in = *inputs[at];
        if (list_fits(lists[r].value, in)) {
          place(r, at++);
          break;
        }
        if (in.required) break;  // the next list starts at this input again
        ++at;
      }
    }
  } else {
    std::vector<std::vector<float>> rows = scores;
    for (size_t r = 0; r < lists.size(); ++r)
      if (open[r]) std::fill(rows[r].begin(), rows[r].end(), 0.0f);
    const Assignment a = assign_by_score(rows, 1.25f);
    for (const auto& [r, c] : a.pairs) place(r, c);
    // The one list left, whose words name nothing here, on the one required
    // input left that it fits ("reference [1, 2] and signal [1, 3, 2]").
    std::vector<size_t> left_lists, left_inputs;
    for (size_t r = 0; r < lists.size(); ++r)
      if (!placed[r] && !open[r]) left_lists.push_back(r);
    for (size_t c = 0; c < inputs.size(); ++c)
      if (!taken[c] && inputs[c]->required) left_inputs.push_back(c);
    size_t open_lists = 0;
    for (size_t r = 0; r < lists.size(); ++r) open_lists += open[r] ? 1 : 0;
    if (left_lists.size() == 1 && left_inputs.size() == 1 && open_lists == 0 && !speaks(scores[left_lists[0]]) &&
        list_fits(lists[left_lists[0]].value, *inputs[left_inputs[0]]))
      place(left_lists[0], left_inputs[0]);
    // Then, among the lists and inputs left, a list whose words name one
    // input clearly, where every other list left that names it names
    // another as well ("real parts [10, -2] and imaginary parts [0, 2]":
    // "parts" names both, "real" the real parts alone; then "imaginary" the
    // imaginary parts). Two lists named as one input stay unplaced.
    for (bool again = true; again;) {
      again = false;
      for (size_t r = 0; r < lists.size() && !again; ++r) {
        if (placed[r] || open[r]) continue;
        std::vector<float> row(inputs.size(), 0.0f);
        for (size_t c = 0; c < inputs.size(); ++c)
          if (!taken[c]) row[c] = scores[r][c];
        if (!one_stands_out(row, 1.25f)) continue;
        const size_t c = static_cast<size_t>(std::max_element(row.begin(), row.end()) - row.begin());
        // Another list left that this input would take from: its words
        // name no other input left as well.
        bool rival = false;
        for (size_t o = 0; o < lists.size(); ++o) {
          if (o == r || placed[o] || open[o] || !(scores[o][c] > 0.0f)) continue;
          bool elsewhere = false;
          for (size_t d = 0; d < inputs.size(); ++d)
            if (d != c && !taken[d] && !(scores[o][d] < scores[o][c])) elsewhere = true;
          if (!elsewhere) rival = true;
        }
        if (rival) continue;
        place(r, c);
        again = true;
      }
    }
    bool unclear = false;
    for (size_t r = 0; r < lists.size(); ++r) unclear = unclear || (!placed[r] && !open[r]);
    if (unclear) st.reading.doubt.push_back("which list is which is not clear from the words before them");
  }
  for (size_t r = 0; r < lists.size(); ++r)
    if (!placed[r]) st.reading.unread += 1;
}

bool is_whole_number(double x) { return x - std::trunc(x) == 0.0; }

// The integer input whose index a symbol is written with in a meaning of
// the procedure ("|X[k]|" for X), or nothing.
const InputSpec* input_indexing(const Procedure& p, const std::string& symbol) {
  auto names_index = [&](const std::string& meaning) -> const InputSpec* {
    if (meaning.find(symbol + "[") == std::string::npos) return nullptr;
    const std::vector<QuestionToken> mt = tokenize_question(meaning);
    for (size_t q = 0; q + 1 < mt.size(); ++q) {
      if (mt[q].kind != TokenKind::Word || mt[q].text != symbol || mt[q + 1].kind != TokenKind::Group || mt[q + 1].spaced)
        continue;
      for (const InputSpec& in : p.inputs)
        if (in.type == "integer" && mt[q + 1].text == "[" + in.symbol + "]") return &in;
    }
    return nullptr;
  };
  for (const OutputSpec& o : p.outputs)
    if (const InputSpec* in = names_index(o.meaning)) return in;
  for (const InputSpec& i : p.inputs)
    if (const InputSpec* in = names_index(i.meaning)) return in;
  return nullptr;
}

// A bracket written right after a symbol, with no space and no comma inside
// ("X[2]", "x[n]", "h[k-1]"), is the symbol's index, not a list of values.
// A number there is the input the procedure indexes that symbol by ("X[2]"
// is bin k = 2 where a result is "|X[k]|"); with no such input it is a
// stated value left unplaced. A symbolic index says nothing.
void read_indexes(ReaderState& st) {
  Tokens t = st.tokens;
  for (size_t i = 1; i < t.size(); ++i) {
    const QuestionToken& g = t[i];
    if (st.used[i] || g.kind != TokenKind::Group || g.spaced || g.text.size() < 2 || g.text[0] != '[' ||
        t[i - 1].kind != TokenKind::Word || g.text.find(',') != std::string::npos)
      continue;
    st.used[i] = 1;
    const std::string inside = g.text.substr(1, g.text.size() - 2);
    const std::optional<double> x = read_f64_text(inside);
    if (!x) continue;
    if (inside.find_first_not_of("0123456789") != std::string::npos) {
      st.reading.doubt.push_back(t[i - 1].text + g.text + ": an index is written as a whole number of 0 or more");
      st.reading.unread += 1;
      continue;
    }
    const InputSpec* in = input_indexing(st.procedure, t[i - 1].text);
    if (in == nullptr) {
      st.reading.doubt.push_back(t[i - 1].text + g.text + ": no input here takes the index of " + t[i - 1].text);
      st.reading.unread += 1;
      continue;
    }
    auto it = st.given.find(in->symbol);
    if (it == st.given.end()) set_given(st, in->symbol, InputValue::integer(truncate_to_i64(*x)));
    else if (!(it->second.is_number() && it->second.as_number() == *x) &&
             !(it->second.is_integer() && static_cast<double>(it->second.as_integer()) == *x))
      given_twice(st, in->symbol);
  }
}

WordSet words_of_output(const OutputSpec& o) {
  WordSet s;
  for (std::string& w : content_words(o.meaning)) s.insert(std::move(w));
  for (const std::string& piece : split_text(lower_text(o.symbol), '_'))
    if (!piece.empty()) s.insert(normalize_word(piece));
  return s;
}


// A free number as the question writes it, with its unit or "%".
std::string stated_number_text(Tokens t, const FreeNumber& f) {
  std::string text = t[f.position].text;
  if (f.ordinal && f.position + 1 < t.size()) text += t[f.position + 1].text;
  else if (f.percent) text += "%";
  else if (f.unit) text += " " + f.unit->text;
  else if (f.rate) text += " " + f.rate->text;
  else if (f.unknown) text += " " + f.unknown->text;
  return text;
}

// The words that name a value, on each side of it.
struct NamingWords {
  std::vector<WeightedWord> before;
  std::vector<WeightedWord> after;
  std::vector<WeightedWord> all() const {
    std::vector<WeightedWord> w = before;
    w.insert(w.end(), after.begin(), after.end());
    return w;
  }
};


// The note for a number left unplaced because of the unit written after
// it, or nothing.
std::optional<std::string> unit_note(Tokens t, const FreeNumber& f) {
  const std::string stated = stated_number_text(t, f);
  if (f.unknown) return stated + ": this reader does not know the unit " + f.unknown->text;
  if (f.rate) return stated + ": no input here takes a rate in bits per second";
  return std::nullopt;
}

// An ordinal ("2nd", "5th", "21st"): a whole number glued to its suffix.
bool is_ordinal(Tokens t, size_t i) { return is_ordinal_suffix(t, i + 1); }

// A number fits an input: its unit is of the input's kind, or it is a plain
// number for a dimensionless input; a whole number for an integer input.
bool number_fits(const ReaderState& st, const FreeNumber& f, const InputSpec& in) {
  const Dim* dim = input_dim(st.model, in);
  bool ok = dim != nullptr ? (f.unit && f.unit->scale.dim == *dim)
                           : (f.plain || (f.rate && meaning_takes_bit_rate(in.meaning)));
  if (ok && in.type == "integer") ok = is_whole_number(st.tokens[f.position].number) && !f.percent && !f.rate;
  // An ordinal counts: it is a whole number of something.
  if (ok && f.ordinal) ok = in.type == "integer";
  return ok;
}

// Every number that no assignment, list or index took, with its unit and
// the words around it.
void collect_free_numbers(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    if (t[i].kind != TokenKind::Number || st.used[i]) continue;
    // The exponent of a power, signed or not ("2^10", "z^-1").
    if (i > 0 && t[i - 1].text == "^") continue;
    if (i > 1 && (t[i - 1].text == "-" || t[i - 1].text == "+") && !t[i - 1].spaced && t[i - 2].text == "^") continue;
    FreeNumber f;
    f.position = i;
    f.ordinal = is_ordinal(t, i);
    const bool symbol_after = std::find(st.symbol_after.begin(), st.symbol_after.end(), i) != st.symbol_after.end();
    if (!f.ordinal && !symbol_after) {
      f.unit = read_unit_after(t, i);
      f.unknown = read_unknown_unit_after(t, i);
    }
    if (f.unknown) f.unit.reset();
    else if (!f.unit && !f.ordinal && !symbol_after) f.rate = read_count_unit_after(t, i);
    f.percent = i + 1 < n && t[i + 1].text == "%";
    f.skip = f.percent || f.ordinal ? 1 : (f.unit ? f.unit->token_count : 0);
    if (f.rate) f.skip = f.rate->token_count;
    if (f.unknown) f.skip = f.unknown->token_count;
    f.plain = !f.rate && !f.unknown && (!f.unit || f.unit->scale.dim.dimensionless());
    // An input's symbol, as written, right before a number it takes is its
    // name even where it reads as a word ("A 1 5th harmonic").
    bool symbol_first = false;
    if (i > 0 && t[i - 1].kind == TokenKind::Word)
      for (const InputSpec& in : st.procedure.inputs)
        if (in.symbol == t[i - 1].text && is_number_type(in.type) && st.given.find(in.symbol) == st.given.end() &&
            number_fits(st, f, in))
          symbol_first = true;
    read_lead(t, st.unit_marks, f, symbol_first);
    read_trail(t, st.unit_marks, f);
    drop_asked_words(st, f);
    drop_assigned_trail(st, f);
    drop_verb_of_object(st, f);
    st.nums.push_back(std::move(f));
  }
  name_verb_targets(st, st.nums);
  name_pronoun_ones(st, st.nums);
}

// Reads the run-on stretches of the stated lists and numbers together (see
// stretch.h): which words name each of them.
void read_value_names(ReaderState& st) {
  Tokens t = st.tokens;
  const Procedure& p = st.procedure;
  st.list_names.assign(st.lists.size(), {});
  st.num_names.assign(st.nums.size(), {});
  // Every value in question order: lists first where they share a position
  // (none does), numbers after.
  struct Ref {
    bool list = false;
    size_t index = 0;
    size_t position = 0;
  };
  std::vector<Ref> refs;
  for (size_t r = 0; r < st.lists.size(); ++r) refs.push_back({true, r, st.lists[r].position});
  for (size_t i = 0; i < st.nums.size(); ++i) refs.push_back({false, i, st.nums[i].position});
  std::stable_sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) { return a.position < b.position; });
  auto words_at = [&](const Ref& v) -> ValueWords& {
    if (v.list) return st.lists[v.index];
    return st.nums[v.index];
  };
  // Words after a value and before another across a stop word that joins no
  // name to the value after it are the first value's ("a 50 mW signal in
  // 2 mW of noise", "a 200 ohms load on 50 ohms"): the second has no lead.
  for (size_t v = 1; v < refs.size(); ++v) {
    const ValueWords& a = words_at(refs[v - 1]);
    ValueWords& b = words_at(refs[v]);
    // The word an ordinal counts or a hyphen glues to a value is that
    // value's alone ("the 100th bin FFT size = 256"): the next value's lead
    // ends after it.
    if (a.trail_glued && !a.trail_words.empty()) {
      const size_t glued = a.trail_words.back().position;
      auto at = std::find_if(b.lead_words.begin(), b.lead_words.end(),
                             [&](const NameWord& w) { return w.position <= glued; });
      if (at != b.lead_words.end()) {
        b.lead_words.erase(at, b.lead_words.end());
        if (b.lead_words.empty()) {
          b.lead_symbol.clear();
          b.lead_verb = b.lead_owner = b.lead_of = b.lead_mark = false;
        }
      }
    }
    // So is the word hyphenated onto the value after it ("1 kHz cutoff
    // order-2"): the value before it ends its trail there. (Its lead may
    // have been taken whole by the value before: "3-dB-3".)
    if (b.lead_glued && !b.lead_words.empty()) {
      const size_t glued = b.lead_words.front().position;
      ValueWords& before = words_at(refs[v - 1]);
      std::erase_if(before.trail_words, [&](const NameWord& w) { return w.position >= glued; });
      continue;
    }
    if (b.lead_words.empty() || !b.lead_gap || b.lead_joined || b.lead_verb || b.lead_action) continue;
    const bool shared = std::all_of(b.lead_words.begin(), b.lead_words.end(), [&](const NameWord& w) {
      return std::any_of(a.trail_words.begin(), a.trail_words.end(),
                         [&](const NameWord& x) { return x.position == w.position; });
    });
    if (!shared) continue;
    b.lead_words.clear();
    b.lead_symbol.clear();
    b.lead_owner = b.lead_of = false;
  }

  std::vector<WordSet> own;
  std::vector<char> open_input;
  std::vector<std::string> symbols;
  for (const InputSpec& in : p.inputs) {
    own.push_back(st.own_words(in));
    open_input.push_back(st.given.find(in.symbol) == st.given.end() ? 1 : 0);
    symbols.push_back(in.symbol);
  }
  auto fits = [&](const Ref& v, const InputSpec& in) {
    if (v.list) return is_list_type(in.type) && list_fits(st.lists[v.index].value, in);
    return is_number_type(in.type) && number_fits(st, st.nums[v.index], in);
  };
  StretchContext context;
  std::vector<size_t> all_inputs(p.inputs.size());
  for (size_t q = 0; q < p.inputs.size(); ++q) all_inputs[q] = q;
  context.scores = [&](size_t v, const std::vector<WeightedWord>& words) {
    std::vector<char> fit(p.inputs.size(), 0);
    for (size_t q = 0; q < p.inputs.size(); ++q) fit[q] = open_input[q] && fits(refs[v], p.inputs[q]) ? 1 : 0;
    return st.name_scores(words, fit, all_inputs, own);
  };
  // The words of the capability itself: its results, and the words of its
  // name and of the choices of its choice inputs ("butterworth", "lowpass")
  // that no input a value can take has. Words that speak for a result more
  // than for any input, or that name no input but are the capability's
  // own, name no value.
  std::vector<WordSet> out_words;
  for (const OutputSpec& o : p.outputs) out_words.push_back(words_of_output(o));
  const WordSet name_words = joined_content_words(p.name);
  WordSet capability_words = name_words;
  for (const InputSpec& in : p.inputs)
    if (in.type == "choice")
      for (const std::string& c : in.choices)
        for (std::string& w : content_words(c)) capability_words.insert(std::move(w));
  for (size_t q = 0; q < p.inputs.size(); ++q)
    if (is_number_type(p.inputs[q].type) || is_list_type(p.inputs[q].type))
      std::erase_if(capability_words, [&](const std::string& x) { return own[q].contains(x); });
  // The words all stand in the name of one result ("alias frequency" in
  // "apparent (principal alias) frequency"): they are that result's name.
  context.one_result = [&](const std::vector<WeightedWord>& given) {
    for (const WordSet& ow : out_words) {
      size_t in = 0, content = 0;
      for (const WeightedWord& w : given) {
        ++content;
        const std::vector<WeightedWord> forms = with_stems({w});
        if (std::any_of(forms.begin(), forms.end(), [&](const WeightedWord& f) { return ow.contains(f.word); })) ++in;
      }
      if (content > 0 && in == content) return true;
    }
    return false;
  };
  // An optional input's shared words count here ("imaginary parts" speaks
  // for the imaginary parts as for the result's).
  context.result = [&](size_t v, const std::vector<WeightedWord>& given) {
    const std::vector<WeightedWord> words = with_stems(given);
    float best = 0.0f;
    for (size_t q = 0; q < p.inputs.size(); ++q)
      if (open_input[q] && fits(refs[v], p.inputs[q]))
        best = std::max(best, word_match_score(words, st.words.of[q], st.index.word_weights));
    for (const WordSet& ow : out_words)
      if (word_match_score(words, ow, st.index.word_weights) > best) return true;
    return !(best > 0.0f) && word_match_score(words, capability_words, st.index.word_weights) > 0.0f;
  };
  std::vector<StretchValue> values;
  for (size_t v = 0; v < refs.size(); ++v) {
    ValueWords& w = words_at(refs[v]);
    // The lead's farthest word as read, before any is trimmed.
    const size_t lead_start = w.lead_words.empty() ? 0 : w.lead_words.back().position;
    // The far words of a lead that speak for the capability itself are no
    // part of the name ("butterworth lowpass coefficients corner frequency
    // = 1 kHz", "a radar echo transmit frequency 24 GHz", "signal to noise
    // ratio noise power 10 uW"), unless the whole lead is a result's name
    // ("alias frequency: 1 MHz"); nor are those that name only inputs the
    // value cannot be ("rectangular pulse spectrum frequency = 250 Hz").
    auto names_other_only = [&](const std::vector<WeightedWord>& words) {
      bool other = false;
      for (size_t q = 0; q < p.inputs.size(); ++q) {
        if (!open_input[q] || !(word_match_score(words, own[q], st.index.word_weights) > 0.0f)) continue;
        if (fits(refs[v], p.inputs[q])) return false;
        other = true;
      }
      return other;
    };
    // (Between two values the words may be the other value's: they stay
    // for the stretch reading to share out.)
    const bool after_a_value = lead_start > 0 && (t[lead_start - 1].kind == TokenKind::Number ||
                                                  t[lead_start - 1].kind == TokenKind::Group ||
                                                  st.unit_marks[lead_start - 1]);
    while (w.lead_words.size() > 1 &&
           ((context.result(v, w.lead_words.back().pieces) && !context.one_result(all_pieces(w.lead_words))) ||
            (!after_a_value && names_other_only(w.lead_words.back().pieces))))
      w.lead_words.pop_back();
    StretchValue sv;
    sv.words = &w;
    if (!w.lead_words.empty()) {
      // Tied to its lead: a symbol written as the procedure writes it, a
      // name after which "=" or ":" stands and that says one input, or a
      // verb's "at" that names an input the value fits.
      const std::vector<NameWord>& lead = w.lead_words;  // nearest first
      const std::vector<WeightedWord> pieces = all_pieces(lead);
      // Words borrowed from other capabilities do not tie a name to its
      // value ("0.25 wavelength line: 100 ohm": "line" is the length's).
      std::vector<float> row(p.inputs.size(), 0.0f);
      for (size_t q = 0; q < p.inputs.size(); ++q)
        if (open_input[q] && fits(refs[v], p.inputs[q])) row[q] = word_match_score(pieces, own[q], st.index.word_weights);
      const float best = row.empty() ? 0.0f : *std::max_element(row.begin(), row.end());
      const bool lead_names = best > 0.0f && !context.result(v, pieces);
      bool symbol = false;
      for (size_t q = 0; q < p.inputs.size(); ++q)
        if (open_input[q] && fits(refs[v], p.inputs[q]) && p.inputs[q].symbol == w.lead_symbol &&
            (refs[v].list || !is_stop_word(lower_text(w.lead_symbol))))
          symbol = true;
      // A phrase before ":" that names the capability itself, of more words
      // than the name, is the question's heading ("apparent frequency after
      // sampling: 1.2 MHz signal", "Zin of a transmission line: 0.125
      // wavelength"); a name alone, or after "with", "for" or "given", is a
      // name ("line impedance: 75 ohm", "G: [20, 10] dB", "with cutoff
      // frequency: 1 kHz").
      bool heading = false;
      bool more = false;  // words of the same phrase stand before the name
      const bool colon = w.lead_mark && t[w.position - 1].text == ":";
      // The lead as read is the object of a preposition or an article of a
      // longer phrase ("apparent frequency after sampling:", "Zin of a
      // transmission line:"), not a name opened by "with", "for" or
      // "given" or standing alone ("with gains:", "design sampling rate:").
      bool inside_phrase = false;
      if (colon && lead_start > 0 && t[lead_start - 1].kind == TokenKind::Word) {
        const std::string before = remove_apostrophes(t[lead_start - 1].lower);
        inside_phrase = is_stop_word(before) && before != "with" && before != "for" && before != "given" &&
                        before != "and" && before != "where" && before != "using" && before != "when" &&
                        before != "if";
      }
      if (colon) {
        std::vector<WeightedWord> phrase = pieces;
        for (size_t q = lead_start; q > 0; --q) {
          const QuestionToken& b = t[q - 1];
          if (b.kind != TokenKind::Word || st.unit_marks[q - 1] || b.lower == "with" || b.lower == "for" ||
              b.lower == "given" || b.lower == "and" || b.lower == "where" || b.lower == "using")
            break;
          if (!is_content_word(t, st.unit_marks, q - 1)) continue;
          more = true;
          for (WeightedWord& x : naming_pieces(b)) phrase.push_back(std::move(x));
        }
        // Where the name names nothing the value could be, and the whole
        // phrase speaks for the capability itself, for a result or its name
        // more than for any input, it is the question's heading ("input
        // impedance of a terminated line: 100 ohm load impedance", but
        // "inverse discrete Fourier transform real part: [6, 0, 2, 0]"). A
        // name inside such a phrase is not tied to its value by the colon
        // ("apparent frequency after sampling: 1.2 MHz signal", "Zin of a
        // transmission line: 0.125 wavelength", but "notch filter design
        // sampling rate: 1 kHz").
        float input = 0.0f;
        for (size_t q = 0; q < p.inputs.size(); ++q)
          input = std::max(input, word_match_score(phrase, st.words.of[q], st.index.word_weights));
        heading = more && inside_phrase && !(best > 0.0f) &&
                  (context.result(v, phrase) || word_match_score(phrase, name_words, st.index.word_weights) > input);
      }
      if (heading) {
        w.lead_words.clear();
        w.lead_symbol.clear();
        w.lead_mark = w.lead_of = w.lead_owner = false;
        values.push_back(sv);
        continue;
      }
      // A name before "=" or ":" is the value's whatever it names, where it
      // does not name a result: before "=" any input ("load impedance =
      // 200 ohm"), before ":" one input ("sampling frequency: 8 kHz"), or,
      // between two values, words that name several inputs or none the
      // value could be, where they name no other input ("915 MHz line:
      // 75 ohm load impedance: 200 ohm", but "0.25 wavelength line: 100 ohm
      // load"). At the head of the question such words are its heading
      // ("bilinear RC lowpass: 8 kHz", "AM envelope: 1.5 V maximum").
      const size_t far = lead.back().position;
      const bool after_value =
          far > 0 && (t[far - 1].kind == TokenKind::Number || t[far - 1].kind == TokenKind::Group || st.unit_marks[far - 1]);
      bool names_other = false;
      for (size_t q = 0; q < p.inputs.size(); ++q)
        if (open_input[q] && !fits(refs[v], p.inputs[q]) &&
            word_match_score(pieces, own[q], st.index.word_weights) > 0.0f)
          names_other = true;
      const bool equals = t[w.position - 1].text == "=";
      sv.marked = w.lead_mark && !context.result(v, pieces) && !inside_phrase &&
                  ((best > 0.0f && (equals || one_stands_out(row, kMargin))) || (after_value && !names_other));
      sv.symbol = symbol;
      sv.bound = symbol || sv.marked || (lead_names && w.lead_verb);
      // A name before "=" or ":" is part of a stretch only where it names
      // an input ("line impedance: 75 ohm"); other words before the mark
      // are the question's own ("AM modulation index: 1.5 V maximum").
      sv.lead_adjacent = w.lead_mark ? sv.marked : (!w.lead_gap || w.lead_joined || w.lead_verb);
    }
    values.push_back(sv);
  }
  context.stated = [&](size_t v) {
    const Ref& r = refs[v];
    return r.list ? list_text(st, st.lists[r.index]) : stated_number_text(t, st.nums[r.index]);
  };
  // A word of the names of four input families or more of the model
  // ("frequency", "power", "gain"): a generic head noun.
  context.generic = [&](const NameWord& w) {
    for (const WeightedWord& piece : w.pieces) {
      auto it = st.index.input_word_families.find(piece.word);
      if (it == st.index.input_word_families.end() || it->second < 4) return false;
    }
    return !w.pieces.empty();
  };
  context.symbols = std::move(symbols);
  if (refs.size() < 2) return;
  StretchReading reading = read_stretches(t, values, context);
  for (size_t v = 0; v < refs.size(); ++v) {
    (refs[v].list ? st.list_names[refs[v].index] : st.num_names[refs[v].index]) = std::move(reading.names[v]);
  }
  for (std::string& note : reading.notes) st.reading.doubt.push_back(std::move(note));
}

void place_free_numbers(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  const Procedure& p = st.procedure;
  const WordWeights& weights = st.index.word_weights;
  std::vector<FreeNumber>& nums = st.nums;
  if (nums.empty()) return;

  std::vector<const InputSpec*> inputs;
  size_t cursor = 0;
  while (const InputSpec* in = next_number_input(p, st.given, cursor)) inputs.push_back(in);
  // An optional input is named only by words of its own: a word it shares
  // with a required input names that one ("load" names the load
  // resistance, not the load reactance, which needs "reactance").
  std::vector<WordSet> in_words;
  std::vector<char> companion;
  for (const InputSpec* in : inputs) {
    bool goes_with = false;
    in_words.push_back(st.own_words(*in, &goes_with));
    companion.push_back(goes_with ? 1 : 0);
  }
  std::vector<std::vector<char>> fit(nums.size(), std::vector<char>(inputs.size(), 0));
  for (size_t i = 0; i < nums.size(); ++i)
    for (size_t j = 0; j < inputs.size(); ++j) fit[i][j] = number_fits(st, nums[i], *inputs[j]) ? 1 : 0;
  std::vector<size_t> input_index;  // each number input's place among the procedure's inputs
  for (const InputSpec* in : inputs) input_index.push_back(static_cast<size_t>(in - p.inputs.data()));

  // A number run on with other values is named by the words the stretch
  // reading gives it alone; the words of its stretch end every walk.
  std::vector<char> named = st.asked;
  for (size_t i = 0; i < nums.size(); ++i) {
    FreeNumber& f = nums[i];
    f.written_lead = f.lead_words;
    f.written_trail = !f.trail_words.empty();
    const StretchName& name = st.num_names[i];
    if (!name.in_stretch) continue;
    for (const NameWord& w : f.lead_words) named[w.position] = 1;
    for (const NameWord& w : f.trail_words) named[w.position] = 1;
    if (name.side != NameSide::Lead) {
      f.lead_words.clear();
      f.lead_symbol.clear();
      f.lead_verb = f.lead_owner = f.lead_of = false;
      f.lead_action.reset();
    } else {
      f.lead_words.assign(name.words.rbegin(), name.words.rend());
    }
    if (name.side != NameSide::Trail) f.trail_words.clear();
    else f.trail_words = name.words;
  }
  // Which number the stretch reading gives each word as its name.
  std::vector<size_t> name_owner(n, nums.size());
  for (size_t i = 0; i < nums.size(); ++i) {
    FreeNumber& f = nums[i];
    f.lead = all_pieces(f.lead_words);
    f.trail = all_pieces(f.trail_words);
    for (const NameWord& w : f.lead_words) name_owner[w.position] = i;
    for (const NameWord& w : f.trail_words) name_owner[w.position] = i;
  }
  {
    std::vector<std::vector<std::vector<WeightedWord>*>> names;
    for (FreeNumber& f : nums) names.push_back({&f.lead, &f.trail});
    drop_shared_words(names, [&](size_t v, size_t k) {
      for (size_t j = 0; j < inputs.size(); ++j)
        if (fit[v][j] && fit[k][j]) return true;
      return false;
    });
  }
  // The words written before number i that no other number's name holds.
  auto own_lead = [&](size_t i) {
    std::vector<NameWord> words;
    for (const NameWord& w : nums[i].written_lead)
      if (name_owner[w.position] == nums.size() || name_owner[w.position] == i) words.push_back(w);
    return words;
  };

  // The words right before a number (its lead) or right after it (its
  // trail) decide its input over the other words around it: a symbol
  // written in the lead as the procedure writes it takes the number alone,
  // and lead words that speak for one input clearly are all that count. The
  // trail counts instead where the lead does not speak or does not tell the
  // inputs apart, and where the lead names the value's owner across "with"
  // ("an FM signal with 75 kHz deviation"). Where the lead and the trail
  // each name another input clearly, and nothing else decides, the number
  // is placed in neither. The words that name a number are its own: the
  // words around another number end before them ("a 300 ohm load to a
  // 75 ohm line": "load" says nothing of the 75; "at 3 kHz cutoff 1 kHz":
  // "cutoff" says nothing of the 3 kHz), and so does an action read as a
  // number's lead across another number ("Sampling" is the 20 kHz's in
  // "Sampling a 25 kHz tone at 20 kHz"). A trail word that heads an "of"
  // phrase names the owner of what follows as well ("a 10 ns wide pulse of
  // height 2"). A number that is a verb's object after an article
  // ("Sampling a 25 kHz tone") is named by its own noun, if any: the words
  // around it end at the article.
  enum class Decides { Near, Symbol, Lead, Trail, Neither };
  std::vector<Decides> decides(nums.size(), Decides::Near);
  std::vector<size_t> symbols(nums.size(), inputs.size());
  std::vector<std::vector<float>> leads(nums.size()), trails(nums.size());
  std::vector<std::string> neither_notes(nums.size());
  auto best_of = [](const std::vector<float>& row) {
    return static_cast<size_t>(std::max_element(row.begin(), row.end()) - row.begin());
  };
  for (size_t i = 0; i < nums.size(); ++i) {
    const FreeNumber& f = nums[i];
    std::vector<float>& lead = leads[i];
    std::vector<float>& trail = trails[i];
    lead.assign(inputs.size(), 0.0f);
    trail.assign(inputs.size(), 0.0f);
    bool lead_speaks = false;
    bool trail_speaks = false;
    lead = st.name_scores(f.lead, fit[i], input_index, in_words);
    trail = st.name_scores(f.trail, fit[i], input_index, in_words);
    for (size_t j = 0; j < inputs.size(); ++j) {
      if (!fit[i][j]) continue;
      lead_speaks = lead_speaks || lead[j] > 0.0f;
      trail_speaks = trail_speaks || trail[j] > 0.0f;
      if (!f.lead_symbol.empty() && inputs[j]->symbol == f.lead_symbol && !is_stop_word(lower_text(f.lead_symbol)))
        symbols[i] = j;
    }
    const bool lead_clear = one_stands_out(lead, kMargin);
    const bool trail_clear = one_stands_out(trail, kMargin);
    const bool trail_first = trail_speaks && (f.lead_owner || !lead_clear);
    if (st.num_names[i].open) {
      decides[i] = Decides::Neither;  // its stretch reads two ways: the stretch's note says so
    } else if (symbols[i] < inputs.size() && !(trail_speaks && f.lead_owner)) {
      decides[i] = Decides::Symbol;
    } else if (lead_clear && trail_clear && !f.lead_owner && best_of(lead) != best_of(trail)) {
      decides[i] = Decides::Neither;
      neither_notes[i] = ("the words before " + stated_number_text(t, f) + " name " +
                              inputs[best_of(lead)]->symbol + " and the words after it " +
                              inputs[best_of(trail)]->symbol + ": it is placed in neither");
    } else if (lead_speaks && !trail_first) {
      decides[i] = Decides::Lead;
    } else if (trail_speaks) {
      decides[i] = Decides::Trail;
    }
    if (trail_speaks)
      for (const NameWord& w : f.trail_words) {
        const size_t next = w.position + 1;
        const bool heads_of = next < n && t[next].lower == "of";
        if (!heads_of || decides[i] == Decides::Neither) named[w.position] = 1;
      }
    // A verb read as the action ("sampled at") names this number, and as
    // written describes the other value as well ("a 7 kHz tone is sampled
    // at 10 kHz"): it ends no walk.
    if ((decides[i] == Decides::Lead || decides[i] == Decides::Symbol || decides[i] == Decides::Neither) &&
        !f.lead_verb)
      for (const NameWord& w : f.lead_words) named[w.position] = 1;
  }
  // A number whose lead and trail name two inputs, one of which another
  // number holds by its own clear name, takes the other ("square wave
  // amplitude 1, harmonic 1 amplitude": the second 1 is the harmonic).
  {
    auto held_by_another = [&](size_t i, size_t j) {
      for (size_t k = 0; k < nums.size(); ++k) {
        if (k == i) continue;
        if (decides[k] == Decides::Symbol && symbols[k] == j) return true;
        if (decides[k] == Decides::Lead && one_stands_out(leads[k], kMargin) && best_of(leads[k]) == j) return true;
        if (decides[k] == Decides::Trail && one_stands_out(trails[k], kMargin) && best_of(trails[k]) == j)
          return true;
      }
      return false;
    };
    std::vector<Decides> settled = decides;
    for (size_t i = 0; i < nums.size(); ++i) {
      if (neither_notes[i].empty()) continue;
      const bool lead_held = held_by_another(i, best_of(leads[i]));
      const bool trail_held = held_by_another(i, best_of(trails[i]));
      if (lead_held == trail_held) continue;
      settled[i] = lead_held ? Decides::Trail : Decides::Lead;
      neither_notes[i].clear();
    }
    decides = std::move(settled);
  }

  // Where the walk over the words around number i ends: at the words that
  // name another number, and at the article before a verb's object.
  auto walk_ends = [&](size_t i) {
    const FreeNumber& f = nums[i];
    std::vector<char> ends = named;
    for (const NameWord& w : f.trail_words) ends[w.position] = 0;
    for (const NameWord& w : f.lead_words)
      if (!f.lead_action || w.position != *f.lead_action) ends[w.position] = 0;
    if (f.object_of_verb) ends[f.position - 1] = 1;
    return ends;
  };

  std::vector<std::vector<float>> scores(nums.size(), std::vector<float>(inputs.size(), 0.0f));
  for (size_t i = 0; i < nums.size(); ++i) {
    FreeNumber& f = nums[i];
    f.near = words_near_value(t, f.position, f.skip, walk_ends(i));
    // A rate of bits speaks for an input whose meaning says "in bit/s", as
    // its words would if they followed the number.
    if (f.rate)
      for (std::string& w : content_words(kBitRateUnit)) f.near.insert(f.near.begin(), WeightedWord{std::move(w), 1.5f});
    for (size_t j = 0; j < inputs.size(); ++j)
      if (fit[i][j]) scores[i][j] = word_match_score(f.near, in_words[j], weights);
    switch (decides[i]) {
      case Decides::Symbol: {
        const size_t j = symbols[i];
        const float s = std::max(scores[i][j], 1.0f);
        std::fill(scores[i].begin(), scores[i].end(), 0.0f);
        scores[i][j] = s;
        break;
      }
      case Decides::Lead: scores[i] = std::move(leads[i]); break;
      case Decides::Trail: scores[i] = std::move(trails[i]); break;
      case Decides::Neither: std::fill(scores[i].begin(), scores[i].end(), 0.0f); break;
      case Decides::Near:
        // A number of a stretch is named by what the stretch reading gives
        // it, not by words further off.
        if (st.num_names[i].in_stretch) std::fill(scores[i].begin(), scores[i].end(), 0.0f);
        break;
    }
  }
  // An input written as its symbol before a number is that number's alone
  // ("min stopband attenuation 40 dB Rp 1 dB": the attenuation 40 dB
  // speaks for Rp as well, but Rp is written before the 1 dB).
  for (size_t i = 0; i < nums.size(); ++i) {
    if (decides[i] != Decides::Symbol) continue;
    for (size_t r = 0; r < nums.size(); ++r)
      if (r != i && decides[r] != Decides::Symbol) scores[r][symbols[i]] = 0.0f;
  }
  // Another number leaves to a number an input that number's words name
  // clearly and alone ("inner 1 mm outer 4 mm", where "inner" is a word of
  // both diameters and "outer" of one; "receive antenna gain 6 dBi transmit
  // gain 15 dBi", where "antenna gain" speaks for both gains): among the
  // rest, its words may then tell.
  {
    std::vector<size_t> claims(inputs.size(), 0);
    std::vector<size_t> claimer(inputs.size(), 0);
    for (size_t i = 0; i < nums.size(); ++i) {
      if (!one_stands_out(scores[i], kMargin)) continue;
      const size_t j = best_of(scores[i]);
      ++claims[j];
      claimer[j] = i;
    }
    for (size_t i = 0; i < nums.size(); ++i)
      for (size_t j = 0; j < inputs.size(); ++j)
        if (claims[j] == 1 && claimer[j] != i && scores[i][j] > 0.0f) scores[i][j] = 0.0f;
  }
  Assignment a = assign_by_score(scores, kMargin);

  // The quantity the question asks for, written right after its question
  // word and before "of" and a number, is that of the number, not its name
  // ("the alias of 7 kHz", "What is the alias frequency of 7 kHz sampled at
  // 10 kHz?"); a result named further on ("What sampling rate gives an
  // apparent frequency of 3 kHz?") is stated, and its words describe the
  // number.
  const VerbSpan asked_span = last_question_verb(t);
  const bool has_verb = asked_span.start < n && t[asked_span.start].kind == TokenKind::Word &&
                        is_question_verb(t[asked_span.start].lower);
  const size_t asked_from = has_verb ? asked_span.start + 1 : 0;
  // Without a question word, a sentence that states ("a total index of
  // 0.5") asks nothing.
  const bool asks = has_verb || (n > 0 && t[0].kind == TokenKind::Word && !is_statement_opener(t[0].lower));
  auto of_asked = [&](const FreeNumber& f) {
    if (!asks || !f.lead_of || f.lead_words.empty() || f.lead_action) return false;
    const size_t first = f.lead_words.back().position;
    if (first < asked_from) return false;
    for (size_t q = asked_from; q < first; ++q)
      if (t[q].kind != TokenKind::Word || !is_asked_filler(t[q].lower)) return false;
    return true;
  };

  // The words that name number i, before it and after it: its lead and
  // trail, else the words around it. The words after it end where the
  // question asks ("at 20 kHz gives what alias frequency?"): those name
  // what is asked, not the number.
  auto naming_of = [&](size_t i) {
    const FreeNumber& f = nums[i];
    NamingWords w;
    if (!f.lead.empty() || !f.trail.empty()) {
      if (!of_asked(f)) w.before = f.lead;
      w.after = f.trail;
      return w;
    }
    const size_t after = f.position + f.skip + 1;
    std::vector<char> ends = walk_ends(i);
    std::vector<char> before_only = ends;
    if (after < n) before_only[after] = 1;
    w.before = words_near_value(t, f.position, f.skip, before_only);
    if (f.position > 0) ends[f.position - 1] = 1;
    for (size_t q = after; q < n; ++q)
      if (t[q].kind == TokenKind::Word && (is_question_verb(t[q].lower) || is_question_verb(normalize_word(t[q].lower)))) {
        ends[q] = 1;
        break;
      }
    w.after = words_near_value(t, f.position, f.skip, ends);
    if (f.rate)
      for (std::string& word : content_words(kBitRateUnit)) w.after.push_back(WeightedWord{std::move(word), 1.5f});
    return w;
  };

  // The words around a placed number, and the words that name it among
  // them, describe a result more than its input: the note says on which
  // side of the number those stand. Words around it that name something
  // else ("gives what alias frequency?" after it) raise no note alone, and
  // a symbol written before it names it whatever else its words say
  // ("frequency resolution N 1024"). A number so doubted is not placed (a
  // held reading keeps no value its note doubts), and its input is open
  // again for the numbers the words leave.
  std::vector<char> doubted(nums.size(), 0);
  {
    std::vector<WordSet> out_words;
    for (const OutputSpec& o : p.outputs) out_words.push_back(words_of_output(o));
    // A number can be a stated result only in a unit of that result's kind
    // ("2 kHz" is no delay in samples, "1.2 m" no aperture area).
    auto could_be = [&](const FreeNumber& f, const OutputSpec& o) {
      const Kind* k = o.kind.empty() ? nullptr : st.model.find_kind(o.kind);
      if (k == nullptr || k->dim.dimensionless()) return f.plain;
      return f.unit && f.unit->scale.dim == k->dim;
    };
    std::vector<std::pair<size_t, size_t>> kept_pairs;
    for (const auto& [i, j] : a.pairs) {
      const FreeNumber& f = nums[i];
      bool doubt = false;
      if (decides[i] != Decides::Symbol) {
        // The words that decided the number's input: its lead, its trail,
        // or the words around it.
        NamingWords naming = naming_of(i);
        if (decides[i] == Decides::Lead) naming.after.clear();
        if (decides[i] == Decides::Trail) naming.before.clear();
        const std::vector<WeightedWord> all = naming.all();
        const float s = word_match_score(f.near, in_words[j], weights);
        const float named_s = word_match_score(all, in_words[j], weights);
        for (size_t o = 0; o < out_words.size(); ++o) {
          const WordSet& ow = out_words[o];
          if (!could_be(f, p.outputs[o])) continue;
          if (!(word_match_score(f.near, ow, weights) > s) || !(word_match_score(all, ow, weights) > named_s)) continue;
          const bool before = word_match_score(naming.before, ow, weights) > 0.0f;
          const bool after = word_match_score(naming.after, ow, weights) > 0.0f;
          const char* side = before && after ? "around " : (after ? "after " : "before ");
          st.reading.doubt.push_back("the words " + std::string(side) + t[f.position].text + " describe a result, not " +
                                     inputs[j]->symbol);
          doubt = true;
          break;
        }
      }
      if (!doubt) {
        kept_pairs.emplace_back(i, j);
        continue;
      }
      doubted[i] = 1;
      a.open_rows.insert(std::upper_bound(a.open_rows.begin(), a.open_rows.end(), i), i);
      a.open_columns.insert(std::upper_bound(a.open_columns.begin(), a.open_columns.end(), j), j);
    }
    a.pairs = std::move(kept_pairs);
  }
  // Only the numbers no note doubts are placed by what is left.
  std::vector<size_t> doubted_rows;
  std::erase_if(a.open_rows, [&](size_t i) {
    if (doubted[i]) doubted_rows.push_back(i);
    return doubted[i] != 0;
  });

  // The last free number on the last missing required input, when nothing
  // speaks against it. A plain number goes there only when the input's
  // meaning says nothing particular. A number in a unit goes there when
  // that unit fits this input alone among the open required ones ("a
  // 30 kHz tone" once the sampling rate is placed; "a 75 ohm line" once the
  // load is placed, the load reactance going with it), and the words that
  // name it describe no result.
  std::vector<size_t> required_open;
  for (size_t c : a.open_columns)
    if (inputs[c]->required) required_open.push_back(c);
  // The words that name number i describe one of the results more than the
  // input ("the output level after the stage is 5", but not "system
  // impedance 50 ohm", which names the impedance matched to as much as the
  // transformer's).
  auto names_result = [&](size_t i, const std::vector<WeightedWord>& naming, const InputSpec& in, bool note) {
    WordSet input_meaning;
    for (std::string& w : content_words(in.meaning)) input_meaning.insert(std::move(w));
    const float as_input = word_match_score(naming, input_meaning, weights);
    for (const OutputSpec& o : p.outputs) {
      WordSet meaning;
      for (std::string& w : content_words(o.meaning)) meaning.insert(std::move(w));
      if (!(word_match_score(naming, meaning, weights) > as_input)) continue;
      // Left unplaced for the words that name it: the note says where.
      if (note) {
        const NamingWords w = naming_of(i);
        const bool before = word_match_score(w.before, meaning, weights) > 0.0f;
        const bool after = word_match_score(w.after, meaning, weights) > 0.0f;
        const char* side = before && after ? "around " : (after ? "after " : "before ");
        st.reading.doubt.push_back("the words " + std::string(side) + t[nums[i].position].text +
                                   " describe a result, not " + in.symbol);
      }
      return true;
    }
    return false;
  };
  // An input that takes a unit no other open input takes, and the one
  // unplaced number in that unit whose words name nothing: the unit names
  // the input ("free space path loss 1 km 2.4 GHz", "a 5 m^2 target at
  // 20 km", "50 dB rejection" once the ripple is placed). So does the one
  // plain input left for the one plain number left whose own words name
  // nothing here. An open optional input that goes with a required one
  // (the load's reactance with its resistance) is no rival.
  for (bool again = true; again && !a.open_rows.empty();) {
    again = false;
    for (size_t i : a.open_rows) {
      const FreeNumber& f = nums[i];
      // The number's kind: a unit with a dimension, a decibel word after a
      // plain number ("50 dB"), or, for a plain number named by words before
      // it that name nothing here ("gain = 0.01"), plainness itself.
      const bool dimensioned = f.unit && !f.unit->scale.dim.dimensionless();
      const size_t after = f.position + f.skip + 1;
      const std::string decibel =
          f.plain && after < n && t[after].kind == TokenKind::Word && t[after].lower.starts_with("db") &&
                  t[after].lower.size() <= 4
              ? t[after].lower
              : std::string();
      // (A word after a plain number may be a unit the reader does not
      // know: "10 furlongs" names nothing.)
      const bool named_plain = f.plain && !own_lead(i).empty() &&
                               (!f.written_trail || (st.num_names[i].in_stretch && st.num_names[i].side != NameSide::Trail));
      if (!(dimensioned || !decibel.empty() || named_plain) || decides[i] == Decides::Neither ||
          !std::all_of(scores[i].begin(), scores[i].end(), [](float x) { return x == 0.0f; }))
        continue;
      auto takes_decibels = [&](const InputSpec& in) {
        for (const std::string& w : split_text(lower_text(in.meaning), ' '))
          if (w == decibel) return true;
        return false;
      };
      std::vector<size_t> takers;
      for (size_t c : a.open_columns)
        if (fit[i][c] && (inputs[c]->required || !companion[c]) &&
            (dimensioned || decibel.empty() || takes_decibels(*inputs[c])))
          takers.push_back(c);
      // (A dimension names an optional input as well: "at 915 MHz" is the
      // design frequency where nothing else takes a frequency.)
      if (takers.size() != 1 || !(inputs[takers[0]]->required || dimensioned)) continue;
      const size_t j = takers[0];
      const size_t rivals = static_cast<size_t>(
          std::count_if(a.open_rows.begin(), a.open_rows.end(), [&](size_t r) { return fit[r][j] != 0; }));
      // Its own name: the words the stretch reading gives it, where it is
      // named after it ("5 km path 900 MHz carrier": "path" is the 5 km's),
      // else its trail and the lead no other value holds.
      std::vector<WeightedWord> own_name = f.trail;
      if (!(st.num_names[i].in_stretch && st.num_names[i].side == NameSide::Trail))
        for (const WeightedWord& w : all_pieces(own_lead(i))) own_name.push_back(w);
      if (rivals != 1) continue;
      // Named as a result: noted, and not placed by what is left either.
      if (names_result(i, own_name, *inputs[j], true)) {
        doubted_rows.push_back(i);
        std::erase(a.open_rows, i);
        again = true;
        break;
      }
      a.pairs.emplace_back(i, j);
      std::erase(a.open_rows, i);
      std::erase(a.open_columns, j);
      again = true;
      break;
    }
  }
  required_open.clear();
  for (size_t c : a.open_columns)
    if (inputs[c]->required) required_open.push_back(c);
  if (a.open_rows.size() == 1 && required_open.size() == 1) {
    const size_t i = a.open_rows[0];
    const size_t j = required_open[0];
    const FreeNumber& f = nums[i];
    const InputSpec& in = *inputs[j];
    const bool dimensioned = input_dim(st.model, in) != nullptr;
    bool ok = decides[i] != Decides::Neither &&
              std::all_of(scores[i].begin(), scores[i].end(), [](float s) { return s == 0.0f; });
    ok = ok && fit[i][j];
    // A plain number's words are all the words around it, the asked ones
    // among them ("rounded 3.7" may be the rounded result).
    std::vector<WeightedWord> naming = words_near_value(t, f.position, f.skip);
    if (dimensioned) {
      // An open optional input that goes with a required one (the load's
      // reactance with its resistance: they share "load") is no rival: only
      // its own words name it.
      for (size_t c : a.open_columns)
        if (c != j && fit[i][c] && (inputs[c]->required || !companion[c])) ok = false;
      naming = naming_of(i).all();
    } else {
      ok = ok && f.plain;
      if (ok)
        for (const std::string& w : content_words(in.meaning))
          if (!is_generic_asked_word(w) && char_count(w) > 1) ok = false;
    }
    if (ok && names_result(i, naming, in, dimensioned)) ok = false;
    if (ok) {
      a.pairs.emplace_back(i, j);
      a.open_rows.clear();
    }
  }

  for (const auto& [i, j] : a.pairs) {
    const FreeNumber& f = nums[i];
    const InputSpec& in = *inputs[j];
    const QuestionToken& tok = t[f.position];
    InputValue v;
    if (input_dim(st.model, in) != nullptr && f.unit) {
      v = InputValue::text(tok.text + " " + f.unit->text);
    } else if (f.rate) {
      v = InputValue::number(tok.number * f.rate->scale);
    } else if (f.percent && lower_text(in.meaning).find("percent") == std::string::npos) {
      v = InputValue::number(tok.number / 100.0);
    } else if (in.type == "integer") {
      v = InputValue::integer(truncate_to_i64(tok.number));
    } else {
      v = InputValue::number(tok.number);
    }
    set_given(st, in.symbol, std::move(v));
  }

  // An input left without a number, because two unplaced numbers or more
  // could be it alike: the note names every unplaced number that scored on
  // it, as written, in the question's order.
  std::vector<size_t> contested = a.undone_columns;
  for (size_t j : a.open_columns)
    if (std::find(contested.begin(), contested.end(), j) == contested.end()) contested.push_back(j);
  std::sort(contested.begin(), contested.end());
  for (size_t j : contested) {
    std::vector<std::string> rivals;
    for (size_t i : a.open_rows)
      if (scores[i][j] > 0.0f) rivals.push_back(stated_number_text(t, nums[i]));
    if (rivals.size() < 2) continue;
    const std::string last = std::move(rivals.back());
    rivals.pop_back();
    st.reading.doubt.push_back("which of " + join_texts(rivals, ", ") + " and " + last + " is " + inputs[j]->symbol +
                               " is not clear from the words around them");
  }
  for (std::string& note : neither_notes)
    if (!note.empty()) st.reading.doubt.push_back(std::move(note));
  for (size_t i : a.open_rows)
    if (std::optional<std::string> note = unit_note(t, nums[i])) st.reading.doubt.push_back(std::move(*note));
  st.reading.unread += a.open_rows.size() + doubted_rows.size();
}

// The phrase's words stand one after another somewhere in the words.
bool phrase_occurs_in(const std::vector<std::string>& phrase, const std::vector<std::string>& words, bool in_parts) {
  if (phrase.empty() || phrase.size() > words.size()) return false;
  for (size_t i = 0; i + phrase.size() <= words.size(); ++i)
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  // A choice written in one word is the same written in its parts, as a
  // hyphen or a space parts them ("lowpass" in "low-pass", "low pass").
  if (in_parts && phrase.size() == 1) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      std::string joined = words[i];
      for (size_t j = i + 1; j < words.size() && joined.size() < phrase[0].size(); ++j) {
        joined += words[j];
        if (joined == phrase[0]) return true;
      }
    }
  }
  return false;
}

void read_choices(ReaderState& st) {
  const std::vector<std::string> w = question_words(st.tokens);
  size_t cursor = 0;
  std::vector<const InputSpec*> choice_inputs;
  while (const InputSpec* in = next_choice_input(st.procedure, st.given, cursor)) choice_inputs.push_back(in);
  for (const InputSpec* in : choice_inputs) {
    // A choice is read in its parts only where no assignment to the input
    // was left unread ("btype = low pass filter" keeps its note alone).
    const std::string unread = in->symbol + " is written as an expression this reader does not read";
    const bool in_parts = std::find(st.reading.doubt.begin(), st.reading.doubt.end(), unread) == st.reading.doubt.end();
    const std::string* found = nullptr;
    size_t count = 0;
    for (const std::string& choice : in->choices) {
      const std::vector<std::string> phrase = phrase_words(choice);
      if (!phrase_occurs_in(phrase, w, in_parts)) continue;
      if (count++ == 0) found = &choice;
    }
    if (count == 1) set_given(st, in->symbol, InputValue::text(*found));
    else if (count >= 2) st.reading.doubt.push_back("several values of " + in->symbol + " are written");
  }
}

}  // namespace

const InputSpec* next_number_input(const Procedure& procedure, const GivenMap& given, size_t& cursor) {
  return next_of(procedure, given, cursor, is_number_type);
}
const InputSpec* next_list_input(const Procedure& procedure, const GivenMap& given, size_t& cursor) {
  return next_of(procedure, given, cursor, is_list_type);
}
const InputSpec* next_choice_input(const Procedure& procedure, const GivenMap& given, size_t& cursor) {
  return next_of(procedure, given, cursor, [](std::string_view t) { return t == "choice"; });
}

Reading read_procedure_question(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                                Tokens written) {
  // Numbers written with thousands commas are read as one token each; the
  // ones that could be read two ways are left unread, with a note.
  const JoinedNumbers joined = join_grouped_numbers(written, procedure);
  // Symbols written with "_" or subscript digits read as the procedure
  // writes them ("a_2" as a2); positions do not move.
  const std::vector<QuestionToken> respelled =
      respell_symbols(joined.tokens.empty() ? written : Tokens(joined.tokens), procedure);
  const Tokens tokens = !respelled.empty()       ? Tokens(respelled)
                        : joined.tokens.empty() ? written
                                                : Tokens(joined.tokens);
  ReaderState st{index, model, procedure, tokens, std::vector<char>(tokens.size(), 0), {}, {}, input_word_sets(procedure, index), {}, {}, {}, {}, {}, {}, {}, {}};
  st.reading.key = procedure.key;
  for (const UnreadNumber& u : joined.unread)
    for (size_t q = u.position; q < u.position + u.token_count && q < tokens.size(); ++q) st.used[q] = 1;
  // Digits of a name or a formula ("-3 dB point", "1/(1 + a1 z^-1)",
  // "n = 0..4") are no values: marked as used, no step reads them. A
  // formula that states values is noted with the unread numbers below.
  const NameDigits in_names = name_digits(tokens);
  for (size_t q = 0; q < tokens.size(); ++q)
    if (in_names.flags[q]) st.used[q] = 1;
  read_assignments(st);
  read_name_numbers(st);
  read_indexes(st);
  st.unit_marks = value_unit_tokens(tokens);
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Number && is_ordinal(tokens, i)) st.unit_marks[i + 1] = 1;
    // A unit after a list ("[15, 20, 12] dB") is the list's.
    if (tokens[i].kind == TokenKind::Group)
      if (std::optional<UnitAfter> u = read_unit_after(tokens, i))
        for (size_t k = i + 1; k <= i + u->token_count && k < tokens.size(); ++k) st.unit_marks[k] = 1;
    // A unit word that is an input's symbol, right before another number,
    // is that symbol ("N 1024 fs 48 kHz": fs, not femtoseconds).
    if (tokens[i].kind == TokenKind::Number && i + 2 < tokens.size() && tokens[i + 2].kind == TokenKind::Number &&
        tokens[i + 1].kind == TokenKind::Word)
      if (std::optional<UnitAfter> u = read_unit_after(tokens, i); u && u->token_count == 1)
        for (const InputSpec& in : procedure.inputs)
          if (in.symbol == tokens[i + 1].text) {
            st.unit_marks[i + 1] = 0;
            st.symbol_after.push_back(i);
          }
  }
  st.asked = asked_positions(st);
  collect_lists(st);
  collect_free_numbers(st);
  read_value_names(st);
  place_lists(st);
  place_free_numbers(st);
  for (const UnreadNumber& u : joined.unread) st.reading.doubt.push_back(u.note);
  st.reading.unread += joined.unread.size();
  for (const UnreadNumber& u : in_names.unread) st.reading.doubt.push_back(u.note);
  st.reading.unread += in_names.unread.size();
  read_choices(st);

  WordSet question_set;
  for (const std::string& w : question_words(tokens)) question_set.insert(normalize_word(w));
  const float n_caps = static_cast<float>(index.capabilities.size());
  const float rare = std::log(n_caps / 15.0f + 1.0f);

  Reading& r = st.reading;
  const WordSet& required_numbers = st.words.required_numbers;
  const WordSet& required_lists = st.words.required_lists;
  for (const std::string& symbol : st.doubtful) st.given.erase(symbol);
  for (const InputSpec& in : procedure.inputs) {
    auto it = st.given.find(in.symbol);
    if (it != st.given.end()) {
      r.values.push_back(GivenInput{in.symbol, std::move(it->second)});
      st.given.erase(it);
      continue;
    }
    if (in.required) {
      r.needs.push_back(in.symbol);
      continue;
    }
    if (in.type == "choice") continue;
    for (const std::string& w : content_words(in.meaning)) {
      if (is_generic_asked_word(w) || question_set.count(w) == 0) continue;
      // A word of a required input of its family names that one.
      if ((is_number_type(in.type) && required_numbers.contains(w)) ||
          (is_list_type(in.type) && required_lists.contains(w)))
        continue;
      auto wt = index.word_weights.find(w);
      if (wt == index.word_weights.end() || !(wt->second >= rare)) continue;
      r.doubt.push_back("the question mentions '" + w + "' of the optional input " + in.symbol + ", which is not read");
      break;
    }
  }
  read_asked_quantity(r, index, model, procedure, tokens, question_set, rare);
  return std::move(st.reading);
}

}  // namespace qv::ask
