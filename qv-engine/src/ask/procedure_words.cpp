// The words of each procedure that the question reader compares a
// question's words with (see procedure_words.h).
#include "ask/procedure_words.h"

#include "ask/value_text.h"

#include <algorithm>

namespace qv::ask {

namespace {

// An empty type counts as a number. "integer" passes here too, yet build_procedure_words gives it
// family words the way it does for lists. A "choice" is in neither family, so its words never
// enter the required sets.
bool is_number_input(const InputSpec& in) { return in.type.empty() || in.type == "number" || in.type == "integer"; }
bool is_list_input(const InputSpec& in) { return in.type == "vector" || in.type == "matrix" || in.type == "edges"; }

// The forms a word of the name is compared in: its normal form, and for a
// hyphenated word also joined and its pieces.
std::vector<std::string> name_forms(const QuestionToken& w) {
  std::vector<std::string> out{normalize_word(w.lower)};
  if (w.lower.find('-') != std::string::npos) {
    std::string joined = w.lower;
    std::erase(joined, '-');
    out.push_back(normalize_word(joined));
    for (std::string& piece : hyphen_pieces(w.lower)) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

// A hyphenated word goes in twice, whole and joined. The joined form is made from a copy, because
// the word itself is moved into the set afterwards.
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

WordSet words_of_output(const OutputSpec& o) {
  WordSet s;
  for (std::string& w : content_words(o.meaning)) s.insert(std::move(w));
  for (const std::string& piece : split_text(lower_text(o.symbol), '_'))
    if (!piece.empty()) s.insert(normalize_word(piece));
  return s;
}

// Works in passes whose order matters: own words, family words, removal of shared words, the
// required sets, then what is left to each input. From the index it reads only input_family_words,
// which must be filled first. The vectors per input run parallel to p.inputs, so every input gets
// an entry, even an empty one.
ProcedureWords build_procedure_words(const Procedure& p, const QuestionIndex& index) {
  ProcedureWords out;
  const size_t n = p.inputs.size();
  out.inputs.reserve(n);
  for (const InputSpec& in : p.inputs) out.inputs.push_back(input_words(in));
  // Family words wait here until the removal pass is over. The test against other inputs thus sees
  // only words the inputs have themselves, and the result does not depend on the order of inputs.
  std::vector<WordSet> family(n);
  out.borrowed.resize(n);
  for (size_t q = 0; q < n; ++q) {
    const bool whole = is_list_input(p.inputs[q]) || p.inputs[q].type == "integer";
    if (!whole && !is_number_input(p.inputs[q])) continue;
    auto it = index.input_family_words.find(input_family_key(p.inputs[q]));
    if (it == index.input_family_words.end()) continue;
    for (const std::string& w : it->second) {
      if (out.inputs[q].contains(w)) continue;
      bool other = false;
      for (size_t r = 0; r < n && !other; ++r) other = r != q && out.inputs[r].contains(w);
      // A plain number borrows the word even if another input has it; a list or an integer takes
      // it only if none does.
      if (!whole) out.borrowed[q].insert(w);
      else if (!other) family[q].insert(w);
    }
  }
  // A word that is a whole name of one input names no other required input
  // whose meaning alone has it: "inner" names the inner conductor's diameter, not
  // the "inner diameter of the outer conductor".
  for (size_t q = 0; q < n; ++q)
    for (const std::string& name : p.inputs[q].words) {
      const std::vector<std::string> words = content_words(name);
      // Only a one-word name claims its word; a longer name leaves its words shared.
      if (words.size() != 1) continue;
      for (size_t r = 0; r < n; ++r) {
        // (An optional input keeps the words it shares with a required one:
        // they make it that input's companion, "load" of the load
        // reactance.)
        if (r == q || !p.inputs[r].required || !out.inputs[r].contains(words[0])) continue;
        bool named = false;
        for (const std::string& other : p.inputs[r].words)
          for (const std::string& w : content_words(other)) named = named || w == words[0];
        // The other input keeps the word if one of its own names has it, even within a longer
        // name. A word erased here does not return with the family words, since those were
        // gathered while the input still held it.
        if (!named) out.inputs[r].erase(words[0]);
      }
    }
  for (size_t q = 0; q < n; ++q) {
    const InputSpec& in = p.inputs[q];
    out.inputs[q].insert(family[q].begin(), family[q].end());
    WordSet* required = !in.required          ? nullptr
                        : is_number_input(in) ? &out.required_numbers
                        : is_list_input(in)   ? &out.required_lists
                                              : nullptr;
    if (required != nullptr) required->insert(out.inputs[q].begin(), out.inputs[q].end());
    out.input_vocabulary.insert(out.inputs[q].begin(), out.inputs[q].end());
  }
  out.sorted_vocabulary.assign(out.input_vocabulary.begin(), out.input_vocabulary.end());
  std::sort(out.sorted_vocabulary.begin(), out.sorted_vocabulary.end());
  // This needs a loop of its own: an optional input may be declared before the required one it
  // shares a word with, so the required sets must be complete first.
  for (size_t q = 0; q < n; ++q) {
    const InputSpec& in = p.inputs[q];
    WordSet w = out.inputs[q];
    const size_t all = w.size();
    const WordSet& required = is_list_input(in) ? out.required_lists : out.required_numbers;
    if (!in.required) std::erase_if(w, [&](const std::string& x) { return required.contains(x); });
    // With "load" and "reactance" on an optional input and "load" on a required one, the set
    // shrinks from 2 words to 1 and the flag is 1. A required input loses nothing and gets 0.
    out.companion.push_back(w.size() < all ? 1 : 0);
    out.own.push_back(std::move(w));
    out.lowered_symbols.push_back(lower_text(in.symbol));
    // The test for an empty list is needed because all_of is true of an empty range.
    out.numeric_choices.push_back(
        in.type == "choice" && !in.choices.empty() &&
                std::all_of(in.choices.begin(), in.choices.end(), [](const std::string& c) { return read_f64_text(c).has_value(); })
            ? 1
            : 0);
    std::vector<std::string> phrases = in.words;
    phrases.push_back(in.meaning);
    for (const std::string& phrase : phrases) {
      const std::vector<QuestionToken> pt = tokenize_question(phrase);
      for (size_t k = 0; k + 1 < pt.size(); ++k) {
        if (pt[k].kind != TokenKind::Word || pt[k + 1].kind != TokenKind::Word) continue;
        const std::string a = normalize_word(remove_apostrophes(pt[k].lower));
        const std::string b = normalize_word(remove_apostrophes(pt[k + 1].lower));
        // A stop word breaks the chain rather than being skipped: "peak amplitude of the wave"
        // gives only the pair "peak", "amplitude".
        if (is_stop_word(a) || is_stop_word(b)) continue;
        out.input_pairs.emplace(a, b);
        std::vector<size_t>& holders = out.pair_inputs[a + '\n' + b];
        // Inputs are visited in rising order, so looking at the last holder is enough to keep out
        // repeats.
        if (holders.empty() || holders.back() != q) holders.push_back(q);
      }
    }
    const std::vector<QuestionToken> mt = tokenize_question(in.meaning);
    const std::vector<std::string> head = read_asked_phrase(mt, 0, mt.size()).head;
    // An empty string is stored for a missing head to keep the positions in step with the inputs.
    out.input_heads.push_back(head.empty() ? std::string() : normalize_word(head.back()));
  }

  for (const OutputSpec& o : p.outputs) {
    out.outputs.push_back(words_of_output(o));
    WordSet meaning, symbol;
    for (std::string& w : content_words(o.meaning)) meaning.insert(std::move(w));
    for (const std::string& piece : split_text(lower_text(o.symbol), '_'))
      if (!piece.empty()) symbol.insert(normalize_word(piece));
    out.output_meanings.push_back(std::move(meaning));
    out.output_symbols.push_back(std::move(symbol));
  }

  out.name = joined_content_words(p.name);
  out.name_and_choices = out.name;
  for (const InputSpec& in : p.inputs)
    if (in.type == "choice")
      for (const std::string& c : in.choices)
        for (const std::string& w : joined_content_words(c)) {
          out.name_and_choices.insert(w);
          out.choices.insert(w);
        }
  out.capability = out.name;
  for (const InputSpec& in : p.inputs)
    if (in.type == "choice")
      for (const std::string& c : in.choices)
        for (std::string& w : content_words(c)) out.capability.insert(std::move(w));
  // Must follow the loop that fills own. Words of choice inputs are not taken out.
  for (size_t q = 0; q < n; ++q)
    if (is_number_input(p.inputs[q]) || is_list_input(p.inputs[q]))
      std::erase_if(out.capability, [&](const std::string& x) { return out.own[q].contains(x); });

  const std::vector<QuestionToken> nt = tokenize_question(p.name);
  for (size_t k = 0; k < nt.size(); ++k) {
    if (nt[k].kind != TokenKind::Word) continue;
    // Overwritten at each word, so the last word of the name remains; it stays empty if the name
    // has none.
    out.name_end = normalize_word(remove_apostrophes(nt[k].lower));
    const std::vector<std::string> pieces = hyphen_pieces(nt[k].lower);
    for (size_t q = 0; q + 1 < pieces.size(); ++q) {
      out.name_pairs.emplace(pieces[q], pieces[q + 1]);
      out.hyphen_pairs.emplace(pieces[q], pieces[q + 1]);
    }
    // Comes after the steps above so that the last word, which has no successor, still sets
    // name_end and its hyphen pairs.
    if (k + 1 >= nt.size() || nt[k + 1].kind != TokenKind::Word) continue;
    // Every form of one word is paired with every form of the next: "low-pass filter" also gives
    // "lowpass", "filter" and "pass", "filter". Stop words are not left out here, unlike in the
    // input pairs.
    for (const std::string& a : name_forms(nt[k]))
      for (const std::string& b : name_forms(nt[k + 1])) out.name_pairs.emplace(a, b);
  }
  return out;
}

// The result refers either into the index or to scratch, so both must outlive its use, and using
// the same scratch again may overwrite an earlier result. A missing or null entry in the index
// falls back to building.
const ProcedureWords& procedure_words(const QuestionIndex& index, const Model& model, const Procedure& procedure,
                                      ProcedureWords& scratch) {
  if (const std::optional<size_t> at = procedure_position(model, procedure))
    if (*at < index.procedure_words.size() && index.procedure_words[*at] != nullptr) return *index.procedure_words[*at];
  scratch = build_procedure_words(procedure, index);
  return scratch;
}

}  // namespace qv::ask
