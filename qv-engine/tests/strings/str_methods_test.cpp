// The string methods: the edge cases of each method, the argument rules, and
// the places where this runtime deliberately differs from CPython.
#include <limits>

#include "qv_engine/runtime/strings.h"
#include "qv_engine/text/utf8.h"
#include "strings_support.h"

namespace qv::strtest {
namespace str_methods_test {
namespace {

// Calls string methods by name through py_str_method and compares the text from show(), so a row
// can expect either a value or an error. Each test hands its rows to run_table, which runs them
// one by one. Texts are UTF-8 bytes, while positions and widths count characters, which is why
// many rows use letters of two or more bytes. The last test checks the utf8 functions for counting
// and locating characters directly.
struct StrCase {
  const char* text;
  const char* method;
  // An empty list means the argument is left out, which differs from passing None: split() cuts at
  // white space, while split(None) is a type error.
  std::vector<PyValue> args;
  const char* expected;
};

void run_table(const std::vector<StrCase>& cases) {
  for (const auto& c : cases) {
    auto r = py_str_method(c.text, c.method, c.args);
    // A failed expectation does not end the loop, so the remaining rows still run. Rows have no
    // label, hence the text, method and argument count in the message.
    EXPECT_EQ(show(r), c.expected) << "'" << c.text << "'." << c.method << " with " << c.args.size() << " args";
  }
}

// A given separator keeps empty pieces, so '' split at ',' gives one empty piece, while the
// white-space split drops them and gives none. An empty separator cuts at each character boundary,
// both ends included. splitlines cuts at \n alone and drops a \r just before it; a last \n adds no
// empty line.
TEST(StrMethods, SplitAndLines) {
  // Some literals are written in two parts because a hex escape takes in every hex digit after it:
  // "\xa0b" would be read as one escape.
  run_table({
      {"a,b,,c", "split", {S(",")}, "['a', 'b', '', 'c']"},
      {"  a  b ", "split", {}, "['a', 'b']"},
      {"a b", "split", {S(" "), I(1)}, "['a', 'b']"},
      {"ab", "split", {S("")}, "['', 'a', 'b', '']"},
      {"", "split", {}, "[]"},
      {" \t\n ", "split", {}, "[]"},
      {"", "split", {S(",")}, "['']"},
      {"a\xc2\xa0" "b\xe3\x80\x80" "c", "split", {}, "['a', 'b', 'c']"},
      // U+001C..U+001F are not White_Space: no cut there (CPython cuts).
      {"a\x1c" "b", "split", {}, "['a\\x1cb']"},
      {"a b", "split", {N()}, "!Type a str is required"},
      {"a b", "split", {I(1)}, "!Type a str is required"},
      {"x\r\ny\n", "splitlines", {}, "['x', 'y']"},
      {"x\ry", "splitlines", {}, "['x\\ry']"},
      {"", "splitlines", {}, "[]"},
      {"\n\n", "splitlines", {}, "['', '']"},
      {"a\xe2\x80\xa8" "b", "splitlines", {}, "['a\xe2\x80\xa8" "b']"},
      {"\r\n", "splitlines", {}, "['']"},
  });
}

// A negative start counts from the end: -1 in 'hello' is position 4, so 'l' is not found but 'o'
// is. Results still count from the start of the whole text. The smallest 64-bit start acts as 0,
// but an integer that does not fit 64 bits is an error. An empty text is found at the very end,
// position 5, but not at 6.
TEST(StrMethods, SearchWithStart) {
  // count takes matches that do not overlap, so 'aa' occurs once in 'aaa'. An empty text matches
  // at each boundary from the start on: four in 'abc' from 0, two from 2, none from 4.
  run_table({
      {"hello", "find", {S("l")}, "2"},
      {"hello", "find", {S("l"), I(3)}, "3"},
      {"hello", "find", {S("l"), I(-1)}, "-1"},
      {"hello", "find", {S("l"), I(9)}, "-1"},
      {"hello", "find", {S("o"), I(-1)}, "4"},
      {"hello", "find", {S(""), I(5)}, "5"},
      {"hello", "find", {S(""), I(6)}, "-1"},
      {"hello", "find", {S("l"), N()}, "2"},
      {"hello", "find", {S("l"), B(true)}, "2"},
      {"hello", "find", {S("l"), I(0), I(1)}, "2"},  // no end position
      {"hello", "find", {S("l"), F(1.0)}, "!Type an integer is required"},
      {"hello", "find", {S("l"), Big("-100000000000000000000")}, "!Unsupported an integer beyond 64 bits"},
      {"hello", "find", {S("l"), I(std::numeric_limits<int64_t>::min())}, "2"},
      {"hello", "find", {S("l"), I(std::numeric_limits<int64_t>::max())}, "-1"},
      {"hello", "find", {}, "!Type missing argument"},
      {"hello", "find", {I(1)}, "!Type a str is required"},
      {"h\xc3\xa9llo", "find", {S("l")}, "2"},
      {"\xc3\xa9\xc3\xa9x", "find", {S("x"), I(1)}, "2"},
      {"hello", "index", {S("z")}, "!Value substring not found"},
      {"hello", "index", {S("lo")}, "3"},
      {"aaa", "count", {S("aa")}, "1"},
      {"abc", "count", {S("")}, "4"},
      {"abc", "count", {S(""), I(2)}, "2"},
      {"abc", "count", {S(""), I(4)}, "0"},
      {"abc", "count", {S(""), I(3)}, "1"},
      {"abcabc", "count", {S("bc"), I(-3)}, "1"},
  });
}

// A tuple is tried in order and the first match ends the search: ('a', 5) gives True without
// reaching the 5, while ('x', 5) reaches it and fails.
TEST(StrMethods, Affixes) {
  run_table({
      {"abc", "startswith", {T({S("x"), S("a")})}, "True"},
      {"abc", "startswith", {T({S("x"), I(5)})}, "!Type a str is required"},
      {"abc", "startswith", {T({S("a"), I(5)})}, "True"},
      {"abc", "startswith", {T({})}, "False"},
      {"abc", "endswith", {S("c"), I(5)}, "False"},
      {"abc", "endswith", {S(""), I(3)}, "True"},
      {"abc", "endswith", {S(""), I(4)}, "False"},
      {"abc", "startswith", {S("b"), I(1)}, "True"},
      {"abc", "startswith", {S("b"), I(-2)}, "True"},
      {"abc", "startswith", {}, "!Type missing argument"},
      {"abc", "startswith", {I(1)}, "!Type a str is required"},
      {"abc", "endswith", {S("abcd")}, "False"},
      {"h\xc3\xa9", "endswith", {S("\xc3\xa9"), I(1)}, "True"},
  });
}

// Replacing the empty text inserts at character boundaries, so the two-byte letter gets a dash on
// either side and none between its bytes. New text is not searched again: 'aaa' with 'a' to 'bb'
// ends at six letters.
TEST(StrMethods, JoinReplaceStrip) {
  run_table({
      {", ", "join", {L({S("a"), S("b")})}, "'a, b'"},
      {"-", "join", {S("abc")}, "'a-b-c'"},
      {"-", "join", {L({})}, "''"},
      {"-", "join", {L({S("a"), I(1)})}, "!Type a str is required"},
      {"-", "join", {I(1)}, "!Type object is not iterable"},
      {"-", "join", {}, "!Type join"},
      {"aaa", "replace", {S("a"), S("bb")}, "'bbbbbb'"},
      {"ab", "replace", {S(""), S("-")}, "'-a-b-'"},
      {"\xc3\xa9", "replace", {S(""), S("-")}, "'-\xc3\xa9-'"},
      {"aaaa", "replace", {S("aa"), S("b"), I(1)}, "'bb'"},  // no count
      {"ab", "replace", {S("a")}, "!Type missing argument"},
      {"xxhixx", "strip", {S("x")}, "'hi'"},
      {"xxhixx", "lstrip", {S("x")}, "'hixx'"},
      {"xxhixx", "rstrip", {S("x")}, "'xxhi'"},
      {"xxhixx", "strip", {N()}, "!Type a str is required"},
      {"\xe3\x80\x80 hi\xc2\x85", "strip", {}, "'hi'"},
      {"\xc3\xa9" "a\xc3\xa9", "strip", {S("\xc3\xa9")}, "'a'"},
      {"xxx", "strip", {S("x")}, "''"},
  });
}

// A sigma becomes the final form at the end of a word but the ordinary one when it stands alone.
// In the last row capitalize gives the final form, so the rest is lowered with the first letter in
// view. For title, a word starts after white space only.
TEST(StrMethods, CaseMappings) {
  run_table({
      {"stra\xc3\x9f" "e", "upper", {}, "'STRASSE'"},
      {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "lower", {}, "'\xce\xbf\xce\xb4\xce\xbf\xcf\x82'"},  // final sigma
      {"\xce\xa3", "lower", {}, "'\xcf\x83'"},
      {"hello world", "title", {}, "'Hello World'"},
      {"hello-world", "title", {}, "'Hello-world'"},  // CPython: 'Hello-World'
      {"it's", "title", {}, "\"It's\""},               // CPython: "It'S"
      {"a\tb", "title", {}, "'A\\tb'"},
      {"a  b", "title", {}, "'A  B'"},
      {"", "title", {}, "''"},
      {"hELLO", "capitalize", {}, "'Hello'"},
      {"", "capitalize", {}, "''"},
      // The first letter by the upper-case mapping (CPython uses title case: 'Ss').
      {"\xc3\x9f" "a", "capitalize", {}, "'SSa'"},
      {"\xc7\x86", "capitalize", {}, "'\xc7\x84'"},
      {"\xce\x91\xce\xa3", "capitalize", {}, "'\xce\x91\xcf\x82'"},
  });
}

// When the fill of center is odd, the spare character goes left for an odd width and right for an
// even one: 'ab' in 5 gets two left and one right, 'abc' in 6 one left and two right. Only the
// first character of the fill text is used, and an empty one means a space. zfill puts its zeros
// after the sign.
TEST(StrMethods, Padding) {
  run_table({
      {"ab", "center", {I(5)}, "'  ab '"},
      {"abc", "center", {I(6)}, "' abc  '"},
      {"ab", "center", {I(6), S("*")}, "'**ab**'"},
      {"ab", "ljust", {I(4), S("")}, "'ab  '"},
      {"ab", "rjust", {I(4), S("\xc3\xa9xyz")}, "'\xc3\xa9\xc3\xa9" "ab'"},
      {"\xc3\xa9", "ljust", {I(2)}, "'\xc3\xa9 '"},
      {"ab", "ljust", {I(-5)}, "'ab'"},
      {"ab", "ljust", {}, "!Type width"},
      {"ab", "ljust", {F(3.0)}, "!Type an integer is required"},
      {"ab", "ljust", {I(4), I(1)}, "!Type a str is required"},
      {"ab", "center", {I(std::numeric_limits<int64_t>::max())}, "!Value result text too long"},
      {"-42", "zfill", {I(5)}, "'-0042'"},
      {"+4", "zfill", {I(3)}, "'+04'"},
      {"42", "zfill", {I(1)}, "'42'"},
      {"", "zfill", {I(2)}, "'00'"},
      {"a", "zfill", {}, "!Type zfill"},
      {"a", "zfill", {I(std::numeric_limits<int64_t>::max())}, "!Value result text too long"},
  });
}

// Digits do not count against upper or lower case, but at least one letter is needed: 'ABC1' is
// upper, '123' is not.
TEST(StrMethods, Predicates) {
  run_table({
      {"", "isdigit", {}, "False"},
      {"", "isalpha", {}, "False"},
      {"", "isspace", {}, "False"},
      {"", "isupper", {}, "False"},
      {"", "islower", {}, "False"},
      {"", "isascii", {}, "True"},
      {"ABC1", "isupper", {}, "True"},
      {"123", "isupper", {}, "False"},
      {"abc1", "islower", {}, "True"},
      {"0123", "isdigit", {}, "True"},
      {"\xd9\xa3", "isdigit", {}, "False"},  // ARABIC-INDIC DIGIT THREE
      {"\xc3\xa9", "isascii", {}, "False"},
      {"\xc3\xa9t\xc3\xa9", "isalpha", {}, "True"},
      {"a1", "isalpha", {}, "False"},
      {" \t\xe2\x80\xa8", "isspace", {}, "True"},
      {"\x1c", "isspace", {}, "False"},  // CPython: True
      // Alphabetic without case counts as upper and lower (CPython: False).
      {"\xe4\xb8\xad", "isupper", {}, "True"},
      {"\xe4\xb8\xad", "islower", {}, "True"},
  });
}

// Names match by exact case, and the message repeats the name as given, so an empty name leaves
// just 'str.'.
TEST(StrMethods, UnknownNames) {
  run_table({
      {"a", "swapcase", {}, "!Unsupported str.swapcase"},
      {"a", "append", {I(1)}, "!Unsupported str.append"},
      {"a", "Upper", {}, "!Unsupported str.Upper"},
      {"a", "", {}, "!Unsupported str."},
  });
}

TEST(StrMethods, CodePointHelpers) {
  EXPECT_EQ(utf8::count("h\xc3\xa9\xf0\x9f\x98\x80"), 3u);
  // There is one entry more than there are characters, the last being the size in bytes. The
  // parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(utf8::offsets("h\xc3\xa9"), (std::vector<size_t>{0, 1, 3}));
  EXPECT_EQ(utf8::offsets(""), (std::vector<size_t>{0}));
  // A truncated sequence at the end stays within the text: each of its
  // bytes is a character of its own.
  EXPECT_EQ(utf8::offsets("a\xe2\x82"), (std::vector<size_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace str_methods_test
}  // namespace qv::strtest
