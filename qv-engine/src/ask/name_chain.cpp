// One reading of the names of every stated value (see name_chain.h).
#include "ask/name_chain.h"

#include "ask/chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace qv::ask {

namespace {

// What a reading costs: a value left without a name, a name left unread
// where no other value could take it, and a value written after "at", "of"
// or "is" that takes the words after it as its name, or that takes across
// such a word the words right after the value before it ("10 kHz cutoff
// at 20 kHz": the cutoff is the 10 kHz's).
constexpr float kUnnamedCost = 1.0f;
constexpr float kEndUnreadCost = 1.0f;
constexpr float kJoinedTrailCost = 0.25f;
constexpr float kJoinedLeadCost = 0.5f;
// A lead read across a stop word that joins no name to its value ("an FM
// signal with 75 kHz", "a signal in 2 mW") says less: it costs a little to
// take, and nothing to leave.
constexpr float kLooseLeadCost = 0.25f;
// Words at an end that name several inputs alike, or nothing the reader
// knows, cost less left unread than a name; a value named by words the
// reader does not know costs a little.
constexpr float kEndLooseCost = 0.5f;
constexpr float kUnknownNameCost = 0.25f;

// The stop words and marks that join a name to the value right after it.
bool name_joiner(const QuestionToken& w) {
  return w.text == "=" || w.text == ":" || w.lower == "of" || w.lower == "at" || w.lower == "is" ||
         w.lower == "are" || w.lower == "was" || w.lower == "were";
}

const NameWord* word_at(const std::vector<NameWord>& words, size_t position) {
  for (const NameWord& w : words)
    if (w.position == position) return &w;
  return nullptr;
}

// The words between two neighbouring values. Where only name words stand
// there, each as the first value's trail and as the second value's lead
// reads it (a verb before "at" reads as its action only as the lead), and
// the cut between the two names may fall anywhere. Otherwise the cut is
// fixed: the first value's trail, the second value's lead.
struct ChainGap {
  bool fixed = false;
  std::vector<size_t> positions;
  std::vector<const NameWord*> as_trail;
  std::vector<const NameWord*> as_lead;
  std::vector<NameWord> trail, lead;  // a fixed gap's two names
  bool loose_lead = false;            // a fixed gap's lead says less (see kLooseLeadCost)
  // A run-on gap's value after it stands after "at", "of" or "is", and the
  // first name word stands right after the value before it.
  bool joined_after_value = false;
};

// Two values run on: every token between them is a word of the first's
// trail or of the second's lead, or a joiner right before the second, and
// at least one word stands there.
std::optional<ChainGap> run_on_gap(Tokens t, const ValueWords& a, const ValueWords& b) {
  size_t a_end = a.position + a.skip;
  if (a_end + 1 < t.size() && is_decibel_word(t[a_end + 1])) ++a_end;
  // A trail read across "of" ("1 dB of passband ripple FSTOP 12 kHz") runs
  // on from there.
  if (a.trail_of && a_end + 1 < t.size() && t[a_end + 1].lower == "of") {
    ++a_end;
    if (a_end + 1 < t.size() && is_article(t[a_end + 1])) ++a_end;
  }
  if (b.position <= a_end + 1) return std::nullopt;
  // A value named by an action read across another value ("Sampling a
  // 25 kHz tone at 20 kHz") has its name elsewhere, and one whose name is
  // glued to it ("the 20th bin", "256-point", "order-2") has its own: the
  // run on ends there.
  if (b.lead_action || a.trail_glued || b.lead_glued) return std::nullopt;
  size_t q = b.position;
  while (q > a_end + 1 && name_joiner(t[q - 1])) --q;
  ChainGap gap;
  gap.joined_after_value = q < b.position && t[b.position - 1].text != "=" && t[b.position - 1].text != ":";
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
  if (kNameMargin * second > best) return -2;
  return static_cast<int>(at);
}

// What a part of the words says of a value.
enum class Says : unsigned char {
  Nothing,  // no word
  Result,   // the words name a result of the capability rather than an input
  Unknown,  // content words that name neither an input nor a result ("tone", "termination")
  Other,    // words that name only inputs the value cannot be ("length" beside 300 ohm)
  Several,  // the words name several inputs the value fits alike ("envelope")
  One,      // the words name one input the value fits ("cutoff")
};

bool is_name(Says s) { return s == Says::Several || s == Says::One; }
bool can_name(Says s) { return is_name(s) || s == Says::Unknown || s == Says::Other; }

// The sides a value may take: its own lead or trail alone where it is tied
// to it.
std::vector<NameSide> sides_of(const ChainValue& v) {
  if (v.bound || v.words->lead_glued) return {NameSide::Lead};
  if (v.words->trail_glued) return {NameSide::Trail};
  return {NameSide::None, NameSide::Lead, NameSide::Trail};
}

// A value tied to a side whose words cannot name it is left without a name
// at this cost, so that the other values are read all the same.
constexpr float kTiedUnnamedCost = 10.0f;

struct ChainReader {
  const std::vector<ChainValue>& values;
  const ChainContext& context;
  Tokens tokens;
  size_t count = 0;
  std::vector<ChainGap> gaps;       // between value g and g + 1
  std::vector<NameWord> head, tail;  // the first value's lead, the last value's trail, in question order
  bool loose_head = false;

  // What the readings ask again and again, each worked out once: what a
  // value's words say, keyed by the value and the words' places, and how
  // each gap is cut for each pair of sides beside it.
  using GapParts = std::pair<std::vector<NameWord>, std::vector<NameWord>>;
  struct SaidHash {
    size_t operator()(const std::pair<size_t, std::vector<size_t>>& key) const noexcept {
      size_t h = key.first;
      for (size_t p : key.second) h = h * 1000003u ^ p;
      return h;
    }
  };
  mutable std::unordered_map<std::pair<size_t, std::vector<size_t>>, Says, SaidHash> said;
  mutable std::vector<std::array<std::optional<std::optional<GapParts>>, 4>> cut;
  mutable std::pair<size_t, std::vector<size_t>> said_key;  // the key looked up last, its room kept

  Says says(size_t v, const std::vector<NameWord>& words) const {
    if (words.empty()) return Says::Nothing;
    said_key.first = v;
    said_key.second.clear();
    for (const NameWord& w : words) said_key.second.push_back(w.position);
    if (const auto it = said.find(said_key); it != said.end()) return it->second;
    const Says s = work_out_says(v, words);
    said.emplace(said_key, s);
    return s;
  }
  // What one word says of a value (copied only where it is worked out).
  Says says(size_t v, const NameWord& word) const {
    said_key.first = v;
    said_key.second.assign(1, word.position);
    if (const auto it = said.find(said_key); it != said.end()) return it->second;
    return says(v, std::vector<NameWord>{word});
  }
  Says work_out_says(size_t v, const std::vector<NameWord>& words) const {
    const std::vector<WeightedWord> pieces = all_pieces(words);
    const std::vector<float> row = context.scores(v, pieces);
    const float best = row.empty() ? 0.0f : *std::max_element(row.begin(), row.end());
    if (context.result(v, pieces)) return Says::Result;
    if (!(best > 0.0f)) return context.other(v, pieces) ? Says::Other : Says::Unknown;
    return name_reading(row) >= 0 ? Says::One : Says::Several;
  }
  // The input a name gives a value: its index where it says one, -2 where
  // it says several alike, -1 where it says none.
  int reading_of(size_t v, const std::vector<NameWord>& words) const {
    const Says s = says(v, words);
    if (s == Says::Several) return -2;
    return s == Says::One ? name_reading(context.scores(v, all_pieces(words))) : -1;
  }

  // What words cost when no value takes them (words that name another
  // input than the value can be cost nothing: they may be another value's).
  static float unread_cost(Says s) {
    if (s == Says::One) return kEndUnreadCost;
    if (s == Says::Several || s == Says::Unknown) return kEndLooseCost;
    return 0.0f;
  }

  // The words of gap g that the value before it takes (left) and those the
  // value after it takes (right). In a fixed gap, each side's name whole,
  // where it can name the value. In a run-on gap, a first part for the one,
  // the rest for the other: words that no value takes must name neither
  // value, and where both take words, the parts are two names: neither names
  // several inputs alike, and they do not name the same one. Where several
  // cuts hold, the takers get the most words.
  const std::optional<GapParts>& read_gap(size_t g, bool left, bool right) const {
    if (cut.size() != gaps.size()) cut.assign(gaps.size(), {});
    std::optional<std::optional<GapParts>>& slot = cut[g][(left ? 2 : 0) + (right ? 1 : 0)];
    if (!slot) slot.emplace(gaps[g].fixed ? fixed_parts(g, left, right) : cut_gap(g, left, right));
    return *slot;
  }
  std::optional<GapParts> fixed_parts(size_t g, bool left, bool right) const {
    const ChainGap& gap = gaps[g];
    GapParts parts;
    if (left) {
      if (!can_name(says(g, gap.trail))) return std::nullopt;
      parts.first = gap.trail;
    }
    if (right) {
      if (!can_name(says(g + 1, gap.lead))) return std::nullopt;
      parts.second = gap.lead;
    }
    return parts;
  }
  std::optional<GapParts> cut_gap(size_t g, bool left, bool right) const {
    const ChainGap& gap = gaps[g];
    const size_t m = gap.positions.size();
    // Which words of each side name something alone, worked out once for
    // every cut.
    auto alone = [&](const std::vector<const NameWord*>& as, size_t v) {
      std::vector<char> out(m, 0);
      if (!(left && right))
        for (size_t q = 0; q < m; ++q) out[q] = as[q] != nullptr && is_name(says(v, *as[q])) ? 1 : 0;
      return out;
    };
    const std::vector<char> trail_alone = alone(gap.as_trail, g), lead_alone = alone(gap.as_lead, g + 1);
    auto names_none = [&](const std::vector<char>& names, size_t from, size_t to) {
      return std::none_of(names.begin() + static_cast<std::ptrdiff_t>(from),
                          names.begin() + static_cast<std::ptrdiff_t>(to), [](char x) { return x != 0; });
    };
    std::optional<GapParts> best;
    size_t best_taken = 0;
    for (size_t c = 0; c <= m; ++c) {
      // A name tied to the value after it by "=" or ":" is that value's
      // whole ("line: 75 ohm load impedance: 200 ohm").
      if (right && values[g + 1].marked &&
          std::any_of(gap.as_lead.begin(), gap.as_lead.begin() + static_cast<std::ptrdiff_t>(c),
                      [](const NameWord* w) { return w != nullptr; }))
        continue;
      std::vector<NameWord> lp, rp;
      if (left) {
        std::optional<std::vector<NameWord>> part = gap_part(gap.as_trail, 0, c);
        if (!part || !can_name(says(g, *part))) continue;
        lp = std::move(*part);
      } else if (!names_none(trail_alone, 0, c) || !names_none(lead_alone, 0, c)) {
        continue;
      }
      if (right) {
        std::optional<std::vector<NameWord>> part = gap_part(gap.as_lead, c, m);
        if (!part || !can_name(says(g + 1, *part))) continue;
        rp = std::move(*part);
      } else if (!names_none(trail_alone, c, m) || !names_none(lead_alone, c, m)) {
        continue;
      }
      if (left && right) {
        // A generic word alone after a name ends that name: "sampling
        // frequency" is one name, not "sampling" and "frequency".
        if (rp.size() == 1 && context.generic(rp.front())) continue;
        const Says a = says(g, lp), b = says(g + 1, rp);
        if (a == Says::Several || b == Says::Several) continue;
        if (a != Says::One && b != Says::One) continue;  // words that name nothing are not cut in two
        if (a == Says::One && b == Says::One && reading_of(g, lp) == reading_of(g + 1, rp)) continue;
      }
      // Where both take words, a cut between two words that stand side by
      // side in a name of an input cuts that name ("sampling | rate cutoff",
      // "load | impedance", "passband | ripple"): it is no reading of the
      // words.
      if (left && right && context.one_name(*gap.as_trail[c - 1], *gap.as_lead[c])) continue;
      const size_t taken = (left ? c : 0) + (right ? m - c : 0);
      if (!best || taken > best_taken) {
        best.emplace(std::move(lp), std::move(rp));
        best_taken = taken;
      }
    }
    // A verb read as the action of the value after it ("sampled at 20 kHz")
    // describes the value before it as well, as written ("a tone of 25 kHz
    // sampled at 20 kHz"): both may take it.
    if (left && right && values[g + 1].words->lead_verb && m > 0 && gap.as_lead[m - 1] != nullptr) {
      std::optional<std::vector<NameWord>> lp = gap_part(gap.as_trail, 0, m);
      std::vector<NameWord> rp{*gap.as_lead[m - 1]};
      if (lp && can_name(says(g, *lp)) && says(g, *lp) != Says::Several && can_name(says(g + 1, rp)) &&
          (!best || best_taken < m + 1))
        best.emplace(std::move(*lp), std::move(rp));
    }
    return best;
  }

  // What a name taken whole costs: a little for words the reader does not
  // know as a name here, and for a loose lead.
  float taken_cost(size_t v, const std::vector<NameWord>& words, bool loose) const {
    float cost = loose ? kLooseLeadCost : 0.0f;
    if (!words.empty() && (says(v, words) == Says::Unknown || says(v, words) == Says::Other)) cost += kUnknownNameCost;
    return cost;
  }

  // The words the first value may take before it, or the last after it:
  // nothing where the side cannot name it; the cost otherwise.
  std::optional<float> end_words(size_t v, bool taken, const std::vector<NameWord>& words, bool loose) const {
    const Says s = says(v, words);
    if (!taken) return loose ? 0.0f : unread_cost(s);
    if (!can_name(s)) return std::nullopt;
    return taken_cost(v, words, loose);
  }

  // The costs of every way of reading the names, as a chain of the values
  // labelled by their sides: a value's own cost (left without a name, or
  // written after "at", "of" or "is" and named after), the words before the
  // first and after the last, and each gap as read for the sides beside it
  // (not allowed where it leaves words that name something unread between
  // two run-on values, or gives a value words that name nothing it could
  // be).
  ChainCosts costs() const {
    ChainCosts c(count, 3);
    for (size_t v = 0; v < count; ++v) {
      const std::vector<NameSide> allowed = sides_of(values[v]);
      for (size_t a = 0; a < 3; ++a) {
        const auto side = static_cast<NameSide>(a);
        const bool tied = std::find(allowed.begin(), allowed.end(), side) == allowed.end();
        if (tied && side != NameSide::None) {
          c.at(v, a) = kNotAllowed;
          continue;
        }
        float cost = tied ? kTiedUnnamedCost : 0.0f;
        if (side == NameSide::None) cost += kUnnamedCost;
        if (side == NameSide::Trail && (values[v].words->lead_joined || values[v].words->trail_of))
          cost += kJoinedTrailCost;
        bool allowed_here = true;
        if (v == 0) {
          const std::optional<float> e = end_words(0, side == NameSide::Lead, head, loose_head);
          if (e) cost += *e;
          else allowed_here = false;
        }
        if (v + 1 == count) {
          const std::optional<float> e = end_words(v, side == NameSide::Trail, tail, false);
          if (e) cost += *e;
          else allowed_here = false;
        }
        c.at(v, a) = allowed_here ? cost : kNotAllowed;
      }
    }
    for (size_t g = 0; g + 1 < count; ++g) {
      const ChainGap& gap = gaps[g];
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
          if (left) cost += taken_cost(g, parts->first, false);
          if (right) cost += taken_cost(g + 1, parts->second, gap.fixed && gap.loose_lead);
          if (gap.fixed) {
            if (!left) cost += unread_cost(says(g, gap.trail));
            if (!right && !gap.loose_lead) cost += unread_cost(says(g + 1, gap.lead));
          } else if (right && gap.joined_after_value && !parts->second.empty() &&
                     parts->second.front().position == gap.positions.front()) {
            cost += kJoinedLeadCost;
          }
          c.at(g, a, b) = cost;
        }
    }
    return c;
  }

  // The words value v takes on its side, its neighbours on theirs.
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

  // The trail words of gap g, as the value before it reads them.
  const NameWord* last_trail_word(size_t g) const {
    const ChainGap& gap = gaps[g];
    if (gap.fixed) return gap.trail.empty() ? nullptr : &gap.trail.back();
    return gap.as_trail.empty() ? nullptr : gap.as_trail.back();
  }
};

std::string join_or(const std::vector<std::string>& items) { return listed_values(items, " or "); }

// The words at the far end of a name that speak for the capability itself
// are the question's, not the name's ("digital butterworth lowpass
// coefficients corner frequency = 1 kHz"), and so are far words that make
// the whole say a result where the words nearer the value name an input
// ("quarter-wave matching section frequency 1 GHz"); a result's name stays
// whole ("alias frequency"). front: the far end is the front (a lead).
void trim_far_words(const ChainReader& reader, size_t v, std::vector<NameWord>& words, bool front) {
  auto far_is_question = [&]() {
    if (words.size() < 2 || reader.context.one_result(all_pieces(words))) return false;
    if (reader.says(v, {front ? words.front() : words.back()}) == Says::Result) return true;
    if (reader.says(v, words) != Says::Result) return false;
    for (size_t drop = 1; drop < words.size(); ++drop) {
      const auto d = static_cast<std::ptrdiff_t>(drop);
      const std::vector<NameWord> rest(words.begin() + (front ? d : 0), words.end() - (front ? 0 : d));
      if (is_name(reader.says(v, rest))) return true;
    }
    return false;
  };
  while (far_is_question()) {
    if (front) words.erase(words.begin());
    else words.pop_back();
  }
}

// The lead a value may take where no run-on words stand before it, in
// question order: the symbol alone where one is written, the whole lead
// where it stands right before the value or across "at", "of", "is", "="
// or ":", and otherwise the whole lead, loose.
std::vector<NameWord> usable_lead(const ChainValue& v, bool& loose) {
  loose = false;
  const std::vector<NameWord>& lead = v.words->lead_words;  // nearest first
  if (lead.empty()) return {};
  if (v.symbol) return {lead.front()};
  loose = !v.lead_adjacent;
  return std::vector<NameWord>(lead.rbegin(), lead.rend());
}

// The trail of a value, less a decibel word written right after it as its
// unit.
std::vector<NameWord> usable_trail(Tokens t, const ValueWords& w) {
  std::vector<NameWord> trail = w.trail_words;
  if (!trail.empty() && trail.front().position == w.position + w.skip + 1 && is_decibel_word(t[trail.front().position]))
    trail.erase(trail.begin());
  return trail;
}

// The fixed gap between two values that do not run on.
ChainGap fixed_gap(Tokens t, const ChainValue& a, const ChainValue& b) {
  ChainGap gap;
  gap.fixed = true;
  gap.lead = usable_lead(b, gap.loose_lead);
  gap.trail = usable_trail(t, *a.words);
  // A word both could read is the lead's: the trail ends before it.
  if (!gap.lead.empty()) {
    const size_t lead_from = gap.lead.front().position;
    std::erase_if(gap.trail, [&](const NameWord& w) { return w.position >= lead_from; });
  }
  return gap;
}

}  // namespace

NameReading read_names(Tokens t, const std::vector<ChainValue>& values, const ChainContext& context) {
  NameReading out;
  const size_t k = values.size();
  out.names.resize(k);
  if (k == 0) return out;
  ChainReader reader{values, context, t, k, {}, {}, {}, false, {}, {}, {}};
  for (size_t v = 0; v + 1 < k; ++v) {
    std::optional<ChainGap> gap = run_on_gap(t, *values[v].words, *values[v + 1].words);
    reader.gaps.push_back(gap ? std::move(*gap) : fixed_gap(t, values[v], values[v + 1]));
  }
  reader.head = usable_lead(values[0], reader.loose_head);
  reader.tail = usable_trail(t, *values[k - 1].words);
  trim_far_words(reader, 0, reader.head, true);
  trim_far_words(reader, k - 1, reader.tail, false);
  for (size_t g = 0; g + 1 < k; ++g) {
    if (!reader.gaps[g].fixed) continue;
    trim_far_words(reader, g, reader.gaps[g].trail, false);
    trim_far_words(reader, g + 1, reader.gaps[g].lead, true);
  }
  // (Trimming changed the names: what they say is worked out again.)
  reader.said.clear();
  reader.cut.clear();

  const std::vector<std::string>& symbols = context.symbols;
  ChainCosts costs = reader.costs();
  // Words between two run-on values that no cut reads are read as two
  // names apart, as where a break stands between them.
  bool refixed = false;
  for (size_t g = 0; g + 1 < k; ++g) {
    bool any = false;
    for (size_t a = 0; a < 3 && !any; ++a)
      for (size_t b = 0; b < 3 && !any; ++b) any = costs.at(g, a, b) != kNotAllowed;
    if (any || reader.gaps[g].fixed) continue;
    reader.gaps[g] = fixed_gap(t, values[g], values[g + 1]);
    refixed = true;
  }
  if (refixed) {
    reader.said.clear();
    reader.cut.clear();
    costs = reader.costs();
  }
  const ChainReading chain = least_cost_chain(costs);
  if (!chain.any) {
    // No reading holds: a value tied to its lead keeps it; the others are
    // open, their names not read.
    for (size_t v = 0; v < k; ++v) {
      const ChainValue& cv = values[v];
      ValueName& name = out.names[v];
      if (cv.bound) {
        name.side = NameSide::Lead;
        name.words.assign(cv.words->lead_words.rbegin(), cv.words->lead_words.rend());
        continue;
      }
      name.open = true;
      out.notes.push_back(context.stated(v) +
                          " is named by words that cannot be read as one value's: it is placed in neither");
    }
    return out;
  }

  // The inputs the least-cost readings give each value (-1 for none, -2
  // for a name that says several alike), from the sides that stand beside
  // each other in some such reading, with the side and the words of each.
  constexpr size_t kNone = 0, kLead = 1, kTrail = 2;
  struct Option {
    int input = -1;
    NameSide side = NameSide::None;
    std::vector<NameWord> words;
  };
  std::vector<std::vector<Option>> options(k);
  auto add_option = [&](size_t v, NameSide side, const std::vector<NameWord>& words) {
    const int input = words.empty() ? -1 : reader.reading_of(v, words);
    for (const Option& o : options[v])
      if (o.input == input) return;
    options[v].push_back({input, side, words});
  };
  for (size_t v = 0; v < k; ++v) {
    if (chain.label_kept[v * 3 + kNone]) add_option(v, NameSide::None, {});
    if (v == 0 && chain.label_kept[kLead]) add_option(0, NameSide::Lead, reader.head);
    if (v + 1 == k && chain.label_kept[v * 3 + kTrail]) add_option(v, NameSide::Trail, reader.tail);
  }
  for (size_t g = 0; g + 1 < k; ++g)
    for (size_t a = 0; a < 3; ++a)
      for (size_t b = 0; b < 3; ++b) {
        if (!chain.pair_kept[(g * 3 + a) * 3 + b]) continue;
        if (a != kTrail && b != kLead) continue;
        const std::optional<ChainReader::GapParts>& parts = reader.read_gap(g, a == kTrail, b == kLead);
        if (!parts) continue;
        if (a == kTrail) add_option(g, NameSide::Trail, parts->first);
        if (b == kLead) add_option(g + 1, NameSide::Lead, parts->second);
      }
  std::vector<NameSide> side(k);
  for (size_t v = 0; v < k; ++v) side[v] = static_cast<NameSide>(chain.chosen[v]);
  std::vector<int> chosen_input(k, -1);
  std::vector<char> open(k, 0);
  for (size_t v = 0; v < k; ++v) {
    ValueName& name = out.names[v];
    name.side = side[v];
    name.words = reader.words_of(v, side[v], v > 0 ? side[v - 1] : NameSide::None, v + 1 < k ? side[v + 1] : NameSide::None);
    chosen_input[v] = name.words.empty() ? -1 : reader.reading_of(v, name.words);
    open[v] = options[v].size() > 1 ? 1 : 0;
  }
  // A value the readings give two inputs or more, all of which but one the
  // other values' own names hold, takes that one ("square wave amplitude 1,
  // harmonic 1 amplitude": the second 1 is the harmonic).
  for (bool again = true; again;) {
    again = false;
    std::vector<char> held(symbols.size(), 0);
    for (size_t v = 0; v < k; ++v)
      if (!open[v] && chosen_input[v] >= 0) held[static_cast<size_t>(chosen_input[v])] = 1;
    std::vector<const Option*> settles(k, nullptr);
    std::vector<size_t> settled_on(symbols.size(), 0);
    for (size_t v = 0; v < k; ++v) {
      if (!open[v]) continue;
      const Option* left = nullptr;
      size_t free = 0;
      bool named = true;
      for (const Option& o : options[v]) {
        if (o.input < 0) named = false;
        else if (!held[static_cast<size_t>(o.input)]) {
          left = &o;
          ++free;
        }
      }
      if (named && free == 1) {
        settles[v] = left;
        ++settled_on[static_cast<size_t>(left->input)];
      }
    }
    for (size_t v = 0; v < k; ++v) {
      if (settles[v] == nullptr || settled_on[static_cast<size_t>(settles[v]->input)] != 1) continue;
      open[v] = 0;
      out.names[v].side = settles[v]->side;
      out.names[v].words = settles[v]->words;
      chosen_input[v] = settles[v]->input;
      again = true;
    }
  }
  for (size_t v = 0; v < k; ++v) {
    ValueName& name = out.names[v];
    if (open[v]) {
      name.open = true;
      name.side = NameSide::None;
      name.words.clear();
      continue;
    }
    // A value whose name says nothing the reader knows ("a tone of 25 kHz")
    // is described by the participle after it as well, though the value
    // after that takes it as its action ("sampled at 20 kHz").
    if (v + 1 < k && values[v + 1].words->lead_verb && chosen_input[v] == -1) {
      // (In a fixed gap the verb stands in the next value's lead only, read
      // there as its action: here it is read as written.)
      NameWord written;
      const NameWord* verb = reader.last_trail_word(v);
      if (reader.gaps[v].fixed) {
        const size_t at = values[v + 1].words->lead_words.front().position;
        written = {at, naming_pieces(t[at])};
        verb = &written;
      }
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
    for (size_t v = 0; v < k; ++v) {
      if (!open[v]) continue;
      for (const Option& o : options[v])
        if (o.input == static_cast<int>(j)) {
          holders.push_back(v);
          break;
        }
    }
    if (holders.size() < 2) continue;
    std::vector<std::string> texts;
    for (size_t v : holders) {
      texts.push_back(context.stated(v));
      told[v] = 1;
    }
    out.notes.push_back(symbols[j] + " is " + join_or(texts) +
                        " as the words between them are read: the values are placed in neither");
  }
  for (size_t v = 0; v < k; ++v) {
    if (!open[v] || told[v]) continue;
    // Its own words before it and after it name two inputs.
    if (options[v].size() == 2) {
      const Option* lead = nullptr;
      const Option* trail = nullptr;
      for (const Option& o : options[v]) (o.side == NameSide::Lead ? lead : trail) = &o;
      if (lead != nullptr && trail != nullptr && trail->side == NameSide::Trail && lead->input >= 0 &&
          trail->input >= 0) {
        out.notes.push_back("the words before " + context.stated(v) + " name " +
                            symbols[static_cast<size_t>(lead->input)] + " and the words after it " +
                            symbols[static_cast<size_t>(trail->input)] + ": it is placed in neither");
        continue;
      }
    }
    std::vector<int> inputs;
    for (const Option& o : options[v]) inputs.push_back(o.input);
    std::sort(inputs.begin(), inputs.end(), [](int x, int y) { return x >= 0 && y >= 0 ? x < y : x > y; });
    std::vector<std::string> readings;
    bool unnamed = false, several = false;
    for (const int r : inputs) {
      if (r < 0) {
        unnamed = unnamed || r == -1;
        several = several || r == -2;
        continue;
      }
      readings.push_back(symbols[static_cast<size_t>(r)]);
    }
    if (several) readings.push_back("named by words that name several inputs alike");
    if (unnamed) readings.push_back("named by no word");
    out.notes.push_back(context.stated(v) + " is " + join_or(readings) +
                        " as the words around it are read: it is placed in neither");
  }
  return out;
}

}  // namespace qv::ask
