/*
 * Checks results of runtime calls against expected outcomes and prints both sides when they
 * differ. matches compares an error with an error or a value with a value, and builds its failure
 * text through show, which recurses into tuples. ulp_distance stands apart from that path: it
 * serves tests that accept a rounding error instead of an exact match.
 */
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

#include "qv_engine/runtime/value.h"
#include "support/value_match.h"

namespace qv::math_test {

using namespace test_support;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline PyValue Tup(std::vector<PyValue> v) { return tuple_from_vec(std::move(v)); }

inline PyError Domain() { return PyError::value("math domain error"); }

// Floats print in hexadecimal (%a), so two doubles that differ only in the last bit still look
// different in a failure message; the kind prefix separates Int 1 from Float 0x1p+0.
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
  // One NaN against a number gives the largest distance, so a tolerance check fails.
  if (std::isnan(a) || std::isnan(b))
    return (std::isnan(a) && std::isnan(b)) ? 0 : std::numeric_limits<uint64_t>::max();
  auto ordered = [](double x) {
    // Bit patterns of negative doubles run backwards as integers, so they are mirrored: -0.0
    // becomes -1 and the smallest negative subnormal becomes -2.
    const int64_t i = std::bit_cast<int64_t>(x);
    // Maps doubles onto integers monotonically; +0 and -0 are one apart.
    return i < 0 ? static_cast<int64_t>(std::numeric_limits<int64_t>::min()) - i - 1 : i;
  };
  const int64_t x = ordered(a), y = ordered(b);
  // Unsigned subtraction, because the gap from -inf to +inf does not fit in int64_t.
  return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
               : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

}  // namespace qv::math_test
