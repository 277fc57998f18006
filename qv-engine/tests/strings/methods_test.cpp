// Method dispatch by kind, the number methods and str.translate.
#include <cmath>
#include <limits>

#include "strings_support.h"

namespace qv::strtest {
namespace methods_test {
namespace {

// One call and its outcome. Unlike a table with a column for the receiver afterwards, this one
// does not check what the call did to it.
struct MethodCase {
  const char* what;
  PyValue receiver;
  const char* method;
  std::vector<PyValue> args;
  const char* expected;
};

// Evaluates the rows in order and goes on after a mismatch, naming the row by its label.
void run_table(const std::vector<MethodCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(show(call(c.receiver, c.method, c.args)), c.expected) << c.what;
}

// Builds a Fraction value in lowest terms: 4/2 becomes 2/1, which is why the table expects
// is_integer to be True for it. The denominator must not be zero.
PyValue fraction(long num, long den) {
  Rational r(num, den);
  r.canonicalize();
  return value_from_ratio(r);
}

// conjugate negates the imaginary part even when it is zero, hence (3-0j); a bool comes back as
// the int 1, and a surplus argument is ignored. bit_length counts the bits of the magnitude
// without the sign: 8 is 1000 in binary, so -8 gives 4, the lowest int64 gives 64 and -2^64 gives
// 65.
TEST(Methods, NumberMethods) {
  const double inf = std::numeric_limits<double>::infinity();
  run_table({
      {"complex conjugate flips zero", PyValue::from_complex(3.0, 0.0), "conjugate", {}, "(3-0j)"},
      {"bool conjugate", B(true), "conjugate", {}, "1"},
      {"int conjugate", I(-4), "conjugate", {I(1)}, "-4"},
      {"float conjugate", F(2.5), "conjugate", {}, "2.5"},
      {"fraction conjugate", fraction(1, 3), "conjugate", {}, "Fraction(1, 3)"},
      {"is_integer 2.5", F(2.5), "is_integer", {}, "False"},
      {"is_integer inf", F(inf), "is_integer", {}, "False"},
      {"is_integer nan", F(std::nan("")), "is_integer", {}, "False"},
      {"is_integer 3.0", F(3.0), "is_integer", {}, "True"},
      {"is_integer 4/2", fraction(4, 2), "is_integer", {}, "True"},
      {"is_integer int", I(7), "is_integer", {}, "True"},
      {"is_integer complex", PyValue::from_complex(1, 0), "is_integer", {}, "!Unsupported method .is_integer"},
      {"bit_length 0", I(0), "bit_length", {}, "0"},
      {"bit_length -8", I(-8), "bit_length", {}, "4"},
      {"bit_length min", I(std::numeric_limits<int64_t>::min()), "bit_length", {}, "64"},
      {"bit_length big", Big("-18446744073709551616"), "bit_length", {}, "65"},
      {"bit_length true", B(true), "bit_length", {}, "1"},
      {"bit_length float", F(1.0), "bit_length", {}, "!Unsupported method .bit_length"},
      {"unknown on int", I(1), "real", {}, "!Unsupported method .real"},
  });
}

// A name known for one kind must not leak to another: index works on a list but not on None or a
// dict, and append not on a tuple. The function row can hold a null callable because the lookup
// fails before anything is called.
TEST(Methods, KindsWithoutMethods) {
  run_table({
      {"none", N(), "index", {}, "!Unsupported method .index"},
      {"mpf", value_from_bigfloat_box(BigFloat(53)), "conjugate", {}, "!Unsupported method .conjugate"},
      {"function", function_value(nullptr), "x", {}, "!Unsupported method .x"},
      {"tuple append", T({I(1)}), "append", {I(2)}, "!Unsupported method .append"},
      {"dict index", D({}), "index", {I(2)}, "!Unsupported method .index"},
      {"list sort", L({I(2), I(1)}), "sort", {}, "!Unsupported method .sort"},
  });
}

// The table is keyed by code point, and its values may delete, replace or renumber a character.
// For "abc", 97 maps to None and drops the a, 98 gives "xy" and 99 gives 100, which is d, so the
// result is "xyd".
TEST(Methods, Translate) {
  PyValue table = D({{I(97), N()}, {I(98), S("xy")}, {I(99), I(100)}});
  // Empty text succeeds even with 5 as its table, since no character is looked up, while "a" with
  // the same table is a Type error. True is refused as a mapped value although it counts as an
  // integer in subscripts. 0x110000 is one past the last code point, and 0xD800 is a surrogate,
  // which is no character by itself.
  run_table({
      {"mapping", S("abc"), "translate", {table}, "'xyd'"},
      {"unmapped kept", S("zaz"), "translate", {table}, "'zz'"},
      {"key by value", S("a"), "translate", {D({{F(97.0), S("A")}})}, "'A'"},
      {"non-ascii", S("\xc3\xa9"), "translate", {D({{I(0xE9), I(0x1F600)}})}, "'\xf0\x9f\x98\x80'"},
      {"empty text, any table", S(""), "translate", {I(5)}, "''"},
      {"table not a dict", S("a"), "translate", {I(5)}, "!Type unsupported operand for translate"},
      {"bool value", S("a"), "translate", {D({{I(97), B(true)}})},
       "!Type character mapping must return integer, None or str"},
      {"above range", S("a"), "translate", {D({{I(97), I(0x110000)}})}, "!Value chr() arg not in range"},
      {"surrogate", S("a"), "translate", {D({{I(97), I(0xD800)}})}, "!Value chr() arg not in range"},
      {"negative", S("a"), "translate", {D({{I(97), I(-1)}})}, "!Value chr() arg not in range"},
      {"missing table", S("a"), "translate", {}, "!Type translate() missing an argument"},
  });
}

// The error for an unknown name reads "str.swapcase" and not "method .swapcase" as for other
// kinds, which shows that the str methods handled the name themselves.
TEST(Methods, StrNamesGoToStrMethods) {
  run_table({
      {"upper", S("ab"), "upper", {}, "'AB'"},
      {"swapcase", S("ab"), "swapcase", {}, "!Unsupported str.swapcase"},
  });
}

TEST(Methods, MethodArg) {
  std::vector<PyValue> args{I(1)};
  // Position 0 exists and is returned as it is; position 1 is past the end and gives the Type
  // error with the method's name, the same wording the tables expect for calls with too few
  // arguments.
  EXPECT_EQ(show(method_arg(args, 0, "pop")), "1");
  EXPECT_EQ(show(method_arg(args, 1, "pop")), "!Type pop() missing an argument");
}

}  // namespace
}  // namespace methods_test
}  // namespace qv::strtest
