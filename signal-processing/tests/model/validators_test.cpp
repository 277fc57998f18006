/*
 * Feeds runtime values to the validators and decibel functions and checks either the exact error
 * text or the converted result. The larger tests walk tables of values, and outcome() flattens a
 * result to one string, so a comparison covers both error kind and message. Single-case tests
 * cover integers too large for a double and a spent work budget. That last test changes state
 * shared by the thread and has to put it back before it can return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/text.h"
#include "registration/validators.h"

namespace validators_test {
namespace {

using qv::PyErrorKind;
using qv::PyKind;
using qv::PyResult;
using qv::PyValue;

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

PyValue F(double x) { return PyValue::from_float(x); }
PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue B(bool b) { return PyValue::from_bool(b); }
PyValue S(const char* s) { return qv::value_from_str(s); }
PyValue L(std::vector<PyValue> v) { return qv::list_from_vec(std::move(v)); }
PyValue T(std::vector<PyValue> v) { return qv::tuple_from_vec(std::move(v)); }
// Takes the digits as text, so integers far past int64, such as 400 nines, can be built.
PyValue Big(const char* digits) {
  qv::BigInt b;
  b = digits;
  return qv::value_from_bigint(std::move(b));
}

// Empty when accepted; else the error as "Kind: message".
std::string outcome(const PyResult<PyValue>& r) {
  if (r.ok()) return "";
  return std::string(qv::error_kind_name(r.error().kind)) + ": " + r.error().message;
}

enum class Which { Positive, Nonnegative, Real };

// Passes the same name to each validator, because the expected phrases contain it. The return
// after the switch is reached only by a value outside the enumerators.
PyResult<PyValue> scalar(Which w, PyValue v) {
  switch (w) {
    case Which::Positive: return sp::require_positive(std::move(v), "sampling rate");
    case Which::Nonnegative: return sp::require_nonnegative(std::move(v), "sampling rate");
    case Which::Real: return sp::require_real(std::move(v), "sampling rate");
  }
  return qv::PyError::other("unreachable");
}

struct ScalarCase {
  Which which;
  PyValue value;
  const char* error;  // nullptr: accepted
};

TEST(ModelValidators, ScalarsRejectWithTheirPhrase) {
  // These strings have to outlive the table: its rows keep only the c_str() pointers.
  const std::string pos = "Value: sampling rate must be a positive finite number";
  const std::string nonneg = "Value: sampling rate must be a finite number >= 0";
  const std::string real = "Value: sampling rate must be a finite real number";
  qv::BigInt frac_n;
  // The rows pin rejection by kind as well as by value: true is refused although it could count as
  // 1, "3" is not parsed, and a Rational of 1/2 is refused although it is finite and real.
  const std::vector<ScalarCase> cases = {
      {Which::Positive, B(true), pos.c_str()},
      {Which::Positive, B(false), pos.c_str()},
      {Which::Positive, I(0), pos.c_str()},
      {Which::Positive, F(-0.0), pos.c_str()},
      {Which::Positive, I(-5), pos.c_str()},
      {Which::Positive, F(kNan), pos.c_str()},
      {Which::Positive, F(kInf), pos.c_str()},
      {Which::Positive, PyValue::none(), pos.c_str()},
      {Which::Positive, S("3"), pos.c_str()},
      {Which::Positive, PyValue::from_complex(1, 0), pos.c_str()},
      {Which::Nonnegative, B(false), nonneg.c_str()},
      {Which::Nonnegative, F(-1e-300), nonneg.c_str()},
      {Which::Nonnegative, F(-kInf), nonneg.c_str()},
      {Which::Real, B(true), real.c_str()},
      {Which::Real, F(kInf), real.c_str()},
      {Which::Real, F(-kInf), real.c_str()},
      {Which::Real, F(kNan), real.c_str()},
      {Which::Real, S("1.5"), real.c_str()},
      {Which::Real, PyValue::from_complex(1, 2), real.c_str()},
      {Which::Real, qv::value_from_ratio(qv::Rational(1, 2)), real.c_str()},
      {Which::Real, L({F(1.0)}), real.c_str()},
      {Which::Real, [] {  // a finite mpf is not an int or a float
         qv::BigFloat f(103);
         // 1.5 is exact in binary, so the rounding mode has no effect on the value.
         mpfr_set_d(f.get(), 1.5, MPFR_RNDN);
         return qv::value_from_bigfloat_box(std::move(f));
       }(), real.c_str()},
  };
  for (const ScalarCase& c : cases) {
    PyResult<PyValue> r = scalar(c.which, c.value);
    // An accepted value gives an empty outcome, which differs from every phrase and so fails here
    // too.
    EXPECT_EQ(outcome(r), c.error) << qv::repr_value(c.value);
  }
}

TEST(ModelValidators, ScalarsAcceptAndConvert) {
  // The smallest positive double shows that the test for positive is strict and has no tolerance.
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    Which which;
    PyValue value;
    double expect;
  };
  // The BigInt row holds 10^20, which is past int64 (about 9.2e18) yet exactly a double, so the
  // conversion can be compared with ==.
  const std::vector<Case> cases = {
      {Which::Positive, F(tiny), tiny},  {Which::Positive, I(3), 3.0},
      {Which::Nonnegative, I(0), 0.0},   {Which::Nonnegative, F(-0.0), -0.0},
      {Which::Real, I(-7), -7.0},        {Which::Real, F(-1e308), -1e308},
      {Which::Real, Big("100000000000000000000"), 1e20},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = scalar(c.which, c.value);
    ASSERT_TRUE(r.ok()) << outcome(r);
    ASSERT_TRUE(r.value().is(PyKind::Float));
    EXPECT_EQ(r.value().as_float(), c.expect);
    // 0.0 == -0.0 holds, so the sign needs its own check: the F(-0.0) row expects the sign kept,
    // while I(0) expects a positive zero.
    EXPECT_EQ(std::signbit(r.value().as_float()), std::signbit(c.expect));
  }
}

TEST(ModelValidators, HugeBigIntOverflowsInIsfinite) {
  // 400 nines is nearly 1e400, beyond the largest double of about 1.8e308, so an Overflow error is
  // expected in place of the validator's own phrase.
  std::string digits(400, '9');
  PyResult<PyValue> r = sp::require_positive(Big(digits.c_str()), "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrorKind::Overflow);
}

TEST(ModelValidators, WholeNumbers) {
  struct Case {
    PyValue value;
    // Both bounds are inclusive, as the last row with 0 to 0 shows; nullopt leaves that side open.
    std::optional<int64_t> lower, upper;
    const char* error;  // nullptr: accepted
    const char* repr;   // the accepted value's repr
  };
  // Some rows fix an order or a precision. 9 against 100 to 8 breaks both bounds and must report
  // the lower one. 9007199254740993 is 2^53 + 1, which no double holds, so its repr shows that
  // integers are not passed through a double.
  const std::vector<Case> cases = {
      {F(3.0), 1, 8, nullptr, "3"},
      {F(2.5), std::nullopt, std::nullopt, "Value: order must be a whole number", nullptr},
      {F(kNan), 1, 8, "Value: order must be a whole number", nullptr},
      {F(kInf), 1, 8, "Value: order must be a whole number", nullptr},
      {B(true), 0, 8, "Value: order must be a whole number", nullptr},
      {S("3"), 0, 8, "Value: order must be a whole number", nullptr},
      {I(0), 1, 8, "Value: order must be at least 1", nullptr},
      {I(9), 1, 8, "Value: order must be at most 8", nullptr},
      {F(9.0), 100, 8, "Value: order must be at least 100", nullptr},
      {I(9007199254740993), std::nullopt, std::nullopt, nullptr, "9007199254740993"},
      {F(1e20), 1, std::nullopt, nullptr, "100000000000000000000"},
      {I(-1000000), std::nullopt, 8, nullptr, "-1000000"},
      {I(1000000), 2, std::nullopt, nullptr, "1000000"},
      {F(-0.0), 0, 0, nullptr, "0"},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = sp::require_whole(c.value, "order", c.lower, c.upper);
    if (c.error) {
      EXPECT_EQ(outcome(r), c.error) << qv::repr_value(c.value);
    } else {
      ASSERT_TRUE(r.ok()) << outcome(r);
      // Both integer kinds are allowed because 1e20 does not fit an int64, while the small values
      // do.
      EXPECT_TRUE(r.value().is(PyKind::Int) || r.value().is(PyKind::BigInt));
      EXPECT_EQ(qv::repr_value(r.value()), c.repr);
    }
  }
}

TEST(ModelValidators, NumberLists) {
  std::vector<PyValue> thousand(1000, F(0.5));
  std::vector<PyValue> thousand_one(1001, F(0.5));
  // Both too long and not finite at index 500; the expected phrase shows that bad elements are
  // reported ahead of the length.
  std::vector<PyValue> long_with_nan(1001, F(0.5));
  long_with_nan[500] = F(kNan);
  struct Case {
    PyValue value;
    int64_t min;
    std::optional<int64_t> max;
    const char* error;
    const char* repr;
  };
  // Accepted lists come back as a list of floats: the tuple (1, 2.5) becomes [1.0, 2.5]. One bad
  // element refuses the whole list, and the string "12" is not taken as a sequence of characters.
  const std::vector<Case> cases = {
      {L({}), 1, 1000, "Value: b needs at least 1 values", nullptr},
      {L({F(1)}), 2, 1000, "Value: b needs at least 2 values", nullptr},
      {L(thousand), 1, 1000, nullptr, nullptr},
      {L(thousand_one), 1, 1000, "Value: b allows at most 1000 values", nullptr},
      {L(thousand_one), 1, std::nullopt, nullptr, nullptr},
      {L(long_with_nan), 1, 1000, "Value: b must be a list of finite numbers", nullptr},
      {T({I(1), F(2.5)}), 1, 5, nullptr, "[1.0, 2.5]"},
      {L({I(1), I(2)}), 1, 5, nullptr, "[1.0, 2.0]"},
      {L({I(1), B(true)}), 1, 5, "Value: b must be a list of finite numbers", nullptr},
      {L({I(1), L({I(2)})}), 1, 5, "Value: b must be a list of finite numbers", nullptr},
      {L({S("1")}), 1, 5, "Value: b must be a list of finite numbers", nullptr},
      {L({F(-kInf)}), 1, 5, "Value: b must be a list of finite numbers", nullptr},
      {S("12"), 1, 5, "Value: b must be a list of finite numbers", nullptr},
      {F(1.0), 1, 5, "Value: b must be a list of finite numbers", nullptr},
      {PyValue::none(), 1, 5, "Value: b must be a list of finite numbers", nullptr},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = sp::require_number_list(c.value, "b", c.min, c.max);
    if (c.error) {
      EXPECT_EQ(outcome(r), c.error);
    } else {
      ASSERT_TRUE(r.ok()) << outcome(r);
      EXPECT_TRUE(r.value().is(PyKind::List));
      // The 1000 and 1001 element rows carry no repr, so for them only acceptance and the List
      // kind are checked.
      if (c.repr) {
        EXPECT_EQ(qv::repr_value(r.value()), c.repr);
      }
    }
  }
}

// A BigInt beyond the float range fails isfinite; that error wins even when
// an earlier element is already bad.
TEST(ModelValidators, NumberListIsfiniteErrorWins) {
  std::string digits(400, '9');
  // The string alone would give the ordinary Value phrase, so an Overflow here means that elements
  // after the first bad one are still examined.
  PyResult<PyValue> r = sp::require_number_list(L({S("x"), Big(digits.c_str())}), "b", 1, 5);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrorKind::Overflow);
}

TEST(ModelValidators, Decibels) {
  struct Case {
    bool amplitude;
    PyValue ratio;
    const char* error;
    double expect;
  };
  // Amplitude is 20 log10 and power is 10 log10, so a ratio of 10 as amplitude and 100 as power
  // both give 20 dB. Zero of either sign and negative ratios are domain errors, while positive
  // infinity stays infinite.
  const std::vector<Case> cases = {
      {true, I(1), nullptr, 0.0},
      {false, I(1), nullptr, 0.0},
      {true, F(10.0), nullptr, 20.0},
      {false, F(100.0), nullptr, 20.0},
      {true, I(0), "Value: math domain error", 0},
      {false, I(-1), "Value: math domain error", 0},
      {false, F(-0.0), "Value: math domain error", 0},
      {true, F(-kInf), "Value: math domain error", 0},
      {true, F(kInf), nullptr, kInf},
      {false, F(kInf), nullptr, kInf},
      {true, S("a"), "Type: a number is required", 0},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = c.amplitude ? sp::amplitude_db(c.ratio) : sp::power_db(c.ratio);
    if (c.error) {
      EXPECT_EQ(outcome(r), c.error);
    } else {
      ASSERT_TRUE(r.ok()) << outcome(r);
      ASSERT_TRUE(r.value().is(PyKind::Float));
      EXPECT_EQ(r.value().as_float(), c.expect);
    }
  }
  // NaN passes through without an error. It is kept out of the table because NaN is unequal to
  // itself and the == check there would fail.
  for (bool amplitude : {true, false}) {
    PyResult<PyValue> r = amplitude ? sp::amplitude_db(F(kNan)) : sp::power_db(F(kNan));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(std::isnan(r.value().as_float()));
  }
}

// Each comparison of a validator takes a step of the thread's work budget,
// so a spent budget stops it with the runtime's error.
TEST(ModelValidators, ComparisonsCountAgainstTheBudget) {
  // A reference to the thread's own budget, so the changes below outlast this test unless undone.
  qv::WorkBudget& b = qv::work_budget();
  const uint64_t before = b.count;
  b.limit = b.count;  // the next step passes the limit
  PyResult<PyValue> r = sp::require_positive(F(2.0), "x");
  // Lifted before the first assertion, since a failing ASSERT_FALSE returns at once and would
  // leave later tests on this thread with a spent budget.
  b.limit = std::numeric_limits<uint64_t>::max();
  b.limit_reached = false;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(outcome(r), "Unsupported: work limit");
  // The refused step is counted as well, so the counter has moved although the validator did not
  // finish.
  EXPECT_GT(b.count, before);
}

}  // namespace
}  // namespace validators_test
