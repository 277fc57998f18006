// The asked quantity of a procedure reading: its target, and the checks
// that note when the question may ask for something this procedure does
// not give.
#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "ask/asked_words.h"
#include "ask/value_names.h"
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

// Does a qualifier of the target tell it from another result of the
// capability? A word tells the target apart when another output has the
// same head word and its meaning lacks that word: "upper" of "upper cutoff
// frequency" beside a "lower cutoff frequency", but not "power" of "power
// level in dBm" beside "power level in dBW".
bool tells_apart(const AskedWords& words, size_t target, std::string_view word) {
  for (size_t o : words.targets[target].same_head)
    if (!words.targets[o].meaning.contains(word)) return true;
  return false;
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
bool writes_term(const AskedWords& words, Tokens tokens, size_t i) {
  if (i == 0 || i + 1 >= tokens.size() || tokens[i].spaced || tokens[i + 1].spaced) return false;
  if (tokens[i - 1].kind != TokenKind::Word || tokens[i + 1].kind != TokenKind::Word) return false;
  const std::string term = tokens[i - 1].lower + "/" + tokens[i + 1].lower;
  return std::any_of(words.lowered_texts.begin(), words.lowered_texts.end(),
                     [&](const std::string& text) { return text.find(term) != std::string::npos; });
}

// Check 3: words of the question that belong to other capabilities.
void other_capability_words(Reading& r, const QuestionIndex& index, const AskedWords& words, Tokens tokens,
                            float rare) {
  if (words.own >= index.capabilities.size()) return;
  const WrittenWords& capability = words.capability;
  const std::vector<char> unit = value_unit_tokens(tokens);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const QuestionToken& t = tokens[i];
    bool letter = false;
    // A unit in capitals ("7 KHZ", "100 MBPS") is no acronym of a capability.
    if (unit[i] || is_ordinal_suffix(tokens, i) || !is_acronym(t, letter) || !letter) continue;
    const std::string w = normalize_word(t.lower);
    // (An input's symbol in capitals, "RL = 100 ohm", is the capability's.)
    if (index.word_weights.count(w) > 0 && !capability.contains(w) && !words.names.contains(w) &&
        !words.forms.contains(w)) {
      r.doubt.push_back(mention_note(w));
      return;
    }
  }
  const WordSet& forms = words.forms;
  const WordSet& stems = words.stems;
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
      if (t.text == "/" && writes_term(words, tokens, i)) continue;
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
    if (has_dash(whole) && capability.writes(whole)) continue;
    for (const std::string& piece : split_text(t.lower, '-')) {
      const std::string w = normalize_word(remove_apostrophes(piece));
      if (is_stop_word(w) || char_count(w) < 2) continue;
      // A word is mentioned in any of its forms: as written, with or without
      // hyphens, inflected ("sampled" for "sampling"), as the symbol of an
      // input or output ("fs") or as the initials of a term ("snr").
      // (And cut short of a word it writes: "min" of "minimum".)
      const bool lacks = !capability.contains(w) && !capability.writes(w) && !forms.contains(w) &&
                         !stems.contains(word_stem(w)) && !word_cut_short_of(capability.words, w);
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
void sibling_capabilities(Reading& r, const AskedWords& words, const WordSet& question_set) {
  for (const SiblingWords& sibling : words.siblings) {
    const bool said = std::any_of(sibling.words.begin(), sibling.words.end(),
                                  [&](const std::string& w) { return question_set.count(w) > 0; });
    if (!said) {
      r.doubt.push_back("the question does not say '" + sibling.words[0] + "', which tells this capability from " +
                        sibling.name);
      return;
    }
  }
}

// The output that the asked words name by its unit: "mW" of "how many mW
// is 7 dBm" names the one output of a power. A unit word is looked up as
// the question writes it ("mW" is no "MW"); nothing when no output, or
// more than one, has that unit's dimension.
std::optional<std::string> output_of_asked_unit(const Model& model, const Procedure& procedure,
                                                const std::vector<std::string>& words, Tokens tokens) {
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

// Check 7: a stated value named as one of the capability's results and as
// none of its inputs ("return loss for VSWR 2" read against the VSWR from
// the reflection coefficient, whose VSWR is a result; "return loss for a
// reflection coefficient of 0.2" read against the reflection coefficient
// from the VSWR). Placed on an input, the reading would take what the
// capability computes for what it is given: the value is left for the form
// with the note that says so, and the reading is not complete. A name that
// is the asked quantity is none ("the alias of 7 kHz").
void unplace_results_given(Reading& r, const AskedWords& words, const Procedure& procedure, Tokens tokens,
                           const AskedPhrase& asked) {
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
  const WordSet& results = words.value_results;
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
  const WordSet& inputs = words.value_inputs;
  auto names_input = [&](const std::vector<std::string>& name) {
    return std::any_of(name.begin(), name.end(), [&](const std::string& w) { return holds_word(inputs, w); });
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
  AskedWords scratch;
  const AskedWords& words = asked_words(index, model, procedure, scratch);
  QuestionAsked asked = procedure_asked_phrase(words.choice, tokens);
  // A word cut short of one the capability's name writes ("freq", "coax")
  // is that word, where it begins one word of the name alone.
  for (std::string& w : asked.phrase.head) {
    if (words.worded.writes(w) || words.worded.contains(normalize_word(w))) continue;
    if (std::optional<std::string> whole = word_cut_short_of(words.worded.words, w)) w = std::move(*whole);
  }
  // 1. Target.
  r.target = read_asked_output(words.choice, procedure, asked, tokens);
  bool unit_named = false;
  if (!r.target) {
    r.target = output_of_asked_unit(model, procedure, asked.phrase.head, tokens);
    unit_named = r.target.has_value();
  }
  const AskedTargetWords* target = nullptr;
  if (!r.target) {
    r.doubt.push_back("the question does not name a result this capability gives");
  } else {
    size_t at = 0;
    for (; at < procedure.outputs.size(); ++at)
      if (procedure.outputs[at].symbol == *r.target) {
        target = &words.targets[at];
        break;
      }
    // 2. A qualifier of the result that the question does not say.
    if (target != nullptr) {
      std::vector<std::string> m = target->qualifiers;
      // A qualifier the question writes with or without hyphens is said
      // ("lowpass" for "low-pass"). A qualifier that the capability's name
      // holds ("filter" and "minimum" of the "minimum filter order" of the
      // "Minimum order of a analog Butterworth filter") is what every
      // reading of the capability asks: unless it tells the target from
      // another output of the same head word, the question need not say
      // it. Capabilities that differ by such a word are told apart by
      // their siblings' check.
      const WordSet joined = joined_question_words(tokens);
      // The initials of the whole meaning written as one word of the
      // question ("VSWR" of "voltage standing wave ratio") say every word.
      if (char_count(target->initials) >= 2 && question_set.contains(target->initials)) m.clear();
      std::erase_if(m, [&](const std::string& w) {
        const std::string n = normalize_word(w);
        if (words.name_words.contains(n) && !tells_apart(words, at, n)) return true;
        if (has_dash(w)) return question_set.contains(joined_word(w)) || joined.contains(joined_word(w));
        return joined.contains(n);
      });
      if (std::optional<std::string> piece = next_unstated_word(m, question_set))
        r.doubt.push_back("the result is the '" + *piece + "' one, which the question does not say");
    }
  }
  // 3. and 4.
  other_capability_words(r, index, words, tokens, rare);
  sibling_capabilities(r, words, question_set);

  // 5. The asked words.
  const AskedPhrase& phrase = asked.phrase;
  unplace_results_given(r, words, procedure, tokens, phrase);
  const std::vector<std::string>& a = phrase.head;
  const std::vector<std::string>& o = phrase.qualifier;
  if (a.empty()) r.doubt.push_back("the question does not say which quantity it asks for");
  WordSet s;
  for (const std::string& w : a) insert_distinctive_word(s, w);
  for (const std::string& w : o) insert_distinctive_word(s, w);

  if (r.target) {
    const size_t c = target != nullptr ? count_shared_words(s, target->with_symbol) : 0;
    r.adjustment = static_cast<float>(c) + (*r.target == procedure.primary ? 1.5f : 0.0f);
    // An input is what is asked only where the asked words name it by its
    // head word or its symbol: "DFT bin value" shares "bin" with the "bin
    // index" but asks for no index.
    auto names_input = [&](size_t q) {
      if (s.contains(words.input_symbols[q])) return true;
      const std::optional<std::string>& head = words.input_heads[q];
      return head && s.contains(*head);
    };
    // (Words the capability's name says as much ask for what it gives:
    // "what impedance does the source see" of the input impedance of a line.)
    const size_t named = std::max(c, count_shared_words(s, words.name_words));
    for (size_t q = 0; q < procedure.inputs.size(); ++q)
      if (names_input(q) && count_shared_words(s, words.choice.inputs[q]) > named) {
        r.doubt.push_back("the asked quantity is the input " + procedure.inputs[q].symbol);
        break;
      }
  }

  // The words of the capability's name, topic and keywords (its meanings
  // write symbols too: "X(f)"), and with them the target's.
  const WrittenWords& worded = words.worded;
  const WrittenWords& known = target != nullptr ? target->known : worded;
  for (const std::string& word : a) {
    const std::string w = normalize_word(word);
    if (is_stop_word(w) || is_generic_asked_word(w)) continue;
    // A short word of the capability's name ("dc" of "DC gain of a digital
    // filter") is a word, not a symbol.
    // A short word that a value is converted to ("in dB") or that names
    // the asked quantity by its unit ("how many mW", "how many dB of SNR")
    // is no symbol either.
    if (char_count(w) < 3 && !worded.writes(w) && !asked.conversion && !unit_named && !is_decibel_text(w)) {
      r.doubt.push_back("the asked quantity is written as the symbol '" + w + "'");
      break;
    }
    // (A word of an input is a word of the capability: "butterworth design
    // order 4" names the order it is given.)
    bool accepted = known.writes(w) || unit_named ||
                    std::any_of(words.choice.inputs.begin(), words.choice.inputs.end(),
                                [&](const WordSet& in) { return in.contains(w); });
    if (!accepted && w.find('-') != std::string::npos) {
      accepted = true;
      for (const std::string& raw : split_text(w, '-')) {
        const std::string piece = normalize_word(raw);
        if (char_count(piece) <= 2 || is_stop_word(piece) || is_generic_asked_word(piece)) continue;
        if (!known.contains(piece)) accepted = false;
      }
    }
    if (!accepted) {
      r.doubt.push_back("the asked '" + w + "' is not a word of this capability");
      break;
    }
  }

  // 6. The words of the "of" phrase.
  if (o.empty()) return;
  const WrittenWords& named = words.named;
  for (const std::string& word : o) {
    // A word the capability writes whole, or without its hyphens, names
    // its pieces too.
    if (has_dash(word) && named.writes(normalize_word(word))) continue;
    for (const std::string& piece : split_text(word, '-')) {
      if (piece.empty()) continue;
      // Compared in normal form, as the capability's words are held:
      // "samples" is the "sample" of "samples of the signal".
      const std::string n = normalize_word(piece);
      if (is_stop_word(piece) || is_generic_asked_word(piece) || is_stop_word(n) || is_generic_asked_word(n)) continue;
      if (!named.writes(n)) {
        r.doubt.push_back("the question asks about a result of '" + piece + "', which this capability does not name");
        return;
      }
    }
  }
}

}  // namespace qv::ask
