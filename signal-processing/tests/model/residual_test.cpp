/*
 * Checks how far apart two runs of the same computation are judged to be: value_residual compares
 * two values, and result_residual compares two dicts of named outputs. Small builders (F, I, C, S,
 * L, T, D) make the runtime values, tables pair them with the residual they must give, and
 * as_double unwraps the result. A residual of 0 means agreement, a finite number is a relative
 * difference, and infinity marks values that cannot agree. The later tests cover the error paths,
 * which share the work budget, and the constants as read from two threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/text.h"
#include "registration/constants.h"
#include "registration/residual.h"

namespace residual_test {
namespace {

using qv::PyResult;
using qv::PyValue;

// Serves two roles in the tables: an input value, and the expected residual for a disagreement
// that no finite number measures.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

PyValue F(double x) { return PyValue::from_float(x); }
PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue C(double re, double im) { return PyValue::from_complex(re, im); }
PyValue S(const char* s) { return qv::value_from_str(s); }
PyValue L(std::vector<PyValue> v) { return qv::list_from_vec(std::move(v)); }
PyValue T(std::vector<PyValue> v) { return qv::tuple_from_vec(std::move(v)); }
// Keys are plain C strings turned into runtime strings here; the entries come by value so that
// their values can be moved into the pairs.
PyValue D(std::vector<std::pair<const char*, PyValue>> entries) {
  std::vector<qv::DictPair> pairs;
  for (auto& [k, v] : entries) pairs.emplace_back(S(k), std::move(v));
  return qv::dict_from_pairs(std::move(pairs));
}

// EXPECT_TRUE does not stop the test, so a failed result returns -1.0, a residual that no table
// expects, and value() is not touched.
double as_double(const PyResult<PyValue>& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  if (!r.ok()) return -1.0;
  EXPECT_TRUE(r.value().is(qv::PyKind::Float));
  return r.value().as_float();
}

struct Case {
  const char* name;
  PyValue a, b;
  double expect;  // NaN: expect NaN
};

void check_element_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    double got = as_double(sp::value_residual(c.a, c.b));
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(c.expect)) {
      EXPECT_TRUE(std::isnan(got)) << c.name;
    } else {
      // Exact equality also works for infinity, where a tolerance check would subtract inf from
      // inf and get NaN.
      EXPECT_EQ(got, c.expect) << c.name;
    }
  }
}

TEST(ModelResidual, ElementResiduals) {
  // 400 nines is far above the largest double (about 1.8e308), so this integer has no float
  // reading and is expected to disagree even with itself.
  PyValue big_digits = [] {
    qv::BigInt b;
    b = std::string(400, '9');
    return qv::value_from_bigint(b);
  }();
  // The finite expectations are the difference over the larger magnitude: 1 and 1.5 give 0.5 / 1.5
  // = 0.333..., 1 and -1 give 2 / 1 = 2. Lists give the largest residual of their items, here 0.2
  // from 4 and 5. Equal dicts and sets still give infinity, because value_residual takes neither
  // as an element.
  check_element_cases({
      {"2 and 2.0", I(2), F(2.0), 0.0},
      {"True and 1", PyValue::from_bool(true), I(1), 0.0},
      {"1 and 1.5", I(1), F(1.5), 0.3333333333333333},
      {"1 and -1", I(1), I(-1), 2.0},
      {"0 and 1e-300", I(0), F(1e-300), 1.0},
      {"0.0 and -0.0", F(0.0), F(-0.0), 0.0},
      {"complex lists", L({C(1, 2), I(4)}), L({C(1, 2), I(5)}), 0.2},
      {"nested lengths", L({L({I(1), I(2)}), L({I(3)})}), L({L({I(1), I(2)}), L({I(3), I(4)})}), kInf},
      {"list and tuple", L({I(1), F(2.5)}), T({I(1), F(2.5)}), 0.0},
      {"empty lists", L({}), L({}), 0.0},
      {"empty and [0]", L({}), L({I(0)}), kInf},
      {"list and number", L({I(1)}), I(1), kInf},
      {"NaN twice", F(kNan), F(kNan), kInf},
      {"inf twice", F(kInf), F(kInf), 0.0},
      {"-inf twice", F(-kInf), F(-kInf), 0.0},
      {"equal texts", S("stable"), S("stable"), 0.0},
      {"different texts", S("stable"), S("unstable"), kInf},
      {"text and number", S("1"), I(1), kInf},
      {"None twice", PyValue::none(), PyValue::none(), 0.0},
      {"None and 0", PyValue::none(), I(0), kInf},
      {"equal dicts", D({{"a", I(1)}}), D({{"a", I(1)}}), kInf},
      {"equal sets", qv::set_from_vec({I(1)}), qv::set_from_vec({I(1)}), kInf},
      {"huge BigInt twice (no float reading)", big_digits, big_digits, kInf},
      {"huge BigInt and 1", big_digits, I(1), kInf},
  });
}

// An infinite value against a finite one, or against the opposite infinity,
// is a disagreement, however the relative difference would come out.
TEST(ModelResidual, InfiniteAgainstOtherIsADisagreement) {
  // The plain formula would give inf / inf = NaN for inf against 5, and a NaN can slip through a
  // comparison with a tolerance, so these pairs must give infinity outright.
  check_element_cases({
      {"inf and finite", F(kInf), F(5.0), kInf},
      {"finite and inf", F(5.0), F(kInf), kInf},
      {"inf and -inf", F(kInf), F(-kInf), kInf},
      {"complex inf parts", C(kInf, 0), C(1, 0), kInf},
      {"inf inside a list", L({F(1.0), F(kInf)}), L({F(1.0), F(2.0)}), kInf},
      {"inf first in a list", L({F(kInf), F(1.0)}), L({F(3.0), F(1.0)}), kInf},
  });
  // A matched load's infinite return loss agrees with itself.
  EXPECT_EQ(as_double(sp::result_residual(D({{"return_loss_db", F(kInf)}, {"vswr", F(1.0)}}),
                                          D({{"return_loss_db", F(kInf)}, {"vswr", F(1.0)}}))),
            0.0);
  EXPECT_EQ(as_double(sp::result_residual(D({{"rl", F(kInf)}, {"g", F(1.0)}}),
                                          D({{"rl", F(20.0)}, {"g", F(1.0)}}))),
            kInf);
}

// Every element of a list counts: whatever stands first, a disagreement
// later in the list is seen.
TEST(ModelResidual, EveryListElementCounts) {
  // In "largest wins" the items give 0.333..., 2 and 0.2, so the middle one decides; neither the
  // first nor the last may stand for the list.
  check_element_cases({
      {"NaN first then difference", L({F(kNan), F(1.0)}), L({F(kNan), F(2.0)}), kInf},
      {"difference then equal", L({F(1.0), F(2.0)}), L({F(1.5), F(2.0)}), 0.3333333333333333},
      {"equal then difference", L({F(2.0), F(1.0)}), L({F(2.0), F(1.5)}), 0.3333333333333333},
      {"largest wins", L({F(1.0), F(1.0), F(4.0)}), L({F(1.5), F(-1.0), F(5.0)}), 2.0},
  });
}

TEST(ModelResidual, ResultResiduals) {
  struct DictCase {
    const char* name;
    PyValue first, rerun;
    double expect;
  };
  // Outputs are matched by key, not by position, and both dicts must hold the same keys. The
  // largest residual is the result's: 1 to 1.5 gives 0.333... and 1 to -1 gives 2, so 2.0 is
  // expected.
  const std::vector<DictCase> cases = {
      {"identical", D({{"a", F(1.0)}, {"b", S("x")}, {"c", PyValue::none()}, {"d", L({I(1), T({F(2.0)})})}}),
       D({{"a", F(1.0)}, {"b", S("x")}, {"c", PyValue::none()}, {"d", L({I(1), T({F(2.0)})})}}), 0.0},
      {"empty re-run of empty", D({}), D({}), 0.0},
      {"largest output", D({{"a", F(1.0)}, {"b", F(1.0)}}), D({{"a", F(1.5)}, {"b", F(-1.0)}}), 2.0},
      {"extra key in the re-run", D({{"a", F(1.0)}}), D({{"a", F(1.0)}, {"z", F(1.0)}}), kInf},
      {"key missing from the re-run", D({{"a", F(1.0)}, {"b", F(2.0)}}), D({{"a", F(1.0)}}), kInf},
      {"empty re-run of a result", D({{"a", F(1.0)}}), D({}), kInf},
      {"reordered keys", D({{"a", F(1.0)}, {"b", F(2.0)}}), D({{"b", F(2.0)}, {"a", F(1.0)}}), 0.0},
      {"NaN output", D({{"a", F(kNan)}}), D({{"a", F(kNan)}}), kInf},
  };
  for (const DictCase& c : cases)
    EXPECT_EQ(as_double(sp::result_residual(c.first, c.rerun)), c.expect) << c.name;
}

TEST(ModelResidual, Errors) {
  // A re-run that is not a dict is an error, not an infinite residual.
  PyResult<PyValue> not_dict = sp::result_residual(D({}), L({}));
  ASSERT_FALSE(not_dict.ok());
  EXPECT_EQ(not_dict.error().kind, qv::PyErrorKind::Unsupported);

  // A spent work budget ends the comparison with its error.
  qv::WorkBudget& b = qv::work_budget();
  // Setting the limit to the work already counted leaves no room for the comparison.
  b.limit = b.count;
  PyResult<PyValue> r = sp::result_residual(D({{"a", F(1.0)}}), D({{"a", F(2.0)}}));
  // Restored before the assertions: a failing ASSERT leaves the test at once, and the spent limit
  // would then carry over to later work on this budget.
  b.limit = std::numeric_limits<uint64_t>::max();
  b.limit_reached = false;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), qv::PyError::work_limit());
}

// A list that holds itself ends with an error, not a deep recursion.
TEST(ModelResidual, SelfContainingListIsBounded) {
  PyValue a = L({});
  // The pushed copy refers to the same list, so the list becomes its own item and descending into
  // it would have no end.
  a.seq().items.push_back(a);
  PyResult<PyValue> r = sp::value_residual(a, a);
  // EXPECT rather than ASSERT, so that the clear below runs even when this fails.
  EXPECT_FALSE(r.ok());
  a.seq().items.clear();  // break the cycle
}

TEST(ModelConstants, ValuesOnEveryThread) {
  auto check = [] {
    struct C {
      PyResult<PyValue> (*get)();
      double value;
    };
    // Inside this lambda C is the local struct, which hides the builder of complex values.
    const C cs[] = {{sp::const_speed_of_light, 299792458.0}, {sp::const_eps0, 8.8541878188e-12},
                    {sp::const_mu0, 1.25663706127e-06},      {sp::const_t0, 290.0},
                    {sp::const_inv_sqrt2, 0.7071067811865476}, {sp::const_inf, kInf}};
    for (const C& c : cs) {
      // Each constant is read twice, so a value that is right only on the first call is caught.
      for (int i = 0; i < 2; ++i) {
        PyResult<PyValue> r = c.get();
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.value().is(qv::PyKind::Float));
        EXPECT_EQ(r.value().as_float(), c.value);
      }
    }
  };
  check();
  // The same check runs on a second thread after the first has read every constant, so one that
  // was ready only on the first thread would fail here.
  std::thread t(check);
  t.join();
}

}  // namespace
}  // namespace residual_test
