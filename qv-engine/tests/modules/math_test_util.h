#pragma once
// Value builders, an exact outcome matcher and ulp distance for the math and
// cmath tests.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/py/value.h"

namespace qv::math_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
inline PyValue Tup(std::vector<PyValue> v) { return tuple_from_vec(std::move(v)); }

inline PyError Domain() { return PyError::value("math domain error"); }
inline PyError Ovf() { return PyError::overflow(); }

// A value, or an error with its kind and message.
struct Outcome {
  std::variant<PyValue, PyError> v;
  Outcome(PyValue x) : v(std::move(x)) {}
  Outcome(PyError e) : v(std::move(e)) {}
};

inline bool same_double(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Same kind and payload; floats bit for bit (any NaN matches any NaN).
inline bool same(const PyValue& a, const PyValue& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case PyKind::Bool: return a.as_bool() == b.as_bool();
    case PyKind::Int: return a.as_int() == b.as_int();
    case PyKind::BigInt: return a.bigint() == b.bigint();
    case PyKind::Float: return same_double(a.as_float(), b.as_float());
    case PyKind::Complex: return same_double(a.re(), b.re()) && same_double(a.im(), b.im());
    case PyKind::Tuple: {
      const auto& x = a.tuple().items;
      const auto& y = b.tuple().items;
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!same(x[i], y[i])) return false;
      return true;
    }
    default: return false;
  }
}

inline std::string show(const PyValue& v) {
  char buf[128];
  switch (v.kind()) {
    case PyKind::Bool: return v.as_bool() ? "True" : "False";
    case PyKind::Int: return "Int " + std::to_string(v.as_int());
    case PyKind::BigInt: return "BigInt " + v.bigint().get_str();
    case PyKind::Float: std::snprintf(buf, sizeof buf, "Float %a", v.as_float()); return buf;
    case PyKind::Complex: std::snprintf(buf, sizeof buf, "Complex (%a, %a)", v.re(), v.im()); return buf;
    case PyKind::Tuple: {
      std::string s = "Tuple(";
      for (const auto& x : v.tuple().items) s += show(x) + ", ";
      return s + ")";
    }
    default: return std::string("kind ") + type_name(v.kind());
  }
}

inline std::string show(const PyResult<PyValue>& r) {
  if (r.ok()) return show(r.value());
  return r.error().diagnostic();
}

inline ::testing::AssertionResult matches(const PyResult<PyValue>& got, const Outcome& want) {
  if (const auto* e = std::get_if<PyError>(&want.v)) {
    if (!got.ok() && got.error() == *e) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got) << ", want " << e->diagnostic();
  }
  const PyValue& w = std::get<PyValue>(want.v);
  if (got.ok() && same(got.value(), w)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << show(got) << ", want " << show(w);
}

// Distance in units in the last place between two doubles (0 for equal
// values, both NaN, or +0/-0 only when `zero_sign_matters` is false).
inline uint64_t ulp_distance(double a, double b) {
  if (std::isnan(a) || std::isnan(b))
    return (std::isnan(a) && std::isnan(b)) ? 0 : std::numeric_limits<uint64_t>::max();
  auto ordered = [](double x) {
    const int64_t i = std::bit_cast<int64_t>(x);
    // Maps doubles onto integers monotonically; +0 and -0 are one apart.
    return i < 0 ? static_cast<int64_t>(std::numeric_limits<int64_t>::min()) - i - 1 : i;
  };
  const int64_t x = ordered(a), y = ordered(b);
  return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
               : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

}  // namespace qv::math_test
