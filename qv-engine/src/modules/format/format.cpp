// format(value, spec): the format-spec grammar, integers from their exact
// digits, floats through std::to_chars (exact decimal, ties to even) and
// fractions under ".Nf" exactly from the rational.
#include "qv_engine/modules/format/format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// ---- UTF-8 ----

// Decodes the code point at s[i]; returns its byte length, 0 when invalid.
size_t decode_utf8(std::string_view s, size_t i, char32_t& cp) {
  UChar32 c;
  const size_t len = utf8::decode(s, i, c);
  // cp is left untouched when decoding fails, so callers must test the length or set cp
  // beforehand.
  if (len != 0) cp = static_cast<char32_t>(c);
  return len;
}

size_t count_code_points(std::string_view s) { return utf8::count(s); }

bool is_align(char32_t c) { return c == U'<' || c == U'>' || c == U'=' || c == U'^'; }

// Reads a run of digits as an unsigned 64-bit integer; false on overflow.
bool read_u64(std::string_view s, size_t& i, uint64_t& out) {
  uint64_t v = 0;
  while (i < s.size() && utf8::is_ascii_digit(s[i])) {
    const uint64_t d = static_cast<uint64_t>(s[i] - '0');
    // Tests before multiplying whether v * 10 + d still fits. With v = 1844674407370955161 a digit
    // 5 gives exactly the maximum, while a 6 is refused. On refusal out is not written. With no
    // digit at i the result is 0 and true, so callers check for a digit first.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
    ++i;
  }
  out = v;
  return true;
}

// A count of significant digits for format_sig: its result no longer
// changes past 65536 digits (a double has fewer than 800 and its decimal
// exponent stays below 400), so larger counts are clamped there.
unsigned sig_digits(uint64_t precision) {
  return precision > 65536 ? 65536u : static_cast<unsigned>(precision);
}

PyError precision_too_large() { return PyError::unsupported(kPrecisionTooLarge); }

// ---- float text ----

// Digits of to_chars into a stack buffer when they fit, else a heap one.
template <class Fn>
std::string with_buffer(size_t need, Fn&& fn) {
  char stack[512];
  // need is the caller's upper bound on the text; fn receives the buffer's limits and returns the
  // end of what it wrote. With kFloatTextSlack added, up to 182 decimals (330 + 182 = 512) stay on
  // the stack.
  if (need <= sizeof stack) return std::string(stack, fn(stack, stack + sizeof stack));
  std::string heap(need, '\0');
  char* end = fn(heap.data(), heap.data() + heap.size());
  heap.resize(static_cast<size_t>(end - heap.data()));
  return heap;
}

// Room for the sign, 309 integer digits, the point and the exponent.
constexpr size_t kFloatTextSlack = 330;

constexpr uint64_t kSmallPow10[10] = {1,      10,      100,      1000,      10000,
                                 100000, 1000000, 10000000, 100000000, 1000000000};

// Fixed text with p <= 9 decimals of a finite double whose scaled value
// x * 10^p stays below 10^19, in exact integer arithmetic: x = m * 2^e, and
// N = m * 10^p * 2^e rounded half to even. The text is written backwards so
// that it ends at buf + kFastFixedRoom; returns its first byte, or nullptr
// when x is outside that range (the caller then uses std::to_chars, which
// gives the same text more slowly).
constexpr size_t kFastFixedRoom = 32;
const char* fast_fixed(double x, int p, char (&buf)[kFastFixedRoom]) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // An exponent field of all ones marks infinity and NaN, which have no digits to produce.
  if (biased == 0x7FF) return nullptr;
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e;
  if (biased == 0) {
    e = -1074;  // subnormal or zero
  } else {
    // Normal doubles don't store their leading 1 bit, so it is put back. 1.0 has the field 1023
    // and becomes m = 2^52, e = -52.
    m |= uint64_t{1} << 52;
    e = biased - 1075;
  }
  using u128 = unsigned __int128;
  const u128 prod = static_cast<u128>(m) * kSmallPow10[p];  // below 2^83
  u128 n;
  if (e >= 0) {
    // prod is below 2^83, so a shift by 40 stays within 128 bits. Nothing usable is lost: a larger
    // e comes with m of at least 2^52, far beyond the 10^19 limit.
    if (e > 40) return nullptr;
    n = prod << e;
  } else if (-e >= 90) {
    n = 0;  // below a half: prod < 2^83 <= 2^(-e-1)
  } else {
    const int shift = -e;
    // The shift drops the binary fraction and rem keeps it exactly, so ties are seen as true ties.
    // 0.125 with p = 2 scales to 12.5: n = 12 is even and stays, giving "0.12". 0.375 scales to
    // 37.5, and the odd 37 goes up to give "0.38".
    n = prod >> shift;
    const u128 rem = prod & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (rem > half || (rem == half && (n & 1))) ++n;
  }
  // Below 10^19 the value fits in 64 bits and has at most 19 digits, which with the point and the
  // sign fit in the buffer.
  if (n >= static_cast<u128>(10000000000000000000ull)) return nullptr;

  uint64_t v = static_cast<uint64_t>(n);
  char* q = buf + kFastFixedRoom;
  // Writes exactly p decimals, zeros included: n = 5 with p = 2 gives "05" here, and the loop
  // after the point adds the "0" in front.
  for (int k = 0; k < p; ++k) {
    *--q = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (p > 0) *--q = '.';
  do {
    *--q = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  // The sign bit is used instead of a comparison with zero, so negative zero and negatives that
  // round to zero keep their minus: -0.001 with two decimals gives "-0.00".
  if (bits >> 63) *--q = '-';
  return q;
}

PyResult<std::string> fixed_text(double x, uint64_t decimals, char sep) {
  // Infinity and NaN are handled before the precision check, so a precision above the limit is no
  // error for them.
  if (!std::isfinite(x)) return format_sig(x, 6);
  // The limit is checked before decimals is narrowed to int and before it sizes the buffer.
  if (decimals > kMaxFloatPrecision) return precision_too_large();
  const int p = static_cast<int>(decimals);
  std::string out = with_buffer(kFloatTextSlack + decimals, [&](char* first, char* last) {
    if (p <= 9) {
      char fast[kFastFixedRoom];
      if (const char* text = fast_fixed(x, p, fast)) {
        const size_t len = static_cast<size_t>(fast + kFastFixedRoom - text);
        // fast_fixed fills its buffer from the back, so the text starts somewhere inside it and
        // has to be copied to the front of the output.
        std::memcpy(first, text, len);
        return first + len;
      }
    }
    return std::to_chars(first, last, x, std::chars_format::fixed, p).ptr;
  });
  // Grouping works on the finished text and touches the integer digits alone: 1234567.5 with one
  // decimal becomes "1,234,567.5".
  if (sep) return group_digits(out, sep);
  return out;
}

PyResult<std::string> scientific_text(double x, uint64_t decimals) {
  if (!std::isfinite(x)) return format_sig(x, 6);
  if (decimals > kMaxFloatPrecision) return precision_too_large();
  const int p = static_cast<int>(decimals);
  // to_chars writes "d.ddde+XX" with at least two exponent digits.
  return with_buffer(kFloatTextSlack + decimals, [&](char* first, char* last) {
    return std::to_chars(first, last, x, std::chars_format::scientific, p).ptr;
  });
}

// The float formatter's own reading of the spec text: an optional '+', an
// optional grouping character, a precision and one type character.
PyResult<std::string> float_simple(double x, std::string_view spec) {
  const size_t n = spec.size();
  size_t i = 0;
  const bool plus = i < n && spec[i] == '+';
  if (plus) ++i;
  char sep = 0;
  if (i < n && (spec[i] == ',' || spec[i] == '_')) sep = spec[i++];
  // tp finds the type character, the first letter or '%'. What lies between i and tp is read as
  // the precision.
  size_t tp = i;
  while (tp < n && spec[tp] != '%' && !utf8::is_ascii_letter(spec[tp])) ++tp;

  // The precision: '.', an optional '+', then only digits. Larger values
  // than any limit saturate (they fail or clamp below).
  std::optional<uint64_t> precision;
  const std::string_view before = spec.substr(i, tp - i);
  if (before.size() >= 2 && before[0] == '.') {
    size_t j = before[1] == '+' ? 2 : 1;
    // A "." or ".+" without digits leaves the precision unset, as does any other text that doesn't
    // fit the pattern. The default of the chosen type then applies, without an error.
    if (j < before.size()) {
      uint64_t v = 0;
      bool digits_only = true;
      for (size_t k = j; k < before.size(); ++k) {
        if (!utf8::is_ascii_digit(before[k])) {
          digits_only = false;
          break;
        }
        // Once v is past the limit further digits are skipped, so a very long precision can't
        // overflow, yet v stays above the limit and is refused or clamped later.
        if (v <= kMaxFloatPrecision + 1) v = v * 10 + static_cast<uint64_t>(before[k] - '0');
      }
      if (digits_only) precision = v;
    }
  }

  std::string out;
  if (tp == n) {
    out = format_sig(x, sig_digits(precision.value_or(12)));
    if (sep) out = group_digits(out, sep);
  } else if (n - tp == 1) {
    switch (spec[tp]) {
      case '%': {
        // The value is multiplied by 100 before rounding, so the precision applies to the
        // percentage: 0.125 under ".1%" gives "12.5%".
        QV_TRY(out, fixed_text(x * 100.0, precision.value_or(6), sep));
        out.push_back('%');
        break;
      }
      case 'e':
      case 'E': {
        QV_TRY(out, scientific_text(x, precision.value_or(6)));
        break;
      }
      case 'f':
      case 'F': {
        QV_TRY(out, fixed_text(x, precision.value_or(6), sep));
        break;
      }
      case 'g':
      case 'G':
        out = format_sig(x, sig_digits(precision.value_or(6)));
        if (sep) out = group_digits(out, sep);
        break;
      default:
        out = repr_float(x);
        break;
    }
  } else {
    // More than one character from the type position on is not understood and gives the plain repr
    // text, as does an unknown type letter. Precision and grouping have no effect then, but a '+'
    // still does.
    out = repr_float(x);
  }
  // Added after grouping because group_digits skips a leading '-' but not a '+'. A text that
  // already has a minus is left alone.
  if (plus && (out.empty() || out[0] != '-')) out.insert(out.begin(), '+');
  return out;
}

PyResult<std::string> format_float_at(double x, std::string_view spec, int depth) {
  if (spec.empty()) return repr_float(x);
  // A spec that starts with '.' and a digit has no fill, alignment, sign or
  // width: it goes straight to the simple path.
  const bool plain = spec.size() >= 2 && spec[0] == '.' && utf8::is_ascii_digit(spec[1]);
  if (!plain && depth < 2) {
    // Width, alignment and the space sign are handled here; anything else, including a spec that
    // fails to parse, goes to float_simple.
    if (auto ps = parse_format_spec(spec);
        ps && (ps->width > 0 || ps->align || ps->sign == U' ')) {
      // The number is first formatted under a spec rebuilt without fill, alignment and width, then
      // padded. For 1234.5 under "*=+12,.2f" the inner spec is "+,.2f", its text is "+1,234.50",
      // and padding gives "+***1,234.50". The inner spec has nothing left to pad, so the second
      // call ends in float_simple.
      std::string inner;
      if (ps->sign == U'+') inner.push_back('+');
      if (ps->grouping) utf8::append(inner, *ps->grouping);
      if (ps->precision) {
        inner.push_back('.');
        char buf[24];
        inner.append(buf, std::to_chars(buf, buf + sizeof buf, *ps->precision).ptr);
      }
      inner += ps->type_code;
      QV_TRY(std::string text, format_float_at(x, inner, depth + 1));
      std::string_view body = text;
      std::string_view sign;
      // The sign is split off so that '=' alignment can put the fill between it and the digits.
      if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        sign = body.substr(0, 1);
        body.remove_prefix(1);
      } else if (ps->sign == U' ') {
        sign = " ";
      }
      return pad_formatted(*ps, sign, "", body, U'>');
    }
  }
  return float_simple(x, spec);
}

// ---- integers ----

PyError digit_limit_error() {
  return PyError::value(
      "Exceeds the limit (4300 digits) for integer string conversion; use                          "
      "sys.set_int_max_str_digits() to increase the limit");
}

std::string mpz_text(const BigInt& v, int base) {
  // A negative base asks GMP for capital digits, but mpz_sizeinbase needs the positive one. The 2
  // extra bytes are for a minus and the terminating zero.
  std::string out(mpz_sizeinbase(v.get_mpz_t(), base < 0 ? -base : base) + 2, '\0');
  mpz_get_str(out.data(), base, v.get_mpz_t());
  // mpz_sizeinbase may be one too high, so the real length comes from the terminating zero.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Inserts sep between groups of `group` digits counted from the right.
std::string group_run(std::string_view digits, size_t group, char sep) {
  std::string out;
  out.reserve(digits.size() + digits.size() / group);
  const size_t n = digits.size();
  for (size_t k = 0; k < n; ++k) {
    // A separator goes in where the number of digits left is a multiple of group. "1234567" in
    // threes gets one with 6 and with 3 left: "1,234,567". The k > 0 test prevents a leading
    // separator on "123456".
    if (k > 0 && (n - k) % group == 0) out.push_back(sep);
    out.push_back(digits[k]);
  }
  return out;
}

using IntOutcome = PyResult<std::optional<std::string>>;

// An IntOutcome has three states: an error, a text, or an empty optional meaning that the spec is
// not an integer one. This wraps the second.
IntOutcome int_text(std::string s) { return std::optional<std::string>(std::move(s)); }

// ---- fractions ----

// The precision of an ".Nf" spec for the exact fraction path: 1 to 16
// digits after an optional '+'; anything else goes to the float path.
std::optional<uint64_t> exact_fraction_places(std::string_view spec) {
  if (spec.size() < 3 || spec.front() != '.' || spec.back() != 'f') return std::nullopt;
  std::string_view mid = spec.substr(1, spec.size() - 2);
  if (!mid.empty() && mid[0] == '+') mid.remove_prefix(1);
  // At most 16 digits keep p below 10^16, so the multiplication below can't overflow. Too large a
  // value still gets through and is refused by fraction_fixed.
  if (mid.empty() || mid.size() >= 17) return std::nullopt;
  uint64_t p = 0;
  for (char c : mid) {
    if (!utf8::is_ascii_digit(c)) return std::nullopt;
    p = p * 10 + static_cast<uint64_t>(c - '0');
  }
  return p;
}

PyResult<std::string> fraction_fixed(const Rational& x, uint64_t places) {
  // Checked before the power of ten is computed, which could otherwise become enormous.
  if (places > kMaxFloatPrecision) return precision_too_large();
  BigInt scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(places));
  Rational q(x.get_num() * scale, x.get_den());
  // The scaled numerator may share factors with the denominator, and GMP expects rationals in
  // lowest terms.
  q.canonicalize();
  // All digits come from this one rounding of an exact value: 1/8 with two places is 100/8 = 25/2,
  // and the tie goes to the even 12.
  BigInt r = round_half_even(q);
  // A negative fraction that rounds to zero keeps its minus, as in fast_fixed: -1/1000 with two
  // places gives "-0.00".
  const bool negative = sgn(r) < 0 || (sgn(r) == 0 && sgn(x) < 0);
  BigInt mag = abs(r);
  std::string digits = mpz_text(mag, 10);
  // Pads with zeros until one digit is left before the point: "12" with two places becomes "012"
  // and then "0.12".
  if (digits.size() < places + 1) digits.insert(0, places + 1 - digits.size(), '0');
  std::string out;
  out.reserve(digits.size() + 2);
  if (negative) out.push_back('-');
  if (places > 0) {
    const size_t cut = digits.size() - places;
    out.append(digits, 0, cut);
    out.push_back('.');
    out.append(digits, cut, std::string::npos);
  } else {
    out += digits;
  }
  return out;
}

PyError spec_not_supported(std::string_view spec) {
  return PyError::unsupported("format spec " + std::string(spec) + " for this value");
}

PyResult<PyValue> str_result(PyResult<std::string> r) {
  if (!r.ok()) return std::move(r).take_error();
  return value_from_string(std::move(r).value());
}

// An integer under a non-empty spec: integer formatting, or the float path.
PyResult<PyValue> format_integer(const BigInt& v, std::string_view spec) {
  QV_TRY(std::optional<std::string> text, format_int(v, spec));
  // An empty optional means that format_int does not know the spec, such as ".2f", so the integer
  // is formatted as a double: 1 gives "1.00". Real errors have already returned through QV_TRY.
  if (text) return value_from_string(std::move(*text));
  const double d = bigint_to_f64_unchecked(v);
  // A large integer can exceed the range of a double, and the result is then reported as an
  // overflow instead of being printed as infinity.
  if (!std::isfinite(d)) return PyError::overflow();
  return str_result(format_float(d, spec));
}

}  // namespace

std::optional<FormatSpec> parse_format_spec(std::string_view s) {
  FormatSpec spec;
  const size_t n = s.size();
  // Every code point must be valid UTF-8.
  for (size_t k = 0; k < n;) {
    char32_t cp;
    const size_t len = decode_utf8(s, k, cp);
    // With the whole spec checked first, the decoding of the first two characters below can't fail
    // and their lengths are not zero.
    if (len == 0) return std::nullopt;
    k += len;
  }

  size_t i = 0;
  if (n > 0) {
    char32_t c0 = 0, c1 = 0;
    const size_t l0 = decode_utf8(s, 0, c0);
    const bool has_second = l0 < n;
    size_t l1 = 0;
    if (has_second) l1 = decode_utf8(s, l0, c1);
    // The second character is tested first, so an alignment character can itself be the fill:
    // "<<5" means fill '<' and align '<'. If it is no alignment, the first character may be one
    // without a fill.
    if (has_second && is_align(c1)) {
      spec.fill = c0;
      spec.align = c1;
      i = l0 + l1;
    } else if (is_align(c0)) {
      spec.align = c0;
      i = l0;
    }
  }
  if (i < n && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) spec.sign = static_cast<char32_t>(s[i++]);
  if (i < n && s[i] == 'z') ++i;
  if (i < n && s[i] == '#') {
    spec.alternate = true;
    ++i;
  }
  if (i < n && s[i] == '0') {
    spec.zero = true;
    ++i;
  }
  if (i < n && utf8::is_ascii_digit(s[i])) {
    uint64_t w = 0;
    // A width that overflows or passes the limit makes the whole spec unreadable. format_float
    // then falls back to float_simple, and format_int returns an empty optional.
    if (!read_u64(s, i, w) || w > kMaxFormatWidth) return std::nullopt;
    spec.width = w;
  }
  if (i < n && (s[i] == ',' || s[i] == '_')) spec.grouping = static_cast<char32_t>(s[i++]);
  if (i < n && s[i] == '.') {
    ++i;
    // A point must be followed directly by a digit here, while float_simple also accepts a '+', as
    // in ".+3f".
    if (i >= n || !utf8::is_ascii_digit(s[i])) return std::nullopt;
    uint64_t p = 0;
    if (!read_u64(s, i, p)) return std::nullopt;
    spec.precision = p;
  }
  const std::string_view rest = s.substr(i);
  // At most one character may remain as the type. It is not judged here, since each caller decides
  // which types it knows.
  if (count_code_points(rest) > 1) return std::nullopt;
  spec.type_code = std::string(rest);
  // A leading 0 stands for fill '0' with '=' alignment, so -42 under "05d" becomes "-0042". An
  // explicit alignment wins and keeps its own fill.
  if (spec.zero && !spec.align) {
    spec.fill = U'0';
    spec.align = U'=';
  }
  return spec;
}

std::string repeat_char(uint64_t count, char32_t cp) {
  std::string one;
  utf8::append(one, cp);
  std::string out;
  // A one-byte fill, the usual case, needs no loop.
  if (one.size() == 1) return std::string(count, one[0]);
  out.reserve(count * one.size());
  for (uint64_t k = 0; k < count; ++k) out += one;
  return out;
}

std::string pad_formatted(const FormatSpec& spec, std::string_view sign, std::string_view prefix,
                          std::string_view body, char32_t default_align) {
  // The width counts code points, not bytes, so a non-ASCII fill or body is not padded too little.
  const uint64_t n = count_code_points(sign) + count_code_points(prefix) + count_code_points(body);
  std::string out;
  // The width is a minimum: longer text is returned whole, which also keeps the subtraction below
  // from wrapping.
  if (n >= spec.width) {
    out.reserve(sign.size() + prefix.size() + body.size());
    out.append(sign).append(prefix).append(body);
    return out;
  }
  const uint64_t d = spec.width - n;
  switch (spec.align.value_or(default_align)) {
    case U'<':
      out.append(sign).append(prefix).append(body).append(repeat_char(d, spec.fill));
      break;
    case U'=':
      out.append(sign).append(prefix).append(repeat_char(d, spec.fill)).append(body);
      break;
    case U'^':
      // An odd remainder puts the extra fill on the right: 5 gives 2 before and 3 after.
      out.append(repeat_char(d / 2, spec.fill)).append(sign).append(prefix).append(body);
      out.append(repeat_char(d - d / 2, spec.fill));
      break;
    default:  // '>'
      out.append(repeat_char(d, spec.fill)).append(sign).append(prefix).append(body);
      break;
  }
  return out;
}

std::string group_digits(std::string_view text, char sep) {
  size_t start = 0;
  if (!text.empty() && text[0] == '-') start = 1;
  // The digit run ends at the first other character, so decimals and exponents stay ungrouped, and
  // text without leading digits, such as "inf", comes back unchanged.
  size_t end = start;
  while (end < text.size() && utf8::is_ascii_digit(text[end])) ++end;
  std::string out(text.substr(0, start));
  out += group_run(text.substr(start, end - start), 3, sep);
  out.append(text.substr(end));
  return out;
}

// Unlike format_int, this conversion sets no limit on the number of digits.
std::string bigint_to_text(const BigInt& v) { return mpz_text(v, 10); }

size_t len_without_minus(std::string_view text) {
  size_t k = 0;
  while (k < text.size() && text[k] == '-') ++k;
  return text.size() - k;
}

PyResult<std::string> format_fixed(double x, uint64_t decimals, bool grouping) {
  return fixed_text(x, decimals, grouping ? ',' : 0);
}

PyResult<std::string> format_float(double x, std::string_view spec) {
  return format_float_at(x, spec, 0);
}

IntOutcome format_int(const BigInt& v, std::string_view spec_text) {
  const std::optional<FormatSpec> ps = parse_format_spec(spec_text);
  // An unreadable spec and a type outside the integer ones both give an empty optional, which lets
  // format_integer try the float path.
  if (!ps) return std::optional<std::string>();
  const FormatSpec& spec = *ps;
  const std::string& t = spec.type_code;
  int base;
  if (t.empty() || t == "d" || t == "n") {
    base = 10;
  } else if (t == "b") {
    base = 2;
  } else if (t == "o") {
    base = 8;
  } else if (t == "x" || t == "X") {
    base = 16;
  } else if (t == "c") {
    // 0 is a marker and no real base: 'c' writes the character itself and is handled apart below.
    base = 0;
  } else {
    return std::optional<std::string>();
  }

  if (base == 0) {
    // The range is checked before get_ui, which would cut a larger value short. Surrogates are
    // refused because they are not valid in UTF-8.
    if (sgn(v) < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      return PyError::value("%c arg not in range(0x110000)");
    }
    std::string body;
    utf8::append(body, static_cast<char32_t>(v.get_ui()));
    return int_text(pad_formatted(spec, "", "", body, U'<'));
  }
  // Tested after the type, so that ".2f" on an integer has already left for the float path, while
  // ".2d" and ".2" end in this error.
  if (spec.precision) return PyError::value("Precision not allowed in integer format specifier");
  if (spec.grouping == U',' && base != 10) return PyError::value("Cannot specify ',' with '" + t + "'.");

  // Digits come from the magnitude and the sign is kept apart, so pad_formatted can place fill
  // between them.
  BigInt mag = abs(v);
  std::string digits;
  if (base == 10) {
    const uint64_t bits = bigint_bit_length(mag);
    // 10^4300 is a 14285-bit number. More than 14288 bits therefore means more than 4300 digits,
    // and the slow conversion is skipped; up to 14284 bits the number always fits. In between, the
    // digits have to be counted after converting.
    if (bits > 14288) return digit_limit_error();
    digits = mpz_text(mag, 10);
    if (bits > 14284 && digits.size() > 4300) return digit_limit_error();
  } else {
    digits = mpz_text(mag, t == "X" ? -16 : base);
  }
  // Decimal digits go in threes and other bases in fours: 255 under "#_b" gives "0b1111_1111".
  if (spec.grouping) digits = group_run(digits, base == 10 ? 3 : 4, static_cast<char>(*spec.grouping));

  std::string_view sign;
  if (sgn(v) < 0) {
    sign = "-";
  } else if (spec.sign == U'+') {
    sign = "+";
  } else if (spec.sign == U' ') {
    sign = " ";
  }
  std::string_view prefix;
  // The prefix is passed separately so that '=' padding goes after it: 255 under "#06x" gives
  // "0x00ff". Base 10 has no prefix.
  if (spec.alternate) {
    if (t == "b") prefix = "0b";
    if (t == "o") prefix = "0o";
    if (t == "x") prefix = "0x";
    if (t == "X") prefix = "0X";
  }
  return int_text(pad_formatted(spec, sign, prefix, digits, U'>'));
}

PyResult<PyValue> format_value(const PyValue& value, std::string_view spec) {
  switch (value.kind()) {
    case PyKind::Bool:
      if (spec.empty()) return value_from_str(value.as_bool() ? "True" : "False");
      // With a spec, a boolean is formatted as the integer 1 or 0, so True under "d" gives "1".
      return format_integer(BigInt(value.as_bool() ? 1 : 0), spec);
    case PyKind::Int:
      if (spec.empty()) return value_from_string(repr_int(value.as_int()));
      return format_integer(bigint_from_i64(value.as_int()), spec);
    case PyKind::BigInt: {
      if (spec.empty()) return value_from_string(str_value(value));
      // These plain decimal specs go straight to repr_bigint, whose error, if any, is passed on;
      // other specs take the general integer path.
      if (spec == "d" || spec == "," || spec == ",d") {
        QV_TRY(std::string text, repr_bigint(value.bigint()));
        if (spec != "d") text = group_digits(text);
        return value_from_string(std::move(text));
      }
      return format_integer(value.bigint(), spec);
    }
    case PyKind::Float:
      if (spec.empty()) return value_from_string(repr_float(value.as_float()));
      if (spec.size() == 3 && spec[0] == '.' && utf8::is_ascii_digit(spec[1]) && (spec[2] == 'f' || spec[2] == 'F')) {
        // The common ".Nf": no detour through the spec reader.
        char buf[kFastFixedRoom];
        // fast_fixed returns null for infinity, NaN and values too large for it, which then take
        // the general path below. Its text has no terminating zero, so the length is counted from
        // the end of the buffer.
        if (const char* text = fast_fixed(value.as_float(), spec[1] - '0', buf))
          return value_from_string(std::string(text, static_cast<size_t>(buf + kFastFixedRoom - text)));
      }
      return str_result(format_float(value.as_float(), spec));
    case PyKind::Complex: {
      if (spec.empty()) return value_from_string(str_value(value));
      // Both parts are formatted under the full spec and then joined. 1+2j under ".1f" gives "1.0"
      // and "2.0", joined as "1.0+2.0j"; under "+.1f" the second part brings its own plus.
      QV_TRY(std::string re, format_float(value.re(), spec));
      QV_TRY(std::string im, format_float(value.im(), spec));
      // The imaginary part's own sign joins the parts; only an unsigned
      // text gets a '+' (a "+" spec already gave it one).
      if (im.empty() || (im[0] != '-' && im[0] != '+')) re.push_back('+');
      re += im;
      re.push_back('j');
      return value_from_string(std::move(re));
    }
    case PyKind::Fraction: {
      if (spec.empty()) return value_from_string(str_value(value));
      // ".Nf" is rounded from the exact rational. Other specs, including ".2F" and "10.2f", go
      // through a double and are subject to its range and rounding.
      if (auto places = exact_fraction_places(spec)) {
        return str_result(fraction_fixed(value.fraction(), *places));
      }
      const double d = rational_to_f64(value.fraction());
      if (!std::isfinite(d)) return PyError::overflow();
      return str_result(format_float(d, spec));
    }
    case PyKind::Str:
      // A string is returned as it is, and any non-empty spec, even a bare width, is reported as
      // unsupported.
      if (spec.empty()) return value;
      return spec_not_supported(spec);
    default:
      if (spec.empty()) return value_from_string(str_value(value));
      return spec_not_supported(spec);
  }
}

}  // namespace qv
