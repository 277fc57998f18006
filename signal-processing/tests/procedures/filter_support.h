#pragma once
// Shared helpers of the filter tests: argument values, a call of a body by
// pointer, and readers of its outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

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

}  // namespace filter_test
