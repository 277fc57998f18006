// Polynomial roots and their output order, poles and zeros, and the frame of
// every filter body: a second run gives an identical dict, and a short work
// budget stops a long difference equation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "procedures/filter_private.h"
#include "procedures/filter_support.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"

namespace filter_roots_test {
namespace {

using namespace filter_test;
using cd = std::complex<double>;

// Checks the root finder and the ordering of its output, then the pole and zero bodies built on
// polynomial roots, then two properties common to the filter bodies. Roots go from
// polynomial_roots through order_roots before they are compared by position, so the output order
// is tested along with the values. The last tests share the work budget returned by
// qv::work_budget(), whose count keeps growing from call to call. A test that lowers its limit
// must therefore set it relative to the current count, and must put back the limit and the flag
// before it ends.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
// The square root of 1/2: the roots of z^4 + 1 are (±kR, ±kR) on the unit circle.
const double kR = 0.7071067811865476;
std::string V(const std::string& m) { return "Value: " + m; }

// Roots ordered for output; each expected root is a float (imag NaN marks
// "must be a float") or a complex value, compared within tol.
struct RootCase {
  const char* what;
  // Highest power first: {1, -6, 11, -6} is z^3 - 6z^2 + 11z - 6, with roots 1, 2 and 3.
  std::vector<double> coefficients;
  std::vector<cd> want;
  bool floats_only;  // every root must come out as a float
  // An absolute distance; 0 asks for equality and also turns on the check against -0.0.
  double tol;
};

// The expected order is real roots first, ascending, then complex ones by real part, with the
// positive imaginary part leading in a pair. The cube roots of 1 show it: 1.0 comes before the
// pair at -0.5, although -0.5 is smaller.
TEST(FilterRoots, OrderedRoots) {
  // Leading zeros lower the degree, so {0, 0, 2, 4} is 2z + 4 with the single root -2. Trailing
  // zeros are roots at the origin, so {1, 0, 0} gives 0 twice.
  const std::vector<RootCase> cases = {
      {"linear", {1, -1}, {1.0}, true, 0},
      {"two real", {1, 0, -1}, {-1.0, 1.0}, true, 0},
      {"imaginary pair", {1, 0, 0.81}, {cd(0, 0.9), cd(0, -0.9)}, false, 0},
      {"double root", {1, -2, 1}, {1.0, 1.0}, true, 0},
      {"two at zero", {1, 0, 0}, {0.0, 0.0}, true, 0},
      {"leading zeros dropped", {0, 0, 2, 4}, {-2.0}, true, 0},
      {"zero after a leading zero", {0, 1, 0}, {0.0}, true, 0},
      {"cubic", {1, -6, 11, -6}, {1.0, 2.0, 3.0}, true, 1e-14},
      {"quartic on the unit circle", {1, 0, 0, 0, 1},
       {cd(-kR, kR), cd(-kR, -kR), cd(kR, kR), cd(kR, -kR)}, false, 1e-14},
      {"cube roots of 1", {1, 0, 0, -1}, {1.0, cd(-0.5, std::sqrt(3.0) / 2), cd(-0.5, -std::sqrt(3.0) / 2)},
       false, 1e-14},
      {"triple root runs every sweep", {1, -3, 3, -1}, {1.0, 1.0, 1.0}, false, 1e-4},
  };
  for (const RootCase& c : cases) {
    PyResult<PyValue> found = sp::filters::polynomial_roots(Floats(c.coefficients));
    ASSERT_TRUE(found.ok()) << c.what << ": " << failure(found);
    PyResult<PyValue> ordered = sp::filters::order_roots(found.value());
    ASSERT_TRUE(ordered.ok()) << c.what;
    // The items are kept next to the converted numbers because complexes() turns floats into
    // complex values, and the check for floats needs the original kind.
    const std::vector<PyValue>& items = ordered.value().seq().items;
    ASSERT_EQ(items.size(), c.want.size()) << c.what;
    const std::vector<cd> got = complexes(ordered.value());
    for (size_t i = 0; i < got.size(); ++i) {
      if (c.floats_only) {
        EXPECT_TRUE(items[i].is(PyKind::Float)) << c.what << " #" << i;
      }
      if (c.tol == 0) {
        EXPECT_EQ(got[i], c.want[i]) << c.what << " #" << i;
        // The equality above treats 0.0 and -0.0 as the same, so the bits are compared as well. A
        // zero real part must have the bits of +0.0; any other value is compared with itself and
        // passes.
        EXPECT_EQ(bits(got[i].real()), bits(std::fabs(got[i].real()) == 0 ? 0.0 : got[i].real()))
            << c.what << ": no -0.0";
      } else {
        // Near a triple root an error e in the polynomial moves the roots by about its cube root:
        // 1e-16 becomes roughly 5e-6. That is why this case allows 1e-4 where simple roots get
        // 1e-14.
        EXPECT_LE(std::abs(got[i] - c.want[i]), c.tol) << c.what << " #" << i << ": " << got[i];
      }
    }
  }
  // The triple root gives three distinct approximations, not an error.
  PyResult<PyValue> triple = sp::filters::polynomial_roots(Floats({1, -3, 3, -1}));
  ASSERT_TRUE(triple.ok());
  const std::vector<cd> t = complexes(triple.value());
  EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
}

TEST(FilterRoots, RealThresholdAndFailures) {
  // The threshold for a real root is inclusive: an imaginary part of 1e-12 is dropped, and the
  // next double above it is kept. The inputs are out of order on purpose, since the root at 0
  // comes last here and must come out first.
  PyResult<PyValue> r = sp::filters::order_roots(L({PyValue::from_complex(0.5, 1e-12),
                                                     PyValue::from_complex(0.5, std::nextafter(1e-12, 1.0)),
                                                     PyValue::from_complex(-0.0, -0.0)}));
  ASSERT_TRUE(r.ok());
  const std::vector<PyValue>& items = r.value().seq().items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].is(PyKind::Float));
  expect_float(items[0], 0.0, "-0.0 becomes +0.0");
  expect_float(items[1], 0.5, "at the threshold: real");
  // It has the same real part as items[1], yet it follows it because complex roots come after real
  // ones.
  EXPECT_TRUE(items[2].is(PyKind::Complex));

  EXPECT_EQ(failure(sp::filters::polynomial_roots(Floats({0, 0}))),
            V("the polynomial is identically zero"));
  // An empty coefficient list is reported like an all-zero one.
  EXPECT_EQ(failure(sp::filters::polynomial_roots(L({}))), V("the polynomial is identically zero"));
  EXPECT_EQ(failure(sp::filters::polynomial_roots(L({F(1), S("x")}))),
            "Type: unsupported operand for complex");
  // Only the kind of error is fixed here, not its wording.
  EXPECT_EQ(failure(sp::filters::order_roots(L({S("x")}))).substr(0, 6), "Type: ");
}

struct PzCase {
  const char* what;
  std::vector<double> b, a;
  double radius;
  std::vector<cd> zeros, poles;
  const char* stability;
  // Applies to the zeros, the poles and the radius; with 0 they must match exactly.
  double tol;
};

TEST(FilterPolesZeros, PolesZerosAndStability) {
  // The shorter list is padded with trailing zeros to equal length before the roots are taken. So
  // b = [1, 1] with a = [1] is (z + 1)/z, with a pole at 0, and the quartic numerator gives a =
  // [1, -0.5] three extra poles at 0. A leading zero in b instead lowers the degree: [0, 1] over
  // [1, 0.5] has no finite zero. A pole at radius exactly 1 counts as unstable.
  const std::vector<PzCase> cases = {
      {"example", {1, -1}, {1, -0.9}, 0.9, {1.0}, {0.9}, "stable", 0},
      {"conjugate poles", {1, 0, -1}, {1, 0, 0.81}, 0.9, {-1.0, 1.0}, {cd(0, 0.9), cd(0, -0.9)}, "stable", 0},
      {"no zeros, no poles", {2}, {1}, 0.0, {}, {}, "stable", 0},
      {"padded denominator", {1, 1}, {1}, 0.0, {-1.0}, {0.0}, "stable", 0},
      {"leading zero of b", {0, 1}, {1, 0.5}, 0.5, {}, {-0.5}, "stable", 0},
      {"pole on the circle", {1}, {1, -1}, 1.0, {0.0}, {1.0}, "unstable", 0},
      {"quartic zeros", {1, 0, 0, 0, 1}, {1, -0.5}, 0.5,
       {cd(-kR, kR), cd(-kR, -kR), cd(kR, kR), cd(kR, -kR)}, {0.0, 0.0, 0.0, 0.5}, "stable", 1e-14},
  };
  for (const PzCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_poles_zeros, {Floats(c.b), Floats(c.a)});
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    // The expected list is not alphabetical, so the order of the dict's keys is tested too.
    EXPECT_EQ(keys_of(r.value()),
              (std::vector<std::string>{"max_pole_radius", "zeros", "poles", "stability"}));
    if (c.tol == 0) expect_float(get(r.value(), "max_pole_radius"), c.radius, c.what);
    else expect_near_rel(num(get(r.value(), "max_pole_radius")), c.radius, c.tol, c.what);
    const std::vector<cd> zeros = complexes(get(r.value(), "zeros"));
    const std::vector<cd> poles = complexes(get(r.value(), "poles"));
    // The sizes are asserted before the loops because those index both lists by position.
    ASSERT_EQ(zeros.size(), c.zeros.size()) << c.what;
    ASSERT_EQ(poles.size(), c.poles.size()) << c.what;
    for (size_t i = 0; i < zeros.size(); ++i)
      EXPECT_LE(std::abs(zeros[i] - c.zeros[i]), c.tol) << c.what << " zero " << i;
    for (size_t i = 0; i < poles.size(); ++i)
      EXPECT_LE(std::abs(poles[i] - c.poles[i]), c.tol) << c.what << " pole " << i;
    EXPECT_EQ(get(r.value(), "stability").str(), c.stability) << c.what;
  }
}

TEST(FilterPolesZeros, SecondOrderPoles) {
  struct Case {
    double a1, a2;
    cd p1, p2;
    double radius;
    const char* stability;
    bool real;
  };
  // The poles solve z^2 + a1 z + a2 = 0. For a1 = -1.2 and a2 = 0.5 the discriminant is 1.44 - 2 =
  // -0.56, giving 0.6 ± 0.374j with radius sqrt(0.5). For -2.5 and 1 it is 2.25, giving (2.5 ±
  // 1.5)/2, that is 0.5 and 2, and the larger one makes the system unstable. A double root, as for
  // -2 and 1, counts as real and is listed twice.
  const std::vector<Case> cases = {
      {-1.2, 0.5, cd(0.6, 0.37416573867739417), cd(0.6, -0.37416573867739417), 0.7071067811865476,
       "stable", false},
      {-2.5, 1, 0.5, 2.0, 2.0, "unstable", true},
      {0, 0.81, cd(0, 0.9), cd(0, -0.9), 0.9, "stable", false},
      {0, -0.25, -0.5, 0.5, 0.5, "stable", true},
      {-2, 1, 1.0, 1.0, 1.0, "unstable", true},
      {-0.0, -0.25, -0.5, 0.5, 0.5, "stable", true},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = call(sp::proc_second_order_poles, {F(c.a1), F(c.a2)});
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"radius", "p1", "p2", "stability"}));
    const PyValue p1 = get(r.value(), "p1");
    const PyValue p2 = get(r.value(), "p2");
    // Real poles must be plain floats, not complex values with a zero imaginary part.
    EXPECT_EQ(p1.is(PyKind::Float), c.real);
    EXPECT_EQ(p2.is(PyKind::Float), c.real);
    const std::vector<cd> got = complexes(L({p1, p2}));
    EXPECT_EQ(got[0], c.p1) << c.a1 << " " << c.a2;
    EXPECT_EQ(got[1], c.p2) << c.a1 << " " << c.a2;
    // For a1 = 0 the real part -a1/2 would be -0.0, and the == above cannot tell it from 0.0.
    EXPECT_EQ(bits(got[0].real()), bits(c.p1.real())) << "no -0.0";
    expect_float(get(r.value(), "radius"), c.radius, "radius");
    EXPECT_EQ(get(r.value(), "stability").str(), c.stability);
  }
}

TEST(FilterPolesZeros, RefusalsVerbatim) {
  struct Case {
    sp::ProcBody body;
    std::vector<PyValue> args;
    std::string failure;
  };
  // Cases with two faults fix the order of the checks: a zero a[0] is reported before an all-zero
  // numerator, and a NaN a1 before a zero a2. Five numerator coefficients are the limit, so a
  // quartic is the highest degree and six values are refused.
  const std::vector<Case> cases = {
      {sp::proc_poles_zeros, {Floats({1, -1}), Floats({0, 1})}, V("a[0] must not be 0")},
      {sp::proc_poles_zeros, {Floats({1, -1}), Floats({-0.0, 1})}, V("a[0] must not be 0")},
      {sp::proc_poles_zeros, {Floats({0, 0}), Floats({1, 2})}, V("the numerator is identically zero")},
      {sp::proc_poles_zeros, {Floats({0, 0}), Floats({0, 2})}, V("a[0] must not be 0")},
      {sp::proc_poles_zeros, {Floats({1, 2, 3, 4, 5, 6}), Floats({1})},
       V("numerator b allows at most 5 values")},
      {sp::proc_poles_zeros, {Floats({1, kInf}), Floats({1})},
       V("numerator b must be a list of finite numbers")},
      {sp::proc_poles_zeros, {Floats({1}), L({})}, V("denominator a needs at least 1 values")},
      {sp::proc_second_order_poles, {F(0.5), F(0)}, V("a2 must not be 0 (otherwise the system is first order)")},
      {sp::proc_second_order_poles, {F(kNan), F(0)}, V("a1 must be a finite real number")},
      {sp::proc_second_order_poles, {B(true), F(1)}, V("a1 must be a finite real number")},
      {sp::proc_second_order_poles, {F(1), F(kInf)}, V("a2 must be a finite real number")},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(call(c.body, c.args)), c.failure);
}

// One worked call of each of the 18 bodies.
struct Worked {
  // Appears only in failure messages, to name the body at fault.
  const char* key;
  sp::ProcBody body;
  std::vector<PyValue> args;
};
// Builds new argument values on every call, which lets the repeat test give its two runs separate
// sets. A body added here gets both the repeat test and the budget test, and the expected count of
// 18 must be raised with it.
std::vector<Worked> worked_calls() {
  return {
      {"fir_filter_output", sp::proc_fir_filter_output, {Floats({0.5, 0.5}), Floats({1, 2, 3, 4})}},
      {"iir_filter_output", sp::proc_iir_filter_output, {Floats({1}), Floats({1, -0.5}), Floats({1, 0, 0, 0})}},
      {"impulse_response", sp::proc_impulse_response, {Floats({1}), Floats({1, -0.5}), I(5)}},
      {"step_response", sp::proc_step_response, {Floats({1}), Floats({1, -0.5}), I(4)}},
      {"moving_average", sp::proc_moving_average, {Floats({3, 6, 9, 12}), I(3)}},
      {"dc_gain", sp::proc_dc_gain, {Floats({1, 2, 1}), Floats({1, -0.5, 0.25})}},
      {"frequency_response", sp::proc_frequency_response, {Floats({1, 1}), F(1000), F(8000), N()}},
      {"group_delay", sp::proc_group_delay, {Floats({1, 2, 3, 2, 1}), F(500), F(8000), N()}},
      {"butterworth_order_analog", sp::proc_butterworth_order_analog, {F(1000), F(2000), I(1), I(40)}},
      {"chebyshev1_order_analog", sp::proc_chebyshev1_order_analog, {F(1000), F(2000), I(1), I(40)}},
      {"butterworth_order_digital", sp::proc_butterworth_order_digital,
       {F(1000), F(2000), F(10000), I(1), I(40)}},
      {"butterworth_magnitude", sp::proc_butterworth_magnitude, {I(4), F(1000), F(2000)}},
      {"butterworth_design", sp::proc_butterworth_design, {I(2), F(1000), F(8000), S("lowpass")}},
      {"fir_window_design", sp::proc_fir_window_design, {I(5), F(1000), F(8000), S("hamming")}},
      {"notch_filter_design", sp::proc_notch_filter_design, {F(60), I(30), F(1000)}},
      {"bilinear_rc_lowpass", sp::proc_bilinear_rc_lowpass, {F(1000), F(8000)}},
      {"poles_zeros", sp::proc_poles_zeros, {Floats({1, 0, 0, 0, 1}), Floats({1, -0.5})}},
      {"second_order_poles", sp::proc_second_order_poles, {F(-1.2), F(0.5)}},
  };
}

// Equal by value and by kind, bit for bit for floats (signed zeros too).
bool identical(const PyValue& x, const PyValue& y) {
  // The kind is compared first, so an integer 1 and a float 1.0 differ here even though they are
  // equal as Python values.
  if (x.kind() != y.kind()) return false;
  switch (x.kind()) {
    // Comparing bits tells 0.0 from -0.0 and lets a NaN match a NaN with the same bits, which ==
    // would get wrong both ways.
    case PyKind::Float: return bits(x.as_float()) == bits(y.as_float());
    case PyKind::Complex: return bits(x.re()) == bits(y.re()) && bits(x.im()) == bits(y.im());
    case PyKind::List: {
      const auto& a = x.seq().items;
      const auto& b = y.seq().items;
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!identical(a[i], b[i])) return false;
      return true;
    }
    case PyKind::Dict: {
      // Pairs are compared in their stored order, so two dicts with the same entries in another
      // order are not identical.
      const auto& a = x.dict().pairs;
      const auto& b = y.dict().pairs;
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!identical(a[i].first, b[i].first) || !identical(a[i].second, b[i].second)) return false;
      return true;
    }
    // Kinds without a case of their own, such as the stability string, are compared by value.
    default: return qv::value_eq(x, y);
  }
}

TEST(FilterFrame, EveryBodyRunTwiceGivesIdenticalResults) {
  const std::vector<Worked> first = worked_calls();
  const std::vector<Worked> second = worked_calls();
  for (size_t i = 0; i < first.size(); ++i) {
    std::vector<PyValue> args1 = first[i].args;
    std::vector<PyValue> args2 = second[i].args;
    PyResult<PyValue> r1 = call(first[i].body, args1);
    PyResult<PyValue> r2 = call(second[i].body, args2);
    ASSERT_TRUE(r1.ok() && r2.ok()) << first[i].key << ": " << failure(r1) << failure(r2);
    EXPECT_TRUE(identical(r1.value(), r2.value())) << first[i].key;
  }
  // Fails if an entry is dropped from the table, which the loop alone would not notice.
  EXPECT_EQ(first.size(), 18u);
}

TEST(FilterFrame, AShortWorkBudgetStopsEveryBody) {
  qv::WorkBudget& budget = qv::work_budget();
  for (const Worked& w : worked_calls()) {
    // Names the body in any failure below, since the checks in the loop carry no message of their
    // own.
    SCOPED_TRACE(w.key);
    const uint64_t start = budget.count;
    // The first run measures the cost under the old limit, so leaving the test here does not leave
    // a shortened limit behind.
    ASSERT_TRUE(call(w.body, w.args).ok());
    const uint64_t steps = budget.count - start;
    // A body that counted no work could not be stopped, and steps - 1 below would put the limit
    // under the current count.
    ASSERT_GT(steps, 0u);
    // One step less than the same call has just used. If the count went from 1000 to 1050, steps
    // is 50 and the limit becomes 1099, while the second run would need to reach 1100.
    budget.limit = budget.count + steps - 1;
    budget.limit_reached = false;
    PyResult<PyValue> cut = call(w.body, w.args);
    // Restored before the result is examined, because the budget outlives this call and the next
    // body must run its measuring pass in full.
    budget.limit = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(failure(cut), "Unsupported: work limit");
    // The stopped run leaves the flag set, so it is cleared for whatever runs next.
    budget.limit_reached = false;
  }
}

TEST(FilterFrame, ALongDifferenceEquationStopsAtTheBudget) {
  // 100000 samples through 1000 taps would take some 2e8 steps.
  qv::WorkBudget& budget = qv::work_budget();
  // Added to the current count because earlier calls have already advanced it; a bare 100000 might
  // be exceeded before the body starts.
  budget.limit = budget.count + 100000;
  budget.limit_reached = false;
  PyResult<PyValue> r = call(sp::proc_iir_filter_output,
                             {Floats(std::vector<double>(1000, 0.001)), Floats(std::vector<double>(1000, 1.0)),
                              Floats(std::vector<double>(100000, 1.0))});
  budget.limit = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(failure(r), "Unsupported: work limit");
  // Confirms that the budget itself recorded the stop, beyond the failure text.
  EXPECT_TRUE(budget.limit_reached);
  budget.limit_reached = false;
}

}  // namespace
}  // namespace filter_roots_test
