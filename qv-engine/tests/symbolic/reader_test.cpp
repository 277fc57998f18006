// The expression reader: rewriting, tokenizer and parser weights, number
// literals, conversion of the tree, and the exact messages of refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qv_engine/runtime/text.h"

#include "qv_engine/symbolic/parse/reader.h"
#include "symbolic/sym_util.h"

namespace qv {
namespace reader_test {
namespace {

// A ReadResult holds the expression at index 0 and the refusal message at index 1. Prefixing the
// message with "error: " lets one expected string stand for either outcome, so a table row needs
// no separate flag for failure.
std::string read_text(std::string_view text) {
  ReadResult r = read_expression(text);
  if (r.index() == 1) return "error: " + std::get<std::string>(r);
  return expr_print(std::get<SymExpr>(r));
}

// The separator goes before each item but the first, so n items get n - 1 separators: ("x", 3,
// "+") gives "x+x+x", and n of 0 gives an empty string.
std::string repeat_join(std::string_view item, int n, std::string_view sep) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += sep;
    s += item;
  }
  return s;
}

// The tail of each unknown-name message, kept in one place because the tests compare messages in
// full.
const std::string kUnknown = " (this capability uses x, y, z, t)";

struct ReadCase {
  std::string text;
  std::string expected;  // printed expression, or "error: " + message
};

TEST(Reader, Table) {
  // 149 blanks, 3 characters and 148 blanks make exactly 300, the longest text accepted. The outer
  // blanks count toward the limit, so one more blank in pad301 turns the same sum into a refusal.
  const std::string pad300 = std::string(149, ' ') + "x+1" + std::string(148, ' ');
  const std::string pad301 = pad300 + " ";
  // Several rows fix which rule wins. "x/0 + q" reports the division and not the unknown q.
  // "x**(130/2)" is refused because the exponent comes to 65, though no literal in it is 65.
  // "0.1000000000000000055511" rounds to the same double as 0.1 and so becomes 1/10. Syntax
  // refusals quote the text after rewriting where that changed it: "sin**2(x" is quoted as typed,
  // because without its closing parenthesis it is not rewritten.
  const std::vector<ReadCase> cases = {
      {"", "error: the expression is missing or too long"},
      {"   ", "error: the expression is missing or too long"},
      {pad300, "x + 1"},
      {pad301, "error: the expression is missing or too long"},
      {"3x^2 + 2x - 1", "3*x**2 + 2*x - 1"},
      {"x\u22121", "x - 1"},
      {"5\u00D73", "15"},
      {"5\u00B73", "15"},
      {"[x+1]\u00B72", "2*x + 2"},
      {"sin^2(x) + cos\u00B2(x)", "sin(x)**2 + cos(x)**2"},
      {"sin**2(x)+cos**2(x)+tan**2(x)+sec**2(x)+csc**2(x)", "error: unknown name 'csc'" + kUnknown},
      {"xy", "x*y"},
      {"xyz(2)", "2*x*y*z"},
      {"x(y)", "x*y"},
      {"2e3x", "2000*x"},
      {"2sin(x)", "2*sin(x)"},
      {"sinx", "error: unknown name 'sinx'" + kUnknown},
      {"\u03B8", "error: unknown name 'theta'" + kUnknown},
      {"x_1", "error: unknown name 'x_1'" + kUnknown},
      {"x y", "error: cannot read the expression 'x y'"},
      {"  \u03C0 r^2 ", "error: cannot read the expression '  \u03C0 r^2 '"},
      {repeat_join("x", 40, "+"), "40*x"},
      {repeat_join("x", 41, "+"), "error: the expression is too complex"},
      {"0**(-1)", "error: the expression is undefined"},
      {"1/0", "error: division by zero in the expression"},
      {"sin(x", "error: cannot read the expression 'sin(x'"},
      {"sin**2(x", "error: cannot read the expression 'sin**2(x'"},
      {"(x+1)(x-1)", "(x - 1)*(x + 1)"},
      {"sin(x)cos(x)", "sin(x)*cos(x)"},
      {"2(x+1)", "2*x + 2"},
      {"1e5", "100000"},
      {"ex(2)", "2*E*x"},
      // Conversion of the tree.
      {"x", "x"},
      {"pi", "pi"},
      {"e", "E"},
      {"E", "error: unknown name 'E'" + kUnknown},
      {"Pi", "error: unknown name 'Pi'" + kUnknown},
      {"0.1", "1/10"},
      {"1e-7", "1/10000000"},
      {"3.0", "3"},
      {"0.1000000000000000055511", "1/10"},
      {"1e400", "error: unsupported syntax in '1e400'"},
      {"x/0", "error: division by zero in the expression"},
      {"x/(1-1)", "error: division by zero in the expression"},
      {"1/x", "1/x"},
      {"x**64", "x**64"},
      {"x**(-64)", "x**(-64)"},
      {"x**65", "error: exponents are limited to 64 in size"},
      {"2**100", "error: exponents are limited to 64 in size"},
      {"x**(130/2)", "error: exponents are limited to 64 in size"},
      {"x**64.5", "error: exponents are limited to 64 in size"},
      {"x**y", "x**y"},
      {"2**(100*x)", "2**(100*x)"},
      {"sqrt(x)", "sqrt(x)"},
      {"ln(x)", "log(x)"},
      {"log(x)", "log(x)"},
      {"log(x, 2)", "error: unsupported syntax in 'log(x, 2)'"},
      {"sin()", "error: unsupported syntax in 'sin()'"},
      {"sin(x, y)", "error: unsupported syntax in 'sin(x, y)'"},
      {"sin(x=1)", "error: unsupported syntax in 'sin(x=1)'"},
      {"Abs(x)", "error: unsupported syntax in 'Abs(x)'"},
      {"x < 1", "error: unsupported syntax in 'x < 1'"},
      {"x and y", "error: unsupported syntax in 'x and y'"},
      {"'x'", "error: unsupported syntax in \"'x'\""},
      {"x/0 + q", "error: division by zero in the expression"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(read_text(c.text), c.expected) << repr_str(c.text);
}

// The 300-character limit counts characters, not bytes.
TEST(Reader, LimitCountsCharacters) {
  // U+03C0 takes two bytes in UTF-8, so a limit that counted bytes would already refuse this text.
  const std::string pi300 = "\u03C0" + std::string(299, ' ');  // 300 characters, 301 bytes
  EXPECT_EQ(read_text(pi300), "pi");
  EXPECT_EQ(read_text(pi300 + " "), "error: the expression is missing or too long");
}

// One row for the parser alone: weight and kind are either both given or both none. The loop
// checks only weight before it dereferences kind, so a row with a weight but no kind would be
// undefined behaviour.
struct ParseCase {
  std::string text;
  std::optional<uint64_t> weight;  // none: the parse fails
  std::optional<SyntaxKind> kind;
};

// Runs the tokenizer and parser directly, without the reader's length and complexity limits, so
// tests can pass much longer texts. A refusal by either stage gives none; a row therefore does not
// tell which of the two failed.
std::optional<SyntaxPtr> parse(std::string_view text) {
  std::optional<std::vector<ExprToken>> t = tokenize_expression(text);
  if (!t) return std::nullopt;
  return parse_expression(*t);
}

TEST(Parser, Weights) {
  // The total adds up over the tree: a name weighs 2, a number 1, a unary or binary operator 2,
  // and plain parentheses nothing. So "x+1" is 2 + 1 + 2 = 5, and "-x**2" is 5 for the power plus
  // 2 for the sign, 7. Syntax that parses but has no node kind of its own is Opaque and still
  // carries a weight.
  const std::vector<ParseCase> cases = {
      {"x", 2, SyntaxKind::Name},
      {"(x)", 2, SyntaxKind::Name},
      {"()", 2, SyntaxKind::Opaque},
      {"x+1", 5, SyntaxKind::Binary},
      {"sin(x)", 5, SyntaxKind::Call},
      {"-x**2", 7, SyntaxKind::Unary},
      {"x,y", 6, SyntaxKind::Opaque},
      {"x,", 4, SyntaxKind::Opaque},
      {"f(x, k=1)", 7, SyntaxKind::Call},
      {"f(*a)", 7, SyntaxKind::Opaque},
      {"g(x)(y)", 8, SyntaxKind::Opaque},
      {"a if b else c", 7, SyntaxKind::Opaque},
      {"a if b", std::nullopt, std::nullopt},
      {"[]", 2, SyntaxKind::Opaque},
      {"{}", 1, SyntaxKind::Opaque},
      {"[x, y,]", 6, SyntaxKind::Opaque},
      {"{x: y}", 5, SyntaxKind::Opaque},
      {"[x for x in y if x]", 12, SyntaxKind::Opaque},
      {"lambda a, b: a", 8, SyntaxKind::Opaque},
      {"lambda a=1: a", std::nullopt, std::nullopt},
      {"x[1:2]", 7, SyntaxKind::Opaque},
      {"x.y", 4, SyntaxKind::Opaque},
      {"not x", 4, SyntaxKind::Opaque},
      {"x not y", std::nullopt, std::nullopt},
      {"x not in y", 6, SyntaxKind::Opaque},
      {"a < b < c", 9, SyntaxKind::Opaque},
      {"x // 2", 5, SyntaxKind::Opaque},
      {"~x", 4, SyntaxKind::Opaque},
      {"await x", std::nullopt, std::nullopt},
      {"f(k=1, x)", std::nullopt, std::nullopt},
      {"f(**k, x)", std::nullopt, std::nullopt},
      {"if", std::nullopt, std::nullopt},
      {"True", 1, SyntaxKind::Constant},
      {"'a' 'b'", 1, SyntaxKind::Constant},
      {"...", 1, SyntaxKind::Constant},
      {"x\n# note\n", 2, SyntaxKind::Name},
      {"x\ny", std::nullopt, std::nullopt},
      {"(x\n+1)", 5, SyntaxKind::Binary},
      {"x \\\n+ 1", 5, SyntaxKind::Binary},
      {"x \\ 1", std::nullopt, std::nullopt},
      {"rb'abc'", 1, SyntaxKind::Constant},
      {"ab'c'", std::nullopt, std::nullopt},
      {"'''a'''", 1, SyntaxKind::Constant},
      {"'abc", std::nullopt, std::nullopt},
      {"\u03BB", 2, SyntaxKind::Name},
      {"\u20AC", std::nullopt, std::nullopt},
      {")", std::nullopt, std::nullopt},
      {"(x", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"x\v", std::nullopt, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    std::optional<SyntaxPtr> t = parse(c.text);
    // This must be an ASSERT: after a mismatch the lines below would dereference an empty
    // optional. When both sides are none the row has passed, and the loop moves on.
    ASSERT_EQ(t.has_value(), c.weight.has_value()) << repr_str(c.text);
    if (!t) continue;
    EXPECT_EQ(expr_node_count(**t), *c.weight) << repr_str(c.text);
    EXPECT_EQ((*t)->kind, *c.kind) << repr_str(c.text);
  }
}

TEST(Parser, Structure) {
  // Power binds tighter than a leading minus, so the root is the sign and the power is its
  // operand: -(x**2), not (-x)**2. The node stores '^' for a power written as "**".
  auto t = parse("-x**2");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)->op, U'-');
  EXPECT_EQ((*t)->left->kind, SyntaxKind::Binary);
  EXPECT_EQ((*t)->left->op, U'^');
  // The exponent may start with its own sign without parentheses.
  t = parse("2**-1");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)->op, U'^');
  EXPECT_EQ((*t)->right->kind, SyntaxKind::Unary);
  // Subtraction groups to the left, (a-b)-c. Grouping to the right would change the value: 5-2-1
  // is 2, but 5-(2-1) is 4.
  t = parse("a-b-c");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)->left->kind, SyntaxKind::Binary);
  EXPECT_EQ((*t)->right->kind, SyntaxKind::Name);
  // Power groups to the right, a**(b**c), the opposite of subtraction.
  t = parse("a**b**c");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)->left->kind, SyntaxKind::Name);
  EXPECT_EQ((*t)->right->kind, SyntaxKind::Binary);
  // The keyword argument is not stored in args, which holds just x, but it still counts: the whole
  // call weighs 7 in the table above, against 5 for "sin(x)" with its single plain argument.
  t = parse("f(x, k=1)");
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)->args.size(), 1u);
  EXPECT_EQ((*t)->weight, 2u);
}

TEST(Tokenizer, NumbersAndStrings) {
  // In "1e+5" the sign belongs to the exponent, but in "0x1e+5" the e is a hexadecimal digit, so
  // the number ends there and the plus is an operator. "rb" is a string prefix and disappears into
  // the String token; "ab" is not one and becomes a Name before the string. String tokens carry no
  // text, and an End token closes the list.
  auto toks = tokenize_expression("1e+5 0x1e+5 rb'abc' ab'c'");
  ASSERT_TRUE(toks);
  std::vector<std::pair<ExprTokenKind, std::string>> got;
  for (const ExprToken& t : *toks) got.emplace_back(t.kind, t.text);
  const std::vector<std::pair<ExprTokenKind, std::string>> want = {
      {ExprTokenKind::Number, "1e+5"}, {ExprTokenKind::Number, "0x1e"}, {ExprTokenKind::Op, "+"},
      {ExprTokenKind::Number, "5"},    {ExprTokenKind::String, ""},     {ExprTokenKind::Name, "ab"},
      {ExprTokenKind::String, ""},     {ExprTokenKind::End, ""}};
  EXPECT_EQ(got, want);
}

struct NumberCase {
  std::string text;
  std::optional<SyntaxKind> kind;
  // Left empty, and not compared, for refused literals and for the Constant kind.
  std::string value;  // integer digits or shortest float text
};

TEST(Parser, NumberLiterals) {
  // An underscore may stand singly between digits or after the base prefix, but not doubled or at
  // the end. A leading zero is refused in "0123" yet allowed when all digits are zero. "0o17" is
  // 1*8 + 7 = 15. A float too large for a double is read as infinity here; it is the reader that
  // refuses "1e400" later.
  const std::vector<NumberCase> cases = {
      {"1_000", SyntaxKind::Integer, "1000"}, {"0x_ff", SyntaxKind::Integer, "255"},
      {"0b102", std::nullopt, ""},            {"0123", std::nullopt, ""},
      {"00", SyntaxKind::Integer, "0"},       {"1e5", SyntaxKind::Float, "100000"},
      {"2.", SyntaxKind::Float, "2"},         {"1.2.3", std::nullopt, ""},
      {"1e", std::nullopt, ""},               {"1e+", std::nullopt, ""},
      {"3j", SyntaxKind::Constant, ""},       {"1__0", std::nullopt, ""},
      {"1_", std::nullopt, ""},               {"1_e5", SyntaxKind::Float, "100000"},
      {"0o17", SyntaxKind::Integer, "15"},    {"0x", std::nullopt, ""},
      {".5", SyntaxKind::Float, "0.5"},       {"1e400", SyntaxKind::Float, "inf"},
  };
  for (const NumberCase& c : cases) {
    std::optional<SyntaxPtr> n = read_number_literal(c.text);
    ASSERT_EQ(n.has_value(), c.kind.has_value()) << c.text;
    if (!n) continue;
    EXPECT_EQ((*n)->kind, *c.kind) << c.text;
    if (*c.kind == SyntaxKind::Integer) {
      EXPECT_EQ((*n)->integer.get_str(), c.value) << c.text;
    }
    if (*c.kind == SyntaxKind::Float) {
      // The comparison below is exact, with no tolerance, so a literal must be read to the very
      // double that std::stod gives.
      const double want = c.value == "inf" ? INFINITY : std::stod(c.value);
      EXPECT_EQ((*n)->number, want) << c.text;
    }
  }
}

// Nesting deeper than the parser's cap fails cleanly instead of exhausting
// the stack; text the reader accepts never gets there.
TEST(Parser, NestingIsCapped) {
  // These texts go through parse because read_text would refuse 10,001 characters for their
  // length, and the nesting cap would never be reached.
  const std::string deep = std::string(5000, '(') + "x" + std::string(5000, ')');
  EXPECT_FALSE(parse(deep).has_value());
  const std::string signs = std::string(5000, '-') + "x";
  EXPECT_FALSE(parse(signs).has_value());
  // 149 + 1 + 149 is 299 characters, within the reader's limit, so this is close to the deepest
  // nesting of parentheses the reader can meet. The parser's cap must stay above it.
  const std::string ok = std::string(149, '(') + "x" + std::string(149, ')');
  EXPECT_TRUE(parse(ok).has_value());
  EXPECT_EQ(read_text(ok), "x");
  // 299 signs and the x make exactly 300 characters, so the length check passes. The weight is
  // 299*2 + 2 = 600, and the complexity limit refuses it.
  EXPECT_EQ(read_text(std::string(299, '-') + "x"), "error: the expression is too complex");
}

// The weights on either side of the "too complex" limit of 160.
TEST(Parser, WeightsAroundTheComplexityLimit) {
  // n names weigh 2n and the n - 1 additions between them 2(n - 1), together 4n - 2: 158 for 40
  // terms and 162 for 41. The reader table accepts the first text and refuses the second.
  for (const auto& [terms, weight] : {std::pair{40, 158u}, std::pair{41, 162u}}) {
    std::optional<SyntaxPtr> t = parse(repeat_join("x", terms, "+"));
    ASSERT_TRUE(t.has_value()) << terms;
    EXPECT_EQ(expr_node_count(**t), weight) << terms;
  }
}

// A chain of operators builds a tree as deep as it is long without any
// recursion of the parser; weighing and releasing it use no recursion either.
TEST(Parser, LongChainsAreWeighedAndReleasedWithoutRecursion) {
  const int n = 50000;
  std::optional<SyntaxPtr> t = parse(repeat_join("x", n, "+"));
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(expr_node_count(**t), 4u * n - 2);
  // Releases the tree inside the test, so a recursive release would overflow the stack at this
  // step.
  t.reset();
  // The text has 99,999 characters, so here the length limit answers before complexity is
  // considered.
  EXPECT_EQ(read_text(repeat_join("x", n, "-")), "error: the expression is missing or too long");
}

TEST(Reader, RegexRewrite) {
  // Each match is replaced, not just the first, and \1 puts back the digit that the group
  // captured.
  EXPECT_EQ(regex_rewrite(R"((\d)x)", R"(\1*x)", "2x+3x"), "2*x+3*x");
  // A template that fails to expand leaves the text as it is.
  EXPECT_EQ(regex_rewrite(R"(x)", R"(\9)", "x"), "x");
}

}  // namespace
}  // namespace reader_test
}  // namespace qv
