/*
 * These tests pin the exact text that repr_value and str_value give for each kind of runtime
 * value, and the helpers for strings, integers, floats and item lists. Values are built through
 * the same constructors the runtime offers, then printed and compared with literal text. Later
 * tests cover the hard cases: integers past the digit limit, containers that hold themselves,
 * nesting too deep to print, and a box borrowed for writing during printing. Boxes are shared by
 * handle, so a test that ties a cycle must also untie it before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qv_engine/fault.h"
#include "qv_engine/runtime/text.h"

namespace qv {
namespace text_test {
namespace {

PyValue S(const char* s) { return value_from_str(s); }
PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue frac(long n, long d) { return value_from_ratio(Rational(n, d)); }
// GMP computes the power exactly and writes it straight into r, so numbers of thousands of digits
// serve as precise limits.
BigInt pow_big(unsigned long base, unsigned long e) {
  BigInt r;
  mpz_ui_pow_ui(r.get_mpz_t(), base, e);
  return r;
}

// A minimal callable that lets the table hold a function value. Printing yields <function> without
// regard to what call would return.
struct Callable : PyCallable {
  PyResult<PyValue> call(std::span<const PyValue>) override { return PyValue::none(); }
};

struct ValueCase {
  const char* what;
  // A std::function, not a plain function pointer, because the NaN cases capture a local variable.
  // Each value is built only when its case runs.
  std::function<PyValue()> make;
  const char* repr;
  const char* str;  // nullptr: same as repr
};

TEST(ValueText, ReprAndStrByKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A complex number drops its real part and the parentheses only when that part is positive zero:
  // (0.0, -0.0) gives -0j, while (-0.0, 0.0) gives (-0+0j). Sets and dicts print in the order
  // given, so {2, 1} stays unsorted. Strings inside containers are quoted even under str.
  const ValueCase cases[] = {
      {"None", [] { return PyValue::none(); }, "None", nullptr},
      {"True", [] { return PyValue::from_bool(true); }, "True", nullptr},
      {"False", [] { return PyValue::from_bool(false); }, "False", nullptr},
      {"int", [] { return I(-42); }, "-42", nullptr},
      {"float", [] { return PyValue::from_float(1e16); }, "1e+16", nullptr},
      {"Fraction(3, 1)", [] { return frac(3, 1); }, "Fraction(3, 1)", "3"},
      {"Fraction(-1, 2)", [] { return frac(-1, 2); }, "Fraction(-1, 2)", "-1/2"},
      {"str", [] { return S("it's"); }, "\"it's\"", "it's"},
      {"one-item tuple", [] { return tuple_from_vec({I(1)}); }, "(1,)", nullptr},
      {"empty tuple", [] { return tuple_from_vec({}); }, "()", nullptr},
      {"pair", [] { return tuple_from_vec({I(1), S("a")}); }, "(1, 'a')", nullptr},
      {"empty set", [] { return set_from_vec({}); }, "set()", nullptr},
      {"set", [] { return set_from_vec({I(2), I(1)}); }, "{2, 1}", nullptr},
      {"empty dict", [] { return dict_from_pairs({}); }, "{}", nullptr},
      {"dict 1: 'a'", [] { return dict_from_pairs({{I(1), S("a")}}); }, "{1: 'a'}", nullptr},
      {"dict order",
       [] { return dict_from_pairs({{S("b"), I(1)}, {S("a"), PyValue::none()}}); },
       "{'b': 1, 'a': None}", nullptr},
      {"list of str", [] { return list_from_vec({S("x"), PyValue::from_float(0.5)}); },
       "['x', 0.5]", nullptr},
      {"nested", [] { return list_from_vec({list_from_vec({}), tuple_from_vec({I(1)})}); },
       "[[], (1,)]", nullptr},
      {"complex(0, -0)", [] { return PyValue::from_complex(0.0, -0.0); }, "-0j", nullptr},
      {"complex(-0, 0)", [] { return PyValue::from_complex(-0.0, 0.0); }, "(-0+0j)", nullptr},
      {"complex(1, nan)", [nan] { return PyValue::from_complex(1.0, nan); }, "(1+nanj)", nullptr},
      {"complex(0, 1e16)", [] { return PyValue::from_complex(0.0, 1e16); }, "1e+16j", nullptr},
      {"complex(0, 0)", [] { return PyValue::from_complex(0.0, 0.0); }, "0j", nullptr},
      {"complex(1, 2)", [] { return PyValue::from_complex(1.0, 2.0); }, "(1+2j)", nullptr},
      {"complex(1, -2)", [] { return PyValue::from_complex(1.0, -2.0); }, "(1-2j)", nullptr},
      {"complex(nan, 1)", [nan] { return PyValue::from_complex(nan, 1.0); }, "(nan+1j)", nullptr},
      {"complex(0.5, -inf)", [] { return PyValue::from_complex(0.5, -INFINITY); }, "(0.5-infj)",
       nullptr},
      {"function", [] { return function_value(std::make_unique<Callable>()); }, "<function>",
       nullptr},
  };
  for (const auto& c : cases) {
    PyValue v = c.make();
    EXPECT_EQ(repr_value(v), c.repr) << c.what;
    EXPECT_EQ(str_value(v), c.str ? c.str : c.repr) << c.what;
  }
}

// One third held at 100 bits has about 30 correct decimal digits, yet the text stops at the 16
// that a double would show.
TEST(ValueText, MpfPrintsAtDoublePrecision) {
  BigFloat f(100);
  mpfr_set_ui(f.get(), 1, MPFR_RNDN);
  mpfr_div_ui(f.get(), f.get(), 3, MPFR_RNDN);
  EXPECT_EQ(repr_value(value_from_bigfloat_box(std::move(f))), "mpf('0.3333333333333333')");
}

// Unlike repr, this display drops a trailing ".0" but keeps the sign of zero. Whole numbers are
// written out at 1e15 and switch to an exponent at 1e16.
TEST(ValueText, FloatDisplay) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{1.0, "1"},   {-0.0, "-0"},    {2.5, "2.5"},     {1e16, "1e+16"},
               {1e15, "1000000000000000"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}};
  for (const auto& c : cases) EXPECT_EQ(float_display(c.x), c.text);
  EXPECT_EQ(float_display(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Single quotes are the default. Text holding only a single quote switches to double quotes, and
// text holding both keeps single quotes and escapes the inner one. Tab, newline and carriage
// return get short escapes, other control bytes become \x and two hex digits, and UTF-8 letters
// pass through unchanged.
TEST(ValueText, ReprStr) {
  const struct {
    const char* text;
    const char* repr;
  } cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"a'b\"c", "'a\\'b\"c'"},
      {"tab\tnl\ncr\rbs\\", "'tab\\tnl\\ncr\\rbs\\\\'"},
      {"\x1b\x7f\x01", "'\\x1b\\x7f\\x01'"},
      {"caf\xc3\xa9 \xe2\x82\xac", "'caf\xc3\xa9 \xe2\x82\xac'"},
  };
  for (const auto& c : cases) EXPECT_EQ(repr_str(c.text), c.repr) << c.text;
  // The explicit length of 3 matters: built from a plain C string, the view would end at the zero
  // byte and hold only "a".
  EXPECT_EQ(repr_str(std::string_view("a\0b", 3)), "'a\\x00b'");
}

// INT64_MIN is the edge to watch, since its magnitude does not fit in int64_t and a writer that
// simply negates its input would overflow.
TEST(ValueText, ReprInt) {
  const struct {
    int64_t v;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-7, "-7"},
               {INT64_MAX, "9223372036854775807"},
               {INT64_MIN, "-9223372036854775808"}};
  for (const auto& c : cases) {
    EXPECT_EQ(repr_int(c.v), c.text);
    EXPECT_EQ(repr_value(I(c.v)), c.text);
  }
}

TEST(ValueText, BigIntLimit) {
  const std::string limit_message =
      "Exceeds the limit (4300 digits) for integer string conversion; use "
      "sys.set_int_max_str_digits() to increase the limit";

  // 2^14284: 14285 bits and 4300 digits, printed in full with either sign.
  BigInt p = pow_big(2, 14284);
  auto r = repr_bigint(p);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().size(), 4300u);
  EXPECT_EQ(r.value().substr(0, 6), "817444");
  // The limit counts digits and not the sign, so this text of 4301 characters is still allowed.
  auto rn = repr_bigint(-p);
  ASSERT_TRUE(rn.ok());
  EXPECT_EQ(rn.value(), "-" + r.value());
  EXPECT_EQ(repr_value(value_from_bigint(p)), r.value());

  // 10^4300 - 1: 4300 nines, still allowed.
  auto nines = repr_bigint(pow_big(10, 4300) - 1);
  ASSERT_TRUE(nines.ok());
  EXPECT_EQ(nines.value(), std::string(4300, '9'));

  // 10^4300 and beyond: the Value error; repr_value shows the bit length.
  const struct {
    BigInt v;
    const char* repr;
  } too_long[] = {
      {pow_big(10, 4300), "<int of 14285 bits>"},
      {-pow_big(10, 4300), "<int of 14285 bits>"},
      {pow_big(2, 14288), "<int of 14289 bits>"},
      {pow_big(2, 1000000), "<int of 1000001 bits>"},
  };
  // repr_bigint reports the error, whereas repr_value always has to return text and falls back to
  // the bit length. The sign is lost there: 10^4300 and its negative both give 14285 bits. A power
  // 2^n has n + 1 bits, hence 14289 for 2^14288.
  for (const auto& c : too_long) {
    auto e = repr_bigint(c.v);
    ASSERT_FALSE(e.ok()) << c.repr;
    EXPECT_EQ(e.error().kind, PyErrorKind::Value);
    EXPECT_EQ(e.error().message, limit_message);
    EXPECT_EQ(repr_value(value_from_bigint(c.v)), c.repr);
  }

  // Inside containers the fallback text takes the item's place.
  EXPECT_EQ(repr_value(list_from_vec({I(1), value_from_bigint(pow_big(10, 4300))})),
            "[1, <int of 14285 bits>]");
  // Beside the 64-bit range.
  EXPECT_EQ(repr_value(value_from_bigint(BigInt(INT64_MAX) + 1)), "9223372036854775808");
  EXPECT_EQ(repr_value(value_from_bigint(BigInt(INT64_MIN) - 1)), "-9223372036854775809");
}

// Items get their repr form, not their str form, so the string comes back with quotes.
TEST(ValueText, ReprItems) {
  std::vector<PyValue> items;
  items.push_back(I(1));
  items.push_back(S("a"));
  items.push_back(PyValue::none());
  EXPECT_EQ(repr_items(items), (std::vector<std::string>{"1", "'a'", "None"}));
}

// Appends an item to a List or Set box, or a pair to a Dict box.
void push_item(const PyValue& list, PyValue item) {
  // The borrow lasts until the function returns, so the box can be printed straight afterwards.
  // Since item is a handle of its own, passing the same list twice makes the list contain itself.
  ExclusiveBorrow w(list.seq().borrow);
  list.seq().items.push_back(std::move(item));
}

TEST(ValueText, SelfContainingContainers) {
  PyValue l = list_from_vec({I(1)});
  push_item(l, l);
  EXPECT_EQ(repr_value(l), "[1, [...]]");
  EXPECT_EQ(str_value(l), "[1, [...]]");

  PyValue d = dict_from_pairs({});
  {
    ExclusiveBorrow w(d.dict().borrow);
    d.dict().pairs.emplace_back(S("self"), d);
  }
  EXPECT_EQ(repr_value(d), "{'self': {...}}");

  // A list and a dict that hold each other, reached through a tuple.
  PyValue inner = list_from_vec({d});
  PyValue t = tuple_from_vec({inner});
  push_item(inner, t);
  // The tuple appears twice because tuples are not cut off when met again. Printing goes from t to
  // inner, to d, then back into t, and stops only at inner, which is already open and prints as
  // [...].
  EXPECT_EQ(repr_value(t), "([{'self': {...}}, ([...],)],)");

  PyValue s = set_from_vec({});
  PyValue holder = list_from_vec({s});
  push_item(s, holder);
  EXPECT_EQ(repr_value(s), "{[set(...)]}");

  // The same list twice side by side is not a cycle.
  PyValue shared = list_from_vec({I(1)});
  // A list counts as open only while its own items are being printed, so the second copy prints in
  // full.
  EXPECT_EQ(repr_value(list_from_vec({shared, shared})), "[[1], [1]]");

  // Break the cycles so the boxes are released.
  l.seq().items.clear();
  d.dict().pairs.clear();
  inner.seq().items.clear();
  s.seq().items.clear();
}

// The depth counts the innermost empty list, so the loop starts at 1 and depth 3 prints as [[[]]].
PyValue nested_lists(int depth) {
  PyValue v = list_from_vec({});
  for (int i = 1; i < depth; ++i) v = list_from_vec({std::move(v)});
  return v;
}

TEST(ValueText, DeepNestingIsBounded) {
  EXPECT_EQ(repr_value(nested_lists(3)), "[[[]]]");
  std::string ok = repr_value(nested_lists(1000));
  // Each of the 1000 levels adds one opening and one closing bracket, which makes 2000 characters.
  EXPECT_EQ(ok.size(), 2000u);

  PyValue deep = nested_lists(5000);
  EXPECT_THROW((void)repr_value(deep), ProgramFault);
  // The bound holds for tuples and for str_value as well, not just for lists under repr.
  PyValue deep_tuple = tuple_from_vec({});
  for (int i = 0; i < 5000; ++i) deep_tuple = tuple_from_vec({std::move(deep_tuple)});
  EXPECT_THROW((void)str_value(deep_tuple), ProgramFault);

  // The per-thread printing state is clean after the fault: no container is
  // left marked, and the depth starts again from zero.
  EXPECT_EQ(ok, repr_value(nested_lists(1000)));
  PyValue l = list_from_vec({});
  push_item(l, l);
  EXPECT_EQ(repr_value(l), "[[...]]");
  l.seq().items.clear();

  // Releasing deep nests one level at a time keeps the test itself safe.
  while (deep.seq().items.size() == 1) deep = PyValue(deep.seq().items[0]);
  while (deep_tuple.tuple().items.size() == 1) deep_tuple = PyValue(deep_tuple.tuple().items[0]);
}

// The exclusive borrow is still held when repr_value runs, so reading the list must end in a fault
// instead of showing a half-changed state.
TEST(ValueText, PrintingWhileChangedIsAFault) {
  PyValue l = list_from_vec({I(1)});
  ExclusiveBorrow w(l.seq().borrow);
  EXPECT_THROW((void)repr_value(l), ProgramFault);
}

}  // namespace
}  // namespace text_test
}  // namespace qv
