/*
 * Pins down how runtime values compare: equality, the ordering used for sorting, the exact
 * ordering through ratios, and the ordering of big floats. Tables hold a pair of values with the
 * wanted answer, which for the orderings may also be an error. The kind of each operand decides
 * whether a comparison goes through doubles, exact ratios or big floats, so many rows sit where
 * those would disagree. The last tests build lists and dicts that hold themselves and check that a
 * comparison faults, gives back its borrow flags and leaves the container usable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/runtime/compare.h"
#include "support/value_match.h"

namespace qv {
namespace compare_test {
namespace {

using test_support::B;
using test_support::big;
using test_support::F;
using test_support::I;
using test_support::L;
using test_support::mpf;
using test_support::pow2;
using test_support::S;
using test_support::St;
using test_support::T;

// The fraction is not reduced here, so callers pass lowest terms with a positive denominator, as
// GMP's comparisons expect.
PyValue frac(long n, long d) { return value_from_ratio(Rational(n, d)); }
PyValue D(std::vector<DictPair> ps) { return dict_from_pairs(std::move(ps)); }

struct Nothing final : PyCallable {
  PyResult<PyValue> call(std::span<const PyValue>) override { return PyValue::none(); }
};

struct EqCase {
  const char* name;
  PyValue a, b;
  bool want;
};

TEST(ValueEq, Table) {
  // Using one box on both sides shows what identity does: the shared string equals itself, but the
  // list with a NaN does not, since its items are still compared, and neither does the function.
  PyValue shared = S("abc");
  PyValue fn = function_value(std::make_unique<Nothing>());
  PyValue nan_list = L({F(NAN)});
  // An int against a float is compared as doubles, so 2^53+1 equals 2^53 as a float, because it
  // rounds to it. Two ints, or a big int against a float, are compared exactly, so 2^64+1 differs
  // from 2^64. A fraction against a float is exact too: 1/10 is not the double 0.1. Against a
  // complex number the fraction is turned into a double first, and there the two are equal. The
  // kinds of items may differ inside containers, but the kinds of the containers may not.
  std::vector<EqCase> cases = {
      {"True == 1", B(true), I(1), true},
      {"1 == 1.0", I(1), F(1.0), true},
      {"True == Fraction(1,1)", B(true), frac(1, 1), true},
      {"mpf 1 == 1", mpf("1", 100), I(1), true},
      {"1 == mpf 1", I(1), mpf("1", 100), true},
      {"mpf 1/3 != 1/3 double", mpf("0.3333333333333333333333333", 100), F(1.0 / 3), false},
      {"int 2^53+1 == float 2^53 (doubles)", I((int64_t(1) << 53) + 1), F(9007199254740992.0), true},
      {"int 2^53+1 != int 2^53", I((int64_t(1) << 53) + 1), I(int64_t(1) << 53), false},
      {"bigint 2^64+1 != float 2^64 (exact)", big(pow2(64) + 1), F(18446744073709551616.0), false},
      {"bigint 2^64 == float 2^64", big(pow2(64)), F(18446744073709551616.0), true},
      {"Fraction(1,10) != 0.1", frac(1, 10), F(0.1), false},
      {"complex(0.1) == Fraction(1,10)", PyValue::from_complex(0.1, 0.0), frac(1, 10), true},
      {"complex(1,0) == 1", PyValue::from_complex(1.0, 0.0), I(1), true},
      {"complex(1,1) != 1", PyValue::from_complex(1.0, 1.0), I(1), false},
      {"complex(-0.0) == 0", PyValue::from_complex(-0.0, 0.0), I(0), true},
      {"complex vs 2^2000 falls to exact: unequal", PyValue::from_complex(1, 0), big(pow2(2000)), false},
      {"complex vs str", PyValue::from_complex(1, 0), S("1"), false},
      {"nan != nan", F(NAN), F(NAN), false},
      {"-0.0 == 0", F(-0.0), I(0), true},
      {"list with nan != itself", nan_list, nan_list, false},
      {"shared str box", shared, shared, true},
      {"equal strs", S("abc"), S("abc"), true},
      {"prefix strs", S("ab"), S("abc"), false},
      {"str != number", S("1"), I(1), false},
      {"None == None", PyValue::none(), PyValue::none(), true},
      {"None != 0", PyValue::none(), I(0), false},
      {"dicts in other order", D({{I(1), S("a")}, {S("k"), F(2)}}), D({{S("k"), I(2)}, {B(true), S("a")}}), true},
      {"dicts differ in a value", D({{I(1), S("a")}}), D({{I(1), S("b")}}), false},
      {"dicts differ in length", D({{I(1), S("a")}}), D({}), false},
      {"list != tuple", L({I(1), I(2)}), T({I(1), I(2)}), false},
      {"lists equal", L({I(1), L({F(2.0)})}), L({B(true), L({I(2)})}), true},
      {"lists differ in length", L({I(1)}), L({I(1), I(2)}), false},
      {"tuples equal", T({S("a"), I(1)}), T({S("a"), F(1)}), true},
      {"sets any order", St({I(1), I(2)}), St({I(2), I(1)}), true},
      {"sets differ", St({I(1), I(3)}), St({I(2), I(1)}), false},
      {"set != list", St({I(1)}), L({I(1)}), false},
      {"function != itself", fn, fn, false},
      {"fraction 1/2 == 0.5", frac(1, 2), F(0.5), true},
      {"fraction vs nan", frac(1, 2), F(NAN), false},
      {"fraction vs inf", frac(1, 2), F(HUGE_VAL), false},
      {"fraction vs str", frac(1, 2), S("x"), false},
      {"INT64_MIN == -2^63 float", I(INT64_MIN), F(-9223372036854775808.0), true},
      {"INT64_MIN != INT64_MAX", I(INT64_MIN), I(INT64_MAX), false},
      {"bigint vs same bigint", big(pow2(70)), big(pow2(70)), true},
      {"mpf nan != mpf nan", mpf("nan", 80), mpf("nan", 80), false},
      {"mpf vs str", mpf("1", 80), S("1"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_eq(c.a, c.b), c.want);
  }
}

using CmpExpect = std::variant<Ordering, PyError>;
struct CmpCase {
  const char* name;
  PyValue a, b;
  CmpExpect want;
};

// Taking the comparison as a function pointer lets one loop serve both functions that can return
// an error. A failed ASSERT leaves only this helper, which skips the remaining cases of its table.
void check_cmp(const std::vector<CmpCase>& cases, PyResult<Ordering> (*f)(const PyValue&, const PyValue&)) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = f(c.a, c.b);
    if (const Ordering* o = std::get_if<Ordering>(&c.want)) {
      // The message is built only when the assertion fails, so error() is not asked of a good
      // result.
      ASSERT_TRUE(r.ok()) << r.error().diagnostic();
      // Orderings are compared as integers, so a mismatch prints as two plain numbers.
      EXPECT_EQ(static_cast<int>(r.value()), static_cast<int>(*o));
    } else {
      ASSERT_FALSE(r.ok()) << static_cast<int>(r.value());
      EXPECT_EQ(r.error(), std::get<PyError>(c.want));
    }
  }
}

TEST(ValueSortCmp, Table) {
  const auto Lt = Ordering::Less, Eq = Ordering::Equal, Gt = Ordering::Greater;
  // The wanted error depends on the operands: a fraction against a string or complex gives the
  // "unsupported operand" text, a big float its own text, and other pairs without an order this
  // one.
  const PyError not_supported = PyError::type("'<' not supported");
  const PyError nan = PyError::unsupported("nan");
  // Sequences are decided by their first unequal pair. ("a", 1) against ("a", 2) is Less, as the
  // equal strings are passed over; (1, "a") against (1, 2) is an error, as "a" and 2 have no
  // order. When no pair differs, the shorter sequence comes first. Strings go by byte values, so
  // "B" (42 hex) is before "a" (61 hex), and the lead byte c3 of a non-ASCII letter is after "z".
  // A NaN is an error here, not Unordered.
  std::vector<CmpCase> cases = {
      {"ints", I(1), I(2), Lt},
      {"INT64_MIN < INT64_MAX", I(INT64_MIN), I(INT64_MAX), Lt},
      {"bool vs int", B(true), I(1), Eq},
      {"list prefix first", L({I(1), I(2)}), L({I(1), I(2), I(0)}), Lt},
      {"tuple decided by first unequal pair", T({I(1), S("a")}), T({I(1), I(2)}), not_supported},
      {"tuple equal pairs skip incomparable", T({S("a"), I(1)}), T({S("a"), I(2)}), Lt},
      {"lists equal", L({I(1)}), L({F(1.0)}), Eq},
      {"1 vs nan", I(1), F(NAN), nan},
      {"2^64 vs +inf", big(pow2(64)), F(HUGE_VAL), Lt},
      {"2^64 vs -inf", big(pow2(64)), F(-HUGE_VAL), Gt},
      {"2^64 vs nan", big(pow2(64)), F(NAN), nan},
      {"2^64+1 vs 2^64 float (exact)", big(pow2(64) + 1), F(18446744073709551616.0), Gt},
      {"fraction vs float", frac(1, 10), F(0.1), Lt},
      {"fraction vs bool", frac(1, 2), B(true), Lt},
      {"mpf vs str", mpf("1", 80), S("a"), PyError::unsupported("nan or not a number")},
      {"mpf vs int", mpf("1.5", 80), I(1), Gt},
      {"int vs mpf", I(1), mpf("1.5", 80), Lt},
      {"mpf nan", mpf("nan", 80), I(1), PyError::unsupported("nan or not a number")},
      {"fraction vs str", frac(1, 2), S("a"), PyError::type("unsupported operand for <")},
      {"str vs fraction", S("a"), frac(1, 2), PyError::type("unsupported operand for <")},
      {"fraction vs complex", frac(1, 2), PyValue::from_complex(1, 0), PyError::type("unsupported operand for <")},
      {"complex vs 1", PyValue::from_complex(1, 0), I(1), not_supported},
      {"float vs int", F(2.5), I(2), Gt},
      {"-0.0 vs 0", F(-0.0), I(0), Eq},
      {"B before a", S("B"), S("a"), Lt},
      {"non-ASCII after ASCII", S("\xc3\xa9"), S("z"), Gt},
      {"str prefix first", S("ab"), S("abc"), Lt},
      {"empty strs", S(""), S(""), Eq},
      {"none", PyValue::none(), PyValue::none(), not_supported},
      {"str vs int", S("1"), I(1), not_supported},
      {"list vs tuple", L({}), T({}), not_supported},
      {"dicts", D({}), D({}), not_supported},
      {"sets", St({}), St({}), not_supported},
  };
  check_cmp(cases, value_sort_cmp);
}

TEST(ValueCmpExact, Table) {
  const auto Lt = Ordering::Less, Eq = Ordering::Equal, Gt = Ordering::Greater, Un = Ordering::Unordered;
  const PyError type = PyError::type("unsupported operand for <");
  // The rows fix the order of the checks. An infinite b answers before a's kind is looked at, so
  // even a string is Less than +inf. A NaN in a gives Unordered only if b has a ratio: against a
  // string the type error wins. Unlike in the sort comparison, NaN itself is not an error.
  std::vector<CmpCase> cases = {
      {"b +inf before a's kind", S("x"), F(HUGE_VAL), Lt},
      {"b -inf", frac(1, 2), F(-HUGE_VAL), Gt},
      {"a +inf", F(HUGE_VAL), frac(1, 2), Gt},
      {"a -inf", F(-HUGE_VAL), big(pow2(80)), Lt},
      {"a nan", F(NAN), frac(1, 2), Un},
      {"a nan, b's error wins", F(NAN), S("x"), type},
      {"b nan", big(pow2(80)), F(NAN), Un},
      {"a without ratio", PyValue::none(), frac(1, 2), type},
      {"b without ratio", frac(1, 2), PyValue::from_complex(0, 0), type},
      {"float exact", F(0.5), frac(1, 2), Eq},
      {"bigint vs int", big(-pow2(64)), I(INT64_MIN), Lt},
      {"bool vs fraction", B(false), frac(-1, 3), Gt},
  };
  check_cmp(cases, value_cmp_exact);
}

TEST(ValueCmpBigfloat, Table) {
  struct Case {
    const char* name;
    PyValue a, b;
    Ordering want;
  };
  // This comparison returns a plain Ordering with no room for an error, so a string or None gives
  // Unordered, just as NaN does. The big float may be on either side.
  std::vector<Case> cases = {
      {"equal", mpf("2", 100), I(2), Ordering::Equal},
      {"zeros", mpf("-0", 100), F(0.0), Ordering::Equal},
      {"less", mpf("0.1", 200), F(0.1), Ordering::Less},  // 0.1 as a double is above 1/10
      {"infinity", mpf("inf", 100), big(pow2(1000)), Ordering::Greater},
      {"nan", mpf("nan", 100), I(1), Ordering::Unordered},
      {"non-numeric", mpf("1", 100), S("1"), Ordering::Unordered},
      {"none first", PyValue::none(), mpf("1", 100), Ordering::Unordered},
      {"fraction", frac(1, 3), mpf("0.3", 100), Ordering::Greater},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(value_cmp_bigfloat(c.a, c.b)), static_cast<int>(c.want));
  }
}

TEST(IntPair, Kinds) {
  // A bool counts as the integer 0 or 1, and the full 64-bit range is accepted.
  auto p = int_pair(B(true), I(INT64_MIN));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->first, 1);
  EXPECT_EQ(p->second, INT64_MIN);
  // The pair is refused if either side is not a small integer, even for 1.0, which has a whole
  // value.
  EXPECT_FALSE(int_pair(I(1), F(1.0)));
  EXPECT_FALSE(int_pair(big(pow2(64)), I(1)));
}

// Containers that hold themselves: comparisons stop with a program fault
// instead of recursing without end. The cycle is broken afterwards.
void push(const PyValue& container, PyValue item) {
  // The borrow lasts until the function returns. The item arrives by value, so push(a, a) stores
  // another handle to the same list, which makes the cycle.
  ExclusiveBorrow w(container.seq().borrow);
  container.seq().items.push_back(std::move(item));
}
void clear(const PyValue& container) {
  // The old items are swapped out under the borrow but destroyed after it has ended. Dropping them
  // releases the handle that the list held on itself.
  std::vector<PyValue> old;
  {
    ExclusiveBorrow w(container.seq().borrow);
    old.swap(container.seq().items);
  }
}

TEST(CompareSelfContaining, ListsFault) {
  PyValue a = L({});
  // The list now has itself as its only item, so a walk down it has no end.
  push(a, a);
  PyValue b = L({});
  push(b, b);
  EXPECT_THROW((void)value_eq(a, a), ProgramFault);
  // The two lists are different boxes of the same endless shape, so no pair of items ever settles
  // the answer and only the depth limit stops the walk.
  EXPECT_THROW((void)value_eq(a, b), ProgramFault);
  EXPECT_THROW((void)value_sort_cmp(a, b), ProgramFault);
  // The borrow flags are released on the way out.
  EXPECT_EQ(a.seq().borrow, 0);
  // If a flag stayed set after the throw, the clear() calls below could not take their exclusive
  // borrow.
  EXPECT_EQ(b.seq().borrow, 0);
  // A self-containing list against a different shape answers normally.
  EXPECT_FALSE(value_eq(a, L({I(1)})));
  // Both of these are settled early, by a list meeting an int: in the first at the only item, in
  // the second at once. The cycle is not followed.
  EXPECT_FALSE(value_eq(a, I(1)));
  clear(a);
  clear(b);
}

TEST(CompareSelfContaining, DictFaults) {
  PyValue d = D({});
  {
    ExclusiveBorrow w(d.dict().borrow);
    // The key is an ordinary int; only the value leads back to the dict, so the fault shows that
    // dict values are followed down as well.
    d.dict().pairs.emplace_back(I(1), d);
  }
  EXPECT_THROW((void)value_eq(d, d), ProgramFault);
  EXPECT_EQ(d.dict().borrow, 0);
  std::vector<DictPair> old;
  {
    ExclusiveBorrow w(d.dict().borrow);
    old.swap(d.dict().pairs);
  }
}

TEST(CompareSelfContaining, DeepButFiniteNestingCompares) {
  PyValue a = I(0), b = I(0);
  // Half the limit leaves ample room, so a fault in this test would mean that the limit is counted
  // wrongly.
  for (int i = 0; i < kMaxCompareDepth / 2; ++i) {
    a = L({a});
    b = T({b});
  }
  PyValue a2 = I(0);
  // Built separately from a, so that the two share no boxes and the comparison has to go all the
  // way down to the zeros.
  for (int i = 0; i < kMaxCompareDepth / 2; ++i) a2 = L({a2});
  EXPECT_TRUE(value_eq(a, a2));
  EXPECT_EQ(value_sort_cmp(a, a2).value(), Ordering::Equal);
  // The outermost kinds already differ, a list against a tuple, so the depth does not matter here.
  EXPECT_FALSE(value_eq(a, b));
}

TEST(CompareBorrow, WriterHeldIsAFault) {
  PyValue a = L({I(1)});
  // The borrow is held to the end of the test, so value_eq finds a writer active when it tries to
  // read the list and must fault instead of reading items that could change.
  ExclusiveBorrow w(a.seq().borrow);
  EXPECT_THROW((void)value_eq(a, L({I(1)})), ProgramFault);
}

}  // namespace
}  // namespace compare_test
}  // namespace qv
