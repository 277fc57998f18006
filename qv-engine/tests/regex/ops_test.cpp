// match, search, fullmatch, findall, split and sub through the Pattern
// methods, the template language of sub, argument checks and the match limit.
#include <gtest/gtest.h>

#include "qv_engine/runtime/bignum.h"
#include "regex_support.h"

namespace qv {
namespace ops_test {
namespace {
using namespace regex_test;

// Runs the pattern operations mostly as tables: each row names a pattern, a method and its
// arguments, and run_cases compares the printed value or error with the expected text. The
// remaining tests call the operations directly to look at what the printed form hides, such as
// byte offsets, exceptions and the captures behind findall. Positions go in and come out as
// characters while matching works on UTF-8 bytes, so many rows use é or an emoji to expose a
// mix-up of the two.
struct OpCase {
  const char* pattern;
  const char* method;
  std::vector<PyValue> args;
  const char* result;
};

// Uses EXPECT, so one failing row does not hide the rows after it. The message shows only the
// first argument.
void run_cases(const std::vector<OpCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(show(call(c.pattern, c.method, c.args)), c.result)
        << c.pattern << "." << c.method << " " << (c.args.empty() ? "" : repr_value(c.args[0]));
  }
}

TEST(RegexOps, MatchSearchFullmatchPositions) {
  // Positions outside the text are clamped: 10 becomes 2 in "ab" and -5 becomes 0. A start
  // position does not cut the text, so ^ and \A still fail at 1 and the lookbehind sees the a
  // before it. fullmatch must go on to the second alternative of a|ab, because the first leaves b
  // unmatched. True counts as position 1 here.
  run_cases({
      {"b", "match", {S("ab"), I(1)}, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", "match", {S("ab"), I(0)}, "None"},
      {"b", "match", {S("ab")}, "None"},
      {"b", "fullmatch", {S("ab"), I(1)}, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", "fullmatch", {S("abc"), I(1)}, "None"},
      {"a|ab", "fullmatch", {S("ab")}, "<re.Match object; span=(0, 2), match='ab'>"},
      {"a|ab", "fullmatch", {S("xab"), I(1)}, "<re.Match object; span=(1, 3), match='ab'>"},
      {"$", "search", {S("ab"), I(10)}, "<re.Match object; span=(2, 2), match=''>"},
      {"a", "search", {S("ab"), I(-5)}, "<re.Match object; span=(0, 1), match='a'>"},
      {"^b", "search", {S("ab"), I(1)}, "None"},
      {R"(\Ab)", "match", {S("ab"), I(1)}, "None"},
      {"b", "search", {S("abcb"), I(2)}, "<re.Match object; span=(3, 4), match='b'>"},
      {"(?<=a)b", "match", {S("ab"), I(1)}, "<re.Match object; span=(1, 2), match='b'>"},
      {"b", "match", {S("ab"), PyValue::from_bool(true)}, "<re.Match object; span=(1, 2), match='b'>"},
      {"l+", "search", {S("héllo")}, "<re.Match object; span=(2, 4), match='ll'>"},
      {"o", "search", {S("héllo"), I(4)}, "<re.Match object; span=(4, 5), match='o'>"},
      {"o", "match", {S("😀o"), I(1)}, "<re.Match object; span=(1, 2), match='o'>"},
      {"x*", "search", {S("")}, "<re.Match object; span=(0, 0), match=''>"},
      {"a\nb", "search", {S("xa\nb")}, R"(<re.Match object; span=(1, 4), match='a\nb'>)"},
  });
}

TEST(RegexOps, FindallAndSplit) {
  // findall returns the whole match without groups, the group's text for one group and tuples for
  // more, with '' for an absent group. For x* on "axb" from 0 the empty match at 2 is dropped
  // because it touches the x before it; from 1 it is kept, giving one more ''. split adds captured
  // separators to its list, with None for an absent group, and a limit of -1 splits everywhere.
  run_cases({
      {"x*", "findall", {S("axb")}, "['', 'x', '']"},
      {"x*", "findall", {S("axb"), I(1)}, "['x', '', '']"},
      {"(a)(b)?", "findall", {S("ac")}, "[('a', '')]"},
      {"a(b)?", "findall", {S("a")}, "['']"},
      {"a", "findall", {S("aaa"), I(-3)}, "['a', 'a', 'a']"},
      {"a", "findall", {S("aaa"), I(99)}, "[]"},
      {"", "findall", {S("é😀")}, "['', '', '']"},
      {"", "findall", {S("é😀"), I(1)}, "['', '']"},
      {",", "split", {S("a,b,,c")}, "['a', 'b', '', 'c']"},
      {",", "split", {S("a,b,,c"), I(1)}, "['a', 'b,,c']"},
      {",", "split", {S("a,b,,c"), I(-1)}, "['a', 'b', '', 'c']"},
      {"(,)", "split", {S("a,b,,c")}, "['a', ',', 'b', ',', '', ',', 'c']"},
      {"x*", "split", {S("axbc")}, "['', 'a', 'b', 'c', '']"},
      {"(a)|(b)", "split", {S("xaybz")}, "['x', 'a', None, 'y', None, 'b', 'z']"},
      {",", "split", {S("")}, "['']"},
      {",", "split", {S("é,😀")}, "['é', '😀']"},
  });
}

TEST(RegexOps, SubTemplates) {
  // Two digits are read as one reference, so \12 means group 12 and not group 1 followed by 2. An
  // unknown escape is an error for a letter such as q but keeps its backslash before a dot.
  // \g<...> takes a number with an optional plus, or a name. 18446744073709551615 is the largest
  // unsigned 64-bit value and still counts as a number; one more no longer fits and is looked up
  // as a name.
  run_cases({
      {"(a)(b)?", "sub", {S(R"([\2])"), S("ac")}, "'[]c'"},
      {"(a)", "sub", {S(R"(\12)"), S("a")}, "Other: re.error: invalid group reference 12"},
      {"(a)", "sub", {S(R"(\q)"), S("a")}, R"(Other: re.error: bad escape \q)"},
      {"(a)", "sub", {S(R"(\B)"), S("a")}, R"(Other: re.error: bad escape \B)"},
      {"a", "sub", {S(R"(\.)"), S("a")}, R"('\\.')"},
      {"a", "sub", {S("x\\"), S("a")}, R"('x\\')"},
      {"a", "sub", {S("\\é"), S("a")}, R"('\\é')"},
      {"a", "sub", {S(R"(<\0>)"), S("bab")}, "'b<a>b'"},
      {"(a)", "sub", {S(R"(\10)"), S("a")}, "Other: re.error: invalid group reference 10"},
      {"(a)", "sub", {S(R"(\1\11)"), S("a")}, "Other: re.error: invalid group reference 11"},
      {"(a)", "sub", {S(R"(\a\f\n\r\t\v\\)"), S("a")}, R"('\x07\x0c\n\r\t\x0b\\')"},
      {"(?P<w>a)(b)", "sub", {S(R"(\g<w>\g<2>\g<+1>\g<0>)"), S("ab")}, "'abaab'"},
      {"(a)", "sub", {S(R"(\gé1>)"), S("a")}, "'a'"},
      {"(a)", "sub", {S(R"(\g>)"), S("a")}, "Other: re.error: missing <"},
      {"(a)", "sub", {S(R"(x\g>y>)"), S("a")}, "Other: re.error: missing <"},
      {"(a)", "sub", {S(R"(\g)"), S("a")}, "Other: re.error: missing >"},
      {"(a)", "sub", {S(R"(\g<)"), S("a")}, "Other: re.error: missing >"},
      {"(a)", "sub", {S(R"(\g<1)"), S("a")}, "Other: re.error: missing >"},
      {"(a)", "sub", {S(R"(\g<>)"), S("a")}, "Other: re.error: unknown group name ''"},
      {"(a)", "sub", {S(R"(\g<x>)"), S("a")}, "Other: re.error: unknown group name 'x'"},
      {"(a)", "sub", {S(R"(\g<+>)"), S("a")}, "Other: re.error: unknown group name '+'"},
      {"(a)", "sub", {S(R"(\g<->)"), S("a")}, "Other: re.error: unknown group name '-'"},
      {"(a)", "sub", {S(R"(\g<-1>)"), S("a")}, "Other: re.error: unknown group name '-1'"},
      {"(a)", "sub", {S(R"(\g<2>)"), S("a")}, "Other: re.error: invalid group reference 2"},
      {"(a)", "sub", {S(R"(\g<18446744073709551615>)"), S("a")},
       "Other: re.error: invalid group reference 18446744073709551615"},
      {"(a)", "sub", {S(R"(\g<18446744073709551616>)"), S("a")},
       "Other: re.error: unknown group name '18446744073709551616'"},
      // A bad template is noticed only when there is a match.
      {"(a)", "sub", {S(R"(\q)"), S("bbb")}, "'bbb'"},
      {"x*", "sub", {S("-"), S("axb")}, "'-a-b-'"},
      {"", "sub", {S("-"), S("é😀")}, "'-é-😀-'"},
  });
}

TEST(RegexOps, SubWithFunctionsAndOtherKinds) {
  // The function returns an int, and sub inserts its text, so each a in "banana" becomes 5.
  PyValue five = fn([](std::span<const PyValue>) -> PyResult<PyValue> { return I(5); });
  // Returns the printed form of its argument, which shows that the function receives a Match with
  // character positions and not just the matched text.
  PyValue upper = fn([](std::span<const PyValue> args) -> PyResult<PyValue> {
    std::string s = repr_value(args[0]);
    return S(s);
  });
  // An error from the function ends the substitution and becomes its result. Without a match the
  // function is not called and the text comes back unchanged.
  PyValue failing = fn([](std::span<const PyValue>) -> PyResult<PyValue> {
    return PyError::value("boom");
  });
  run_cases({
      {"a", "sub", {five, S("banana")}, "'b5n5n5'"},
      {"n+", "sub", {upper, S("héllo n")},
       "\"héllo <re.Match object; span=(6, 7), match='n'>\""},
      {"a", "sub", {failing, S("banana")}, "Value: boom"},
      {"a", "sub", {failing, S("xyz")}, "'xyz'"},
      {"a", "sub", {I(5), S("xyz")}, "'xyz'"},
      {"a", "sub", {I(5), S("xaz")}, "Type: repl must be a str or a function"},
  });
}

TEST(RegexOps, ArgumentChecks) {
  BigInt huge;
  // 10^30 is well beyond the 64-bit range, whose signed limit is about 9.2 * 10^18.
  mpz_ui_pow_ui(huge.get_mpz_t(), 10, 30);
  // The text is checked before the position: when both are wrong, findall complains about the
  // missing str. An integer that is too large is Unsupported, not a Type error.
  run_cases({
      {"a", "sub", {S("x")}, "Type: sub()"},
      {"a", "sub", {S("x"), I(5)}, "Type: a str is required"},
      {"a", "sub", {S("x"), S("a"), I(1)}, "'x'"},
      {"a", "split", {}, "Type: split()"},
      {"a", "findall", {}, "Type: findall()"},
      {"a", "match", {}, "Type: match()"},
      {"a", "search", {I(5)}, "Type: a str is required"},
      {"a", "findall", {I(5), PyValue::from_float(1.5)}, "Type: a str is required"},
      {"a", "findall", {S("a"), PyValue::from_float(1.5)}, "Type: an integer is required"},
      {"a", "split", {S("a"), S("1")}, "Type: an integer is required"},
      {"a", "search", {S("a"), value_from_bigint(huge)}, "Unsupported: an integer beyond 64 bits"},
      {"a", "lastindex", {S("a")}, "Unsupported: re.lastindex"},
      {"a", "finditer", {S("a")}, "Unsupported: re.finditer"},
  });
}

TEST(RegexOps, MatchLimitStopsCatastrophicPatterns) {
  // Nested repeats can divide 40 letters a in 2^39 ways, and the c after them makes each one fail.
  // The b at the end ensures that the text does contain the letter the pattern requires.
  std::string text(40, 'a');
  text += "cb";
  for (const char* method : {"search", "match", "fullmatch", "findall", "split"}) {
    auto r = call("(a+)+b", method, {S(text)});
    ASSERT_FALSE(r.ok()) << method;
    EXPECT_EQ(r.error().kind, PyErrorKind::Other) << method;
    EXPECT_EQ(r.error().message, "re.error: match limit exceeded") << method;
  }
  // sub takes its text as the second argument, so it stands outside the loop. The next line covers
  // findall from a later start position.
  EXPECT_EQ(show(call("(a+)+b", "sub", {S("-"), S(text)})), "Other: re.error: match limit exceeded");
  EXPECT_EQ(show(call("(a+)+b", "findall", {S(text), I(1)})), "Other: re.error: match limit exceeded");
  // The same pattern on a text it matches is quick and fine.
  EXPECT_EQ(show(call("(a+)+b", "findall", {S("aab ab")})), "['aa', 'a']");
}

TEST(RegexOps, CollectSkipsEmptyMatchTouchingPrevious) {
  const RePattern& p = re_pattern_of(compiled("x*"));
  auto r = re_collect_matches(p, "axb");
  ASSERT_TRUE(r.ok());
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  // Taken by non-const reference because drop_re_captures empties the captures; the span has to be
  // read first.
  for (ReCaptures& m : r.value()) {
    spans.emplace_back(m[0].start, m[0].end);
    drop_re_captures(m);
    EXPECT_TRUE(m.empty());
  }
  // After the x at 1 to 2, the empty match at 2 touches its end and is skipped, so the next one is
  // at 3.
  EXPECT_EQ(spans, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}, {1, 2}, {3, 3}}));
}

// Maps a character position to a byte offset, clamping at both ends: in "héllo" character 2 is
// byte 3 because é takes two bytes, and 6 gives the length, 6. The INT64 extremes check that
// clamping works over the full range.
TEST(RegexOps, CharacterPositions) {
  struct Case {
    const char* text;
    int64_t pos;
    uint64_t byte;
  } cases[] = {
      {"héllo", 0, 0}, {"héllo", 1, 1}, {"héllo", 2, 3}, {"héllo", 5, 6}, {"héllo", 6, 6},
      {"héllo", -1, 0}, {"😀a", 1, 4}, {"", 3, 0}, {"abc", INT64_MAX, 3}, {"abc", INT64_MIN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(char_range_to_bytes(c.text, c.pos), c.byte) << c.text << " " << c.pos;
  }
  // Byte offsets back to characters (an offset past the end counts all).
  EXPECT_EQ(char_offset("héllo", 3), 2u);
  // All six bytes make five characters, the inverse of the position 5 row above.
  EXPECT_EQ(char_offset("héllo", 6), 5u);
  EXPECT_EQ(char_offset("😀a", 4), 1u);
  EXPECT_EQ(char_offset("ab", 99), 2u);
}

TEST(RegexOps, InvalidUtf8TextIsAnError) {
  const RePattern& p = re_pattern_of(compiled("b"));
  // The first literal is split because \xff followed directly by b would be read as one longer hex
  // escape. The second text ends inside a three-byte character, after the b that the pattern would
  // find, so the error does not depend on the search reaching the bad bytes.
  for (std::string_view text : {std::string_view("a\xff" "b"), std::string_view("ab\xe2\x82")}) {
    auto found = re_match(p, "search", text, 0);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().message.rfind("re.error: ", 0), 0u);
    EXPECT_FALSE(re_findall(p, text, 0).ok());
    // Repeated from 1 because a later start position is a separate case for findall.
    EXPECT_FALSE(re_findall(p, text, 1).ok());
    EXPECT_FALSE(re_split(p, text, 0).ok());
  }
  // Passing a value of the wrong kind throws instead of returning an error: here a str used as a
  // pattern, and next a pattern used as a match.
  EXPECT_THROW(re_pattern_of(S("b")), ProgramFault);
  EXPECT_THROW(match_call_method(compiled("b"), "group", {}), ProgramFault);
}

TEST(RegexOps, StringViewEntries) {
  // Both calls take the text as a string_view and not as a str value. The match returned for one
  // must still print its span and matched text.
  const RePattern& p = re_pattern_of(compiled("(b+)"));
  EXPECT_EQ(show(re_match(p, "search", std::string_view("abbc"), 0)),
            "<re.Match object; span=(1, 3), match='bb'>");
  EXPECT_EQ(show(re_sub(p, S("<\\1>"), std::string_view("abbc"))), "'a<bb>c'");
}

}  // namespace
}  // namespace ops_test
}  // namespace qv
