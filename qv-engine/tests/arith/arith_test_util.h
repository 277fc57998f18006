#pragma once
// Value builders and an exact result matcher for the operator tables.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/py/arith.h"
#include "qv_engine/py/value.h"

namespace qv::arith_test {

inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
inline PyValue S(const char* s) { return value_from_str(s); }
inline PyValue N() { return PyValue::none(); }
inline PyValue Big(const char* decimal) { return value_from_bigint(BigInt(decimal)); }
inline PyValue Pow2(unsigned long e, int sign = 1) {
  BigInt v;
  mpz_ui_pow_ui(v.get_mpz_t(), 2, e);
  if (sign < 0) v = -v;
  return value_from_bigint(std::move(v));
}
inline PyValue Fr(long n, long d) {
  Rational q(n, d);
  q.canonicalize();
  return value_from_ratio(std::move(q));
}
inline PyValue L(std::vector<PyValue> v) { return list_from_vec(std::move(v)); }
inline PyValue T(std::vector<PyValue> v) { return tuple_from_vec(std::move(v)); }
inline PyValue St(std::vector<PyValue> v) { return set_from_vec(std::move(v)); }
inline PyValue D() { return dict_from_pairs({}); }

// An expected outcome: a value, or an error kind with its message.
struct Outcome {
  std::variant<PyValue, PyError> v;
  Outcome(PyValue x) : v(std::move(x)) {}
  Outcome(PyError e) : v(std::move(e)) {}
};
inline PyError TypeErr(const std::string& op) {
  return PyError::type("unsupported operand for " + op);
}
inline PyError Beyond64() { return PyError::unsupported("an integer beyond 64 bits"); }
inline PyError ZeroDiv() { return PyError::zero_division(); }
inline PyError Ovf() { return PyError::overflow(); }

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

inline std::string hex(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::hex);
  return std::string(buf, r.ptr);
}

inline std::string describe(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Bool: return v.as_bool() ? "True" : "False";
    case PyKind::Int: return "Int " + std::to_string(v.as_int());
    case PyKind::BigInt: return "BigInt " + v.bigint().get_str();
    case PyKind::Float: return "Float " + hex(v.as_float());
    case PyKind::Complex: return "Complex (" + hex(v.re()) + ", " + hex(v.im()) + ")";
    case PyKind::Fraction: return "Fraction " + v.fraction().get_str();
    case PyKind::Str: return "Str '" + std::string(v.str()) + "'";
    default: return std::string("kind ") + type_name(v.kind()) + " #" +
                    std::to_string(static_cast<int>(v.kind()));
  }
}

inline ::testing::AssertionResult matches(const PyResult<PyValue>& got, const Outcome& want) {
  if (const PyValue* w = std::get_if<PyValue>(&want.v)) {
    if (!got.ok()) return ::testing::AssertionFailure() << "error " << got.error().diagnostic()
                                                        << ", want " << describe(*w);
    if (!same(got.value(), *w))
      return ::testing::AssertionFailure() << "got " << describe(got.value()) << ", want "
                                           << describe(*w);
    return ::testing::AssertionSuccess();
  }
  const PyError& e = std::get<PyError>(want.v);
  if (got.ok())
    return ::testing::AssertionFailure() << "got " << describe(got.value()) << ", want error "
                                         << e.diagnostic();
  if (!(got.error() == e))
    return ::testing::AssertionFailure() << "error " << got.error().diagnostic() << ", want "
                                         << e.diagnostic();
  return ::testing::AssertionSuccess();
}

using BinaryOp = PyResult<PyValue> (*)(const PyValue&, const PyValue&);

struct BinaryCase {
  const char* name;
  BinaryOp op;
  PyValue a, b;
  Outcome want;
};

inline void run_binary_table(const std::vector<BinaryCase>& cases) {
  for (const BinaryCase& c : cases) {
    EXPECT_TRUE(matches(c.op(c.a, c.b), c.want)) << c.name;
  }
}

}  // namespace qv::arith_test
