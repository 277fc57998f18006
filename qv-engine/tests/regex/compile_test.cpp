// Translation of Python pattern syntax, compilation errors, the group table
// and the per-thread cache.
#include <gtest/gtest.h>

#include <thread>

#include "regex_support.h"

namespace qv {
namespace compile_test {
namespace {
using namespace regex_test;

// Follows a pattern from Python text to a cached compiled value. translate_pattern rewrites the
// syntax the engine reads differently, re_compile reports bad patterns as error results, and
// compiled patterns are kept per thread under their source text. The cache test depends on its
// order: it compiles a text, compares boxes within and across threads, and only then overwrites
// the entry.
struct TranslateCase {
  const char* pattern;
  const char* translated;
};

TEST(RegexTranslate, PythonSyntaxBecomesEngineSyntax) {
  // Rewriting depends on context. A $ or \Z changes only outside a class and when not escaped, so
  // \\Z, an escaped backslash followed by Z, stays. Braces form a quantifier only as {m}, {m,},
  // {m,n} or {,n}: x{,3} becomes x{0,3}, while x{,} and x{ 2} get both braces escaped and match
  // literally. A ] standing first in a class is a member of it, so it is escaped.
  const TranslateCase cases[] = {
      {R"(abc\Z)", R"(abc\z)"},
      {R"([\Z])", R"([\Z])"},
      {R"(a$)", R"(a(?:\z|(?=\n\z)))"},
      {R"([$])", R"([$])"},
      {R"(\$)", R"(\$)"},
      {R"(\[a$)", R"(\[a(?:\z|(?=\n\z)))"},
      {R"([a[b])", R"([a\[b])"},
      {R"([]x])", R"([\]x])"},
      {R"([^]x])", R"([^\]x])"},
      {R"([^a])", R"([^a])"},
      {R"([\]]x)", R"([\]]x)"},
      {R"(x{,3})", R"(x{0,3})"},
      {R"(x{2,})", R"(x{2,})"},
      {R"(x{2,5})", R"(x{2,5})"},
      {R"(x{2})", R"(x{2})"},
      {R"(x{})", R"(x\{\})"},
      {R"(x{a})", R"(x\{a\})"},
      {R"(x{,})", R"(x\{,\})"},
      {R"(x{ 2})", R"(x\{ 2\})"},
      {R"(x{1,2,3})", R"(x\{1,2,3\})"},
      {R"(x{)", R"(x\{)"},
      {R"(a})", R"(a\})"},
      {R"(x{a}{2})", R"(x\{a\}{2})"},
      {R"([{,3}])", R"([{,3}])"},
      {R"(\\)", R"(\\)"},
      {R"(\\Z)", R"(\\Z)"},
      {"é{,2}$", R"(é{0,2}(?:\z|(?=\n\z)))"},
      {"\\é", "\\é"},
  };
  for (const auto& c : cases) {
    auto r = translate_pattern(c.pattern);
    ASSERT_TRUE(r.ok()) << c.pattern;
    EXPECT_EQ(r.value(), c.translated) << c.pattern;
  }
}

TEST(RegexCompile, Failures) {
  EXPECT_EQ(show(re_compile("abc\\")), "Other: re.error: bad escape (end of pattern)");
  EXPECT_EQ(show(re_compile("\\")), "Other: re.error: bad escape (end of pattern)");
  // Here the pattern ends in two backslashes, a complete escape, unlike the single one above.
  EXPECT_TRUE(re_compile("abc\\\\").ok());
  // The engine's message follows the prefix; a second call fails alike.
  std::string first = show(re_compile("("));
  EXPECT_EQ(first.rfind("Other: re.error: ", 0), 0u) << first;
  EXPECT_GT(first.size(), std::string("Other: re.error: ").size());
  EXPECT_EQ(show(re_compile("(")), first);
  // A failed compilation leaves no entry, so the second call could not have been answered from the
  // cache.
  EXPECT_EQ(re_cache_slot().count("("), 0u);
  // In order: a stray parenthesis, an unclosed class, a repeated group name, nothing to repeat, a
  // doubled repeat, and a lookbehind of unbounded length.
  for (const char* bad : {"a)", "[a", "(?P<n>a)(?P<n>b)", "*a", "a**", "(?<=a+)b"}) {
    auto r = re_compile(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind, PyErrorKind::Other) << bad;
    EXPECT_EQ(r.error().message.rfind("re.error: ", 0), 0u) << bad;
  }
  // This entry point throws where re_compile returns an error, so its callers have no result to
  // check.
  EXPECT_THROW(re_compile_fixed("(unclosed"), ProgramFault);
  EXPECT_NO_THROW(re_compile_fixed("(closed)"));
}

TEST(RegexCompile, GroupsAndForms) {
  PyValue p = compiled(R"((?P<year>\d+)-(\d+))");
  const RePattern& rp = re_pattern_of(p);
  EXPECT_EQ(rp.group_count, 2u);
  ASSERT_EQ(rp.group_names.size(), 1u);
  EXPECT_EQ(rp.group_names[0], (ReGroupName{"year", 1}));
  EXPECT_EQ(rp.pattern, R"((?P<year>\d+)-(\d+))");
  // Named groups come in group order, whatever their names' order.
  const RePattern& two = re_pattern_of(compiled("(?P<zed>a)(b)(?P<alpha>c)(?:d)"));
  // The count covers capturing groups only: (?:d) adds nothing, and neither does the whole match.
  EXPECT_EQ(two.group_count, 3u);
  EXPECT_EQ(two.group_names, (std::vector<ReGroupName>{{"zed", 1}, {"alpha", 3}}));
  EXPECT_EQ(re_pattern_of(compiled("abc")).group_count, 0u);
  // repr doubles the backslashes, and on the next line it switches to double quotes because the
  // text holds an apostrophe.
  EXPECT_EQ(repr_value(p), R"(re.compile('(?P<year>\\d+)-(\\d+)'))");
  EXPECT_EQ(repr_value(compiled("it's")), R"(re.compile("it's"))");
}

TEST(RegexCompile, DollarMatchesAtEndOrBeforeFinalNewline) {
  // The newline is only looked at, not consumed, so the span ends at 2 in both matching cases. In
  // "a\n\n" the a is followed by a newline that is not the last one, so it does not match.
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"xa", "<re.Match object; span=(1, 2), match='a'>"},
      {"xa\n", "<re.Match object; span=(1, 2), match='a'>"},
      {"a\nb", "None"},
      {"a\n\n", "None"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(call("a$", "search", {S(c.text)})), c.result) << c.text;
}

TEST(RegexCache, OneBoxPerTextPerThread) {
  PyValue a = compiled("cache(d)?");
  PyValue b = compiled("cache(d)?");
  // Compares box addresses, not contents: the second call must return the very same object.
  EXPECT_EQ(a.box(), b.box());
  EXPECT_NE(compiled("cache(e)?").box(), a.box());
  ASSERT_EQ(re_cache_slot().count("cache(d)?"), 1u);
  BoxBase* other = nullptr;
  size_t other_size = 0;
  std::thread t([&] {
    // Counted before compiling, since the next line adds the entry to this thread's cache.
    other_size = re_cache_slot().count("cache(d)?");
    PyValue c = compiled("cache(d)?");
    other = c.box();
  });
  // Both captured variables are written by the thread, so they may be read only after the join.
  t.join();
  EXPECT_EQ(other_size, 0u);  // the other thread starts with an empty cache
  EXPECT_NE(other, a.box());  // and compiled its own
  // A replaced entry hands back the old pattern.
  PyValue old = re_cache_insert("cache(d)?", compiled("cache(e)?"));
  EXPECT_EQ(old.box(), a.box());
  // With no earlier entry under the text there is nothing to hand back, and None is returned.
  EXPECT_TRUE(re_cache_insert("never seen before", compiled("x")).is(PyKind::None));
}

}  // namespace
}  // namespace compile_test
}  // namespace qv
