#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "registration/constants.h"
#include "registration/range_check.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/registered_model.h"
#include "support/body_call.h"

namespace range_check_test {
namespace {

using qv::ArgValue;
using qv::NativeInputs;
using qv::NativeResult;
using qv::PyError;
using qv::PyResult;
using qv::PyValue;
using sp::RangeVerdict;
using sp_test::C;
using sp_test::F;
using sp_test::I;
using sp_test::L;
using sp_test::S;
using State = qv::NativeResult::State;

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

PyValue dict1(const char* key, PyValue v) { return qv::dict_from_pairs({{S(key), std::move(v)}}); }

TEST(ModelRangeCheck, Verdicts) {
  struct Case {
    const char* name;
    PyResult<PyValue> result;
    uint64_t inf_reads;
    RangeVerdict want;
  };
  const std::vector<Case> cases = {
      {"overflow", PyError::overflow(), 0, RangeVerdict::Beyond},
      {"zero divisor", PyError::zero_division(), 0, RangeVerdict::Beyond},
      {"log of an underflowed value", PyError::value("math domain error"), 0, RangeVerdict::Beyond},
      {"complex function of an overflowed value",
       PyError::unsupported("cmath.sqrt of an infinite or nan argument"), 0, RangeVerdict::Beyond},
      {"a refused input", PyError::value("sampling rate must be a positive finite number"), 0,
       RangeVerdict::Undecided},
      {"a fault of the program", PyError::type("unsupported operand"), 0, RangeVerdict::Undecided},
      {"another unsupported operation", PyError::unsupported("cmath.sqrt"), 0, RangeVerdict::Undecided},
      {"the work limit", PyError::work_limit(), 0, RangeVerdict::Undecided},
      {"not a dict", L({F(kNan)}), 0, RangeVerdict::Undecided},
      {"finite outputs", dict1("y", L({F(1e308), C(-1e308, 5e-324), I(3), S("nan")})), 0, RangeVerdict::Fits},
      {"a NaN", dict1("y", F(kNan)), 5, RangeVerdict::Beyond},
      {"a NaN part of a complex in a list", dict1("y", L({C(1.0, kNan)})), 0, RangeVerdict::Beyond},
      {"an infinity nobody read", dict1("y", F(-kInf)), 0, RangeVerdict::Beyond},
      {"an infinity the body read", dict1("y", F(-kInf)), 1, RangeVerdict::Fits},
      {"two infinities, one read", dict1("y", L({L({F(kInf)}), F(kInf)})), 1, RangeVerdict::Beyond},
  };
  for (const Case& c : cases) EXPECT_EQ(sp::range_verdict(c.result, c.inf_reads), c.want) << c.name;
}

// Bodies with a known range: y = x * 1e300 with its input checked as the
// model's bodies check theirs, q = 1 / (d * d), and decibels that read INF
// for a zero ratio.
PyResult<PyValue> scaled_body(sp::ProcArgs args) {
  if (!args[0].is(qv::PyKind::Float)) return PyError::value("x must be a number");
  QV_TRY(PyValue y, qv::py_mul(args[0], F(1e300)));
  QV_TRY(PyValue z, qv::py_mul(args[1], F(2.0)));
  return qv::dict_from_pairs({{S("y"), std::move(y)}, {S("z"), std::move(z)}});
}

PyResult<PyValue> reciprocal_square_body(sp::ProcArgs args) {
  QV_TRY(PyValue dd, qv::py_mul(args[0], args[0]));
  QV_TRY(PyValue q, qv::py_truediv(I(1), dd));
  return dict1("q", std::move(q));
}

PyResult<PyValue> level_body(sp::ProcArgs args) {
  PyValue db;
  if (qv::value_eq(args[0], I(0))) {
    QV_TRY(PyValue inf, sp::const_inf());
    QV_TRY(PyValue minus, qv::py_unary_neg(inf));
    db = std::move(minus);
  } else {
    QV_TRY(PyValue r, qv::math_call("log10", args[0]));
    QV_TRY(PyValue ten_r, qv::py_mul(F(10.0), r));
    db = std::move(ten_r);
  }
  QV_TRY(PyValue ratio, qv::py_mul(args[0], F(1e300)));
  return qv::dict_from_pairs({{S("db"), std::move(db)}, {S("ratio"), std::move(ratio)}});
}

PyResult<PyValue> faulty_body(sp::ProcArgs) { return PyError::type("unsupported operand type(s)"); }

constexpr sp::ProcParam kXY[] = {{"x"}, {"y"}};
constexpr sp::ProcParam kD[] = {{"d"}};
constexpr sp::ProcParam kR[] = {{"r"}};

NativeResult dispatch(sp::ProcBody body, sp::ProcParams params, NativeInputs inputs) {
  return sp::dispatch_entry(sp::ProcEntry{"test", body, params}, inputs);
}

TEST(ModelRangeCheck, RunsBeyondTheRangeNameTheirInputsAndLimits) {
  struct Case {
    const char* name;
    sp::ProcBody body;
    sp::ProcParams params;
    NativeInputs inputs;
    std::string message;
  };
  const std::string beyond = "the computation goes beyond the range of floating-point numbers (about 1e-308 to 1e308 in size)";
  const std::vector<Case> cases = {
      {"too large, with another input", scaled_body, kXY,
       {{"x", ArgValue::number(1e10)}, {"y", ArgValue::number(3.0)}},
       "with x = 1e+10 " + beyond + "; with the other inputs as given, keep x at most about 180000000"},
      {"too large and negative", scaled_body, kXY,
       {{"x", ArgValue::number(-1e10)}, {"y", ArgValue::number(3.0)}},
       "with x = -1e+10 " + beyond + "; with the other inputs as given, keep x at least about -180000000"},
      // Neither input alone brings the computation back into range.
      {"two inputs too large", scaled_body, kXY,
       {{"x", ArgValue::number(1e10)}, {"y", ArgValue::number(1e308)}}, "with these inputs " + beyond},
      // 1 / d^2 stays finite from d = sqrt(1 / 1.797e308) = 7.458e-155 up.
      {"a divisor that underflows", reciprocal_square_body, kD, {{"d", ArgValue::number(1e-200)}},
       "with d = 1e-200 " + beyond + "; keep d at least about 7.46e-155"},
      {"an infinity the body did not read", level_body, kR, {{"r", ArgValue::number(1e10)}},
       "with r = 1e+10 " + beyond + "; keep r at most about 180000000"},
  };
  for (const Case& c : cases) {
    NativeResult r = dispatch(c.body, c.params, c.inputs);
    EXPECT_EQ(r.state, State::Failed) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
  }
}

TEST(ModelRangeCheck, MeantInfinitiesAndFaultsKeepTheirOutcomes) {
  NativeResult meant = dispatch(level_body, kR, {{"r", ArgValue::number(0.0)}});
  ASSERT_EQ(meant.state, State::Done);
  EXPECT_EQ(meant.residual, 0.0);
  ASSERT_EQ(meant.outputs.size(), 2u);
  EXPECT_EQ(qv::json_write(meant.outputs[0].value), "-1e999");  // -inf, read back as -inf
  NativeResult finite = dispatch(level_body, kR, {{"r", ArgValue::number(100.0)}});
  EXPECT_EQ(finite.state, State::Done);
  // A fault of the program is still not handled, whatever the inputs.
  EXPECT_EQ(dispatch(faulty_body, kR, {{"r", ArgValue::number(1e308)}}).state, State::NotHandled);
}

// The extra runs take a share of the caller's work limit and leave the limit
// and its flag as they found them; when the share runs out no input is named.
TEST(ModelRangeCheck, ExtraRunsKeepTheCallersBudget) {
  qv::WorkBudget& w = qv::work_budget();
  const NativeInputs inputs = {{"x", ArgValue::number(1e10)}, {"y", ArgValue::number(3.0)}};
  const uint64_t limit = w.count + 1000000;
  w.limit = limit;
  w.limit_reached = false;
  NativeResult named = dispatch(scaled_body, kXY, inputs);
  EXPECT_EQ(static_cast<uint64_t>(w.limit), limit);
  EXPECT_FALSE(w.limit_reached);
  EXPECT_NE(named.message.find("with x = 1e+10"), std::string::npos) << named.message;
  // Room for the first run and nothing more.
  const uint64_t before = w.count;
  std::vector<PyValue> args = {F(1e10), F(3.0)};
  ASSERT_TRUE(scaled_body(sp::ProcArgs(args.data(), args.size())).ok());
  w.limit = w.count + (w.count - before) + 1;
  NativeResult unnamed = dispatch(scaled_body, kXY, inputs);
  EXPECT_FALSE(w.limit_reached);
  w.limit = qv::WorkLimit::kNone;
  EXPECT_EQ(unnamed.state, State::Failed);
  EXPECT_EQ(unnamed.message.rfind("with these inputs ", 0), 0u) << unnamed.message;
}

qv::Answer solve_texts(const char* key, const std::vector<std::pair<const char*, const char*>>& texts) {
  std::vector<qv::GivenInput> inputs;
  for (const auto& [name, text] : texts) inputs.push_back({name, qv::InputValue::text(text)});
  return qv::solve(sp::registered_model(), key, inputs);
}

// The reason names exactly the inputs that, brought toward 1 alone, bring
// the computation back into range, and advises a limit only when that is one
// number.
TEST(ModelRangeCheck, RealCapabilitiesNameTheInputsInvolvedAndAdviseOneLimit) {
  struct Case {
    const char* key;
    std::vector<std::pair<const char*, const char*>> inputs;
    std::string message;
  };
  const std::string beyond = "the computation goes beyond the range of floating-point numbers (about 1e-308 to 1e308 in size)";
  const std::vector<Case> cases = {
      // Only the coefficients overflow; f and fs, moved toward 1, do not help.
      {"frequency_response",
       {{"b", "1e308, 1e308, 1"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "Frequency response of a digital filter at one frequency: with these values of b " + beyond + "."},
      // The gain grows with (D f)^2: either of D and f alone brought toward 1
      // brings it back into range, so both are named, and no limit on one of
      // them is advised (it would depend on the other).
      {"dish_antenna_gain",
       {{"D", "1e100 m"}, {"f", "1e100 Hz"}, {"eta", "0.55"}},
       "Gain of a parabolic dish (aperture) antenna: with D = 1e+100 and f = 1e+100 " + beyond + "."},
      // One number named: its limit is advised.
      {"watts_to_dbm", {{"P", "1e308 W"}},
       "Power in watts to dBm and dBW: with P = 1e+308 " + beyond + "; keep P at most about 1.8e+305."},
  };
  for (const Case& c : cases) {
    const qv::Answer a = solve_texts(c.key, c.inputs);
    EXPECT_EQ(a.outcome, qv::Outcome::InvalidInput) << c.key;
    EXPECT_EQ(a.message, c.message) << c.key;
  }
}

// An infinity is meant only where this run read INF: INF read by an earlier
// run on the same thread does not excuse the infinity of a later one.
TEST(ModelRangeCheck, InfinitiesReadByEarlierRunsDoNotCount) {
  const std::string refused =
      "Power in watts to dBm and dBW: with P = 1e+308 the computation goes beyond the range of floating-point "
      "numbers (about 1e-308 to 1e308 in size); keep P at most about 1.8e+305.";
  for (int round = 0; round < 2; ++round) {
    // A pure tone: no harmonics, so the distortion in dB is -inf by INF.
    const qv::Answer tone = solve_texts("thd", {{"V", "1, 0"}});
    ASSERT_EQ(tone.outcome, qv::Outcome::Solved) << tone.message;
    ASSERT_EQ(tone.values.size(), 3u);
    EXPECT_EQ(qv::json_write(tone.values[2].value), "-1e999");
    const qv::Answer power = solve_texts("watts_to_dbm", {{"P", "1e308 W"}});
    EXPECT_EQ(power.outcome, qv::Outcome::InvalidInput) << round;
    EXPECT_EQ(power.message, refused) << round;
  }
}

}  // namespace
}  // namespace range_check_test
