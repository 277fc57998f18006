// Polynomial roots on both paths: the edge cases, and mpmath's roots in its
// order from a committed fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "mp/calculus_support.h"
#include "qv_engine/modules/mpmath/calculus.h"
#include "qv_engine/runtime/arith.h"

namespace qv {
namespace polyroots_test {
namespace {

using calc_test::MpCalc;

PyValue I(int64_t v) { return PyValue::from_int(v); }
PyValue F(double v) { return PyValue::from_float(v); }

// The answer of "polyroots": the big-float path above 53 bits unless it
// declines, else the double path.
PyResult<PyValue> roots_of(std::span<const PyValue> coefficients) {
  if (mp_high_precision()) {
    std::optional<PyResult<PyValue>> big = mp_polyroots_big(coefficients);
    if (big) return std::move(*big);
  }
  return mp_polyroots(coefficients);
}

// A root as the test reads it: kind and its double parts.
struct Seen {
  PyKind kind;
  double re;
  double im;
};

std::vector<Seen> seen_roots(const PyValue& list) {
  std::vector<Seen> out;
  for (const PyValue& v : list.seq().items) {
    if (v.is(PyKind::Complex)) {
      out.push_back({PyKind::Complex, v.re(), v.im()});
    } else {
      out.push_back({v.kind(), value_to_f64(v).value(), 0.0});
    }
  }
  return out;
}

TEST_F(MpCalc, PolyrootsDoublePathExact) {
  struct Case {
    const char* name;
    std::vector<PyValue> coefficients;
    std::vector<Seen> expected;
  };
  const PyKind Fl = PyKind::Float;
  const PyKind Cx = PyKind::Complex;
  const std::vector<Case> cases = {
      {"x^2 - 1", {I(1), I(0), I(-1)}, {{Fl, -1.0, 0}, {Fl, 1.0, 0}}},
      {"(x-1)(x-2)(x-3)", {I(1), I(-6), I(11), I(-6)}, {{Fl, 1.0, 0}, {Fl, 2.0, 0}, {Fl, 3.0, 0}}},
      {"x^2 + 1", {I(1), I(0), I(1)}, {{Cx, 0.0, -1.0}, {Cx, 0.0, 1.0}}},
      {"x^2", {I(1), I(0), I(0)}, {{Fl, 0.0, 0}, {Fl, 0.0, 0}}},
      {"5", {I(5)}, {}},
      {"roots below 1e-14 are 0", {I(1), I(0), F(-1e-30)}, {{Fl, 0.0, 0}, {Fl, 0.0, 0}}},
      {"2x^2 - 3x + 1", {I(2), I(-3), I(1)}, {{Fl, 0.5, 0}, {Fl, 1.0, 0}}},
      // Coefficients past 1e15: the sweeps still run.
      {"x^2 - 1e20", {I(1), I(0), F(-1e20)}, {{Fl, -1e10, 0}, {Fl, 1e10, 0}}},
      {"(x - 1)(x - 1e16)", {I(1), F(-1e16 - 1), F(1e16)}, {{Fl, 1.0, 0}, {Fl, 1e16, 0}}},
      {"x^2 + 1e18", {I(1), I(0), F(1e18)}, {{Cx, 0.0, -1e9}, {Cx, 0.0, 1e9}}},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = mp_polyroots(c.coefficients);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().diagnostic();
    const std::vector<Seen> got = seen_roots(r.value());
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.name << " #" << i;
      EXPECT_NEAR(got[i].re, c.expected[i].re, 4e-16 * std::fabs(c.expected[i].re)) << c.name << " #" << i;
      EXPECT_NEAR(got[i].im, c.expected[i].im, 4e-16 * std::fabs(c.expected[i].im)) << c.name << " #" << i;
      EXPECT_FALSE(std::signbit(got[i].re) && got[i].re == 0.0) << c.name << " #" << i;
    }
  }
}

TEST_F(MpCalc, PolyrootsErrors) {
  const PyError zero = PyError::value("Input to polyroots must not be the zero polynomial");
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<PyValue> coefficients;
    PyError at53;
    PyError at103;
  };
  const std::vector<Case> cases = {
      {"empty", {}, zero, zero},
      {"lone zero", {I(0)}, zero, zero},
      {"lone complex zero", {PyValue::from_complex(0.0, -0.0)}, zero, zero},
      {"zero leading coefficient", {I(0), I(1), I(2)}, zero, PyError::zero_division()},
      {"complex zero leading", {PyValue::from_complex(0, 0), I(1), I(2)}, zero, PyError::zero_division()},
      {"text coefficient", {I(1), value_from_str("2")}, PyError::type("a number is required"),
       PyError::type("a number is required")},
      // (On big floats NaN corrections never compare, so that path ends
      // without an error, as mpmath's does.)
      {"NaN coefficient", {I(1), F(nan), I(1)}, PyError::unsupported("polyroots did not converge"),
       PyError::other("unused")},
      // A double root stalls the big-float iteration (mpmath agrees).
      {"x^2 at 103 bits", {I(1), I(0), I(0)}, PyError::other("unused"), PyError::other("NoConvergence")},
  };
  for (const Case& c : cases) {
    for (uint64_t bits : {53u, 103u}) {
      const PyError& expected = bits == 53 ? c.at53 : c.at103;
      if (expected == PyError::other("unused")) continue;
      mp_restore_precision(bits);
      PyResult<PyValue> r = roots_of(c.coefficients);
      ASSERT_FALSE(r.ok()) << c.name << " at " << bits;
      EXPECT_EQ(r.error(), expected) << c.name << " at " << bits << ": " << r.error().diagnostic();
    }
  }
}

TEST_F(MpCalc, PolyrootsBigPath) {
  calc_test::set_bits(103);
  // Real roots are Mpf values, complex ones Complex doubles.
  const PyValue coefficients[] = {I(1), I(-1), I(1), I(-1)};  // (x - 1)(x^2 + 1)
  auto big = mp_polyroots_big(coefficients);
  ASSERT_TRUE(big.has_value() && big->ok());
  const std::vector<Seen> got = seen_roots(big->value());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, PyKind::Mpf);
  EXPECT_EQ(got[0].re, 1.0);
  EXPECT_EQ(got[1].kind, PyKind::Complex);
  EXPECT_EQ(got[2].kind, PyKind::Complex);
  EXPECT_EQ(std::fabs(got[1].im), 1.0);
  // A lone nonzero coefficient gives no roots; declining kinds and precisions.
  const PyValue five[] = {I(5)};
  ASSERT_TRUE(mp_polyroots_big(five).has_value());
  EXPECT_EQ(mp_polyroots_big(five)->value().seq().items.size(), 0u);
  const PyValue text[] = {I(1), value_from_str("2")};
  EXPECT_FALSE(mp_polyroots_big(text).has_value());
  const PyValue none[] = {I(1), PyValue::none()};
  EXPECT_FALSE(mp_polyroots_big(none).has_value());
  calc_test::set_bits(1001);
  EXPECT_FALSE(mp_polyroots_big(coefficients).has_value());
  // Above 1000 bits the double path answers: Floats and Complex values.
  PyResult<PyValue> r = roots_of(coefficients);
  ASSERT_TRUE(r.ok());
  const std::vector<Seen> doubles = seen_roots(r.value());
  ASSERT_EQ(doubles.size(), 3u);
  EXPECT_EQ(doubles[0].kind, PyKind::Float);
  EXPECT_EQ(doubles[1].kind, PyKind::Complex);
}

TEST_F(MpCalc, PolyrootsHugeDegreeStopsAtTheWorkLimit) {
  // Degree 2000: one sweep alone is four million steps of the budget.
  std::vector<PyValue> coefficients(2001, I(1));
  for (uint64_t bits : {53u, 103u}) {
    mp_restore_precision(bits);
    WorkBudget& budget = work_budget();
    budget.limit = budget.count + 100000;
    budget.limit_reached = false;
    PyResult<PyValue> r = roots_of(coefficients);
    budget.limit = std::numeric_limits<uint64_t>::max();
    const bool stopped = budget.limit_reached;
    budget.limit_reached = false;
    ASSERT_FALSE(r.ok()) << bits;
    EXPECT_EQ(r.error(), PyError::work_limit()) << bits;
    EXPECT_TRUE(stopped);
  }
}

// ------------------------------------------------------------ mpmath fixture

PyValue parse_coefficient(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    return PyValue::from_complex(std::stod(text.substr(0, comma)), std::stod(text.substr(comma + 1)));
  }
  if (text.find_first_of(".e") != std::string::npos) return F(std::stod(text));
  return I(std::stoll(text));
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, sep)) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// |got - want| within rel * max(1, |want|).
bool close(double got, double want, double rel) {
  return std::fabs(got - want) <= rel * std::max(1.0, std::fabs(want));
}

TEST_F(MpCalc, PolyrootsAgreeWithMpmathInItsOrder) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/mpcalc/polyroots.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = split(line, '|');
    ASSERT_EQ(fields.size(), 3u) << line;
    const uint64_t bits = std::stoull(fields[0]);
    std::vector<PyValue> coefficients;
    for (const std::string& t : split(fields[1], ' ')) coefficients.push_back(parse_coefficient(t));
    mp_restore_precision(bits);
    PyResult<PyValue> r = roots_of(coefficients);
    ++checked;
    if (fields[2] == "NoConvergence") {
      ASSERT_FALSE(r.ok()) << line;
      EXPECT_EQ(r.error(), PyError::other("NoConvergence")) << line;
      continue;
    }
    ASSERT_TRUE(r.ok()) << line << ": " << r.error().diagnostic();
    std::vector<Seen> got = seen_roots(r.value());
    std::vector<Seen> want;
    for (const std::string& item : split(fields[2], ' ')) {
      const std::vector<std::string> parts = split(item.substr(2), ',');
      if (item[0] == 'r') {
        want.push_back({bits == 53 ? PyKind::Float : PyKind::Mpf, std::stod(parts[0]), 0.0});
      } else {
        want.push_back({PyKind::Complex, std::stod(parts[0]), std::stod(parts[1])});
      }
    }
    ASSERT_EQ(got.size(), want.size()) << line;
    // The double path settles in doubles; the big path agrees with mpmath
    // to its own precision (checked here through the nearest doubles).
    const double rel = bits == 53 ? 1e-14 : 4e-16;
    if (bits == 53) {
      // Conjugate roots have equal sort keys in doubles, so their order is
      // that of the slots they settled in; mpmath orders them by bits below
      // a double's. Within a run of equal keys, compare by imaginary part.
      auto same_key = [&](const Seen& x, const Seen& y) {
        return close(std::fabs(x.im), std::fabs(y.im), rel) && close(x.re, y.re, rel);
      };
      for (size_t i = 0; i < want.size();) {
        size_t j = i + 1;
        while (j < want.size() && same_key(want[i], want[j])) ++j;
        auto by_im = [](const Seen& x, const Seen& y) { return x.im < y.im; };
        std::sort(want.begin() + i, want.begin() + j, by_im);
        std::sort(got.begin() + i, got.begin() + j, by_im);
        i = j;
      }
    }
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].kind, want[i].kind) << line << " #" << i;
      EXPECT_TRUE(close(got[i].re, want[i].re, rel)) << line << " #" << i << " re " << got[i].re;
      EXPECT_TRUE(close(got[i].im, want[i].im, rel)) << line << " #" << i << " im " << got[i].im;
    }
  }
  EXPECT_GE(checked, 30);
}

TEST_F(MpCalc, PolyrootsBigPathRealRootsToFullPrecision) {
  // sqrt(2) at 103 bits from x^2 - 2, against MPFR's square root.
  calc_test::set_bits(103);
  const PyValue coefficients[] = {I(1), I(0), I(-2)};
  auto big = mp_polyroots_big(coefficients);
  ASSERT_TRUE(big.has_value() && big->ok());
  const PyValue& root = big->value().seq().items.at(1);
  ASSERT_TRUE(root.is(PyKind::Mpf));
  BigFloat exact(103);
  mpfr_sqrt_ui(exact.get(), 2, MPFR_RNDN);
  BigFloat diff(200);
  mpfr_sub(diff.get(), root.mpf().get(), exact.get(), MPFR_RNDN);
  EXPECT_LE(std::fabs(mpfr_get_d(diff.get(), MPFR_RNDN)), std::ldexp(1.0, -101));
}

}  // namespace
}  // namespace polyroots_test
}  // namespace qv
