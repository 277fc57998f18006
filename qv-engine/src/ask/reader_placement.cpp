// Each stated value into an input. A value goes into the input its own name
// says; where it has no name of its own, or a name that says nothing here,
// into the one input its unit fits among those left open (never one of
// another quantity than its name says, "100 Hz bandwidth"). Order alone
// places only lists that have no name at all, in declared order; a value
// named by a word the reader does not know is never placed by order, and
// where its unit does not place it either, the note names the word.
#include <algorithm>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "ask/reader_state.h"

namespace qv::ask {

namespace {

// How far a value's best input must stand above the next to take it: a
// number's as a name's (kNameMargin); a list's by less, its shape having
// told it from the numbers already.
constexpr float kListMargin = 1.25f;

// What a value's name makes of it.
enum class Naming : unsigned char {
  Open,     // the reading of names leaves it open
  Symbol,   // an input's symbol written before it
  Named,    // its name names inputs here
  Result,   // its name names a result, not an input
  Unheard,  // its name names nothing here, in words the model knows
  Elsewhere,  // its name is another capability's input as written ("re", "im")
  Unknown,  // its name holds a word the model does not know
  Mismatch,  // its name names an input it does not fit
  Unnamed,  // no name
};

size_t best_of(const std::vector<float>& row) {
  return static_cast<size_t>(std::max_element(row.begin(), row.end()) - row.begin());
}

// A word that stands in the names of two values that could take the same
// input tells them apart from nothing: where a name keeps other words, it is
// dropped from it ("100 ohm load impedance; 50 ohm characteristic
// impedance": "impedance" names both, "load" and "characteristic" tell them
// apart; "numerator coefficients [..] denominator coefficients [..]"; but
// "passband" stays in "max passband loss 0.5 dB" beside "passband edge
// 5 kHz", which takes no loss). (A name's words that stand as in a name of
// an input name that input whole all the same: see ReaderState::name_score.)
void drop_shared_words(std::vector<std::vector<WeightedWord>>& names, const std::function<bool(size_t, size_t)>& rivals) {
  // The values whose names hold each word, in order, each once: a value's
  // word is shared where one of the others that hold it is a rival.
  std::unordered_map<std::string_view, std::vector<size_t>> holders;
  for (size_t v = 0; v < names.size(); ++v)
    for (const WeightedWord& w : names[v]) {
      std::vector<size_t>& h = holders[w.word];
      if (h.empty() || h.back() != v) h.push_back(v);
    }
  std::vector<std::vector<WeightedWord>> out = names;
  for (size_t v = 0; v < names.size(); ++v) {
    std::set<std::string_view> shared;
    for (const WeightedWord& w : names[v]) {
      if (shared.contains(w.word)) continue;
      const std::vector<size_t>& h = holders[w.word];
      if (std::any_of(h.begin(), h.end(), [&](size_t k) { return k != v && rivals(v, k); })) shared.insert(w.word);
    }
    if (shared.empty()) continue;
    std::vector<WeightedWord> kept;
    for (const WeightedWord& w : names[v])
      if (!shared.contains(w.word)) kept.push_back(w);
    if (!kept.empty() && kept.size() < names[v].size()) out[v] = std::move(kept);
  }
  names = std::move(out);
}

// The word of a name that the model knows nowhere, or nothing.
std::optional<std::string> unknown_word(const ReaderState& st, const std::vector<NameWord>& name) {
  for (const NameWord& w : name)
    if (!name_word_known(st, w)) return st.tokens[w.position].text;
  return std::nullopt;
}

// The asked words that a value is said to be: "a" or "an", the asked
// words, "of" and the value ("a voltage ratio of 0.05"); none otherwise.
std::vector<NameWord> asked_name_of(const ReaderState& st, size_t position) {
  Tokens t = st.tokens;
  if (position < 3 || t[position - 1].lower != "of") return {};
  size_t q = position - 1;
  std::vector<NameWord> words;
  while (q > 0 && st.asked[q - 1] && t[q - 1].kind == TokenKind::Word) {
    --q;
    std::vector<WeightedWord> pieces = naming_pieces(t[q]);
    if (!pieces.empty()) words.insert(words.begin(), NameWord{q, std::move(pieces)});
  }
  if (words.empty() || q == 0 || (t[q - 1].lower != "a" && t[q - 1].lower != "an")) return {};
  return words;
}

// Whether the thing an ordinal counts ("bin" of "the 20th bin") names a
// count of the model, an integer input of any capability.
bool counts_a_count(const ReaderState& st, const FreeNumber& f) {
  if (f.trail_words.empty()) return true;
  for (const auto& [key, words] : st.index.input_family_words) {
    if (!key.ends_with("\ninteger")) continue;
    for (const NameWord& w : f.trail_words)
      for (const WeightedWord& piece : w.pieces)
        if (words.contains(piece.word)) return true;
  }
  return false;
}

// The side of a value its name stands on, for notes.
std::string name_side(NameSide side) { return side == NameSide::Trail ? "after " : "before "; }

// Places the values of one family (lists, or numbers) on the open inputs of
// that family.
struct FamilyPlacement {
  ReaderState& st;
  bool lists;
  std::vector<size_t> rows;    // the family's values, as positions in st.values
  std::vector<size_t> inputs;  // the family's open inputs, as positions in the procedure's inputs

  const InputSpec& input(size_t c) const { return st.procedure.inputs[inputs[c]]; }
  const ValueRef& ref(size_t r) const { return st.values[rows[r]]; }
  const ValueName& name(size_t r) const { return st.names[rows[r]]; }

  void run();
};

void FamilyPlacement::run() {
  const Procedure& p = st.procedure;
  const WordWeights& weights = st.index.word_weights;
  for (size_t v = 0; v < st.values.size(); ++v)
    if (st.values[v].list == lists) rows.push_back(v);
  for (size_t q = 0; q < p.inputs.size(); ++q)
    if ((lists ? is_list_type(p.inputs[q].type) : takes_numbers(p.inputs[q])) && input_open(st, p.inputs[q]))
      inputs.push_back(q);
  if (rows.empty()) return;
  const size_t R = rows.size(), C = inputs.size();
  std::vector<std::vector<char>> fit(R, std::vector<char>(C, 0));
  std::vector<std::vector<char>> fit_all(R, std::vector<char>(p.inputs.size(), 0));
  for (size_t r = 0; r < R; ++r) {
    for (size_t c = 0; c < C; ++c) fit[r][c] = value_fits(st, ref(r), input(c)) ? 1 : 0;
    for (size_t c = 0; c < C; ++c) fit_all[r][inputs[c]] = value_fits(st, ref(r), input(c)) ? 1 : 0;
  }

  // The words the reading of names gave some value: no other value's.
  std::vector<char> named_word(st.tokens.size(), 0);
  for (const ValueName& n : st.names)
    for (const NameWord& w : n.words) named_word[w.position] = 1;
  auto free_words = [&](const std::vector<NameWord>& side) {
    std::vector<NameWord> out;
    for (const NameWord& w : side)
      if (!named_word[w.position]) out.push_back(w);
    return out;
  };
  // Each value's name: the one the reading of names gives it; where it gives
  // none, the words right before it (across "of", "is", "=" or ":" at most)
  // or right after it that no other value takes, which may name a result
  // ("an apparent frequency of 3 kHz"). A result named before "at" is
  // where the value is the point it is taken at ("magnitude at 3 kHz", "SNR
  // at 50 mW"): no name.
  std::vector<std::vector<NameWord>> name_words(R);
  std::vector<NameSide> side(R, NameSide::None);
  for (size_t r = 0; r < R; ++r) {
    const ValueName& n = name(r);
    if (n.open) continue;
    if (!n.words.empty()) {
      name_words[r] = n.words;
      side[r] = n.side;
      continue;
    }
    const ValueWords& w = st.words_of(ref(r));
    const bool after_at = ref(r).position > 0 && st.tokens[ref(r).position - 1].lower == "at";
    const bool close_lead = w.lead_mark || !w.lead_gap || w.lead_joined;
    std::vector<NameWord> lead = close_lead && !w.lead_verb && !w.lead_action ? free_words(w.lead_words) : std::vector<NameWord>{};
    std::reverse(lead.begin(), lead.end());
    if (after_at && !lead.empty() && names_output(st, ref(r), fit_all[r], all_pieces(lead))) lead.clear();
    // The asked words before "of" and the value, after "a" or "an", say
    // what the value is ("What is a voltage ratio of 0.05?": the ratio is
    // 0.05), where "the" makes the value what they are taken of ("the alias
    // of 7 kHz").
    if (lead.empty() && !lists) lead = asked_name_of(st, ref(r).position);
    if (!lead.empty()) {
      name_words[r] = std::move(lead);
      side[r] = NameSide::Lead;
      continue;
    }
    std::vector<NameWord> trail = free_words(w.trail_words);
    if (!trail.empty()) {
      name_words[r] = std::move(trail);
      side[r] = NameSide::Trail;
    }
  }

  // Each value's name, less the words it shares with a rival's.
  std::vector<std::vector<WeightedWord>> names(R);
  for (size_t r = 0; r < R; ++r) names[r] = all_pieces(name_words[r]);
  drop_shared_words(names, [&](size_t a, size_t b) {
    for (size_t c = 0; c < C; ++c)
      if (fit_all[a][inputs[c]] && fit_all[b][inputs[c]]) return true;
    return false;
  });
  // Every open input of the family, whatever it takes: a name may name one
  // the value does not fit.
  std::vector<char> any_input(p.inputs.size(), 0);
  for (size_t c = 0; c < C; ++c) any_input[inputs[c]] = 1;

  std::vector<Naming> naming(R, Naming::Unnamed);
  std::vector<std::vector<float>> scores(R, std::vector<float>(C, 0.0f));
  std::vector<size_t> symbol_of(R, C);
  std::vector<std::string> unknown(R);
  std::vector<size_t> mismatched(R, 0);
  const float margin = lists ? kListMargin : kNameMargin;
  for (size_t r = 0; r < R; ++r) {
    const ValueWords& w = st.words_of(ref(r));
    if (name(r).open) {
      naming[r] = Naming::Open;
      continue;
    }
    if (name_words[r].empty()) continue;
    // A symbol written right before the value, as the procedure writes it,
    // names it whatever else its words say.
    if (side[r] == NameSide::Lead && !w.lead_symbol.empty() && !w.lead_words.empty() &&
        name_words[r].back().position == w.lead_words.front().position)
      for (size_t c = 0; c < C; ++c)
        if (fit[r][c] && input(c).symbol == w.lead_symbol && (lists || !is_stop_word(lower_text(w.lead_symbol))))
          symbol_of[r] = c;
    std::vector<float> row_all = st.name_scores(names[r], fit_all[r]);
    // (Where the words it shares with a rival were all that named anything,
    // they name it still, as they name the rival: neither is told apart.)
    if (std::none_of(row_all.begin(), row_all.end(), [](float x) { return x > 0.0f; })) {
      const std::vector<WeightedWord> whole = all_pieces(name_words[r]);
      row_all = st.name_scores(whole, fit_all[r]);
      if (std::any_of(row_all.begin(), row_all.end(), [](float x) { return x > 0.0f; })) names[r] = whole;
    }
    for (size_t c = 0; c < C; ++c) scores[r][c] = row_all[inputs[c]];
    if (symbol_of[r] < C) {
      naming[r] = Naming::Symbol;
      const float s = std::max(scores[r][symbol_of[r]], 1.0f);
      std::fill(scores[r].begin(), scores[r].end(), 0.0f);
      scores[r][symbol_of[r]] = s;
      continue;
    }
    // A whole number glued by a hyphen to a noun that counts things in the
    // model ("64-sample", "8-tap") whose name names no input it fits is a
    // count: it goes to the one open count here ("a 64-sample Hann window"
    // is a window of 64).
    if (!lists && std::none_of(scores[r].begin(), scores[r].end(), [](float x) { return x > 0.0f; })) {
      const FreeNumber& f = st.nums[ref(r).index];
      if (f.trail_glued && !f.ordinal && side[r] == NameSide::Trail && f.plain && f.decibel.empty() &&
          is_whole_number(st.tokens[f.position].number) && counts_a_count(st, f)) {
        size_t count = 0, at = C;
        for (size_t c = 0; c < C; ++c)
          if (fit[r][c] && input(c).type == "integer") {
            ++count;
            at = c;
          }
        if (count == 1) {
          scores[r][at] = 1.0f;
          naming[r] = Naming::Named;
          continue;
        }
      }
    }
    // A name that names an input the value does not fit is that input's,
    // and the value is left for the form with the note: a number written
    // with no unit whose name names an input that takes one more than any
    // input it fits, its unit left out ("the edge of the passband is 200",
    // "the start of the stopband of 15000"), or, where the name names no
    // input the value fits, one written with a unit (or a prefix, or a
    // factor) that a pure number does not take, or with none that the
    // input's kind does take, named by that input's head noun ("amplitude
    // 3 V" of a waveform whose amplitude is a number; but a word of another
    // input's meaning that is not its head noun may be said of anything: "a
    // 5 m^2 target", "a filter at 2 kHz", "a 9.4 GHz radar").
    if (!lists && C > 0) {
      const FreeNumber& f = st.nums[ref(r).index];
      const std::vector<float> wide = st.name_scores(names[r], any_input);
      const size_t q = static_cast<size_t>(std::max_element(wide.begin(), wide.end()) - wide.begin());
      const float fitting = *std::max_element(scores[r].begin(), scores[r].end());
      const bool bare = !f.unit && !f.rate && !f.unknown && !f.prefix && !f.factor && !f.percent && !f.ordinal &&
                        f.decibel.empty();
      const bool unit_left_out = bare && wide[q] > fitting && st.dims[q] != nullptr;
      // (A prefix or a factor says the value is no pure number of this
      // input's: "attenuation 4k", "40 dB at 2x".)
      const bool dimensioned_value = (f.unit && !f.unit->scale.dim.dimensionless()) || f.prefix || f.factor;
      const bool head = std::any_of(names[r].begin(), names[r].end(),
                                    [&](const WeightedWord& word) { return word.word == st.words.input_heads[q]; });
      const bool unfit_kind = !(fitting > 0.0f) && one_stands_out(wide, margin) && !fit_all[r][q] &&
                              (st.dims[q] != nullptr) != dimensioned_value && head && !f.ordinal;
      if (unit_left_out || unfit_kind) {
        naming[r] = Naming::Mismatch;
        mismatched[r] = q;
        std::fill(scores[r].begin(), scores[r].end(), 0.0f);
        continue;
      }
    }
    // A name that speaks for a result the value could be more than for any
    // input it fits is a result stated, not an input; a list is no result
    // stated ("the rms of [1, -1]" asks for the list's).
    if (names_output(st, ref(r), fit_all[r], names[r])) {
      naming[r] = lists ? Naming::Unheard : Naming::Result;
      std::fill(scores[r].begin(), scores[r].end(), 0.0f);
      continue;
    }
    // A name that holds a word the reader does not know names nothing it
    // knows, whatever its other words ("noise figure zudirum"): the word
    // may be what tells which one.
    if (std::optional<std::string> word = unknown_word(st, name_words[r])) {
      naming[r] = Naming::Unknown;
      unknown[r] = std::move(*word);
      std::fill(scores[r].begin(), scores[r].end(), 0.0f);
      continue;
    }
    naming[r] = std::any_of(scores[r].begin(), scores[r].end(), [](float x) { return x > 0.0f; }) ? Naming::Named
                                                                                                   : Naming::Unheard;
    // A list named as another capability writes an input ("group delay re
    // [1 2 1] im [1 -0.5]") is named: not by order, and not here (its name
    // names no input here).
    if (lists && naming[r] == Naming::Unheard)
      for (const NameWord& w : name_words[r]) {
        const std::string& written = st.tokens[w.position].lower;
        if (!st.index.input_written_names.contains(written)) continue;
        naming[r] = Naming::Elsewhere;
        unknown[r] = st.tokens[w.position].text;
        break;
      }
  }

  // An input written as its symbol before a value is that value's alone
  // ("min stopband attenuation 40 dB Rp 1 dB": the attenuation 40 dB speaks
  // for Rp as well, but Rp is written before the 1 dB).
  for (size_t r = 0; r < R; ++r) {
    if (naming[r] != Naming::Symbol) continue;
    for (size_t o = 0; o < R; ++o)
      if (o != r && naming[o] != Naming::Symbol) scores[o][symbol_of[r]] = 0.0f;
  }
  // Another value leaves to a value an input that value's words name clearly
  // and alone ("inner 1 mm outer 4 mm", where "inner" is a word of both
  // diameters and "outer" of one; "receive antenna gain 6 dBi transmit gain
  // 15 dBi", where "antenna gain" speaks for both gains): among the rest, its
  // words may then tell.
  {
    std::vector<size_t> claims(C, 0), claimer(C, 0);
    for (size_t r = 0; r < R; ++r) {
      if (!one_stands_out(scores[r], margin)) continue;
      const size_t c = best_of(scores[r]);
      ++claims[c];
      claimer[c] = r;
    }
    // (And the value that names an input clearly and alone rivals no other
    // value for the inputs its words name less: "load impedance" beside
    // "line impedance".)
    for (size_t r = 0; r < R; ++r)
      for (size_t c = 0; c < C; ++c)
        if (claims[c] == 1 && claimer[c] != r && scores[r][c] > 0.0f) scores[r][c] = 0.0f;
    for (size_t c = 0; c < C; ++c)
      if (claims[c] == 1)
        for (size_t o = 0; o < C; ++o)
          if (o != c) scores[claimer[c]][o] = 0.0f;
  }
  Assignment a = assign_by_score(scores, margin);
  std::vector<char> placed(R, 0), taken(C, 0);
  std::vector<std::pair<size_t, size_t>> pairs = a.pairs;
  for (const auto& [r, c] : pairs) {
    placed[r] = 1;
    taken[c] = 1;
  }
  // The known words of a name that holds a word the reader does not know
  // place nothing, but they may name the input another value took: the two
  // could be it alike ("a sampled tone of 2.4 GHz and a sampled sinusoid of
  // 5 GHz", "tone" unknown), and neither is placed.
  std::vector<std::vector<float>> known_scores(R);
  for (size_t r = 0; r < R; ++r) {
    if (naming[r] != Naming::Unknown) continue;
    std::vector<WeightedWord> known;
    for (const NameWord& w : name_words[r])
      if (name_word_known(st, w)) known.insert(known.end(), w.pieces.begin(), w.pieces.end());
    const std::vector<float> row = st.name_scores(known, fit_all[r]);
    known_scores[r].assign(C, 0.0f);
    for (size_t c = 0; c < C; ++c) known_scores[r][c] = row[inputs[c]];
  }
  std::vector<size_t> contested;
  std::erase_if(pairs, [&](const std::pair<size_t, size_t>& pr) {
    for (size_t r = 0; r < R; ++r)
      if (!known_scores[r].empty() && known_scores[r][pr.second] > 0.0f) {
        placed[pr.first] = 0;
        taken[pr.second] = 0;
        contested.push_back(pr.second);
        return true;
      }
    return false;
  });
  for (size_t r = 0; r < R; ++r)
    if (!known_scores[r].empty())
      for (size_t c : contested) scores[r][c] = std::max(scores[r][c], known_scores[r][c]);

  // Values named only as a result are stated results: noted, not placed.
  for (size_t r = 0; r < R; ++r) {
    if (naming[r] != Naming::Result) continue;
    size_t c = 0;
    while (c < C && !(fit[r][c] && !taken[c])) ++c;
    if (c == C) continue;
    st.reading.doubt.push_back("the words " + name_side(side[r]) + st.tokens[ref(r).position].text +
                               " describe a result, not " + input(c).symbol);
  }

  // A value with no name of its own here goes into the one open input its
  // unit fits, where no other such value fits it: "free space path loss
  // 1 km 2.4 GHz", "a 5 m^2 target at 20 km", "50 dB rejection" once the
  // ripple is placed. A plain number goes only to a required input, and a
  // number in decibels only to an input that takes decibels. An open
  // optional input that goes with a required one (the load's reactance with
  // its resistance) is no rival.
  // (A word the reader does not know after a plain number may be its unit:
  // "10 furlongs" is no plain number.)
  auto placeable = [&](size_t r) {
    if (placed[r]) return false;
    if (!lists && st.nums[ref(r).index].plain) {
      const FreeNumber& f = st.nums[ref(r).index];
      const size_t after = f.position + f.skip + 1;
      // (A word right after it that the reader does not know, or one glued
      // to it, may be its unit: "10 furlongs", "1.5k W".)
      if (after < st.tokens.size() && st.tokens[after].kind == TokenKind::Word && !st.tokens[after].lower.starts_with("db") &&
          (!st.tokens[after].spaced || unknown_word(st, {NameWord{after, naming_pieces(st.tokens[after])}})))
        return false;
    }
    if (naming[r] == Naming::Unknown)
      return true;
    return naming[r] == Naming::Unheard || naming[r] == Naming::Unnamed;
  };
  auto takers_of = [&](size_t r) {
    std::vector<size_t> takers;
    const FreeNumber* f = lists ? nullptr : &st.nums[ref(r).index];
    const bool dimensioned = f != nullptr && f->unit && !f->unit->scale.dim.dimensionless();
    for (size_t c = 0; c < C; ++c) {
      if (taken[c] || !fit[r][c]) continue;
      const InputSpec& in = input(c);
      if (!in.required && st.words.companion[inputs[c]]) continue;
      if (f != nullptr && !f->decibel.empty() && !takes_decibels(st, inputs[c], f->decibel)) continue;
      if (!in.required && !dimensioned) continue;
      takers.push_back(c);
    }
    return takers;
  };
  // The quantity a value's name says it is, where that is no word of input
  // q: the first noun of the name that the model names a quantity by and q
  // has not; nothing otherwise. (A result's noun or the capability's own
  // is the question's: "magnitude at 3 kHz" is where it is taken.)
  auto quantity_noun = [&](const std::vector<NameWord>& name, size_t q) -> const std::string* {
    for (const NameWord& w : name)
      for (const WeightedWord& piece : w.pieces) {
        const std::string& noun = piece.word;
        if (!st.index.quantity_nouns.contains(noun) || st.words.inputs[q].contains(noun) || st.words.name.contains(noun))
          continue;
        if (std::none_of(st.words.outputs.begin(), st.words.outputs.end(),
                         [&](const WordSet& o) { return o.contains(noun); }))
          return &noun;
      }
    return nullptr;
  };
  std::vector<std::string> named_quantity(R);
  std::vector<std::string> described_result(R);
  for (bool again = true; again;) {
    again = false;
    for (size_t r = 0; r < R && !again; ++r) {
      if (!placeable(r)) continue;
      const std::vector<size_t> takers = takers_of(r);
      if (takers.size() != 1) continue;
      const size_t c = takers[0];
      // A name with a word the reader does not know goes by what is left only
      // where its known words name no other input ("a sampled tone" is no
      // sampling rate, whatever "tone" is).
      if (naming[r] == Naming::Unknown) {
        std::vector<WeightedWord> known;
        for (const NameWord& w : name_words[r])
          if (name_word_known(st, w)) known.insert(known.end(), w.pieces.begin(), w.pieces.end());
        const std::vector<float> row = st.name_scores(known, fit_all[r]);
        bool other = false;
        for (size_t q = 0; q < row.size(); ++q) other = other || (q != inputs[c] && row[q] > 0.0f);
        if (other) continue;
      }
      // A name that says which quantity the value is ("100 Hz bandwidth")
      // places it in an input of that quantity only: its unit does not put
      // it in another ("What is the Q of a notch at 1 kHz with 100 Hz
      // bandwidth?" gives no sampling rate).
      if (const std::string* noun = quantity_noun(name_words[r], inputs[c])) {
        if (named_quantity[r].empty()) named_quantity[r] = *noun;
        continue;
      }
      size_t rivals = 0;
      for (size_t o = 0; o < R; ++o)
        if (o != r && !placed[o] && naming[o] != Naming::Open && fit[o][c]) ++rivals;
      if (rivals > 0) continue;
      // A plain number that words around it describe as a result ("rounded
      // 3.7") is no value of an input.
      if (!lists && st.nums[ref(r).index].plain && st.nums[ref(r).index].decibel.empty() &&
          naming[r] == Naming::Unnamed) {
        const FreeNumber& f = st.nums[ref(r).index];
        const std::vector<WeightedWord> near = words_near_value(st.tokens, f.position, f.skip);
        const float as_input = word_match_score(near, st.words.inputs[inputs[c]], weights);
        bool result = false;
        for (const WordSet& o : st.words.output_meanings) result = result || word_match_score(near, o, weights) > as_input;
        if (result) {
          described_result[r] = input(c).symbol;
          continue;
        }
      }
      pairs.emplace_back(r, c);
      placed[r] = 1;
      taken[c] = 1;
      again = true;
    }
  }
  // Where no list's words name an input here, the lists with no name of
  // their own (words the model knows that name nothing here, such as the
  // capability's own, are none) go in declared order, each to the first
  // open input that it fits; a required input that a list does not fit
  // stops it.
  const bool any_named = std::any_of(naming.begin(), naming.end(), [](Naming x) {
    return x == Naming::Named || x == Naming::Symbol || x == Naming::Open || x == Naming::Unknown ||
           x == Naming::Elsewhere;
  });
  // Order speaks only where every list has an input to go to: with more
  // lists than open inputs that take one ("the mean of [1, 2, 3] and
  // [4, 5]") which one the question means is a guess, so none is placed.
  if (lists && !any_named) {
    size_t waiting = 0, room = 0;
    for (size_t r = 0; r < R; ++r) waiting += !placed[r];
    for (size_t c = 0; c < C; ++c) {
      bool fits = false;
      for (size_t r = 0; r < R && !fits; ++r) fits = !placed[r] && fit[r][c];
      room += !taken[c] && fits;
    }
    if (waiting > room && room > 0) {
      st.reading.doubt.push_back("there are more lists than inputs that take one: none is placed by its order");
    } else {
      size_t at = 0;
      for (size_t r = 0; r < R; ++r) {
        if (placed[r]) continue;
        while (at < C) {
          if (taken[at]) {
            ++at;
            continue;
          }
          if (fit[r][at]) {
            pairs.emplace_back(r, at);
            placed[r] = 1;
            taken[at++] = 1;
            break;
          }
          if (input(at).required) break;  // the next list starts at this input again
          ++at;
        }
      }
    }
  }

  for (const auto& [r, c] : pairs) {
    const InputSpec& in = input(c);
    if (lists) {
      set_given(st, in.symbol, InputValue::json(st.lists[ref(r).index].value));
      continue;
    }
    const FreeNumber& f = st.nums[ref(r).index];
    const QuestionToken& tok = st.tokens[f.position];
    InputValue v;
    if (const std::string* choice = has_numeric_choices(in) ? numeric_choice(in, tok.number) : nullptr) {
      v = InputValue::text(*choice);
    } else if (input_dim(st.model, in) != nullptr && f.unit) {
      v = InputValue::text(tok.text + " " + f.unit->text);
    } else if (f.prefix) {
      v = InputValue::text(tok.text + " " + unit_with_prefix(st, in, *f.prefix).value_or(""));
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

  // An input left without a value, because two unplaced values or more
  // could be it alike: the note names every unplaced value that scored on
  // it, as written, in the question's order.
  if (lists) {
    bool unclear = false;
    for (size_t r = 0; r < R; ++r)
      unclear = unclear || (!placed[r] && naming[r] == Naming::Named);
    if (unclear) st.reading.doubt.push_back("which list is which is not clear from the words before them");
  } else {
    std::vector<char> told(R, 0);
    for (size_t c = 0; c < C; ++c) {
      if (taken[c]) continue;
      std::vector<std::string> rivals;
      for (size_t r = 0; r < R; ++r)
        if (!placed[r] && scores[r][c] > 0.0f) rivals.push_back(stated_value_text(st, ref(r)));
      if (rivals.size() < 2) continue;
      for (size_t r = 0; r < R; ++r) told[r] = told[r] || (!placed[r] && scores[r][c] > 0.0f);
      // (The same value written again and again is named once.)
      const std::string listed = listed_values(rivals);
      if (std::all_of(rivals.begin(), rivals.end(), [&](const std::string& x) { return x == rivals.front(); }))
        st.reading.doubt.push_back(listed + " is written " + std::to_string(rivals.size()) + " times, and which is " +
                                   input(c).symbol + " is not clear from the words around them");
      else
        st.reading.doubt.push_back("which of " + listed + " is " + input(c).symbol +
                                   " is not clear from the words around them");
    }
    for (size_t r = 0; r < R; ++r) {
      if (placed[r]) continue;
      const FreeNumber& f = st.nums[ref(r).index];
      const std::string stated = stated_number_text(st.tokens, f);
      // A value whose own name says several open inputs alike, that no
      // note above names: its note says which ("30 dB: 'min attenuation'
      // names Rp and As alike").
      // (A bare number named as an input that the question gives a level in
      // decibels: "Eb/N0 10, 16 dB".)
      // (Named as it best: "passband corner" names fp, not the passband ripple.)
      if (f.plain && f.decibel.empty() && !st.decibels_stated.empty())
        for (size_t c = 0; c < C; ++c) {
          const size_t q = inputs[c];
          if (!st.decibels_stated[q] || !(word_match_score(names[r], st.words.own[q], weights) > 0.0f)) continue;
          const std::vector<float> row = st.name_scores(names[r], std::vector<char>(st.words.own.size(), 1));
          if (row[q] >= *std::max_element(row.begin(), row.end())) {
            note_value(st, stated, input(c).symbol + " is given in decibels in the question");
            told[r] = 1;
            break;
          }
        }
      if (!described_result[r].empty())
        note_value(st, stated, "the words around it describe a result, not " + described_result[r]);
      if (naming[r] == Naming::Named && !told[r]) {
        std::vector<std::string> named;
        for (size_t c = 0; c < C; ++c)
          if (!taken[c] && scores[r][c] > 0.0f) named.push_back(input(c).symbol);
        std::string written;
        for (const NameWord& w : name_words[r]) written += (written.empty() ? "" : " ") + st.tokens[w.position].text;
        if (named.size() >= 2) note_value(st, stated, "'" + written + "' names " + listed_values(named) + " alike");
      }
      if (f.unknown) note_value(st, stated, "this reader does not know the unit " + f.unknown->text);
      else if (f.rate) note_value(st, stated, "no input here takes a rate in bits per second");
      else if (f.factor && naming[r] != Naming::Mismatch)
        note_value(st, stated, "a factor of another value is not read as a value of its own");
    }
  }
  // The values left unplaced for what their names say: one note for what
  // is said of them, naming the values in order.
  for (size_t r = 0; r < R; ++r) {
    if (placed[r]) continue;
    const std::string stated = stated_value_text(st, ref(r));
    // (A number in a unit or a rate no input takes has its note.)
    if (naming[r] == Naming::Unknown && (lists || (!st.nums[ref(r).index].unknown && !st.nums[ref(r).index].rate)))
      note_value(st, stated, "this reader does not know the word '" + unknown[r] + "'");
    else if (naming[r] == Naming::Elsewhere)
      note_value(st, stated, "'" + unknown[r] + "' names an input of another capability, none here");
    else if (!named_quantity[r].empty())
      note_value(st, stated, "its name says a " + named_quantity[r] + ", which no input here is");
    else if (naming[r] == Naming::Mismatch)
      note_value(st, stated, unfit_reason(st, st.nums[ref(r).index], p.inputs[mismatched[r]]));
  }
  for (size_t r = 0; r < R; ++r) {
    if (placed[r]) continue;
    // An ordinal that no input here could take, of a thing no count of the
    // model names, counts nothing: it is a word of the question ("the 1st
    // tone"; but "the 20th bin" is a bin index another capability reads).
    if (!lists && st.nums[ref(r).index].ordinal && std::none_of(fit[r].begin(), fit[r].end(), [](char x) { return x; }) &&
        !counts_a_count(st, st.nums[ref(r).index]))
      continue;
    st.reading.unread += 1;
  }
}

}  // namespace

void place_values(ReaderState& st) {
  FamilyPlacement{st, true, {}, {}}.run();
  FamilyPlacement{st, false, {}, {}}.run();
  write_value_notes(st);
}

}  // namespace qv::ask
