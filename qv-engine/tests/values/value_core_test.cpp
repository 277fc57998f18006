/*
 * These tests fix the basic behaviour of PyValue: its size, truth value, sharing, iteration,
 * integer normalising and release. Containers are handles to shared boxes, so a change made
 * through one handle is seen through its clones, while value_iter returns a separate list of
 * items.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qv_engine/runtime/value.h"

namespace qv {
namespace value_core_test {
namespace {

// The bound is 8 bytes for the kind with its padding plus two 8-byte words.
TEST(ValueCore, SizeIsKindPlusTwoWords) { EXPECT_LE(sizeof(PyValue), 24u); }

// NaN is true because it does not equal zero, while negative zero is false because it does. A
// complex number is true if either part is.
TEST(ValueCore, Truthiness) {
  EXPECT_TRUE(value_truthy(PyValue::from_float(NAN)));
  EXPECT_TRUE(value_truthy(PyValue::from_complex(0.0, NAN)));
  EXPECT_FALSE(value_truthy(PyValue::from_complex(-0.0, 0.0)));
  EXPECT_FALSE(value_truthy(PyValue::none()));
  EXPECT_FALSE(value_truthy(value_from_str("")));
  EXPECT_TRUE(value_truthy(value_from_str("a")));
}

TEST(ValueCore, CloneSharesListBox) {
  PyValue a = list_from_vec({});
  PyValue b = value_clone(a);
  auto snapshot = value_iter(a);
  ASSERT_TRUE(snapshot.ok());
  {
    ExclusiveBorrow w(a.seq().borrow);
    a.seq().items.push_back(PyValue::from_int(1));
  }
  // The clone sees the new item, but the snapshot taken before the push stays empty.
  EXPECT_EQ(b.seq().items.size(), 1u);
  EXPECT_TRUE(snapshot.value().empty());
}

// Strings split into code points, not bytes: these three bytes give two items.
TEST(ValueCore, IterStrAndErrors) {
  auto r = value_iter(value_from_str("a\xc3\xa9"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 2u);
  EXPECT_EQ(r.value()[1].str(), "\xc3\xa9");
  auto e = value_iter(PyValue::from_int(5));
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error(), PyError::type("object is not iterable"));
}

// Anything that fits in int64_t becomes an Int. Negating INT64_MIN gives 2^63, one above
// INT64_MAX, so it stays a BigInt.
TEST(ValueCore, BigIntNormalises) {
  EXPECT_TRUE(value_from_bigint(BigInt(0)).is(PyKind::Int));
  BigInt min = bigint_from_i64(INT64_MIN);
  PyValue v = value_from_bigint(min);
  ASSERT_TRUE(v.is(PyKind::Int));
  EXPECT_EQ(v.as_int(), INT64_MIN);
  EXPECT_TRUE(value_from_bigint(min - 1).is(PyKind::BigInt));
  EXPECT_TRUE(value_from_bigint(-min).is(PyKind::BigInt));
}

TEST(ValueCore, ErrorDiagnostics) {
  EXPECT_EQ(PyError::zero_division().diagnostic(), "ZeroDivision");
  EXPECT_EQ(PyError::type("a number is required").diagnostic(), "Type(\"a number is required\")");
  EXPECT_EQ(type_name(PyKind::BigInt), std::string("int"));
  EXPECT_EQ(type_name(PyKind::None), std::string("NoneType"));
}

}  // namespace
}  // namespace value_core_test
}  // namespace qv

namespace qv {
namespace value_core_test {
namespace {

TEST(ValueCore, ReleasingDeepNestingDoesNotRecurse) {
  // A million nested lists (and tuples) are freed by a loop.
  PyValue v = list_from_vec({});
  for (int i = 0; i < 1000000; ++i) {
    std::vector<PyValue> items;
    // Moving v in keeps a single owner per level, so dropping the outermost value releases the
    // whole chain.
    items.push_back(std::move(v));
    v = (i % 2 == 0) ? list_from_vec(std::move(items)) : tuple_from_vec(std::move(items));
  }
  v = PyValue::none();
  // The thread can still make and drop values afterwards.
  PyValue w = list_from_vec({value_from_str("a"), list_from_vec({PyValue::from_int(1)})});
  EXPECT_EQ(w.seq().items.size(), 2u);
}

TEST(ValueCore, DictKeepsInsertionOrderAndGivenPairs) {
  std::vector<DictPair> pairs;
  pairs.emplace_back(PyValue::from_int(1), value_from_str("a"));
  pairs.emplace_back(value_from_str("k"), value_from_str("b"));
  pairs.emplace_back(PyValue::from_float(1.0), value_from_str("c"));  // equal to the first key
  PyValue d = dict_from_pairs(std::move(pairs));
  // The keys 1 and 1.0 are equal in Python, yet dict_from_pairs does not merge them, so all three
  // pairs remain.
  ASSERT_EQ(d.dict().pairs.size(), 3u);
  auto keys = value_iter(d);
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys.value().size(), 3u);
  EXPECT_TRUE(keys.value()[0].is(PyKind::Int));
  EXPECT_EQ(keys.value()[1].str(), "k");
  EXPECT_TRUE(keys.value()[2].is(PyKind::Float));
}

}  // namespace
}  // namespace value_core_test
}  // namespace qv
