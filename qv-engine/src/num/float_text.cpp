// Text of doubles: Python's float repr and %g-style significant digits.
//
// repr takes its text from shortest_repr_chars, written in place from the
// shortest round-trip digits; %g takes digits correctly rounded to a count
// with ties to even from std::to_chars and lays them out. Both work in a
// stack buffer, so the only allocation is the result string itself.
#include "qv_engine/num/float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "num/float_digits.h"
#include "qv_engine/fault.h"

namespace qv {

namespace {

// Every double's exact decimal expansion has at most 767 significant digits,
// so digits beyond this count are zeros and rounding to it is exact.
constexpr unsigned kMaxExactDigits = 780;

// Splits scientific text "d[.ddd]e±XX" (no sign) into its digits (written to
// digits, without the point) and the decimal exponent. Returns the digit
// count.
inline int split_scientific(const char* first, const char* last, char* digits, int& exp10) {
  int k = 0;
  const char* p = first;
  digits[k++] = *p++;
  if (p < last && *p == '.') {
    ++p;
    while (p < last && *p != 'e') digits[k++] = *p++;
  }
  // p at 'e', then the sign and at least two digits.
  ++p;
  bool neg = *p == '-';
  ++p;
  int e = 0;
  while (p < last) e = e * 10 + (*p++ - '0');
  exp10 = neg ? -e : e;
  return k;
}

inline char* put_zeros(char* out, int count) {
  if (count > 0) {
    std::memset(out, '0', static_cast<size_t>(count));
    out += count;
  }
  return out;
}

inline char* put_exponent(char* out, int e) {
  *out++ = 'e';
  if (e < 0) {
    *out++ = '-';
    e = -e;
  } else {
    *out++ = '+';
  }
  if (e < 10) *out++ = '0';
  return std::to_chars(out, out + 4, e).ptr;
}

// Text of a NaN or an infinity, or nullptr for a finite double.
inline const char* special_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  return nullptr;
}

}  // namespace

std::string repr_float(double x) {
  if (const char* s = special_text(x)) return s;
  const bool neg = std::signbit(x);
  if (x == 0.0) return neg ? "-0.0" : "0.0";
  // Fixed notation for 1e-4 <= |x| < 1e16, otherwise scientific with at
  // least two exponent digits; at most 25 characters.
  char buf[32];
  return std::string(buf, shortest_repr_chars(buf, x));
}

std::string format_sig(double x, unsigned n) {
  if (n > 65536) throw ProgramFault("Formatting argument out of range");
  if (const char* s = special_text(x)) return s;
  const bool neg = std::signbit(x);
  if (x == 0.0) return neg ? "-0" : "0";
  const double a = std::fabs(x);
  const int p = n == 0 ? 1 : static_cast<int>(n);
  // Digits past kMaxExactDigits are all zeros and would be trimmed anyway;
  // the layout choice below still uses the full count p.
  const int want = p < static_cast<int>(kMaxExactDigits) ? p : static_cast<int>(kMaxExactDigits);

  // "d.<want-1 digits>e-XXX" and the digits without the point.
  char sci[kMaxExactDigits + 16];
  const char* sci_end =
      std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, want - 1).ptr;
  char digits[kMaxExactDigits + 4];
  int e = 0;
  int k = split_scientific(sci, sci_end, digits, e);

  // Output: sign, at most 4 leading zeros after "0.", the digits, the point
  // and an exponent part.
  char buf[kMaxExactDigits + 24];
  char* out = buf;
  if (neg) *out++ = '-';
  if (e < -4 || e >= p) {
    int last = k;
    while (last > 1 && digits[last - 1] == '0') --last;
    *out++ = digits[0];
    if (last > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, static_cast<size_t>(last - 1));
      out += last - 1;
    }
    out = put_exponent(out, e);
  } else if (e < 0) {
    while (k > 1 && digits[k - 1] == '0') --k;
    *out++ = '0';
    *out++ = '.';
    out = put_zeros(out, -e - 1);
    std::memcpy(out, digits, static_cast<size_t>(k));
    out += k;
  } else {
    // 0 <= e < p, and e <= 308 < want, so the integer part is all digits.
    std::memcpy(out, digits, static_cast<size_t>(e + 1));
    out += e + 1;
    int last = k;
    while (last > e + 1 && digits[last - 1] == '0') --last;
    if (last > e + 1) {
      *out++ = '.';
      std::memcpy(out, digits + e + 1, static_cast<size_t>(last - e - 1));
      out += last - e - 1;
    }
  }
  return std::string(buf, out);
}

}  // namespace qv
