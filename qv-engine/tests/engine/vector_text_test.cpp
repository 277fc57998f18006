// Long vector texts: the reading of a vector input given as text must be the
// items of split_items each read by read_number, for texts of plain
// numerals (read without a text per item) and for every text that leaves
// that road (other characters, bad items, items beyond the range), and the
// number texts written for outputs must read back to the same doubles.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/runtime/boundary.h"

namespace qv {
namespace vector_text_test {
namespace {

InputSpec vector_spec() {
  InputSpec s;
  s.symbol = "x";
  s.type = "vector";
  s.min_length = 2;
  s.max_length = 400;
  return s;
}

// The reading by its definition: every item of split_items through
// read_number, the first message winning, then the length limits.
CoerceOutcome by_definition(const InputSpec& spec, const std::string& text) {
  std::vector<double> xs;
  for (const std::string& item : split_items(text)) {
    Result<double> r = read_number(InputValue::text(item), spec.symbol);
    if (!r.ok()) return CoerceOutcome::fail(r.error());
    xs.push_back(r.value());
  }
  if (spec.min_length && xs.size() < *spec.min_length)
    return CoerceOutcome::fail("x: needs at least " + std::to_string(*spec.min_length) + " entries, got " +
                               std::to_string(xs.size()));
  if (spec.max_length && xs.size() > *spec.max_length)
    return CoerceOutcome::fail("x: allows at most " + std::to_string(*spec.max_length) + " entries, got " +
                               std::to_string(xs.size()));
  return CoerceOutcome::of(ArgValue::vector(std::move(xs)));
}

::testing::AssertionResult same_reading(const std::string& text) {
  const CoerceOutcome got = coerce_input(vector_spec(), InputValue::text(text));
  const CoerceOutcome want = by_definition(vector_spec(), text);
  if (got.state != want.state || got.message != want.message)
    return ::testing::AssertionFailure() << "'" << text << "': '" << got.message << "' vs '" << want.message << "'";
  if (got.ok()) {
    const auto& a = std::get<std::vector<double>>(got.value.v);
    const auto& b = std::get<std::vector<double>>(want.value.v);
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "'" << text << "': lengths differ";
    for (size_t i = 0; i < a.size(); ++i)
      if (std::bit_cast<uint64_t>(a[i]) != std::bit_cast<uint64_t>(b[i]))
        return ::testing::AssertionFailure() << "'" << text << "' item " << i << ": " << a[i] << " vs " << b[i];
  }
  return ::testing::AssertionSuccess();
}

TEST(VectorText, HandPickedTexts) {
  const char* texts[] = {
      "1, 2, 3",
      " [1 2 3] ",
      "[1, 2], [3]",
      "1,,2;;3\t4\n5\r\n6",
      "-0, +0, -0.0e-0",
      "1e308, 1e309",
      "1e-320, 1e-400, -1e-400",
      "0.1, .5, 5., 5.e3, 1E+5",
      "1e, e1, ., -, +-1, 1e5.5, 1..2",
      "1_000, 2",
      "inf, 1",
      "nan, 1",
      "1, 2, \xE2\x88\x92" "3",
      "1\xC2\xA0" "2",
      "1",
      "",
      "[]",
      "123456789012345678901234567890, 0.30000000000000004",
      "4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e308",
  };
  for (const char* t : texts) EXPECT_TRUE(same_reading(t));
}

// Texts built from random numerals and separators, a few with a character
// that leaves the plain road.
TEST(VectorText, RandomTextsReadAsTheirItems) {
  std::mt19937_64 rng(7);
  const char* separators[] = {", ", ",", ";", " ", "\t", ",,", " ; ", "\n"};
  const char* odd[] = {"_", "x", "\xE2\x88\x92", "[", "]", "e", ".", "+", "--"};
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text = rng() % 4 == 0 ? "[" : "";
    const int count = static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) {
      if (i) text += separators[rng() % 8];
      if (rng() % 3 == 0) text += rng() % 2 ? "-" : "+";
      const double magnitude = std::ldexp(static_cast<double>(rng() % 100000) + 1, static_cast<int>(rng() % 80) - 40);
      char buf[64];
      const int precision = static_cast<int>(rng() % 20);
      snprintf(buf, sizeof buf, rng() % 2 ? "%.*e" : "%.*f", precision, magnitude);
      text += buf;
      if (rng() % 50 == 0) text += odd[rng() % 9];
    }
    if (text.size() > 0 && text[0] == '[' && rng() % 2 == 0) text += "]";
    ASSERT_TRUE(same_reading(text));
  }
}

// Every double's output text reads back to that double, and is laid out as
// the engine writes numbers: plain for exponents from -5 to 15, otherwise
// with an exponent and no zero padding.
TEST(VectorText, OutputNumberTextsReadBack) {
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 20000; ++trial) {
    double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    if (trial % 3 == 0) x = std::ldexp(static_cast<double>(rng() % 1000000), static_cast<int>(rng() % 100) - 50);
    const std::string t = json_float_text(x);
    const std::optional<double> back = read_f64_text(t);
    ASSERT_TRUE(back.has_value()) << t;
    ASSERT_EQ(std::bit_cast<uint64_t>(*back), std::bit_cast<uint64_t>(x + 0.0)) << t;
    const double a = std::fabs(x);
    const bool plain = x == 0.0 || (a >= 1e-5 && a < 1e16);
    ASSERT_EQ(t.find('e') == std::string::npos, plain) << t;
    if (!plain) {
      ASSERT_EQ(t.find("e+0"), std::string::npos) << t;
    }
  }
}

}  // namespace
}  // namespace vector_text_test
}  // namespace qv
