// Exact fractions from the decimal text of floats.
#include "qv_engine/modules/fraction/fraction.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "qv_engine/num/float_text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// Powers of ten beyond this scale are refused; a double's text never has a
// scale past about 340.
constexpr int64_t kMaxDecimalScale = 100000;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<Rational> fraction_from_decimal_text(std::string_view t) {
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);

  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }

  // Mantissa and exponent split at the first 'e' or 'E'.
  std::string_view mantissa = t;
  int64_t exponent = 0;
  const size_t epos = t.find_first_of("eE");
  if (epos != std::string_view::npos) {
    mantissa = t.substr(0, epos);
    std::string_view ex = t.substr(epos + 1);
    bool eneg = false;
    if (!ex.empty() && (ex.front() == '+' || ex.front() == '-')) {
      eneg = ex.front() == '-';
      ex.remove_prefix(1);
    }
    if (ex.empty()) return std::nullopt;
    uint64_t mag = 0;
    for (char c : ex) {
      if (!utf8::is_ascii_digit(c)) return std::nullopt;
      // Any exponent this large is refused below; stop counting early.
      if (mag < static_cast<uint64_t>(4 * kMaxDecimalScale)) mag = mag * 10 + static_cast<uint64_t>(c - '0');
    }
    exponent = eneg ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
  }

  // Integer digits and fraction digits split at the first '.'.
  std::string_view int_digits = mantissa;
  std::string_view frac_digits;
  const size_t dot = mantissa.find('.');
  if (dot != std::string_view::npos) {
    int_digits = mantissa.substr(0, dot);
    frac_digits = mantissa.substr(dot + 1);
  }
  if (int_digits.empty() && frac_digits.empty()) return std::nullopt;
  std::string digits;
  digits.reserve(int_digits.size() + frac_digits.size());
  for (char c : int_digits) {
    if (!utf8::is_ascii_digit(c)) return std::nullopt;
    digits.push_back(c);
  }
  for (char c : frac_digits) {
    if (!utf8::is_ascii_digit(c)) return std::nullopt;
    digits.push_back(c);
  }
  if (frac_digits.size() > static_cast<size_t>(kMaxDecimalScale)) return std::nullopt;
  const int64_t scale = exponent - static_cast<int64_t>(frac_digits.size());
  if (scale > kMaxDecimalScale || scale < -kMaxDecimalScale) return std::nullopt;

  BigInt n;
  mpz_set_str(n.get_mpz_t(), digits.c_str(), 10);  // leading zeros allowed
  Rational r;
  if (scale >= 0) {
    BigInt p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(scale));
    n *= p;
    r = Rational(n);
  } else {
    BigInt d;
    mpz_ui_pow_ui(d.get_mpz_t(), 10, static_cast<unsigned long>(-scale));
    r = Rational(n, d);
    r.canonicalize();
  }
  if (negative) r = -r;  // zero stays unsigned
  return r;
}

std::optional<Rational> fraction_from_text(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return fraction_from_decimal_text(repr_float(x));
}

}  // namespace qv
