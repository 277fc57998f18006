#pragma once
// Shared helpers of the filter tests: argument values, a call of a body by
// pointer, and readers of its outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/value.h"
#include "support/body_call.h"

namespace filter_test {

using namespace sp_test;

// A number as a double (Ints converted).
inline double num(const PyValue& v) {
  if (v.is(PyKind::Int)) return static_cast<double>(v.as_int());
  return v.as_float();
}

// The items of a list as complex numbers (floats with imaginary part 0).
inline std::vector<std::complex<double>> complexes(const PyValue& list) {
  std::vector<std::complex<double>> out;
  for (const PyValue& v : list.seq().items)
    out.emplace_back(v.is(PyKind::Complex) ? std::complex<double>(v.re(), v.im())
                                           : std::complex<double>(num(v), 0.0));
  return out;
}

inline void expect_near_rel(double got, double want, double rel, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), rel * std::fmax(std::fabs(want), 1e-300))
      << what << ": " << got << " vs " << want;
}

// What the roots of z^2 + a1 z + a2 are, by the exact sign of a1^2 - 4 a2
// on the doubles given: "complex" (a conjugate pair), "real" or "double".
inline std::string quadratic_root_kind(double a1, double a2) {
  const qv::Rational r1(a1);
  const qv::Rational r2(a2);
  const int s = sgn(qv::Rational(r1 * r1 - 4 * r2));
  return s < 0 ? "complex" : s > 0 ? "real" : "double";
}

}  // namespace filter_test
