#pragma once
// The working state of one reading of a question against one procedure,
// and what its steps share. The steps, in the order they run:
//   reader_assignments.cpp  symbol assignments, numbers joined to the name's
//                           symbols ("16-PSK"), indexes ("X[2]")
//   reader_asked.cpp        the words that name what the question asks
//   reader_values.cpp       the stated lists and numbers, with their units
//                           and the words right before and after each
//   reader_names.cpp        one reading of every value's name (name_chain.h)
//   reader_placement.cpp    each value into the input its name, its unit or
//                           its order gives it
//   reader_choices.cpp      the choices written in the question
// and procedure_reader.cpp, which runs them and collects the reading.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ask/name_chain.h"
#include "ask/procedure_words.h"
#include "ask/value_names.h"
#include "ask/value_text.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {

// A number that no assignment, list or index took.
struct FreeNumber : ValueWords {
  std::optional<UnitAfter> unit;
  std::optional<CountUnitAfter> rate;       // bits per second, with a prefix
  std::optional<UnknownUnitAfter> unknown;  // a unit no reading understands
  // An SI prefix with no unit ("16k"): the unit is that of the input it
  // goes to, where that input's kind takes the prefix.
  std::optional<PrefixAfter> prefix;
  // A factor ("2x"): no quantity of a unit, nor a level in decibels.
  bool factor = false;
  bool percent = false;
  bool plain = true;
  // A decibel word right after a plain number ("50 dB", "3 dBi"): the
  // number is a level in decibels.
  std::string decibel;
};

// A list of numbers: a bracketed group or a run of numbers.
struct ListValue : ValueWords {
  Json value;
};

// One stated value in question order: a list or a number.
struct ValueRef {
  bool list = false;
  size_t index = 0;  // into the lists or the numbers
  size_t position = 0;
};

struct ReaderState {
  const QuestionIndex& index;
  const Model& model;
  const Procedure& procedure;
  const ProcedureWords& words;
  Tokens tokens;
  std::vector<char> used;
  GivenMap given{};
  Reading reading{};
  std::vector<char> unit_marks{};       // the units and ordinal suffixes of values
  std::vector<size_t> symbol_after{};   // numbers followed by a symbol that reads as a unit as well
  std::vector<std::string> doubtful{};  // inputs whose value a note doubts: none is kept
  std::vector<char> asked{};            // the words that name what the question asks
  std::vector<ListValue> lists{};
  std::vector<FreeNumber> nums{};
  // By input: the question states a number in decibels that the input
  // takes ("16 dB" for an Eb/N0 in dB), so that a bare number does not fill
  // it. Empty until the numbers are collected.
  std::vector<char> decibels_stated{};
  // The dimension of each input's kind (input_dim), worked out once.
  std::vector<const Dim*> dims{};
  // Every stated value in question order, and the name the reading of
  // names gives each (parallel).
  std::vector<ValueRef> values{};
  std::vector<ValueName> names{};
  // Notes about stated values, gathered so that each is written once,
  // naming its values: (what is said, the values as written).
  std::vector<std::pair<std::string, std::vector<std::string>>> value_notes{};
  // Inputs assigned in the question by an expression no step reads
  // ("btype = low pass filter"): their choice is not read in its parts.
  std::vector<std::string> unread_assignments{};

  ValueWords& words_of(const ValueRef& v) {
    if (v.list) return lists[v.index];
    return nums[v.index];
  }
  const ValueWords& words_of(const ValueRef& v) const {
    if (v.list) return lists[v.index];
    return nums[v.index];
  }

  // A word of the names of four input families or more of the model
  // ("frequency", "power", "gain"): a generic head noun.
  bool generic_word(const std::string& w) const;
  // How well a name's words name input q: its own words in full, words
  // borrowed from the model's other capabilities at half.
  // specific: generic head nouns left out (after the pairs of the whole
  // name are read).
  float name_score(const std::vector<WeightedWord>& words, size_t q, bool specific = false) const;
  // The same, with the words' bindings to inputs worked out before.
  float name_score(const std::vector<WeightedWord>& words, size_t q, bool specific, const std::vector<char>& bound) const;
  // The scores of a name for every input, 0 where fit is 0. Where its words
  // other than generic head nouns name an input it fits, the generic ones do
  // not count: "sampling frequency" names the sampling rate alone.
  // A word cut short of one word of the inputs' names is read as that word.
  std::vector<float> name_scores(const std::vector<WeightedWord>& words, const std::vector<char>& fit) const;
  std::optional<std::string> cut_short(const std::string& w) const;
};

// The words speak for the capability itself rather than for an input the
// value fits (fit: by input): for one of its results that the value could
// be more than for any such input, or, naming no such input, for its name
// or a choice of its inputs.
// An optional input's shared words count here ("imaginary parts" speaks
// for the imaginary parts as for the result's).
bool names_result(const ReaderState& st, const ValueRef& v, const std::vector<char>& fit,
                  const std::vector<WeightedWord>& words);
// The words speak for one of the capability's results that the value could
// be, by its unit, more than for any input the value fits.
bool names_output(const ReaderState& st, const ValueRef& v, const std::vector<char>& fit,
                  const std::vector<WeightedWord>& words);
// Which of the capability's results the value could be, by its unit (each
// of them for a list). names_result and names_output read the value by this
// alone: the reading of names shares their answers between values alike.
std::vector<char> results_it_could_be(const ReaderState& st, const ValueRef& v);

// The model knows the word as a name: the word as written, or every piece
// of it ("zudirum" it does not).
bool name_word_known(const ReaderState& st, const NameWord& w);

// ---- Inputs ----
inline bool is_number_type(std::string_view t) { return t.empty() || t == "number" || t == "integer"; }
inline bool is_list_type(std::string_view t) { return t == "vector" || t == "matrix" || t == "edges"; }
// The input takes a number: a number input, or a choice of numbers ("2" to
// "64"), which takes the choice a plain number equals.
bool takes_numbers(const InputSpec& in);
// The kind's dimension when the input is dimensioned.
const Dim* input_dim(const Model& m, const InputSpec& in);
bool list_fits(const Json& list, const InputSpec& in);
// A number fits an input: its unit is of the input's kind, or it is a plain
// number for a dimensionless input; a whole number for an integer input.
bool number_fits(const ReaderState& st, const FreeNumber& f, const InputSpec& in);
// The unit a number written with a prefix and no unit takes in the input
// ("kHz" for "16k" in a frequency), where the input's kind takes it.
std::optional<std::string> unit_with_prefix(const ReaderState& st, const InputSpec& in, const PrefixAfter& prefix);
// An input that a factor ("2x") may be: a plain ratio, not a count and not a
// level in decibels.
bool takes_factor(const InputSpec& in);
// What is said of a value its name gives to an input it does not fit:
// the input wants a unit of its kind, or is a pure number ("fs needs a
// unit of its kind").
std::string unfit_reason(const ReaderState& st, const FreeNumber& f, const InputSpec& in);
// A note about a stated value (as written): "48: fs needs a unit of its
// kind". Notes that say the same of several values are written once, with
// all of them, when the values are placed (write_value_notes).
void note_value(ReaderState& st, std::string written, std::string says);
void write_value_notes(ReaderState& st);
bool value_fits(const ReaderState& st, const ValueRef& v, const InputSpec& in);
// Input q takes a number in the decibel word ("dB", "dBi") written after it.
bool takes_decibels(const ReaderState& st, size_t q, const std::string& decibel);

// Whether the input is still open: no value given for it.
bool input_open(const ReaderState& st, const InputSpec& in);
bool is_whole_number(double x);
int64_t truncate_to_i64(double x);

// ---- Values given ----
void set_given(ReaderState& st, const std::string& symbol, InputValue v);
// Two values written for one input: the note, and neither is kept.
void given_twice(ReaderState& st, const std::string& symbol);
// The choice of a choice input that a number equals, or nothing.
const std::string* numeric_choice(const InputSpec& in, double x);
bool has_numeric_choices(const InputSpec& in);
std::string not_a_choice_note(std::string_view written, const InputSpec& in);
// The note on a list written with decimal commas, or nothing.
std::optional<std::string> decimal_comma_list_note(const std::string& text);

// ---- Texts of values, for notes ----
std::string stated_number_text(Tokens t, const FreeNumber& f);
std::string list_text(const ReaderState& st, const ListValue& lv);
std::string stated_value_text(const ReaderState& st, const ValueRef& v);

// ---- Words ----
// The words with the stems of their participles added ("aliased" gives
// "alias" and "aliase").
std::vector<WeightedWord> with_stems(const std::vector<WeightedWord>& words);
// The best entry stands out from the others by the margin.
bool one_stands_out(const std::vector<float>& row, float margin);
// An ordinal ("2nd", "5th", "21st"): a whole number glued to its suffix.
bool is_ordinal(Tokens t, size_t i);

// ---- The steps ----
void read_assignments(ReaderState& st);
void read_name_numbers(ReaderState& st);
void read_indexes(ReaderState& st);
void mark_value_units(ReaderState& st);
std::vector<char> asked_positions(const ReaderState& st);
void collect_lists(ReaderState& st);
void collect_free_numbers(ReaderState& st);
void read_value_names(ReaderState& st);
void place_values(ReaderState& st);
// w: the question's words (question_words of its tokens).
void read_choices(ReaderState& st, const std::vector<std::string>& w);

// The input written as its symbol right before a list ("a [1, -0.5]", "x
// 1, 2, 3"), which the list fits; nothing otherwise.
const InputSpec* symbol_before_list(const ReaderState& st, size_t pos, const Json& value);

}  // namespace qv::ask
