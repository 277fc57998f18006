// Floor division, modulo (the remainder takes the divisor's sign) and bitwise
// and.
#include <cmath>
#include <utility>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/convert.h"
#include "runtime/arith_detail.h"

namespace qv {

using arith_detail::is_machine_int;
using arith_detail::is_real_for_float_step;
using arith_detail::machine_int;
using arith_detail::unsupported_operand;

namespace {

enum class DivOp { FloorDiv, Mod };

// mpz_fdiv_qr rounds the quotient toward minus infinity, which gives the remainder the sign of y:
// -7 and 2 give q = -4, r = 1.
PyResult<PyValue> bigint_divmod(DivOp op, const BigInt& x, const BigInt& y) {
  if (sgn(y) == 0) return PyError::zero_division();
  BigInt q, r;
  mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
  return value_from_bigint(op == DivOp::FloorDiv ? std::move(q) : std::move(r));
}

// Computes quotient and remainder together for both operators, trying exact kinds before doubles
// so that integers and fractions are never rounded.
PyResult<PyValue> floor_divmod(DivOp op, const PyValue& a, const PyValue& b) {
  const PyKind ka = a.kind(), kb = b.kind();
  if (is_machine_int(ka) && is_machine_int(kb)) {
    const int64_t x = machine_int(a), y = machine_int(b);
    if (y == 0) return PyError::zero_division();
    if (y == -1 && x == INT64_MIN)  // the quotient 2^63 needs a big integer
      return bigint_divmod(op, bigint_from_i64(x), bigint_from_i64(y));
    int64_t q = x / y, r = x % y;
    // C++ division truncates toward zero, so a nonzero remainder whose sign differs from the
    // divisor's needs one step down. -7 and 2 give q = -3, r = -1, corrected to -4 and 1. With
    // opposite signs r + y cannot overflow.
    if (r != 0 && ((r < 0) != (y < 0))) {
      q -= 1;
      r += y;
    }
    return PyValue::from_int(op == DivOp::FloorDiv ? q : r);
  }
  if (auto p = coerce_bigint_pair(a, b)) return bigint_divmod(op, p->first, p->second);
  if (auto p = coerce_ratio_pair(a, b)) {
    const Rational& x = p->first;
    const Rational& y = p->second;
    if (sgn(y) == 0) return PyError::zero_division();
    // The floor of the exact ratio is the quotient, and the remainder follows from it: -1/2 and
    // 1/3 give ratio -3/2, k = -2 and remainder -1/2 + 2/3 = 1/6.
    Rational ratio = x / y;
    BigInt k;
    mpz_fdiv_q(k.get_mpz_t(), ratio.get_num_mpz_t(), ratio.get_den_mpz_t());
    if (op == DivOp::FloorDiv) return value_from_bigint(std::move(k));
    return value_from_ratio(Rational(x - y * Rational(k)));
  }
  if (auto f = coerce_fraction_float(a, b))
    return floor_divmod(op, PyValue::from_float(f->first), PyValue::from_float(f->second));
  if (is_real_for_float_step(ka) && is_real_for_float_step(kb)) {
    QV_TRY(double x, value_to_f64(a));
    QV_TRY(double y, value_to_f64(b));
    QV_TRY(auto qr, float_divmod(x, y));
    return PyValue::from_float(op == DivOp::FloorDiv ? qr.first : qr.second);
  }
  return unsupported_operand(op == DivOp::FloorDiv ? "//" : "%");
}

}  // namespace

// fmod gives a remainder with the sign of x, which is then moved to the sign of y. For -7.5 and
// 2.0, mod = -1.5 and div = -3, corrected to 0.5 and -4.
PyResult<std::pair<double, double>> float_divmod(double x, double y) {
  if (y == 0.0) return PyError::zero_division();
  double mod = std::fmod(x, y);
  double div = (x - mod) / y;
  if (mod != 0.0) {
    if ((y < 0.0) != (mod < 0.0)) {
      mod += y;
      div -= 1.0;
    }
  } else {
    // A zero remainder also takes the divisor's sign: 6.0 and -3.0 give -0.0.
    mod = std::copysign(0.0, y);
  }
  double q;
  if (div != 0.0 || std::isnan(div)) {
    q = std::floor(div);
    // The division above may round to just below a whole number, where floor lands one too low; a
    // gap over one half shows this and is undone.
    if (div - q > 0.5) q += 1.0;
  } else {
    // A zero quotient keeps the sign of the true quotient, so -0.0 // 5.0 is -0.0.
    q = std::copysign(0.0, x / y);
  }
  return std::pair<double, double>(q, mod);
}

PyResult<PyValue> py_floordiv(const PyValue& a, const PyValue& b) {
  return floor_divmod(DivOp::FloorDiv, a, b);
}

PyResult<PyValue> py_mod(const PyValue& a, const PyValue& b) {
  return floor_divmod(DivOp::Mod, a, b);
}

PyResult<PyValue> py_bitand(const PyValue& a, const PyValue& b) {
  if (auto s = set_binary_op(a, b, '&')) return std::move(*s);
  const PyKind ka = a.kind(), kb = b.kind();
  // Must precede the machine-integer case, which also accepts two Bools but would return an Int.
  if (ka == PyKind::Bool && kb == PyKind::Bool) return PyValue::from_bool(a.as_bool() && b.as_bool());
  if (auto p = coerce_bigint_pair(a, b)) {
    BigInt r;
    // GMP's and treats negatives as infinite two's-complement strings.
    mpz_and(r.get_mpz_t(), p->first.get_mpz_t(), p->second.get_mpz_t());
    return value_from_bigint(std::move(r));
  }
  if (is_machine_int(ka) && is_machine_int(kb))
    return PyValue::from_int(machine_int(a) & machine_int(b));
  return unsupported_operand("&");
}

}  // namespace qv
