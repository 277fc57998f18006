#pragma once
// Small helpers shared by the sampling, decibel, link, line, noise and radar
// bodies: literals as runtime values, taking over the arguments, and the
// result dict.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/py/value.h"
#include "signal_processing/procedures.h"

namespace sp::basic {

using qv::PyError;
using qv::PyResult;
using qv::PyValue;

// pi as the runtime's math.pi.
inline constexpr double kPi = 3.141592653589793;

// A float literal and an int literal as runtime values.
inline PyValue F(double x) { return PyValue::from_float(x); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }

// Moves the N arguments out of the caller's span, so the body owns them and
// releases them when it returns, whatever the outcome. A count other than N
// is a dispatcher fault, answered with a Type error (an internal error).
template <size_t N>
PyResult<std::array<PyValue, N>> take_args(ProcArgs args, std::string_view key) {
  if (args.size() != N) {
    std::string m(key);
    m += "() takes ";
    m += std::to_string(N);
    m += N == 1 ? " argument" : " arguments";
    for (PyValue& a : args) a = PyValue();
    return PyError::type(std::move(m));
  }
  std::array<PyValue, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = std::move(args[i]);
  return out;
}

// One output of a result dict.
inline qv::DictPair out(std::string_view key, PyValue value) {
  return {qv::value_from_str(key), std::move(value)};
}

// The result dict from its outputs, in the order given.
template <class... P>
PyValue result_dict(P&&... pairs) {
  std::vector<qv::DictPair> v;
  v.reserve(sizeof...(P));
  (v.push_back(std::forward<P>(pairs)), ...);
  return qv::dict_from_pairs(std::move(v));
}

}  // namespace sp::basic
