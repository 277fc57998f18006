// The binary operators + - * / and unary minus over the numeric tower, text
// and sequences.
//
// Each binary operator takes one work step and then tries, in order: big
// floats, symbolic operands, set difference (-), machine integers, big
// integers, complex numbers, fractions, a fraction with a float, its own
// non-numeric cases, and finally doubles.
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"
#include "runtime/arith_detail.h"

namespace qv {

using arith_detail::is_machine_int;
using arith_detail::is_real_for_float_step;
using arith_detail::is_symbolic;
using arith_detail::machine_int;
using arith_detail::unsupported_operand;

namespace arith_detail {

// ==== Symbolic operands: the symbolic operator service ====
std::optional<PyResult<PyValue>> symbolic_binary_op(const PyValue& a, const PyValue& b,
                                                    std::string_view op) {
  return sym_binary_op(a, b, op);
}
std::optional<PyResult<PyValue>> symbolic_negate(const PyValue& a) { return sym_negate(a); }

}  // namespace arith_detail

namespace {

enum class Op : uint8_t { Add, Sub, Mul, Div };

constexpr std::string_view op_text(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
  }
  return "?";
}

// The whole operator, work step included (for re-application to new operands).
PyResult<PyValue> binary_call(Op op, const PyValue& a, const PyValue& b);

// A double of a Bool, Int or Float without a call; others through value_to_f64.
inline PyResult<double> to_f64(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Float: return v.as_float();
    case PyKind::Int: return static_cast<double>(v.as_int());
    case PyKind::Bool: return v.as_bool() ? 1.0 : 0.0;
    default: return value_to_f64(v);
  }
}

inline double apply_f64(Op op, double x, double y) {
  switch (op) {
    case Op::Add: return x + y;
    case Op::Sub: return x - y;
    case Op::Mul: return x * y;
    case Op::Div: return x / y;
  }
  return 0.0;
}

// The exact result of a machine-integer operation that overflowed.
[[gnu::noinline, gnu::cold]] PyValue machine_int_op_big(Op op, int64_t x, int64_t y) {
  BigInt big = bigint_from_i64(x);
  BigInt other = bigint_from_i64(y);
  switch (op) {
    case Op::Add: big += other; break;
    case Op::Sub: big -= other; break;
    default: big *= other; break;
  }
  return value_from_bigint(std::move(big));
}

// Checked 64-bit sum, difference or product; past the range in big integers.
inline PyResult<PyValue> machine_int_op(Op op, int64_t x, int64_t y) {
  int64_t r = 0;
  bool overflow = false;
  switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
    default: overflow = __builtin_mul_overflow(x, y, &r); break;
  }
  if (!overflow) [[likely]]
    return PyValue::from_int(r);
  return machine_int_op_big(op, x, y);
}

PyResult<PyValue> bigint_op(Op op, BigInt x, const BigInt& y) {
  switch (op) {
    case Op::Add: x += y; return value_from_bigint(std::move(x));
    case Op::Sub: x -= y; return value_from_bigint(std::move(x));
    default: break;
  }
  // A product has at least bits(x) + bits(y) - 1 bits: refuse an oversized
  // one before multiplying.
  uint64_t bx = bigint_bit_length(x), by = bigint_bit_length(y);
  if (bx != 0 && by != 0 && bx + by - 1 > kMaxIntResultBits)
    return PyError::unsupported("an integer beyond 64 bits");
  x *= y;
  return value_from_bigint_limited(std::move(x));
}

// Exact quotient of two big integers, rounded once to the nearest double.
PyResult<PyValue> bigint_truediv(const BigInt& x, const BigInt& y) {
  if (sgn(y) == 0) return PyError::zero_division();
  Rational q(x, y);
  q.canonicalize();
  double d = rational_to_f64(q);
  if (std::isinf(d)) return PyError::overflow();
  return PyValue::from_float(d);
}

PyResult<PyValue> complex_op(Op op, Complex x, Complex y) {
  switch (op) {
    case Op::Add: return PyValue::from_complex(x.re + y.re, x.im + y.im);
    case Op::Sub: return PyValue::from_complex(x.re - y.re, x.im - y.im);
    case Op::Mul: {
      Complex r = complex_mul(x, y);
      return PyValue::from_complex(r.re, r.im);
    }
    case Op::Div: {
      QV_TRY(Complex r, complex_div(x, y));
      return PyValue::from_complex(r.re, r.im);
    }
  }
  return PyError::other("bad operator");
}

PyResult<PyValue> ratio_op(Op op, const Rational& x, const Rational& y) {
  switch (op) {
    case Op::Add: return value_from_ratio(x + y);
    case Op::Sub: return value_from_ratio(x - y);
    case Op::Mul: return value_from_ratio(x * y);
    case Op::Div:
      if (sgn(y) == 0) return PyError::zero_division();
      return value_from_ratio(x / y);
  }
  return PyError::other("bad operator");
}

// ---- Non-numeric cases ----

std::vector<PyValue> copy_items(const PyValue& seq) {
  if (seq.is(PyKind::Tuple)) return seq.tuple().items;
  SharedBorrow read(seq.seq().borrow);
  return seq.seq().items;
}

PyValue concat_seq(const PyValue& a, const PyValue& b) {
  std::vector<PyValue> items = copy_items(a);
  {
    std::vector<PyValue> tail = copy_items(b);
    items.reserve(items.size() + tail.size());
    for (PyValue& v : tail) items.push_back(std::move(v));
  }
  if (a.is(PyKind::Tuple)) return tuple_from_vec(std::move(items));
  return list_from_vec(std::move(items));
}

// Text repeated max(n, 0) times; the size is checked before allocating.
PyResult<PyValue> repeat_str(std::string_view s, int64_t n) {
  if (n <= 0 || s.empty()) return value_from_str("");
  uint64_t total = 0;
  if (__builtin_mul_overflow(uint64_t(s.size()), uint64_t(n), &total) || total > kMaxRepeatBytes)
    return PyError::unsupported("repeated string is too long");
  std::string out;
  out.reserve(total);
  out.append(s);
  // Doubling copies: log2(n) appends instead of n.
  while (out.size() < total) {
    size_t chunk = std::min<size_t>(out.size(), total - out.size());
    out.append(out.data(), chunk);
  }
  return value_from_string(std::move(out));
}

// A list's items repeated max(n, 0) times; the size is checked before
// allocating.
PyResult<PyValue> repeat_list(const PyValue& list, int64_t n) {
  std::vector<PyValue> items;
  SharedBorrow read(list.seq().borrow);
  const std::vector<PyValue>& src = list.seq().items;
  if (n <= 0 || src.empty()) return list_from_vec({});
  uint64_t count = 0, bytes = 0;
  if (__builtin_mul_overflow(uint64_t(src.size()), uint64_t(n), &count) ||
      __builtin_mul_overflow(count, uint64_t(sizeof(PyValue)), &bytes) || bytes > kMaxRepeatBytes)
    return PyError::unsupported("not enough memory for the repeated list");
  items.reserve(count);
  for (int64_t i = 0; i < n; ++i) items.insert(items.end(), src.begin(), src.end());
  return list_from_vec(std::move(items));
}

std::optional<PyResult<PyValue>> non_numeric(Op op, const PyValue& a, const PyValue& b) {
  PyKind ka = a.kind(), kb = b.kind();
  if (op == Op::Add) {
    if (ka == PyKind::Str && kb == PyKind::Str) {
      std::string s;
      s.reserve(a.str().size() + b.str().size());
      s.append(a.str());
      s.append(b.str());
      return PyResult<PyValue>(value_from_string(std::move(s)));
    }
    if ((ka == PyKind::List && kb == PyKind::List) || (ka == PyKind::Tuple && kb == PyKind::Tuple))
      return PyResult<PyValue>(concat_seq(a, b));
  } else if (op == Op::Mul) {
    if (ka == PyKind::Str && kb == PyKind::Int) return repeat_str(a.str(), b.as_int());
    if (ka == PyKind::Int && kb == PyKind::Str) return repeat_str(b.str(), a.as_int());
    if (ka == PyKind::List && kb == PyKind::Int) return repeat_list(a, b.as_int());
    if (ka == PyKind::Int && kb == PyKind::List) return repeat_list(b, a.as_int());
  }
  return std::nullopt;
}

// The last step: both operands as doubles (for / the divisor first, and a
// zero divisor fails before the dividend is converted).
PyResult<PyValue> float_step(Op op, const PyValue& a, const PyValue& b) {
  if (op == Op::Div) {
    QV_TRY(double y, to_f64(b));
    if (y == 0.0) return PyError::zero_division();
    QV_TRY(double x, to_f64(a));
    return PyValue::from_float(x / y);
  }
  QV_TRY(double x, to_f64(a));
  QV_TRY(double y, to_f64(b));
  return PyValue::from_float(apply_f64(op, x, y));
}

PyResult<PyValue> binary_slow(Op op, const PyValue& a, const PyValue& b) {
  const PyKind ka = a.kind(), kb = b.kind();
  const std::string_view text = op_text(op);

  if (ka == PyKind::Mpf || kb == PyKind::Mpf) {
    if (auto r = mpf_binary_op(a, b, text)) return std::move(*r);
  }
  if (is_symbolic(ka) || is_symbolic(kb)) {
    if (auto r = arith_detail::symbolic_binary_op(a, b, text)) return std::move(*r);
  }
  if (op == Op::Sub) {
    if (auto s = set_binary_op(a, b, '-')) return std::move(*s);
  }
  if (op != Op::Div) {
    if (is_machine_int(ka) && is_machine_int(kb))
      return machine_int_op(op, machine_int(a), machine_int(b));
    if (auto p = coerce_bigint_pair(a, b)) return bigint_op(op, std::move(p->first), p->second);
  }
  if (auto c = coerce_complex_pair(a, b)) return complex_op(op, c->first, c->second);
  if (auto q = coerce_ratio_pair(a, b)) return ratio_op(op, q->first, q->second);
  if (auto f = coerce_fraction_float(a, b))
    return binary_call(op, PyValue::from_float(f->first), PyValue::from_float(f->second));
  if (op == Op::Div) {
    if (auto p = coerce_bigint_pair(a, b)) return bigint_truediv(p->first, p->second);
  }
  if (auto r = non_numeric(op, a, b)) return std::move(*r);
  if (is_real_for_float_step(ka) && is_real_for_float_step(kb)) return float_step(op, a, b);
  return unsupported_operand(text);
}

// The work step, then the two commonest pairs inline (two Floats, two machine
// integers), which no earlier step of the order could claim.
[[gnu::always_inline]] inline PyResult<PyValue> binary(Op op, const PyValue& a,
                                                        const PyValue& b) {
  QV_CHECK(work_step());
  const PyKind ka = a.kind(), kb = b.kind();
  if (ka == PyKind::Float && kb == PyKind::Float) {
    if (op != Op::Div || b.as_float() != 0.0)
      return PyValue::from_float(apply_f64(op, a.as_float(), b.as_float()));
  } else if (ka == PyKind::Int && kb == PyKind::Int) {
    if (op != Op::Div) return machine_int_op(op, a.as_int(), b.as_int());
    // Two machine integers divide as doubles.
    if (b.as_int() != 0)
      return PyValue::from_float(static_cast<double>(a.as_int()) / static_cast<double>(b.as_int()));
  }
  return binary_slow(op, a, b);
}

PyResult<PyValue> binary_call(Op op, const PyValue& a, const PyValue& b) {
  return binary(op, a, b);
}

}  // namespace

PyResult<PyValue> py_add(const PyValue& a, const PyValue& b) { return binary(Op::Add, a, b); }
PyResult<PyValue> py_sub(const PyValue& a, const PyValue& b) { return binary(Op::Sub, a, b); }
PyResult<PyValue> py_mul(const PyValue& a, const PyValue& b) { return binary(Op::Mul, a, b); }
PyResult<PyValue> py_truediv(const PyValue& a, const PyValue& b) {
  return binary(Op::Div, a, b);
}

PyResult<PyValue> py_unary_neg(const PyValue& a) {
  switch (a.kind()) {
    case PyKind::Bool: return PyValue::from_int(a.as_bool() ? -1 : 0);
    case PyKind::Int: {
      int64_t r = 0;
      if (__builtin_sub_overflow(int64_t(0), a.as_int(), &r))  // -(-2^63)
        return value_from_bigint(-bigint_from_i64(a.as_int()));
      return PyValue::from_int(r);
    }
    case PyKind::BigInt: return value_from_bigint(-a.bigint());
    case PyKind::Float:
      // The sign bit flipped: a NaN keeps its payload.
      return PyValue::from_float(
          std::bit_cast<double>(std::bit_cast<uint64_t>(a.as_float()) ^ (uint64_t(1) << 63)));
    case PyKind::Complex: {
      constexpr uint64_t sign = uint64_t(1) << 63;
      return PyValue::from_complex(std::bit_cast<double>(std::bit_cast<uint64_t>(a.re()) ^ sign),
                                   std::bit_cast<double>(std::bit_cast<uint64_t>(a.im()) ^ sign));
    }
    case PyKind::Fraction: return value_from_ratio(-a.fraction());
    case PyKind::Mpf: {
      BigFloat f = a.mpf();
      mpfr_neg(f.get(), f.get(), MPFR_RNDN);
      return bigfloat_to_value(std::move(f));
    }
    case PyKind::Expr:
    case PyKind::Poly:
      if (auto r = arith_detail::symbolic_negate(a)) return std::move(*r);
      break;
    default: break;
  }
  return unsupported_operand("unary -");
}

}  // namespace qv
