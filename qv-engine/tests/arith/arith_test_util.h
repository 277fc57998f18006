/*
 * Runs tables of operator calls and checks each outcome against an expected value or error. A
 * table row pairs a function pointer with two operands and an Outcome; run_binary_table makes the
 * call and hands the result to matches, which takes the value or the error branch by what the
 * Outcome holds. The text helpers feed the failure messages and have no part in the verdict.
 */
#pragma once
// Value builders and an exact result matcher for the operator tables.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/value.h"
#include "support/value_match.h"

namespace qv::arith_test {

using namespace test_support;

// The machine Int bounds and the special doubles of the tables.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

inline PyValue N() { return PyValue::none(); }
inline PyValue Pow2(unsigned long e, int sign = 1) { return PowInt(2, e, sign); }
inline PyValue D() { return dict_from_pairs({}); }

inline PyError TypeErr(const std::string& op) {
  return PyError::type("unsupported operand for " + op);
}
inline PyError Beyond64() { return PyError::unsupported("an integer beyond 64 bits"); }
inline PyError ZeroDiv() { return PyError::zero_division(); }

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
    // Containers land here and show their kind but not their items.
    default: return std::string("kind ") + type_name(v.kind()) + " #" +
                    std::to_string(static_cast<int>(v.kind()));
  }
}

// The result must be known to be ok before value() is read, and known to have failed before
// error() is read, so both branches test ok() first.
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

// EXPECT rather than ASSERT lets the rows after a failing one still run.
inline void run_binary_table(const std::vector<BinaryCase>& cases) {
  for (const BinaryCase& c : cases) {
    EXPECT_TRUE(matches(c.op(c.a, c.b), c.want)) << c.name;
  }
}

}  // namespace qv::arith_test
