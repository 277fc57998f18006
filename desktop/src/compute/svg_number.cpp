// Guarded number text: reading a decimal token, clamping it, and writing a
// double with at most two decimals.
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "desktop/compute/svg_guard.h"
#include "qv_engine/text/utf8.h"

namespace desktop {

namespace {


// Whether the token is a decimal number: an optional sign, digits with an
// optional point (at least one digit in all), an optional exponent with its
// own optional sign and at least one digit.
bool decimal_syntax(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && qv::utf8::is_ascii_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && qv::utf8::is_ascii_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && qv::utf8::is_ascii_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

// For a valid token out of the double range: whether its magnitude is at
// least 1 (an overflow) rather than below it (an underflow). The decimal
// exponent of the first significant digit decides; a huge written exponent
// saturates instead of overflowing.
bool magnitude_at_least_one(std::string_view t) {
  size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  long long lead = 0;  // exponent of the first significant digit, before the written one
  bool seen = false;
  bool after_point = false;
  long long int_digits = 0, zeros_after_point = 0;
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') {
      after_point = true;
      continue;
    }
    if (seen) {
      if (!after_point) ++int_digits;
      continue;
    }
    if (t[i] != '0') {
      seen = true;
      if (!after_point) ++int_digits;
    } else if (after_point) {
      ++zeros_after_point;
    }
  }
  if (!seen) return false;  // all zeros never leave the range
  lead = int_digits > 0 ? int_digits - 1 : -(zeros_after_point + 1);
  long long exp = 0;
  if (i < t.size()) {
    ++i;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    for (; i < t.size(); ++i) {
      if (exp < 1000000000LL) exp = exp * 10 + (t[i] - '0');
    }
    if (negative) exp = -exp;
  }
  return lead + exp >= 0;
}

}  // namespace

std::optional<double> read_svg_decimal(std::string_view token) {
  if (!decimal_syntax(token)) return std::nullopt;
  const bool negative = token[0] == '-';
  std::string_view body = token[0] == '+' ? token.substr(1) : token;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude_at_least_one(token)) return negative ? -HUGE_VAL : HUGE_VAL;
    return negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

std::string svg_number(std::string_view token) {
  std::optional<double> v = read_svg_decimal(token);
  if (!v || std::fabs(*v) <= kSvgNumberLimit) return std::string(token);
  if (std::isinf(*v)) return "0";
  return two_decimal_text(*v < 0 ? -kSvgNumberLimit : kSvgNumberLimit);
}

std::string two_decimal_text(double value) {
  if (!std::isfinite(value)) return "0";
  // Room for the largest double written positionally with two decimals.
  std::array<char, 330> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 2);
  if (ec != std::errc()) return "0";
  std::string_view text(buf.data(), static_cast<size_t>(end - buf.data()));
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty() || text == "-") return "0";
  return std::string(text);
}

}  // namespace desktop
