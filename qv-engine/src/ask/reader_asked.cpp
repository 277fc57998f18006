// The words that name what the question asks.
#include <algorithm>
#include <optional>
#include <set>

#include "ask/reader_state.h"

namespace qv::ask {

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
  // amplitude", "main-lobe width" and its "mainlobe width", "main lobe"),
  // and those a hyphen joins into one word of the name ("signal-to-noise").
  const std::set<std::pair<std::string, std::string>>& name_pairs = st.words.name_pairs;
  const std::set<std::pair<std::string, std::string>>& hyphen_pairs = st.words.hyphen_pairs;
  std::vector<size_t> head;
  auto word_at = [&](size_t k) { return normalize_word(remove_apostrophes(t[k].lower)); };
  bool in_name = false;
  // Where the head goes on past a stop word: the words from there on are the
  // capability's name, never the next value's.
  std::optional<size_t> name_run;
  const std::string& name_end = st.words.name_end;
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
    if (is_participle(w) && p + 1 < t.size() && t[p + 1].lower == "at") break;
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
  // "lowpass") speak for the capability, as its results do. The words of
  // head[from, to) lean to the inputs or to one result (or the name): -1
  // more a result's, 1 more the inputs', 0 alike. A word written as an
  // input's symbol is the inputs'.
  const WordSet& name_only = st.words.name;
  const WordSet& choice_words = st.words.choices;
  std::vector<const WordSet*> results;
  for (const WordSet& o : st.words.outputs) results.push_back(&o);
  results.push_back(&st.words.name_and_choices);
  const WordSet& input_vocabulary = st.words.input_vocabulary;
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
    for (const WordSet* r : results) result = std::max(result, word_match_score(stems, *r, st.index.word_weights));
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
    for (size_t o = 0; o < st.words.outputs.size(); ++o)
      if (all_in(st.words.output_meanings[o]) || all_in(st.words.output_symbols[o])) return true;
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
  // The last word of a head that runs into a number is that number's name
  // where it names one input alone, of a kind the number is ("sawtooth
  // harmonic 2 amplitude 3 V": the harmonic is 2).
  if (end == head.size() && end >= 2 && head.back() + 1 < t.size() && t[head.back() + 1].kind == TokenKind::Number &&
      !is_ordinal_suffix(t, head.back() + 2)) {
    const QuestionToken& number = t[head.back() + 1];
    const std::optional<UnitAfter> unit = read_unit_after(t, head.back() + 1);
    const std::vector<WeightedWord> last = naming_pieces(t[head.back()]);
    std::vector<float> row(st.procedure.inputs.size(), 0.0f);
    for (size_t q = 0; q < row.size(); ++q) {
      const InputSpec& in = st.procedure.inputs[q];
      if (!is_number_type(in.type) || !input_open(st, in)) continue;
      row[q] = word_match_score(last, st.words.own[q], st.index.word_weights);
    }
    if (one_stands_out(row, kNameMargin)) {
      const InputSpec& in = st.procedure.inputs[static_cast<size_t>(std::max_element(row.begin(), row.end()) - row.begin())];
      const Dim* dim = input_dim(st.model, in);
      bool fits = dim != nullptr ? (unit && unit->scale.dim == *dim) : (!unit || unit->scale.dim.dimensionless());
      if (fits && in.type == "integer") fits = is_whole_number(number.number);
      if (fits && leaning(end - 1, end) >= 0) --end;
    }
  }
  for (size_t q = 0; q < end; ++q) out[head[q]] = 1;
  return out;
}

}  // namespace qv::ask
