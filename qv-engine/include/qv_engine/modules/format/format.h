#pragma once
// Python's format-spec mini-language (format(value, spec)) and round().
//
// Integers are formatted exactly from their digits, floats through exact
// decimal conversion with ties to even, and fractions under an ".Nf" spec
// exactly from the rational.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/result.h"
#include "qv_engine/runtime/value.h"

namespace qv {

// A parsed format spec.
struct FormatSpec {
  std::optional<uint64_t> precision;  // present when the spec has '.' and digits
  std::string type_code;              // zero or one code point
  uint64_t width = 0;                 // 0 when absent, at most kMaxFormatWidth
  char32_t fill = U' ';
  char32_t sign = U'-';                // '+', '-' or ' '
  std::optional<char32_t> align;       // '<', '>', '=', '^'
  std::optional<char32_t> grouping;    // ',' or '_'
  bool alternate = false;              // '#'
  bool zero = false;                   // '0'
};

inline constexpr uint64_t kMaxFormatWidth = 1048576;
// The largest precision of the float types e, f and % (and the largest
// ndigits of round on a float); beyond it the call fails with
// kPrecisionTooLarge / kRoundTooFar instead of building a huge text.
inline constexpr uint64_t kMaxFloatPrecision = 65535;
inline constexpr const char* kPrecisionTooLarge = "precision beyond 65535 digits";
inline constexpr const char* kRoundTooFar = "round to beyond 65535 digits";

// format(value, spec) as a Str; an empty spec gives str(value).
PyResult<PyValue> format_value(const PyValue& value, std::string_view spec);
// round(x) or round(x, ndigits).
PyResult<PyValue> py_round(const PyValue& x, bool has_ndigits, int64_t ndigits);

// The spec read by the grammar, or nothing when it does not parse (also for
// text that is not valid UTF-8).
std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// An integer under a spec: the text, a Value error, or nothing when the spec
// is not an integer spec (the caller then formats the number as a float).
PyResult<std::optional<std::string>> format_int(const BigInt& v, std::string_view spec);
// A double under a spec. Fails only for a precision above kMaxFloatPrecision
// in the types e, E, f, F and %.
PyResult<std::string> format_float(double x, std::string_view spec);
// Exact decimal text with `decimals` places (ties to even); non-finite values
// as "inf", "-inf", "nan". Fails above kMaxFloatPrecision places.
PyResult<std::string> format_fixed(double x, uint64_t decimals, bool grouping);
// The leading run of digits (after a leading '-') with `sep` between groups
// of three counted from the right; the rest follows unchanged.
std::string group_digits(std::string_view text, char sep = ',');
// sign + prefix + body padded with the format's fill character to its width, placed by
// its alignment or else by `default_align`.
std::string pad_formatted(const FormatSpec& spec, std::string_view sign, std::string_view prefix,
                          std::string_view body, char32_t default_align);
// `count` copies of the code point, as UTF-8.
std::string repeat_char(uint64_t count, char32_t cp);
// The nearest integer of an exact rational, ties to the even one.
BigInt round_half_even(const Rational& x);
// Decimal text of a big integer (no digit limit).
std::string bigint_to_text(const BigInt& v);
// Byte length of the text after its leading '-' characters.
size_t len_without_minus(std::string_view text);

}  // namespace qv
