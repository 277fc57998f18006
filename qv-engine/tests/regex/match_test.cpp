// Match values: group, groups, groupdict, start, end, span, the subscript
// and the printer.
#include <gtest/gtest.h>

#include "regex_support.h"

namespace qv {
namespace match_test {
namespace {
using namespace regex_test;

// Reads match values obtained by a search, either by method name through match_call_method or by
// subscript through re_match_group, and compares their printed form. A match stores byte spans
// together with its text, and positions are turned into characters when reported. The helper here
// checks that the search gave a match and returns None if the call itself failed, so a test that
// uses it carries on after the recorded failure.
PyValue match_of(const char* pattern, const char* text) {
  auto r = call(pattern, "search", {S(text)});
  EXPECT_TRUE(r.ok() && r.value().is(PyKind::Match)) << pattern << " on " << text;
  return r.ok() ? std::move(r).value() : PyValue::none();
}

// Empty args stand for a call without arguments. The result is the printed value, or the error
// kind with its message if it has one.
struct MethodCase {
  const char* method;
  std::vector<PyValue> args;
  const char* result;
};

TEST(RegexMatch, MethodsOfAMatchWithAbsentGroup) {
  // (?P<year>\d+)-(?P<month>\d+)(x)?(?P<day>y)? on "on 2024-05 ..." : groups 3
  // and 4 do not take part.
  PyValue m = match_of(R"((?P<year>\d+)-(?P<month>\d+)(x)?(?P<day>y)?)", "on 2024-05 then");
  // The match starts after "on " at 3 and is 7 characters long, so it ends at 10. group returns
  // the whole match without arguments, a bare value for one argument and a tuple for several,
  // where one bad index fails the whole call. A bool or a float is not accepted as an index. An
  // absent group gives None, -1 or the given default, but group 5 does not exist and is an Index
  // error.
  const MethodCase cases[] = {
      {"group", {}, "'2024-05'"},
      {"group", {I(0)}, "'2024-05'"},
      {"group", {I(1)}, "'2024'"},
      {"group", {S("month")}, "'05'"},
      {"group", {I(3)}, "None"},
      {"group", {I(1), S("month"), I(3)}, "('2024', '05', None)"},
      {"group", {I(1), I(9)}, "Index"},
      {"group", {I(5)}, "Index"},
      {"group", {I(-1)}, "Index"},
      {"group", {S("nope")}, "Index"},
      {"group", {PyValue::from_bool(true)}, "Index"},
      {"group", {PyValue::from_float(1.0)}, "Index"},
      {"start", {}, "3"},
      {"end", {}, "10"},
      {"span", {}, "(3, 10)"},
      {"start", {S("month")}, "8"},
      {"span", {I(2)}, "(8, 10)"},
      {"span", {I(3)}, "(-1, -1)"},
      {"start", {I(4)}, "-1"},
      {"end", {S("day")}, "-1"},
      {"end", {I(7)}, "Index"},
      {"groups", {}, "('2024', '05', None, None)"},
      {"groups", {S("-")}, "('2024', '05', '-', '-')"},
      {"groupdict", {}, "{'year': '2024', 'month': '05', 'day': None}"},
      {"groupdict", {I(0)}, "{'year': '2024', 'month': '05', 'day': 0}"},
      {"lastindex", {}, "Unsupported: Match.lastindex"},
      {"expand", {S("x")}, "Unsupported: Match.expand"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(match_call_method(m, c.method, c.args)), c.result)
        << c.method << (c.args.empty() ? "" : " " + repr_value(c.args[0]));
  }
}

TEST(RegexMatch, Subscript) {
  PyValue m = match_of(R"((?P<w>\w+) (x)?)", "héllo wörld");
  const ReMatch& rm = re_match_of(m);
  // The pattern's space belongs to the whole match though not to group w, hence the trailing
  // blank.
  EXPECT_EQ(show(re_match_group(rm, I(0))), "'héllo '");
  EXPECT_EQ(show(re_match_group(rm, S("w"))), "'héllo'");
  EXPECT_EQ(show(re_match_group(rm, I(2))), "None");
  EXPECT_EQ(show(re_match_group(rm, I(3))), "Index");
  // False is not read as group 0.
  EXPECT_EQ(show(re_match_group(rm, PyValue::from_bool(false))), "Index");
}

TEST(RegexMatch, PositionsCountCharacters) {
  PyValue m = match_of("l+", "héllo");
  EXPECT_EQ(show(match_call_method(m, "span", {})), "(2, 4)");
  // The é takes two bytes, so characters 2 to 4 are bytes 3 to 5. The stored span stays in bytes.
  EXPECT_EQ(re_match_of(m).spans[0], (ReSpan{true, 3, 5}));
  EXPECT_EQ(repr_value(m), "<re.Match object; span=(2, 4), match='ll'>");
  PyValue q = match_of("'.", "it's\ta 😀'\n");
  // The matched text contains an apostrophe, so repr puts it in double quotes.
  EXPECT_EQ(repr_value(q), R"(<re.Match object; span=(2, 4), match="'s">)");
  PyValue t = match_of(R"(😀'\n)", "it's\ta 😀'\n");
  // The emoji is one character of four bytes: it stands at 7, the quote at 8 and the newline at 9,
  // so the span ends at 10.
  EXPECT_EQ(repr_value(t), R"(<re.Match object; span=(7, 10), match="😀'\n">)");
}

TEST(RegexMatch, KeepsWholeTextAndNoGroups) {
  PyValue text = S("abcabc");
  const RePattern& p = re_pattern_of(compiled("c"));
  // Starting at 3 skips the c at 2. The span found is still counted from the start of the whole
  // text.
  auto r = re_match(p, "search", text, 3);
  ASSERT_TRUE(r.ok());
  const ReMatch& m = re_match_of(r.value());
  EXPECT_EQ(m.text.box(), text.box());  // shares the caller's text
  EXPECT_EQ(show(match_call_method(r.value(), "span", {})), "(5, 6)");
  EXPECT_EQ(show(match_call_method(r.value(), "groups", {})), "()");
  EXPECT_EQ(show(match_call_method(r.value(), "groupdict", {})), "{}");
}

}  // namespace
}  // namespace match_test
}  // namespace qv
