// Coercions of operand pairs, set difference and intersection, and mpf(x).
#include <string>
#include <string_view>
#include <utility>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"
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

// Applies only when at least one side is a BigInt and both are integers. Two machine integers get
// none, so callers must handle that pair themselves. The kind checks also guarantee that both
// dereferences below hold a value.
std::optional<std::pair<BigInt, BigInt>> coerce_bigint_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(PyKind::BigInt) && !b.is(PyKind::BigInt)) return std::nullopt;
  if (!is_integer_kind(a.kind()) || !is_integer_kind(b.kind())) return std::nullopt;
  return std::pair<BigInt, BigInt>(*value_to_bigint(a), *value_to_bigint(b));
}

// Needs at least one Fraction. An operand that does not convert means "not applicable" rather than
// an error, so the caller goes on to its next rule.
std::optional<std::pair<Rational, Rational>> coerce_ratio_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(PyKind::Fraction) && !b.is(PyKind::Fraction)) return std::nullopt;
  auto x = value_to_ratio(a);
  if (!x) return std::nullopt;
  auto y = value_to_ratio(b);
  if (!y) return std::nullopt;
  return std::pair<Rational, Rational>(std::move(*x), std::move(*y));
}

std::optional<std::pair<Complex, Complex>> coerce_complex_pair(const PyValue& a, const PyValue& b) {
  if (!a.is(PyKind::Complex) && !b.is(PyKind::Complex)) return std::nullopt;
  auto x = value_to_complex(a);
  if (!x) return std::nullopt;
  auto y = value_to_complex(b);
  if (!y) return std::nullopt;
  return std::pair<Complex, Complex>(*x, *y);
}

// Exactly one Fraction and one Float, in either order. Callers apply their operator again to the
// two doubles; as both are then Floats, this cannot match a second time. A failed conversion drops
// its error and returns none.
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

// Keeps the first of each group of equal values in the original order: [1, 2, 1] gives [1, 2]. It
// needs only value_eq, no hash or ordering, at the price of comparing each item with all those
// kept so far.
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

// '&' keeps the left items found on the right, and any other op keeps those not found: {1, 2, 3}
// with {2, 3, 4} gives {2, 3} for '&' and {1} for '-'. Lists are accepted too, but the result is a
// set. None means an operand is neither, and the caller tries its other rules.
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
  // A left operand that is a list may repeat a value, so duplicates are removed before the set is
  // built.
  return set_from_vec(dedup_values(std::move(kept)));
}

PyResult<PyValue> py_mpf(const PyValue& v) {
  const uint64_t prec = mp_precision();
  // A double has a 53-bit significand, so up to that precision the result is an ordinary Float and
  // no big float is made.
  if (prec <= 53) {
    QV_TRY(double x, value_to_f64(v));
    return PyValue::from_float(x);
  }
  if (v.is(PyKind::Str)) {
    BigFloat f = bigfloat_from_decimal(trim_white_space(v.str()), prec);
    // A NaN from the parser is treated as unreadable text, so no text can produce a NaN value on
    // this path.
    if (mpfr_nan_p(f.get())) return PyError::value("cannot create mpf from " + repr_str(v.str()));
    return bigfloat_to_value(std::move(f));
  }
  auto f = value_to_bigfloat(v);
  if (!f) return PyError::type("cannot create mpf from this value");
  return bigfloat_to_value(std::move(*f));
}

}  // namespace qv
