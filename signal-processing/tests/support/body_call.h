#pragma once
// Calling procedure bodies from tests: argument builders, a call by pointer,
// readers of the result dict and bit-exact comparisons of its numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/result.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"

namespace sp_test {

using qv::PyErrorKind;
using qv::PyKind;
using qv::PyResult;
using qv::PyValue;

inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
inline PyValue S(const char* s) { return qv::value_from_str(s); }
inline PyValue N() { return PyValue::none(); }
inline PyValue L(std::vector<PyValue> v) { return qv::list_from_vec(std::move(v)); }
inline PyValue LF(std::vector<double> v) { return qv::list_from_floats(v); }
inline PyValue Floats(const std::vector<double>& xs) {
  std::vector<PyValue> v;
  for (double x : xs) v.push_back(F(x));
  return L(std::move(v));
}

// Calls a body with the given arguments (consumed, as the dispatcher does).
inline PyResult<PyValue> call(sp::ProcBody body, std::vector<PyValue> args) {
  return body(sp::ProcArgs(args.data(), args.size()));
}

// Calls the body found for key with copies of args (the body takes them
// over); Other "no body for <key>" when there is none.
inline PyResult<PyValue> call_copies(sp::ProcBody body, std::string_view key,
                                     const std::vector<PyValue>& args) {
  if (body == nullptr) return qv::PyError::other("no body for " + std::string(key));
  std::vector<PyValue> owned;
  owned.reserve(args.size());
  for (const PyValue& a : args) owned.push_back(qv::value_clone(a));
  return body(owned);
}

// "Kind: message" of a failed call (just "Kind" without a message), "" for a
// success.
inline std::string failure(const PyResult<PyValue>& r) {
  if (r.ok()) return "";
  std::string s = qv::error_kind_name(r.error().kind);
  if (!r.error().message.empty()) s += ": " + r.error().message;
  return s;
}

// The keys of a result dict, in order.
inline std::vector<std::string> keys_of(const PyValue& dict) {
  std::vector<std::string> out;
  for (const qv::DictPair& p : dict.dict().pairs) out.emplace_back(p.first.str());
  return out;
}

// One output of a result dict (None when absent).
inline PyValue get(const PyValue& dict, const char* key) {
  PyResult<PyValue> r = qv::py_getitem(dict, S(key));
  return r.ok() ? r.value() : PyValue();
}

// A List or Tuple of numbers as doubles (Ints converted).
inline std::vector<double> doubles(const PyValue& list) {
  std::vector<double> out;
  const std::vector<PyValue>& items = list.is(PyKind::Tuple) ? list.tuple().items : list.seq().items;
  for (const PyValue& v : items)
    out.push_back(v.is(PyKind::Int) ? static_cast<double>(v.as_int()) : v.as_float());
  return out;
}

// The bits of a double, so that -0.0 and 0.0 differ.
inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Exact equality of lists of doubles, signed zeros included.
inline void expect_exact(const std::vector<double>& got, const std::vector<double>& want,
                         const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(bits(got[i]), bits(want[i])) << what << "[" << i << "]: " << got[i] << " vs " << want[i];
}

// A Float output compared bit for bit.
inline void expect_float(const PyValue& v, double want, const std::string& what) {
  ASSERT_TRUE(v.is(PyKind::Float)) << what;
  EXPECT_EQ(bits(v.as_float()), bits(want)) << what << ": " << v.as_float() << " vs " << want;
}

}  // namespace sp_test
