// What the steps of reading a question against a procedure share: the
// families and fit of inputs, the values given, the texts of stated values
// for notes, and the scores of names.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "ask/reader_state.h"

namespace qv::ask {

bool ReaderState::generic_word(const std::string& w) const {
  auto it = index.input_word_families.find(w);
  return it != index.input_word_families.end() && it->second >= 4;
}

namespace {

// Which inputs each word of a name is bound to: two words that stand side
// by side as they do in a name of an input ("center conductor", "passband
// corner", "inner diameter" of the inner diameter of the outer conductor)
// name that input whole. A word of the pair that is another input's own
// name ("inner", the inner conductor's) binds only where another word of
// the name names the pair's input alone ("shield inner diameter", "outer
// conductor of inner diameter"): "inner diameter" alone is the inner
// conductor's. bound[i * inputs + r]: word i is bound to input r.
std::vector<char> bound_words(const ProcedureWords& words, const std::vector<WeightedWord>& name) {
  const size_t inputs = words.own.size();
  std::vector<char> bound;
  if (name.size() < 2) return bound;
  const std::vector<WordSet>& own = words.own;
  auto alone = [&](size_t j, size_t r) {
    if (!own[r].contains(name[j].word)) return false;
    for (size_t o = 0; o < own.size(); ++o)
      if (o != r && own[o].contains(name[j].word)) return false;
    return true;
  };
  thread_local std::string key;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    key.assign(name[i].word).append(1, '\n').append(name[i + 1].word);
    auto it = words.pair_inputs.find(key);
    if (it == words.pair_inputs.end()) continue;
    for (const size_t r : it->second) {
      bool binds = own[r].contains(name[i].word) && own[r].contains(name[i + 1].word);
      for (size_t j = 0; j < name.size() && !binds; ++j) binds = j != i && j != i + 1 && alone(j, r);
      if (!binds) continue;
      if (bound.empty()) bound.assign(name.size() * inputs, 0);
      bound[i * inputs + r] = bound[(i + 1) * inputs + r] = 1;
    }
  }
  return bound;
}

}  // namespace

float ReaderState::name_score(const std::vector<WeightedWord>& name, size_t q, bool specific) const {
  return name_score(name, q, specific, bound_words(words, name));
}

float ReaderState::name_score(const std::vector<WeightedWord>& name, size_t q, bool specific,
                              const std::vector<char>& bound) const {
  const size_t inputs = words.own.size();
  const std::vector<WordSet>& own = words.own;
  if (bound.empty() && !specific)
    return word_match_score(name, own[q], index.word_weights) +
           0.5f * word_match_score(name, words.borrowed[q], index.word_weights);
  // Words bound to other inputs count not for this one; those bound to it
  // count for it even where its words leave them to another input ("inner"
  // of "shield inner diameter").
  std::vector<WeightedWord> counted;
  float whole = 0.0f;
  std::vector<std::string_view> added;
  for (size_t i = 0; i < name.size(); ++i) {
    bool elsewhere = false, here = false;
    if (!bound.empty())
      for (size_t r = 0; r < inputs; ++r) {
        if (!bound[i * inputs + r]) continue;
        if (r == q) here = true;
        else elsewhere = true;
      }
    if ((elsewhere && !here) || (specific && generic_word(name[i].word))) continue;
    counted.push_back(name[i]);
    if (here && !own[q].contains(name[i].word) &&
        std::find(added.begin(), added.end(), name[i].word) == added.end()) {
      added.push_back(name[i].word);
      auto it = index.word_weights.find(name[i].word);
      whole += name[i].weight * std::max(it == index.word_weights.end() ? 1.0f : it->second, 0.5f);
    }
  }
  return whole + word_match_score(counted, own[q], index.word_weights) +
         0.5f * word_match_score(counted, words.borrowed[q], index.word_weights);
}

// A word of a name cut short of one word of the inputs' names ("min" of
// "minimum attenuation", "atten"); a word of the capability's own name
// ("wave" of "quarter-wave impedance transformer") is written in full.
std::optional<std::string> ReaderState::cut_short(const std::string& w) const {
  if (is_stop_word(w) || words.name.contains(w)) return std::nullopt;
  return word_cut_short_of(words.sorted_vocabulary, w);
}

std::vector<float> ReaderState::name_scores(const std::vector<WeightedWord>& given, const std::vector<char>& fit) const {
  std::vector<float> row(fit.size(), 0.0f), specific(fit.size(), 0.0f);
  if (std::none_of(fit.begin(), fit.end(), [](char x) { return x != 0; })) return row;
  std::vector<WeightedWord> uncut;
  for (size_t i = 0; i < given.size(); ++i)
    if (std::optional<std::string> whole = cut_short(given[i].word)) {
      if (uncut.empty()) uncut = given;
      uncut[i].word = std::move(*whole);
    }
  const std::vector<WeightedWord>& name = uncut.empty() ? given : uncut;
  size_t generic = 0;
  for (const WeightedWord& w : name) generic += generic_word(w.word) ? 1 : 0;
  const bool some_generic = generic > 0 && generic < name.size();
  bool rest_names = false;
  // (A generic head noun is the name's last word: "sample frequency"; in
  // "signal sampled" the noun comes first and is named by the words after.)
  const bool qualified = some_generic && generic_word(name.back().word);
  const std::vector<char> bound = bound_words(words, name);
  // (With no word bound to an input, the words count as they stand: the
  // name less its generic nouns is written once.)
  std::vector<WeightedWord> rest;
  if (bound.empty() && some_generic)
    for (const WeightedWord& w : name)
      if (!generic_word(w.word)) rest.push_back(w);
  for (size_t q = 0; q < fit.size(); ++q) {
    if (!fit[q]) continue;
    row[q] = name_score(name, q, false, bound);
    if (some_generic) specific[q] = bound.empty() ? name_score(rest, q, false, bound) : name_score(name, q, true, bound);
    rest_names = rest_names || specific[q] > 0.0f;
  }
  // A generic head noun with words before it that name nothing here names
  // nothing either: those words say which one it is ("sample frequency",
  // "test frequency" may be any frequency).
  if (qualified && !rest_names) return std::vector<float>(fit.size(), 0.0f);
  return rest_names ? specific : row;
}

bool names_result(const ReaderState& st, const ValueRef& v, const std::vector<char>& fit,
                  const std::vector<WeightedWord>& given) {
  if (names_output(st, v, fit, given)) return true;
  const std::vector<WeightedWord> words = with_stems(given);
  for (size_t q = 0; q < fit.size() && q < st.words.inputs.size(); ++q)
    if (fit[q] && word_match_score(words, st.words.inputs[q], st.index.word_weights) > 0.0f) return false;
  return word_match_score(words, st.words.capability, st.index.word_weights) > 0.0f;
}

bool names_output(const ReaderState& st, const ValueRef& v, const std::vector<char>& fit,
                  const std::vector<WeightedWord>& given) {
  // (A lone letter names no result: "10 dB S/N".)
  std::vector<WeightedWord> long_words;
  for (const WeightedWord& w : given)
    if (char_count(w.word) > 1) long_words.push_back(w);
  const std::vector<WeightedWord> words = with_stems(long_words);
  float best = 0.0f;
  for (size_t q = 0; q < fit.size() && q < st.words.inputs.size(); ++q)
    if (fit[q]) best = std::max(best, word_match_score(words, st.words.inputs[q], st.index.word_weights));
  const std::vector<char> could_be = results_it_could_be(st, v);
  for (size_t o = 0; o < st.words.outputs.size(); ++o)
    if (could_be[o] && word_match_score(words, st.words.outputs[o], st.index.word_weights) > best) return true;
  return false;
}

std::vector<char> results_it_could_be(const ReaderState& st, const ValueRef& v) {
  std::vector<char> out(st.words.outputs.size(), 1);
  if (v.list) return out;
  const FreeNumber& f = st.nums[v.index];
  for (size_t o = 0; o < out.size() && o < st.procedure.outputs.size(); ++o) {
    // A number can be a stated result only in a unit of that result's kind
    // ("2 kHz" is no delay in samples, "5 km" no path loss).
    const OutputSpec& res = st.procedure.outputs[o];
    const Kind* k = res.kind.empty() ? nullptr : st.model.find_kind(res.kind);
    bool could_be = k == nullptr || k->dim.dimensionless() ? f.plain : (f.unit && f.unit->scale.dim == k->dim);
    // A level in decibels is no result that is not one ("a voltage ratio
    // of 0.05 dB").
    if (could_be && !f.decibel.empty()) could_be = st.words.outputs[o].contains(normalize_word(f.decibel));
    out[o] = could_be ? 1 : 0;
  }
  return out;
}

bool name_word_known(const ReaderState& st, const NameWord& w) {
  if (st.index.known_words.empty()) return true;
  const QuestionToken& tok = st.tokens[w.position];
  if (st.index.known_words.contains(tok.lower)) return true;
  // (A word cut short of one of the inputs' words is known as that word.)
  for (const WeightedWord& piece : w.pieces)
    if (!st.index.known_words.contains(piece.word) && !st.cut_short(piece.word)) return false;
  return true;
}


const Dim* input_dim(const Model& m, const InputSpec& in) {
  if (in.kind.empty()) return nullptr;
  const Kind* k = m.find_kind(in.kind);
  if (k == nullptr || k->dim.dimensionless()) return nullptr;
  return &k->dim;
}

bool list_fits(const Json& list, const InputSpec& in) {
  const size_t d = list_depth(list);
  if (in.type == "vector") return d == 1;
  if (in.type == "matrix" || in.type == "edges") return d == 2;
  return false;
}

bool is_whole_number(double x) { return x - std::trunc(x) == 0.0; }

bool takes_numbers(const InputSpec& in) { return is_number_type(in.type) || has_numeric_choices(in); }

std::optional<std::string> unit_with_prefix(const ReaderState& st, const InputSpec& in, const PrefixAfter& prefix) {
  const Kind* k = in.kind.empty() ? nullptr : st.model.find_kind(in.kind);
  if (k == nullptr) return std::nullopt;
  return prefixed_unit(*k, prefix.text);
}

bool takes_factor(const InputSpec& in) {
  if (in.type == "integer") return false;
  for (const std::string& w : content_words(in.meaning))
    if (w == "db" || w == "decibel") return false;
  return true;
}

std::string unfit_reason(const ReaderState& st, const FreeNumber& f, const InputSpec& in) {
  if (input_dim(st.model, in) != nullptr) {
    if (f.factor) return in.symbol + " is a quantity of a unit, not a factor of another value";
    if (f.prefix) return in.symbol + " needs a unit of its kind, not a prefix alone";
    return in.symbol + " needs a unit of its kind";
  }
  if (f.prefix) return in.symbol + " is a pure number, not one written with the prefix " + std::string(f.prefix->text);
  if (f.factor) return in.symbol + " is not a factor of another value";
  return in.symbol + " is a pure number, but a unit is written after it";
}

void note_value(ReaderState& st, std::string written, std::string says) {
  for (auto& [said, values] : st.value_notes)
    if (said == says) {
      values.push_back(std::move(written));
      return;
    }
  st.value_notes.emplace_back(std::move(says), std::vector<std::string>{std::move(written)});
}

void write_value_notes(ReaderState& st) {
  for (const auto& [says, values] : st.value_notes) st.reading.doubt.push_back(listed_values(values) + ": " + says);
  st.value_notes.clear();
}

bool number_fits(const ReaderState& st, const FreeNumber& f, const InputSpec& in) {
  // The input's place among the procedure's inputs (it is one of them).
  const std::vector<InputSpec>& all = st.procedure.inputs;
  size_t q = 0;
  while (q < all.size() && &all[q] != &in) ++q;
  const bool choice = q < all.size() ? st.words.numeric_choices[q] != 0 : has_numeric_choices(in);
  // A choice of numbers takes a plain number that is one of them.
  if (choice)
    return f.plain && f.decibel.empty() && !f.percent && !f.ordinal && !f.rate && !f.unknown && !f.prefix && !f.factor &&
           numeric_choice(in, st.tokens[f.position].number) != nullptr;
  if (!is_number_type(in.type)) return false;
  // A bare number does not fill an input in decibels that the question
  // gives a value in decibels ("symbol alphabet = 64, Eb/N0 = 16 dB").
  if (f.plain && f.decibel.empty() && !f.prefix && !f.factor && q < st.decibels_stated.size() && st.decibels_stated[q])
    return false;
  if (f.prefix) return unit_with_prefix(st, in, *f.prefix).has_value();
  const Dim* dim = q < st.dims.size() ? st.dims[q] : input_dim(st.model, in);
  if (f.factor && (!takes_factor(in) || dim != nullptr)) return false;
  bool ok = dim != nullptr ? (f.unit && f.unit->scale.dim == *dim)
                           : (f.plain || (f.rate && meaning_takes_bit_rate(in.meaning)));
  if (ok && in.type == "integer") ok = is_whole_number(st.tokens[f.position].number) && !f.percent && !f.rate;
  // An ordinal counts: it is a whole number of something.
  if (ok && f.ordinal) ok = in.type == "integer";
  return ok;
}

bool takes_decibels(const ReaderState& st, size_t q, const std::string& decibel) {
  return st.words.inputs[q].contains(normalize_word(decibel));
}

bool value_fits(const ReaderState& st, const ValueRef& v, const InputSpec& in) {
  if (v.list) return is_list_type(in.type) && list_fits(st.lists[v.index].value, in);
  return number_fits(st, st.nums[v.index], in);
}

bool input_open(const ReaderState& st, const InputSpec& in) { return st.given.find(in.symbol) == st.given.end(); }

int64_t truncate_to_i64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(x));
}

void given_twice(ReaderState& st, const std::string& symbol) {
  st.reading.doubt.push_back(symbol + " is given twice");
  st.doubtful.push_back(symbol);
}

void set_given(ReaderState& st, const std::string& symbol, InputValue v) {
  auto it = st.given.find(symbol);
  if (it != st.given.end()) it->second = std::move(v);
  else st.given.emplace(symbol, std::move(v));
}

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

std::string not_a_choice_note(std::string_view written, const InputSpec& in) {
  return std::string(written) + ": " + in.symbol + " takes " + join_texts(in.choices, ", ");
}

std::optional<std::string> decimal_comma_list_note(const std::string& text) {
  const std::optional<std::string> decimal = decimal_comma_in_list(text);
  if (!decimal) return std::nullopt;
  return decimal_comma_note(text, comma_decimal_as_point(*decimal));
}

std::string stated_number_text(Tokens t, const FreeNumber& f) {
  std::string text = t[f.position].text;
  if (f.ordinal && f.position + 1 < t.size()) text += t[f.position + 1].text;
  else if (f.percent) text += "%";
  else if (f.unit) text += " " + f.unit->text;
  else if (f.rate) text += " " + f.rate->text;
  else if (f.unknown) text += " " + f.unknown->text;
  else if (!f.decibel.empty() && f.position + f.skip + 1 < t.size()) text += " " + t[f.position + f.skip + 1].text;
  else if (f.prefix) text.append(f.prefix->text);
  else if (f.factor) text += "x";
  return text;
}

std::string list_text(const ReaderState& st, const ListValue& lv) {
  if (st.tokens[lv.position].kind == TokenKind::Group) return st.tokens[lv.position].text;
  std::string out;
  for (const Json& x : lv.value.items()) out += (out.empty() ? "" : ", ") + json_write(x);
  return out;
}

std::string stated_value_text(const ReaderState& st, const ValueRef& v) {
  return v.list ? list_text(st, st.lists[v.index]) : stated_number_text(st.tokens, st.nums[v.index]);
}

std::vector<WeightedWord> with_stems(const std::vector<WeightedWord>& words) {
  std::vector<WeightedWord> out = words;
  for (const WeightedWord& w : words) {
    if (is_participle(w.word)) {
      out.push_back({normalize_word(w.word.substr(0, w.word.size() - 2)), w.weight});
      out.push_back({normalize_word(w.word.substr(0, w.word.size() - 1)), w.weight});
    }
  }
  return out;
}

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

bool is_ordinal(Tokens t, size_t i) { return is_ordinal_suffix(t, i + 1); }

const InputSpec* symbol_before_list(const ReaderState& st, size_t pos, const Json& value) {
  if (pos == 0 || st.tokens[pos - 1].kind != TokenKind::Word || st.unit_marks[pos - 1]) return nullptr;
  for (const InputSpec& in : st.procedure.inputs)
    if (is_list_type(in.type) && input_open(st, in) && in.symbol == st.tokens[pos - 1].text && list_fits(value, in))
      return &in;
  return nullptr;
}

}  // namespace qv::ask
