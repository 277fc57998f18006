// Coercions of operand pairs, set difference and intersection, and mpf(x).
#include <string>
#include <string_view>
#include <utility>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "runtime/arith_detail.h"

namespace qv {

namespace {
bool is_integer_kind(PyKind k) {
  return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt;
}
bool is_list_or_set(PyKind k) { return k == PyKind::List || k == PyKind::Set; }
}  // namespace

std::optional<BigInt> value_to_bigint(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool: return BigInt(v.as_bool() ? 1 : 0);
    case PyKind::Int: return bigint_from_i64(v.as_int());
    case PyKind::BigInt: return v.bigint();
    default: return std::nullopt;
  }
}

std::optional<std::pair<BigInt, BigInt>> coerce_bigint_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(PyKind::BigInt) && !b.is(PyKind::BigInt)) return std::nullopt;
  if (!is_integer_kind(a.kind()) || !is_integer_kind(b.kind())) return std::nullopt;
  return std::pair<BigInt, BigInt>(*value_to_bigint(a), *value_to_bigint(b));
}

std::optional<std::pair<Rational, Rational>> coerce_ratio_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(PyKind::Fraction) && !b.is(PyKind::Fraction)) return std::nullopt;
  auto x = value_to_ratio(a);
  if (!x) return std::nullopt;
  auto y = value_to_ratio(b);
  if (!y) return std::nullopt;
  return std::pair<Rational, Rational>(std::move(*x), std::move(*y));
}

std::optional<std::pair<ComplexPair, ComplexPair>> coerce_complex_pair(const PyValue& a,
                                                                       const PyValue& b) {
  if (!a.is(PyKind::Complex) && !b.is(PyKind::Complex)) return std::nullopt;
  auto x = value_to_complex(a);
  if (!x) return std::nullopt;
  auto y = value_to_complex(b);
  if (!y) return std::nullopt;
  return std::pair<ComplexPair, ComplexPair>(*x, *y);
}

std::optional<std::pair<double, double>> coerce_fraction_float(const PyValue& a, const PyValue& b) {
  bool mixed = (a.is(PyKind::Fraction) && b.is(PyKind::Float)) ||
               (a.is(PyKind::Float) && b.is(PyKind::Fraction));
  if (!mixed) return std::nullopt;
  auto x = value_to_f64(a);
  if (!x) return std::nullopt;
  auto y = value_to_f64(b);
  if (!y) return std::nullopt;
  return std::pair<double, double>(x.value(), y.value());
}

std::vector<PyValue> dedup_values(std::vector<PyValue> items) {
  std::vector<PyValue> kept;
  kept.reserve(items.size());
  for (PyValue& v : items) {
    bool seen = false;
    for (const PyValue& k : kept) {
      if (value_eq(k, v)) {
        seen = true;
        break;
      }
    }
    if (!seen) kept.push_back(std::move(v));
  }
  return kept;
}

std::optional<PyValue> set_binary_op(const PyValue& a, const PyValue& b, char op) {
  if (!is_list_or_set(a.kind()) || !is_list_or_set(b.kind())) return std::nullopt;
  // Copies taken under short shared borrows: the comparisons below may read
  // nested containers, and a and b may be the same box.
  std::vector<PyValue> left, right;
  {
    SharedBorrow read(a.seq().borrow);
    left = a.seq().items;
  }
  {
    SharedBorrow read(b.seq().borrow);
    right = b.seq().items;
  }
  const bool want_member = (op == '&');
  std::vector<PyValue> kept;
  for (PyValue& v : left) {
    bool member = false;
    for (const PyValue& w : right) {
      if (value_eq(v, w)) {
        member = true;
        break;
      }
    }
    if (member == want_member) kept.push_back(std::move(v));
  }
  return set_from_vec(dedup_values(std::move(kept)));
}

namespace {
// Code points of the White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at s[i] (valid UTF-8) and its byte length.
std::pair<char32_t, size_t> decode_at(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + n > s.size()) return {0xFFFD, 1};
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {cp, n};
}

std::string_view trim_white_space(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    auto [cp, n] = decode_at(s, start);
    if (!is_white_space(cp)) break;
    start += n;
  }
  size_t end = s.size();
  while (end > start) {
    // Step back to the start of the last code point.
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    auto [cp, n] = decode_at(s, k);
    if (!is_white_space(cp)) break;
    end = k;
  }
  return s.substr(start, end - start);
}
}  // namespace

PyResult<PyValue> py_mpf(const PyValue& v) {
  const uint64_t prec = mp_precision();
  if (prec <= 53) {
    QV_TRY(double x, value_to_f64(v));
    return PyValue::from_float(x);
  }
  if (v.is(PyKind::Str)) {
    BigFloat f = bigfloat_from_decimal(trim_white_space(v.str()), prec);
    if (mpfr_nan_p(f.get())) return PyError::value("cannot create mpf from " + repr_str(v.str()));
    return bigfloat_to_value(std::move(f));
  }
  auto f = value_to_bigfloat(v);
  if (!f) return PyError::type("cannot create mpf from this value");
  return bigfloat_to_value(std::move(*f));
}

}  // namespace qv
