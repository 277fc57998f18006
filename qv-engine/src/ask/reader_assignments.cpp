// Values written by their symbols: "symbol = value" and "symbol: value",
// a number joined to a symbol the capability's name writes ("16-PSK"), and
// the index written in brackets after a symbol ("X[2]").
#include <algorithm>

#include "ask/reader_state.h"

namespace qv::ask {

namespace {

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
}  // namespace

void read_assignments(ReaderState& st) {
  Tokens t = st.tokens;
  const size_t n = t.size();
  std::vector<std::string> lowered;
  for (const InputSpec& in : st.procedure.inputs) lowered.push_back(lower_text(in.symbol));
  for (size_t i = 0; i + 2 < n; ++i) {
    if (t[i].kind != TokenKind::Word || (t[i + 1].text != "=" && t[i + 1].text != ":")) continue;
    // A symbol written after "in", "to" or "into" is what the value is asked
    // in ("voltage ratio in dB: 25"), not the value's name.
    if (i > 0 && (t[i - 1].lower == "in" || t[i - 1].lower == "to" || t[i - 1].lower == "into")) continue;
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
      // (Another capability's symbol written as the last word of a longer
      // name is that name's word: "energy-per-bit to noise ratio = 16 dB".)
      // ("Eb/N0 (per bit) ratio: 10 dB": a gloss in brackets stands inside it.)
      const bool ends_a_name = i > 0 && ((t[i - 1].kind == TokenKind::Word && !naming_pieces(t[i - 1]).empty() &&
                                          !(i >= 2 && t[i - 2].kind == TokenKind::Number)) ||
                                         (t[i - 1].kind == TokenKind::Mark && t[i - 1].text == ")"));
      if (!ends_a_name && st.index.input_symbols.count(t[i].lower) > 0 && another_input_takes(st, t[i].lower, j)) {
        st.used[j] = 1;
        st.reading.unread += 1;
      }
      continue;
    }
    const InputSpec& in = st.procedure.inputs[k];
    const std::optional<UnitAfter> u = read_unit_after(t, j);
    const Dim* dim = input_dim(st.model, in);
    std::optional<InputValue> value;
    // A number with a prefix and no unit ("fs = 16k") takes the input's
    // unit; a factor ("2x") is no value of it. Where the input takes
    // neither, the number is left for the form with the note.
    const std::optional<PrefixAfter> prefix =
        t[j].kind == TokenKind::Number && !u ? read_prefix_after(t, j) : std::nullopt;
    const bool factor = t[j].kind == TokenKind::Number && !u && !prefix && reads_as_factor(t, j);
    if ((prefix || factor) && (is_number_type(in.type) || has_numeric_choices(in))) {
      FreeNumber f;
      f.position = j;
      f.prefix = prefix;
      f.factor = factor;
      f.plain = !prefix;
      st.used[j + 1] = 1;
      if (number_fits(st, f, in)) {
        value = prefix ? InputValue::text(t[j].text + " " + *unit_with_prefix(st, in, *prefix))
                       : InputValue::number(t[j].number);
      } else {
        note_value(st, stated_number_text(t, f), unfit_reason(st, f, in));
        st.reading.unread += 1;
        st.used[i] = st.used[i + 1] = st.used[j] = 1;
        continue;
      }
    } else if (t[j].kind == TokenKind::Number && is_number_type(in.type)) {
      if (dim != nullptr) {
        if (u && u->scale.dim == *dim) {
          for (size_t q = j + 1; q <= j + u->token_count && q < n; ++q) st.used[q] = 1;
          value = InputValue::text(t[j].text + " " + u->text);
        } else {
          note_value(st, t[j].text + (u ? " " + u->text : std::string()), in.symbol + " needs a unit of its kind");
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
        note_value(st, t[j].text + " " + u->text, in.symbol + " is a pure number, but a unit is written after it");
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
      else {
        st.reading.doubt.push_back(in.symbol + " is written as an expression this reader does not read");
        st.unread_assignments.push_back(in.symbol);
      }
    }
    if (!value) continue;
    if (st.given.find(in.symbol) != st.given.end()) given_twice(st, in.symbol);
    set_given(st, in.symbol, std::move(*value));
    st.used[i] = st.used[i + 1] = st.used[j] = 1;
  }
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

namespace {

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

}  // namespace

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

}  // namespace qv::ask
