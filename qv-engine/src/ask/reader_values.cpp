// The stated values: the lists (bracketed groups and runs of numbers) and
// the numbers no assignment, list or index took, each with its unit and
// the words right before and right after it.
#include <algorithm>

#include "ask/reader_state.h"

namespace qv::ask {

namespace {

// Most numbers of one written run.
constexpr size_t kListMaxRun = 2000;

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
  // (Built by appending: g++ 12 at -O3 takes a literal added to a string
  // for an overlapping copy.)
  std::string phrase = " to ";
  phrase.append(verb.lower).append(" to");
  for (const InputSpec& in : st.procedure.inputs) {
    std::string meaning = " ";
    meaning.append(lower_text(in.meaning));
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
// The verb at p is written as an action asked of the reader: after "to",
// at the head of a sentence, or after a mark ("to match", "match ...",
// "quarter-wave section: match ...").
bool verb_of_action(Tokens t, size_t p) {
  return p == 0 || t[p - 1].lower == "to" || t[p - 1].kind == TokenKind::Mark;
}

void drop_verb_of_object(const ReaderState& st, ValueWords& v) {
  if (v.lead_words.size() != 1 || v.lead_words[0].position != v.position - 1 || v.position < 1) return;
  if (!verb_of_action(st.tokens, v.position - 1) || !verb_names_its_target(st, st.tokens[v.position - 1])) return;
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
    // a 200 ohm load"); the capability's own words after it are no name
    // ("match 75 ohm to 50 ohm quarter wave").
    const bool own_trail = std::any_of(b.trail_words.begin(), b.trail_words.end(), [&](const NameWord& w) {
      return std::any_of(w.pieces.begin(), w.pieces.end(),
                         [&](const WeightedWord& piece) { return !st.words.name.contains(piece.word); });
    });
    if (!a.object_of_verb || !b.lead_words.empty() || own_trail || a.position < 1) continue;
    if (is_article(t[a.position - 1]) && a.position < 2) continue;
    const size_t verb = is_article(t[a.position - 1]) ? a.position - 2 : a.position - 1;
    if (!verb_of_action(t, verb) || !verb_names_its_target(st, t[verb])) continue;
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

}  // namespace

void mark_value_units(ReaderState& st) {
  Tokens t = st.tokens;
  st.unit_marks = value_unit_tokens(t);
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind == TokenKind::Number && is_ordinal(t, i)) st.unit_marks[i + 1] = 1;
    // A decibel word right after a number or a list is its unit ("60 dB
    // down 1 dB of ripple": no name of the 1).
    if ((t[i].kind == TokenKind::Number || t[i].kind == TokenKind::Group) && is_decibel_word(t[i + 1]))
      st.unit_marks[i + 1] = 1;
    // A unit after a list ("[15, 20, 12] dB") is the list's.
    if (t[i].kind == TokenKind::Group)
      if (std::optional<UnitAfter> u = read_unit_after(t, i))
        for (size_t k = i + 1; k <= i + u->token_count && k < t.size(); ++k) st.unit_marks[k] = 1;
    // A unit word that is an input's symbol, right before another number,
    // is that symbol ("N 1024 fs 48 kHz": fs, not femtoseconds).
    if (t[i].kind == TokenKind::Number && i + 2 < t.size() && t[i + 2].kind == TokenKind::Number &&
        t[i + 1].kind == TokenKind::Word)
      if (std::optional<UnitAfter> u = read_unit_after(t, i); u && u->token_count == 1)
        for (const InputSpec& in : st.procedure.inputs)
          if (in.symbol == t[i + 1].text) {
            st.unit_marks[i + 1] = 0;
            st.symbol_after.push_back(i);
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
  std::vector<size_t> inputs;  // the open list inputs
  for (size_t q = 0; q < p.inputs.size(); ++q)
    if (is_list_type(p.inputs[q].type) && input_open(st, p.inputs[q])) inputs.push_back(q);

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
        return std::any_of(inputs.begin(), inputs.end(), [&](size_t q) {
          return list_fits(value, p.inputs[q]) && word_match_score(words, st.words.own[q], st.index.word_weights) > 0.0f;
        });
      }();
      if (run.size() < 3 && !named_pair) continue;
      for (size_t q : run) st.used[q] = 1;
      add(pos, run.back(), std::move(value));
      pos = run.back();
    }
  }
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
    if (!f.unit && !f.unknown && !f.rate && !f.ordinal && !symbol_after) {
      f.prefix = read_prefix_after(t, i);
      f.factor = !f.prefix && reads_as_factor(t, i);
    }
    f.percent = i + 1 < n && t[i + 1].text == "%";
    f.skip = f.percent || f.ordinal || f.prefix || f.factor ? 1 : (f.unit ? f.unit->token_count : 0);
    if (f.rate) f.skip = f.rate->token_count;
    if (f.unknown) f.skip = f.unknown->token_count;
    f.plain = !f.rate && !f.unknown && !f.prefix && (!f.unit || f.unit->scale.dim.dimensionless());
    // A decibel word after a plain number ("50 dB", "30 dBi").
    const size_t after = i + f.skip + 1;
    if (f.plain && !f.percent && !f.ordinal && after < n && t[after].kind == TokenKind::Word &&
        t[after].lower.starts_with("db") && t[after].lower.size() <= 4)
      f.decibel = t[after].lower;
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
  std::vector<char> stated(st.procedure.inputs.size(), 0);
  for (const FreeNumber& f : st.nums)
    if (!f.decibel.empty())
      for (size_t q = 0; q < stated.size(); ++q)
        stated[q] = stated[q] || (takes_decibels(st, q, f.decibel) && number_fits(st, f, st.procedure.inputs[q]));
  st.decibels_stated = std::move(stated);
}

}  // namespace qv::ask
