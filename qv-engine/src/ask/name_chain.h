#pragma once
// One reading of the names of every stated value of a question.
//
// Each value takes at most one name: the words right before it (its lead),
// or the words right after it (its trail). The values stand in a chain, in
// question order, and the words between two neighbours could name the one
// or the other. Where nothing but words stands between them ("0.5 dB ripple
// 2 kHz passband 5 kHz stopband", "line impedance 50 ohm load impedance
// 100 ohm", "8 kHz sampling rate cutoff 1 kHz") the words may be cut
// anywhere, each part a name of its own or taken whole; where a comma, "and"
// or any other break stands there, the cut is fixed at the break. A reading
// costs a little for every value left without a name and for every name
// left unread between or around the values (nothing for words that name
// only inputs the value cannot be: they may be the next value's); words
// that name something are never left over between two run-on values. The cost is a sum of terms
// that each depend on one value's side or on two neighbours' sides, so one
// forward and one backward pass along the chain (chain.h) find the readings
// of least cost, however many values the question states.
//
// A name tied to its value by "=", ":", a symbol written before it, a
// verb's "at", a hyphen or an ordinal is that value's in every reading, and
// a value written after "at", "of" or "is" leans to the name before it; a
// lead read across another stop word ("with", "in") says less, and costs a
// little to take and nothing to leave. Where the least-cost readings still
// give a value different inputs, the value is open: it is placed in
// neither, and a note says which readings there are, unless the other
// values' own names hold all of those inputs but one.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ask/value_names.h"

namespace qv::ask {

// A stated value as the reading of names sees it, in question order.
struct ChainValue {
  const ValueWords* words = nullptr;
  bool bound = false;   // its lead is its own: after "=" or ":", a symbol, or a verb's "at"
  bool marked = false;  // tied by "=" or ":": all of its lead is its own
  bool symbol = false;  // its nearest lead word is an input's symbol, as written: that word is its name
  // Its lead stands right before it, or across "at", "of", "is", "=" or ":"
  // only; a lead across "with", "in" and the like says less.
  bool lead_adjacent = false;
};

enum class NameSide : unsigned char { None, Lead, Trail };

// What the reading makes of one value.
struct ValueName {
  bool open = false;  // the readings give it different inputs
  NameSide side = NameSide::None;
  std::vector<NameWord> words;  // the words that name it, in question order
};

struct NameReading {
  std::vector<ValueName> names;    // one per value
  std::vector<std::string> notes;  // one per open input or value
};

// What the reading needs of the capability: how words score for each input,
// whether they speak for the capability itself, and which words are generic
// head nouns.
struct ChainContext {
  // The scores of a value's naming words for each input; 0 where the value
  // does not fit the input.
  std::function<std::vector<float>(size_t value, const std::vector<WeightedWord>& words)> scores;
  // The words speak for the capability itself rather than for an input the
  // value fits: for one of its results more than for any such input, or,
  // naming no such input, for its name or a choice of its inputs.
  std::function<bool(size_t value, const std::vector<WeightedWord>& words)> result;
  // The words name only inputs that the value cannot be (a line length
  // beside 300 ohm).
  std::function<bool(size_t value, const std::vector<WeightedWord>& words)> other;
  // The words all stand in the name of one of the capability's results.
  std::function<bool(const std::vector<WeightedWord>& words)> one_result;
  // A word that ends the names of many inputs ("frequency", "power"): alone
  // after another name, it is that name's last word ("sampling frequency"),
  // not a name of its own.
  std::function<bool(const NameWord& word)> generic;
  // Two words, the first right before the second, stand side by side in a
  // name of an input: a name is not cut between them.
  std::function<bool(const NameWord& first, const NameWord& second)> one_name;
  std::vector<std::string> symbols;  // the inputs' symbols, as scores index them
  // A value as the question writes it ("3 kHz").
  std::function<std::string(size_t value)> stated;
};

// values: in question order.
NameReading read_names(Tokens t, const std::vector<ChainValue>& values, const ChainContext& context);

}  // namespace qv::ask
