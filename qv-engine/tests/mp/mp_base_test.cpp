/*
 * Exercises the engine's per-thread working precision and the big-float arithmetic that depends on
 * it. Precision is set through mp_set_precision, which hands back the previous bit count, and is
 * put back by PrecisionGuard or mp_restore_precision. Big floats are parsed from decimal text,
 * rounded half to even, and turned into values whose kind follows the working precision: Float at
 * 53 bits, Mpf above. Operator results go through the same rule, so a test has to set the
 * precision before it computes. The last test compares results bit for bit with values stored from
 * mpmath.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/value.h"

namespace qv {
namespace mp_base_test {
namespace {

// Every test starts and ends at 53 bits.
class Mp : public ::testing::Test {
 protected:
  // Precision is state of the thread, so a test that left it raised would change the kind and
  // rounding of results in the next test on that thread.
  void SetUp() override { mp_restore_precision(53); }
  void TearDown() override { mp_restore_precision(53); }
};

PyValue num(double d) { return PyValue::from_float(d); }

// Rounds the text to prec bits and boxes it without consulting the working precision, so the
// result is an Mpf even while the thread is at 53 bits. bigfloat_to_value would give a Float
// there.
PyValue mpf_at(const char* text, uint64_t prec) {
  return value_from_bigfloat_box(bigfloat_from_decimal(text, prec));
}

// Returns the precision that was in force before the call, which is what PrecisionGuard needs to
// restore. A refused request is recorded as a test failure and returns 0, but the calling test
// keeps running.
uint64_t set_ok(std::string_view kw, const PyValue& v) {
  auto r = mp_set_precision(kw, v);
  EXPECT_TRUE(r.ok()) << kw;
  return r.ok() ? r.value() : 0;
}

// ------------------------------------------------------------ precision

TEST_F(Mp, KeywordsFromFiftyThreeBits) {
  struct Case {
    const char* keyword;
    PyValue value;
    uint64_t bits;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Digits convert as round((digits + 1) * log2(10)) with a floor of 1 bit: 30 gives 31 * 3.3219 =
  // 102.98, so 103. The extradps rows fit 53 + mp_dps_bits(n) - mp_dps_bits(0): for 10 that is 53
  // + 37 - 3 = 87, and for -100 it is 53 + 1 - 3 = 51. A negative or NaN extraprec adds nothing,
  // while NaN for workdps lands on the 1-bit floor.
  const Case cases[] = {
      {"workdps", PyValue::from_int(30), 103},
      {"workdps", PyValue::from_int(15), 53},
      {"workdps", num(30.9), 103},  // digits are truncated first
      {"workdps", PyValue::from_int(0), 3},
      {"workdps", PyValue::from_int(-5), 1},
      {"workdps", num(nan), 1},
      {"workdps", PyValue::from_bool(true), 7},
      {"workprec", num(2.9), 2},
      {"workprec", PyValue::from_int(0), 1},
      {"workprec", num(-7.0), 1},
      {"workprec", PyValue::from_int(200), 200},
      {"extradps", PyValue::from_int(10), 87},
      {"extradps", PyValue::from_int(0), 53},
      {"extradps", PyValue::from_int(-100), 51},
      {"extraprec", PyValue::from_int(11), 64},
      {"extraprec", num(-3.0), 53},
      {"extraprec", num(nan), 53},
  };
  for (const Case& c : cases) {
    // The extra* keywords add to the current precision, so without this reset a row would build on
    // the result of the row before it.
    mp_restore_precision(53);
    // The value handed back is the old precision, not the new one; the new one is read separately
    // below.
    EXPECT_EQ(set_ok(c.keyword, c.value), 53u) << c.keyword;
    EXPECT_EQ(mp_precision(), c.bits) << c.keyword;
  }
}

TEST_F(Mp, DpsBits) {
  struct Case {
    double digits;
    uint64_t bits;
  };
  // The fraction is dropped before converting, so -0.5 counts as 0 digits and gives 3 bits, while
  // -1 falls to the floor of 1. Huge and infinite digit counts saturate at the largest uint64_t
  // instead of wrapping, which lets the caller still see them as too high.
  const Case cases[] = {{0, 3}, {1, 7}, {15, 53}, {16, 56}, {30, 103}, {-1, 1}, {-0.5, 3},
                        {1e300, std::numeric_limits<uint64_t>::max()}, {INFINITY, std::numeric_limits<uint64_t>::max()},
                        {-INFINITY, 1}};
  for (const Case& c : cases) EXPECT_EQ(mp_dps_bits(c.digits), c.bits) << c.digits;
}

TEST_F(Mp, SetPrecisionErrorsLeaveItUnchanged) {
  // Starts from 90 rather than the default 53, so a failed call that reset the precision instead
  // of keeping it would be noticed.
  set_ok("workprec", PyValue::from_int(90));
  struct Case {
    const char* keyword;
    PyValue value;
    PyError error;
  };
  const PyError too_high = PyError::value("working precision too high (at most 100000 bits)");
  // The extraprec rows depend on the starting 90 bits: 100000 - 89 = 99911, and 90 + 99911 =
  // 100001 is one bit over the limit. The INT64_MAX row requires that adding the current precision
  // does not wrap round to a small, acceptable number.
  const Case cases[] = {
      {"workdps", value_from_str("30"), PyError::type("a number is required")},
      {"workdps", PyValue::from_complex(1, 0), PyError::type("a number is required")},
      {"workdps", PyValue::none(), PyError::type("a number is required")},
      {"workprec", PyValue::from_int(100001), too_high},
      {"workdps", num(1e9), too_high},
      {"workdps", num(INFINITY), too_high},
      {"extradps", num(1e300), too_high},
      {"extraprec", PyValue::from_int(INT64_MAX), too_high},
      {"extraprec", PyValue::from_int(100000 - 89), too_high},
  };
  for (const Case& c : cases) {
    auto r = mp_set_precision(c.keyword, c.value);
    ASSERT_FALSE(r.ok()) << c.keyword;
    EXPECT_EQ(r.error(), c.error) << c.keyword;
    // Checked after each refusal, because the following relative rows are only meaningful if the
    // precision is still 90.
    EXPECT_EQ(mp_precision(), 90u);
  }
  // The largest accepted step: 90 + 99910 is exactly 100000, so the limit itself is allowed.
  EXPECT_EQ(set_ok("extraprec", PyValue::from_int(100000 - 90)), 90u);
  EXPECT_EQ(mp_precision(), kMaxPrecisionBits);
}

TEST_F(Mp, GuardRestoresOnEveryPath) {
  auto early_return = [](bool leave) {
    // set_ok runs before the guard is constructed, so the guard receives the old 53 and not the
    // new 103. Swapping the two would need the guard's argument-free form, which captures the
    // current precision.
    PrecisionGuard g(set_ok("workdps", PyValue::from_int(30)));
    // The return value is read while the guard is still alive, so the caller sees 103; the guard's
    // destructor then puts 53 back.
    if (leave) return mp_precision();
    // A refused change inside a guarded scope must leave the 103 bits in place and must not
    // disturb what the guard will restore.
    EXPECT_TRUE(mp_set_precision("workdps", value_from_str("x")).ok() == false);
    return mp_precision();
  };
  EXPECT_EQ(early_return(true), 103u);
  EXPECT_EQ(mp_precision(), 53u);
  EXPECT_EQ(early_return(false), 103u);
  EXPECT_EQ(mp_precision(), 53u);

  // Nested guards unwind in reverse order: inner goes back to 300, then the exception destroys g
  // and goes back to 53.
  try {
    PrecisionGuard g;
    set_ok("workprec", PyValue::from_int(300));
    {
      PrecisionGuard inner;
      set_ok("extradps", PyValue::from_int(10));
      // Ten extra digits add 34 bits here too, 300 + 34 = 334, so the step does not depend on the
      // starting precision.
      EXPECT_EQ(mp_precision(), 334u);
    }
    EXPECT_EQ(mp_precision(), 300u);
    throw ProgramFault("unwinding");
  } catch (const ProgramFault&) {
  }
  EXPECT_EQ(mp_precision(), 53u);
  EXPECT_FALSE(mp_high_precision());
}

TEST_F(Mp, PrecisionIsPerThread) {
  set_ok("workdps", PyValue::from_int(30));
  uint64_t seen = 0, after = 0;
  bool computed = false;
  // The thread also fills the package's per-thread caches (a general power
  // and a constant); they go with the thread (the sanitizer build checks).
  std::thread t([&] {
    // A new thread starts at the default 53 bits and does not inherit the 103 set by the thread
    // that launched it.
    seen = mp_precision();
    (void)mp_set_precision("workprec", PyValue::from_int(500));
    after = mp_precision();
    auto r = mpf_binary_op(mpf_at("2", 500), num(0.5), "**");
    BigFloat pi(600);
    mpfr_const_pi(pi.get(), MPFR_RNDN);
    computed = r && r->ok() && r->value().is(PyKind::Mpf);
  });
  // Joining first makes the results written by the thread visible here without a data race, and
  // means its per-thread caches have been torn down before the checks.
  t.join();
  EXPECT_EQ(seen, 53u);
  EXPECT_EQ(after, 500u);
  EXPECT_TRUE(computed);
  // The 500 bits set in the other thread must not reach this one, which keeps its own 103.
  EXPECT_EQ(mp_precision(), 103u);
  EXPECT_TRUE(mp_high_precision());
}

// ------------------------------------------------------------ big floats

// x from a binary text ("-1.011", "1e-3" in base 2 means 2^-3 scaled).
BigFloat bin(const char* text, mpfr_prec_t prec) {
  BigFloat f(prec);
  // A return of 0 means the whole text was a valid base-2 number. The caller has to pass a prec
  // that covers the digits, or the value would be rounded before the test begins.
  EXPECT_EQ(mpfr_set_str(f.get(), text, 2, MPFR_RNDN), 0) << text;  // exact
  return f;
}

// Equality for test results: two NaNs match, and zeros must agree in sign, which mpfr_equal_p
// alone does not check. Precision is not compared, so a 3-bit result can equal a 64-bit
// expectation.
bool same(const BigFloat& a, const BigFloat& b) {
  if (mpfr_nan_p(a.get()) || mpfr_nan_p(b.get())) return mpfr_nan_p(a.get()) && mpfr_nan_p(b.get());
  return mpfr_equal_p(a.get(), b.get()) && mpfr_signbit(a.get()) == mpfr_signbit(b.get());
}

std::string show(const BigFloat& f) {
  char* s = nullptr;
  // MPFR allocates the text, so it is copied into a std::string and released with mpfr_free_str.
  // The cast matches %ld whatever integer type mpfr_prec_t is.
  mpfr_asprintf(&s, "%Rb (prec %ld)", f.get(), static_cast<long>(f.precision()));
  std::string out(s);
  mpfr_free_str(s);
  return out;
}

TEST_F(Mp, RoundHalfToEven) {
  struct Case {
    const char* x;
    mpfr_prec_t prec;
    uint64_t p;
    const char* expected;
  };
  // p counts significant bits, including the leading one. For 1.11 at 2 bits the neighbours are
  // 1.1 and 10; the value is midway and 1.1 ends in an odd bit, so it goes up to 10. In the
  // 128-bit row, 1.001 alone would be a tie going down to 1.0, but the lone 1 at the far end makes
  // it more than half, so the discarded bits have to be examined to the last one.
  const Case cases[] = {
      {"1.01", 64, 2, "1"},          // tie, even kept bit: down
      {"1.11", 64, 2, "10"},         // tie, odd kept bit: up with carry
      {"1.011", 64, 3, "1.1"},       // tie, odd: up
      {"1.0101", 64, 3, "1.01"},     // below half: down
      {"1.0011", 64, 3, "1.01"},     // half plus sticky: up
      {"1.0010", 64, 3, "1.0"},      // tie, even: down
      {"1.00100000000000000000000000000000000000000000000000000000000000000001", 128, 3, "1.01"},
      {"-1.11", 64, 2, "-10"},
      {"-1.101", 64, 3, "-1.1"},
      {"1.101", 64, 0, "1.101"},     // p = 0: unchanged
      {"1.101", 64, 64, "1.101"},    // p at the precision: unchanged
      {"1.101", 64, 500, "1.101"},
      {"0", 64, 1, "0"},
      {"-0", 64, 1, "-0"},
  };
  for (const Case& c : cases) {
    BigFloat r = bigfloat_round(bin(c.x, c.prec), c.p);
    EXPECT_TRUE(same(r, bin(c.expected, 64))) << c.x << " to " << c.p << " bits: " << show(r);
  }
  // A mantissa of all ones carries into a new leading bit: exponent + 1.
  BigFloat ones = bin(std::string(64, '1').c_str(), 64);  // 2^64 - 1
  // MPFR scales the significand to [1/2, 1), so 2^64 - 1 has exponent 64 and 2^64 has exponent 65.
  EXPECT_EQ(mpfr_get_exp(ones.get()), 64);
  BigFloat r = bigfloat_round(ones, 10);
  EXPECT_EQ(mpfr_get_exp(r.get()), 65);
  EXPECT_EQ(mpfr_cmp_ui_2exp(r.get(), 1, 64), 0);
}

TEST_F(Mp, RoundCarryPastLargestExponentIsInfinite) {
  for (int sign : {1, -1}) {
    BigFloat x(64);
    mpfr_set_ui_2exp(x.get(), 1, 64, MPFR_RNDN);
    mpfr_sub_ui(x.get(), x.get(), 1, MPFR_RNDN);  // 64 ones
    // Replacing just the exponent keeps the 64 ones, giving the largest finite 64-bit number.
    // Rounding it to 20 bits carries, and the carry needs an exponent beyond the maximum.
    mpfr_set_exp(x.get(), mpfr_get_emax());
    if (sign < 0) mpfr_neg(x.get(), x.get(), MPFR_RNDN);
    ASSERT_TRUE(mpfr_number_p(x.get()));
    BigFloat r = bigfloat_round(x, 20);
    EXPECT_TRUE(mpfr_inf_p(r.get()));
    EXPECT_EQ(mpfr_sgn(r.get()), sign);
  }
  // These spellings are MPFR's own, read with mpfr_set_str because bigfloat_from_decimal treats
  // such text as NaN. Rounding must pass NaN and both infinities through, sign included.
  for (const char* special : {"@nan@", "@inf@", "-@inf@"}) {
    BigFloat x(64);
    mpfr_set_str(x.get(), special, 10, MPFR_RNDN);
    EXPECT_TRUE(same(bigfloat_round(x, 3), x)) << special;
  }
}

TEST_F(Mp, FromDecimal) {
  struct Case {
    const char* text;
    double expected;  // at 53 bits
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The whole text must be a decimal number or an infinity name. Spaces, hex, underscores,
  // fractions, a bare exponent and MPFR's @inf@ form all read as NaN instead of raising an error.
  // The two e400 rows list what a double would hold, and are checked separately below.
  const Case cases[] = {
      {"0.1", 0.1}, {"-2.5", -2.5}, {"+7", 7.0}, {"1.", 1.0}, {".5", 0.5},
      {"1e3", 1000.0}, {"1E-3", 0.001}, {"-0", -0.0}, {"1e400", INFINITY}, {"1e-400", 0.0},
      {"inf", INFINITY}, {"-Infinity", -INFINITY},
      {"", nan}, {"abc", nan}, {"1.2.3", nan}, {" 1", nan}, {"1 ", nan}, {"1e", nan},
      {"0x10", nan}, {"1_000", nan}, {"--1", nan}, {".", nan}, {"e5", nan}, {"1e+", nan},
      {"@inf@", nan}, {"1/3", nan},
  };
  for (const Case& c : cases) {
    BigFloat f = bigfloat_from_decimal(c.text, 53);
    // The requested precision is kept even when the text is rejected and the value is NaN.
    EXPECT_EQ(f.precision(), 53);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(mpfr_nan_p(f.get())) << c.text;
    } else if (mpfr_number_p(f.get()) || mpfr_inf_p(f.get())) {
      BigFloat e(53);
      // A double fits 53 bits exactly, so this conversion adds no rounding and same() can demand
      // identical values, including the sign of -0.
      mpfr_set_d(e.get(), c.expected, MPFR_RNDN);
      if (std::string_view(c.text) == "1e400") {
        EXPECT_TRUE(mpfr_number_p(f.get()));  // MPFR's range goes far past a double's
      } else if (std::string_view(c.text) == "1e-400") {
        // 1e-400 underflows to 0 as a double but stays a positive number in MPFR's exponent range.
        EXPECT_GT(mpfr_sgn(f.get()), 0);
      } else {
        EXPECT_TRUE(same(f, e)) << c.text << ": " << show(f);
      }
    } else {
      ADD_FAILURE() << c.text << " read as NaN";
    }
  }
  // Precisions outside the package's range: 0 reads at 1 bit; an absurd one
  // is a program fault rather than an attempt to allocate it.
  BigFloat one_bit = bigfloat_from_decimal("3", 0);
  EXPECT_EQ(one_bit.precision(), 1);
  // 3 is midway between the 1-bit numbers 2 and 4; the single kept bit is odd, so the tie carries
  // up to 4.
  EXPECT_EQ(mpfr_cmp_ui(one_bit.get(), 4), 0);
  EXPECT_THROW(bigfloat_from_decimal("1", uint64_t(1) << 40), ProgramFault);
}

// ------------------------------------------------------------ values

TEST_F(Mp, ToValueFollowsWorkingPrecision) {
  // Parsed with far more bits than a double has, so the Float below is produced by rounding at
  // conversion.
  PyValue f = bigfloat_to_value(bigfloat_from_decimal("0.1", 200));
  ASSERT_TRUE(f.is(PyKind::Float));
  EXPECT_EQ(f.as_float(), 0.1);

  set_ok("workdps", PyValue::from_int(30));
  PyValue m = bigfloat_to_value(bigfloat_from_decimal("0.1", 200));
  ASSERT_TRUE(m.is(PyKind::Mpf));
  EXPECT_EQ(m.mpf().precision(), 103);
  // Two routes to the same bits: rounding the 200-bit value to 103, and parsing the text at 103
  // directly.
  EXPECT_TRUE(same(m.mpf(), bigfloat_round(bigfloat_from_decimal("0.1", 200), 103)));
  EXPECT_TRUE(same(m.mpf(), bigfloat_from_decimal("0.1", 103)));
  // Fewer bits than the working precision are kept as they are.
  PyValue low = bigfloat_to_value(bigfloat_from_decimal("0.1", 64));
  // Working precision is an upper bound on the result, not a width to pad to.
  EXPECT_EQ(low.mpf().precision(), 64);
}

// Names the three outcomes of an operator call: no result because the operation does not apply to
// these operands, a Python error, or a value, shown by its kind.
std::string describe(const std::optional<PyResult<PyValue>>& r) {
  if (!r) return "not applicable";
  if (!r->ok()) return r->error().diagnostic();
  return std::string(type_name(r->value().kind()));
}

// Operator cases with error or kind outcomes, at 103 bits unless noted.
TEST_F(Mp, BinaryOpOutcomes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    PyValue a;
    const char* op;
    PyValue b;
    // When set, the row expects this exact error and kind and f64 are ignored.
    std::optional<PyError> error;  // else a value of kind `kind`
    PyKind kind = PyKind::Mpf;
    double f64 = 0;  // the value's nearest double when no error
  };
  set_ok("workdps", PyValue::from_int(30));
  const PyError zero_div = PyError::zero_division();
  const PyError complex_pow = PyError::unsupported("a complex power (mpc) of a negative mpf");
  // A zero divisor raises whatever its sign. In powers, a negative base needs an exponent treated
  // as an integer: 1e9 - 1 qualifies, but 1e10 does not and is reported as a complex power. Base
  // -0 with exponent 0.5 is refused as well, so the sign bit counts even for zero. Zero to a
  // negative power raises, yet 0**nan gives 0. The -2**(1e9-1) row expects -INFINITY merely
  // because the result is far beyond a double's range.
  const Case cases[] = {
      {"1/3", mpf_at("1", 103), "/", PyValue::from_int(3), {}, PyKind::Mpf, 1.0 / 3},
      {"3/mpf", PyValue::from_int(3), "/", mpf_at("4", 103), {}, PyKind::Mpf, 0.75},
      {"str+", mpf_at("1", 103), "+", value_from_str("2"), PyError::type("unsupported operand type(s) for +")},
      {"+str", value_from_str("2"), "-", mpf_at("1", 103), PyError::type("unsupported operand type(s) for -")},
      {"none**", mpf_at("1", 103), "**", PyValue::none(), PyError::type("unsupported operand type(s) for **")},
      {"0/0", mpf_at("0", 103), "/", PyValue::from_int(0), zero_div},
      {"1/-0.0", mpf_at("1", 103), "/", num(-0.0), zero_div},
      {"1/inf", mpf_at("1", 103), "/", num(INFINITY), {}, PyKind::Mpf, 0.0},
      {"1/nan", mpf_at("1", 103), "/", num(nan), {}, PyKind::Mpf, nan},
      {"0**-1", mpf_at("0", 103), "**", PyValue::from_int(-1), zero_div},
      {"-0**-2", mpf_at("-0", 103), "**", PyValue::from_int(-2), zero_div},
      {"-8**(1/3)", mpf_at("-8", 103), "**", num(1.0 / 3), complex_pow},
      {"-2**3", mpf_at("-2", 103), "**", PyValue::from_int(3), {}, PyKind::Mpf, -8.0},
      {"-2**-2", mpf_at("-2", 103), "**", num(-2.0), {}, PyKind::Mpf, 0.25},
      {"-2**1e10", mpf_at("-2", 103), "**", num(1e10), complex_pow},
      {"-2**(1e9-1)", mpf_at("-2", 103), "**", num(1e9 - 1), {}, PyKind::Mpf, -INFINITY},
      {"-0**0.5", mpf_at("-0", 103), "**", num(0.5), complex_pow},
      {"-inf**0.5", mpf_at("-inf", 103), "**", num(0.5), complex_pow},
      {"0**0.5", mpf_at("0", 103), "**", num(0.5), {}, PyKind::Mpf, 0.0},
      {"0**nan", mpf_at("0", 103), "**", num(nan), {}, PyKind::Mpf, 0.0},
      {"0**inf", mpf_at("0", 103), "**", num(INFINITY), {}, PyKind::Mpf, 0.0},
      {"0**-inf", mpf_at("0", 103), "**", num(-INFINITY), zero_div},
      {"0**-0.5", mpf_at("0", 103), "**", num(-0.5), zero_div},
      {"0**-1e10", mpf_at("0", 103), "**", num(-1e10), zero_div},
      {"0**0", mpf_at("0", 103), "**", PyValue::from_int(0), {}, PyKind::Mpf, 1.0},
      {"nan**0.5", mpf_at("nan", 103), "**", num(0.5), {}, PyKind::Mpf, nan},
      {"inf**0.5", mpf_at("inf", 103), "**", num(0.5), {}, PyKind::Mpf, INFINITY},
      {"2**-2", mpf_at("2", 103), "**", PyValue::from_int(-2), {}, PyKind::Mpf, 0.25},
      {"4**0.5", mpf_at("4", 103), "**", num(0.5), {}, PyKind::Mpf, 2.0},
      {"2**mpf", PyValue::from_int(2), "**", mpf_at("10", 103), {}, PyKind::Mpf, 1024.0},
      {"True+", PyValue::from_bool(true), "+", mpf_at("0.5", 103), {}, PyKind::Mpf, 1.5},
      {"1-3", mpf_at("1", 103), "-", PyValue::from_int(3), {}, PyKind::Mpf, -2.0},
      {"2^100*", mpf_at("0.5", 103), "*", value_from_bigint(BigInt(1) << 100), {}, PyKind::Mpf, std::ldexp(1.0, 99)},
      {"frac+", mpf_at("0.5", 103), "+", value_from_ratio(Rational(1, 4)), {}, PyKind::Mpf, 0.75},
  };
  for (const Case& c : cases) {
    auto r = mpf_binary_op(c.a, c.b, c.op);
    ASSERT_TRUE(r.has_value()) << c.name;
    if (c.error) {
      ASSERT_FALSE(r->ok()) << c.name << ": " << describe(r);
      EXPECT_EQ(r->error(), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(r->ok()) << c.name << ": " << describe(r);
    ASSERT_EQ(r->value().kind(), c.kind) << c.name;
    // Exact results such as 0.75 carry the full working precision too, not the few bits they need.
    EXPECT_EQ(r->value().mpf().precision(), 103) << c.name;
    double got = bigfloat_to_f64(r->value().mpf());
    if (std::isnan(c.f64)) {
      EXPECT_TRUE(std::isnan(got)) << c.name;
    } else {
      EXPECT_EQ(got, c.f64) << c.name;
      // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign is compared on its own; 1/inf must
      // give +0.
      EXPECT_EQ(std::signbit(got), std::signbit(c.f64)) << c.name;
    }
  }
}

TEST_F(Mp, BinaryOpNotApplicable) {
  PyValue m = mpf_at("1", 80);
  // A complex operand yields no result, leaving the operation to the caller, whereas a string or
  // None beside an Mpf yields a TypeError. The same empty answer comes back when neither operand
  // is an Mpf and for the operator //.
  EXPECT_FALSE(mpf_binary_op(m, PyValue::from_complex(1, 2), "+").has_value());
  EXPECT_FALSE(mpf_binary_op(PyValue::from_complex(1, 2), m, "*").has_value());
  EXPECT_FALSE(mpf_binary_op(PyValue::from_int(1), PyValue::from_float(2), "+").has_value());
  EXPECT_FALSE(mpf_binary_op(value_from_str("a"), value_from_str("b"), "+").has_value());
  EXPECT_FALSE(mpf_binary_op(m, m, "//").has_value());
}

TEST_F(Mp, BinaryOpAtFiftyThreeBitsGivesFloats) {
  PyValue m = mpf_at("1", 103);
  auto r = mpf_binary_op(m, PyValue::from_int(3), "/");
  ASSERT_TRUE(r && r->ok());
  // The 103-bit operand does not raise the result: the kind comes from the working precision at
  // the time of the call.
  ASSERT_TRUE(r->value().is(PyKind::Float));
  EXPECT_EQ(r->value().as_float(), 1.0 / 3);
  // Raising and restoring: Mpf, then Float again.
  {
    PrecisionGuard g(set_ok("workdps", PyValue::from_int(30)));
    auto hi = mpf_binary_op(m, PyValue::from_int(3), "/");
    ASSERT_TRUE(hi && hi->ok());
    EXPECT_TRUE(hi->value().is(PyKind::Mpf));
  }
  auto again = mpf_binary_op(PyValue::from_int(-2), m, "*");
  ASSERT_TRUE(again && again->ok());
  EXPECT_TRUE(again->value().is(PyKind::Float));
  EXPECT_EQ(again->value().as_float(), -2.0);
  // The 64 guard bits: at 53 bits 0.1 * 3 rounds once, from 117 bits.
  auto tenth = mpf_binary_op(mpf_at("0.1", 200), PyValue::from_int(3), "*");
  ASSERT_TRUE(tenth && tenth->ok());
  // In plain doubles 0.1 * 3 is 0.30000000000000004. Getting 0.3 shows that the 200-bit tenth was
  // not cut to a double before multiplying.
  EXPECT_EQ(tenth->value().as_float(), 0.3);
}

// ------------------------------------------------------------ mpmath oracle

struct Expected {
  uint64_t prec;
  BigFloat value;
};

// Reads lines of name, precision, integer mantissa and binary exponent, meaning mantissa *
// 2^exponent. Lines that do not parse are skipped, and an unreadable file gives an empty map,
// which the caller's size check turns into a failure.
std::map<std::string, Expected> load_oracle() {
  std::map<std::string, Expected> out;
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/mp_base/mp_base.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name, man;
    uint64_t prec = 0;
    long exp = 0;
    if (!(ls >> name >> prec >> man >> exp)) continue;
    BigInt m(man, 10);
    // Sized to the mantissa's bit length so that the conversion and the power-of-two scaling are
    // both exact; the minimum of 1 keeps the precision valid for MPFR.
    BigFloat v(static_cast<mpfr_prec_t>(std::max<uint64_t>(bigint_bit_length(m), 1)));
    mpfr_set_z(v.get(), m.get_mpz_t(), MPFR_RNDN);
    mpfr_mul_2si(v.get(), v.get(), exp, MPFR_RNDN);
    out.emplace(name, Expected{prec, std::move(v)});
  }
  return out;
}

PyValue op_ok(const PyValue& a, const char* op, const PyValue& b) {
  auto r = mpf_binary_op(a, b, op);
  // Throws because gtest's ASSERT macros need a function returning void. The exception fails the
  // test, and the caller's guard still restores the precision while unwinding.
  if (!r || !r->ok()) throw ProgramFault(std::string("operator failed: ") + describe(r));
  return std::move(*r).value();
}

TEST_F(Mp, AgreesWithMpmath) {
  auto oracle = load_oracle();
  ASSERT_EQ(oracle.size(), 12u);
  auto one = [](uint64_t p) { return mpf_at("1", p); };
  // Each builder receives the fixture's precision p and makes its Mpf operands at p, so they are
  // rounded as in the stored calculation. It must run with the working precision already set to p.
  const std::map<std::string, std::function<PyValue(uint64_t)>> cases = {
      {"one_div_three", [&](uint64_t p) { return op_ok(one(p), "/", PyValue::from_int(3)); }},
      {"two_pow_half", [&](uint64_t p) { return op_ok(mpf_at("2", p), "**", num(0.5)); }},
      {"ten_pow_1000", [&](uint64_t p) { return op_ok(mpf_at("10", p), "**", PyValue::from_int(1000)); }},
      {"three_halves_pow_minus7", [&](uint64_t p) { return op_ok(mpf_at("1.5", p), "**", PyValue::from_int(-7)); }},
      {"one_plus_fraction_third", [&](uint64_t p) { return op_ok(one(p), "+", value_from_ratio(Rational(1, 3))); }},
      {"decimal_tenth_200", [&](uint64_t p) { return bigfloat_to_value(bigfloat_from_decimal("0.1", p)); }},
      {"decimal_1e400_64", [&](uint64_t p) { return bigfloat_to_value(bigfloat_from_decimal("1e400", p)); }},
      {"decimal_neg_long_150",
       [&](uint64_t p) {
         return bigfloat_to_value(
             bigfloat_from_decimal("-3.14159265358979323846264338327950288419716939937510", p));
       }},
      {"tenth_minus_float_tenth", [&](uint64_t p) { return op_ok(mpf_at("0.1", p), "-", num(0.1)); }},
      {"third_times_3pow100",
       [&](uint64_t p) {
         BigInt big;
         // 3^100 takes 159 bits, too many for an int64_t, so GMP builds it. The quotient 1/3 is
         // rounded to p bits before this product, and the expected value includes that first
         // rounding.
         mpz_ui_pow_ui(big.get_mpz_t(), 3, 100);
         return op_ok(op_ok(one(p), "/", PyValue::from_int(3)), "*", value_from_bigint(big));
       }},
      {"three_pow_quarter_113", [&](uint64_t p) { return op_ok(mpf_at("3", p), "**", mpf_at("0.25", p)); }},
      {"two_pow_mpf_tenth_300",
       [&](uint64_t p) { return op_ok(PyValue::from_int(2), "**", op_ok(one(p), "/", PyValue::from_int(10))); }},
  };
  for (const auto& [name, exp] : oracle) {
    auto it = cases.find(name);
    // The names are unique on both sides and there are twelve of each, so a fixture name without a
    // builder fails here and no builder is left unused.
    ASSERT_NE(it, cases.end()) << name;
    PrecisionGuard g;
    // Comes before the builder because operators and bigfloat_to_value round to the working
    // precision; left at 53 they would return Floats and fail the kind check below.
    set_ok("workprec", PyValue::from_int(static_cast<int64_t>(exp.prec)));
    PyValue v = it->second(exp.prec);
    ASSERT_TRUE(v.is(PyKind::Mpf)) << name;
    // No tolerance is allowed: a difference in the last bit fails, and both values are printed in
    // binary to show where they part.
    EXPECT_TRUE(same(v.mpf(), exp.value)) << name << ": " << show(v.mpf()) << " vs " << show(exp.value);
  }
}

}  // namespace
}  // namespace mp_base_test
}  // namespace qv
