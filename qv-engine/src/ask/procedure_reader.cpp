// Reading a question against one procedure: symbol assignments, value
// lists, free numbers, choices, the collection of values and needs, and
// then the asked quantity.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "ask/value_text.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

// Defined with the asked-quantity checks.
void read_asked_quantity(Reading& r, const QuestionIndex& index, const Model& model, const Procedure& procedure,
                         Tokens tokens, const WordSet& question_set, float rare);

namespace {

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
  WordSet required_numbers;
  WordSet required_lists;
};

InputWordSets input_word_sets(const Procedure& p) {
  InputWordSets out;
  out.of.reserve(p.inputs.size());
  for (const InputSpec& in : p.inputs) {
    out.of.push_back(input_words(in));
    WordSet* required = !in.required ? nullptr
                        : is_number_type(in.type) ? &out.required_numbers
                        : is_list_type(in.type)   ? &out.required_lists
                                                  : nullptr;
    if (required != nullptr) required->insert(out.of.back().begin(), out.of.back().end());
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
      if (st.index.input_symbols.count(t[i].lower) > 0 &&
          (t[j].kind == TokenKind::Number || t[j].kind == TokenKind::Group)) {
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
    if (st.given.find(in.symbol) != st.given.end()) st.reading.doubt.push_back(in.symbol + " is given twice");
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
        st.reading.doubt.push_back(in->symbol + " is given twice");
    }
  }
}

struct ListValue {
  size_t position = 0;
  Json value;
};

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

void read_lists(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  const Procedure& p = st.procedure;
  bool has_list_input = false;
  for (const InputSpec& in : p.inputs)
    if (is_list_type(in.type)) has_list_input = true;
  size_t paren_groups = 0;
  for (const QuestionToken& tok : t)
    if (tok.kind == TokenKind::Group && !tok.text.empty() && tok.text[0] == '(') ++paren_groups;

  std::vector<const InputSpec*> inputs;
  size_t cursor = 0;
  while (const InputSpec* in = next_list_input(p, st.given, cursor)) inputs.push_back(in);
  // An optional list input is named only by words of its own, as a number
  // input is ("coefficients" names b, not the optional a).
  std::vector<WordSet> in_words;
  for (const InputSpec* in : inputs) in_words.push_back(st.own_words(*in));
  // The scores of a list at position pos for each input it fits, from the
  // words before it.
  auto list_scores = [&](size_t pos, const Json& value) {
    std::vector<float> row(inputs.size(), 0.0f);
    const std::vector<WeightedWord> near = words_near_value(t, pos, 0);
    for (size_t c = 0; c < inputs.size(); ++c)
      if (list_fits(value, *inputs[c])) row[c] = word_match_score(near, in_words[c], st.index.word_weights);
    return row;
  };

  std::vector<ListValue> lists;
  for (size_t pos = 0; pos < n; ++pos) {
    if (st.used[pos]) continue;
    if (t[pos].kind == TokenKind::Group) {
      if (!t[pos].text.empty() && t[pos].text[0] == '(' && paren_groups >= 2)
        st.reading.doubt.push_back("points written as pairs are read only by a documented form");
      if (std::optional<std::string> note = decimal_comma_list_note(t[pos].text)) {
        st.reading.doubt.push_back(std::move(*note));
        st.reading.unread += 1;
      } else if (std::optional<Json> list = parse_value_list(t[pos].text)) {
        lists.push_back({pos, std::move(*list)});
      } else {
        st.reading.doubt.push_back("a list that is not a list of numbers");
      }
      st.used[pos] = 1;
    } else if (t[pos].kind == TokenKind::Number && has_list_input) {
      const std::vector<size_t> run = number_run(st, pos);
      std::vector<Json> items;
      items.reserve(run.size());
      for (size_t q : run) items.push_back(json_float(t[q].number));
      Json value = Json::array(std::move(items));
      // Two numbers parted by a comma are a list where the words before
      // them name a list input ("taps 1, -1", "numerator 1, 0").
      const bool named_pair = run.size() == 2 && t[pos + 1].text == "," && [&] {
        const std::vector<float> row = list_scores(pos, value);
        return std::any_of(row.begin(), row.end(), [](float x) { return x > 0.0f; });
      }();
      if (run.size() < 3 && !named_pair) continue;
      for (size_t q : run) st.used[q] = 1;
      lists.push_back({pos, std::move(value)});
      pos = run.back();
    }
  }

  // With several lists and several inputs the words before each list
  // decide; where they leave a list open, every list goes in declared order.
  if (lists.size() >= 2 && inputs.size() >= 2) {
    std::vector<std::vector<float>> scores;
    bool evidence = false;
    for (const ListValue& lv : lists) {
      scores.push_back(list_scores(lv.position, lv.value));
      for (float x : scores.back()) evidence = evidence || x > 0.0f;
    }
    const Assignment a = assign_by_score(scores, 1.25f);
    if (a.open_rows.empty()) {
      for (const auto& [r, c] : a.pairs) set_given(st, inputs[c]->symbol, InputValue::json(lists[r].value));
      lists.clear();
    } else if (evidence) {
      st.reading.doubt.push_back("which list is which is not clear from the words before them");
    }
  }

  // A single list that fits several inputs goes to the one its words name
  // ("for the input 0, 1, 4, 9, 16" is x, "denominator 1, -1.2, 0.5" is a)
  // rather than to the first in declared order; with no such words it goes
  // in order.
  if (lists.size() == 1 && inputs.size() >= 2) {
    const std::vector<float> row = list_scores(lists[0].position, lists[0].value);
    const auto fits = std::count_if(inputs.begin(), inputs.end(),
                                    [&](const InputSpec* in) { return list_fits(lists[0].value, *in); });
    if (fits >= 2 && one_stands_out(row, 1.25f)) {
      const size_t c = static_cast<size_t>(std::max_element(row.begin(), row.end()) - row.begin());
      set_given(st, inputs[c]->symbol, InputValue::json(std::move(lists[0].value)));
      lists.clear();
    }
  }

  size_t at = 0;
  for (ListValue& lv : lists) {
    bool placed = false;
    while (at < inputs.size()) {
      const InputSpec& in = *inputs[at];
      if (list_fits(lv.value, in)) {
        ++at;
        set_given(st, in.symbol, InputValue::json(std::move(lv.value)));
        placed = true;
        break;
      }
      if (in.required) break;  // the next list starts at this input again
      ++at;
    }
    if (!placed) st.reading.unread += 1;
  }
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
      st.reading.doubt.push_back(in->symbol + " is given twice");
  }
}

WordSet words_of_output(const OutputSpec& o) {
  WordSet s;
  for (std::string& w : content_words(o.meaning)) s.insert(std::move(w));
  for (const std::string& piece : split_text(lower_text(o.symbol), '_'))
    if (!piece.empty()) s.insert(normalize_word(piece));
  return s;
}

// One word that names a value: its place and its pieces.
struct NameWord {
  size_t position = 0;
  std::vector<WeightedWord> pieces;
};

struct FreeNumber {
  size_t position = 0;
  std::optional<UnitAfter> unit;
  std::optional<CountUnitAfter> rate;       // bits per second, with a prefix
  std::optional<UnknownUnitAfter> unknown;  // a unit no reading understands
  bool percent = false;
  bool ordinal = false;  // "2nd", "5th": a count, whose suffix is part of it
  size_t skip = 0;       // the tokens of its unit, "%" or ordinal suffix
  std::vector<WeightedWord> near;
  // The words right before the value that name it (its lead), nearest
  // first, and the words right after it (its trail); each is cut where it
  // meets the other value's (see split_shared_words), then read as a whole.
  std::vector<NameWord> lead_words;
  std::vector<NameWord> trail_words;
  std::vector<WeightedWord> lead;
  std::vector<WeightedWord> trail;
  std::string lead_symbol;  // the lead's nearest word as written
  bool lead_owner = false;  // read across "with" or "has": it names the value's owner
  bool lead_verb = false;   // the lead's nearest word is a verb read as its action ("sampled at")
  bool lead_gap = false;    // stop words other than "of" or "is" stand before the value ("signal in 2 mW")
  bool lead_of = false;     // "of" alone stands between the lead and the value ("the alias of 7 kHz")
  // The lead is the action whose object is another value ("Sampling a
  // 25 kHz tone at 20 kHz"): the position of the word that names it.
  std::optional<size_t> lead_action;
  // The value is a verb's object, after an article ("Sampling a 25 kHz
  // tone"): the verb names the action, not the value, and the words around
  // the value end at the article.
  bool object_of_verb = false;
  bool plain = true;
};

// A free number as the question writes it, with its unit or "%".
std::string stated_number_text(Tokens t, const FreeNumber& f) {
  std::string text = t[f.position].text;
  if (f.percent) text += "%";
  else if (f.unit) text += " " + f.unit->text;
  else if (f.rate) text += " " + f.rate->text;
  else if (f.unknown) text += " " + f.unknown->text;
  return text;
}

// The most words of a lead (and of a trail), and the most stop words
// between a lead and its value ("a sampling rate of the", "sampled at").
constexpr size_t kLeadWords = 3;
constexpr size_t kLeadGap = 3;
// How far a number's best input must stand above the next to take it.
constexpr float kMargin = 1.5f;

// The pieces of a word that names a value, each of weight 1, in normal
// form, stop words left out.
std::vector<WeightedWord> naming_pieces(const QuestionToken& w) {
  std::vector<WeightedWord> pieces;
  for (const std::string& piece : split_text(w.lower, '-')) {
    std::string word = normalize_word(remove_apostrophes(piece));
    if (word.empty() || is_stop_word(word)) continue;
    pieces.push_back({std::move(word), 1.0f});
  }
  return pieces;
}

// The action a verb names, in the -ing form an input's meaning names it by
// ("sampling rate"): "sampled", "sample" and "samples" (normal form
// "sample") all read as "sampling".
std::string action_name(std::string verb) {
  if (verb.ends_with("ing")) return verb;
  if (verb.size() > 4 && verb.ends_with("ed")) verb.resize(verb.size() - 2);
  else if (verb.size() > 2 && verb.ends_with('e') && !verb.ends_with("ee")) verb.pop_back();
  return verb + "ing";
}

// A verb as the action's name, in its -ing form.
std::vector<WeightedWord> action_pieces(const QuestionToken& w) {
  std::vector<WeightedWord> pieces = naming_pieces(w);
  if (pieces.size() == 1) pieces.front().word = action_name(std::move(pieces.front().word));
  return pieces;
}

bool is_article(const QuestionToken& w) { return w.lower == "a" || w.lower == "an" || w.lower == "the"; }

// A word that is no stop word as written or in normal form ("does" is one,
// although its normal form "doe" is not), and no unit of a value.
bool is_content_word(Tokens t, const std::vector<char>& unit, size_t p) {
  if (t[p].kind != TokenKind::Word || unit[p]) return false;
  const std::string w = remove_apostrophes(t[p].lower);
  return !is_stop_word(w) && !naming_pieces(t[p]).empty();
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
  if (word.size() > 4 && word.ends_with("ed")) return true;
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

// The words right before a value that name it: back from the value, past at
// most three stop words ("of", "at", "is") or a "=" or ":" after a name
// ("Gt = 10 dBi"), the words up to the next stop word, mark, value, unit or
// "and" ("sampling rate" in "at a sampling rate of 10 kHz", "cutoff" in "a
// cutoff of 1 kHz" and in "at 3 kHz cutoff 1 kHz"). A verb right before
// "at" names the action's rate by its -ing form: "sampled at 10 kHz" and
// "we sample at 10 kHz" read as "sampling", which tells the rate from "the
// sampled sinusoid". The nearest word is also kept as written, for a symbol
// ("D of 3.5 mm"). After "at", the action whose object another value is
// names this one ("Sampling a 25 kHz tone at 20 kHz" and "If we sample a
// 25 kHz tone at 20 kHz" read 20 kHz as "sampling"). Words that stand right
// after another value as well are shared out by split_shared_words.
void read_lead(Tokens t, const std::vector<char>& unit, FreeNumber& f) {
  size_t p = f.position;
  // After an article the value qualifies the words that follow it ("match a
  // 100 ohm load", "a 7 kHz tone"): those name it, not the words before.
  if (p > 0 && is_article(t[p - 1])) {
    f.object_of_verb = p >= 2 && is_content_word(t, unit, p - 2);
    return;
  }
  size_t gap = 0;
  bool after_at = false;
  if (p >= 2 && t[p - 1].kind == TokenKind::Mark && (t[p - 1].text == "=" || t[p - 1].text == ":") &&
      t[p - 2].kind == TokenKind::Word && !unit[p - 2]) {
    gap = 1;
    --p;
  } else {
    while (p > 0 && gap <= kLeadGap) {
      const QuestionToken& w = t[p - 1];
      if (w.kind != TokenKind::Word || w.lower == "and" || !is_stop_word(normalize_word(remove_apostrophes(w.lower))))
        break;
      if (gap == 0) after_at = w.lower == "at";
      if (w.lower == "with" || w.lower == "has" || w.lower == "have" || w.lower == "had") f.lead_owner = true;
      // "of" and "is" join a name to its value ("noise of 4 uW", "the
      // noise is 4 uW"); other stop words do not ("a signal in 2 mW").
      if (w.lower != "of" && w.lower != "is" && w.lower != "are" && w.lower != "was" && w.lower != "were")
        f.lead_gap = true;
      ++gap;
      --p;
    }
  }
  if (gap > kLeadGap) return;
  f.lead_of = gap == 1 && t[f.position - 1].lower == "of";
  const bool verb_at = after_at && p > 0 && reads_as_verb(t, unit, p - 1);
  if (after_at && gap == 1 && !verb_at && p >= 2 &&
      (unit[p - 1] || t[p - 2].kind == TokenKind::Number || unit[p - 2])) {
    if (std::optional<size_t> action = action_across_object(t, unit, p - 1)) {
      f.lead_words.push_back({*action, action_pieces(t[*action])});
      f.lead_action = action;
    }
    return;
  }
  for (size_t taken = 0; p > 0 && taken < kLeadWords; --p, ++taken) {
    const QuestionToken& w = t[p - 1];
    if (w.kind != TokenKind::Word || w.lower == "and" || unit[p - 1]) break;
    const bool verb = taken == 0 && verb_at;
    std::vector<WeightedWord> pieces = verb ? action_pieces(w) : naming_pieces(w);
    if (pieces.empty()) break;
    if (taken == 0) {
      f.lead_symbol = w.text;
      f.lead_verb = verb;
    }
    f.lead_words.push_back({p - 1, std::move(pieces)});
    if (verb) break;  // the words before the verb are its subject, not the value's name
  }
}

// A participle right after a value that qualifies the noun after it ("a
// 10 kHz sampled signal"): the value is the rate of the action, as in
// "sampled at 10 kHz".
bool participle_before_noun(Tokens t, const std::vector<char>& unit, size_t p) {
  if (!is_content_word(t, unit, p) || p + 1 >= t.size() || !is_content_word(t, unit, p + 1)) return false;
  const std::string word = normalize_word(remove_apostrophes(t[p].lower));
  return word.size() > 4 && word.ends_with("ed");
}

// The words right after a value and its unit that name it, as a lead does
// before it: "deviation" in "75 kHz deviation", "modulating frequency" in
// "a 15 kHz modulating frequency", "maximum" in "10 V maximum", "sampling"
// for the participle of "a 10 kHz sampled signal". At most three words, up
// to the first stop word, mark, value or "and"; an ordinal's name is the
// one word it counts ("2nd harmonic").
void read_trail(Tokens t, const std::vector<char>& unit, FreeNumber& f) {
  const size_t most = f.ordinal ? 1 : kLeadWords;
  for (size_t p = f.position + f.skip + 1, taken = 0; p < t.size() && taken < most; ++p, ++taken) {
    const QuestionToken& w = t[p];
    if (w.kind != TokenKind::Word || w.lower == "and" || unit[p]) break;
    std::vector<WeightedWord> pieces = taken == 0 && participle_before_noun(t, unit, p) ? action_pieces(w)
                                                                                       : naming_pieces(w);
    if (pieces.empty()) break;
    f.trail_words.push_back({p, std::move(pieces)});
  }
}

std::vector<WeightedWord> all_pieces(const std::vector<NameWord>& words) {
  std::vector<WeightedWord> out;
  for (const NameWord& w : words) out.insert(out.end(), w.pieces.begin(), w.pieces.end());
  return out;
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

// The inputs the pieces of a word speak for, among those marked in fit.
std::vector<char> inputs_named(const NameWord& w, const std::vector<WordSet>& in_words, const std::vector<char>& fit) {
  std::vector<char> out(in_words.size(), 0);
  for (size_t j = 0; j < in_words.size(); ++j)
    for (const WeightedWord& piece : w.pieces)
      if (fit[j] && in_words[j].contains(piece.word)) out[j] = 1;
  return out;
}

// Words that stand right after value a and right before value b, with
// nothing between ("at 3 kHz cutoff 1 kHz", "8 kHz sampling rate cutoff
// 1 kHz", "15 kHz modulating frequency deviation 75 kHz"): a name written
// right before its value names that value, so the word nearest b is b's,
// and so are the words before it that go on naming an input it names
// ("frequency deviation"); the words before those are a's ("modulating").
// A verb read as b's action ("a tone of 25 kHz sampled at 20 kHz") is
// shared: as written, the participle describes a. Words that stand before
// stop words other than "of" and "is" are a's alone ("a 50 mW signal in
// 2 mW of noise", but "4 mW against noise of 4 uW").
void split_shared_words(FreeNumber& a, FreeNumber& b, const std::vector<WordSet>& in_words,
                        const std::vector<char>& b_fits) {
  if (a.trail_words.empty() || b.lead_words.empty()) return;
  const size_t trail_end = a.trail_words.back().position;
  std::vector<char> named(in_words.size(), 1);
  bool any = false;
  size_t kept = 0;
  std::optional<size_t> cut;
  for (const NameWord& w : b.lead_words) {
    const std::vector<char> says = inputs_named(w, in_words, b_fits);
    const bool shared = w.position >= a.trail_words.front().position && w.position <= trail_end;
    // Across stop words a's words stay a's ("a 50 mW signal in 2 mW").
    if (shared && b.lead_gap && !b.lead_verb) break;
    if (shared && kept > 0) {
      bool meets = false;
      for (size_t j = 0; j < says.size(); ++j) meets = meets || (says[j] && named[j] && any);
      if (!meets) break;
    }
    if (shared && kept == 0 && b.lead_verb) {
      ++kept;
      break;  // the participle stays a's as well
    }
    if (shared) cut = w.position;
    const bool speaks = std::find(says.begin(), says.end(), 1) != says.end();
    if (speaks) {
      for (size_t j = 0; j < says.size(); ++j) named[j] = static_cast<char>(named[j] && says[j]);
      any = true;
    } else if (shared) {
      ++kept;
      break;  // a word that names nothing ends the name
    }
    ++kept;
  }
  b.lead_words.resize(kept);
  if (!cut) return;
  while (!a.trail_words.empty() && a.trail_words.back().position >= *cut) a.trail_words.pop_back();
}

void place_free_numbers(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  const Procedure& p = st.procedure;
  const WordWeights& weights = st.index.word_weights;

  std::vector<FreeNumber> nums;
  std::vector<char> unit_marks = value_unit_tokens(t);
  for (size_t i = 0; i + 1 < n; ++i)
    if (t[i].kind == TokenKind::Number && is_ordinal(t, i)) unit_marks[i + 1] = 1;
  for (size_t i = 0; i < n; ++i) {
    if (t[i].kind != TokenKind::Number || st.used[i]) continue;
    if (i > 0 && t[i - 1].text == "^") continue;
    FreeNumber f;
    f.position = i;
    f.ordinal = is_ordinal(t, i);
    if (!f.ordinal) {
      f.unit = read_unit_after(t, i);
      f.unknown = read_unknown_unit_after(t, i);
    }
    if (f.unknown) f.unit.reset();
    else if (!f.unit && !f.ordinal) f.rate = read_count_unit_after(t, i);
    f.percent = i + 1 < n && t[i + 1].text == "%";
    f.skip = f.percent || f.ordinal ? 1 : (f.unit ? f.unit->token_count : 0);
    if (f.rate) f.skip = f.rate->token_count;
    if (f.unknown) f.skip = f.unknown->token_count;
    read_lead(t, unit_marks, f);
    read_trail(t, unit_marks, f);
    f.plain = !f.rate && !f.unknown && (!f.unit || f.unit->scale.dim.dimensionless());
    nums.push_back(std::move(f));
  }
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

  auto fits = [&](const FreeNumber& f, const InputSpec& in) {
    const Dim* dim = input_dim(st.model, in);
    bool ok = dim != nullptr ? (f.unit && f.unit->scale.dim == *dim)
                             : (f.plain || (f.rate && meaning_takes_bit_rate(in.meaning)));
    if (ok && in.type == "integer") ok = is_whole_number(t[f.position].number) && !f.percent && !f.rate;
    // An ordinal counts: it is a whole number of something.
    if (ok && f.ordinal) ok = in.type == "integer";
    return ok;
  };
  std::vector<std::vector<char>> fit(nums.size(), std::vector<char>(inputs.size(), 0));
  for (size_t i = 0; i < nums.size(); ++i)
    for (size_t j = 0; j < inputs.size(); ++j) fit[i][j] = fits(nums[i], *inputs[j]) ? 1 : 0;

  for (size_t i = 1; i < nums.size(); ++i) split_shared_words(nums[i - 1], nums[i], in_words, fit[i]);
  for (FreeNumber& f : nums) {
    f.lead = all_pieces(f.lead_words);
    f.trail = all_pieces(f.trail_words);
  }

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
  std::vector<char> named(n, 0);
  std::vector<std::string> neither_notes;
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
    for (size_t j = 0; j < inputs.size(); ++j) {
      if (!fit[i][j]) continue;
      lead[j] = word_match_score(f.lead, in_words[j], weights);
      trail[j] = word_match_score(f.trail, in_words[j], weights);
      lead_speaks = lead_speaks || lead[j] > 0.0f;
      trail_speaks = trail_speaks || trail[j] > 0.0f;
      if (!f.lead_symbol.empty() && inputs[j]->symbol == f.lead_symbol && !is_stop_word(lower_text(f.lead_symbol)))
        symbols[i] = j;
    }
    const bool lead_clear = one_stands_out(lead, kMargin);
    const bool trail_clear = one_stands_out(trail, kMargin);
    const bool trail_first = trail_speaks && (f.lead_owner || !lead_clear);
    if (symbols[i] < inputs.size() && !(trail_speaks && f.lead_owner)) {
      decides[i] = Decides::Symbol;
    } else if (lead_clear && trail_clear && !f.lead_owner && best_of(lead) != best_of(trail)) {
      decides[i] = Decides::Neither;
      neither_notes.push_back("the words before " + stated_number_text(t, f) + " name " +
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
      case Decides::Near: break;
    }
  }
  // A number whose words speak for several inputs alike leaves to another
  // number an input that number's words name clearly and alone ("inner
  // 1 mm outer 4 mm", where "inner" is a word of both diameters and "outer"
  // of one): among the rest, its words may then tell.
  {
    std::vector<size_t> claims(inputs.size(), 0);
    std::vector<char> clear(nums.size(), 0);
    for (size_t i = 0; i < nums.size(); ++i) {
      clear[i] = one_stands_out(scores[i], kMargin) ? 1 : 0;
      if (clear[i]) ++claims[best_of(scores[i])];
    }
    for (size_t i = 0; i < nums.size(); ++i) {
      if (clear[i]) continue;
      for (size_t j = 0; j < inputs.size(); ++j)
        if (claims[j] == 1 && scores[i][j] > 0.0f) scores[i][j] = 0.0f;
    }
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
  std::optional<size_t> eliminated;
  if (a.open_rows.size() == 1 && required_open.size() == 1) {
    const size_t i = a.open_rows[0];
    const size_t j = required_open[0];
    const FreeNumber& f = nums[i];
    const InputSpec& in = *inputs[j];
    const bool dimensioned = input_dim(st.model, in) != nullptr;
    bool ok = decides[i] != Decides::Neither &&
              std::all_of(scores[i].begin(), scores[i].end(), [](float s) { return s == 0.0f; });
    ok = ok && fit[i][j];
    std::vector<WeightedWord> naming = f.near;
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
    if (ok)
      for (const OutputSpec& o : p.outputs) {
        WordSet meaning;
        for (std::string& w : content_words(o.meaning)) meaning.insert(std::move(w));
        if (!(word_match_score(naming, meaning, weights) > 0.0f)) continue;
        ok = false;
        // Left unplaced for the words that name it: the note says where.
        if (dimensioned) {
          const NamingWords w = naming_of(i);
          const bool before = word_match_score(w.before, meaning, weights) > 0.0f;
          const bool after = word_match_score(w.after, meaning, weights) > 0.0f;
          const char* side = before && after ? "around " : (after ? "after " : "before ");
          st.reading.doubt.push_back("the words " + std::string(side) + t[f.position].text + " describe a result, not " +
                                     in.symbol);
        }
        break;
      }
    if (ok) {
      a.pairs.emplace_back(i, j);
      a.open_rows.clear();
      if (dimensioned) eliminated = i;
    }
  }

  std::vector<WordSet> out_words;
  for (const OutputSpec& o : p.outputs) out_words.push_back(words_of_output(o));
  for (const auto& [i, j] : a.pairs) {
    const FreeNumber& f = nums[i];
    const InputSpec& in = *inputs[j];
    const QuestionToken& tok = t[f.position];
    // The words around a placed number, and the words that name it among
    // them, describe a result more than its input: the note says on which
    // side of the number those stand. Words around it that name something
    // else ("gives what alias frequency?" after it) raise no note alone. A
    // number placed by elimination has been checked against the results
    // already.
    if (eliminated != i) {
      const NamingWords naming = naming_of(i);
      const std::vector<WeightedWord> all = naming.all();
      const float s = word_match_score(f.near, in_words[j], weights);
      const float named_s = word_match_score(all, in_words[j], weights);
      for (const WordSet& ow : out_words) {
        if (!(word_match_score(f.near, ow, weights) > s) || !(word_match_score(all, ow, weights) > named_s)) continue;
        const bool before = word_match_score(naming.before, ow, weights) > 0.0f;
        const bool after = word_match_score(naming.after, ow, weights) > 0.0f;
        const char* side = before && after ? "around " : (after ? "after " : "before ");
        st.reading.doubt.push_back("the words " + std::string(side) + tok.text + " describe a result, not " + in.symbol);
        break;
      }
    }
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

  // An input left without the number it would have taken, because another
  // number that stays unplaced could be it as well: the note names every
  // unplaced number that scored on it, as written, in the question's order.
  for (size_t j : a.undone_columns) {
    std::vector<std::string> rivals;
    for (size_t i : a.open_rows)
      if (scores[i][j] > 0.0f) rivals.push_back(stated_number_text(t, nums[i]));
    if (rivals.size() < 2) continue;
    const std::string last = std::move(rivals.back());
    rivals.pop_back();
    st.reading.doubt.push_back("which of " + join_texts(rivals, ", ") + " and " + last + " is " + inputs[j]->symbol +
                               " is not clear from the words around them");
  }
  for (std::string& note : neither_notes) st.reading.doubt.push_back(std::move(note));
  for (size_t i : a.open_rows)
    if (std::optional<std::string> note = unit_note(t, nums[i])) st.reading.doubt.push_back(std::move(*note));
  st.reading.unread += a.open_rows.size();
}

// The phrase's words stand one after another somewhere in the words.
bool phrase_occurs_in(const std::vector<std::string>& phrase, const std::vector<std::string>& words) {
  if (phrase.empty() || phrase.size() > words.size()) return false;
  for (size_t i = 0; i + phrase.size() <= words.size(); ++i)
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

void read_choices(ReaderState& st) {
  const std::vector<std::string> w = question_words(st.tokens);
  size_t cursor = 0;
  std::vector<const InputSpec*> choice_inputs;
  while (const InputSpec* in = next_choice_input(st.procedure, st.given, cursor)) choice_inputs.push_back(in);
  for (const InputSpec* in : choice_inputs) {
    const std::string* found = nullptr;
    size_t count = 0;
    for (const std::string& choice : in->choices) {
      const std::vector<std::string> phrase = phrase_words(choice);
      if (!phrase_occurs_in(phrase, w)) continue;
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
  const bool lists_read =
      std::any_of(procedure.inputs.begin(), procedure.inputs.end(), [](const InputSpec& in) { return is_list_type(in.type); });
  const JoinedNumbers joined = join_grouped_numbers(written, lists_read);
  const Tokens tokens = joined.tokens.empty() ? written : Tokens(joined.tokens);
  ReaderState st{index, model, procedure, tokens, std::vector<char>(tokens.size(), 0), {}, {}, input_word_sets(procedure)};
  st.reading.key = procedure.key;
  for (const UnreadNumber& u : joined.unread)
    for (size_t q = u.position; q < u.position + u.token_count && q < tokens.size(); ++q) st.used[q] = 1;
  read_assignments(st);
  read_name_numbers(st);
  read_indexes(st);
  read_lists(st);
  place_free_numbers(st);
  for (const UnreadNumber& u : joined.unread) st.reading.doubt.push_back(u.note);
  st.reading.unread += joined.unread.size();
  read_choices(st);

  WordSet question_set;
  for (const std::string& w : question_words(tokens)) question_set.insert(normalize_word(w));
  const float n_caps = static_cast<float>(index.capabilities.size());
  const float rare = std::log(n_caps / 15.0f + 1.0f);

  Reading& r = st.reading;
  const WordSet& required_numbers = st.words.required_numbers;
  const WordSet& required_lists = st.words.required_lists;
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
