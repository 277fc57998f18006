// The words of each procedure that the reading of the asked quantity
// compares a question's asked words with (see asked_words.h).
#include "ask/asked_words.h"

#include <algorithm>

namespace qv::ask {

namespace {

// The initials of the words that name a text's head ("snr" of
// "signal-to-noise ratio in dB", "vswr" of "voltage standing wave
// ratio"): the capability writes its terms so.
std::optional<std::string> initials_of(std::string_view text) {
  // The pieces come from the phrase head's hyphen-split words, stop words dropped:
  // "signal-to-noise ratio" leaves signal, noise and ratio, and so "snr".
  const std::vector<QuestionToken> t = tokenize_question(text);
  std::string out;
  for (const std::string& w : read_asked_phrase(t, 0, t.size()).head)
    for (const std::string& piece : split_text(w, '-'))
      if (!piece.empty() && !is_stop_word(piece)) out += piece.substr(0, 1);
  // A single letter is too short to stand as an abbreviation, and an empty head ends here too, so
  // callers insert a value only when there is one.
  if (char_count(out) < 2) return std::nullopt;
  return out;
}

WordSet content_word_set(std::string_view text) {
  WordSet s;
  for (std::string& w : content_words(text)) s.insert(std::move(w));
  return s;
}

// The words a capability writes in other forms: the symbols of its inputs
// and outputs ("fs"), the initials of its name and of its results'
// meanings ("snr"), besides the other names of its inputs (names).
WordSet written_forms(const Procedure& procedure, WordSet names) {
  // The set arrives by value: the caller's own set of input names stays as it was while the
  // symbols and initials are added here.
  WordSet out = std::move(names);
  for (const InputSpec& in : procedure.inputs) out.insert(normalize_word(lower_text(in.symbol)));
  for (const OutputSpec& o : procedure.outputs) {
    out.insert(normalize_word(lower_text(o.symbol)));
    if (std::optional<std::string> i = initials_of(o.meaning)) out.insert(std::move(*i));
  }
  if (std::optional<std::string> i = initials_of(procedure.name)) out.insert(std::move(*i));
  return out;
}

// The capabilities with the same inputs as the procedure (at most 64 looked
// at), each with the words of its name that tell it apart.
std::vector<SiblingWords> sibling_words(const Procedure& procedure, const QuestionIndex& index, const Model& model) {
  std::vector<SiblingWords> out;
  std::vector<std::string> keys;
  // The two signatures can list the same key, so a key is added only once; the order of first
  // finding is kept, which decides who falls within the limit below.
  auto add_keys = [&](const InputSignature& sig) {
    auto it = index.signatures.find(sig);
    if (it == index.signatures.end()) return;
    for (const std::string& k : it->second)
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  };
  InputSignature all = input_signature(procedure.inputs, false);
  // The extra pair keeps this signature from equalling the one looked up next, even where both
  // list the same inputs.
  all.emplace_back("*", "all");
  add_keys(all);
  add_keys(input_signature(procedure.inputs, true));
  // One key or none is taken to mean that no sibling exists.
  if (keys.size() < 2) return out;
  const WordSet own = distinctive_words(procedure.name);
  size_t looked = 0;
  for (const std::string& k : keys) {
    if (k == procedure.key) continue;
    // The procedure itself is not counted, but a key the model does not find, or one whose name
    // gives no distinguishing word, still uses up one of the 64.
    if (looked++ >= 64) break;
    const Procedure* sibling = model.find_procedure(k);
    if (sibling == nullptr) continue;
    const WordSet theirs = distinctive_words(sibling->name);
    std::vector<std::string> d;
    // The difference runs one way: with own words {a, b} and the sibling's {b, c}, only a is kept.
    // The words stored are therefore this procedure's, while the name stored beside them is the
    // sibling's.
    for (const std::string& w : own)
      if (theirs.count(w) == 0) d.push_back(w);
    // Without a word of its own against this sibling there is nothing a question could say to tell
    // the two apart, so no entry is made.
    if (d.empty()) continue;
    // Sorting frees the result from the iteration order of the set.
    std::sort(d.begin(), d.end());
    out.push_back({std::move(d), sibling->name});
  }
  return out;
}

}  // namespace

std::string joined_word(std::string_view word) {
  std::string w(word);
  // The hyphens go first, so that the normal form is taken of the whole joined word and not of its
  // parts.
  std::erase(w, '-');
  return normalize_word(w);
}

std::string word_stem(std::string_view w) {
  std::string s(w);
  // The length bound keeps short words such as "using" whole. "rating" loses its ending and gives
  // "rat", and "rate" gives the same through the final e rule below.
  if (s.size() > 5 && s.ends_with("ing")) s.resize(s.size() - 3);
  else if (is_participle(s)) s.resize(s.size() - 2);
  // This runs after either cut as well as on an uncut word, and leaves words of three letters or
  // fewer alone, so "use" stays "use".
  if (s.size() > 3 && s.ends_with('e')) s.pop_back();
  return s;
}

void WrittenWords::insert(std::string word) {
  // The joined form must be taken before the word is moved into the set on the next line.
  if (has_dash(word)) joined.insert(joined_word(word));
  words.insert(std::move(word));
}

void WrittenWords::add_content_words(std::string_view text) {
  for (std::string& w : content_words(text)) insert(std::move(w));
}

bool WrittenWords::writes(std::string_view word) const {
  if (words.contains(word)) return true;
  // A hyphenated word is looked for joined among the words as written, never among the joined
  // ones. Two words hyphenated at different places, "low-pass-filter" and "lowpass-filter",
  // therefore do not match each other.
  if (has_dash(word)) return words.contains(joined_word(word));
  return joined.contains(word);
}

std::optional<std::string> head_of(std::string_view text) {
  const std::vector<QuestionToken> t = tokenize_question(text);
  const AskedPhrase phrase = read_asked_phrase(t, 0, t.size());
  if (phrase.head.empty()) return std::nullopt;
  return normalize_word(phrase.head.back());
}

AskedOutputWords build_asked_output_words(const Procedure& procedure) {
  // The output vectors grow together, one entry per output even when a head is missing, so one
  // position serves them all; the targets built later rely on this.
  AskedOutputWords out;
  out.sides = name_sides(procedure.name);
  out.name_head = head_of(procedure.name);
  for (const InputSpec& in : procedure.inputs) out.inputs.push_back(input_words(in));
  for (const OutputSpec& o : procedure.outputs) {
    out.outputs.push_back(output_words(o, true));
    out.output_sentences.push_back(output_words(o, false));
    out.output_heads.push_back(head_of(o.meaning));
    std::vector<std::string> pieces;
    for (const std::string& piece : split_text(lower_text(o.symbol), '_')) pieces.push_back(normalize_word(piece));
    out.output_symbol_pieces.push_back(std::move(pieces));
    out.output_symbols.push_back(o.symbol);
  }
  return out;
}

std::vector<size_t> outputs_naming_word(const AskedOutputWords& words, std::string_view word) {
  std::vector<size_t> out;
  for (size_t i = 0; i < words.output_heads.size(); ++i) {
    // The word is compared as given, so it must already be in normal form. A match on the head
    // skips the pieces, and the first matching piece ends the search, so each position appears
    // once, in ascending order.
    if (words.output_heads[i] && *words.output_heads[i] == word) {
      out.push_back(i);
      continue;
    }
    for (const std::string& piece : words.output_symbol_pieces[i]) {
      if (piece == word) {
        out.push_back(i);
        break;
      }
    }
  }
  return out;
}

AskedWords build_asked_words(const Procedure& procedure, const QuestionIndex& index, const Model& model) {
  AskedWords out;
  // This comes first because the value words and the targets below read its sides, heads and word
  // sets.
  out.choice = build_asked_output_words(procedure);
  // The capability count stands for "not found"; the group loop is then skipped, and the
  // capability words and stems stay empty.
  out.own = index.capabilities.size();
  for (size_t i = 0; i < index.capabilities.size(); ++i)
    if (index.capabilities[i].key == procedure.key) {
      out.own = i;
      break;
    }
  if (out.own < index.capabilities.size())
    for (const WordGroup& g : index.capabilities[out.own].groups)
      for (const std::string& w : g.words) {
        out.capability.insert(w);
        out.stems.insert(word_stem(w));
      }
  for (const InputSpec& in : procedure.inputs) {
    const WordSet names = input_name_words(in);
    out.names.insert(names.begin(), names.end());
  }
  // The input names must be complete by now, since the forms start from a copy of them.
  out.forms = written_forms(procedure, out.names);
  out.lowered_texts.push_back(lower_text(procedure.name));
  for (const InputSpec& in : procedure.inputs) {
    out.lowered_texts.push_back(lower_text(in.meaning));
    for (const std::string& phrase : in.words) out.lowered_texts.push_back(lower_text(phrase));
  }
  for (const OutputSpec& o : procedure.outputs) out.lowered_texts.push_back(lower_text(o.meaning));
  out.siblings = sibling_words(procedure, index, model);

  out.name_words = content_word_set(procedure.name);
  for (const std::string& w : out.name_words) out.worded.insert(w);
  out.worded.add_content_words(procedure.topic);
  for (const std::string& k : procedure.keywords) out.worded.add_content_words(k);
  if (std::optional<std::string> i = initials_of(procedure.name)) out.worded.insert(std::move(*i));
  for (const OutputSpec& o : procedure.outputs)
    if (std::optional<std::string> i = initials_of(o.meaning)) out.worded.insert(std::move(*i));

  for (const std::string& w : out.name_words) out.named.insert(w);
  for (const OutputSpec& o : procedure.outputs) {
    out.named.add_content_words(o.meaning);
    out.named.insert(normalize_word(lower_text(o.symbol)));
  }
  for (const InputSpec& in : procedure.inputs) {
    out.named.add_content_words(in.meaning);
    for (const std::string& w : input_name_words(in)) out.named.insert(w);
  }
  for (const std::string& k : procedure.keywords) out.named.add_content_words(k);

  for (size_t i = 0; i < procedure.outputs.size(); ++i) {
    const OutputSpec& o = procedure.outputs[i];
    // These words already include the pieces of the symbol; the initials are added on top. Of a
    // conversion's name, words found on both sides are left out below, as they cannot tell result
    // from input.
    out.value_results.insert(out.choice.outputs[i].begin(), out.choice.outputs[i].end());
    if (std::optional<std::string> initials = initials_of(o.meaning)) out.value_results.insert(std::move(*initials));
  }
  // What a conversion's name converts to: "reflection coefficient" of the
  // "Reflection coefficient and return loss from the VSWR".
  if (out.choice.sides.found)
    for (const std::string& x : out.choice.sides.asked)
      if (!out.choice.sides.given.contains(x)) out.value_results.insert(x);
  for (size_t q = 0; q < procedure.inputs.size(); ++q) {
    const InputSpec& in = procedure.inputs[q];
    out.value_inputs.insert(out.choice.inputs[q].begin(), out.choice.inputs[q].end());
    out.value_inputs.insert(normalize_word(lower_text(in.symbol)));
    if (std::optional<std::string> initials = initials_of(in.meaning)) out.value_inputs.insert(std::move(*initials));
  }

  const size_t n = procedure.outputs.size();
  for (size_t i = 0; i < n; ++i) {
    const OutputSpec& o = procedure.outputs[i];
    AskedTargetWords t;
    const std::vector<QuestionToken> mt = tokenize_question(o.meaning);
    t.qualifiers = read_asked_phrase(mt, 0, mt.size()).head;
    // The last word is the head, not a qualifier: "minimum filter order" leaves minimum and
    // filter. The check guards against popping an empty list.
    if (!t.qualifiers.empty()) t.qualifiers.pop_back();
    for (const std::string& w : content_words(o.meaning)) {
      // Unlike initials_of, this passes over a hyphenated word whole and sets no least length.
      if (has_dash(w)) continue;
      t.initials += w.substr(0, 1);
    }
    const std::optional<std::string>& head = out.choice.output_heads[i];
    // Two missing heads would compare equal, so without this check all results lacking a head
    // would count as sharing one.
    if (head)
      for (size_t j = 0; j < n; ++j)
        if (j != i && out.choice.output_heads[j] == head) t.same_head.push_back(j);
    t.meaning = content_word_set(o.meaning);
    t.with_symbol = t.meaning;
    const std::string symbol = lower_text(o.symbol);
    t.with_symbol.insert(normalize_word(symbol));
    // Each target extends its own copy, so the shared set must be finished before this loop and is
    // not changed by it.
    t.known = out.worded;
    t.known.add_content_words(o.meaning);
    // Empty pieces are skipped here, though output_symbol_pieces keeps them.
    for (const std::string& piece : split_text(symbol, '_'))
      if (!piece.empty()) t.known.insert(normalize_word(piece));
    t.known.insert(normalize_word(symbol));
    out.targets.push_back(std::move(t));
  }
  for (const InputSpec& in : procedure.inputs) {
    out.input_heads.push_back(head_of(in.meaning));
    out.input_symbols.push_back(normalize_word(lower_text(in.symbol)));
  }
  return out;
}

const AskedWords& asked_words(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                              AskedWords& scratch) {
  // A procedure outside the model, or one whose slot in the index is absent or null, is worked out
  // anew. The reference returned points into the index or into scratch, so it lasts no longer than
  // its owner, and another call with the same scratch may overwrite it.
  if (const std::optional<size_t> at = procedure_position(model, procedure))
    if (*at < index.asked_words.size() && index.asked_words[*at] != nullptr) return *index.asked_words[*at];
  scratch = build_asked_words(procedure, index, model);
  return scratch;
}

}  // namespace qv::ask
