// The asked quantity of a procedure reading: its target, and the checks
// that note when the question may ask for something this procedure does
// not give.
#include <algorithm>
#include <array>
#include <unordered_map>

#include <unicode/uchar.h>

#include "ask/value_text.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/text/utf8.h"

namespace qv::ask {

namespace {

constexpr std::array<std::string_view, 30> kArithmeticWords = {
    "divided",  "divide",     "ratio",    "times",    "plus",     "minus",      "multiplied", "multiply",
    "product",  "squared",    "square",   "root",     "twice",    "double",     "triple",     "half",
    "adding",   "add",        "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent",  "percentage", "fraction", "proportion", "total",  "combined"};

bool is_arithmetic_word(std::string_view w) {
  return std::find(kArithmeticWords.begin(), kArithmeticWords.end(), w) != kArithmeticWords.end();
}

// A word of at least two characters, each an upper-case letter or a digit.
bool is_acronym(const QuestionToken& t, bool& has_letter) {
  has_letter = false;
  if (t.kind != TokenKind::Word) return false;
  const std::string& s = t.text;
  size_t count = 0;
  size_t i = 0;
  while (i < s.size()) {
    UChar32 cp;
    i += utf8::next(s, i, cp);
    ++count;
    if (cp >= '0' && cp <= '9') continue;
    if (cp < 0 || !u_isUUppercase(cp)) return false;
    has_letter = true;
  }
  return count >= 2;
}

WordSet text_content_words(std::string_view text) {
  WordSet s;
  for (std::string& w : content_words(text)) s.insert(std::move(w));
  return s;
}

void add_content_words(WordSet& s, std::string_view text) {
  for (std::string& w : content_words(text)) s.insert(std::move(w));
}

// A word written with hyphens as one word: "low-pass" as "lowpass".
std::string joined_word(std::string_view word) {
  std::string w(word);
  std::erase(w, '-');
  return normalize_word(w);
}

bool has_dash(std::string_view w) { return w.find('-') != std::string_view::npos; }

// Does a set of words write the word, as it stands or with its hyphens
// taken out or put in? A question's "low-pass" is a capability's
// "lowpass", and its "lowpass" a capability's "low-pass".
bool writes_word(const WordSet& set, std::string_view w) {
  if (set.contains(w)) return true;
  if (has_dash(w)) return set.contains(joined_word(w));
  for (const std::string& x : set)
    if (has_dash(x) && joined_word(x) == w) return true;
  return false;
}

bool capability_writes(const IndexedCapability& capability, std::string_view w) {
  for (const WordGroup& g : capability.groups)
    if (writes_word(g.words, w)) return true;
  return false;
}

// The normal form of the last asked word of a text ("order" of "minimum
// filter order").
std::optional<std::string> head_of(std::string_view text) {
  const std::vector<QuestionToken> t = tokenize_question(text);
  const std::vector<std::string> head = read_asked_phrase(t, 0, t.size()).head;
  if (head.empty()) return std::nullopt;
  return normalize_word(head.back());
}

// Does a qualifier of the target tell it from another result of the
// capability? Only when another output has the same head word ("upper
// cutoff frequency" and "lower cutoff frequency").
// A word tells the target apart when another output has the same head
// word and its meaning lacks that word: "upper" of "upper cutoff
// frequency" beside a "lower cutoff frequency", but not "power" of "power
// level in dBm" beside "power level in dBW".
bool tells_apart(const Procedure& procedure, const OutputSpec& target, std::string_view word) {
  const std::optional<std::string> head = head_of(target.meaning);
  if (!head) return false;
  for (const OutputSpec& o : procedure.outputs)
    if (&o != &target && head_of(o.meaning) == head && !text_content_words(o.meaning).contains(word)) return true;
  return false;
}

// The stem of a word in another form: "sampled", "sampling" and "sample"
// are "sampl".
std::string word_stem(std::string_view w) {
  std::string s(w);
  if (s.size() > 5 && s.ends_with("ing")) s.resize(s.size() - 3);
  else if (s.size() > 4 && s.ends_with("ed")) s.resize(s.size() - 2);
  if (s.size() > 3 && s.ends_with('e')) s.pop_back();
  return s;
}

// The initials of the words that name a text's head ("snr" of
// "signal-to-noise ratio in dB", "vswr" of "voltage standing wave
// ratio"): the capability writes its terms so.
std::optional<std::string> initials_of(std::string_view text) {
  const std::vector<QuestionToken> t = tokenize_question(text);
  std::string out;
  for (const std::string& w : read_asked_phrase(t, 0, t.size()).head)
    for (const std::string& piece : split_text(w, '-'))
      if (!piece.empty() && !is_stop_word(piece)) out += piece.substr(0, 1);
  if (char_count(out) < 2) return std::nullopt;
  return out;
}

// The words of the other names the capability gives its inputs ("corner",
// "tone", "nfs").
WordSet procedure_name_words(const Procedure& procedure) {
  WordSet out;
  for (const InputSpec& in : procedure.inputs) {
    const WordSet names = input_name_words(in);
    out.insert(names.begin(), names.end());
  }
  return out;
}

// The words a capability writes in other forms: the symbols of its inputs
// and outputs ("fs"), the initials of its name and of its results'
// meanings ("snr"), besides the other names of its inputs (names).
WordSet written_forms(const Procedure& procedure, WordSet names) {
  WordSet out = std::move(names);
  for (const InputSpec& in : procedure.inputs) out.insert(normalize_word(lower_text(in.symbol)));
  for (const OutputSpec& o : procedure.outputs) {
    out.insert(normalize_word(lower_text(o.symbol)));
    if (std::optional<std::string> i = initials_of(o.meaning)) out.insert(std::move(*i));
  }
  if (std::optional<std::string> i = initials_of(procedure.name)) out.insert(std::move(*i));
  return out;
}

// The hyphenated words of the question written as one word ("low-pass"
// gives "lowpass").
WordSet joined_question_words(Tokens tokens) {
  WordSet out;
  for (const QuestionToken& t : tokens)
    if (t.kind == TokenKind::Word && has_dash(t.lower)) out.insert(joined_word(remove_apostrophes(t.lower)));
  return out;
}

std::string mention_note(std::string_view w) {
  return "the question asks about '" + std::string(w) + "', which this capability does not mention";
}

// The "/" at i joins two words into a term the capability writes in its
// name or a meaning ("Eb/N0", "P2/P1"): it names that, and asks nothing.
bool writes_term(const Procedure& procedure, Tokens tokens, size_t i) {
  if (i == 0 || i + 1 >= tokens.size() || tokens[i].spaced || tokens[i + 1].spaced) return false;
  if (tokens[i - 1].kind != TokenKind::Word || tokens[i + 1].kind != TokenKind::Word) return false;
  const std::string term = tokens[i - 1].lower + "/" + tokens[i + 1].lower;
  auto writes = [&](std::string_view text) { return lower_text(text).find(term) != std::string::npos; };
  if (writes(procedure.name)) return true;
  for (const InputSpec& in : procedure.inputs) {
    if (writes(in.meaning)) return true;
    for (const std::string& phrase : in.words)
      if (writes(phrase)) return true;
  }
  for (const OutputSpec& out : procedure.outputs)
    if (writes(out.meaning)) return true;
  return false;
}

// Check 3: words of the question that belong to other capabilities.
void other_capability_words(Reading& r, const QuestionIndex& index, const Procedure& procedure, Tokens tokens,
                            float rare) {
  size_t own = index.capabilities.size();
  for (size_t i = 0; i < index.capabilities.size(); ++i)
    if (index.capabilities[i].key == procedure.key) {
      own = i;
      break;
    }
  if (own == index.capabilities.size()) return;
  const std::vector<char> unit = value_unit_tokens(tokens);
  const WordSet names = procedure_name_words(procedure);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const QuestionToken& t = tokens[i];
    bool letter = false;
    // A unit in capitals ("7 KHZ", "100 MBPS") is no acronym of a capability.
    if (unit[i] || is_ordinal_suffix(tokens, i) || !is_acronym(t, letter) || !letter) continue;
    const std::string w = normalize_word(t.lower);
    if (index.word_weights.count(w) > 0 && !capability_has_word(index.capabilities, own, w) && !names.contains(w)) {
      r.doubt.push_back(mention_note(w));
      return;
    }
  }
  const WordSet forms = written_forms(procedure, names);
  WordSet stems;
  for (const WordGroup& g : index.capabilities[own].groups)
    for (const std::string& w : g.words) stems.insert(word_stem(w));
  const VerbSpan span = last_question_verb(tokens);
  std::vector<char> formula;  // looked for at the first mark
  for (size_t i = span.start; i < span.end && i < tokens.size(); ++i) {
    const QuestionToken& t = tokens[i];
    // "/" and "second" of "20 Mbit/s" or "bits per second", and the "nd" of
    // "2nd", ask nothing.
    if (unit[i] || is_ordinal_suffix(tokens, i)) continue;
    if (t.kind == TokenKind::Mark) {
      // Nor do the marks of a formula ("1/(1 + a1 z^-1)").
      if (formula.empty()) formula = name_digits(tokens).formula;
      if (formula[i]) continue;
      if (t.text == "/" && writes_term(procedure, tokens, i)) continue;
      if (t.text == "/" || t.text == "+" || t.text == "*" || t.text == "|") {
        r.doubt.push_back(mention_note(t.text));
        return;
      }
      continue;
    }
    if (t.kind != TokenKind::Word) continue;
    bool letter = false;
    const bool acronym = is_acronym(t, letter);
    // A word the capability writes whole or without its hyphens
    // ("low-pass" for "lowpass") is mentioned, and so are its pieces.
    const std::string whole = normalize_word(remove_apostrophes(t.lower));
    if (has_dash(whole) && capability_writes(index.capabilities[own], whole)) continue;
    for (const std::string& piece : split_text(t.lower, '-')) {
      const std::string w = normalize_word(remove_apostrophes(piece));
      if (is_stop_word(w) || char_count(w) < 2) continue;
      // A word is mentioned in any of its forms: as written, with or without
      // hyphens, inflected ("sampled" for "sampling"), as the symbol of an
      // input or output ("fs") or as the initials of a term ("snr").
      const bool lacks = !capability_has_word(index.capabilities, own, w) &&
                         !capability_writes(index.capabilities[own], w) && !forms.contains(w) &&
                         !stems.contains(word_stem(w));
      bool note = false;
      if (acronym || is_arithmetic_word(w)) {
        note = lacks;
      } else {
        auto it = index.word_weights.find(w);
        note = it != index.word_weights.end() && it->second >= rare && lacks;
      }
      if (note) {
        r.doubt.push_back(mention_note(w));
        return;
      }
    }
  }
}

// Check 4: a sibling with the same inputs whose name differs by words the
// question does not say.
void sibling_capabilities(Reading& r, const QuestionIndex& index, const Model& model, const Procedure& procedure,
                          const WordSet& question_set) {
  std::vector<std::string> keys;
  auto add_keys = [&](const InputSignature& sig) {
    auto it = index.signatures.find(sig);
    if (it == index.signatures.end()) return;
    for (const std::string& k : it->second)
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  };
  InputSignature all = input_signature(procedure.inputs, false);
  all.emplace_back("*", "all");
  add_keys(all);
  add_keys(input_signature(procedure.inputs, true));
  if (keys.size() < 2) return;
  const WordSet own = distinctive_words(procedure.name);
  size_t looked = 0;
  for (const std::string& k : keys) {
    if (k == procedure.key) continue;
    if (looked++ >= 64) break;
    const Procedure* sibling = model.find_procedure(k);
    if (sibling == nullptr) continue;
    const WordSet theirs = distinctive_words(sibling->name);
    std::vector<std::string> d;
    for (const std::string& w : own)
      if (theirs.count(w) == 0) d.push_back(w);
    if (d.empty()) continue;
    std::sort(d.begin(), d.end());
    const bool said = std::any_of(d.begin(), d.end(), [&](const std::string& w) { return question_set.count(w) > 0; });
    if (!said) {
      r.doubt.push_back("the question does not say '" + d[0] + "', which tells this capability from " + sibling->name);
      return;
    }
  }
}

// The output that the asked words name by its unit: "mW" of "how many mW
// is 7 dBm" names the one output of a power. A unit word is looked up as
// the question writes it ("mW" is no "MW"); nothing when no output, or
// more than one, has that unit's dimension.
std::optional<std::string> output_of_asked_unit(const Model& model, const Procedure& procedure, Tokens tokens) {
  const std::vector<std::string> words = procedure_asked_phrase(procedure, tokens).phrase.head;
  for (const std::string& w : words) {
    std::optional<Dim> dim;
    for (const QuestionToken& t : tokens) {
      if (t.kind != TokenKind::Word || t.lower != w) continue;
      std::string text = t.text;
      if (std::optional<std::string> spelled = unit_word_spelling(text)) text = std::move(*spelled);
      UnitReading u = read_unit(text);
      if (u.ok()) dim = u.value().dim;
      break;
    }
    if (!dim || dim->dimensionless()) continue;
    const OutputSpec* found = nullptr;
    size_t count = 0;
    for (const OutputSpec& o : procedure.outputs) {
      auto k = model.kinds.find(o.kind);
      if (k == model.kinds.end() || !(k->second.dim == *dim)) continue;
      if (count++ == 0) found = &o;
    }
    if (count == 1) return found->symbol;
  }
  return std::nullopt;
}

// The words that name the number at p from right before it, nearest
// first: across "=", "of" or "is" ("a VSWR of 2", "VSWR = 2", "the VSWR is
// 2", "VSWR 2"), up to three words that are no stop words. None where they
// follow another value, whose unit or words they may be ("10 dB SNR
// 20 MHz"), or stand before ":", which may end a heading ("reflection
// coefficient and VSWR: 300 ohm termination").
std::vector<std::string> name_right_before(Tokens t, size_t p) {
  size_t k = p;
  if (k > 0 && t[k - 1].kind == TokenKind::Mark && t[k - 1].text == "=") --k;
  else if (k > 0 && t[k - 1].kind == TokenKind::Word && (t[k - 1].lower == "of" || t[k - 1].lower == "is")) --k;
  std::vector<std::string> out;
  while (k > 0 && out.size() < 3 && t[k - 1].kind == TokenKind::Word) {
    std::string w = normalize_word(remove_apostrophes(t[k - 1].lower));
    if (is_stop_word(w)) break;
    out.push_back(std::move(w));
    --k;
  }
  if (k > 0 && (t[k - 1].kind == TokenKind::Number || t[k - 1].kind == TokenKind::Group)) out.clear();
  return out;
}

// The words right after the number at p and its unit, nearest first: up to
// two words that are no stop words ("bit converter" of "8 bit converter").
std::vector<std::string> name_right_after(Tokens t, size_t p) {
  size_t k = p + 1;
  if (const std::optional<UnitAfter> u = read_unit_after(t, p)) k += u->token_count;
  std::vector<std::string> out;
  for (; k < t.size() && out.size() < 2 && t[k].kind == TokenKind::Word; ++k) {
    std::string w = normalize_word(remove_apostrophes(t[k].lower));
    if (is_stop_word(w)) break;
    out.push_back(std::move(w));
  }
  return out;
}

// Does the set hold the word, or one of its hyphenated pieces?
bool holds_word(const WordSet& set, const std::string& w) {
  if (set.contains(w)) return true;
  if (!has_dash(w)) return false;
  for (const std::string& piece : split_text(w, '-'))
    if (!piece.empty() && !is_stop_word(piece) && set.contains(normalize_word(piece))) return true;
  return false;
}

// The placed value read from the number at p: a number equal to it, or a
// text that writes it with its unit ("2 kHz").
const GivenInput* value_of_number(const Reading& r, const QuestionToken& number) {
  for (const GivenInput& g : r.values) {
    const InputValue& v = g.value;
    if ((v.is_number() && v.as_number() == number.number) ||
        (v.is_integer() && static_cast<double>(v.as_integer()) == number.number) ||
        (v.is_text() && v.as_text().starts_with(number.text + " ")))
      return &g;
  }
  return nullptr;
}

// The words that name a procedure's results (its outputs' words, symbols
// and initials, and the side its name converts to) and those that name its
// inputs (their words, symbols and initials). They do not depend on the
// question: each thread keeps those it has built, by the texts they are
// built from, for at most 256 procedures.
struct ValueNameWords {
  WordSet results;
  WordSet inputs;
};

const ValueNameWords& value_name_words(const Procedure& procedure) {
  std::string key = procedure.name;
  for (const OutputSpec& o : procedure.outputs) key.append("\x1f").append(o.symbol).append("\x1e").append(o.meaning);
  key.append("\x1d");
  for (const InputSpec& in : procedure.inputs) key.append("\x1f").append(in.symbol).append("\x1e").append(in.meaning);
  thread_local std::unordered_map<std::string, ValueNameWords> built;
  if (auto it = built.find(key); it != built.end()) return it->second;
  if (built.size() >= 256) built.clear();
  ValueNameWords w;
  for (const OutputSpec& o : procedure.outputs) {
    const WordSet words = output_words(o, true);
    w.results.insert(words.begin(), words.end());
    if (std::optional<std::string> i = initials_of(o.meaning)) w.results.insert(std::move(*i));
  }
  // What a conversion's name converts to: "reflection coefficient" of the
  // "Reflection coefficient and return loss from the VSWR".
  if (const NameSides sides = name_sides(procedure.name); sides.found)
    for (const std::string& x : sides.asked)
      if (!sides.given.contains(x)) w.results.insert(x);
  for (const InputSpec& in : procedure.inputs) {
    const WordSet words = input_words(in);
    w.inputs.insert(words.begin(), words.end());
    w.inputs.insert(normalize_word(lower_text(in.symbol)));
    if (std::optional<std::string> i = initials_of(in.meaning)) w.inputs.insert(std::move(*i));
  }
  return built.emplace(std::move(key), std::move(w)).first->second;
}

// Check 7: a stated value named as one of the capability's results and as
// none of its inputs ("return loss for VSWR 2" read against the VSWR from
// the reflection coefficient, whose VSWR is a result; "return loss for a
// reflection coefficient of 0.2" read against the reflection coefficient
// from the VSWR). Placed on an input, the reading would take what the
// capability computes for what it is given: the value is left for the form
// with the note that says so, and the reading is not complete. A name that
// is the asked quantity is none ("the alias of 7 kHz").
void unplace_results_given(Reading& r, const Procedure& procedure, Tokens tokens, const AskedPhrase& asked) {
  // The placed values written with words right before them; most readings
  // have none to look at further.
  struct Named {
    size_t position;
    std::vector<std::string> name;
  };
  std::vector<Named> named;
  for (size_t p = 0; p < tokens.size() && !r.values.empty(); ++p) {
    if (tokens[p].kind != TokenKind::Number || value_of_number(r, tokens[p]) == nullptr) continue;
    std::vector<std::string> name = name_right_before(tokens, p);
    if (name.empty()) continue;
    // The number must say which value it is: no other number is written so.
    const bool alone = std::none_of(tokens.begin(), tokens.end(), [&](const QuestionToken& o) {
      return &o != &tokens[p] && o.kind == TokenKind::Number && o.number == tokens[p].number;
    });
    if (alone) named.push_back({p, std::move(name)});
  }
  if (named.empty()) return;
  // Every word of the name is a result's and none is asked.
  const ValueNameWords& words = value_name_words(procedure);
  const WordSet& results = words.results;
  WordSet asked_words;
  for (const std::string& w : asked_word_forms(asked.head)) asked_words.insert(w);
  std::erase_if(named, [&](const Named& v) {
    return !std::all_of(v.name.begin(), v.name.end(), [&](const std::string& w) { return holds_word(results, w); }) ||
           std::any_of(v.name.begin(), v.name.end(), [&](const std::string& w) { return asked_words.contains(w); });
  });
  if (named.empty()) return;
  // No word of the name, and none right after the value, names an input
  // ("an ideal 8 bit converter": "ideal" qualifies the result, "bit" names
  // the value).
  const WordSet& inputs = words.inputs;
  auto names_input = [&](const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return holds_word(inputs, w); });
  };
  for (const Named& v : named) {
    if (names_input(v.name) || names_input(name_right_after(tokens, v.position))) continue;
    const GivenInput* placed = value_of_number(r, tokens[v.position]);
    if (placed == nullptr) continue;
    const std::string symbol = placed->name;
    r.doubt.push_back("the words before " + tokens[v.position].text + " describe a result, not " + symbol);
    r.unread += 1;
    std::erase_if(r.values, [&](const GivenInput& g) { return g.name == symbol; });
    // The needs stay in declared order.
    std::vector<std::string> needs;
    for (const InputSpec& in : procedure.inputs)
      if (in.required && (in.symbol == symbol || std::find(r.needs.begin(), r.needs.end(), in.symbol) != r.needs.end()))
        needs.push_back(in.symbol);
    r.needs = std::move(needs);
  }
}

}  // namespace

void read_asked_quantity(Reading& r, const QuestionIndex& index, const Model& model, const Procedure& procedure,
                         Tokens tokens, const WordSet& question_set, float rare) {
  // 1. Target.
  r.target = read_asked_output(procedure, tokens);
  bool unit_named = false;
  if (!r.target) {
    r.target = output_of_asked_unit(model, procedure, tokens);
    unit_named = r.target.has_value();
  }
  const OutputSpec* target = nullptr;
  if (!r.target) {
    r.doubt.push_back("the question does not name a result this capability gives");
  } else {
    for (const OutputSpec& o : procedure.outputs)
      if (o.symbol == *r.target) {
        target = &o;
        break;
      }
    // 2. A qualifier of the result that the question does not say.
    if (target != nullptr) {
      const std::vector<QuestionToken> mt = tokenize_question(target->meaning);
      std::vector<std::string> m = read_asked_phrase(mt, 0, mt.size()).head;
      if (!m.empty()) m.pop_back();
      // A qualifier the question writes with or without hyphens is said
      // ("lowpass" for "low-pass"). A qualifier that the capability's name
      // holds ("filter" and "minimum" of the "minimum filter order" of the
      // "Minimum order of a analog Butterworth filter") is what every
      // reading of the capability asks: unless it tells the target from
      // another output of the same head word, the question need not say
      // it. Capabilities that differ by such a word are told apart by
      // their siblings' check.
      const WordSet joined = joined_question_words(tokens);
      const WordSet name_words = text_content_words(procedure.name);
      // The initials of the whole meaning written as one word of the
      // question ("VSWR" of "voltage standing wave ratio") say every word.
      std::string initials;
      for (const std::string& w : content_words(target->meaning)) {
        if (has_dash(w)) continue;
        initials += w.substr(0, 1);
      }
      if (char_count(initials) >= 2 && question_set.contains(initials)) m.clear();
      std::erase_if(m, [&](const std::string& w) {
        const std::string n = normalize_word(w);
        if (name_words.contains(n) && !tells_apart(procedure, *target, n)) return true;
        if (has_dash(w)) return question_set.contains(joined_word(w)) || joined.contains(joined_word(w));
        return joined.contains(n);
      });
      if (std::optional<std::string> piece = next_unstated_word(m, question_set))
        r.doubt.push_back("the result is the '" + *piece + "' one, which the question does not say");
    }
  }
  // 3. and 4.
  other_capability_words(r, index, procedure, tokens, rare);
  sibling_capabilities(r, index, model, procedure, question_set);

  // 5. The asked words.
  const QuestionAsked asked = procedure_asked_phrase(procedure, tokens);
  const AskedPhrase& phrase = asked.phrase;
  unplace_results_given(r, procedure, tokens, phrase);
  const std::vector<std::string>& a = phrase.head;
  const std::vector<std::string>& o = phrase.qualifier;
  if (a.empty()) r.doubt.push_back("the question does not say which quantity it asks for");
  WordSet s;
  for (const std::string& w : a) insert_distinctive_word(s, w);
  for (const std::string& w : o) insert_distinctive_word(s, w);

  WordSet t_words;
  if (target != nullptr) {
    t_words = text_content_words(target->meaning);
    t_words.insert(normalize_word(lower_text(target->symbol)));
  }
  if (r.target) {
    const size_t c = count_shared_words(s, t_words);
    r.adjustment = static_cast<float>(c) + (*r.target == procedure.primary ? 1.5f : 0.0f);
    // An input is what is asked only where the asked words name it by its
    // head word or its symbol: "DFT bin value" shares "bin" with the "bin
    // index" but asks for no index.
    auto names_input = [&](const InputSpec& in) {
      if (s.contains(normalize_word(lower_text(in.symbol)))) return true;
      const std::optional<std::string> head = head_of(in.meaning);
      return head && s.contains(*head);
    };
    for (const InputSpec& in : procedure.inputs)
      if (names_input(in) && count_shared_words(s, input_words(in)) > c) {
        r.doubt.push_back("the asked quantity is the input " + in.symbol);
        break;
      }
  }

  WordSet known = text_content_words(procedure.name);
  add_content_words(known, procedure.topic);
  for (const std::string& k : procedure.keywords) add_content_words(known, k);
  // The initials of its terms are words of the capability ("SNR").
  if (std::optional<std::string> i = initials_of(procedure.name)) known.insert(std::move(*i));
  for (const OutputSpec& o : procedure.outputs)
    if (std::optional<std::string> i = initials_of(o.meaning)) known.insert(std::move(*i));
  // The words of the capability's name, topic and keywords: its meanings
  // write symbols too ("X(f)").
  const WordSet worded = known;
  if (target != nullptr) add_content_words(known, target->meaning);
  if (target != nullptr) {
    const std::string sym = lower_text(target->symbol);
    for (const std::string& piece : split_text(sym, '_'))
      if (!piece.empty()) known.insert(normalize_word(piece));
    known.insert(normalize_word(sym));
  }
  for (const std::string& word : a) {
    const std::string w = normalize_word(word);
    if (is_stop_word(w) || is_generic_asked_word(w)) continue;
    // A short word of the capability's name ("dc" of "DC gain of a digital
    // filter") is a word, not a symbol.
    // A short word that a value is converted to ("in dB") or that names
    // the asked quantity by its unit ("how many mW") is no symbol either.
    if (char_count(w) < 3 && !writes_word(worded, w) && !asked.conversion && !unit_named) {
      r.doubt.push_back("the asked quantity is written as the symbol '" + w + "'");
      break;
    }
    bool accepted = writes_word(known, w) || unit_named;
    if (!accepted && w.find('-') != std::string::npos) {
      accepted = true;
      for (const std::string& raw : split_text(w, '-')) {
        const std::string piece = normalize_word(raw);
        if (char_count(piece) <= 2 || is_stop_word(piece) || is_generic_asked_word(piece)) continue;
        if (known.count(piece) == 0) accepted = false;
      }
    }
    if (!accepted) {
      r.doubt.push_back("the asked '" + w + "' is not a word of this capability");
      break;
    }
  }

  // 6. The words of the "of" phrase.
  if (o.empty()) return;
  WordSet named = text_content_words(procedure.name);
  for (const OutputSpec& out : procedure.outputs) {
    add_content_words(named, out.meaning);
    named.insert(normalize_word(lower_text(out.symbol)));
  }
  for (const InputSpec& in : procedure.inputs) {
    add_content_words(named, in.meaning);
    const WordSet names = input_name_words(in);
    named.insert(names.begin(), names.end());
  }
  for (const std::string& k : procedure.keywords) add_content_words(named, k);
  for (const std::string& word : o) {
    // A word the capability writes whole, or without its hyphens, names
    // its pieces too.
    if (has_dash(word) && writes_word(named, normalize_word(word))) continue;
    for (const std::string& piece : split_text(word, '-')) {
      if (piece.empty()) continue;
      // Compared in normal form, as the capability's words are held:
      // "samples" is the "sample" of "samples of the signal".
      const std::string n = normalize_word(piece);
      if (is_stop_word(piece) || is_generic_asked_word(piece) || is_stop_word(n) || is_generic_asked_word(n)) continue;
      if (!writes_word(named, n)) {
        r.doubt.push_back("the question asks about a result of '" + piece + "', which this capability does not name");
        return;
      }
    }
  }
}

}  // namespace qv::ask
