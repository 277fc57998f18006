// The plain-number paths of the number-list validator and of the re-run
// residual against their general paths: the same result or message bit for
// bit, the same work steps, and the same outcome under budgets that run out
// part-way.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/text.h"
#include "registration/residual.h"
#include "registration/validators.h"

namespace vector_paths_model_test {
namespace {

using qv::PyResult;
using qv::PyValue;

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

PyValue F(double x) { return PyValue::from_float(x); }
PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue L(std::vector<PyValue> v) { return qv::list_from_vec(std::move(v)); }
PyValue T(std::vector<PyValue> v) { return qv::tuple_from_vec(std::move(v)); }

// The outcome of one run as text (kind and bits of a Float, the items of a
// List), its steps and whether the budget stopped it.
struct Run {
  std::string outcome;
  uint64_t steps = 0;
  bool limit_reached = false;
  bool operator==(const Run&) const = default;
};

std::string describe(const PyValue& v) {
  if (v.is(qv::PyKind::Float)) return "float " + std::to_string(std::bit_cast<uint64_t>(v.as_float()));
  if (v.is(qv::PyKind::List)) {
    std::string s = "[";
    for (const PyValue& item : v.seq().items) s += describe(item) + ",";
    return s + "]";
  }
  return std::string(qv::type_name(v.kind()));
}

Run run(const std::function<PyResult<PyValue>()>& f, bool general, std::optional<uint64_t> allowance) {
  std::optional<sp::plain::GeneralPathsOnly> guard;
  if (general) guard.emplace();
  qv::WorkBudget& w = qv::work_budget();
  const uint64_t before = w.count;
  if (allowance) {
    w.limit = before + *allowance;
    w.limit_reached = false;
  }
  PyResult<PyValue> r = f();
  Run out;
  out.outcome = r.ok() ? describe(r.value())
                       : std::string(qv::error_kind_name(r.error().kind)) + ": " + r.error().message;
  out.steps = w.count - before;
  out.limit_reached = w.limit_reached;
  w.limit = std::numeric_limits<uint64_t>::max();
  w.limit_reached = false;
  return out;
}

void expect_same_paths(const std::string& name, const std::function<PyResult<PyValue>()>& f) {
  const Run general = run(f, true, std::nullopt);
  ASSERT_EQ(run(f, false, std::nullopt), general) << name << ": " << general.outcome;
  for (uint64_t allowance = 0; allowance <= general.steps + 1; ++allowance) {
    ASSERT_EQ(run(f, false, allowance), run(f, true, allowance)) << name << " with " << allowance << " steps";
    // Long runs: a spread of stopping points is enough.
    if (general.steps > 40 && allowance > 8) allowance += general.steps / 9;
  }
}

TEST(VectorPathsValidator, NumberListsMatchGeneralPath) {
  const PyValue big = qv::value_from_bigint(qv::BigInt("100000000000000000000000"));
  const std::vector<std::pair<std::string, PyValue>> lists = {
      {"floats", L({F(1.5), F(-0.0), F(2e300)})},
      {"ints and floats", L({I(1), F(2.5), I(-9007199254740993)})},
      {"tuple", T({I(3), F(0.25)})},
      {"empty", L({})},
      {"one", L({F(7.0)})},
      {"too many", L({F(1), F(2), F(3), F(4), F(5), F(6)})},
      {"infinity", L({F(1.0), F(kInf)})},
      {"nan", L({F(kNan)})},
      {"bool", L({F(1.0), PyValue::from_bool(true)})},
      {"big integer", L({F(1.0), big})},
      {"text", L({F(1.0), qv::value_from_str("2")})},
      {"not a list", F(1.0)},
  };
  for (const auto& [name, list] : lists) {
    expect_same_paths("require_number_list " + name,
                      [&list] { return sp::require_number_list(list, "signal x", 1, 5); });
    expect_same_paths("require_number_list_to_read " + name,
                      [&list] { return sp::require_number_list_to_read(list, "signal x", 1, 5); });
    // Same outcome as the list a body may change.
    PyResult<PyValue> copy = sp::require_number_list(list, "signal x", 1, 5);
    PyResult<PyValue> read = sp::require_number_list_to_read(list, "signal x", 1, 5);
    ASSERT_EQ(copy.ok(), read.ok()) << name;
    EXPECT_EQ(copy.ok() ? describe(copy.value()) : copy.error().message,
              read.ok() ? describe(read.value()) : read.error().message)
        << name;
  }
}

// A List of Floats that nothing else holds is handed back as the validated
// list; a shared one is copied, so that the caller's list never changes.
TEST(VectorPathsValidator, OnlyAnUnsharedListIsTakenOver) {
  PyValue fresh = L({F(1.0), F(2.5)});
  const qv::BoxBase* fresh_box = fresh.box();
  PyResult<PyValue> taken = sp::require_number_list(std::move(fresh), "x", 1, 5);
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(taken.value().box(), fresh_box);
  EXPECT_EQ(describe(taken.value()), describe(L({F(1.0), F(2.5)})));

  const PyValue shared = L({F(1.0), F(2.5)});
  PyResult<PyValue> copied = sp::require_number_list(shared, "x", 1, 5);
  ASSERT_TRUE(copied.ok());
  EXPECT_NE(copied.value().box(), shared.box());
  EXPECT_EQ(describe(copied.value()), describe(shared));

  // For a body that only reads, the shared List of Floats itself; a list
  // with an Int still comes back as a new List of Floats.
  PyResult<PyValue> read = sp::require_number_list_to_read(shared, "x", 1, 5);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().box(), shared.box());
  const PyValue with_int = L({I(1), F(2.5)});
  PyResult<PyValue> converted = sp::require_number_list_to_read(with_int, "x", 1, 5);
  ASSERT_TRUE(converted.ok());
  EXPECT_NE(converted.value().box(), with_int.box());
  EXPECT_EQ(describe(converted.value()), describe(L({F(1.0), F(2.5)})));
}

TEST(VectorPathsResidual, SequencesMatchGeneralPath) {
  const std::vector<std::tuple<std::string, PyValue, PyValue>> pairs = {
      {"equal", L({F(1.0), F(-2.5), I(3)}), L({F(1.0), F(-2.5), I(3)})},
      {"signed zeros", L({F(0.0), F(-0.0)}), L({F(-0.0), F(0.0)})},
      {"one differs", L({F(1.0), F(2.0), F(3.0)}), L({F(1.0), F(2.0000000000000004), F(3.0)})},
      {"several differ", L({F(1.0), F(-1.0), F(1e-300), F(0.0)}), L({F(1.5), F(1.0), F(0.0), F(1e-300)})},
      {"int against float", L({I(2), I(3)}), L({F(2.0), F(3.5)})},
      {"nan in both", L({F(kNan), F(1.0)}), L({F(kNan), F(1.0)})},
      {"infinity against finite", L({F(1.0), F(kInf)}), L({F(1.0), F(5.0)})},
      {"opposite infinities", L({F(-kInf)}), L({F(kInf)})},
      {"overflowing difference", L({F(1.7e308)}), L({F(-1.7e308)})},
      {"empty", L({}), L({})},
      {"lengths differ", L({F(1.0)}), L({F(1.0), F(2.0)})},
      {"tuple and list", T({F(1.0), F(2.0)}), L({F(1.0), F(2.5)})},
      {"mixed kinds", L({F(1.0), qv::value_from_str("a")}), L({F(1.0), qv::value_from_str("a")})},
      {"nested", L({L({F(1.0)}), F(2.0)}), L({L({F(1.5)}), F(2.0)})},
  };
  for (const auto& [name, a, b] : pairs)
    expect_same_paths("value_residual " + name, [&a, &b] { return sp::value_residual(a, b); });
}

}  // namespace
}  // namespace vector_paths_model_test
