// Order estimation, Butterworth magnitude and design, FIR window design,
// notch and bilinear low-pass: the documented values, the edges, every
// refusal, and the inputs the formulas cannot compute refused with a
// sentence.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "procedures/filter_private.h"
#include "procedures/filter_support.h"

namespace filter_design_test {
namespace {

using namespace filter_test;

const double kInf = std::numeric_limits<double>::infinity();
std::string V(const std::string& m) { return "Value: " + m; }

// The notch's two bandwidth sentences.
const char* const kNotchTooWide =
    "the notch bandwidth f0/Q must lie below fs/2, since no notch of this design is that wide: at fs/2 or "
    "more its formula puts a pole on or outside the unit circle, or gives a narrower notch than asked";
const char* const kNotchTooNear =
    "the notch bandwidth f0/Q must lie further below fs/2, since at these values rounding puts a pole "
    "outside the unit circle";

struct OrderCase {
  const char* what;
  sp::ProcBody body;
  std::vector<PyValue> args;
  int64_t order;
  const char* type;
};

TEST(FilterOrder, OrdersAndTypes) {
  const std::vector<OrderCase> cases = {
      {"butterworth analog", sp::proc_butterworth_order_analog, {F(1000), F(2000), I(1), I(40)}, 8,
       "lowpass"},
      {"chebyshev analog", sp::proc_chebyshev1_order_analog, {F(1000), F(2000), I(1), I(40)}, 5,
       "lowpass"},
      {"butterworth digital", sp::proc_butterworth_order_digital,
       {F(1000), F(2000), F(10000), I(1), I(40)}, 7, "lowpass"},
      {"swapped analog", sp::proc_butterworth_order_analog, {F(2000), F(1000), I(1), I(40)}, 8,
       "highpass"},
      {"swapped chebyshev", sp::proc_chebyshev1_order_analog, {F(2000), F(1000), I(1), I(40)}, 5,
       "highpass"},
      {"swapped digital", sp::proc_butterworth_order_digital, {F(2000), F(1000), F(10000), I(1), I(40)},
       7, "highpass"},
      // n is exactly 2.0 here: the ceiling keeps it.
      {"whole n", sp::proc_butterworth_order_analog,
       {F(1000), F(10000), F(3.0102999566398116), F(40.00043427276862)}, 2, "lowpass"},
      // An edge just below fs/2 has a very large tangent.
      {"edge just below fs/2", sp::proc_butterworth_order_digital,
       {F(1000), F(std::nextafter(5000.0, 0.0)), F(10000), I(1), I(40)}, 1, "lowpass"},
  };
  for (const OrderCase& c : cases) {
    PyResult<PyValue> r = call(c.body, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"order", "type"}));
    const PyValue order = get(r.value(), "order");
    ASSERT_TRUE(order.is(PyKind::Int)) << c.what;
    EXPECT_EQ(order.as_int(), c.order) << c.what;
    EXPECT_EQ(get(r.value(), "type").str(), c.type) << c.what;
  }
}

struct Refusal {
  const char* what;
  sp::ProcBody body;
  std::vector<PyValue> args;
  std::string failure;
};

TEST(FilterOrder, RefusalsVerbatim) {
  const std::string pos = " must be a positive finite number";
  const double next = std::nextafter(1000.0, 2000.0);
  const std::vector<Refusal> cases = {
      {"fp", sp::proc_butterworth_order_analog, {F(0), F(2000), I(1), I(40)},
       V("passband edge frequency" + pos)},
      {"fp bool", sp::proc_chebyshev1_order_analog, {B(true), F(2000), I(1), I(40)},
       V("passband edge frequency" + pos)},
      {"fstop", sp::proc_butterworth_order_analog, {F(1000), F(kInf), I(1), I(40)},
       V("stopband edge frequency" + pos)},
      {"Rp", sp::proc_butterworth_order_analog, {F(1000), F(2000), I(0), I(40)},
       V("maximum passband attenuation (dB)" + pos)},
      {"As", sp::proc_butterworth_order_digital, {F(1000), F(2000), F(8000), I(1), I(-40)},
       V("minimum stopband attenuation (dB)" + pos)},
      {"equal edges first", sp::proc_butterworth_order_analog, {F(1000), F(1000), I(40), I(1)},
       V("the passband and stopband edges must differ")},
      {"equal attenuations", sp::proc_chebyshev1_order_analog, {F(1000), F(2000), I(3), F(3.0)},
       V("the stopband attenuation must exceed the passband attenuation")},
      {"fs", sp::proc_butterworth_order_digital, {F(1000), F(2000), F(0), I(1), I(40)},
       V("sampling rate" + pos)},
      {"spec before fs", sp::proc_butterworth_order_digital, {F(1000), F(1000), F(0), I(1), I(40)},
       V("the passband and stopband edges must differ")},
      {"edge at fs/2", sp::proc_butterworth_order_digital, {F(1000), F(5000), F(10000), I(1), I(40)},
       V("both edge frequencies must lie below fs/2")},
      {"magnitude order 31", sp::proc_butterworth_magnitude, {I(31), F(1000), F(2000)},
       V("order must be at most 30")},
      {"magnitude order 0", sp::proc_butterworth_magnitude, {I(0), F(1000), F(2000)},
       V("order must be at least 1")},
      {"magnitude order 2.5", sp::proc_butterworth_magnitude, {F(2.5), F(1000), F(2000)},
       V("order must be a whole number")},
      {"magnitude fc", sp::proc_butterworth_magnitude, {I(2), F(-1), F(2000)},
       V("cutoff frequency" + pos)},
      {"magnitude f", sp::proc_butterworth_magnitude, {I(2), F(1000), F(-1)},
       V("frequency must be a finite number >= 0")},
      // Inputs the formulas cannot compute: a sentence, not an internal error.
      {"As beyond the float range", sp::proc_butterworth_order_analog, {F(1000), F(2000), I(1), I(4000)},
       V("the minimum stopband attenuation (dB) is too large to estimate an order")},
      {"edges one step apart (tangents equal)", sp::proc_butterworth_order_digital,
       {F(1000), F(next), F(10000), I(1), I(40)},
       V("the passband and stopband edges are too close together to estimate an order")},
  };
  for (const Refusal& c : cases) EXPECT_EQ(failure(call(c.body, c.args)), c.failure) << c.what;
}

// Quotients and powers beyond the doubles, and passband attenuations whose
// excess falls below them, are taken through their logarithms: the order
// and the attenuation are ordinary numbers (orders and levels from mpmath
// at 800 digits).
TEST(FilterOrder, QuotientsBeyondTheDoublesGiveTheirOrders) {
  const std::vector<OrderCase> cases = {
      // n = 524.26
      {"q beyond the doubles", sp::proc_butterworth_order_analog, {F(1000), F(2000), F(1e-15), I(3000)},
       525, "lowpass"},
      // n = 287.22 and 544.70: 10^(Rp/10) - 1 is below the doubles.
      {"Rp whose tenth underflows", sp::proc_chebyshev1_order_analog, {F(1000), F(2000), F(5e-324), I(40)},
       288, "lowpass"},
      {"Rp whose tenth underflows", sp::proc_butterworth_order_analog, {F(1000), F(2000), F(5e-324), I(40)},
       545, "lowpass"},
  };
  for (const OrderCase& c : cases) {
    PyResult<PyValue> r = call(c.body, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    const PyValue order = get(r.value(), "order");
    ASSERT_TRUE(order.is(PyKind::Int)) << c.what;
    EXPECT_EQ(order.as_int(), c.order) << c.what;
  }
}

TEST(FilterMagnitude, AttenuationBeyondTheDoubles) {
  struct Case {
    std::vector<PyValue> args;
    double magnitude, attenuation;
  };
  const std::vector<Case> cases = {
      // 1e-330 is below the smallest subnormal.
      {{I(30), F(1), F(1e11)}, 0.0, 6600.0},
      {{I(1), F(1), F(1e160)}, 1e-160, 3200.0},
      {{I(1), F(1e-300), F(1e300)}, 0.0, 12000.0},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = call(sp::proc_butterworth_magnitude, c.args);
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_EQ(get(r.value(), "magnitude").as_float(), c.magnitude);
    EXPECT_NEAR(get(r.value(), "attenuation_db").as_float(), c.attenuation, 1e-9 * c.attenuation);
  }
}

TEST(FilterOrder, EdgesOneStepApartStillGiveAnOrderWhenTheRatioExceedsOne) {
  // fstop / fp is 1 + 2^-52 here; the order is huge but finite.
  const double next = std::nextafter(1000.0, 2000.0);
  for (sp::ProcBody body : {sp::proc_butterworth_order_analog, sp::proc_chebyshev1_order_analog}) {
    PyResult<PyValue> r = call(body, {F(1000), F(next), I(1), I(40)});
    ASSERT_TRUE(r.ok()) << failure(r);
    const PyValue order = get(r.value(), "order");
    EXPECT_TRUE(order.is(PyKind::Int) && order.as_int() > 1000);
  }
}

TEST(FilterMagnitude, ValuesBitForBit) {
  struct Case {
    std::vector<PyValue> args;
    double magnitude, attenuation;
  };
  const std::vector<Case> cases = {
      {{I(4), F(1000), F(2000)}, 0.06237828615518053, 24.099331233312945},
      {{I(3), F(10000), F(30000)}, 0.037011660509880265, 28.633228601204557},
      {{I(7), F(1000), F(0)}, 1.0, 0.0},
      {{F(4.0), F(1000), F(1000)}, 0.7071067811865475, 3.0102999566398116},
      {{I(30), F(1000), F(1000)}, 0.7071067811865475, 3.0102999566398116},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = call(sp::proc_butterworth_magnitude, c.args);
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"magnitude", "attenuation_db"}));
    expect_float(get(r.value(), "magnitude"), c.magnitude, "magnitude");
    expect_float(get(r.value(), "attenuation_db"), c.attenuation, "attenuation_db");
  }
}

struct DesignCase {
  const char* what;
  std::vector<PyValue> args;
  std::vector<double> b, a;
};

TEST(FilterButterworthDesign, CoefficientsBitForBit) {
  const std::vector<DesignCase> cases = {
      {"N 2 lowpass", {I(2), F(1000), F(8000), S("lowpass")},
       {0.0976310729378, 0.195262145876, 0.0976310729378}, {1.0, -0.942809041582, 0.333333333333}},
      {"N 3 highpass", {I(3), F(500), F(8000), S("highpass")},
       {0.673479047714, -2.02043714314, 2.02043714314, -0.673479047714},
       {1.0, -2.21916861831, 1.71511783003, -0.453545933366}},
      {"N 1 lowpass", {I(1), F(1000), F(8000), S("lowpass")}, {0.292893218813, 0.292893218813},
       {1.0, -0.414213562373}},
      {"N 1 highpass", {I(1), F(1000), F(8000), S("highpass")}, {0.707106781187, -0.707106781187},
       {1.0, -0.414213562373}},
  };
  for (const DesignCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_butterworth_design, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"b", "a"}));
    expect_exact(doubles(get(r.value(), "b")), c.b, c.what);
    expect_exact(doubles(get(r.value(), "a")), c.a, c.what);
  }
}

TEST(FilterButterworthDesign, OrderEightIsSymmetricBinomialTimesGain) {
  PyResult<PyValue> r = call(sp::proc_butterworth_design, {I(8), F(1000), F(8000), S("lowpass")});
  ASSERT_TRUE(r.ok()) << failure(r);
  const std::vector<double> b = doubles(get(r.value(), "b"));
  const std::vector<double> a = doubles(get(r.value(), "a"));
  ASSERT_EQ(b.size(), 9u);
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(b[0], 0.000107911284731);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], -3.98378427317);
  const double binomial[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(b[i], b[8 - i]) << i;
    expect_near_rel(b[i], b[0] * binomial[i], 1e-11, "binomial row");
  }
  // High-pass numerators alternate in sign.
  PyResult<PyValue> hp = call(sp::proc_butterworth_design, {I(5), F(700), F(8000), S("highpass")});
  ASSERT_TRUE(hp.ok()) << failure(hp);
  const std::vector<double> bh = doubles(get(hp.value(), "b"));
  for (size_t i = 1; i < bh.size(); ++i) EXPECT_LT(bh[i] * bh[i - 1], 0.0) << i;
}

TEST(FilterButterworthDesign, RefusalsVerbatim) {
  const std::vector<Refusal> cases = {
      {"order 9", sp::proc_butterworth_design, {I(9), F(1000), F(8000), S("lowpass")},
       V("order must be at most 8")},
      {"order 0", sp::proc_butterworth_design, {I(0), F(1000), F(8000), S("lowpass")},
       V("order must be at least 1")},
      {"order bool", sp::proc_butterworth_design, {B(true), F(1000), F(8000), S("lowpass")},
       V("order must be a whole number")},
      {"fc", sp::proc_butterworth_design, {I(2), F(0), F(8000), S("lowpass")},
       V("cutoff frequency must be a positive finite number")},
      {"fs", sp::proc_butterworth_design, {I(2), F(1000), F(kInf), S("lowpass")},
       V("sampling rate must be a positive finite number")},
      {"btype", sp::proc_butterworth_design, {I(2), F(1000), F(8000), S("bandpass")},
       V("btype must be lowpass or highpass")},
      {"btype not a str", sp::proc_butterworth_design, {I(2), F(1000), F(8000), I(1)},
       V("btype must be lowpass or highpass")},
      {"fc at fs/2", sp::proc_butterworth_design, {I(2), F(4000), F(8000), S("lowpass")},
       V("the cutoff must lie below fs/2")},
      {"fc above fs/2", sp::proc_butterworth_design, {I(2), F(5000), F(8000), S("highpass")},
       V("the cutoff must lie below fs/2")},
  };
  for (const Refusal& c : cases) EXPECT_EQ(failure(call(c.body, c.args)), c.failure) << c.what;
  PyResult<PyValue> edge =
      call(sp::proc_butterworth_design, {I(2), F(std::nextafter(4000.0, 0.0)), F(8000), S("lowpass")});
  EXPECT_TRUE(edge.ok()) << failure(edge);
}

TEST(FilterButterworthDesign, RoundingAndExpansionHelpers) {
  const std::vector<std::pair<double, double>> rounding = {
      {1e-16, 0.0}, {-3e-16, 0.0}, {0.09763107293781749, 0.0976310729378},
      {123456789.0123, 123456789.012}, {-1e-300, 0.0}, {-2.5e-7, -2.5e-7}};
  for (const auto& [x, want] : rounding) {
    PyResult<PyValue> r = sp::filters::round_sig12(F(x));
    ASSERT_TRUE(r.ok());
    expect_float(r.value(), want, "round_sig12");
  }
  PyResult<PyValue> p = sp::filters::poly_from_roots(L({F(-1), F(-1)}));
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.value().seq().items.size(), 3u);
  const double want[3] = {1, 2, 1};
  for (size_t i = 0; i < 3; ++i) {
    const PyValue& c = p.value().seq().items[i];
    ASSERT_TRUE(c.is(PyKind::Complex));
    EXPECT_EQ(c.re(), want[i]);
    EXPECT_EQ(c.im(), 0.0);
  }
  PyResult<PyValue> none = sp::filters::poly_from_roots(L({}));
  ASSERT_TRUE(none.ok());
  ASSERT_EQ(none.value().seq().items.size(), 1u);
  EXPECT_TRUE(none.value().seq().items[0].is(PyKind::Complex));
  EXPECT_EQ(none.value().seq().items[0].re(), 1.0);
}

TEST(FilterFirDesign, TapsBitForBit) {
  struct Case {
    const char* what;
    std::vector<PyValue> args;
    std::vector<double> h;
  };
  const std::vector<Case> cases = {
      {"5 hamming", {I(5), F(1000), F(8000), S("hamming")},
       {0.024553834015, 0.234389464238, 0.482113403494, 0.234389464238, 0.024553834015}},
      {"6 hamming", {I(6), F(1000), F(8000), S("hamming")},
       {0.0151963734917, 0.125956465856, 0.358847160652, 0.358847160652, 0.125956465856,
        0.0151963734917}},
      {"1 tap, window not consulted", {I(1), F(1000), F(8000), S("no such window")}, {1.0}},
      {"4 rectangular", {I(4), F(1000), F(8000), S("rectangular")},
       {0.222951453111, 0.277048546889, 0.277048546889, 0.222951453111}},
      {"3 hann", {I(3), F(1000), F(8000), S("hann")}, {0.0, 1.0, 0.0}},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = call(sp::proc_fir_window_design, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    EXPECT_EQ(keys_of(r.value()), std::vector<std::string>{"h"});
    expect_exact(doubles(get(r.value(), "h")), c.h, c.what);
  }
}

TEST(FilterSmallDesigns, RefusalsVerbatim) {
  const std::string pos = " must be a positive finite number";
  const std::string wide = kNotchTooWide;
  const std::string near = kNotchTooNear;
  const std::vector<Refusal> cases = {
      {"taps 0", sp::proc_fir_window_design, {I(0), F(1000), F(8000), S("hann")},
       V("number of taps must be at least 1")},
      {"taps 10002", sp::proc_fir_window_design, {I(10002), F(1000), F(8000), S("hann")},
       V("number of taps must be at most 10001")},
      {"taps 4.5", sp::proc_fir_window_design, {F(4.5), F(1000), F(8000), S("hann")},
       V("number of taps must be a whole number")},
      {"fir fc", sp::proc_fir_window_design, {I(5), F(0), F(8000), S("hann")}, V("cutoff frequency" + pos)},
      {"fir fs", sp::proc_fir_window_design, {I(5), F(1000), F(-8000), S("hann")}, V("sampling rate" + pos)},
      {"fir fc at fs/2", sp::proc_fir_window_design, {I(5), F(4000), F(8000), S("hann")},
       V("the cutoff must lie below fs/2")},
      {"fir window", sp::proc_fir_window_design, {I(5), F(1000), F(8000), S("kaiser")},
       V("window must be one of rectangular, hann, hamming, blackman")},
      // Both symmetric hann values of two taps are zero.
      {"2 hann taps", sp::proc_fir_window_design, {I(2), F(1000), F(8000), S("hann")},
       V("the windowed taps sum to 0, so they cannot be scaled to a DC gain of 1: use more taps or "
         "another window")},
      {"notch f0", sp::proc_notch_filter_design, {F(0), I(30), F(1000)}, V("notch frequency" + pos)},
      {"notch Q", sp::proc_notch_filter_design, {F(60), F(-30), F(1000)}, V("quality factor" + pos)},
      {"notch fs", sp::proc_notch_filter_design, {F(60), I(30), B(true)}, V("sampling rate" + pos)},
      {"notch above fs/2", sp::proc_notch_filter_design, {F(600), I(30), F(1000)},
       V("the notch frequency must lie below fs/2")},
      {"notch at fs/2", sp::proc_notch_filter_design, {F(500), I(30), F(1000)},
       V("the notch frequency must lie below fs/2")},
      // A bandwidth f0/Q at fs/2 or past it: poles on the circle (1 kHz, Q
      // 0.25), outside it (8.6 kHz, Q 0.7 at 22.1 kHz: 1.373 and -1.042), a
      // tangent of 3 pi/4 that makes 1 + beta all but 0 (3 kHz, Q 0.5), and
      // past pi a tangent positive again (1 kHz, Q 0.1: the notch of another
      // width, with poles inside).
      {"notch 8.6 kHz Q 0.7", sp::proc_notch_filter_design, {F(8600), F(0.7), F(22100)}, V(wide)},
      {"notch 2.5 kHz Q 0.5", sp::proc_notch_filter_design, {F(2500), F(0.5), F(8000)}, V(wide)},
      {"notch 3 kHz Q 0.7", sp::proc_notch_filter_design, {F(3000), F(0.7), F(8000)}, V(wide)},
      {"notch 3 kHz Q 0.5", sp::proc_notch_filter_design, {F(3000), F(0.5), F(8000)}, V(wide)},
      {"notch 1 kHz Q 0.25", sp::proc_notch_filter_design, {F(1000), F(0.25), F(8000)}, V(wide)},
      {"notch 1 kHz Q 0.1", sp::proc_notch_filter_design, {F(1000), F(0.1), F(8000)}, V(wide)},
      // f0/Q a few units below fs/2, where the computed half bandwidth passes
      // pi/2 or the rounded coefficients put a pole just outside the circle.
      {"notch Q one unit above 1/24000", sp::proc_notch_filter_design,
       {F(1), F(std::nextafter(1.0 / 24000, 1.0)), F(48000)}, V(near)},
      {"notch f0 near fs/2", sp::proc_notch_filter_design,
       {F(3999.9992), F(0.9999998000000001), F(8000)}, V(near)},
      // f0/Q well below fs/2, f0 within a few roundings of fs/2: the rounding
      // of f0's cosine puts the pole out, and the message says so.
      {"notch f0 a rounding from fs/2", sp::proc_notch_filter_design,
       {F(3999.999999800827), F(1.2574055984857473), F(8000)},
       V("the notch frequency must lie further from 0 and from fs/2, since at these values rounding puts a pole "
         "outside the unit circle")},
      {"bilinear fc", sp::proc_bilinear_rc_lowpass, {F(0), F(8000)}, V("cutoff frequency" + pos)},
      {"bilinear fs", sp::proc_bilinear_rc_lowpass, {F(1000), F(kInf)}, V("sampling rate" + pos)},
  };
  for (const Refusal& c : cases) EXPECT_EQ(failure(call(c.body, c.args)), c.failure) << c.what;
}

// The notch's bandwidth edge, f0/Q = fs/2, is judged on the values as
// written (the shortest decimal that gives each double back): a notch typed
// at the edge is refused with the bandwidth sentence whether its decimals
// were stored above (0.2, 0.4, 0.05, 0.1) or exactly (0.5), and also where
// the frequencies came through the unit reader's kHz factor, whose products
// are not the doubles nearest their decimals (3.6409 kHz is
// 3640.8999999999996 Hz). Designs below the edge as written keep the
// rounding sentence where rounding puts a pole outside, and are designed
// otherwise, however near the edge.
TEST(FilterSmallDesigns, NotchEdgeJudgedOnTheValuesAsWritten) {
  const std::string wide = kNotchTooWide;
  const std::string near = kNotchTooNear;
  const double khz = 1000.0;
  static_assert(3.6409 * 1000.0 != 3640.9 && 9.3835395 * 1000.0 != 9383.5395);
  struct Case {
    const char* what;
    double f0, q, fs;
    std::string failure;  // empty: designed
  };
  const std::vector<Case> cases = {
      {"50 Hz, Q 0.2, 500 Hz", 50, 0.2, 500, V(wide)},
      {"2 kHz, Q 0.4, 10 kHz", 2 * khz, 0.4, 10 * khz, V(wide)},
      {"4.41 kHz, Q 0.2, 44.1 kHz", 4.41 * khz, 0.2, 44.1 * khz, V(wide)},
      {"4.8 kHz, Q 0.2, 48 kHz", 4.8 * khz, 0.2, 48 * khz, V(wide)},
      {"120 Hz, Q 0.2, 1.2 kHz", 120, 0.2, 1.2 * khz, V(wide)},
      {"2.5 Hz, Q 0.05, 100 Hz", 2.5, 0.05, 100, V(wide)},
      {"2.4 kHz, Q 0.1, 48 kHz", 2.4 * khz, 0.1, 48 * khz, V(wide)},
      {"250 Hz, Q 0.5, 1 kHz", 250, 0.5, 1 * khz, V(wide)},
      {"3.6409 kHz, Q 0.92, 7.915 kHz", 3.6409 * khz, 0.92, 7.915 * khz, V(wide)},
      {"9.3835395 kHz, Q 0.513, 36.583 kHz", 9.3835395 * khz, 0.513, 36.583 * khz, V(wide)},
      // Below the edge as written, by a unit of Q's last place: rounding
      // puts a pole outside.
      {"2.5 Hz, Q 0.05000000000000001, 100 Hz", 2.5, std::nextafter(0.05, 1.0), 100, V(near)},
      // Below it by a unit of f0's last typed digit, or of Q's last place
      // where the poles stay inside: designed.
      {"49.9999 Hz, Q 0.2, 500 Hz", 49.9999, 0.2, 500, ""},
      {"2.4999 Hz, Q 0.05, 100 Hz", 2.4999, 0.05, 100, ""},
      {"3.6408 kHz, Q 0.92, 7.915 kHz", 3.6408 * khz, 0.92, 7.915 * khz, ""},
      {"50 Hz, Q 0.20000000000000004, 500 Hz", 50, std::nextafter(0.2, 1.0), 500, ""},
      {"14 kHz, Q 1, 44.1 kHz", 14 * khz, 1, 44.1 * khz, ""},
      {"240 Hz, Q 0.7, 1 kHz", 240, 0.7, 1 * khz, ""},
      {"150 Hz, Q 0.707, 500 Hz", 150, 0.707, 500, ""},
      {"60 Hz, Q 30, 1 kHz", 60, 30, 1 * khz, ""},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = call(sp::proc_notch_filter_design, {F(c.f0), F(c.q), F(c.fs)});
    if (!c.failure.empty()) {
      EXPECT_EQ(failure(r), c.failure) << c.what;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    const std::vector<double> a = doubles(get(r.value(), "a"));
    ASSERT_EQ(a.size(), 3u) << c.what;
    // Both poles inside the unit circle, exactly on the rounded values.
    EXPECT_LT(std::fabs(a[2]), 1.0) << c.what;
    EXPECT_LT(std::fabs(a[1]), 1.0 + a[2]) << c.what;
  }
}

// What the poles of an accepted notch are, by the sign of a1^2 - 4 a2 on
// the rounded coefficients, as the explanation tells them apart; and the
// designs kept at the edges: a bandwidth one unit below fs/2 whose poles
// stay inside, a notch so narrow or so near 0 Hz that a pole rounds onto
// the circle, onto a zero of b.
TEST(FilterSmallDesigns, NotchPolesAndKeptEdges) {
  struct Case {
    const char* what;
    std::vector<PyValue> args;
    const char* poles;
    std::vector<double> a;  // empty: not looked at
  };
  const std::vector<Case> cases = {
      {"60 Hz, Q 30", {F(60), I(30), F(1000)}, "complex", {}},
      // beta = tan(pi/8) = 0.414 and sin(pi/4) = 0.707: still complex.
      {"1 kHz, Q 1", {F(1000), I(1), F(8000)}, "complex", {}},
      // beta = 1: poles at 0 and cos(pi/4).
      {"1 kHz, Q 0.5", {F(1000), F(0.5), F(8000)}, "real", {1.0, -0.7071067811865476, 0.0}},
      // A narrow notch close to fs/2 has real poles too.
      {"3999 Hz, Q 1000", {F(3999), I(1000), F(8000)}, "real", {}},
      {"1 kHz, Q one unit above 0.25", {F(1000), F(std::nextafter(0.25, 1.0)), F(8000)}, "real",
       {1.0, -7.14632589097059e-16, -0.999999999999999}},
      // g rounds to 1: b equals a, the poles on the circle at the zeros.
      {"Q 1e17", {F(60), F(1e17), F(1000)}, "complex", {}},
      // cos(w0) rounds to 1 and g to 1: a double pole at 1, on the double
      // zero there.
      {"f0 1e-170 Hz", {F(1e-170), I(30), F(1000)}, "double", {1.0, -2.0, 1.0}},
      // w0 = 0 in the doubles: a tangent of 0.
      {"f0 5e-324 Hz", {F(5e-324), I(30), F(1000)}, "double", {1.0, -2.0, 1.0}},
  };
  for (const Case& c : cases) {
    PyResult<PyValue> r = call(sp::proc_notch_filter_design, c.args);
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"b", "a"})) << c.what;
    const std::vector<double> a = doubles(get(r.value(), "a"));
    ASSERT_EQ(a.size(), 3u) << c.what;
    EXPECT_EQ(quadratic_root_kind(a[1], a[2]), c.poles) << c.what;
    if (!c.a.empty()) expect_exact(a, c.a, c.what);
  }
}

TEST(FilterSmallDesigns, NotchAndBilinearBitForBit) {
  PyResult<PyValue> notch = call(sp::proc_notch_filter_design, {F(60), I(30), F(1000)});
  ASSERT_TRUE(notch.ok()) << failure(notch);
  EXPECT_EQ(keys_of(notch.value()), (std::vector<std::string>{"b", "a"}));
  const std::vector<double> b = doubles(get(notch.value(), "b"));
  const std::vector<double> a = doubles(get(notch.value(), "a"));
  expect_exact(b, {0.9937559649536571, -1.8479418578501994, 0.9937559649536571}, "notch b");
  expect_exact(a, {1.0, -1.8479418578501994, 0.9875119299073143}, "notch a");
  EXPECT_EQ(bits(b[1]), bits(a[1]));

  PyResult<PyValue> rc = call(sp::proc_bilinear_rc_lowpass, {F(1000), F(8000)});
  ASSERT_TRUE(rc.ok()) << failure(rc);
  EXPECT_EQ(keys_of(rc.value()), (std::vector<std::string>{"b0", "b1", "a1"}));
  expect_float(get(rc.value(), "b0"), 0.2819698001234662, "b0");
  expect_float(get(rc.value(), "b1"), 0.2819698001234662, "b1");
  expect_float(get(rc.value(), "a1"), -0.4360603997530677, "a1");
  // wc equals K: a1 is 0.0; any cutoff is accepted, also above fs/2.
  PyResult<PyValue> flat = call(sp::proc_bilinear_rc_lowpass, {F(8000 / 3.141592653589793), F(8000)});
  ASSERT_TRUE(flat.ok()) << failure(flat);
  expect_float(get(flat.value(), "a1"), 0.0, "a1");
  EXPECT_TRUE(call(sp::proc_bilinear_rc_lowpass, {F(6000), F(8000)}).ok());
}

}  // namespace
}  // namespace filter_design_test
