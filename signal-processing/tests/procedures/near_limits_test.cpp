// Answers at the edges of the doubles, through solve, against exact
// arithmetic, SymPy and mpmath (fixture made by
// tools/oracle/near_limits/generate.py):
// - stability verdicts of denominators whose poles lie on the unit circle or
//   a few units of rounding inside or outside it, where the computed radius
//   may round to the other side of 1: the verdict is where the poles lie,
//   in poles_zeros and second_order_poles alike;
// - difference filters whose outputs grow from tiny inputs towards the
//   largest doubles (the samples are lifted for the products' sake, which
//   must not push an output that fits past the doubles, nor an output whose
//   terms cancel far below their own size lose its digits there), with
//   ordinary filters as controls that keep their bits, on both the plain
//   and the general paths;
// - periodograms of tiny samples, even and odd lengths: every density but
//   DC's and (for an even length) Nyquist's doubled, on the path that keeps
//   squares below the doubles and on the one that scales the samples up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/engine/solve/outcome.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/float_text.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_numbers.h"
#include "support/oracle_cases.h"

namespace near_limits_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;
using qv::Json;
using sp_test::close_to_truth;
using sp_test::json_number;
using sp_test::json_numbers;
using sp_test::output_of;
using sp_test::OracleCase;

const std::vector<OracleCase>& cases(const std::string& kind) {
  static const std::vector<OracleCase> all =
      sp_test::load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/near_limits/cases.txt");
  static std::vector<OracleCase> poles, second, filters, periodograms;
  if (poles.empty())
    for (const OracleCase& c : all) {
      const std::string& k = c.words.at(0);
      (k == "poles" ? poles : k == "second" ? second : k == "filter" ? filters : periodograms).push_back(c);
    }
  return kind == "poles" ? poles : kind == "second" ? second : kind == "filter" ? filters : periodograms;
}

std::string where(const OracleCase& c) {
  std::string s;
  for (const std::string& w : c.words) s += w + " ";
  return s + "(fixture line " + std::to_string(c.line) + ")";
}

// A list input written with every digit of its doubles.
InputValue list_input(const std::vector<double>& xs) {
  std::vector<Json> items;
  items.reserve(xs.size());
  for (double x : xs) items.push_back(Json::number(qv::repr_float(x)));
  return InputValue::json(Json::array(std::move(items)));
}

std::string verdict_of(const Answer& a) {
  const Json* v = output_of(a, "stability");
  return v != nullptr && v->is_string() ? v->as_string() : "(none)";
}

TEST(NearLimits, StabilityVerdictIsWherePolesLieEvenWhenTheRadiusRoundsAcross) {
  const qv::Model& m = sp::registered_model();
  const auto& pz = cases("poles");
  ASSERT_GE(pz.size(), 100u);
  int inside_above_one = 0, outside_at_most_one = 0;
  for (const OracleCase& c : pz) {
    const Answer a = qv::solve(m, "poles_zeros",
                               std::vector<GivenInput>{{"b", list_input({1.0})}, {"a", list_input(c.list("a"))}});
    ASSERT_EQ(a.outcome, qv::Outcome::Solved) << where(c) << ": " << a.message;
    const bool inside = c.at("inside") == 1.0;
    EXPECT_EQ(verdict_of(a), inside ? "stable" : "unstable") << where(c) << ", radius " << *a.value;
    // The radius stays as computed: a triple pole is found to about eps^(1/3).
    ASSERT_TRUE(a.value);
    EXPECT_LE(std::fabs(*a.value - c.at("radius")), 1e-5 * c.at("radius")) << where(c);
    inside_above_one += inside && *a.value > 1.0;
    outside_at_most_one += !inside && *a.value <= 1.0;
  }
  // The table holds both sides of the fault: poles inside whose radius
  // rounds above 1, and poles on or outside the circle whose radius does not.
  EXPECT_GE(inside_above_one, 1);
  EXPECT_GE(outside_at_most_one, 1);

  const auto& so = cases("second");
  ASSERT_GE(so.size(), 90u);
  for (const OracleCase& c : so) {
    const Answer a = qv::solve(m, "second_order_poles",
                               std::vector<GivenInput>{{"a1", InputValue::number(c.at("a1"))},
                                                       {"a2", InputValue::number(c.at("a2"))}});
    ASSERT_EQ(a.outcome, qv::Outcome::Solved) << where(c) << ": " << a.message;
    EXPECT_EQ(verdict_of(a), c.at("inside") == 1.0 ? "stable" : "unstable") << where(c) << ", radius " << *a.value;
    ASSERT_TRUE(a.value);
    EXPECT_LE(std::fabs(*a.value - c.at("radius")), 1e-7 * c.at("radius")) << where(c);
  }
}

std::vector<GivenInput> filter_inputs(const OracleCase& c) {
  const std::string& key = c.words.at(1);
  std::vector<GivenInput> in = {{"b", list_input(c.list("b"))}};
  if (key != "fir_filter_output") in.push_back({"a", list_input(c.list("a"))});
  if (c.data.count("n") != 0)
    in.push_back({"n", InputValue::integer(static_cast<int64_t>(c.at("n")))});
  else
    in.push_back({"x", list_input(c.list("x"))});
  return in;
}

const char* output_symbol(const std::string& key) {
  return key == "impulse_response" ? "h" : key == "step_response" ? "s" : "y";
}

void check_filters() {
  const qv::Model& m = sp::registered_model();
  const auto& fs = cases("filter");
  ASSERT_GE(fs.size(), 20u);
  for (const OracleCase& c : fs) {
    const std::string& key = c.words.at(1);
    const bool exact = c.words.at(2) == "exact";
    const Answer a = qv::solve(m, key, filter_inputs(c));
    if (a.outcome != qv::Outcome::Solved) {
      ADD_FAILURE() << where(c) << ": " << a.message;
      continue;
    }
    std::vector<double> got = json_numbers(output_of(a, output_symbol(key)));
    const std::vector<double>& want = c.list("y");
    // A long answer is held by its last outputs.
    if (c.data.count("from") != 0) {
      const size_t from = static_cast<size_t>(c.at("from"));
      EXPECT_EQ(got.size(), from + want.size()) << where(c);
      if (got.size() > from) got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(from));
    }
    EXPECT_EQ(got.size(), want.size()) << where(c);
    if (got.size() != want.size()) continue;
    int wrong = 0;
    for (size_t i = 0; i < want.size() && wrong < 5; ++i) {
      const bool ok = exact ? got[i] == want[i] && std::signbit(got[i]) == std::signbit(want[i])
                            : close_to_truth(got[i], want[i]);
      if (!ok) ++wrong;
      EXPECT_TRUE(ok) << where(c) << " [" << i << "]: " << got[i] << " vs " << want[i];
    }
  }
}

TEST(NearLimits, FiltersGrowingFromTinyInputsGiveTheTrueOutputs) {
  check_filters();
  sp::plain::GeneralPathsOnly general;
  check_filters();
}

TEST(NearLimits, PeriodogramOfTinySamplesLeavesNyquistUndoubled) {
  const qv::Model& m = sp::registered_model();
  const auto& ps = cases("periodogram");
  ASSERT_GE(ps.size(), 10u);
  for (const OracleCase& c : ps) {
    const Answer a = qv::solve(
        m, "periodogram",
        std::vector<GivenInput>{{"x", list_input(c.list("x"))}, {"fs", InputValue::number(c.at("fs"))}});
    ASSERT_EQ(a.outcome, qv::Outcome::Solved) << where(c) << ": " << a.message;
    for (const char* symbol : {"psd", "freqs"}) {
      const std::vector<double> got = json_numbers(output_of(a, symbol));
      const std::vector<double>& want = c.list(symbol);
      ASSERT_EQ(got.size(), want.size()) << where(c) << " " << symbol;
      for (size_t k = 0; k < want.size(); ++k)
        EXPECT_TRUE(close_to_truth(got[k], want[k])) << where(c) << " " << symbol << "[" << k << "]: " << got[k] << " vs "
                                            << want[k];
    }
    const Json* peak = output_of(a, "peak_frequency");
    ASSERT_NE(peak, nullptr) << where(c);
    EXPECT_TRUE(close_to_truth(json_number(*peak), c.at("peak"))) << where(c) << ": peak " << json_number(*peak);
  }
}

}  // namespace
}  // namespace near_limits_test
