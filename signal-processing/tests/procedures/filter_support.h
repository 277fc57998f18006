#pragma once
// Shared helpers of the filter tests: argument values, a call of a body by
// pointer, and readers of its outputs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qv_engine/py/containers.h"
#include "qv_engine/py/value.h"
#include "signal_processing/procedures.h"

namespace filter_test {

using qv::PyKind;
using qv::PyResult;
using qv::PyValue;

inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue S(const char* s) { return qv::value_from_str(s); }
inline PyValue N() { return PyValue::none(); }
inline PyValue L(std::vector<PyValue> v) { return qv::list_from_vec(std::move(v)); }
inline PyValue Floats(const std::vector<double>& xs) {
  std::vector<PyValue> v;
  for (double x : xs) v.push_back(F(x));
  return L(std::move(v));
}

// Calls a body with the given arguments (consumed, as the dispatcher does).
inline PyResult<PyValue> call(sp::ProcBody body, std::vector<PyValue> args) {
  return body(sp::ProcArgs(args.data(), args.size()));
}

// "" when the call succeeded; else "Kind: message".
inline std::string failure(const PyResult<PyValue>& r) {
  if (r.ok()) return "";
  return std::string(qv::error_kind_name(r.error().kind)) + ": " + r.error().message;
}

inline std::vector<std::string> keys(const PyValue& dict) {
  std::vector<std::string> out;
  for (const qv::DictPair& p : dict.dict().pairs) out.emplace_back(p.first.str());
  return out;
}

inline PyValue get(const PyValue& dict, const char* key) {
  PyResult<PyValue> r = qv::py_getitem(dict, S(key));
  return r.ok() ? r.value() : PyValue();
}

inline double num(const PyValue& v) {
  if (v.is(PyKind::Int)) return static_cast<double>(v.as_int());
  return v.as_float();
}

inline std::vector<double> doubles(const PyValue& list) {
  std::vector<double> out;
  for (const PyValue& v : list.seq().items) out.push_back(num(v));
  return out;
}

// The items of a list as complex numbers (floats with imaginary part 0).
inline std::vector<std::complex<double>> complexes(const PyValue& list) {
  std::vector<std::complex<double>> out;
  for (const PyValue& v : list.seq().items)
    out.emplace_back(v.is(PyKind::Complex) ? std::complex<double>(v.re(), v.im())
                                           : std::complex<double>(num(v), 0.0));
  return out;
}

inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

inline void expect_exact(const std::vector<double>& got, const std::vector<double>& want,
                         const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(bits(got[i]), bits(want[i])) << what << "[" << i << "]: " << got[i] << " vs " << want[i];
}

inline void expect_float(const PyValue& v, double want, const std::string& what) {
  ASSERT_TRUE(v.is(PyKind::Float)) << what;
  EXPECT_EQ(bits(v.as_float()), bits(want)) << what << ": " << v.as_float() << " vs " << want;
}

inline void expect_near_rel(double got, double want, double rel, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), rel * std::fmax(std::fabs(want), 1e-300))
      << what << ": " << got << " vs " << want;
}

}  // namespace filter_test
