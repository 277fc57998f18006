/*
 * Checks the texts that repr_float and format_sig make of doubles against hand-picked tables,
 * against edge values of the digit count and against two fixtures of CPython output. The fixture
 * tests take each line from text to double through parse_double and back to text, so they rest on
 * correctly rounded reading as well as on printing. Mismatches are counted in full, but only the
 * first 20 are reported.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "qv_engine/fault.h"
#include "qv_engine/num/float_text.h"

namespace qv {
namespace float_text_test {
namespace {

struct ReprCase {
  double x;
  const char* text;
};

TEST(ReprFloat, Table) {
  // Fixed notation runs from 1e-4 to just below 1e16: 9999999999999998.0 stays fixed, while 1e16
  // and 1e-5 turn scientific, with at least two exponent digits. Zero keeps its sign, NaN loses
  // it.
  const ReprCase cases[] = {
      {0.1, "0.1"},
      {1e-5, "1e-05"},
      {1e-4, "0.0001"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1.0, "1.0"},
      {120.0, "120.0"},
      {1e15, "1000000000000000.0"},
      {123.25, "123.25"},
      {0.00012, "0.00012"},
      {1.5e-5, "1.5e-05"},
      {1.2345e100, "1.2345e+100"},
      {-2.5, "-2.5"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(repr_float(c.x), c.text) << c.text;
}

struct SigCase {
  double x;
  unsigned n;
  const char* text;
};

TEST(FormatSig, Table) {
  // Notation follows the exponent after rounding: 999999.5 becomes 1000000 at six digits, and
  // exponent 6 is not below n = 6, hence 1e+06. Exact ties go to the even digit, so 15 and 25 both
  // give 2e+01 and 35 gives 4e+01.
  const SigCase cases[] = {
      {0.1, 6, "0.1"},
      {1e-5, 6, "1e-05"},
      {1e-4, 6, "0.0001"},
      {0.000123456789, 6, "0.000123457"},
      {100.0, 6, "100"},
      {123456.0, 6, "123456"},
      {1234567.0, 6, "1.23457e+06"},
      {999999.5, 6, "1e+06"},
      {-2.5, 6, "-2.5"},
      {9.9999996, 6, "10"},
      {1e100, 6, "1e+100"},
      {2.5e-300, 6, "2.5e-300"},
      {-0.0, 6, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), 6, "nan"},
      {-INFINITY, 6, "-inf"},
      {15.0, 1, "2e+01"},
      {25.0, 1, "2e+01"},
      {35.0, 1, "4e+01"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {12345.0, 3, "1.23e+04"},
      {1234.0, 4, "1234"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_sig(c.x, c.n), c.text) << c.x << " n=" << c.n;
}

TEST(FormatSig, CountEdges) {
  // Large counts show the exact binary value, as for 0.1 at 20 digits, but add no padding zeros:
  // 1e22 at n = 40 prints just its 23 digits.
  const SigCase cases[] = {
      {15.0, 0, "2e+01"},   // 0 acts as 1
      {0.0, 0, "0"},
      {-std::numeric_limits<double>::quiet_NaN(), 3, "nan"},
      {INFINITY, 3, "inf"},
      {0.1, 20, "0.10000000000000000555"},
      {1e22, 40, "10000000000000000000000"},
      {1e300, 309, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_sig(c.x, c.n), c.text) << c.x << " n=" << c.n;

  // The exact expansion of the smallest subnormal, whatever the count beyond
  // its 751 significant digits.
  std::string full = format_sig(std::numeric_limits<double>::denorm_min(), 65536);
  EXPECT_EQ(full.substr(0, 12), "4.9406564584");
  EXPECT_EQ(full.substr(full.size() - 8), "625e-324");
  EXPECT_EQ(full, format_sig(std::numeric_limits<double>::denorm_min(), 800));
  EXPECT_EQ(format_sig(0.5, 65536), "0.5");

  // The calls above show that 65536 is still accepted, so this is the first count refused.
  try {
    (void)format_sig(1.0, 65537);
    ADD_FAILURE() << "no fault";
  } catch (const ProgramFault& f) {
    EXPECT_STREQ(f.what(), "Formatting argument out of range");
  }
}

// Opens a fixture unpacked from tools/oracle/float_text/float_text.tar.xz.
std::ifstream open_fixture(const char* name) {
  std::string path = std::string(QV_FIXTURE_DIR) + "/float_text/" + name;
  std::ifstream in(path);
  // EXPECT is used because ASSERT cannot return from a function that yields a value. With a
  // missing fixture the caller's loop reads nothing and its line-count check fails too.
  EXPECT_TRUE(in.is_open()) << "missing fixture " << path;
  return in;
}

double parse_double(const std::string& s) {
  double x = 0;
  // The end pointer is compared as well, so a number followed by stray characters counts as bad.
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << "bad number " << s;
  return x;
}

// Every line is CPython's repr of a double; printing the double read from it
// must give the line back.
TEST(ReprFloat, MatchesPythonOnFixture) {
  std::ifstream in = open_fixture("repr.txt");
  std::string line;
  size_t count = 0, failures = 0;
  while (std::getline(in, line)) {
    ++count;
    std::string got = repr_float(parse_double(line));
    if (got != line && ++failures <= 20) ADD_FAILURE() << "repr " << line << " gave " << got;
  }
  EXPECT_EQ(failures, 0u);
  // Without a minimum count an empty or truncated fixture would pass with no mismatches.
  EXPECT_GE(count, 100000u);
}

// Lines "n x expected" with expected = '%.*g' % (n, x) from CPython.
TEST(FormatSig, MatchesPythonOnFixture) {
  std::ifstream in = open_fixture("sig.txt");
  std::string line;
  size_t count = 0, failures = 0;
  while (std::getline(in, line)) {
    ++count;
    std::istringstream fields(line);
    unsigned n = 0;
    std::string xs, want;
    fields >> n >> xs >> want;
    std::string got = format_sig(parse_double(xs), n);
    if (got != want && ++failures <= 20)
      ADD_FAILURE() << "n=" << n << " x=" << xs << " want " << want << " got " << got;
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GE(count, 40000u);
}

}  // namespace
}  // namespace float_text_test
}  // namespace qv
