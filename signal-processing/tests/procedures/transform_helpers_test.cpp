// The shared transform and peak helpers: exact quarter-turn twiddles, the
// exactly summed direct transform, the FFT, the cleaning of residue and the
// first-peak search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "procedures/transform_helpers.h"
#include "procedures/transform_support.h"
#include "qv_engine/runtime/arith.h"

namespace transform_helpers_test {
namespace {

using namespace transform_test;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The (re, im) pairs of a list of Complex values, flattened.
std::vector<double> parts(const PyValue& list) {
  std::vector<double> out;
  for (const PyValue& v : list.seq().items) {
    // EXPECT, because ASSERT needs a function returning void; a wrong kind is reported and the
    // loop goes on.
    EXPECT_TRUE(v.is(qv::PyKind::Complex));
    out.push_back(v.re());
    out.push_back(v.im());
  }
  return out;
}

struct DftCase {
  const char* name;
  std::vector<PyValue> x;
  int64_t sign;
  std::vector<double> want;  // re, im of each bin
};

TEST(TransformHelpers, DftTransformExactCases) {
  // The transform is not divided by N in either direction. With sign -1, bin 1 of 1,2,3,4 is 1 -
  // 2i - 3 + 4i = -2 + 2i; feeding the four bins back with sign 1 gives 4, 8, 12, 16, four times
  // the samples. Five samples are not a power of two, so that case leaves the FFT for the direct
  // sum.
  const std::vector<DftCase> cases = {
      {"fft 1,2,3,4", {I(1), I(2), I(3), I(4)}, -1, {10, 0, -2, 2, -2, 0, -2, -2}},
      {"inverse fft", {I(10), C(-2, 2), I(-2), C(-2, -2)}, 1, {4, 0, 8, 0, 12, 0, 16, 0}},
      {"fft 1,0,-1,0", {I(1), I(0), I(-1), I(0)}, -1, {0, 0, 2, 0, 0, 0, 2, 0}},
      {"single sample", {F(-5.0)}, -1, {-5, 0}},
      {"single sample inverse", {F(2.5)}, 1, {2.5, 0}},
      {"direct impulse", {I(1), I(0), I(0), I(0), I(0)}, -1, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
  };
  for (const DftCase& c : cases) {
    PyResult<PyValue> r = sp::dft_transform(L(c.x), I(c.sign));
    ASSERT_TRUE(r.ok()) << c.name << failure(r);
    expect_exact(parts(r.value()), c.want, c.name);
  }
}

TEST(TransformHelpers, DirectPathQuarterTurnBinsAreExact) {
  PyResult<PyValue> r =
      sp::dft_transform(L({I(1), I(2), I(3), I(4), I(5), I(6)}), I(-1));
  ASSERT_TRUE(r.ok());
  const std::vector<double> p = parts(r.value());
  EXPECT_EQ(p[0], 21.0);
  // An ordinary comparison would accept -0.0 here; the bits must be those of +0.0.
  EXPECT_EQ(bits(p[1]), bits(0.0));
  // Indices 6 and 7 are bin 3, half of N = 6, where the twiddles alternate between 1 and -1: 1 - 2
  // + 3 - 4 + 5 - 6 = -3, with no rounding.
  EXPECT_EQ(p[6], -3.0);
  EXPECT_EQ(bits(p[7]), bits(0.0));

  PyResult<PyValue> three = sp::dft_transform(L({I(1), I(2), I(3)}), I(-1));
  ASSERT_TRUE(three.ok());
  const std::vector<double> q = parts(three.value());
  EXPECT_EQ(q[0], 6.0);
  EXPECT_EQ(bits(q[1]), bits(0.0));
  // Bins 1 and 2 use third turns, whose cosine and sine are rounded, hence the tolerance. By hand,
  // bin 1 is 1 + 2w + 3w² with w = -0.5 - 0.866i, which is -1.5 + 0.866i; bin 2 is its conjugate.
  EXPECT_NEAR(q[2], -1.5, 1e-15);
  EXPECT_NEAR(q[3], 0.8660254037844386, 1e-15);
  EXPECT_NEAR(q[4], -1.5, 1e-15);
  EXPECT_NEAR(q[5], -0.8660254037844386, 1e-15);
}

// An empty list transforms to an empty list instead of recursing forever.
TEST(TransformHelpers, EmptyListGivesEmptyList) {
  for (int64_t sign : {-1, 1}) {
    PyResult<PyValue> r = sp::dft_transform(L({}), I(sign));
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_TRUE(r.value().seq().items.empty());
    // The recursion is also called by itself, so its own handling of an empty list is tested and
    // not just that of dft_transform.
    PyResult<PyValue> f = sp::fft_recursive(L({}), I(sign));
    ASSERT_TRUE(f.ok()) << failure(f);
    EXPECT_TRUE(f.value().seq().items.empty());
  }
}

TEST(TransformHelpers, BadElementsFailWithTheComplexMessage) {
  // One sample, a length that is not a power of two and one that is: the message must be the same
  // whichever way the transform is computed. The bad element comes last, after any valid ones.
  for (size_t n : {size_t(1), size_t(3), size_t(4)}) {
    std::vector<PyValue> x(n, F(1.0));
    x.back() = S("a");
    PyResult<PyValue> r = sp::dft_transform(L(x), I(-1));
    EXPECT_EQ(failure(r), "Type: unsupported operand for complex") << n;
  }
  EXPECT_EQ(failure(sp::chop_complex(S("a"), F(1.0))), "Type: unsupported operand for complex");
}

TEST(TransformHelpers, TwiddleQuarterTurnsAreExact) {
  struct Case {
    int64_t k, n, sign;
    double re, im;
  };
  // k is first reduced modulo n: 5 of 4 becomes 1 of 4, a quarter turn, which sign -1 makes -i,
  // and 10 of 8 becomes 2 of 8, again a quarter turn, here +i.
  const std::vector<Case> cases = {
      {5, 4, -1, 0.0, -1.0}, {1, 4, 1, 0.0, 1.0},  {2, 4, 1, -1.0, 0.0},
      {2, 4, -1, -1.0, 0.0}, {3, 6, -1, -1.0, 0.0}, {0, 7, 1, 1.0, 0.0},
      {0, 1, -1, 1.0, 0.0},  {3, 4, -1, 0.0, 1.0},  {10, 8, 1, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = sp::twiddle(I(c.k), I(c.n), I(c.sign));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value().is(qv::PyKind::Complex));
    EXPECT_EQ(bits(r.value().re()), bits(c.re)) << c.k << "/" << c.n;
    EXPECT_EQ(bits(r.value().im()), bits(c.im)) << c.k << "/" << c.n;
  }
  PyResult<PyValue> third = sp::twiddle(I(1), I(3), I(-1));
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value().re(), std::cos(-2.0 * 3.141592653589793 / 3));
  // A third turn gets no exact special case: the value is the rounded cosine of the line before,
  // which is not quite -0.5.
  EXPECT_NE(third.value().re(), -0.5);
  EXPECT_NEAR(third.value().im(), -0.8660254037844386, 1e-15);
  // N = 0 fails in the modulo.
  EXPECT_EQ(failure(sp::twiddle(I(1), I(0), I(-1))), "ZeroDivision");
}

TEST(TransformHelpers, ChopComplexBoundaries) {
  struct Case {
    const char* name;
    PyValue z;
    double scale;
    double re, im;
  };
  // The tolerance follows the scale and is inclusive: at scale 1 a part of 1e-11 becomes 0.0 while
  // 2e-11 stays. At scale 0 even 1e-300 stays. A NaN part becomes 0.0, and a chopped or zero part
  // comes out as +0.0, never -0.0, which is why the checks compare bits.
  const std::vector<Case> cases = {
      {"tiny with -0.0", C(1e-12, -0.0), 1.0, 0.0, 0.0},
      {"equal to the tolerance", C(1e-11, 3.0), 1.0, 0.0, 3.0},
      {"above the tolerance", C(2e-11, -3e-11), 1.0, 2e-11, -3e-11},
      {"negative zero, zero scale", F(-0.0), 0.0, 0.0, 0.0},
      {"int", I(5), 1.0, 5.0, 0.0},
      {"NaN part", C(kNan, 2.0), 1.0, 0.0, 2.0},
      {"zero scale keeps tiny parts", C(1e-300, -1e-300), 0.0, 1e-300, -1e-300},
      {"negative real", C(-2.0, -0.0), 10.0, -2.0, 0.0},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = sp::chop_complex(c.z, F(c.scale));
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(bits(r.value().re()), bits(c.re)) << c.name;
    EXPECT_EQ(bits(r.value().im()), bits(c.im)) << c.name;
  }
  // A scale that overflowed would chop every part away.
  EXPECT_EQ(failure(sp::chop_complex(C(1e308, 1.0), F(kInf))), "Overflow");
  EXPECT_EQ(failure(sp::chop_complex(C(1.0, 1.0), F(kNan))), "Overflow");
}

TEST(TransformHelpers, FirstPeakIndex) {
  struct Case {
    std::vector<double> values;
    double scale;
    int64_t want;
  };
  // The result is the first index whose value comes within a tolerance of the maximum, not the
  // index of the maximum itself. At scale 3, 2.9999999999 is 1e-10 below 3.0 and wins at index 1;
  // 2.99999999 is 1e-8 below and loses to index 2. Exact ties give the earliest index.
  const std::vector<Case> cases = {
      {{1.0, 2.9999999999, 3.0, 2.0}, 3.0, 1},
      {{1.0, 2.99999999, 3.0, 2.0}, 3.0, 2},
      {{2.0, 2.0}, 0.0, 0},
      {{2.0, 2.0}, 1e300, 0},
      {{-1.0, -0.5}, 1.0, 1},
      {{0.0, 0.0, 0.0}, 0.0, 0},
      {{5.0}, 5.0, 0},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = sp::first_peak_index(Floats(c.values), F(c.scale));
    ASSERT_TRUE(r.ok()) << failure(r);
    ASSERT_TRUE(r.value().is(qv::PyKind::Int));
    EXPECT_EQ(r.value().as_int(), c.want) << c.values.size();
  }
  // A NaN threshold (values or a scale that overflowed): nothing qualifies.
  EXPECT_EQ(failure(sp::first_peak_index(Floats({kNan, 1.0}), F(1.0))), "Overflow");
  EXPECT_EQ(failure(sp::first_peak_index(Floats({kInf, 1.0}), F(kInf))), "Overflow");
}

TEST(TransformHelpers, PushValueGrowsByDoubling) {
  std::vector<PyValue> v;
  sp::push_value(v, I(1));
  // The first push into an empty vector must already reserve room for four; a larger capacity is
  // allowed too.
  EXPECT_GE(v.capacity(), 4u);
  for (int i = 0; i < 100; ++i) sp::push_value(v, I(i));
  EXPECT_EQ(v.size(), 101u);
  EXPECT_EQ(v.back().as_int(), 99);
}

TEST(TransformHelpers, IntRangeList) {
  struct Case {
    int64_t start, stop, step;
    std::vector<double> want;
  };
  // The stop is excluded, as in Python's range: 0 to 5 by 2 gives 0, 2, 4. A step pointing away
  // from the stop gives an empty list, and so does a step of 0.
  const std::vector<Case> cases = {
      {-2, 5, 1, {-2, -1, 0, 1, 2, 3, 4}},
      {3, 3, 1, {}},
      {2, -1, -1, {2, 1, 0}},
      {0, 5, 0, {}},
      {0, 5, 2, {0, 2, 4}},
      {5, 0, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<PyValue> got = sp::int_range_list(c.start, c.stop, c.step);
    expect_exact(doubles(L(got)), c.want, std::to_string(c.start));
  }
}

TEST(TransformHelpers, WorkLimitStopsTheTransform) {
  qv::WorkBudget& budget = qv::work_budget();
  const uint64_t saved = budget.limit;
  // The count keeps running across tests, so the limit is set relative to it: ten more steps, too
  // few for eight samples.
  budget.limit = budget.count + 10;
  budget.limit_reached = false;
  PyResult<PyValue> r = sp::dft_transform(Floats({1, 2, 3, 4, 5, 6, 7, 8}), I(-1));
  // The limit is restored and the flag copied and cleared before the checks, so that even a
  // failing check leaves later tests an unrestricted budget.
  budget.limit = saved;
  const bool reached = budget.limit_reached;
  budget.limit_reached = false;
  EXPECT_EQ(failure(r), "Unsupported: work limit");
  EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace transform_helpers_test
