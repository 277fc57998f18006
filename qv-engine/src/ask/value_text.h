#pragma once
// Readers of values written in a question: the unit after a number, a list
// of numbers (flat or nested) and the tolerance of two numbers. Every
// question reader uses them, so a unit or a list means the same to all.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/units/units.h"
#include "qv_engine/json/json.h"

namespace qv::ask {

// A unit written after a number: its text as written (the tokens joined),
// how many tokens it spans (1 to 7) and its reading.
struct UnitAfter {
  std::string text;
  size_t token_count = 0;
  UnitScale scale;
};
// The longest run of tokens after position p that reads as a unit.
std::optional<UnitAfter> read_unit_after(Tokens tokens, size_t p);

// A rate of bits written after a number, which the unit reader has no
// dimension for: "bit/s", "bits/s", "b/s", "bps" or "bits per second",
// with a prefix k (or K), M, G or T glued to its first word ("Mbit/s",
// "kbps"; "megabits per second" spelled out). Its base is "bit/s" and its
// scale the prefix's factor, so that 20 Mbit/s is 2e7 bit/s.
struct CountUnitAfter {
  std::string text;  // as written: "Mbit/s", "kbps", "megabits per second"
  size_t token_count = 0;
  double scale = 1.0;
};
inline constexpr std::string_view kBitRateUnit = "bit/s";
std::optional<CountUnitAfter> read_count_unit_after(Tokens tokens, size_t p);
// A number written with an SI prefix and no unit ("16k", "7.3k", "2.4G",
// "100M"): the prefix letter k, M or G glued to it, with nothing glued
// after. Its unit is that of the input its name names ("fs = 16k" is
// 16 kHz); the letter is never a name. A prefix before a unit word ("4.7k
// ohm") is read with the unit by read_unit_after.
struct PrefixAfter {
  std::string_view text;  // "k", "M", "G"
  double scale = 1.0;
};
std::optional<PrefixAfter> read_prefix_after(Tokens tokens, size_t p);
// The unit of the kind under the prefix ("kHz", "Mohm"), where the kind is
// one whose values are written with a prefix alone: a frequency or a
// resistance. Nothing otherwise ("m", "W", "1").
std::optional<std::string> prefixed_unit(const Kind& kind, std::string_view prefix);
// A factor: a number with "x" glued to it ("2x", "3x that"). It multiplies
// something else; it is no quantity of any unit.
bool reads_as_factor(Tokens tokens, size_t p);

// Does an input take numbers written in bits per second? Its meaning says
// so: "data rate in bit/s".
bool meaning_takes_bit_rate(std::string_view meaning);

// Text after a number that is plainly a unit but that neither the unit
// reader nor the bit-rate reading understands: a run such as "Mbaud/s" or
// "m/furlong" (words joined by "/" with no space), or a known unit under a
// prefix the unit reader lacks ("THz", "hPa"). Such a number is never read
// as a bare number.
struct UnknownUnitAfter {
  std::string text;
  size_t token_count = 0;
};
std::optional<UnknownUnitAfter> read_unknown_unit_after(Tokens tokens, size_t p);
// How many tokens after token i belong to the unit written after it, the
// longest of the three readings above; 0 where token i is no number.
size_t value_unit_token_count(Tokens tokens, size_t i);
// One flag per token: it belongs to the unit written after a number (any
// of the three readings above).
std::vector<char> value_unit_tokens(Tokens tokens);

// A unit word that the unit reader does not take as written but whose
// meaning is plain: hertz in another case ("KHz", "khz", "MHZ", "hz") and
// ohms in any case or in the plural ("ohms", "Ohm", "kohms", "KΩ"). The
// result is the unit text the unit reader takes ("kHz", "ohm", "kohm");
// nothing for any other word, and for a spelling whose prefix its case no
// longer tells ("mhz": milli or mega).
std::optional<std::string> unit_word_spelling(std::string_view word);

// Numbers written with commas between their digits. One to three digits
// followed by groups of exactly three, each after a comma with no space
// ("2,500", "1,000,000", "1,234.5"), are one number. Where lists are read,
// such a chain with two groups or more and no group beginning with 0
// ("100,200,300") could be a list as well, and is left unread. A decimal
// comma ("2,5", "0,25", "1.000,5") is left unread too, except as two items
// of a list joined to its other items by "and" alone where lists are read
// ("1,2 and 3", but not "1,5, 2,5"), as is a chain that is neither a number
// nor a list ("1,000,2,000") and a number that starts with a comma (",5",
// "= ,500 Hz"). Other chains ("1,2,3,4") are items as before.
struct UnreadNumber {
  size_t position = 0;     // its first token, in the joined tokens
  size_t token_count = 0;  // its numbers and commas
  std::string note;        // why it is not read
};
struct JoinedNumbers {
  // The tokens with each grouped number made one Number token (its text
  // without the commas: "2500"); empty when no number was joined, the
  // tokens being those given.
  std::vector<QuestionToken> tokens;
  std::vector<UnreadNumber> unread;
};
// After an assignment to one of list_symbols ("h = 1,2", where h takes a
// list) two numbers joined by a comma are two items.
JoinedNumbers join_grouped_numbers(Tokens tokens, bool lists_read, std::span<const std::string> list_symbols = {});
// As read for a procedure: lists are read where it has a list input, and
// its list inputs' symbols are those an assignment makes items for.
JoinedNumbers join_grouped_numbers(Tokens tokens, const Procedure& procedure);

// Numbers that are digits of a name or a formula, not stated values, one
// flag per token: the exponent of a power ("z^-2", "2^10", "10**3"), the
// ends of a range ("n = 0..4"), every number of a formula in parentheses
// that holds a symbol and an operator and of the terms joined to it by
// operators ("1/(1 + a1 z^-1)"; not "(5 samples)", "(3, 10)" or a load
// "(50 + j25)"), and the level of a point named by it ("-3 dB point", "the
// 3 dB bandwidth", "3-dB cutoff", but not "ripple 3 dB frequency 2 kHz",
// where 3 dB is the ripple). A formula that states values besides its
// exponents and a bare 1 ("1/(1 - 1.3z^-1 + 0.5z^-2)") is one value left
// unread, with its note. Its marks ask nothing ("/" of "1/(1 + a1 z^-1)").
struct NameDigits {
  std::vector<char> flags;
  std::vector<char> formula;         // the tokens of each formula
  std::vector<UnreadNumber> unread;  // positions and spans of the formulas
};
NameDigits name_digits(Tokens tokens);

// The tokens with every symbol written as textbooks write it, with a
// subscript or an index, made one word: "f_s", "fₛ", "f_{s}", "Z_{0}",
// "a_k", "a[k]", "A(z)", "Im{X}", "cD_{1}" (the bracket forms before "=",
// ":" or a value). A symbol names the input whose symbol or name it is
// with its subscript joined ("f_{s}" fs, "Z_{L}" RL by its name "Z_L",
// "Im{X}" im by "Im{X}"), in the case written first, else in any case; else
// the input its base names, the subscript an index ("a_k" a, "x[n]" x, "G_i"
// the gains named "G"): the word is then that input's symbol ("A_2" keeps
// its case where it differs from "a2" in case alone: the readers judge it).
// A symbol that names no input, or several alike, is one word as written
// ("n_{max}"): its subscript's digits are never values. Empty when nothing
// changes; position maps each given token to its word in tokens.
struct RespelledSymbols {
  std::vector<QuestionToken> tokens;
  std::vector<size_t> position;
};
RespelledSymbols respell_symbols(Tokens tokens, const Procedure& procedure);

// The note on a number written with a decimal comma: the stated text and,
// where given, the decimal as it is written ("2,5 kHz: a comma is read in a
// number only before groups of three digits (a decimal is written 2.5)").
std::string decimal_comma_note(std::string_view stated, std::string_view decimal);
// A number written with a decimal comma as it is written with a point:
// "2,5" gives "2.5", "1.000,5" gives "1000.5".
std::string comma_decimal_as_point(std::string_view written);

// The first number of a list text written with decimal commas: its items
// parted by a comma and a space, and a comma between digits that is no
// thousands comma ("[1,5, 2,5]" gives "1,5"); nothing for any other text.
std::optional<std::string> decimal_comma_in_list(std::string_view list_text);

// A list written with a comma and a space between its items and commas
// between thousands inside them ("1,000, 2,000, 3,000"): the text without
// the thousands commas ("1000, 2000, 3000"). Any other text, such as
// "1,2,3" or "100,200, 3,4", comes back unchanged.
std::string drop_thousands_commas(std::string_view list_text);

// A list of numbers: a bracketed (or parenthesised) text read as a JSON
// array of numbers or nested arrays (at most 3 levels, 2000 items each).
std::optional<Json> parse_value_list(std::string_view text);
// How many arrays are nested at the front of a value: 0 for a non-array,
// 1 for a flat list, and so on (an empty array ends the count).
size_t list_depth(const Json& v);
// Arrays of the same shape whose numbers are nearly equal.
bool number_lists_equal(const Json& a, const Json& b);
// Both finite and |a - b| <= 1e-9 x max(|a|, |b|, 1e-300).
bool nearly_equal(double a, double b);

// A JSON number's text as a double; NaN when it does not read or is not
// finite.
double json_number_value(const Json& j);
// A finite double as a JSON number in the writer's float style (shortest
// round trip, a whole value keeps ".0"); JSON null when not finite.
Json json_float(double x);

}  // namespace qv::ask
