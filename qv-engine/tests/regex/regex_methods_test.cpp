// Pattern and Match values reached through the general method call and
// subscript, as procedures use them.
#include <gtest/gtest.h>

#include "qv_engine/modules/re/re.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/methods.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace regex_methods_test {
namespace {

// One match drives every step: "x " takes positions 0 and 1, so search finds abc-42 over the span
// (2, 8), and that Match value is the receiver of the group call, the subscripts and the unknown
// method. ASSERT is used where a later line calls value() or error() on the result.
TEST(RegexMethods, PatternAndMatchThroughDispatcher) {
  auto pattern = re_compile("(?P<word>[a-z]+)-(\\d+)");
  ASSERT_TRUE(pattern.ok());
  PyValue text = value_from_str("x abc-42 y");
  auto m = py_call_method(pattern.value(), "search", std::vector<PyValue>{text});
  ASSERT_TRUE(m.ok()) << m.error().diagnostic();
  ASSERT_TRUE(m.value().is(PyKind::Match));
  EXPECT_EQ(repr_value(m.value()), "<re.Match object; span=(2, 8), match='abc-42'>");

  // A named group also takes a number: word is group 1, so the digits are group 2.
  auto g = py_call_method(m.value(), "group", std::vector<PyValue>{PyValue::from_int(2)});
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(str_value(g.value()), "42");
  auto named = py_getitem(m.value(), value_from_str("word"));
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(str_value(named.value()), "abc");
  // The pattern has two groups, so 3 is the first number out of range.
  auto bad = py_getitem(m.value(), PyValue::from_int(3));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, PyErrorKind::Index);

  auto unknown = py_call_method(m.value(), "nope", {});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), PyError::unsupported("Match.nope"));
}

}  // namespace
}  // namespace regex_methods_test
}  // namespace qv
