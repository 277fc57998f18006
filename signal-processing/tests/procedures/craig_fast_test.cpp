// Craig's integrand in double-double arithmetic: the nearest double of
// exp(b / sin(t)^2) against mpmath (tools/oracle/craig_fast), nothing where
// the value sits on a midpoint between two doubles or is subnormal, and the
// same doubles and work steps as the big-float evaluation at the nodes of
// the M-PSK quadrature.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "procedures/comm_private.h"
#include "procedures/craig_fast.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"

namespace craig_fast_test {
namespace {

using qv::PyValue;

struct FixtureCase {
  std::string kind;
  double b_hi = 0.0;
  double b_lo = 0.0;
  double t = 0.0;
  double value = 0.0;
  std::string line;
};

double read_number(const std::string& text) {
  double v = std::nan("");
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
  return v;
}

std::vector<FixtureCase> load_cases() {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/craig_fast/craig_cases.txt");
  EXPECT_TRUE(in.good()) << "fixture missing";
  std::vector<FixtureCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    FixtureCase c;
    std::string b_hi, b_lo, t, value;
    words >> c.kind >> b_hi >> b_lo >> t >> value;
    c.b_hi = read_number(b_hi);
    c.b_lo = read_number(b_lo);
    c.t = read_number(t);
    c.value = read_number(value);
    c.line = line;
    cases.push_back(std::move(c));
  }
  return cases;
}

// b_hi + b_lo as a big float of `prec` bits (exact for 106 bits and more).
qv::BigFloat big(double hi, double lo, mpfr_prec_t prec = 106) {
  qv::BigFloat b(prec);
  mpfr_set_d(b.get(), hi, MPFR_RNDN);
  mpfr_add_d(b.get(), b.get(), lo, MPFR_RNDN);
  return b;
}

bool same_double(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST(CraigFastIntegrand, GivesTheNearestDoubleOrNothing) {
  const std::vector<FixtureCase> cases = load_cases();
  ASSERT_GT(cases.size(), 3000U);
  int normal = 0, normal_given = 0, zero = 0, zero_given = 0, midpoints = 0, subnormals = 0;
  for (const FixtureCase& c : cases) {
    const std::optional<sp::CraigFastIntegrand> f = sp::CraigFastIntegrand::make(big(c.b_hi, c.b_lo));
    ASSERT_TRUE(f.has_value()) << c.line;
    const std::optional<double> v = f->value(c.t);
    if (c.kind == "value") {
      if (v) {
        EXPECT_TRUE(same_double(*v, c.value)) << c.line << " gives " << *v;
      }
      if (c.value == 0.0) {
        ++zero;
        zero_given += v.has_value();
      } else if (c.value >= 0x1p-1021) {
        ++normal;
        normal_given += v.has_value();
      }
    } else if (c.kind == "midpoint") {
      ++midpoints;
      EXPECT_FALSE(v.has_value()) << c.line << " gives " << *v;
    } else {
      ASSERT_EQ(c.kind, "subnormal");
      ++subnormals;
      EXPECT_FALSE(v.has_value()) << c.line << " gives " << *v;
    }
  }
  EXPECT_GT(midpoints, 50);
  EXPECT_GT(subnormals, 100);
  // Only values on a midpoint's doorstep, subnormal ones and those of the
  // lowest binade are left to the big floats: every other value comes from
  // the double-doubles.
  EXPECT_GT(normal, 2500);
  EXPECT_EQ(normal_given, normal);
  EXPECT_GT(zero, 500);
  EXPECT_GE(zero_given, zero - 5);
}

TEST(CraigFastIntegrand, TakesOnlyTheNumbersItCanSplit) {
  EXPECT_FALSE(sp::CraigFastIntegrand::make(big(0.5, 0.0)).has_value());
  EXPECT_FALSE(sp::CraigFastIntegrand::make(qv::BigFloat(106)).has_value());  // NaN
  EXPECT_FALSE(sp::CraigFastIntegrand::make(big(-0x1p700, 0.0)).has_value());
  EXPECT_FALSE(sp::CraigFastIntegrand::make(big(-0x1p-700, 0.0)).has_value());
  // More bits than two doubles hold.
  qv::BigFloat wide = big(-1.0, -0x1p-60, 200);
  mpfr_sub_d(wide.get(), wide.get(), 0x1p-150, MPFR_RNDN);
  EXPECT_FALSE(sp::CraigFastIntegrand::make(wide).has_value());

  const std::optional<sp::CraigFastIntegrand> zero = sp::CraigFastIntegrand::make(big(-0.0, 0.0));
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->value(1e-30), std::optional<double>(1.0));
  EXPECT_EQ(zero->value(3.0), std::optional<double>(1.0));

  const std::optional<sp::CraigFastIntegrand> f = sp::CraigFastIntegrand::make(big(-0.5, 0.0));
  ASSERT_TRUE(f.has_value());
  for (double t : {0.0, -1.0, 3.2, std::numbers::pi, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(f->value(t).has_value()) << t;
  // Next to t = 0 the value is far below the doubles.
  EXPECT_EQ(f->value(1e-20), std::optional<double>(0.0));
}

// sin(pi / M)^2 at 30 digits, as the M-PSK body forms it.
PyValue sin_squared(int m) {
  std::array<PyValue, 1> arg{qv::py_truediv(qv::mp_pi(), PyValue::from_int(m)).value()};
  const PyValue s = qv::mpmath_call("sin", arg).value();
  return qv::py_pow(s, PyValue::from_int(2)).value();
}

// The nodes of the tanh-sinh rule on [a, b] over seven levels.
std::vector<double> quadrature_nodes(double a, double b) {
  std::vector<double> out;
  const double h = (b - a) / 2;
  for (int level = 1; level <= 7; ++level) {
    const double s = std::ldexp(1.0, -level);
    for (int j = 0; j <= (20 << level); ++j) {
      const double x = level == 1 ? s * (j + 1) : s * (2 * j + 1);
      const double d = 2 / (std::exp(std::numbers::pi * std::sinh(x)) + 1);
      if (d <= 0x1p-113) break;
      out.push_back(b - d * h);
      out.push_back(a + d * h);
    }
  }
  return out;
}

// The integrand's first value comes from the big floats; from then on the
// double-doubles give the values they can. Both give the same doubles, with
// the same work steps, over every node of both intervals.
TEST(CraigFastIntegrand, AgreesWithTheBigFloatsAtTheQuadratureNodes) {
  const uint64_t previous = qv::mp_set_precision("workdps", PyValue::from_int(30)).value();
  const qv::PrecisionGuard restore(previous);
  int compared = 0;
  for (int m : {2, 8, 64}) {
    const PyValue s2 = sin_squared(m);
    const double upper = (m - 1) * std::numbers::pi / m;
    std::vector<double> nodes = quadrature_nodes(0.0, std::numbers::pi / 2);
    if (m > 2) {
      const std::vector<double> more = quadrature_nodes(std::numbers::pi / 2, upper);
      nodes.insert(nodes.end(), more.begin(), more.end());
    }
    for (double es_n0 : {1e-30, 0.4, 2.5, 13.0, 60.0, 600.0}) {
      PyValue warmed = sp::craig_integrand(PyValue::from_float(es_n0), qv::value_clone(s2));
      const PyValue first = PyValue::from_float(1.0);
      ASSERT_TRUE(qv::py_call_function(warmed, std::span<const PyValue>(&first, 1)).ok());
      for (size_t i = 0; i < nodes.size(); i += 3) {
        const PyValue t = PyValue::from_float(nodes[i]);
        PyValue fresh = sp::craig_integrand(PyValue::from_float(es_n0), qv::value_clone(s2));
        uint64_t w0 = qv::work_budget().count;
        const qv::PyResult<PyValue> big_value = qv::py_call_function(fresh, std::span<const PyValue>(&t, 1));
        const uint64_t big_steps = qv::work_budget().count - w0;
        w0 = qv::work_budget().count;
        const qv::PyResult<PyValue> value = qv::py_call_function(warmed, std::span<const PyValue>(&t, 1));
        const uint64_t steps = qv::work_budget().count - w0;
        ASSERT_TRUE(big_value.ok() && value.ok());
        const double expected = qv::value_to_f64(big_value.value()).value();
        const double got = qv::value_to_f64(value.value()).value();
        EXPECT_TRUE(same_double(got, expected))
            << "M = " << m << ", es_n0 = " << es_n0 << ", t = " << nodes[i] << ": " << got << " against " << expected;
        EXPECT_EQ(steps, big_steps);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 5000);
}

}  // namespace
}  // namespace craig_fast_test
