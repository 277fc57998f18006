// One reading of a run-on stretch of values and names (see stretch.h).
#include "ask/stretch.h"

#include "ask/chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace qv::ask {

namespace {

// What a reading costs: a value left without a name, a name at an end of
// the stretch left unread, and a value written after "at", "of" or "is"
// that takes the words after it as its name.
constexpr float kUnnamedCost = 1.0f;
constexpr float kEndUnreadCost = 1.0f;
constexpr float kJoinedTrailCost = 0.25f;
// Words at an end that name several inputs alike, or nothing the reader
// knows, cost less left unread than a name; a value named by words the
// reader does not know costs a little.
constexpr float kEndLooseCost = 0.5f;
constexpr float kUnknownNameCost = 0.25f;
// How far a name's best input must stand above the next for the name to say
// which input it is.
constexpr float kStretchMargin = 1.5f;

// The stop words and marks that join a name to the value right after it.
bool stretch_joiner(const QuestionToken& w) {
  return w.text == "=" || w.text == ":" || w.lower == "of" || w.lower == "at" || w.lower == "is" ||
         w.lower == "are" || w.lower == "was" || w.lower == "were";
}

// A decibel word right after a value ("[20, 10] dB", "40 dBi") is written
// as its unit: it names neither that value nor the next.
bool decibel_word(const QuestionToken& w) {
  return w.kind == TokenKind::Word && (w.lower == "db" || w.lower == "dbi" || w.lower == "dbm" || w.lower == "dbw" ||
                                       w.lower == "dbc" || w.lower == "dbfs");
}

const NameWord* word_at(const std::vector<NameWord>& words, size_t position) {
  for (const NameWord& w : words)
    if (w.position == position) return &w;
  return nullptr;
}

// The name words between two values, each as the first value's trail and as
// the second value's lead reads it (a verb before "at" reads as its action
// only as the lead).
struct StretchGap {
  std::vector<size_t> positions;
  std::vector<const NameWord*> as_trail;
  std::vector<const NameWord*> as_lead;
};

// Two values run on: every token between them is a word of the first's
// trail or of the second's lead, or a joiner right before the second, and
// at least one word stands there.
std::optional<StretchGap> run_on_gap(Tokens t, const ValueWords& a, const ValueWords& b) {
  size_t a_end = a.position + a.skip;
  if (a_end + 1 < t.size() && decibel_word(t[a_end + 1])) ++a_end;
  if (b.position <= a_end + 1) return std::nullopt;
  // A value named by an action read across another value ("Sampling a
  // 25 kHz tone at 20 kHz") has its name elsewhere, and one whose name is
  // glued to it ("the 20th bin", "256-point", "order-2") has its own: the
  // stretch ends there.
  if (b.lead_action || a.trail_glued || b.lead_glued) return std::nullopt;
  size_t q = b.position;
  while (q > a_end + 1 && stretch_joiner(t[q - 1])) --q;
  StretchGap gap;
  for (size_t p = a_end + 1; p < q; ++p) {
    const NameWord* tw = word_at(a.trail_words, p);
    const NameWord* lw = word_at(b.lead_words, p);
    if (tw == nullptr && lw == nullptr) return std::nullopt;
    gap.positions.push_back(p);
    gap.as_trail.push_back(tw);
    gap.as_lead.push_back(lw);
  }
  if (gap.positions.empty()) return std::nullopt;
  return gap;
}

// The words of [from, to) of a gap as one side reads them; nothing when a
// word is not on that side.
std::optional<std::vector<NameWord>> gap_part(const std::vector<const NameWord*>& side, size_t from, size_t to) {
  std::vector<NameWord> out;
  for (size_t q = from; q < to; ++q) {
    if (side[q] == nullptr) return std::nullopt;
    out.push_back(*side[q]);
  }
  return out;
}

// Which input a name says: its best input where it stands out, -1 for no
// name, -2 for a name that speaks for several inputs alike.
int name_reading(const std::vector<float>& row) {
  float best = 0.0f, second = 0.0f;
  size_t at = 0;
  for (size_t j = 0; j < row.size(); ++j) {
    if (row[j] > best) {
      second = best;
      best = row[j];
      at = j;
    } else if (row[j] > second) {
      second = row[j];
    }
  }
  if (!(best > 0.0f)) return -1;
  if (kStretchMargin * second > best) return -2;
  return static_cast<int>(at);
}

// What a part of the words says of a value.
enum class Says : unsigned char {
  Nothing,  // no word
  Result,   // the words name a result of the capability rather than an input
  Unknown,  // content words that name neither an input nor a result ("tone", "termination")
  Several,  // the words name several inputs the value fits alike ("envelope")
  One,      // the words name one input the value fits ("cutoff")
};

bool is_name(Says s) { return s == Says::Several || s == Says::One; }
bool can_name(Says s) { return is_name(s) || s == Says::Unknown; }

// The sides a value may take: its own lead or trail alone where it is tied
// to it.
std::vector<NameSide> sides_of(const StretchValue& v) {
  if (v.bound || v.words->lead_glued) return {NameSide::Lead};
  if (v.words->trail_glued) return {NameSide::Trail};
  return {NameSide::None, NameSide::Lead, NameSide::Trail};
}

struct StretchReader {
  const std::vector<StretchValue>& values;
  const StretchContext& context;
  Tokens tokens;
  size_t first = 0;
  size_t count = 0;
  std::vector<StretchGap> gaps;      // between value first + g and first + g + 1
  std::vector<NameWord> head, tail;  // the first value's lead, the last value's trail, in question order

  // What the readings ask again and again, each worked out once: what a
  // value's words say, keyed by the value and the words' places, and how
  // each gap is cut for each pair of sides beside it.
  using GapParts = std::pair<std::vector<NameWord>, std::vector<NameWord>>;
  mutable std::map<std::pair<size_t, std::vector<size_t>>, Says> said;
  mutable std::vector<std::array<std::optional<std::optional<GapParts>>, 4>> cut;

  Says says(size_t v, const std::vector<NameWord>& words) const {
    if (words.empty()) return Says::Nothing;
    std::pair<size_t, std::vector<size_t>> key{v, {}};
    key.second.reserve(words.size());
    for (const NameWord& w : words) key.second.push_back(w.position);
    if (const auto it = said.find(key); it != said.end()) return it->second;
    const Says s = work_out_says(v, words);
    said.emplace(std::move(key), s);
    return s;
  }
  Says work_out_says(size_t v, const std::vector<NameWord>& words) const {
    const std::vector<WeightedWord> pieces = all_pieces(words);
    const std::vector<float> row = context.scores(first + v, pieces);
    const float best = row.empty() ? 0.0f : *std::max_element(row.begin(), row.end());
    if (context.result(first + v, pieces)) return Says::Result;
    if (!(best > 0.0f)) return Says::Unknown;
    return name_reading(row) >= 0 ? Says::One : Says::Several;
  }
  // The input a name gives a value: its index where it says one, -2 where
  // it says several alike, -1 where it says none.
  int reading_of(size_t v, const std::vector<NameWord>& words) const {
    const Says s = says(v, words);
    if (s == Says::Several) return -2;
    return s == Says::One ? name_reading(context.scores(first + v, all_pieces(words))) : -1;
  }

  // Two words of gap g, the first as the value before it reads it and the
  // second as the value after it does, name an input alike.
  bool shares_input(size_t g, const NameWord& a, const NameWord& b) const {
    const std::vector<float> ra = context.scores(first + g, a.pieces);
    const std::vector<float> rb = context.scores(first + g + 1, b.pieces);
    for (size_t j = 0; j < ra.size() && j < rb.size(); ++j)
      if (ra[j] > 0.0f && rb[j] > 0.0f) return true;
    return false;
  }

  // What words at an end of the stretch cost when no value takes them.
  static float end_cost(Says s) {
    if (s == Says::One) return kEndUnreadCost;
    if (s == Says::Several || s == Says::Unknown) return kEndLooseCost;
    return 0.0f;
  }

  struct Result {
    float cost = 0.0f;
    std::vector<std::vector<NameWord>> words;
  };

  // The words of gap g that the value before it takes (left) and those the
  // value after it takes (right): a first part for the one, the rest for
  // the other. Words that no value takes must name neither value, and where
  // both take words, the parts are two names: neither names several inputs
  // alike, and they do not name the same one. Where several cuts hold, the
  // takers get the most words.
  const std::optional<GapParts>& read_gap(size_t g, bool left, bool right) const {
    if (cut.size() != gaps.size()) cut.assign(gaps.size(), {});
    std::optional<std::optional<GapParts>>& slot = cut[g][(left ? 2 : 0) + (right ? 1 : 0)];
    if (!slot) slot.emplace(cut_gap(g, left, right));
    return *slot;
  }
  std::optional<GapParts> cut_gap(size_t g, bool left, bool right) const {
    const StretchGap& gap = gaps[g];
    const size_t m = gap.positions.size();
    auto names_none = [&](const std::vector<const NameWord*>& as, size_t v, size_t from, size_t to) {
      for (size_t q = from; q < to; ++q)
        if (as[q] != nullptr && is_name(says(v, {*as[q]}))) return false;
      return true;
    };
    std::optional<std::pair<std::vector<NameWord>, std::vector<NameWord>>> best;
    size_t best_taken = 0;
    bool best_between = false;
    for (size_t c = 0; c <= m; ++c) {
      // A name tied to the value after it by "=" or ":" is that value's
      // whole ("line: 75 ohm load impedance: 200 ohm").
      if (right && values[first + g + 1].marked &&
          std::any_of(gap.as_lead.begin(), gap.as_lead.begin() + static_cast<std::ptrdiff_t>(c),
                      [](const NameWord* w) { return w != nullptr; }))
        continue;
      std::vector<NameWord> lp, rp;
      if (left) {
        std::optional<std::vector<NameWord>> part = gap_part(gap.as_trail, 0, c);
        if (!part || !can_name(says(g, *part))) continue;
        lp = std::move(*part);
      } else if (!names_none(gap.as_trail, g, 0, c) || !names_none(gap.as_lead, g + 1, 0, c)) {
        continue;
      }
      if (right) {
        std::optional<std::vector<NameWord>> part = gap_part(gap.as_lead, c, m);
        if (!part || !can_name(says(g + 1, *part))) continue;
        rp = std::move(*part);
      } else if (!names_none(gap.as_trail, g, c, m) || !names_none(gap.as_lead, g + 1, c, m)) {
        continue;
      }
      // Where an ordinal's or a hyphen's word ends the one part, or "=" or
      // ":" ties the other to its value, the words are cut there as
      // written ("2nd order sampling frequency = 16 kHz").
      const bool written_cut = (values[first + g].words->trail_glued && c == 1) ||
                               (right && values[first + g + 1].marked &&
                                std::all_of(gap.as_lead.begin() + static_cast<std::ptrdiff_t>(c), gap.as_lead.end(),
                                            [](const NameWord* w) { return w != nullptr; }) &&
                                (c == 0 || gap.as_lead[c - 1] == nullptr));
      if (left && right && !written_cut) {
        // A generic word alone after a name ends that name: "sampling
        // frequency" is one name, not "sampling" and "frequency".
        if (rp.size() == 1 && context.generic(rp.front())) continue;
        const Says a = says(g, lp), b = says(g + 1, rp);
        if (a == Says::Several || b == Says::Several) continue;
        if (a != Says::One && b != Says::One) continue;  // words that name nothing are not cut in two
        if (a == Says::One && b == Says::One && reading_of(g, lp) == reading_of(g + 1, rp)) continue;
      }
      // Where both take words, a cut between two words that name one input
      // alike cuts a name ("sampling | rate cutoff"): a cut between names
      // comes first ("sampling rate | cutoff").
      const bool between_names = !(left && right) || !shares_input(g, *gap.as_trail[c - 1], *gap.as_lead[c]);
      const size_t taken = (left ? c : 0) + (right ? m - c : 0);
      if (!best || (between_names && !best_between) || (between_names == best_between && taken > best_taken)) {
        best.emplace(std::move(lp), std::move(rp));
        best_taken = taken;
        best_between = between_names;
      }

    }
    // A verb read as the action of the value after it ("sampled at 20 kHz")
    // describes the value before it as well, as written ("a tone of 25 kHz
    // sampled at 20 kHz"): both may take it.
    if (left && right && values[first + g + 1].words->lead_verb && m > 0 && gap.as_lead[m - 1] != nullptr) {
      std::optional<std::vector<NameWord>> lp = gap_part(gap.as_trail, 0, m);
      std::vector<NameWord> rp{*gap.as_lead[m - 1]};
      if (lp && can_name(says(g, *lp)) && says(g, *lp) != Says::Several && can_name(says(g + 1, rp)) &&
          (!best || best_taken < m + 1))
        best.emplace(std::move(*lp), std::move(rp));
    }
    return best;
  }

  // The words a value takes where it is at an end of the stretch: the
  // first value's lead (head) or the last value's trail (tail). Nothing
  // where the side cannot name it; the cost otherwise.
  std::optional<float> end_words(size_t v, bool taken, const std::vector<NameWord>& words) const {
    const Says s = says(v, words);
    if (!taken) return end_cost(s);
    if (!can_name(s)) return std::nullopt;
    return s == Says::Unknown ? kUnknownNameCost : 0.0f;
  }

  // The costs of every way of reading the stretch, as a chain of its values
  // labelled by their sides: a value's own cost (left without a name, or
  // written after "at", "of" or "is" and named after), the words at the
  // ends, and each gap as read for the sides beside it (not allowed where it
  // leaves words that name something unread, or gives a value words that
  // name nothing it could be).
  ChainCosts costs() const {
    ChainCosts c(count, 3);
    for (size_t v = 0; v < count; ++v) {
      const std::vector<NameSide> allowed = sides_of(values[first + v]);
      for (size_t a = 0; a < 3; ++a) {
        const auto side = static_cast<NameSide>(a);
        if (std::find(allowed.begin(), allowed.end(), side) == allowed.end()) {
          c.at(v, a) = kNotAllowed;
          continue;
        }
        float cost = 0.0f;
        if (side == NameSide::None) cost += kUnnamedCost;
        if (side == NameSide::Trail && values[first + v].words->lead_joined) cost += kJoinedTrailCost;
        bool allowed_here = true;
        if (v == 0) {
          const std::optional<float> e = end_words(0, side == NameSide::Lead, head);
          if (e) cost += *e;
          else allowed_here = false;
        }
        if (v + 1 == count) {
          const std::optional<float> e = end_words(v, side == NameSide::Trail, tail);
          if (e) cost += *e;
          else allowed_here = false;
        }
        c.at(v, a) = allowed_here ? cost : kNotAllowed;
      }
    }
    for (size_t g = 0; g + 1 < count; ++g)
      for (size_t a = 0; a < 3; ++a)
        for (size_t b = 0; b < 3; ++b) {
          const bool left = a == static_cast<size_t>(NameSide::Trail);
          const bool right = b == static_cast<size_t>(NameSide::Lead);
          const std::optional<GapParts>& parts = read_gap(g, left, right);
          if (!parts) {
            c.at(g, a, b) = kNotAllowed;
            continue;
          }
          float cost = 0.0f;
          if (left && !parts->first.empty() && says(g, parts->first) == Says::Unknown) cost += kUnknownNameCost;
          if (right && !parts->second.empty() && says(g + 1, parts->second) == Says::Unknown)
            cost += kUnknownNameCost;
          c.at(g, a, b) = cost;
        }
    return c;
  }

  // The words the sides give value v, where v has side a and its
  // neighbours the sides before and after.
  std::vector<NameWord> words_of(size_t v, NameSide side, NameSide before, NameSide after) const {
    if (side == NameSide::Lead) {
      if (v == 0) return head;
      const std::optional<GapParts>& parts = read_gap(v - 1, before == NameSide::Trail, true);
      return parts ? parts->second : std::vector<NameWord>{};
    }
    if (side == NameSide::Trail) {
      if (v + 1 == count) return tail;
      const std::optional<GapParts>& parts = read_gap(v, true, after == NameSide::Lead);
      return parts ? parts->first : std::vector<NameWord>{};
    }
    return {};
  }
};

std::string join_or(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

void read_one_stretch(StretchReader& reader, StretchReading& out) {
  const std::vector<std::string>& symbols = reader.context.symbols;
  const std::function<std::string(size_t)>& stated = reader.context.stated;
  const size_t k = reader.count;
  for (size_t v = 0; v < k; ++v) out.names[reader.first + v].in_stretch = true;

  const ChainReading chain = least_cost_chain(reader.costs());
  if (!chain.any) {
    // No reading holds: a value tied to its lead keeps it; the others are
    // open, their names not read.
    for (size_t v = 0; v < k; ++v) {
      const StretchValue& sv = reader.values[reader.first + v];
      StretchName& name = out.names[reader.first + v];
      if (sv.bound) {
        name.side = NameSide::Lead;
        name.words.assign(sv.words->lead_words.rbegin(), sv.words->lead_words.rend());
        continue;
      }
      name.open = true;
      out.notes.push_back(stated(reader.first + v) +
                          " is named by words that cannot be read as one value's: it is placed in neither");
    }
    return;
  }

  // The inputs the least-cost readings give each value (-1 for none, -2
  // for a name that says several alike), from the sides that stand beside
  // each other in some such reading.
  constexpr size_t kNone = 0, kLead = 1, kTrail = 2;
  std::vector<std::vector<int>> inputs(k);
  auto add_input = [&](size_t v, int input) {
    if (std::find(inputs[v].begin(), inputs[v].end(), input) == inputs[v].end()) inputs[v].push_back(input);
  };
  for (size_t v = 0; v < k; ++v) {
    if (chain.label_kept[v * 3 + kNone]) add_input(v, -1);
    if (v == 0 && chain.label_kept[kLead]) add_input(0, reader.reading_of(0, reader.head));
    if (v + 1 == k && chain.label_kept[v * 3 + kTrail]) add_input(v, reader.reading_of(v, reader.tail));
  }
  for (size_t g = 0; g + 1 < k; ++g)
    for (size_t a = 0; a < 3; ++a)
      for (size_t b = 0; b < 3; ++b) {
        if (!chain.pair_kept[(g * 3 + a) * 3 + b]) continue;
        if (a != kTrail && b != kLead) continue;
        const std::optional<StretchReader::GapParts>& parts = reader.read_gap(g, a == kTrail, b == kLead);
        if (!parts) continue;
        if (a == kTrail) add_input(g, parts->first.empty() ? -1 : reader.reading_of(g, parts->first));
        if (b == kLead) add_input(g + 1, parts->second.empty() ? -1 : reader.reading_of(g + 1, parts->second));
      }
  std::vector<NameSide> side(k);
  for (size_t v = 0; v < k; ++v) side[v] = static_cast<NameSide>(chain.chosen[v]);
  std::vector<int> chosen_input(k, -1);
  std::vector<char> open(k, 0);
  for (size_t v = 0; v < k; ++v) {
    const std::vector<NameWord> words =
        reader.words_of(v, side[v], v > 0 ? side[v - 1] : NameSide::None, v + 1 < k ? side[v + 1] : NameSide::None);
    chosen_input[v] = words.empty() ? -1 : reader.reading_of(v, words);
    open[v] = inputs[v].size() > 1 ? 1 : 0;
    StretchName& name = out.names[reader.first + v];
    if (open[v]) {
      name.open = true;
      continue;
    }
    name.side = side[v];
    name.words = words;
    // A value whose name says nothing the reader knows ("a tone of 25 kHz")
    // is described by the participle after it as well, though the value
    // after that takes it as its action ("sampled at 20 kHz").
    if (v + 1 < k && reader.values[reader.first + v + 1].words->lead_verb && chosen_input[v] == -1) {
      const StretchGap& gap = reader.gaps[v];
      const NameWord* verb = gap.as_trail.empty() ? nullptr : gap.as_trail.back();
      if (verb != nullptr) {
        std::vector<NameWord> with_verb = name.words;
        with_verb.push_back(*verb);
        if (reader.says(v, with_verb) == Says::One) name.words = std::move(with_verb);
      }
    }
  }

  // One note per input that the readings give to different values, then one
  // per open value that no such note names.
  std::vector<char> told(k, 0);
  for (size_t j = 0; j < symbols.size(); ++j) {
    std::vector<size_t> holders;
    for (size_t v = 0; v < k; ++v)
      if (open[v] && std::find(inputs[v].begin(), inputs[v].end(), static_cast<int>(j)) != inputs[v].end())
        holders.push_back(v);
    if (holders.size() < 2) continue;
    std::vector<std::string> texts;
    for (size_t v : holders) {
      texts.push_back(stated(reader.first + v));
      told[v] = 1;
    }
    out.notes.push_back(symbols[j] + " is " + join_or(texts) +
                        " as the words between them are read: the values are placed in neither");
  }
  for (size_t v = 0; v < k; ++v) {
    if (!open[v] || told[v]) continue;
    std::vector<std::string> readings;
    bool unnamed = false;
    std::vector<int> sorted = inputs[v];
    std::sort(sorted.begin(), sorted.end(), [](int x, int y) { return x >= 0 && y >= 0 ? x < y : x > y; });
    for (const int r : sorted) {
      if (r < 0) {
        unnamed = unnamed || r == -1;
        continue;
      }
      readings.push_back(symbols[static_cast<size_t>(r)]);
    }
    if (unnamed) readings.push_back("named by no word");
    out.notes.push_back(stated(reader.first + v) + " is " + join_or(readings) +
                        " as the words around it are read: it is placed in neither");
  }
}

}  // namespace

StretchReading read_stretches(Tokens t, const std::vector<StretchValue>& values, const StretchContext& context) {
  StretchReading out;
  out.names.resize(values.size());
  size_t i = 0;
  while (i < values.size()) {
    StretchReader reader{values, context, t, i, 1, {}, {}, {}, {}, {}};
    while (i + reader.count < values.size()) {
      std::optional<StretchGap> gap =
          run_on_gap(t, *values[i + reader.count - 1].words, *values[i + reader.count].words);
      if (!gap) break;
      reader.gaps.push_back(std::move(*gap));
      ++reader.count;
    }
    if (reader.count >= 2) {
      const StretchValue& head = values[i];
      if (head.symbol) reader.head.assign(head.words->lead_words.begin(), head.words->lead_words.begin() + 1);
      else if (head.lead_adjacent) reader.head.assign(head.words->lead_words.rbegin(), head.words->lead_words.rend());
      const ValueWords& last = *values[i + reader.count - 1].words;
      reader.tail = last.trail_words;
      if (!reader.tail.empty() && reader.tail.front().position == last.position + last.skip + 1 &&
          decibel_word(t[reader.tail.front().position]))
        reader.tail.erase(reader.tail.begin());
      // Words at the far end of a lead or trail that speak for the
      // capability itself are the question's, not a name ("digital
      // butterworth lowpass coefficients corner frequency = 1 kHz").
      // A result's name stays whole ("alias frequency").
      // So are far words that make the whole say a result where the words
      // nearer the value name an input ("quarter-wave matching section
      // frequency 1 GHz").
      auto far_is_question = [&](size_t v, const std::vector<NameWord>& words, bool front) {
        if (words.size() < 2 || context.one_result(all_pieces(words))) return false;
        if (reader.says(v, {front ? words.front() : words.back()}) == Says::Result) return true;
        if (reader.says(v, words) != Says::Result) return false;
        for (size_t drop = 1; drop < words.size(); ++drop) {
          const auto d = static_cast<std::ptrdiff_t>(drop);
          const std::vector<NameWord> rest(words.begin() + (front ? d : 0), words.end() - (front ? 0 : d));
          if (is_name(reader.says(v, rest))) return true;
        }
        return false;
      };
      while (far_is_question(0, reader.head, true)) reader.head.erase(reader.head.begin());
      while (far_is_question(reader.count - 1, reader.tail, false)) reader.tail.pop_back();
      read_one_stretch(reader, out);
    }
    i += reader.count;
  }
  return out;
}

}  // namespace qv::ask
