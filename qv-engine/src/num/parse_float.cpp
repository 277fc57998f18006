// Float text as Python's float() reads it (ASCII numerals only), correctly
// rounded through std::from_chars.
#include "qv_engine/num/parse_float.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// The exponent digits as a number saturated far beyond any double's range,
// so that "1e99999999999999999999" cannot overflow the count.
int64_t saturating_exponent(std::string_view digits, bool negative) {
  int64_t e = 0;
  for (char c : digits) {
    if (e < 1000000000) e = e * 10 + (c - '0');
  }
  return negative ? -e : e;
}

// Reads a decimal numeral (digits with an optional point, at least one
// mantissa digit, an optional exponent with an optional sign) that makes up
// the whole text; nullopt when it has another form.
std::optional<double> read_decimal(std::string_view s) {
  size_t i = 0, n = s.size();
  size_t mantissa_digits = 0;
  // Position of the first non-zero mantissa digit relative to the point:
  // the value lies in [10^lead, 10^(lead+1)) before the exponent applies.
  int64_t lead = 0;
  bool seen_nonzero = false;
  int64_t int_digits = 0;
  while (i < n && utf8::is_ascii_digit(s[i])) {
    if (!seen_nonzero && s[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
    ++mantissa_digits;
    ++i;
  }
  int64_t frac_zeros = 0;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && utf8::is_ascii_digit(s[i])) {
      if (!seen_nonzero) {
        if (s[i] != '0') {
          seen_nonzero = true;
          lead = -(frac_zeros + 1);
        } else {
          ++frac_zeros;
        }
      }
      ++mantissa_digits;
      ++i;
    }
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (int_digits > 0) lead = int_digits - 1;
  int64_t exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      negative = s[i] == '-';
      ++i;
    }
    size_t start = i;
    while (i < n && utf8::is_ascii_digit(s[i])) ++i;
    if (i == start) return std::nullopt;
    exponent = saturating_exponent(s.substr(start, i - start), negative);
  }
  if (i != n) return std::nullopt;

  double v = 0.0;
  auto r = std::from_chars(s.data(), s.data() + n, v, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == s.data() + n) return v;
  if (r.ec == std::errc::result_out_of_range && r.ptr == s.data() + n && seen_nonzero) {
    // Beyond the double range on one side or the other: the decimal
    // exponent of the leading digit tells which.
    return lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> parse_float_text(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.empty()) return std::nullopt;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;

  if (utf8::ascii_iequal(t, "inf") || utf8::ascii_iequal(t, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (utf8::ascii_iequal(t, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // An underscore stands only between two ASCII digits, and is dropped.
  std::string cleaned;
  std::string_view body = t;
  if (t.find('_') != std::string_view::npos) {
    cleaned.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '_') {
        cleaned.push_back(t[i]);
        continue;
      }
      if (i == 0 || i + 1 >= t.size() || !utf8::is_ascii_digit(t[i - 1]) || !utf8::is_ascii_digit(t[i + 1])) return std::nullopt;
    }
    body = cleaned;
  }

  bool has_digit = false;
  for (char c : body) {
    if (utf8::is_ascii_digit(c)) {
      has_digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
  }
  if (body.empty() || !has_digit) return std::nullopt;
  char first = body[0];
  if (first == 'e' || first == 'E' || first == '+' || first == '-') return std::nullopt;

  std::optional<double> v = read_decimal(body);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

}  // namespace qv
