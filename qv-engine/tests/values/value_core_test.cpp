#include <gtest/gtest.h>

#include <cmath>

#include "qv_engine/py/value.h"

namespace qv {
namespace {

TEST(ValueCore, SizeIsKindPlusTwoWords) { EXPECT_LE(sizeof(PyValue), 24u); }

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
  EXPECT_EQ(b.seq().items.size(), 1u);
  EXPECT_TRUE(snapshot.value().empty());
}

TEST(ValueCore, IterStrAndErrors) {
  auto r = value_iter(value_from_str("a\xc3\xa9"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 2u);
  EXPECT_EQ(r.value()[1].str(), "\xc3\xa9");
  auto e = value_iter(PyValue::from_int(5));
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error(), PyError::type("object is not iterable"));
}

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
}  // namespace qv
