#pragma once
// Value builders, the expected outcome of a call, and an exact comparison of
// runtime values for table-driven tests.
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/value.h"

namespace qv::test_support {

inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
inline PyValue S(const char* s) { return value_from_str(s); }
inline PyValue Big(const char* decimal) { return value_from_bigint(BigInt(decimal)); }
inline PyValue Fr(long n, long d) {
  Rational q(n, d);
  q.canonicalize();
  return value_from_ratio(std::move(q));
}
// base ** exp, with a sign.
inline PyValue PowInt(unsigned long base, unsigned long exp, int sign = 1) {
  BigInt v;
  mpz_ui_pow_ui(v.get_mpz_t(), base, exp);
  if (sign < 0) v = -v;
  return value_from_bigint(std::move(v));
}
inline PyValue L(std::vector<PyValue> v) { return list_from_vec(std::move(v)); }
inline PyValue T(std::vector<PyValue> v) { return tuple_from_vec(std::move(v)); }
inline PyValue St(std::vector<PyValue> v) { return set_from_vec(std::move(v)); }

// 2 ** k as a BigInt, and a BigInt as a value.
inline BigInt pow2(unsigned k) {
  BigInt r;
  mpz_ui_pow_ui(r.get_mpz_t(), 2, k);
  return r;
}
inline PyValue big(BigInt v) { return value_from_bigint(std::move(v)); }

// An Mpf of the given precision holding the decimal text (rounded to nearest).
inline PyValue mpf(const char* text, mpfr_prec_t prec) {
  BigFloat f(prec);
  mpfr_set_str(f.get(), text, 10, MPFR_RNDN);
  return value_from_bigfloat_box(std::move(f));
}

inline PyError Ovf() { return PyError::overflow(); }

// An expected outcome: a value, or an error kind with its message.
struct Outcome {
  std::variant<PyValue, PyError> v;
  Outcome(PyValue x) : v(std::move(x)) {}
  Outcome(PyError e) : v(std::move(e)) {}
};

inline bool same_double(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Same kind and same payload; floats bit for bit (any NaN matches any NaN).
inline bool same(const PyValue& a, const PyValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case PyKind::None: return true;
    case PyKind::Bool: return a.as_bool() == b.as_bool();
    case PyKind::Int: return a.as_int() == b.as_int();
    case PyKind::BigInt: return a.bigint() == b.bigint();
    case PyKind::Float: return same_double(a.as_float(), b.as_float());
    case PyKind::Complex: return same_double(a.re(), b.re()) && same_double(a.im(), b.im());
    case PyKind::Fraction: return a.fraction() == b.fraction();
    case PyKind::Str: return a.str() == b.str();
    case PyKind::List:
    case PyKind::Set:
    case PyKind::Tuple: {
      const auto& x = a.is(PyKind::Tuple) ? a.tuple().items : a.seq().items;
      const auto& y = b.is(PyKind::Tuple) ? b.tuple().items : b.seq().items;
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!same(x[i], y[i])) return false;
      return true;
    }
    default: return false;
  }
}

}  // namespace qv::test_support
