// Builtins and the comparison operators: tables of kinds, values, messages
// and edges; int() of texts and math.fsum against CPython's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "arith_test_util.h"
#include "builtins_cases.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace builtins_test {
namespace {

using namespace arith_test;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// At the default 100 bits the 53-bit significand of a double fits, so x is stored exactly, and the
// rounding mode matters only for a prec below 53. Infinities and NaN pass through as well.
PyValue Mpf(double x, mpfr_prec_t prec = 100) {
  BigFloat f(prec);
  mpfr_set_d(f.get(), x, MPFR_RNDN);
  return value_from_bigfloat_box(std::move(f));
}

// A function value that answers with its argument count, or fails on a
// chosen argument.
class CountArgs : public PyCallable {
 public:
  // A lone Int comes back negated, so a key can be told from its item: I(2) gives I(-2), while
  // S("x") gives the count 1. The test for 13 has to come first, or a lone 13 would be answered
  // with -13.
  PyResult<PyValue> call(std::span<const PyValue> args) override {
    if (!args.empty() && args[0].is(PyKind::Int) && args[0].as_int() == 13) return PyError::value("unlucky");
    if (args.size() == 1 && args[0].is(PyKind::Int)) return PyValue::from_int(-args[0].as_int());
    return PyValue::from_int(static_cast<int64_t>(args.size()));
  }
};
PyValue Fn() { return function_value(std::make_unique<CountArgs>()); }

struct UnaryCase {
  const char* name;
  PyValue x;
  Outcome want;
};
// The operand is passed as a const reference, and a failing row is named without stopping the rows
// after it.
void run_unary(PyResult<PyValue> (*op)(const PyValue&), const std::vector<UnaryCase>& cases) {
  for (const UnaryCase& c : cases) EXPECT_TRUE(matches(op(c.x), c.want)) << c.name;
}

// Three arguments starting with 1 miss both special cases of CountArgs and come back as the count
// 3. The values that are not functions include an empty list, and all four give the same type
// error.
TEST(Builtins, CallFunction) {
  std::vector<PyValue> args = {I(1), I(2), I(3)};
  EXPECT_TRUE(matches(py_call_function(Fn(), args), I(3)));
  EXPECT_TRUE(matches(py_call_function(Fn(), {}), I(0)));
  for (PyValue f : {I(1), S("f"), N(), L({})})
    EXPECT_TRUE(matches(py_call_function(f, args), PyError::type("object is not callable")));
}

TEST(Builtins, KeyPairs) {
  // A key that is not a function is noticed only when there is an item.
  KeyPairWalk empty = key_pair_walk({}, I(1));
  // An empty answer from next_key_pair means either the end of the items or a failure, so a caller
  // has to look at failure afterwards to tell the two apart.
  EXPECT_FALSE(next_key_pair(empty));
  EXPECT_FALSE(empty.failure);
  KeyPairWalk one = key_pair_walk({I(5)}, I(1));
  EXPECT_FALSE(next_key_pair(one));
  ASSERT_TRUE(one.failure);
  EXPECT_EQ(*one.failure, PyError::type("object is not callable"));

  // Pairs in order; the key's failure ends the walk and is kept.
  KeyPairWalk walk = key_pair_walk({I(2), S("x"), I(13), I(4)}, Fn());
  // The keys follow from CountArgs: I(2) becomes -2, the string is counted as 1, and I(13) fails.
  // The first of a pair is the key, the second the untouched item.
  auto p1 = next_key_pair(walk);
  ASSERT_TRUE(p1);
  EXPECT_TRUE(same(p1->first, I(-2)));
  EXPECT_TRUE(same(p1->second, I(2)));
  auto p2 = next_key_pair(walk);
  ASSERT_TRUE(p2);
  EXPECT_TRUE(same(p2->first, I(1)));
  EXPECT_TRUE(same(p2->second, S("x")));
  EXPECT_FALSE(next_key_pair(walk));
  ASSERT_TRUE(walk.failure);
  EXPECT_EQ(*walk.failure, PyError::value("unlucky"));
  // Asking again after a failure yields nothing, so the I(4) behind the failing item is not
  // reached.
  EXPECT_FALSE(next_key_pair(walk));
}

struct CompareCase {
  const char* name;
  PyValue a, b;
  // The expected results of a < b and a <= b are kept apart, since one operator can answer where
  // the other fails, as in the row that compares an Mpf with a Str.
  PyResult<bool> lt, le;
};

TEST(Builtins, LessThanAndLessEqual) {
  PyError nan_or_nn = PyError::unsupported("nan or not a number");
  // This text names < in the wanted results of both operators, whereas the set rows expect an
  // error that names the operator used.
  PyError not_supported = PyError::type("'<' not supported");
  // In the row "bigint exact" the left side is 2**64 + 1. Rounded to a double it would become
  // 2**64 and <= would be true, so the expected false shows that the Float is compared without
  // rounding. Rows with NaN expect false for both operators, not an error.
  std::vector<CompareCase> cases = {
      {"int<float", I(1), F(1.5), true, true},
      {"float<int", F(1.5), I(1), false, false},
      {"bigint<float exact", Pow2(70), F(1e30), true, true},
      {"nan<1", F(kNaN), F(1.0), false, false},
      {"nan<=nan", F(kNaN), F(kNaN), false, false},
      // Int with Float goes through doubles: 2**53 + 1 rounds to 2**53.
      {"int rounded to double", I(9007199254740993), F(9007199254740992.0), false, true},
      // A BigInt against a Float is exact.
      {"bigint exact", Big("18446744073709551617"), F(18446744073709551616.0), false, false},
      {"bool<int", B(true), I(2), true, true},
      {"int==int", I(3), I(3), false, true},
      {"bigint<int", Pow2(64, -1), I(0), true, true},
      {"fraction", Fr(1, 3), F(0.5), true, true},
      {"str byte order", S("B"), S("a"), true, true},
      {"str prefix", S("ab"), S("ab"), false, true},
      {"list", L({I(1), I(2)}), L({I(1), I(2), I(0)}), true, true},
      {"none", N(), I(1), not_supported, not_supported},
      {"complex", C(1, 0), I(1), not_supported, not_supported},
      {"str<int", S("a"), I(1), not_supported, not_supported},
      // Mpf: < compares big floats, <= goes through doubles.
      {"mpf<float", Mpf(1.0), F(1.5), true, true},
      {"mpf nan", Mpf(kNaN), I(1), false, false},
      {"mpf<str", Mpf(1.0), S("a"), false, nan_or_nn},
      {"sets equal", St({I(1), I(2)}), St({I(2), I(1)}), false, true},
      {"proper subset", St({I(1)}), St({I(1), I(2)}), true, true},
      {"superset", St({I(1), I(2)}), St({I(1)}), false, false},
      {"empty set", St({}), St({I(1)}), true, true},
      {"set by value", St({I(1)}), St({F(1.0), I(2)}), true, true},
      {"set<list", St({I(1)}), L({I(1)}), TypeErr("<"), TypeErr("<=")},
      {"list<set", L({I(1)}), St({I(1)}), TypeErr("<"), TypeErr("<=")},
      {"mpf<set", Mpf(1.0), St({}), TypeErr("<"), TypeErr("<=")},
  };
  for (const CompareCase& c : cases) {
    for (int op = 0; op < 2; ++op) {
      PyResult<bool> got = op == 0 ? py_lt(c.a, c.b) : py_le(c.a, c.b);
      const PyResult<bool>& want = op == 0 ? c.lt : c.le;
      const char* opname = op == 0 ? " <" : " <=";
      // Both sides must agree on success before either is read, because the branches below call
      // value() or error() on both of them.
      ASSERT_EQ(got.ok(), want.ok()) << c.name << opname;
      if (want.ok())
        EXPECT_EQ(got.value(), want.value()) << c.name << opname;
      else
        EXPECT_EQ(got.error(), want.error()) << c.name << opname << ": " << got.error().diagnostic();
    }
  }
}

TEST(Builtins, ComparisonsTakeOneWorkStep) {
  WorkBudget& wb = work_budget();
  uint64_t before = wb.count;
  ASSERT_TRUE(py_lt(I(1), I(2)).ok());
  ASSERT_TRUE(py_le(St({}), St({})).ok());
  // The comparison that ends in a type error is charged too, which makes the difference below
  // three steps and not two.
  ASSERT_FALSE(py_lt(N(), I(2)).ok());
  EXPECT_EQ(wb.count - before, 3u);

  // With the limit equal to the count, the next step is the first one over it, so a single
  // comparison is enough to fail.
  wb.limit = wb.count;
  wb.limit_reached = false;
  PyResult<bool> r = py_le(I(1), I(2));
  // The budget belongs to the thread and outlives this test. The limit is lifted before the
  // ASSERT, which may leave the test early and would otherwise keep later tests on this thread
  // from working.
  wb.limit = std::numeric_limits<uint64_t>::max();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), PyError::work_limit());
  EXPECT_TRUE(wb.limit_reached);
  wb.limit_reached = false;
}

TEST(Builtins, Identity) {
  // These two are named so that a row can hold the same object on both sides; the rows with equal
  // lists and equal strings build two separate objects and expect false.
  PyValue list = L({I(1)});
  PyValue text = S("x");
  struct Case {
    const char* name;
    PyValue a, b;
    bool want;
  } cases[] = {
      {"none", N(), N(), true},
      {"bools", B(true), B(true), true},
      {"bool vs int", B(true), I(1), false},
      {"256", I(256), I(256), true},
      {"-5", I(-5), I(-5), true},
      {"257", I(257), I(257), false},
      {"-6", I(-6), I(-6), false},
      {"floats", F(1.0), F(1.0), false},
      {"same list", list, value_clone(list), true},
      {"equal lists", L({I(1)}), L({I(1)}), false},
      {"same str", text, text, true},
      {"equal strs", S("x"), S("x"), false},
      {"bigint with itself", Pow2(70), Pow2(70), false},
  };
  // Small integers count as identical by value from -5 to 256, the range that CPython caches, so
  // 256 matches and 257 does not. A cloned list value is still the same list.
  for (const Case& c : cases) EXPECT_EQ(py_is(c.a, c.b), c.want) << c.name;
  PyValue big = Pow2(70);
  // Even one and the same variable is not identical to itself when it holds a BigInt, and the
  // function value below behaves alike. Code that uses py_is can't rely on x is x for these kinds.
  EXPECT_FALSE(py_is(big, big));
  PyValue f = Fn();
  EXPECT_FALSE(py_is(f, f));
}

TEST(Builtins, InPlaceAdd) {
  PyValue a = L({I(1)});
  // The right side may be a tuple although the left is a list.
  PyResult<PyValue> r = py_iadd(a, T({I(2), I(3)}));
  ASSERT_TRUE(r.ok());
  // The equal box shows that the list was extended in place, so whoever else holds this list sees
  // the new items; a itself is read on the next line to confirm it.
  EXPECT_EQ(r.value().box(), a.box());
  EXPECT_TRUE(same(a, L({I(1), I(2), I(3)})));
  // Extending a list by itself appends a snapshot.
  ASSERT_TRUE(py_iadd(a, a).ok());
  // Three items become six. Reading the list while it grows would never come to an end.
  EXPECT_TRUE(same(a, L({I(1), I(2), I(3), I(1), I(2), I(3)})));

  PyValue t = T({I(1)});
  PyResult<PyValue> tt = py_iadd(t, T({I(2)}));
  ASSERT_TRUE(tt.ok());
  // A tuple is not changed in place: the result has a box of its own, and t still holds its one
  // item afterwards.
  EXPECT_NE(tt.value().box(), t.box());
  EXPECT_TRUE(same(tt.value(), T({I(1), I(2)})));
  EXPECT_TRUE(same(t, T({I(1)})));
  // A list does not take a string on the right here and gives the type error of +. Integers have
  // nothing to extend and are simply added.
  EXPECT_TRUE(matches(py_iadd(L({}), S("ab")), TypeErr("+")));
  EXPECT_TRUE(matches(py_iadd(I(2), I(3)), I(5)));
}

TEST(Builtins, Abs) {
  // The smallest Int is -2**63, and its absolute value 2**63 is one past the largest Int, so the
  // result must be a BigInt. For a complex value an infinite part wins over a NaN in the other
  // part, as with hypot. The tiny parts near 1e-310 would vanish if they were squared directly, so
  // that row catches a plain square root of squares.
  run_unary(py_abs, {
      {"true", B(true), I(1)},
      {"false", B(false), I(0)},
      {"int", I(-5), I(5)},
      {"int min", I(std::numeric_limits<int64_t>::min()), Big("9223372036854775808")},
      {"bigint", Pow2(70, -1), Pow2(70)},
      {"bigint positive", Pow2(70), Pow2(70)},
      {"neg zero", F(-0.0), F(0.0)},
      {"-inf", F(-kInf), F(kInf)},
      {"complex", C(3, -4), F(5.0)},
      // |1e308 + 1e308j| is about 1.414e308, still finite; 1.5e308 is not.
      {"complex large", C(1e308, 1e308), F(1.4142135623730952e308)},
      {"complex overflow", C(1.5e308, -1.5e308), Ovf()},
      {"complex inf nan", C(kInf, kNaN), F(kInf)},
      {"complex nan inf", C(kNaN, -kInf), F(kInf)},
      {"complex nan", C(kNaN, 1.0), F(kNaN)},
      {"complex tiny", C(3e-310, 4e-310), F(std::hypot(3e-310, 4e-310))},
      {"fraction", Fr(-1, 2), Fr(1, 2)},
      {"str", S("1"), TypeErr("abs")},
      {"none", N(), TypeErr("abs")},
      {"list", L({}), TypeErr("abs")},
  });
}

TEST(Builtins, AbsOfMpfAtDoublePrecision) {
  // The result is a Float and no longer an Mpf, also for infinity and NaN.
  run_unary(py_abs, {
      {"mpf", Mpf(-2.5), F(2.5)},
      {"mpf -inf", Mpf(-kInf), F(kInf)},
      {"mpf nan", Mpf(kNaN), F(kNaN)},
  });
}

TEST(Builtins, IntOfNumbers) {
  // Fractions, floats and big floats are cut toward zero: -7/2 gives -3 and -2.7 gives -2, where
  // rounding down would give -4 and -3. The bounds are not symmetric: the float 2**63 needs a
  // BigInt, while -2**63 still fits an Int. 9.2e18 lies just below 2**63, about 9.223e18, and
  // stays an Int.
  run_unary(py_int, {
      {"true", B(true), I(1)},
      {"int", I(-7), I(-7)},
      {"bigint", Pow2(80), Pow2(80)},
      {"1e19", F(1e19), Big("10000000000000000000")},
      {"-2.7", F(-2.7), I(-2)},
      {"-0.5", F(-0.5), I(0)},
      {"2**63 float", F(9223372036854775808.0), Big("9223372036854775808")},
      {"-2**63 float", F(-9223372036854775808.0), I(std::numeric_limits<int64_t>::min())},
      {"9.1e18", F(9.1e18), I(9100000000000000000)},
      {"9.2e18", F(9.2e18), I(9200000000000000000)},
      {"inf", F(kInf), Ovf()},
      {"-inf", F(-kInf), Ovf()},
      {"nan", F(kNaN), PyError::value("cannot convert float NaN to integer")},
      {"fraction", Fr(-7, 2), I(-3)},
      {"fraction exact", Fr(7, 1), I(7)},
      {"mpf", Mpf(-3.9), I(-3)},
      {"mpf inf", Mpf(kInf), Ovf()},
      {"complex", C(1, 0), TypeErr("int")},
      {"none", N(), TypeErr("int")},
      {"list", L({}), TypeErr("int")},
  });
  // 1e300 is not exactly 10**300: the exact value of the double.
  PyResult<PyValue> big = py_int(F(1e300));
  ASSERT_TRUE(big.ok());
  BigInt exact;
  // mpz_set_d takes over the integer value of the double without rounding, so the expected number
  // comes from the same double and not from a decimal text.
  mpz_set_d(exact.get_mpz_t(), 1e300);
  EXPECT_EQ(big.value().bigint(), exact);
}

TEST(Builtins, IntFromFloat) {
  // Infinity and NaN share one error here, unlike in py_int, which reports an overflow for the
  // first and a value error for the second. Size alone is no error: -1e19 is outside the Int range
  // and comes back as a BigInt.
  EXPECT_TRUE(matches(int_from_float(kInf), Beyond64()));
  EXPECT_TRUE(matches(int_from_float(kNaN), Beyond64()));
  EXPECT_TRUE(matches(int_from_float(-1e19), Big("-10000000000000000000")));
  EXPECT_TRUE(matches(int_from_float(9.21e18), I(9210000000000000000)));
}

// The argument is the finished repr, quotes and escapes included, so a row with a real tab in its
// text passes the two characters \t here.
PyError invalid_int(const std::string& repr) {
  return PyError::value("invalid literal for int() with base 10: " + repr);
}

TEST(Builtins, IntOfText) {
  // One digit more than the 4300 that the conversion accepts.
  std::string d4301(4301, '7');
  // Surrounding white space is dropped before reading, Unicode spaces included, yet the error
  // message quotes the text untrimmed. A single underscore is allowed between digits and does not
  // count toward the limit: 1_ followed by 4299 zeros has 4301 characters but 4300 digits, and is
  // accepted.
  run_unary(py_int, {
      {"spaces underscore", S(" -1_000 "), I(-1000)},
      {"plus zeros", S("+007"), I(7)},
      {"unicode white space", S("\u3000\u00a012\u2029"), I(12)},
      {"int max", S("9223372036854775807"), I(std::numeric_limits<int64_t>::max())},
      {"int min", S("-9223372036854775808"), I(std::numeric_limits<int64_t>::min())},
      {"past int max", S("9223372036854775808"), Big("9223372036854775808")},
      {"double underscore", S("1__0"), invalid_int("'1__0'")},
      {"leading underscore", S("_1"), invalid_int("'_1'")},
      {"trailing underscore", S("1_"), invalid_int("'1_'")},
      {"lone sign", S("+"), invalid_int("'+'")},
      {"empty", S(""), invalid_int("''")},
      {"blank", S(" \t"), invalid_int("' \\t'")},
      {"point", S("1.5"), invalid_int("'1.5'")},
      {"exponent", S("1e3"), invalid_int("'1e3'")},
      {"two signs", S("--1"), invalid_int("'--1'")},
      {"hex", S("0x10"), invalid_int("'0x10'")},
      {"untrimmed repr", S(" 1 2 "), invalid_int("' 1 2 '")},
      // Only ASCII digits are read.
      {"arabic-indic digits", S("\u0661\u0662\u0663"), invalid_int("'\u0661\u0662\u0663'")},
      {"fullwidth digits", S("\uff11\uff12"), invalid_int("'\uff11\uff12'")},
      // The literal is checked before its length.
      {"4301 digits and a letter", S((d4301 + "x").c_str()), invalid_int("'" + d4301 + "x'")},
      {"4300 digits with underscores", S(("1_" + std::string(4299, '0')).c_str()),
       value_from_bigint(BigInt("1" + std::string(4299, '0')))},
      {"4301 digits", S(d4301.c_str()),
       PyError::value("Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; "
                      "use sys.set_int_max_str_digits() to increase the limit")},
  });
}

TEST(Builtins, IntOfTextMatchesCPython) {
  auto rows = builtins_cases::load("int");
  // Without a lower bound on the rows, an empty or cut-off fixture would let the loop pass with
  // little or nothing compared.
  ASSERT_GT(rows.size(), 1000u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    // The text is stored as hex so that tabs and line breaks in it can't disturb the tab-separated
    // rows.
    std::string text = builtins_cases::from_hex(row[1]);
    PyResult<PyValue> got = py_int(value_from_str(text));
    if (row[2] == "ok") {
      ASSERT_TRUE(got.ok()) << repr_str(text) << ": " << got.error().diagnostic();
      // The digits are read by kind, since as_int() suits an Int and bigint() a BigInt.
      std::string digits = got.value().is(PyKind::Int) ? std::to_string(got.value().as_int())
                                                       : got.value().bigint().get_str();
      EXPECT_EQ(digits, row[3]) << repr_str(text);
      // Int exactly when the value fits in 64 bits.
      EXPECT_EQ(got.value().is(PyKind::Int), bigint_fits_i64(BigInt(row[3]))) << repr_str(text);
    } else {
      ASSERT_FALSE(got.ok()) << repr_str(text);
      // The last field changes its meaning with the third: plain decimal digits after ok,
      // otherwise the hex of CPython's message.
      EXPECT_EQ(got.error(), PyError::value(builtins_cases::from_hex(row[3]))) << repr_str(text);
    }
  }
}

TEST(Builtins, Float) {
  // The repr in the message switches to double quotes when the text holds an apostrophe. A BigInt
  // of 10**400 is far above the largest double, about 1.8e308, and gives an overflow error instead
  // of infinity.
  run_unary(py_float, {
      {"text", S("  1_000.5 "), F(1000.5)},
      {"-inf", S("-inf"), F(-kInf)},
      {"abc", S("abc"), PyError::value("could not convert string to float: 'abc'")},
      {"quote in text", S("it's"), PyError::value("could not convert string to float: \"it's\"")},
      {"int", I(3), F(3.0)},
      {"bool", B(true), F(1.0)},
      {"fraction", Fr(1, 4), F(0.25)},
      {"bigint overflow", value_from_bigint(BigInt("1" + std::string(400, '0'))), Ovf()},
      {"none", N(), PyError::type("a number is required")},
      {"complex", C(1, 0), PyError::type("a number is required")},
  });
}

TEST(Builtins, Len) {
  // Strings are measured in code points, not bytes: the accented word takes six bytes in UTF-8 and
  // counts 5, and a letter with a four-byte character counts 2. A dict counts its entries.
  run_unary(py_len, {
      {"accented word", S("caf\u00e9s"), I(5)},
      {"four-byte char", S("a\U0001F600"), I(2)},
      {"empty str", S(""), I(0)},
      {"list", L({I(1), I(2)}), I(2)},
      {"tuple", T({I(1)}), I(1)},
      {"set", St({I(1), I(2), I(3)}), I(3)},
      {"dict", dict_from_pairs({{I(1), I(2)}}), I(1)},
      {"int", I(5), PyError::type("object has no len()")},
      {"none", N(), PyError::type("object has no len()")},
  });
}

TEST(Builtins, Sum) {
  std::vector<PyValue> tenths(10, F(0.1));
  struct Case {
    const char* name;
    PyValue items;
    // An absent start acts as the Int 0, which is why summing an empty list gives 0 and summing
    // strings fails with the type error of +.
    std::optional<PyValue> start;
    Outcome want;
  };
  // Ten plain additions of 0.1 end at 0.9999999999999999, and 1e100 + 1 - 1e100 ends at 0; the
  // expected 1.0 in both rows needs a running correction. Adding 0.5 to 2**64 changes nothing,
  // because doubles are 4096 apart there. A Bool start makes the sum of Ints a Float.
  std::vector<Case> cases = {
      {"ints", L({I(1), I(2), I(3)}), std::nullopt, I(6)},
      {"tenths compensated", L(tenths), std::nullopt, F(1.0)},
      {"int then float", L({I(1), F(2.5)}), std::nullopt, F(3.5)},
      {"cancellation", L({F(1e100), F(1.0), F(-1e100)}), std::nullopt, F(1.0)},
      {"int overflow", L({I(std::numeric_limits<int64_t>::max()), I(1)}), std::nullopt,
       Big("9223372036854775808")},
      {"bigint then float", L({Pow2(64), F(0.5)}), std::nullopt, F(18446744073709551616.0)},
      {"bool start goes to floats", L({I(1), I(2)}), B(true), F(4.0)},
      {"empty", L({}), std::nullopt, I(0)},
      {"empty keeps start", L({}), S("s"), S("s")},
      {"lists", L({L({I(1)}), L({I(2)})}), L({}), L({I(1), I(2)})},
      {"fractions general", L({Fr(1, 2), Fr(1, 3)}), std::nullopt, Fr(5, 6)},
      {"mpf to float", L({Mpf(0.5), I(1)}), std::nullopt, F(1.5)},
      {"complex general", L({C(1, 1), I(1)}), std::nullopt, C(2, 1)},
      {"strs", L({S("a")}), std::nullopt, TypeErr("+")},
      {"int then str", L({I(1), S("a")}), std::nullopt, TypeErr("+")},
      {"not iterable", I(5), std::nullopt, PyError::type("object is not iterable")},
      {"float overflow of bigint", L({F(1.0), value_from_bigint(BigInt("1" + std::string(400, '0')))}),
       std::nullopt, Ovf()},
  };
  // The loop variable is not const because the start is moved out of the row, so a row can be used
  // once.
  for (Case& c : cases) EXPECT_TRUE(matches(py_sum(c.items, std::move(c.start)), c.want)) << c.name;

  // The start comes back itself when there is nothing to add.
  PyValue start = L({});
  // The box is noted before the move, since start can't be asked for it afterwards.
  BoxBase* box = start.box();
  PyResult<PyValue> r = py_sum(L({}), std::move(start));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().box(), box);
}

TEST(Builtins, Fsum) {
  std::vector<PyValue> tenths(10, F(0.1));
  // The NaN stands first so that it has to survive 4999 further additions.
  std::vector<PyValue> nan_then_many(5000, F(1.0));
  nan_then_many[0] = F(kNaN);
  struct Case {
    const char* name;
    PyValue items;
    Outcome want;
  };
  // In the half-way row doubles near 1e16 are 2 apart, so 1e16 + 1 is a tie that would round to
  // the even 1e16. The extra 1e-16 lifts the exact sum above the tie, and the right answer is 1e16
  // + 2. An infinity is kept when it is the sole item but turns into NaN once a finite item
  // follows.
  std::vector<Case> cases = {
      {"tenths", L(tenths), F(1.0)},
      {"cancellation", L({F(1e100), F(1.0), F(-1e100)}), F(1.0)},
      {"half-way correction", L({F(1e-16), F(1.0), F(1e16)}), F(1.0000000000000002e16)},
      {"empty", L({}), F(0.0)},
      {"negative zeros sum to +0.0", L({F(-0.0), F(-0.0)}), F(0.0)},
      {"cancelling to zero", L({F(1.0), F(-1.0)}), F(0.0)},
      {"ints and fraction", T({I(1), B(true), Fr(1, 2)}), F(2.5)},
      {"inf alone", L({F(kInf)}), F(kInf)},
      {"inf then finite", L({F(kInf), F(1.0)}), F(kNaN)},
      // An intermediate overflow gives NaN, not an error.
      {"intermediate overflow", L({F(1e308), F(1e308), F(-1e308)}), F(kNaN)},
      {"nan first, many after", L(nan_then_many), F(kNaN)},
      {"str item", L({F(1.0), S("a")}), PyError::type("a number is required")},
      {"not iterable", N(), PyError::type("object is not iterable")},
  };
  for (const Case& c : cases) EXPECT_TRUE(matches(py_fsum(c.items), c.want)) << c.name;
}

TEST(Builtins, FsumMatchesCPython) {
  auto rows = builtins_cases::load("fsum");
  ASSERT_GT(rows.size(), 500u);
  for (const auto& row : rows) {
    // A row for an empty list has two fields, because load drops an empty field at the end of a
    // line.
    ASSERT_GE(row.size(), 2u);
    std::vector<double> xs;
    std::stringstream ss(row.size() > 2 ? row[2] : "");
    std::string h;
    while (ss >> h) xs.push_back(builtins_cases::double_from_bits(h));
    double want = builtins_cases::double_from_bits(row[1]);
    // Comparing bits tells 0.0 from -0.0 and also works for NaN, which == would report as unequal
    // to itself.
    EXPECT_EQ(builtins_cases::bits_of(fsum_doubles(xs)), builtins_cases::bits_of(want))
        << (row.size() > 2 ? row[2] : "") << " -> " << want;
  }
}

TEST(Builtins, ZipAndEnumerate) {
  // The shorter side sets the length, so the 3 has no partner and is dropped. The result is a
  // finished list of tuples.
  EXPECT_TRUE(matches(py_zip(L({I(1), I(2), I(3)}), S("ab")),
                      L({T({I(1), S("a")}), T({I(2), S("b")})})));
  EXPECT_TRUE(matches(py_zip(L({}), S("ab")), L({})));
  EXPECT_TRUE(matches(py_zip(I(5), L({})), PyError::type("object is not iterable")));
  // The second argument is checked even though the first is empty and no pair would be formed.
  EXPECT_TRUE(matches(py_zip(L({}), I(5)), PyError::type("object is not iterable")));
  EXPECT_TRUE(matches(py_enumerate(S("ab")), L({T({I(0), S("a")}), T({I(1), S("b")})})));
  EXPECT_TRUE(matches(py_enumerate(L({})), L({})));
  EXPECT_TRUE(matches(py_enumerate(F(1.0)), PyError::type("object is not iterable")));
}

TEST(Builtins, RealAndImag) {
  PyError no_real = PyError::type("object has no attribute 'real'");
  PyError no_imag = PyError::type("object has no attribute 'imag'");
  // A Bool answers as an Int, and the parts of a Complex come back as Floats.
  run_unary(py_real, {
      {"true", B(true), I(1)},
      {"int", I(-3), I(-3)},
      {"bigint", Pow2(70), Pow2(70)},
      {"float", F(2.5), F(2.5)},
      {"complex", C(1.5, -2.0), F(1.5)},
      {"fraction", Fr(1, 2), no_real},
      {"mpf", Mpf(1.0), no_real},
      {"str", S("1"), no_real},
  });
  // The zero has the kind that suits its operand: Int 0 for Bool, Int and BigInt, but 0.0 for a
  // Float.
  run_unary(py_imag, {
      {"true", B(true), I(0)},
      {"int", I(-3), I(0)},
      {"bigint", Pow2(70), I(0)},
      {"float", F(2.5), F(0.0)},
      {"complex", C(1.5, -2.0), F(-2.0)},
      {"fraction", Fr(1, 2), no_imag},
      {"mpf", Mpf(1.0), no_imag},
      {"none", N(), no_imag},
  });
}

TEST(Builtins, Atan2AndCopysign) {
  EXPECT_TRUE(matches(math_atan2(I(1), F(1.0)), F(std::atan2(1.0, 1.0))));
  // The sign of the second zero decides the result: atan2(0.0, -0.0) is pi, whereas with a
  // positive zero it would be 0.
  EXPECT_TRUE(matches(math_atan2(F(0.0), F(-0.0)), F(std::atan2(0.0, -0.0))));
  EXPECT_TRUE(matches(math_atan2(S("a"), N()), PyError::type("a number is required")));
  // The sign is taken from -0.0 as well, which a test for x < 0 would miss, and the Int operand
  // gives a Float.
  EXPECT_TRUE(matches(math_copysign(I(3), F(-0.0)), F(-3.0)));
  EXPECT_TRUE(matches(math_copysign(F(-2.0), B(true)), F(2.0)));
  // A NaN takes over the sign too. No comparison operator can show that, so isnan and signbit read
  // the result directly.
  PyResult<PyValue> n = math_copysign(F(kNaN), F(-1.0));
  ASSERT_TRUE(n.ok());
  EXPECT_TRUE(std::isnan(n.value().as_float()));
  EXPECT_TRUE(std::signbit(n.value().as_float()));
  EXPECT_TRUE(matches(math_copysign(F(1.0), S("a")), PyError::type("a number is required")));
}

}  // namespace
}  // namespace builtins_test
}  // namespace qv
