/*
 * Checks both directions of the runtime's boundary: values written out as JSON text, and call
 * arguments turned into values. Most outgoing cases run value_to_json and then json_write and
 * compare the exact text, so number layout, key order and escapes all count. Float layout is
 * tested twice, by a table and by a second, simpler formatter run over many doubles. Containers
 * that hold themselves or nest too deeply must end in a ProgramFault, with their borrow flags back
 * at zero.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "qv_engine/runtime/boundary.h"
#include "qv_engine/runtime/compare.h"

namespace qv {
namespace boundary_test {
namespace {

BigInt pow_ui(unsigned b, unsigned k) {
  BigInt r;
  mpz_ui_pow_ui(r.get_mpz_t(), b, k);
  return r;
}

// Exponents from -5 to 15 are written plainly and the rest in scientific form: 1e-5 is "0.00001"
// but 1e-6 is "1e-6", and 1e15 is plain but 1e16 is "1e+16". Whole numbers in plain form keep
// ".0", and negative zero loses its sign.
TEST(JsonFloatText, Table) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {-0.0, "0.0"},
      {0.0, "0.0"},
      {0.1, "0.1"},
      {1e16, "1e+16"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {-1.25e-5, "-0.0000125"},
      {1e-6, "1e-6"},
      {1e15, "1000000000000000.0"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {123.25, "123.25"},
      {100.0, "100.0"},
      {-2.5, "-2.5"},
      {3000.0, "3000.0"},
      {0.000123, "0.000123"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1.4142135623730951, "1.4142135623730951"},
      {9999999999999998.0, "9999999999999998.0"},
      {5e-324, "5e-324"},
      {-1.7976931348623157e308, "-1.7976931348623157e+308"},
      {2.5e100, "2.5e+100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_float_text(c.x), c.text);
  }
}

// The list case needs only a value of function kind, which JSON shows as null; the result of a
// call plays no part.
struct Nothing final : PyCallable {
  PyResult<PyValue> call(std::span<const PyValue>) override { return PyValue::none(); }
};

TEST(ValueToJson, Table) {
  struct Case {
    const char* name;
    PyValue v;
    const char* json;
  };
  Rational third(1, 3);
  // Values without a usable number become null: NaN, a fraction too large for a double, and
  // 10^4300, which has 4301 digits. Infinity is written as 1e999, which is valid JSON grammar and
  // overflows to infinity in a reader that uses doubles. In the dict case the keys 1 and '1' both
  // become "1": the later value "b" wins, while the key keeps its first place ahead of "k".
  std::vector<Case> cases = {
      {"none", PyValue::none(), "null"},
      {"bool", PyValue::from_bool(true), "true"},
      {"int", PyValue::from_int(-42), "-42"},
      {"INT64_MIN", PyValue::from_int(INT64_MIN), "-9223372036854775808"},
      {"2^100", value_from_bigint(pow_ui(2, 100)), "1267650600228229401496703205376"},
      {"-2^64", value_from_bigint(-pow_ui(2, 64)), "-18446744073709551616"},
      {"bigint past 4300 digits", value_from_bigint(pow_ui(10, 4300)), "null"},
      {"-0.0", PyValue::from_float(-0.0), "0.0"},
      {"nan", PyValue::from_float(NAN), "null"},
      {"inf", PyValue::from_float(HUGE_VAL), "1e999"},
      {"-inf", PyValue::from_float(-HUGE_VAL), "-1e999"},
      {"complex with inf", PyValue::from_complex(-HUGE_VAL, 0.0), "{\"re\":-1e999,\"im\":0.0}"},
      {"1e-7", PyValue::from_float(1e-7), "1e-7"},
      {"complex with nan", PyValue::from_complex(1.0, NAN), "{\"re\":1.0,\"im\":null}"},
      {"fraction 1/3", value_from_ratio(third), "0.3333333333333333"},
      {"fraction beyond range", value_from_ratio(Rational(pow_ui(10, 400))), "null"},
      {"str", value_from_str("a\"b"), "\"a\\\"b\""},
      {"list with function", list_from_vec({PyValue::from_int(1), function_value(std::make_unique<Nothing>())}),
       "[1,null]"},
      {"tuple", tuple_from_vec({PyValue::from_float(2.0), value_from_str("x")}), "[2.0,\"x\"]"},
      {"set", set_from_vec({PyValue::from_bool(false)}), "[false]"},
      {"empty dict", dict_from_pairs({}), "{}"},
      {"dict keys 1 and '1'",
       dict_from_pairs({{PyValue::from_int(1), value_from_str("a")},
                        {value_from_str("k"), PyValue::none()},
                        {value_from_str("1"), value_from_str("b")}}),
       "{\"1\":\"b\",\"k\":null}"},
      {"dict with float key", dict_from_pairs({{PyValue::from_float(0.5), list_from_vec({})}}), "{\"0.5\":[]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_write(value_to_json(c.v)), c.json);
  }
}

TEST(ValueToJson, MpfLeavesAsDouble) {
  // One third at 200 bits has far more digits than a double, yet the text is that of the nearest
  // double.
  BigFloat f(200);
  mpfr_set_ui(f.get(), 1, MPFR_RNDN);
  mpfr_div_ui(f.get(), f.get(), 3, MPFR_RNDN);
  EXPECT_EQ(json_write(value_to_json(value_from_bigfloat_box(std::move(f)))), "0.3333333333333333");
  // This big float is never assigned, so it still holds the NaN that MPFR starts with, and it is
  // written as null.
  BigFloat n(64);
  EXPECT_EQ(json_write(value_to_json(value_from_bigfloat_box(std::move(n)))), "null");
}

TEST(ValueToJson, SelfContainingContainersFault) {
  PyValue a = list_from_vec({});
  {
    // The block ends the borrow before value_to_json walks the list, so the fault expected below
    // comes from the cycle and not from a writer still being held.
    ExclusiveBorrow w(a.seq().borrow);
    a.seq().items.push_back(a);
  }
  EXPECT_THROW((void)value_to_json(a), ProgramFault);
  // The throw unwinds through the walk, and each borrow taken on the way down has to be given
  // back, or the list would stay locked for later writers.
  EXPECT_EQ(a.seq().borrow, 0);
  PyValue d = dict_from_pairs({});
  {
    ExclusiveBorrow w(d.dict().borrow);
    d.dict().pairs.emplace_back(value_from_str("me"), d);
  }
  EXPECT_THROW((void)value_to_json(d), ProgramFault);
  EXPECT_EQ(d.dict().borrow, 0);
  // Break the cycles so that the boxes are released.
  std::vector<PyValue> items;
  // Both vectors are declared outside the blocks, so the removed values are destroyed at the end
  // of the test, after the borrows are over.
  std::vector<DictPair> pairs;
  {
    ExclusiveBorrow w(a.seq().borrow);
    items.swap(a.seq().items);
  }
  {
    ExclusiveBorrow w(d.dict().borrow);
    pairs.swap(d.dict().pairs);
  }
}

TEST(ValueToJson, NestingUpToTheReaderLimitRoundTrips) {
  PyValue v = PyValue::from_int(7);
  // Each pass wraps the value in one more list, so the 7 ends up under exactly kMaxJsonValueDepth
  // lists. That depth must still be written and parsed; the one extra list below must fault.
  for (size_t i = 0; i < kMaxJsonValueDepth; ++i) v = list_from_vec({v});
  std::string text = json_write(value_to_json(v));
  EXPECT_TRUE(json_parse(text).ok);
  PyValue deeper = list_from_vec({v});
  EXPECT_THROW((void)value_to_json(deeper), ProgramFault);
}

TEST(ValueFromArg, Kinds) {
  // The kind is asserted before the content each time, because the accessors that follow are meant
  // for that kind.
  PyValue n = value_from_arg(ArgValue::number(2.5));
  ASSERT_TRUE(n.is(PyKind::Float));
  EXPECT_EQ(n.as_float(), 2.5);
  PyValue i = value_from_arg(ArgValue::integer(INT64_MIN));
  ASSERT_TRUE(i.is(PyKind::Int));
  EXPECT_EQ(i.as_int(), INT64_MIN);
  // The two bytes c3 a9 are one UTF-8 character, and the text must come through byte for byte.
  PyValue s = value_from_arg(ArgValue::text("h\xc3\xa9"));
  ASSERT_TRUE(s.is(PyKind::Str));
  EXPECT_EQ(s.str(), "h\xc3\xa9");
  PyValue b = value_from_arg(ArgValue::boolean(true));
  ASSERT_TRUE(b.is(PyKind::Bool));
  EXPECT_TRUE(b.as_bool());
  // Vector elements become floats even when they are whole numbers, so the second one is Float
  // -2.0 and not Int -2.
  PyValue vec = value_from_arg(ArgValue::vector({1.0, -2.0}));
  ASSERT_TRUE(vec.is(PyKind::List));
  ASSERT_EQ(vec.seq().items.size(), 2u);
  EXPECT_TRUE(vec.seq().items[1].is(PyKind::Float));
  EXPECT_EQ(vec.seq().items[1].as_float(), -2.0);
}

TEST(ValueFromArg, MatricesAndEdges) {
  PyValue empty = value_from_arg(ArgValue::matrix({}));
  ASSERT_TRUE(empty.is(PyKind::List));
  EXPECT_TRUE(empty.seq().items.empty());

  // A matrix without rows and a matrix with one empty row stay distinct: the first is an empty
  // list, the second a list holding one empty list.
  PyValue one_empty_row = value_from_arg(ArgValue::matrix({{}}));
  ASSERT_EQ(one_empty_row.seq().items.size(), 1u);
  ASSERT_TRUE(one_empty_row.seq().items[0].is(PyKind::List));
  EXPECT_TRUE(one_empty_row.seq().items[0].seq().items.empty());

  // Rows may differ in length; nothing is padded, so the second row stays a list of one float.
  PyValue m = value_from_arg(ArgValue::matrix({{1.0, 2.0}, {3.0}}));
  PyValue want = list_from_vec({list_from_floats(std::vector<double>{1.0, 2.0}), list_from_floats(std::vector<double>{3.0})});
  EXPECT_TRUE(value_eq(m, want));

  // An edge with a weight becomes a tuple of three. One without a weight becomes a tuple of two,
  // with no None in the third place.
  PyValue e = value_from_arg(ArgValue::edges({{"a", "b", 1.5}, {"c", "d", std::nullopt}}));
  ASSERT_TRUE(e.is(PyKind::List));
  ASSERT_EQ(e.seq().items.size(), 2u);
  const PyValue& w = e.seq().items[0];
  const PyValue& u = e.seq().items[1];
  ASSERT_TRUE(w.is(PyKind::Tuple));
  ASSERT_TRUE(u.is(PyKind::Tuple));
  EXPECT_TRUE(value_eq(w, tuple_from_vec({value_from_str("a"), value_from_str("b"), PyValue::from_float(1.5)})));
  // value_eq treats 1.5 as equal to other number kinds of the same value, so the Float kind is
  // checked on its own.
  EXPECT_TRUE(w.tuple().items[2].is(PyKind::Float));
  EXPECT_TRUE(value_eq(u, tuple_from_vec({value_from_str("c"), value_from_str("d")})));
}

}  // namespace
}  // namespace boundary_test
}  // namespace qv

namespace qv {
namespace boundary_test {
namespace {

// The number text laid out character by character from the scientific
// shortest digits: the plain layout json_float_text must keep.
std::string reference_float_text(double x) {
  x = x + 0.0;
  if (x == 0.0) return "0.0";
  char sci[64];
  // Without a precision argument, to_chars gives the fewest digits that read back as the same
  // double. The longest such text has 24 characters, well within the buffer.
  const auto res = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
  std::string s(sci, res.ptr);
  std::string sign;
  if (s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  // For 1.25e-05 this gives the exponent -5 and, once the point is removed, the digits "125" with
  // k = 3. The value is then 1.25 times ten to the power exp.
  const size_t e = s.find('e');
  const int exp = std::stoi(s.substr(e + 1));
  std::string digits = s.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);
  const int k = static_cast<int>(digits.size());
  // With exponent -5 there are four zeros after the point, so digits "125" give 0.0000125.
  if (exp >= -5 && exp < 0) return sign + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  if (exp >= 0 && exp <= 15) {
    // The point falls inside the digits: 123.25 has digits "12325" and exponent 2, so three digits
    // go before it.
    if (exp + 1 < k) return sign + digits.substr(0, static_cast<size_t>(exp + 1)) + "." + digits.substr(static_cast<size_t>(exp + 1));
    // Here the digits end at or before the point, so zeros fill the gap: 3000 has the digit "3"
    // and exponent 3, giving three zeros and then ".0".
    return sign + digits + std::string(static_cast<size_t>(exp + 1 - k), '0') + ".0";
  }
  std::string mantissa = digits.substr(0, 1);
  if (k > 1) mantissa += "." + digits.substr(1);
  // The exponent is written without the leading zero that to_chars adds, and a plus sign is kept:
  // "1e-7" and "1e+16".
  return sign + mantissa + (exp < 0 ? "e-" : "e+") + std::to_string(exp < 0 ? -exp : exp);
}

TEST(IirSpeedFloatText, MatchesReferenceLayout) {
  std::vector<double> xs = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308,
                            1.7976931348623157e308, -1.7976931348623157e308, 1e16, -1e16, 1e-5, 9.999999999999999e-6,
                            1e15, 9999999999999998.0, 1e-6, 0.1, 1.0, 123.0, 1.5, 1e22, 1e23};
  // Powers of ten and their direct neighbours are where the exponent and the number of digits
  // change. The range starts below the smallest subnormal, so the first powers come out as zero
  // and their upper neighbour as 5e-324.
  for (int p = -325; p <= 308; ++p) {
    const double t = std::pow(10.0, p);
    xs.push_back(t);
    xs.push_back(-t);
    xs.push_back(std::nextafter(t, 0.0));
    xs.push_back(std::nextafter(t, INFINITY));
  }
  std::mt19937_64 rng(2026);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns spread over the whole exponent range, and include NaNs and infinities,
    // which the check loop skips.
    double x = std::bit_cast<double>(rng());
    // Half of the draws are instead 53-bit integers scaled by 2^-110 to 2^29, which puts many more
    // values near the switches between plain and scientific form.
    if (i % 2 == 0) x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 140) - 110);
    // Each seventh draw becomes a short decimal between -1000 and 1000 in steps of 0.001, to cover
    // numbers with few digits.
    if (i % 7 == 0) x = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000.0;
    xs.push_back(x);
  }
  for (double x : xs) {
    if (!std::isfinite(x)) continue;
    // The hexfloat output names the failing double exactly, so it can be copied into a table as it
    // is.
    ASSERT_EQ(json_float_text(x), reference_float_text(x)) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace boundary_test
}  // namespace qv
