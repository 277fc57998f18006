// ** // % and &: result kinds, size limits, special cases and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "arith_test_util.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace pow_test {
namespace {

using namespace arith_test;

// Pins what the runtime's power, floor division, modulo and bitwise-and operators give for mixed
// operand kinds, down to the result kind and the exact error. Table rows hold a label, the
// function under test, two operands and the expected value or error, and run_binary_table works
// through them. A few tests call the lower helpers directly. Expected values too long for a
// literal are built by the small functions here.
PyValue Ten(int e) { return value_from_bigint(BigInt("1" + std::string(e, '0'))); }
// Gets the expected power from GMP itself, so the row 3 ** 2097152 does not compare py_pow with
// its own result.
PyValue Pow3(unsigned long e) {
  BigInt v;
  mpz_ui_pow_ui(v.get_mpz_t(), 3, e);
  return value_from_bigint(std::move(v));
}
// Refusal of an exponent whose magnitude is above 100000 on a fraction base; integer powers that
// grow too large expect Beyond64() instead.
PyError ExactBeyond() { return PyError::unsupported("an exact power beyond 100000"); }

// The size limit is pinned from both sides: 2 ** 4194304 is worked out and 2 ** 4194305 is
// refused. 3 ** 2097152 is about 3.32 million bits long and passes. Bases 0, 1 and -1 do not grow,
// so the limit must not catch them: (-1) ** 10**30 is 1 because the exponent is even.
TEST(Pow, IntegerTable) {
  // (-2) ** 63 is exactly the least int64_t, while 2 ** 63 is one more than the greatest and needs
  // a big integer. A negative integer exponent gives a float, so 2 ** -(2**64) underflows to 0.0,
  // and 2**1100 fails to convert because a double ends just below 2**1024.
  run_binary_table({
      {"2 ** 10", py_pow, I(2), I(10), I(1024)},
      {"2 ** 62", py_pow, I(2), I(62), I(int64_t(1) << 62)},
      {"2 ** 63 overflows into big", py_pow, I(2), I(63), Pow2(63)},
      {"2 ** 64", py_pow, I(2), I(64), Pow2(64)},
      {"(-2) ** 63 fits", py_pow, I(-2), I(63), I(kMin)},
      {"(-2) ** 64", py_pow, I(-2), I(64), Pow2(64)},
      {"3 ** 39", py_pow, I(3), I(39), I(4052555153018976267)},
      {"3 ** 41", py_pow, I(3), I(41), Big("36472996377170786403")},
      {"0 ** 0", py_pow, I(0), I(0), I(1)},
      {"0 ** 5", py_pow, I(0), I(5), I(0)},
      {"True ** 5", py_pow, B(true), I(5), I(1)},
      {"2 ** True", py_pow, I(2), B(true), I(2)},
      {"(-1) ** huge odd", py_pow, I(-1), I(kMax), I(-1)},
      {"1 ** huge", py_pow, I(1), I(kMax), I(1)},
      {"2 ** 2**32 refused untried", py_pow, I(2), I(int64_t(1) << 32), Beyond64()},
      {"2 ** -1", py_pow, I(2), I(-1), F(0.5)},
      {"1 ** -1", py_pow, I(1), I(-1), F(1.0)},
      {"0 ** -1", py_pow, I(0), I(-1), ZeroDiv()},
      {"(-1) ** 10**30", py_pow, I(-1), Ten(30), I(1)},
      {"0 ** 10**30", py_pow, I(0), Ten(30), I(0)},
      {"1 ** 10**30", py_pow, I(1), Ten(30), I(1)},
      {"2 ** 10**30", py_pow, I(2), Ten(30), Beyond64()},
      {"2 ** 4194305 past the bit limit", py_pow, I(2), I(4194305), Beyond64()},
      {"2 ** 4194304 at the limit", py_pow, I(2), I(4194304), Pow2(4194304)},
      {"3 ** 2097152", py_pow, I(3), I(2097152), Pow3(2097152)},
      {"big ** 2", py_pow, Pow2(64), I(2), Pow2(128)},
      {"big ** 0", py_pow, Pow2(64), I(0), I(1)},
      {"big ** -1 is a float", py_pow, Pow2(64), I(-1), F(0x1p-64)},
      {"huge big ** -1 overflows converting", py_pow, Pow2(1100), I(-1), Ovf()},
      {"big ** big", py_pow, Pow2(64), Pow2(64), Beyond64()},
      {"2 ** -big", py_pow, I(2), Pow2(64, -1), F(0.0)},
      {"(-big) ** 3", py_pow, Pow2(64, -1), I(3), Pow2(192, -1)},
  });
}

// A whole exponent keeps a fraction exact, and a negative one turns the ratio over: (2/3) ** -2 is
// (3/2) ** 2 = 9/4. Fraction(-1,1) counts as whole, so 2 raised to it is the exact 1/2, although
// the plain integer -1 gives the float 0.5.
TEST(Pow, FractionTable) {
  // Two limits meet here. The exponent 100001 is refused for its magnitude even on the base 2/1,
  // and so is -2**63, whose magnitude does not fit in int64_t. In the last row the exponent 100000
  // is allowed, but 10**100000 raised to it would be 10**(10**10), so the result's size is
  // refused.
  run_binary_table({
      {"Fraction(2,3) ** 2", py_pow, Fr(2, 3), I(2), Fr(4, 9)},
      {"Fraction(2,3) ** -2", py_pow, Fr(2, 3), I(-2), Fr(9, 4)},
      {"Fraction(-2,3) ** -3", py_pow, Fr(-2, 3), I(-3), Fr(-27, 8)},
      {"Fraction(2,1) ** 2 stays a Fraction", py_pow, Fr(2, 1), I(2), Fr(4, 1)},
      {"Fraction ** True", py_pow, Fr(2, 3), B(true), Fr(2, 3)},
      {"Fraction(0,1) ** -1", py_pow, Fr(0, 1), I(-1), ZeroDiv()},
      {"Fraction(2,1) ** 100001", py_pow, Fr(2, 1), I(100001), ExactBeyond()},
      {"Fraction(2,1) ** -100001", py_pow, Fr(2, 1), I(-100001), ExactBeyond()},
      {"Fraction(1,2) ** -2**63", py_pow, Fr(1, 2), I(kMin), ExactBeyond()},
      {"2 ** Fraction(3,1)", py_pow, I(2), Fr(3, 1), I(8)},
      {"2 ** Fraction(-1,1)", py_pow, I(2), Fr(-1, 1), Fr(1, 2)},
      {"0 ** Fraction(-1,1)", py_pow, I(0), Fr(-1, 1), ZeroDiv()},
      {"big ** Fraction(2,1)", py_pow, Pow2(64), Fr(2, 1), Pow2(128)},
      {"4 ** Fraction(1,2) is a float", py_pow, I(4), Fr(1, 2), F(2.0)},
      {"Fraction ** Fraction(1,2)", py_pow, Fr(1, 4), Fr(1, 2), F(0.5)},
      {"Fraction ** Float", py_pow, Fr(1, 4), F(0.5), F(0.5)},
      {"Float ** Fraction(2,1)", py_pow, F(1.5), Fr(2, 1), F(2.25)},
      {"Fraction ** big", py_pow, Fr(1, 2), Pow2(64), F(0.0)},
      {"Fraction exponent numerator beyond 64 bits", py_pow, Fr(1, 2),
       value_from_ratio(Rational(BigInt(Pow2(64).bigint()))), Beyond64()},
      {"Fraction ** Str fails converting", py_pow, Fr(1, 2), S("x"),
       PyError::type("a number is required")},
      {"Str ** Fraction(2,1)", py_pow, S("x"), Fr(2, 1), TypeErr("**")},
      {"None ** Fraction(1,2)", py_pow, N(), Fr(1, 2), TypeErr("**")},
      {"oversized exact fraction power refused", py_pow,
       value_from_ratio(Rational(BigInt(Ten(100000).bigint()), BigInt(3))), I(100000), Beyond64()},
  });
}

TEST(Pow, FloatTable) {
  // A negative base with a fractional exponent turns complex: -8 has magnitude 8 and angle pi, so
  // its power 1/3 has magnitude 2 and angle pi/3, about 1 + 1.732j. The expected parts carry
  // rounding, such as 8.66e-17 where exact arithmetic has 0.
  run_binary_table({
      {"2.0 ** 0.5", py_pow, F(2.0), F(0.5), F(std::sqrt(2.0))},
      {"NaN ** 0", py_pow, F(kNan), I(0), F(1.0)},
      {"NaN ** -0.0", py_pow, F(kNan), F(-0.0), F(1.0)},
      {"NaN ** 1", py_pow, F(kNan), I(1), F(kNan)},
      {"1 ** NaN", py_pow, I(1), F(kNan), F(1.0)},
      {"2 ** NaN", py_pow, I(2), F(kNan), F(kNan)},
      {"0.0 ** -1.0", py_pow, F(0.0), F(-1.0), ZeroDiv()},
      {"-0.0 ** -0.5", py_pow, F(-0.0), F(-0.5), ZeroDiv()},
      {"0.0 ** -inf", py_pow, F(0.0), F(-kInf), F(kInf)},
      {"(-8.0) ** (1/3) is complex", py_pow, F(-8.0), F(1.0 / 3.0),
       C(0x1.0000000000001p+0, 0x1.bb67ae8584caap+0)},
      {"(-2.0) ** 0.5", py_pow, F(-2.0), F(0.5), C(8.659560562354934e-17, 1.4142135623730951)},
      {"(-2.0) ** 2.0", py_pow, F(-2.0), F(2.0), F(4.0)},
      {"(-inf) ** 0.5 is complex", py_pow, F(-kInf), F(0.5), C(kInf, kInf)},
      {"10.0 ** 400", py_pow, F(10.0), I(400), Ovf()},
      {"inf ** 2", py_pow, F(kInf), I(2), F(kInf)},
      {"2.0 ** inf", py_pow, F(2.0), F(kInf), F(kInf)},
      {"Int ** Float", py_pow, I(9), F(0.5), F(3.0)},
      {"Float ** big", py_pow, F(1.0), Pow2(64), F(1.0)},
      {"Float ** huge big overflows converting", py_pow, F(1.0), Pow2(1100), Ovf()},
      {"Str ** Int", py_pow, S("a"), I(2), TypeErr("**")},
      {"List ** Int", py_pow, L({}), I(2), TypeErr("**")},
  });
}

// The exponent settles a zero base: 0 gives 1, a positive real gives 0, and a negative or
// imaginary one is a division by zero. 2**1100 as exponent ends in the type error here, whereas a
// float base reports an overflow.
TEST(Pow, ComplexTable) {
  run_binary_table({
      {"(1+1j) ** 2", py_pow, C(1, 1), I(2), C(0, 2)},
      {"1j ** -1", py_pow, C(0, 1), I(-1), C(0, -1)},
      {"0j ** -1", py_pow, C(0, 0), I(-1), ZeroDiv()},
      {"0j ** 0", py_pow, C(0, 0), I(0), C(1, 0)},
      {"0j ** 1.5j", py_pow, C(0, 0), C(0, 1.5), ZeroDiv()},
      {"0j ** 1.5", py_pow, C(0, 0), F(1.5), C(0, 0)},
      {"0j ** -1.5", py_pow, C(0, 0), F(-1.5), ZeroDiv()},
      {"(2+0j) ** 0.5 by the general formula", py_pow, C(2, 0), F(0.5), C(1.4142135623730951, 0)},
      {"(2+3j) ** -3", py_pow, C(2, 3), I(-3), C(-0.020937642239417388, -0.004096495220755576)},
      {"(1+2j) ** (0.5+0.25j)", py_pow, C(1, 2), C(0.5, 0.25), C(0.8259032269525077, 0.7767752634267686)},
      {"1.5j ** 2.5", py_pow, C(0, 1.5), F(2.5), C(-1.9485571585149872, -1.9485571585149868)},
      {"overflow from finite parts", py_pow, C(1e200, 1e200), I(2), Ovf()},
      {"general overflow", py_pow, C(10, 0), F(400.5), Ovf()},
      {"Complex ** Str", py_pow, C(1, 1), S("a"), TypeErr("**")},
      {"Complex ** oversized big goes on to the type error", py_pow, C(1, 1), Pow2(1100), TypeErr("**")},
  });
  // Infinite operands are not overflow.
  auto r = complex_pow({kInf, 0}, {2, 0});
  // Success alone is checked, not the parts of the result.
  ASSERT_TRUE(r.ok());
}

// Quotients are floored and remainders take the divisor's sign, so that a = q * b + r holds: -7 //
// 2 is -4 and -7 % 2 is 1. In C++ both / and % of the least int64_t by -1 are undefined, so those
// rows guard the pair, expecting 2**63 and 0.
TEST(FloorDivMod, Table) {
  run_binary_table({
      {"7 // 2", py_floordiv, I(7), I(2), I(3)},
      {"-7 // 2", py_floordiv, I(-7), I(2), I(-4)},
      {"7 // -2", py_floordiv, I(7), I(-2), I(-4)},
      {"7 % -2", py_mod, I(7), I(-2), I(-1)},
      {"-7 % 2", py_mod, I(-7), I(2), I(1)},
      {"-6 % 3", py_mod, I(-6), I(3), I(0)},
      {"True // True", py_floordiv, B(true), B(true), I(1)},
      {"7 // 0", py_floordiv, I(7), I(0), ZeroDiv()},
      {"7 % False", py_mod, I(7), B(false), ZeroDiv()},
      {"-2**63 // -1 needs a big integer", py_floordiv, I(kMin), I(-1), Pow2(63)},
      {"-2**63 % -1", py_mod, I(kMin), I(-1), I(0)},
      {"-2**63 // 1", py_floordiv, I(kMin), I(1), I(kMin)},
      {"-2**63 % 2**63-1", py_mod, I(kMin), I(kMax), I(kMax - 1)},
      {"big // Int", py_floordiv, Pow2(64, -1), I(3), Big("-6148914691236517206")},
      {"big % Int", py_mod, Pow2(64, -1), I(3), I(2)},
      {"Int % big takes its sign", py_mod, I(1), Pow2(64, -1), Big("-18446744073709551615")},
      {"big // 0", py_floordiv, Pow2(64), I(0), ZeroDiv()},
      {"Fraction(7,2) // 1", py_floordiv, Fr(7, 2), I(1), I(3)},
      {"Fraction(7,2) % 1", py_mod, Fr(7, 2), I(1), Fr(1, 2)},
      {"Fraction(-7,2) // 1", py_floordiv, Fr(-7, 2), I(1), I(-4)},
      {"Fraction % Fraction(-1,3)", py_mod, Fr(1, 2), Fr(-1, 3), Fr(-1, 6)},
      {"Fraction // 0", py_floordiv, Fr(1, 2), I(0), ZeroDiv()},
      {"Fraction // Float", py_floordiv, Fr(7, 2), F(2.0), F(1.0)},
      {"7.5 % 2", py_mod, F(7.5), I(2), F(1.5)},
      {"-7.5 % 2", py_mod, F(-7.5), I(2), F(0.5)},
      {"-7.5 // 2", py_floordiv, F(-7.5), I(2), F(-4.0)},
      {"0.0 % -2.0", py_mod, F(0.0), F(-2.0), F(-0.0)},
      {"-0.0 // 5.0", py_floordiv, F(-0.0), F(5.0), F(-0.0)},
      {"7 // 0.0", py_floordiv, I(7), F(0.0), ZeroDiv()},
      {"7 % -0.0", py_mod, I(7), F(-0.0), ZeroDiv()},
      {"big % Float", py_mod, Pow2(64), F(3.0), F(1.0)},
      {"Complex // 1", py_floordiv, C(1, 0), I(1), TypeErr("//")},
      {"Str % Int", py_mod, S("a"), I(1), TypeErr("%")},
      {"None // None", py_floordiv, N(), N(), TypeErr("//")},
  });
}

TEST(FloorDivMod, FloatDivmod) {
  struct Case {
    double x, y, q, r;
  };
  // -1e-300 by 1e300 floors to -1, and the remainder, a hair below 1e300, rounds to the divisor
  // itself. An infinite dividend gives NaN twice without an error.
  const Case cases[] = {
      {5.0, -3.0, -2.0, -1.0},     {-0.0, 5.0, -0.0, 0.0},    {-1e-300, 1e300, -1.0, 1e300},
      {7.5, 2.0, 3.0, 1.5},        {-7.5, 2.0, -4.0, 0.5},    {kInf, 2.0, kNan, kNan},
      {1.0, kInf, 0.0, 1.0},       {6.0, 3.0, 2.0, 0.0},      {-6.0, 3.0, -2.0, 0.0},
      // (x - fmod(x, y)) / y falls just short of a whole number here; the
      // floor alone would be one too low.
      {8.4, -0.3, -29.0, -0.2999999999999993},
      {565.4007514587511, 0.2, 2827.0, 0.0007514587510427106},
  };
  for (const Case& c : cases) {
    auto r = float_divmod(c.x, c.y);
    ASSERT_TRUE(r.ok());
    // Plain == would reject the NaN row and accept 0.0 where -0.0 is expected.
    EXPECT_TRUE(same_double(r.value().first, c.q) && same_double(r.value().second, c.r))
        << c.x << " divmod " << c.y << " gave " << r.value().first << ", " << r.value().second;
  }
  EXPECT_FALSE(float_divmod(1.0, -0.0).ok());
}

// Negative integers act as two's complement with endless leading ones: -(2**70) has its low 70
// bits clear, so masking it with 2**71 - 1 leaves 2**70. A Bool comes back only from two Bools.
// For collections the result holds the left operand's elements, so [1, 1, 2] & [1.0] gives the
// integer 1, once.
TEST(BitAnd, Table) {
  run_binary_table({
      {"6 & 3", py_bitand, I(6), I(3), I(2)},
      {"True & False is a Bool", py_bitand, B(true), B(false), B(false)},
      {"True & True", py_bitand, B(true), B(true), B(true)},
      {"True & 3 is an Int", py_bitand, B(true), I(3), I(1)},
      {"-1 & -2**63", py_bitand, I(-1), I(kMin), I(kMin)},
      {"-1 & (2**70 + 5)", py_bitand, I(-1), Big("1180591620717411303429"), Big("1180591620717411303429")},
      {"-(2**70) & (2**71 - 1)", py_bitand, Pow2(70, -1), Big("2361183241434822606847"), Pow2(70)},
      {"big & small back to Int", py_bitand, Pow2(70), I(255), I(0)},
      {"{1, 2} & [2, 3]", py_bitand, St({I(1), I(2)}), L({I(2), I(3)}), St({I(2)})},
      {"[1, 1, 2] & [1] keeps a's order, distinct", py_bitand, L({I(1), I(1), I(2)}), L({F(1.0)}), St({I(1)})},
      {"1.5 & 1", py_bitand, F(1.5), I(1), TypeErr("&")},
      {"Tuple & Tuple", py_bitand, T({}), T({}), TypeErr("&")},
      {"Dict & Set", py_bitand, D(), St({}), TypeErr("&")},
  });
}

TEST(Pow, HelpersDirect) {
  EXPECT_TRUE(matches(bigint_pow(BigInt(-3), 3), I(-27)));
  EXPECT_TRUE(matches(bigint_pow(BigInt(0), 0), I(1)));
  // The largest uint64_t is odd, so -1 stays -1; with the base 2 the same exponent has to be
  // refused.
  EXPECT_TRUE(matches(bigint_pow(BigInt(-1), std::numeric_limits<uint64_t>::max()), I(-1)));
  EXPECT_TRUE(matches(bigint_pow(BigInt(2), std::numeric_limits<uint64_t>::max()), Beyond64()));
  auto q = fraction_pow(Rational(-2, 3), -2);
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q.value(), Rational(9, 4));
  EXPECT_EQ(q.value().get_den(), 4);
  EXPECT_TRUE(matches(float_pow(-8.0, 3.0), F(-512.0)));
}

}  // namespace
}  // namespace pow_test
}  // namespace qv
