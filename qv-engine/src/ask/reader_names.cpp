// The names of the stated values, read together: which words name each.
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "ask/reader_state.h"

namespace qv::ask {

// Reads the names of the stated lists and numbers together (see
// name_chain.h): which words name each of them.
void read_value_names(ReaderState& st) {
  Tokens t = st.tokens;
  const Procedure& p = st.procedure;
  // Every value in question order: lists first where they share a position
  // (none does), numbers after.
  std::vector<ValueRef>& refs = st.values;
  refs.clear();
  for (size_t r = 0; r < st.lists.size(); ++r) refs.push_back({true, r, st.lists[r].position});
  for (size_t i = 0; i < st.nums.size(); ++i) refs.push_back({false, i, st.nums[i].position});
  std::stable_sort(refs.begin(), refs.end(), [](const ValueRef& a, const ValueRef& b) { return a.position < b.position; });
  auto words_at = [&](const ValueRef& v) -> ValueWords& { return st.words_of(v); };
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
    // order-2"): the value before it ends its trail there.
    // (Its lead may have been taken whole by the value before: "3-dB-3".)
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

  const std::vector<WordSet>& own = st.words.own;
  std::vector<char> open_input;
  std::vector<std::string> symbols;
  for (const InputSpec& in : p.inputs) {
    open_input.push_back(input_open(st, in) ? 1 : 0);
    symbols.push_back(in.symbol);
  }
  auto fits = [&](const ValueRef& v, const InputSpec& in) { return value_fits(st, v, in); };
  // Which inputs each value fits, worked out once.
  std::vector<std::vector<char>> fit(refs.size(), std::vector<char>(p.inputs.size(), 0));
  for (size_t v = 0; v < refs.size(); ++v)
    for (size_t q = 0; q < p.inputs.size(); ++q) fit[v][q] = open_input[q] && fits(refs[v], p.inputs[q]) ? 1 : 0;
  // How words score for each input depends only on the words and on the
  // inputs the value fits, and whether they speak for the capability itself
  // on those and on the results the value could be: values alike share
  // what their words say, worked out once.
  std::vector<size_t> fit_class(refs.size(), 0), result_class(refs.size(), 0);
  {
    std::map<std::vector<char>, size_t> fits_alike;
    std::map<std::pair<std::vector<char>, std::vector<char>>, size_t> results_alike;
    for (size_t v = 0; v < refs.size(); ++v) {
      fit_class[v] = fits_alike.emplace(fit[v], fits_alike.size()).first->second;
      result_class[v] =
          results_alike.emplace(std::make_pair(fit[v], results_it_could_be(st, refs[v])), results_alike.size())
              .first->second;
    }
  }
  auto said_key = [&](size_t value_class, const std::vector<WeightedWord>& words) {
    std::string key;
    auto add = [&](const auto& x) { key.append(reinterpret_cast<const char*>(&x), sizeof x); };
    add(value_class);
    for (const WeightedWord& w : words) {
      add(w.word.size());
      key += w.word;
      add(w.weight);
    }
    return key;
  };
  std::unordered_map<std::string, std::vector<float>> scores_said;
  std::unordered_map<std::string, bool> result_said;
  ChainContext context;
  // (A name that holds a word the reader does not know names nothing it
  // knows: "noise figure zudirum".)
  context.scores = [&](size_t v, const std::vector<WeightedWord>& words) {
    for (const WeightedWord& w : words)
      if (!st.index.known_words.empty() && !st.index.known_words.contains(w.word) && !st.cut_short(w.word))
        return std::vector<float>(p.inputs.size(), 0.0f);
    std::string key = said_key(fit_class[v], words);
    if (const auto it = scores_said.find(key); it != scores_said.end()) return it->second;
    return scores_said.emplace(std::move(key), st.name_scores(words, fit[v])).first->second;
  };
  // The words of the capability itself: its results, and the words of its
  // name and of the choices of its choice inputs ("butterworth", "lowpass")
  // that no input a value can take has. Words that speak for a result more
  // than for any input, or that name no input but are the capability's
  // own, name no value.
  const std::vector<WordSet>& out_words = st.words.outputs;
  const WordSet& name_words = st.words.name;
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
  context.result = [&](size_t v, const std::vector<WeightedWord>& given) {
    std::string key = said_key(result_class[v], given);
    if (const auto it = result_said.find(key); it != result_said.end()) return it->second;
    return result_said.emplace(std::move(key), names_result(st, refs[v], fit[v], given)).first->second;
  };
  std::unordered_map<std::string, bool> other_said;
  context.other = [&](size_t v, const std::vector<WeightedWord>& words) {
    std::string key = said_key(fit_class[v], words);
    if (const auto it = other_said.find(key); it != other_said.end()) return it->second;
    const std::vector<float> row = st.name_scores(words, open_input);
    bool other = false;
    for (size_t q = 0; q < row.size() && !other; ++q) other = row[q] > 0.0f && !fit[v][q];
    return other_said.emplace(std::move(key), other).first->second;
  };
  std::vector<ChainValue> values;
  for (size_t v = 0; v < refs.size(); ++v) {
    ValueWords& w = words_at(refs[v]);
    // The lead's farthest word as read, before any is trimmed.
    const size_t lead_start = w.lead_words.empty() ? 0 : w.lead_words.back().position;
    // A word the reader does not know beyond the lead's nearest word ends
    // the name there: it and the words before it are the question's own
    // ("I've got noise at 50 uW", "an oscilloscope trace peak of the
    // envelope 900 mV"). Nearest a value written after "at" or "to" it is
    // the verb that says where the named thing stands ("the passband ends
    // at 3 kHz", "the carrier level comes to 5 mW"): the words before it
    // name the value. Elsewhere a name whose nearest word the reader does
    // not know names nothing it knows ("zudirum [20, 10] dB").
    for (size_t k = 1; k < w.lead_words.size(); ++k)
      if (!name_word_known(st, w.lead_words[k])) {
        w.lead_words.resize(k);
        break;
      }
    if (w.lead_words.size() >= 2 && !name_word_known(st, w.lead_words.front()) && w.position > 0 &&
        (t[w.position - 1].lower == "at" || t[w.position - 1].lower == "to")) {
      w.lead_words.erase(w.lead_words.begin());
      w.lead_symbol = t[w.lead_words.front().position].text;
      w.lead_verb = false;
    }
    // The far words of a lead that speak for the capability itself are no
    // part of the name ("butterworth lowpass coefficients corner frequency
    // = 1 kHz", "a radar echo transmit frequency 24 GHz", "signal to noise
    // ratio noise power 10 uW"), unless the whole lead is a result's name
    // ("alias frequency: 1 MHz"); nor are those that name only inputs the
    // value cannot be ("rectangular pulse spectrum frequency = 250 Hz").
    // (Nor those that name only results the value cannot be: "quarter-wave
    // matching section frequency 1 GHz", where the section has a length.)
    // (A number written with no unit may be an input that takes one, its
    // unit left out: "passband corner of 200".)
    const bool bare = !refs[v].list && st.nums[refs[v].index].plain && st.nums[refs[v].index].decibel.empty() &&
                      !st.nums[refs[v].index].percent && !st.nums[refs[v].index].ordinal;
    auto names_other_only = [&](const std::vector<WeightedWord>& words) {
      bool other = false;
      for (size_t q = 0; q < p.inputs.size(); ++q) {
        if (!open_input[q] || !(word_match_score(words, own[q], st.index.word_weights) > 0.0f)) continue;
        if (fits(refs[v], p.inputs[q]) || (bare && st.dims[q] != nullptr)) return false;
        other = true;
      }
      for (const WordSet& o : st.words.outputs) other = other || word_match_score(words, o, st.index.word_weights) > 0.0f;
      return other && !names_output(st, refs[v], fit[v], words);
    };
    // (Between two values the words may be the other value's: they stay
    // for the reading of names to share out.)
    const bool after_a_value = lead_start > 0 && (t[lead_start - 1].kind == TokenKind::Number ||
                                                  t[lead_start - 1].kind == TokenKind::Group ||
                                                  st.unit_marks[lead_start - 1]);
    // Nor, before the first value, are far words that name another input
    // than the words nearer the value: they run on from the question's
    // heading ("FIR filtering of a sequence coefficients = [0.5, 0.5]",
    // "cascaded noise figure gains = [15, 20] dB": the sequence and the
    // noise figure are the question's, the coefficients and the gains the
    // value's).
    // (k: how many of the lead's nearest words say the one input; the words
    // beyond them say another.)
    auto names_another = [&](size_t k) {
      const size_t far = w.lead_words.back().position;
      // (A heading runs into the name with no break: after an article or
      // another of its words, not after "for" or "with".)
      if (v != 0 || far == 0 || t[far - 1].kind != TokenKind::Word) return false;
      if (!is_article(t[far - 1]) && !is_content_word(t, st.unit_marks, far - 1)) return false;
      std::vector<WeightedWord> near, beyond;
      for (size_t q = 0; q < w.lead_words.size(); ++q)
        for (const WeightedWord& piece : w.lead_words[q].pieces) (q < k ? near : beyond).push_back(piece);
      if (near.empty() || beyond.empty()) return false;
      const std::vector<float> near_row = st.name_scores(near, fit[v]);
      const std::vector<float> far_row = st.name_scores(beyond, fit[v]);
      if (!one_stands_out(near_row, kNameMargin) || !one_stands_out(far_row, kNameMargin)) return false;
      const size_t near_input = static_cast<size_t>(std::max_element(near_row.begin(), near_row.end()) - near_row.begin());
      const size_t far_input = static_cast<size_t>(std::max_element(far_row.begin(), far_row.end()) - far_row.begin());
      // (Words the far words' input has as well name it whole: "imaginary
      // part" is one name, "part" a word of both parts; "sampling frequency"
      // is one, "frequency" a word of the sampling rate's names.)
      return near_input != far_input && !(word_match_score(near, st.words.inputs[far_input], st.index.word_weights) > 0.0f);
    };
    for (size_t k = 1; k < w.lead_words.size(); ++k)
      if (names_another(k)) {
        w.lead_words.resize(k);
        break;
      }
    // (A far word that heads an "of" phrase is the name's head noun: "the
    // edge of the passband is 200".)
    auto heads_of = [&](const NameWord& word) {
      return word.position + 1 < t.size() && t[word.position + 1].lower == "of";
    };
    while (w.lead_words.size() > 1 &&
           ((context.result(v, w.lead_words.back().pieces) && !context.one_result(all_pieces(w.lead_words))) ||
            (!after_a_value && !heads_of(w.lead_words.back()) && names_other_only(w.lead_words.back().pieces))))
      w.lead_words.pop_back();
    // (A far word that names nothing goes with the words beyond it that do
    // not name the value: "matching" of "matching section frequency".)
    if (!after_a_value)
      for (size_t k = w.lead_words.size(); k-- > 1;) {
        if (heads_of(w.lead_words[k]) || !names_other_only(w.lead_words[k].pieces)) continue;
        bool nothing_beyond = true;
        for (size_t far = k + 1; far < w.lead_words.size() && nothing_beyond; ++far)
          nothing_beyond = !(word_match_score(w.lead_words[far].pieces, st.words.input_vocabulary, st.index.word_weights) > 0.0f);
        if (nothing_beyond) w.lead_words.resize(k);
        break;
      }
    // Words that open the question before its first value and name no input
    // here are the question's heading, not the value's name ("convolve
    // [1, 2, 3]", "round 3.7").
    if (v == 0 && !w.lead_words.empty() && !w.lead_mark) {
      const size_t far = w.lead_words.back().position;
      bool opening = true;
      for (size_t q = 0; q < far && opening; ++q)
        opening = t[q].kind == TokenKind::Word && is_stop_word(remove_apostrophes(t[q].lower));
      const std::vector<float> row = st.name_scores(all_pieces(w.lead_words), fit[v]);
      if (opening && std::none_of(row.begin(), row.end(), [](float x) { return x > 0.0f; })) {
        w.lead_words.clear();
        w.lead_symbol.clear();
        w.lead_verb = w.lead_owner = w.lead_of = false;
      }
    }
    ChainValue sv;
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
          input = std::max(input, word_match_score(phrase, st.words.inputs[q], st.index.word_weights));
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
      // Words after the value up to a break that name another input clearly
      // say as much as a name before ":" ("filter response at one
      // frequency: 4 kHz sampling frequency, ..."): the colon binds nothing.
      bool trail_names_other = false;
      if (w.lead_mark && !equals && !w.trail_words.empty() && !w.trail_glued) {
        const size_t after = w.trail_words.back().position + 1;
        // (Or up to the next value: "bin frequency: 1024 points 20th bin",
        // "bin frequency: 1024 points 48 kHz sampling".)
        const bool ends = after >= t.size() || t[after].lower == "and" ||
                          (t[after].kind == TokenKind::Mark && t[after].text != "=" && t[after].text != ":") ||
                          t[after].kind == TokenKind::Number || t[after].kind == TokenKind::Group;
        const std::vector<float> trail_row = st.name_scores(all_pieces(w.trail_words), fit[v]);
        trail_names_other = ends && one_stands_out(trail_row, kNameMargin) && one_stands_out(row, kNameMargin) &&
                            std::max_element(trail_row.begin(), trail_row.end()) - trail_row.begin() !=
                                std::max_element(row.begin(), row.end()) - row.begin();
      }
      sv.marked = w.lead_mark && !context.result(v, pieces) && !inside_phrase && !trail_names_other &&
                  ((best > 0.0f && (equals || one_stands_out(row, kNameMargin))) || (after_value && !names_other));
      sv.symbol = symbol;
      sv.bound = symbol || sv.marked || (lead_names && w.lead_verb);
      // A name before "=" or ":" is read as the value's only where it names
      // an input ("line impedance: 75 ohm"); other words before the mark
      // are the question's own ("AM modulation index: 1.5 V maximum").
      sv.lead_adjacent = w.lead_mark ? sv.marked : (!w.lead_gap || w.lead_joined || w.lead_verb);
    }
    values.push_back(sv);
  }
  context.stated = [&](size_t v) {
    return stated_value_text(st, refs[v]);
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
  context.one_name = [&](const NameWord& a, const NameWord& b) {
    return !a.pieces.empty() && !b.pieces.empty() &&
           st.words.input_pairs.contains({a.pieces.back().word, b.pieces.front().word});
  };
  context.symbols = std::move(symbols);
  NameReading reading = read_names(t, values, context);
  st.names = std::move(reading.names);
  for (std::string& note : reading.notes) st.reading.doubt.push_back(std::move(note));
}

}  // namespace qv::ask
