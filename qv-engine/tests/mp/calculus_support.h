#pragma once
// Function values for the calculus tests: a C++ callable behind a PyCallable,
// with a record of the arguments it was called with.
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/value.h"

namespace qv::calc_test {

class Lambda final : public PyCallable {
 public:
  using Fn = std::function<PyResult<PyValue>(std::span<const PyValue>)>;
  explicit Lambda(Fn fn) : fn_(std::move(fn)) {}
  PyResult<PyValue> call(std::span<const PyValue> args) override { return fn_(args); }

 private:
  Fn fn_;
};

inline PyValue fn_value(Lambda::Fn fn) { return function_value(std::make_unique<Lambda>(std::move(fn))); }

// Calls of a real function of one double: the arguments seen, in order.
struct CallLog {
  std::vector<double> args;
};

// A Function value that reads its argument as a double and returns the
// Float g(x); `log` (when given) records every argument.
inline PyValue real_fn(std::function<double(double)> g, std::shared_ptr<CallLog> log = nullptr) {
  return fn_value([g = std::move(g), log](std::span<const PyValue> args) -> PyResult<PyValue> {
    QV_TRY(double x, value_to_f64(args[0]));
    if (log) log->args.push_back(x);
    return PyValue::from_float(g(x));
  });
}

// Every test starts and ends at 53 bits.
class MpCalc : public ::testing::Test {
 protected:
  void SetUp() override { mp_restore_precision(53); }
  void TearDown() override { mp_restore_precision(53); }
};

inline void set_bits(uint64_t bits) {
  auto r = mp_set_precision("workprec", PyValue::from_int(static_cast<int64_t>(bits)));
  ASSERT_TRUE(r.ok());
}

inline double as_double(const PyResult<PyValue>& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().diagnostic());
  if (!r.ok()) return std::nan("");
  auto d = value_to_f64(r.value());
  return d.ok() ? d.value() : std::nan("");
}

}  // namespace qv::calc_test
