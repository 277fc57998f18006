#pragma once
// Helpers of the regex tests: values in, results shown as text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/modules/re/re.h"
#include "qv_engine/runtime/text.h"

namespace qv::regex_test {

// The repr of a value, or "Kind: message" of an error.
inline std::string show(const PyResult<PyValue>& r) {
  if (r.ok()) return repr_value(r.value());
  std::string out = error_kind_name(r.error().kind);
  if (!r.error().message.empty()) out += ": " + r.error().message;
  return out;
}

inline PyValue S(std::string_view s) { return value_from_str(s); }
inline PyValue I(int64_t i) { return PyValue::from_int(i); }

inline PyValue compiled(std::string_view pattern) {
  auto r = re_compile(pattern);
  if (!r.ok()) ADD_FAILURE() << pattern << ": " << r.error().message;
  return r.ok() ? std::move(r).value() : PyValue::none();
}

// pattern.method(*args) through the Pattern entry.
inline PyResult<PyValue> call(std::string_view pattern, std::string_view method,
                              const std::vector<PyValue>& args) {
  return pattern_call_method(compiled(pattern), method, args);
}

// A Function value over a C++ callable.
class FnCallable : public PyCallable {
 public:
  explicit FnCallable(std::function<PyResult<PyValue>(std::span<const PyValue>)> f) : f_(std::move(f)) {}
  PyResult<PyValue> call(std::span<const PyValue> args) override { return f_(args); }

 private:
  std::function<PyResult<PyValue>(std::span<const PyValue>)> f_;
};
inline PyValue fn(std::function<PyResult<PyValue>(std::span<const PyValue>)> f) {
  return function_value(std::make_unique<FnCallable>(std::move(f)));
}

}  // namespace qv::regex_test
