// + - * / and unary minus: result kinds, limits, messages and step counts.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <fstream>
#include <string>
#include <cmath>
#include <cstdint>
#include <limits>

#include "arith_test_util.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace arith_test {
namespace {

using namespace arith_test;

// Pins down the arithmetic operators on engine values: which kind of result each pair of operands
// gives, where a result overflows or is refused, the exact error, and the steps charged. Most
// tests are tables of a label, an operator, two operands and the expected outcome, so a new case
// is usually one more row. Others call the coercion, set and magnitude helpers directly. The last
// test raises the working precision to reach the big-float values.
TEST(Arith, AddTable) {
  // Results move between Int and big by size: 2**63 - 1 plus 1 becomes big, and big 2**63 plus -1
  // comes back as an Int. Fractions don't collapse in the same way, so two halves give the
  // Fraction 1/1. A big too large for a double overflows beside a Float but is a type error beside
  // a Complex.
  run_binary_table({
      {"2**63-1 + 1 grows into a big integer", py_add, I(kMax), I(1), Pow2(63)},
      {"-2**63 + -1", py_add, I(kMin), I(-1), Big("-9223372036854775809")},
      {"True + True is an Int", py_add, B(true), B(true), I(2)},
      {"Int + Float", py_add, I(1), F(2.5), F(3.5)},
      {"Bool + Float", py_add, B(true), F(0.25), F(1.25)},
      {"big + big", py_add, Pow2(64), Pow2(64), Pow2(65)},
      {"big + Int back into Int", py_add, Pow2(63), I(-1), I(kMax)},
      {"big + Float", py_add, Pow2(64), F(1.0), F(18446744073709551616.0)},
      {"huge big + Float overflows", py_add, Pow2(1100), F(1.0), Ovf()},
      {"Float + huge big overflows", py_add, F(1.0), Pow2(1100), Ovf()},
      {"halves make a Fraction 1", py_add, Fr(1, 2), Fr(1, 2), Fr(1, 1)},
      {"Fraction + Int", py_add, Fr(1, 3), I(1), Fr(4, 3)},
      {"Fraction + big", py_add, Fr(1, 2), Pow2(64), value_from_ratio(Rational("36893488147419103233/2"))},
      {"Fraction + Float is a Float", py_add, Fr(1, 2), F(0.5), F(1.0)},
      {"Float + Fraction", py_add, F(0.25), Fr(1, 4), F(0.5)},
      {"Complex + Int", py_add, C(1, 2), I(1), C(2, 2)},
      {"Float + Complex", py_add, F(0.5), C(1, -2), C(1.5, -2)},
      {"Fraction + Complex", py_add, Fr(1, 2), C(1, 1), C(1.5, 1)},
      {"Complex + oversized big falls to the type error", py_add, C(1, 0), Pow2(1100), TypeErr("+")},
      {"Str + Str", py_add, S("ab"), S("cd"), S("abcd")},
      {"List + List", py_add, L({I(1), I(2)}), L({I(3)}), L({I(1), I(2), I(3)})},
      {"Tuple + Tuple", py_add, T({I(1)}), T({I(2)}), T({I(1), I(2)})},
      {"List + Tuple", py_add, L({I(1)}), T({I(2)}), TypeErr("+")},
      {"Str + Int", py_add, S("a"), I(1), TypeErr("+")},
      {"None + Int", py_add, N(), I(1), TypeErr("+")},
      {"Set + Set", py_add, St({I(1)}), St({I(2)}), TypeErr("+")},
      {"Dict + Dict", py_add, D(), D(), TypeErr("+")},
      {"inf + -inf", py_add, F(kInf), F(-kInf), F(kNan)},
  });
}

TEST(Arith, SubTable) {
  // Subtraction also serves as set difference. A List operand is accepted and the result is a Set
  // without duplicates: [1, 2, 2, 3] minus [3] gives {1, 2}. Members are compared by value across
  // kinds, so 2.0 removes the Int 2. Tuples and Dicts are refused.
  run_binary_table({
      {"2**63 as big - 1", py_sub, Pow2(63), I(1), I(kMax)},
      {"-2**63 - 1", py_sub, I(kMin), I(1), Big("-9223372036854775809")},
      {"0 - -2**63", py_sub, I(0), I(kMin), Pow2(63)},
      {"False - True", py_sub, B(false), B(true), I(-1)},
      {"Float - Int", py_sub, F(0.5), I(1), F(-0.5)},
      {"Fraction - Fraction", py_sub, Fr(1, 2), Fr(1, 3), Fr(1, 6)},
      {"Complex - Complex", py_sub, C(1, 1), C(0.5, 2), C(0.5, -1)},
      {"list minus list is a set", py_sub, L({I(1), I(2), I(2), I(3)}), L({I(3)}), St({I(1), I(2)})},
      {"set minus list by value equality", py_sub, St({I(1), I(2)}), L({F(2.0)}), St({I(1)})},
      {"set minus set", py_sub, St({S("a"), S("b")}), St({S("b")}), St({S("a")})},
      {"Dict - Dict", py_sub, D(), D(), TypeErr("-")},
      {"Tuple - Tuple", py_sub, T({I(1)}), T({I(1)}), TypeErr("-")},
      {"Str - Str", py_sub, S("a"), S("a"), TypeErr("-")},
  });
}

TEST(Arith, MulTable) {
  // The bit limit is tested from both sides: 2**4194302 times 2 is the largest power of two
  // allowed, 2**4194303, and one more doubling is refused. Repetition takes an Int count on either
  // side. A Bool or a big count is a type error, and a negative count gives an empty result.
  run_binary_table({
      {"2**63-1 * 2", py_mul, I(kMax), I(2), Big("18446744073709551614")},
      {"-2**63 * -1", py_mul, I(kMin), I(-1), Pow2(63)},
      {"True * True", py_mul, B(true), B(true), I(1)},
      {"Int * Float", py_mul, I(3), F(0.5), F(1.5)},
      {"big * big", py_mul, Pow2(64), Pow2(64), Pow2(128)},
      {"big * 0", py_mul, Pow2(64), I(0), I(0)},
      {"product at the bit limit", py_mul, Pow2(4194302), I(2), Pow2(4194303)},
      {"product past the bit limit", py_mul, Pow2(4194303), I(2), Beyond64()},
      {"huge product refused", py_mul, Pow2(4194303), Pow2(4194303), Beyond64()},
      {"complex product", py_mul, C(1, 2), C(3, 4), C(-5, 10)},
      {"Fraction * Fraction to denominator 1", py_mul, Fr(1, 2), Fr(2, 1), Fr(1, 1)},
      {"Fraction * Float", py_mul, Fr(1, 4), F(2.0), F(0.5)},
      {"Str * Int", py_mul, S("ab"), I(3), S("ababab")},
      {"Int * Str", py_mul, I(3), S("ab"), S("ababab")},
      {"Str * 0", py_mul, S("ab"), I(0), S("")},
      {"Str * negative", py_mul, S("ab"), I(-2), S("")},
      {"Str * True", py_mul, S("ab"), B(true), TypeErr("*")},
      {"Str * big", py_mul, S("ab"), Pow2(64), TypeErr("*")},
      {"Str * Float", py_mul, S("ab"), F(2.0), TypeErr("*")},
      {"Tuple * Int", py_mul, T({I(1), I(2)}), I(2), TypeErr("*")},
      {"List * Int", py_mul, L({I(1), I(2)}), I(2), L({I(1), I(2), I(1), I(2)})},
      {"Int * List", py_mul, I(2), L({I(7)}), L({I(7), I(7)})},
      {"List * negative", py_mul, L({I(1)}), I(-1), L({})},
      {"List * Bool", py_mul, L({I(1)}), B(true), TypeErr("*")},
      {"Str * Str", py_mul, S("a"), S("b"), TypeErr("*")},
  });
}

TEST(Arith, RepetitionPastTheSizeCapIsAnErrorValue) {
  // Text and lists have separate messages, and the rows check that the right one appears whichever
  // side holds the count.
  const PyError str_long = PyError::unsupported("repeated string is too long");
  const PyError list_long = PyError::unsupported("not enough memory for the repeated list");
  // Three items times 2**63 - 1 doesn't fit in 64 bits, so a plain product can't be relied on to
  // test the size. Empty text and empty lists must succeed with any count, since their result
  // stays empty.
  run_binary_table({
      {"text past 2**31 bytes", py_mul, S("ab"), I(int64_t(1) << 40), str_long},
      {"count times length wraps 64 bits", py_mul, S("abc"), I(kMax), str_long},
      {"count first", py_mul, I(kMax), S("a"), str_long},
      {"empty text any count", py_mul, S(""), I(kMax), S("")},
      {"list past the cap", py_mul, L({I(1)}), I(int64_t(1) << 40), list_long},
      {"list count wraps", py_mul, L({I(1), I(2), I(3)}), I(kMax), list_long},
      {"empty list any count", py_mul, L({}), I(kMax), L({})},
  });
  // One byte past the cap is refused before anything is allocated.
  EXPECT_TRUE(matches(py_mul(S("a"), I(int64_t(kMaxRepeatBytes) + 1)), str_long));
  // The list cap is counted in elements, the byte cap divided by the size of one PyValue; a
  // single-element list repeated once more than that must fail.
  EXPECT_TRUE(matches(py_mul(L({I(1)}), I(int64_t(kMaxRepeatBytes / sizeof(PyValue)) + 1)), list_long));
}

TEST(Arith, TrueDivTable) {
  // Int division always gives a Float, while Fraction by Fraction or Int stays a Fraction. Two
  // integers are divided exactly before rounding, so 10**400 / 10**399 is 10.0 though neither fits
  // a double; with 2.0 as divisor the dividend must become a double first and overflows. A zero
  // divisor is reported before an overflowing dividend, but a wrong operand kind is reported
  // before a zero divisor.
  run_binary_table({
      {"7 / 2", py_truediv, I(7), I(2), F(3.5)},
      {"0 / 5", py_truediv, I(0), I(5), F(0.0)},
      {"True / 2", py_truediv, B(true), I(2), F(0.5)},
      {"1 / 0", py_truediv, I(1), I(0), ZeroDiv()},
      {"1 / False", py_truediv, I(1), B(false), ZeroDiv()},
      {"1.0 / -0.0", py_truediv, F(1.0), F(-0.0), ZeroDiv()},
      {"zero divisor checked before an overflowing dividend", py_truediv, Pow2(1100), F(0.0), ZeroDiv()},
      {"2**53+1 rounds before dividing", py_truediv, I((int64_t(1) << 53) + 1), I(1), F(9007199254740992.0)},
      {"10**400 / 10**399 exactly", py_truediv,
       value_from_bigint(BigInt("1" + std::string(400, '0'))),
       value_from_bigint(BigInt("1" + std::string(399, '0'))), F(10.0)},
      {"10**400 / 1 overflows", py_truediv, value_from_bigint(BigInt("1" + std::string(400, '0'))), I(1), Ovf()},
      {"10**400 / 2.0 overflows in the float step", py_truediv,
       value_from_bigint(BigInt("1" + std::string(400, '0'))), F(2.0), Ovf()},
      {"1 / 10**400 underflows to 0.0", py_truediv, I(1),
       value_from_bigint(BigInt("1" + std::string(400, '0'))), F(0.0)},
      {"big / 0", py_truediv, Pow2(64), I(0), ZeroDiv()},
      {"(2**64+1) / 2**64 rounded once", py_truediv, Big("18446744073709551617"), Pow2(64), F(1.0)},
      {"Fraction / Fraction", py_truediv, Fr(1, 3), Fr(2, 3), Fr(1, 2)},
      {"Fraction / 0", py_truediv, Fr(1, 3), I(0), ZeroDiv()},
      {"Int / Fraction", py_truediv, I(1), Fr(1, 2), Fr(2, 1)},
      {"Fraction / 0.0", py_truediv, Fr(1, 3), F(0.0), ZeroDiv()},
      {"complex Smith quotient", py_truediv, C(1, 2), C(3, 4), C(0.44, 0.08)},
      {"complex, |bi| > |br| branch", py_truediv, C(1, 0), C(0, 2), C(0.0, -0.5)},
      {"complex by zero", py_truediv, C(1, 1), I(0), ZeroDiv()},
      {"complex by complex zero", py_truediv, C(1, 1), C(0, 0), ZeroDiv()},
      {"complex by NaN", py_truediv, C(1, 1), C(kNan, 0), C(kNan, kNan)},
      {"Str / Int", py_truediv, S("x"), I(2), TypeErr("/")},
      {"Str / 0.0 is the type error", py_truediv, S("x"), F(0.0), TypeErr("/")},
  });
}

TEST(Arith, UnaryNeg) {
  struct Case {
    const char* name;
    PyValue a;
    Outcome want;
  };
  // The first two rows are a pair: -2**63 has no positive counterpart in 64 bits, so negating it
  // gives a big, and negating that big must return to an Int. The zero rows need the sign bit
  // flipped, which subtracting from zero wouldn't do: 0.0 - 0.0 is 0.0, not -0.0.
  const std::vector<Case> cases = {
      {"-(-2**63) is the big 2**63", I(kMin), Pow2(63)},
      {"-(big 2**63) is the Int -2**63", Pow2(63), I(kMin)},
      {"-(2**63 - 1)", I(kMax), I(-kMax)},
      {"-True", B(true), I(-1)},
      {"-False", B(false), I(0)},
      {"-0.0", F(0.0), F(-0.0)},
      {"--0.0", F(-0.0), F(0.0)},
      {"complex signs", C(1, -0.0), C(-1, 0.0)},
      {"Fraction", Fr(1, 2), Fr(-1, 2)},
      {"big", Pow2(100), Pow2(100, -1)},
      {"None", N(), TypeErr("unary -")},
      {"Str", S("a"), TypeErr("unary -")},
      {"List", L({}), TypeErr("unary -")},
  };
  for (const Case& c : cases) EXPECT_TRUE(matches(py_unary_neg(c.a), c.want)) << c.name;
  // A NaN keeps its payload; only the sign bit changes.
  const double nan_payload = std::bit_cast<double>(uint64_t(0x7ff8000000000123));
  auto r = py_unary_neg(F(nan_payload));
  // An ASSERT, because the next line reads the value and there is none to read after an error.
  ASSERT_TRUE(r.ok());
  // The bits are compared because a NaN is unequal to everything, itself included. Only the top
  // bit differs: 7ff8 becomes fff8 and the payload 123 stays.
  EXPECT_EQ(std::bit_cast<uint64_t>(r.value().as_float()), uint64_t(0xfff8000000000123));
}

TEST(Arith, StepCounts) {
  struct Case {
    const char* name;
    BinaryOp op;
    PyValue a, b;
    uint64_t steps;
  };
  // Steps are charged per attempt, not per success: "a" - 1 and 1 / 0 both fail and still cost
  // one. A Fraction mixed with a Float costs two in either order, while two Fractions cost one.
  // Power, floor division, modulo and bitwise and leave the count alone.
  const std::vector<Case> cases = {
      {"Int + Int", py_add, I(1), I(2), 1},
      {"Float * Float", py_mul, F(1), F(2), 1},
      {"Str + Str", py_add, S("a"), S("b"), 1},
      {"a failed operator still took its step", py_sub, S("a"), I(1), 1},
      {"Int / Int", py_truediv, I(1), I(0), 1},
      {"Fraction + Float takes two", py_add, Fr(1, 2), F(0.5), 2},
      {"Float / Fraction takes two", py_truediv, F(1), Fr(1, 2), 2},
      {"Fraction + Fraction", py_add, Fr(1, 2), Fr(1, 2), 1},
      {"power takes none", py_pow, I(2), I(10), 0},
      {"floor division takes none", py_floordiv, I(7), I(2), 0},
      {"modulo takes none", py_mod, F(7), F(2), 0},
      {"bitwise and takes none", py_bitand, I(6), I(3), 0},
  };
  for (const Case& c : cases) {
    // The counter runs on from earlier work, so each case measures the difference and not the
    // total.
    const uint64_t before = work_budget().count;
    (void)c.op(c.a, c.b);
    EXPECT_EQ(work_budget().count - before, c.steps) << c.name;
  }
  // Unary minus takes one operand and doesn't fit the table's operator type, so it is measured by
  // itself.
  const uint64_t before = work_budget().count;
  (void)py_unary_neg(I(1));
  EXPECT_EQ(work_budget().count, before) << "unary minus takes none";
}

TEST(Arith, ComplexAbsEdges) {
  EXPECT_EQ(complex_abs(3, 4), 5.0);
  // An infinite part decides the result even beside a NaN, in either position and with either
  // sign. A NaN beside a finite part gives NaN.
  EXPECT_EQ(complex_abs(kInf, kNan), kInf);
  EXPECT_EQ(complex_abs(kNan, -kInf), kInf);
  EXPECT_TRUE(std::isnan(complex_abs(kNan, 1)));
  EXPECT_EQ(complex_abs(0.0, -0.0), 0.0);
  // Squaring 1e-310 directly would underflow to zero. The tolerance is wider than on the next line
  // because subnormal numbers carry fewer significant bits.
  EXPECT_NEAR(complex_abs(1e-310, 1e-310) / 1e-310, std::sqrt(2.0), 1e-12);
  // The squares would overflow here although the result, about 1.41e308, fits a double. For
  // 1.5e308 the true result is about 2.12e308, past the largest double, so infinity is right.
  EXPECT_NEAR(complex_abs(1e308, 1e308) / 1e308, std::sqrt(2.0), 1e-15);
  EXPECT_EQ(complex_abs(1.5e308, 1.5e308), kInf);
  // The smallest positive double must come back unchanged, not be lost in scaling.
  EXPECT_EQ(complex_abs(5e-324, 0), 5e-324);
}

// Bit for bit where the magnitude is a normal double. Where it is subnormal
// the final scaling rounds a second time, and CPython's math.hypot settles
// some exact ties of that rounding the other way: there one unit of 2^-1074
// is allowed.
TEST(Arith, ComplexAbsMatchesCPythonHypot) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/arith/hypot_fixture.txt");
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  int rows = 0, wrong = 0, subnormal_ties = 0;
  while (std::getline(in, line)) {
    // Each row holds three doubles as hexadecimal bit patterns: the real part, the imaginary part
    // and the expected magnitude. Bit patterns avoid any rounding from reading decimal text.
    uint64_t re = 0, im = 0, want = 0;
    const char* p = line.data();
    const char* end = p + line.size();
    auto a = std::from_chars(p, end, re, 16);
    // Adding 1 steps over the single separator character between two numbers.
    auto b = std::from_chars(a.ptr + 1, end, im, 16);
    auto c = std::from_chars(b.ptr + 1, end, want, 16);
    ASSERT_TRUE(a.ec == std::errc() && b.ec == std::errc() && c.ec == std::errc()) << line;
    ++rows;
    const uint64_t got =
        std::bit_cast<uint64_t>(complex_abs(std::bit_cast<double>(re), std::bit_cast<double>(im)));
    if (got == want) continue;
    // A pattern below 2**52 has a clear sign and a zero exponent field, which means zero or a
    // subnormal.
    const bool subnormal = want < (uint64_t(1) << 52);
    // The subtraction is unsigned and wraps, so both directions are tried. With want 5 and got 4,
    // got - want is huge but want - got is 1. Neighbouring patterns in this range lie one unit of
    // 2^-1074 apart.
    if (subnormal && (got - want == 1 || want - got == 1)) {
      ++subnormal_ties;
      continue;
    }
    // Only the first five mismatches are printed, but all of them are counted and checked after
    // the loop.
    if (++wrong <= 5) ADD_FAILURE() << "hypot of " << line << " gave " << std::hex << got;
  }
  // Without a minimum row count, an empty or cut-short fixture would pass with nothing compared.
  EXPECT_GT(rows, 3000);
  EXPECT_EQ(wrong, 0);
  // The allowance for ties is capped, so a general drift in subnormal results still fails the
  // test.
  EXPECT_LE(subnormal_ties, 3);
}

// Only the integer kinds convert: Bool, Int and big. A Float 1.0 and a Fraction 1/1 are refused
// although their values are whole, so a caller can tell the kinds apart by whether a result comes
// back.
TEST(Arith, ValueToBigint) {
  EXPECT_EQ(*value_to_bigint(B(true)), 1);
  EXPECT_EQ(*value_to_bigint(I(kMin)), BigInt("-9223372036854775808"));
  EXPECT_EQ(*value_to_bigint(Pow2(70)), BigInt("1180591620717411303424"));
  EXPECT_FALSE(value_to_bigint(F(1.0)).has_value());
  EXPECT_FALSE(value_to_bigint(Fr(1, 1)).has_value());
}

// Each helper accepts a pair only when one side is of the kind it serves and the other can be
// converted to it. A refusal is no error; it tells the caller that the pair belongs to another
// rule. Two Ints, for instance, are turned down by both the big integer and the ratio helper.
TEST(Arith, Coercions) {
  EXPECT_FALSE(coerce_bigint_pair(I(1), I(2)));
  EXPECT_TRUE(coerce_bigint_pair(B(true), Pow2(64)));
  EXPECT_FALSE(coerce_bigint_pair(Pow2(64), F(1)));
  EXPECT_FALSE(coerce_ratio_pair(I(1), I(2)));
  EXPECT_TRUE(coerce_ratio_pair(Fr(1, 2), Pow2(64)));
  EXPECT_FALSE(coerce_ratio_pair(Fr(1, 2), F(0.5)));
  EXPECT_FALSE(coerce_complex_pair(F(1), F(2)));
  EXPECT_FALSE(coerce_complex_pair(C(1, 1), S("1")));
  auto cp = coerce_complex_pair(I(2), C(1, 1));
  // The pair is checked before it is opened, since a refused coercion holds nothing to read.
  ASSERT_TRUE(cp);
  EXPECT_TRUE(same_double(cp->first.im, 0.0));
  EXPECT_FALSE(coerce_fraction_float(Fr(1, 2), I(1)));
  // The converted pair keeps the order of the operands, here 0.25 and then 0.5. Subtraction and
  // division would give wrong results if the Fraction were moved to the front.
  auto ff = coerce_fraction_float(F(0.25), Fr(1, 2));
  ASSERT_TRUE(ff);
  EXPECT_EQ(ff->first, 0.25);
  EXPECT_EQ(ff->second, 0.5);
}

TEST(Arith, SetOpsAndDedup) {
  // Two Dicts, or a List with a Tuple, give no result at all, which leaves the type error to the
  // operator that asked.
  EXPECT_FALSE(set_binary_op(D(), D(), '-'));
  EXPECT_FALSE(set_binary_op(L({}), T({}), '&'));
  // The same box on both sides.
  PyValue s = St({I(1), I(2)});
  // Both arguments are one and the same value, so the operation has to cope with reading a single
  // set as left and right side at once.
  auto r = set_binary_op(s, s, '-');
  ASSERT_TRUE(r);
  EXPECT_TRUE(same(*r, St({})));
  // Duplicates are found by value across kinds and the first one met is kept: 1, 1.0 and True
  // collapse into the Int 1, leaving 1 and 2 in their original order.
  auto d = dedup_values({I(1), F(1.0), B(true), I(2), I(1)});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_TRUE(same(d[0], I(1)));
  EXPECT_TRUE(same(d[1], I(2)));
}

// Repeating a one-element list 2**40 times is past the size cap, so the operator fails. Afterwards
// the list must still have its one item and a borrow count of 0; a borrow left behind on the error
// path would show up here.
TEST(Arith, FailedOperatorLeavesOperandsUnchanged) {
  PyValue a = L({I(1)});
  PyValue n = I(int64_t(1) << 40);
  EXPECT_FALSE(py_mul(a, n).ok());
  EXPECT_EQ(a.seq().items.size(), 1u);
  EXPECT_EQ(a.seq().borrow, 0);
}

}  // namespace
}  // namespace arith_test
}  // namespace qv

namespace qv {
namespace arith_test {
namespace {

using namespace arith_test;

// Covers the same operators once the precision differs from the starting one. The order matters:
// the first two checks need the starting precision, and everything after the change relies on mpf
// giving big-float values.
TEST(Arith, MpfConstructorAndOperands) {
  // At the thread's starting precision mpf gives Floats and refuses text.
  EXPECT_TRUE(matches(py_mpf(I(2)), F(2.0)));
  EXPECT_TRUE(matches(py_mpf(S("1.5")), PyError::type("a number is required")));
  PrecisionGuard restore;
  mp_restore_precision(100);
  // The text has a space and a tab in front and a no-break space (bytes C2 A0) behind, so trimming
  // has to follow Unicode white space, not ASCII alone.
  auto two = py_mpf(S(" \t2\xc2\xa0"));
  ASSERT_TRUE(two.ok());
  // The kind is asserted first because the next line reads the big-float number out of the value.
  ASSERT_TRUE(two.value().is(PyKind::Mpf));
  EXPECT_EQ(mpfr_cmp_ui(two.value().mpf().get(), 2), 0);
  // At this precision text is accepted, so unreadable text is a value error that quotes it,
  // whereas None and Complex are refused by kind with a type error.
  EXPECT_TRUE(matches(py_mpf(S("abc")), PyError::value("cannot create mpf from 'abc'")));
  EXPECT_TRUE(matches(py_mpf(N()), PyError::type("cannot create mpf from this value")));
  EXPECT_TRUE(matches(py_mpf(C(1, 1)), PyError::type("cannot create mpf from this value")));

  auto neg = py_unary_neg(two.value());
  ASSERT_TRUE(neg.ok());
  ASSERT_TRUE(neg.value().is(PyKind::Mpf));
  EXPECT_EQ(mpfr_cmp_si(neg.value().mpf().get(), -2), 0);
  // Floor division and modulo reduce an mpf to a double.
  EXPECT_TRUE(matches(py_floordiv(two.value(), I(2)), F(1.0)));
  EXPECT_TRUE(matches(py_mod(two.value(), F(0.75)), F(0.5)));
  // The four operators hand mpf operands to the big-float service.
  auto sum = py_add(two.value(), I(1));
  ASSERT_TRUE(sum.ok());
  ASSERT_TRUE(sum.value().is(PyKind::Mpf));
  EXPECT_EQ(mpfr_cmp_ui(sum.value().mpf().get(), 3), 0);
  // With a complex operand the service does not apply: the complex step does.
  EXPECT_TRUE(matches(py_add(two.value(), C(0, 1)), C(2, 1)));
}

}  // namespace
}  // namespace arith_test
}  // namespace qv
