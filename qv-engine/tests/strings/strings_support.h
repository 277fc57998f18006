#pragma once
// Builders and checks shared by the container, string, method and sorting tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/runtime/value.h"

namespace qv::strtest {

inline PyValue S(std::string_view s) { return value_from_str(s); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }
inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue B(bool b) { return PyValue::from_bool(b); }
inline PyValue N() { return PyValue::none(); }
inline PyValue L(std::initializer_list<PyValue> xs) { return list_from_vec(std::vector<PyValue>(xs)); }
inline PyValue T(std::initializer_list<PyValue> xs) { return tuple_from_vec(std::vector<PyValue>(xs)); }
inline PyValue SetOf(std::initializer_list<PyValue> xs) { return set_from_vec(std::vector<PyValue>(xs)); }
inline PyValue D(std::initializer_list<DictPair> kv) { return dict_from_pairs(std::vector<DictPair>(kv)); }
inline PyValue Big(const char* decimal) { return value_from_bigint(BigInt(decimal)); }

// The repr of a result, or "!Kind message" for an error, so that one
// expected text covers both outcomes.
template <class T>
std::string show(const PyResult<T>& r) {
  if (!r.ok()) {
    std::string out = std::string("!") + error_kind_name(r.error().kind);
    if (!r.error().message.empty()) out += " " + r.error().message;
    return out;
  }
  if constexpr (std::is_same_v<T, PyValue>) {
    return repr_value(r.value());
  } else if constexpr (std::is_same_v<T, bool>) {
    return r.value() ? "True" : "False";
  } else {
    return "ok";
  }
}

inline PyResult<PyValue> call(const PyValue& recv, std::string_view name, std::vector<PyValue> args = {}) {
  return py_call_method(recv, name, args);
}

}  // namespace qv::strtest
