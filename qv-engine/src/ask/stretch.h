#pragma once
// One reading of a run-on stretch of values and names.
//
// Where values and the words that name them run on with no comma, "and" or
// other break between them ("0.5 dB ripple 2 kHz passband 5 kHz stopband",
// "line impedance 50 ohm load impedance 100 ohm", "8 kHz sampling rate
// cutoff 1 kHz"), the words between two values could name the one before or
// the one after. The stretch is read as a whole: each value takes at most
// one name, the words before it or the words after it; words that name
// something are never left over between two values; a name of several words
// is taken whole, or split only where each part names a value of its own.
// Of all the ways to read the stretch, the ones that leave the fewest values
// unnamed and the fewest names at its ends unread are kept. So a stretch
// that starts with a value and ends with a name reads every name after its
// value, one that starts with a name and ends with a value reads every name
// before it, and a name between two values that both need one splits. A
// name tied to its value by "=", ":", a symbol written before it, a verb's
// "at", a hyphen or an ordinal is that value's in every reading, and a
// value written after "at", "of" or "is" leans to the name before it. Where
// the kept readings still give a value different inputs, the value is open:
// it is placed in neither, and a note says which readings there are.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ask/value_names.h"

namespace qv::ask {

// A stated value as the stretch reading sees it, in question order.
struct StretchValue {
  const ValueWords* words = nullptr;
  bool bound = false;  // its lead is its own: after "=" or ":", a symbol, or a verb's "at"
  bool marked = false;  // tied by "=" or ":": all of its lead is its own
  bool symbol = false;  // its nearest lead word is an input's symbol, as written: that word is its name
  // Its lead stands right before it, or across "at", "of", "is", "=" or ":"
  // only; a lead across "with", "given" or "for" is no part of a stretch.
  bool lead_adjacent = false;
};

enum class NameSide : unsigned char { None, Lead, Trail };

// What the stretch reading makes of one value.
struct StretchName {
  bool in_stretch = false;  // run on with another value
  bool open = false;        // the readings of its stretch give it different inputs
  NameSide side = NameSide::None;
  std::vector<NameWord> words;  // the words that name it, in question order
};

struct StretchReading {
  std::vector<StretchName> names;  // one per value
  std::vector<std::string> notes;  // one per open input
};

// What the stretch reading needs of the capability: how words score for
// each input, whether they speak for the capability itself, and which words
// are generic head nouns.
struct StretchContext {
  // The scores of a value's naming words for each input; 0 where the value
  // does not fit the input.
  std::function<std::vector<float>(size_t value, const std::vector<WeightedWord>& words)> scores;
  // The words speak for the capability itself rather than for an input the
  // value fits: for one of its results more than for any such input, or,
  // naming no such input, for its name or a choice of its inputs.
  std::function<bool(size_t value, const std::vector<WeightedWord>& words)> result;
  // The words all stand in the name of one of the capability's results.
  std::function<bool(const std::vector<WeightedWord>& words)> one_result;
  // A word that ends the names of many inputs ("frequency", "power"): alone
  // after another name, it is that name's last word ("sampling frequency"),
  // not a name of its own.
  std::function<bool(const NameWord& word)> generic;
  std::vector<std::string> symbols;  // the inputs' symbols, as scores index them
  // A value as the question writes it ("3 kHz").
  std::function<std::string(size_t value)> stated;
};

// values: in question order.
StretchReading read_stretches(Tokens t, const std::vector<StretchValue>& values, const StretchContext& context);

}  // namespace qv::ask
