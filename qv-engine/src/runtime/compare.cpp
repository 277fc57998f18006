// Python's == on values (never fails) and the order behind sorting, < and
// <=, with the exact and big-float number comparisons under them.
//
// Containers are compared recursively; a container that holds itself would
// recurse forever, so nesting past kMaxCompareDepth is a program fault, as
// Python stops such comparisons with a recursion error.
#include "qv_engine/runtime/compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

// Throws instead of returning an error because equality yields a plain bool and has no way to
// report one. A depth equal to the limit is still accepted.
void check_depth(int depth) {
  if (depth > kMaxCompareDepth) throw ProgramFault("maximum recursion depth exceeded in comparison");
}

bool is_int_like(PyKind k) { return k == PyKind::Bool || k == PyKind::Int; }
bool is_exact_kind(PyKind k) { return k == PyKind::BigInt || k == PyKind::Fraction; }

// Callers must check is_int_like first; a kind other than Bool is read as an Int.
int64_t int_like(const PyValue& v) { return v.is(PyKind::Bool) ? (v.as_bool() ? 1 : 0) : v.as_int(); }

// Uses nothing but <, so two values that are not ordered either way come out as Equal. That is why
// doubles_order rejects NaN before calling it.
template <class T>
Ordering order_of(const T& x, const T& y) {
  return x < y ? Ordering::Less : (y < x ? Ordering::Greater : Ordering::Equal);
}

bool eq_at(const PyValue& a, const PyValue& b, int depth);
PyResult<Ordering> sort_cmp_at(const PyValue& a, const PyValue& b, int depth);

// The length test comes first, so sequences of different length are unequal without any item being
// compared and y[i] stays in range. The caller passes the depth already raised.
bool seq_items_eq(const std::vector<PyValue>& x, const std::vector<PyValue>& y, int depth) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (!eq_at(x[i], y[i], depth)) return false;
  return true;
}

bool contains_eq(const std::vector<PyValue>& items, const PyValue& v, int depth) {
  for (const PyValue& it : items)
    if (eq_at(v, it, depth)) return true;
  return false;
}

// Order does not matter: each pair of a must have a pair in b with an equal key and an equal
// value. Equal sizes and distinct keys make the one-way search enough. The cost grows with the
// product of the two sizes.
bool dicts_eq(const PyValue& a, const PyValue& b, int depth) {
  SharedBorrow ba(a.dict().borrow);
  SharedBorrow bb(b.dict().borrow);
  const auto& pa = a.dict().pairs;
  const auto& pb = b.dict().pairs;
  if (pa.size() != pb.size()) return false;
  for (const DictPair& p : pa) {
    bool found = false;
    for (const DictPair& q : pb) {
      if (eq_at(p.first, q.first, depth) && eq_at(p.second, q.second, depth)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Equal generator bytes, rational coefficients and symbolic coefficients.
bool polys_eq(const Poly& x, const Poly& y) {
  // A shared generator settles the test without reading its bytes; otherwise the contents are
  // compared.
  if (!x.gen.same(y.gen) && *x.gen != *y.gen) return false;
  if (x.coeffs != y.coeffs) return false;
  // Symbolic coefficients on one side only make the polynomials unequal. After this line both
  // sides have them or neither does, so the next test can accept a missing or shared list and the
  // code below can dereference both.
  if (static_cast<bool>(x.sym_coeffs) != static_cast<bool>(y.sym_coeffs)) return false;
  if (!x.sym_coeffs || x.sym_coeffs.same(y.sym_coeffs)) return true;
  const auto& sx = *x.sym_coeffs;
  const auto& sy = *y.sym_coeffs;
  if (sx.size() != sy.size()) return false;
  for (size_t i = 0; i < sx.size(); ++i)
    if (!expr_eq(sx[i], sy[i])) return false;
  return true;
}

// The steps shared by every pair that the kind of a does not settle.
bool general_eq(const PyValue& a, const PyValue& b, int depth) {
  PyKind ka = a.kind(), kb = b.kind();
  // An Mpf on the left was settled in eq_at, so only the right side needs testing. This comes
  // first so that a big float meets the other kinds through value_cmp_bigfloat.
  if (kb == PyKind::Mpf) return value_cmp_bigfloat(a, b) == Ordering::Equal;
  // A polynomial equals only a polynomial (settled by the kind of a).
  if (ka == PyKind::Poly || kb == PyKind::Poly) return false;
  // An expression equals a number or an expression with the same exact form.
  if (ka == PyKind::Expr || kb == PyKind::Expr) {
    // A side with no expression form makes the values unequal; it is not an error.
    auto ea = value_to_expr(a);
    if (!ea) return false;
    auto eb = value_to_expr(b);
    return eb && expr_eq(*ea, *eb);
  }
  if (ka == PyKind::Dict && kb == PyKind::Dict) return dicts_eq(a, b, depth);
  if (ka == PyKind::Complex || kb == PyKind::Complex) {
    auto ca = value_to_complex(a);
    auto cb = value_to_complex(b);
    // Both parts must match exactly. If either side has no complex form, the code goes on to the
    // tests below.
    if (ca && cb) return ca->re == cb->re && ca->im == cb->im;
  }
  if (is_exact_kind(ka) || is_exact_kind(kb)) {
    auto r = value_cmp_exact(a, b);
    // An error and an unordered result both count as unequal, which keeps == from failing.
    return r.ok() && r.value() == Ordering::Equal;
  }
  auto small = [](PyKind k) { return k == PyKind::Bool || k == PyKind::Int || k == PyKind::Float; };
  if (small(ka) && small(kb)) {
    // Integers are compared as 64-bit values, because doubles would merge neighbours:
    // 9007199254740993 and 9007199254740992 turn into the same double.
    if (auto ip = int_pair(a, b)) return ip->first == ip->second;
    // A NaN equals nothing, itself included, so a search for it finds no match.
    return value_to_f64(a).value() == value_to_f64(b).value();
  }
  return false;
}

// Settles pairs that the kind of a decides and breaks out to general_eq for the rest. Each level
// of nesting passes depth + 1, which is what check_depth counts.
bool eq_at(const PyValue& a, const PyValue& b, int depth) {
  check_depth(depth);
  switch (a.kind()) {
    case PyKind::None:
      if (b.is(PyKind::None)) return true;
      break;
    case PyKind::Str:
      if (b.is(PyKind::Str)) {
        // Two values with the same box and aux are equal without reading the bytes.
        if (a.box() == b.box() && a.aux() == b.aux()) return true;
        return a.str() == b.str();
      }
      break;
    case PyKind::List:
    case PyKind::Set:
      if (b.is(a.kind())) {
        SharedBorrow ba(a.seq().borrow);
        SharedBorrow bb(b.seq().borrow);
        const auto& x = a.seq().items;
        const auto& y = b.seq().items;
        if (a.is(PyKind::List)) return seq_items_eq(x, y, depth + 1);
        // Sets ignore order. Since their items are distinct, equal sizes and finding each item of
        // x in y suffice: {1, 2} equals {2, 1}, and {1, 2} against {1, 3} fails at 2.
        if (x.size() != y.size()) return false;
        for (const PyValue& item : x)
          if (!contains_eq(y, item, depth + 1)) return false;
        return true;
      }
      break;
    case PyKind::Tuple:
      if (b.is(PyKind::Tuple)) return seq_items_eq(a.tuple().items, b.tuple().items, depth + 1);
      break;
    case PyKind::Poly:
      return b.is(PyKind::Poly) && polys_eq(value_poly(a), value_poly(b));
    case PyKind::Mpf:
      return value_cmp_bigfloat(a, b) == Ordering::Equal;
    default:
      break;
  }
  return general_eq(a, b, depth + 1);
}

PyResult<Ordering> doubles_order(const PyValue& a, const PyValue& b) {
  QV_TRY(double x, value_to_f64(a));
  QV_TRY(double y, value_to_f64(b));
  if (std::isnan(x) || std::isnan(y)) return PyError::unsupported("nan");
  return order_of(x, y);
}

PyResult<Ordering> sort_cmp_at(const PyValue& a, const PyValue& b, int depth) {
  check_depth(depth);
  PyKind ka = a.kind(), kb = b.kind();
  // Tested before the paths through doubles, so large integers keep their exact order.
  if (is_int_like(ka) && is_int_like(kb)) return order_of(int_like(a), int_like(b));
  // The order of these tests sets the precision: a big float on either side wins over an
  // expression, and an expression over an exact kind.
  if (ka == PyKind::Mpf || kb == PyKind::Mpf) {
    Ordering o = value_cmp_bigfloat(a, b);
    if (o == Ordering::Unordered) return PyError::unsupported("nan or not a number");
    return o;
  }
  // An expression compares by its double value; converting it refuses what
  // cannot be evaluated.
  if (ka == PyKind::Expr || kb == PyKind::Expr) return doubles_order(a, b);
  if (is_exact_kind(ka) || is_exact_kind(kb)) {
    QV_TRY(Ordering o, value_cmp_exact(a, b));
    if (o == Ordering::Unordered) return PyError::unsupported("nan");
    return o;
  }
  auto real = [](PyKind k) {
    return k == PyKind::Bool || k == PyKind::Int || k == PyKind::BigInt || k == PyKind::Float;
  };
  if (real(ka) && real(kb)) return doubles_order(a, b);
  if (ka == PyKind::Str && kb == PyKind::Str) {
    // Byte order, which for UTF-8 is code-point order.
    std::string_view x = a.str(), y = b.str();
    size_t n = std::min(x.size(), y.size());
    // With n at 0 the call is skipped, since an empty view may have a null data pointer. For "ab"
    // and "abc" the common bytes match and the lengths decide: Less.
    int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
    if (c != 0) return c < 0 ? Ordering::Less : Ordering::Greater;
    return order_of(x.size(), y.size());
  }
  if ((ka == PyKind::List && kb == PyKind::List) || (ka == PyKind::Tuple && kb == PyKind::Tuple)) {
    QV_TRY(std::vector<PyValue> x, value_iter(a));
    QV_TRY(std::vector<PyValue> y, value_iter(b));
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
      // The first unequal pair decides, and equal items are never ordered. So [None, 1] sorts
      // before [None, 2], although two None values have no order of their own.
      if (!eq_at(x[i], y[i], depth + 1)) return sort_cmp_at(x[i], y[i], depth + 1);
    }
    return order_of(x.size(), y.size());
  }
  // Reached by kinds without an order, such as None, dicts and sets, and by mixed pairs such as a
  // list and a tuple.
  return PyError::type("'<' not supported");
}

// One side of an exact comparison: a rational, unordered (a NaN float), or
// the kind's error.
struct ExactSide {
  bool unordered = false;
  Rational r;
};

PyResult<ExactSide> exact_side(const PyValue& v) {
  ExactSide s;
  if (v.is(PyKind::Float)) {
    double x = v.as_float();
    // NaN is flagged and not returned as an error, so that each caller can choose: equality reads
    // it as unequal, sorting as unsupported. Infinities have no ratio and must be handled before
    // this function is called.
    if (std::isnan(x)) {
      s.unordered = true;
      return s;
    }
    QV_TRY(s.r, float_integer_ratio(x));
    return s;
  }
  auto r = value_to_ratio(v);
  if (!r) return PyError::type("unsupported operand for <");
  s.r = std::move(*r);
  return s;
}

}  // namespace

bool value_eq(const PyValue& a, const PyValue& b) { return eq_at(a, b, 0); }

PyResult<Ordering> value_sort_cmp(const PyValue& a, const PyValue& b) { return sort_cmp_at(a, b, 0); }

PyResult<Ordering> value_cmp_exact(const PyValue& a, const PyValue& b) {
  // An infinity is settled by its sign, without looking at the other side. Both callers in this
  // file pass at least one BigInt or Fraction, so at most one side is infinite there.
  if (b.is(PyKind::Float) && std::isinf(b.as_float()))
    return b.as_float() > 0 ? Ordering::Less : Ordering::Greater;
  if (a.is(PyKind::Float) && std::isinf(a.as_float()))
    return a.as_float() > 0 ? Ordering::Greater : Ordering::Less;
  QV_TRY(ExactSide x, exact_side(a));
  QV_TRY(ExactSide y, exact_side(b));
  if (x.unordered || y.unordered) return Ordering::Unordered;
  int c = cmp(x.r, y.r);
  return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

// A side that does not convert gives Unordered, which equality takes as false and sorting turns
// into an error.
Ordering value_cmp_bigfloat(const PyValue& a, const PyValue& b) {
  auto x = value_to_bigfloat(a);
  if (!x) return Ordering::Unordered;
  auto y = value_to_bigfloat(b);
  if (!y) return Ordering::Unordered;
  // Must come before mpfr_cmp, which returns 0 when an operand is NaN and would make it look
  // equal.
  if (mpfr_unordered_p(x->get(), y->get())) return Ordering::Unordered;
  int c = mpfr_cmp(x->get(), y->get());
  return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

// Returns nothing unless both sides are Bool or Int, which tells general_eq to fall back to
// doubles.
std::optional<std::pair<int64_t, int64_t>> int_pair(const PyValue& a, const PyValue& b) {
  if (!is_int_like(a.kind()) || !is_int_like(b.kind())) return std::nullopt;
  return std::make_pair(int_like(a), int_like(b));
}

}  // namespace qv
