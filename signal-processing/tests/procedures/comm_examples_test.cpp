// Worked examples and edge values of the Fourier-series, reflection,
// modulation and error-rate bodies: exact bits where the result is pure
// arithmetic, else to the digits the documented value carries; then every
// refusal message, and the signed zeros of a matched load.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "procedures/comm_private.h"
#include "procedures/comm_support.h"

namespace comm_examples_test {
namespace {

using namespace sp_comm_test;

// Serves both as an expected output (the return loss of a matched load) and as an input to be
// refused. kNan is only ever an input.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// One call with its complete result. An output left out of the list fails the row, because check
// compares the key lists as a whole.
struct Example {
  const char* key;
  std::vector<PyValue> args;
  std::vector<Want> outputs;  // every output, in dict order
};

// Runs each row and compares its outputs. An ASSERT in this helper returns from check, so a
// refused call ends the table at that row, while a wrong value or key list is recorded and the
// next rows still run.
void check(const std::vector<Example>& examples) {
  for (const Example& ex : examples) {
    // The row number comes from the address of ex within the vector, so ex must stay a reference;
    // a copy would not lie inside the array.
    SCOPED_TRACE(std::string(ex.key) + " #" + std::to_string(&ex - examples.data()));
    PyResult<PyValue> r = run(ex.key, ex.args);
    ASSERT_TRUE(r.ok()) << failure(r);
    std::vector<std::string> want_keys;
    for (const Want& w : ex.outputs) want_keys.emplace_back(w.key);
    // Comparing the ordered names catches missing, extra and reordered outputs, which the value
    // loop below would not notice on its own.
    EXPECT_EQ(keys_of(r.value()), want_keys);
    for (const Want& w : ex.outputs) EXPECT_TRUE(matches(num(r.value(), w.key), w));
  }
}

constexpr double k12 = 1e-12;  // values through sin, atan or log10
// A number rounded to ten significant digits is off by at most 5 units in the eleventh, a relative
// error of at most 5e-10. Tightening this limit would reject correct results because the written
// value is short.
constexpr double k10 = 5e-10;  // values documented to ten digits

// The harmonic rows follow 4A/(n pi) for the square, 8A/(n pi)^2 for the triangle and 2A/(n pi)
// for the sawtooth. With A = 2 and n = 3 the square gives 8/(3 pi) = 0.8488, relative to the
// fundamental 1/3, and an rms of 0.8488/sqrt(2) = 0.6002. Even harmonics of the square and the
// triangle must be exactly 0, not a small residue; n = 1000 is also the largest number accepted.
TEST(ProceduresCommExamples, FourierSeriesAndPulseSpectra) {
  // The rectangular pulse is A tau sinc(f tau): 2 * 0.001 * sin(pi/4)/(pi/4) = 0.0018006 at 250
  // Hz. At the first null, 1/tau = 1000 Hz, the expected 7.8e-20 is what sin of the rounded pi
  // leaves, not 0. A negative amplitude changes the sign of X but not of the magnitude. The
  // exponential pulse at 2 pi f tau = 1 has equal real and imaginary sizes and a phase of -pi/4.
  // The distortion row is sqrt(0.25 + 0.09 + 0.01)/10 = 0.05916, and no harmonics at all give -inf
  // dB.
  check({
      {"fourier_series_harmonic", {S("square"), F(2), I(3)},
       {{"amplitude", 0.8488263631567752}, {"relative", 0.3333333333333333}, {"rms", 0.6002108774380707}}},
      {"fourier_series_harmonic", {S("square"), F(2), I(1000)},
       {{"amplitude", 0.0}, {"relative", 0.0}, {"rms", 0.0}}},
      {"fourier_series_harmonic", {S("triangle"), F(2), I(2)},
       {{"amplitude", 0.0}, {"relative", 0.0}, {"rms", 0.0}}},
      {"fourier_series_harmonic", {S("triangle"), F(2), I(3)},
       {{"amplitude", 0.18012654869748937}, {"relative", 0.1111111111111111}, {"rms", 0.1273687040557236}}},
      {"fourier_series_harmonic", {S("triangle"), F(2), I(1)},
       {{"amplitude", 1.6211389382774044}, {"relative", 1.0}, {"rms", 1.6211389382774044 / 1.4142135623730951}}},
      {"fourier_series_harmonic", {S("sawtooth"), F(2), I(2)},
       {{"amplitude", 0.6366197723675814}, {"relative", 0.5}, {"rms", 0.45015815807855303}}},
      {"fourier_series_harmonic", {S("sawtooth"), F(2), I(1000)},
       {{"amplitude", 0.0012732395447351628}, {"relative", 0.001}, {"rms", 0.0012732395447351628 / 1.4142135623730951}}},
      // n arrives as an Int; a whole Float is accepted the same way.
      {"fourier_series_harmonic", {S("square"), F(2), F(3.0)},
       {{"amplitude", 0.8488263631567752}, {"relative", 0.3333333333333333}, {"rms", 0.6002108774380707}}},
      {"rect_pulse_spectrum", {F(2), F(0.001), F(250)},
       {{"X", 0.0018006326323142122, k12}, {"magnitude", 0.0018006326323142122, k12}, {"first_null", 1000.0}}},
      {"rect_pulse_spectrum", {F(2), F(0.001), F(0)},
       {{"X", 0.002}, {"magnitude", 0.002}, {"first_null", 1000.0}}},
      {"rect_pulse_spectrum", {F(2), F(0.001), F(1000)},
       {{"X", 7.796343665038751e-20, 1e-9}, {"magnitude", 7.796343665038751e-20, 1e-9}, {"first_null", 1000.0}}},
      {"rect_pulse_spectrum", {F(-2), F(0.001), F(250)},
       {{"X", -0.0018006326323142122, k12}, {"magnitude", 0.0018006326323142122, k12}, {"first_null", 1000.0}}},
      // f tau underflows to 0: the sinc is 1.
      {"rect_pulse_spectrum", {F(1), F(1e-200), F(1e-200)},
       {{"X", 1e-200}, {"magnitude", 1e-200}, {"first_null", 1e200}}},
      {"exponential_pulse_spectrum", {F(1), F(0.001), F(159.155)},
       {{"magnitude", 0.0007071066547685352},
        {"phase", -0.7853983421794999, k12},
        {"re", 0.0004999998212179483},
        {"im", -0.000499999999999968}}},
      {"exponential_pulse_spectrum", {F(1), F(0.001), F(159.15494309189535)},
       {{"magnitude", 0.0007071067811865475}, {"phase", -0.7853981633974483, k12}, {"re", 0.0005}, {"im", -0.0005}}},
      {"exponential_pulse_spectrum", {F(2), F(0.5), F(0)},
       {{"magnitude", 1.0}, {"phase", 0.0}, {"re", 1.0}, {"im", 0.0}}},
      {"thd", {LF({10, 0.5, 0.3, 0.1})},
       {{"thd", 0.05916079783099616}, {"percent", 5.916079783099616}, {"db", -24.559319556497243, k12}}},
      {"thd", {LF({1, 0})}, {{"thd", 0.0}, {"percent", 0.0}, {"db", -kInf}}},
  });
}

// For |Gamma| = 0.2 the VSWR is 1.2/0.8, which lands one step below 1.5 in doubles, so the
// expected 1.4999999999999998 must not be tidied. The return loss is -20 log10(0.2) = 13.98 dB and
// the mismatch loss -10 log10(1 - 0.04) = 0.177 dB. With |Gamma| = 0 the logarithm of 1 is +0.0,
// and the negative factor makes the mismatch loss -0.0.
TEST(ProceduresCommExamples, ReflectionAndStandingWaves) {
  // The complex rows are (ZL - Z0)/(ZL + Z0). For 75 + j25 on 50 this is (25 + j25)/(125 + j25) =
  // (3750 + j2500)/16250 = 0.2308 + j0.1538. Reversing the reactance flips only the angle and the
  // imaginary part. The 25 ohm row passes a reactance of -0.0 and still expects +180 degrees and
  // an imaginary part of +0.0: atan2 with a negative zero and a negative real part would give
  // -180.
  check({
      {"vswr_from_reflection", {F(0.2)},
       {{"vswr", 1.4999999999999998}, {"return_loss_db", 13.979400086720375, k12},
        {"mismatch_loss_db", 0.17728766960431602, k12}}},
      {"vswr_from_reflection", {F(0.37)},
       {{"vswr", 2.174603175, k10}, {"return_loss_db", 8.6359655186601, k12}, {"mismatch_loss_db", 0.6393888339001154, k12}}},
      {"vswr_from_reflection", {F(0)},
       {{"vswr", 1.0}, {"return_loss_db", kInf}, {"mismatch_loss_db", -0.0}}},
      {"reflection_from_vswr", {F(2)},
       {{"gamma", 0.3333333333333333}, {"return_loss_db", 9.54242509439325, k12},
        {"mismatch_loss_db", 0.5115252244738131, k12}}},
      {"reflection_from_vswr", {F(3)},
       {{"gamma", 0.5}, {"return_loss_db", 6.020599913, k10}, {"mismatch_loss_db", 1.249387366, k10}}},
      {"reflection_from_vswr", {F(1)},
       {{"gamma", 0.0}, {"return_loss_db", kInf}, {"mismatch_loss_db", -0.0}}},
      {"reflection_coefficient", {F(75), F(50), F(25)},
       {{"gamma_mag", 0.2773500981126146},
        {"gamma_angle_deg", 33.690067525979785, k12},
        {"gamma_re", 0.23076923076923078},
        {"gamma_im", 0.15384615384615385},
        {"vswr", 1.7675918792439984},
        {"return_loss_db", 11.139433523068368, k12},
        {"mismatch_loss_db", 0.34762106259211917, k12}}},
      {"reflection_coefficient", {F(75), F(50), F(-25)},
       {{"gamma_mag", 0.2773500981126146},
        {"gamma_angle_deg", -33.690067525979785, k12},
        {"gamma_re", 0.23076923076923078},
        {"gamma_im", -0.15384615384615385},
        {"vswr", 1.7675918792439984},
        {"return_loss_db", 11.139433523068368, k12},
        {"mismatch_loss_db", 0.34762106259211917, k12}}},
      {"reflection_coefficient", {F(100), F(50), F(0.0)},
       {{"gamma_mag", 0.3333333333333333},
        {"gamma_angle_deg", 0.0},
        {"gamma_re", 0.3333333333333333},
        {"gamma_im", 0.0},
        {"vswr", 1.9999999999999998},
        {"return_loss_db", 9.54242509439325, k12},
        {"mismatch_loss_db", 0.5115252244738131, k12}}},
      // A matched load: every part +0.0, return loss +inf, mismatch -0.0.
      {"reflection_coefficient", {F(50), F(50), F(0.0)},
       {{"gamma_mag", 0.0},
        {"gamma_angle_deg", 0.0},
        {"gamma_re", 0.0},
        {"gamma_im", 0.0},
        {"vswr", 1.0},
        {"return_loss_db", kInf},
        {"mismatch_loss_db", -0.0}}},
      {"reflection_coefficient", {F(25), F(50), F(-0.0)},
       {{"gamma_mag", 0.3333333333333333},
        {"gamma_angle_deg", 180.0},
        {"gamma_re", -0.3333333333333333},
        {"gamma_im", 0.0},
        {"vswr", 1.9999999999999998},
        {"return_loss_db", 9.54242509439325, k12},
        {"mismatch_loss_db", 0.5115252244738131, k12}}},
  });
}

// At a quarter wavelength the line inverts the load: 50^2/100 = 25, and for 100 + j50 it is
// 2500/(100 + j50) = 20 - j10. At an eighth the tangent is 1, so the input is 50 (100 + j50)/(50 +
// j100) = 40 - j30, with magnitude 50. A load equal to Z0 gives 50 at whatever length, exactly.
TEST(ProceduresCommExamples, InputImpedanceOfATerminatedLine) {
  // Xin is 0.0 without a tolerance at 0, 0.25 and 0.5 wavelengths, so a residue from the sine or
  // cosine of a rounded angle fails the row. 1e15 + 0.25 is still exact in a double, where the
  // spacing is 0.125, so that row really tests a quarter wavelength after the reduction.
  check({
      {"input_impedance", {F(100), F(50), F(0.25), F(0.0)},
       {{"Rin", 25.0, k12}, {"Xin", 0.0}, {"abs_zin", 25.0, k12}}},
      {"input_impedance", {F(100), F(50), F(0.125), F(0.0)},
       {{"Rin", 40.0, k12}, {"Xin", -30.0, k12}, {"abs_zin", 50.0, k12}}},
      {"input_impedance", {F(100), F(50), F(0.3), F(0.0)},
       {{"Rin", 26.928588541323354, k12}, {"Xin", 11.87117040723146, k12}, {"abs_zin", 29.429127878097567, k12}}},
      {"input_impedance", {F(100), F(50), F(0), F(0.0)},
       {{"Rin", 100.0, k12}, {"Xin", 0.0}, {"abs_zin", 100.0, k12}}},
      {"input_impedance", {F(100), F(50), F(0.5), F(0.0)},
       {{"Rin", 100.0, k12}, {"Xin", 0.0}, {"abs_zin", 100.0, k12}}},
      {"input_impedance", {F(50), F(50), F(0.37), F(0.0)}, {{"Rin", 50.0}, {"Xin", 0.0}, {"abs_zin", 50.0}}},
      {"input_impedance", {F(100), F(50), F(0.25), F(50)},
       {{"Rin", 20.0, k12}, {"Xin", -10.0, k12}, {"abs_zin", 22.360679774997894, k12}}},
      // A line of a whole number of half wavelengths, however long, gives
      // back the load: the length counts modulo half a wavelength.
      {"input_impedance", {F(100), F(50), F(1e308), F(0.0)},
       {{"Rin", 100.0, k12}, {"Xin", 0.0}, {"abs_zin", 100.0, k12}}},
      {"input_impedance", {F(100), F(50), F(1e15 + 0.25), F(0.0)},
       {{"Rin", 25.0, k12}, {"Xin", 0.0}, {"abs_zin", 25.0, k12}}},
  });
}

// A signal with the two lists expected from it, all three of equal length. The tolerance covers
// both outputs, except that zeros expected in hilbert are always compared exactly.
struct Envelope {
  std::vector<double> x;
  std::vector<double> envelope;
  std::vector<double> hilbert;
  double rel;  // < 0: exact bits
};

// The envelope is sqrt(x^2 + h^2) at each sample, h being the Hilbert transform. Four samples of a
// cosine, 1 0 -1 0, have the sine 0 1 0 -1 as transform and so a flat envelope of 1.
TEST(ProceduresCommExamples, AnalyticEnvelope) {
  const double r3 = 0.5773502691896258;  // 1 / sqrt(3)
  // Lengths 1 and 2 hold only the constant and the half-rate component, neither of which has a
  // quadrature part, so h is 0 and the envelope is |x|. Length 3 covers an odd count, which has no
  // half-rate component: at the second sample x is 0 and h is 1/sqrt(3), so the envelope equals h.
  const std::vector<Envelope> cases = {
      {{1, 0, -1, 0}, {1, 1, 1, 1}, {0, 1, 0, -1}, -1},
      {{3}, {3}, {0}, -1},
      {{1, 2}, {1, 2}, {0, 0}, -1},
      {{1, 0, 0}, {1, r3, r3}, {0, r3, -r3}, 1e-12},
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, -1},
      // A cosine over whole periods: envelope 1, Hilbert transform the sine.
      {{1, 0.5, -0.5, -1, -0.5, 0.5},
       {1, 1, 1, 1, 1, 1},
       {0, 0.8660254037844386, 0.8660254037844386, 0, -0.8660254037844386, -0.8660254037844386},
       1e-12},
  };
  for (const Envelope& c : cases) {
    SCOPED_TRACE("case #" + std::to_string(&c - cases.data()));
    PyResult<PyValue> r = run("analytic_envelope", {LF(c.x)});
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"envelope", "hilbert"}));
    std::vector<double> env = floats(r.value(), "envelope");
    std::vector<double> hil = floats(r.value(), "hilbert");
    // Both lengths must be settled before the loop indexes the two lists by the positions of x.
    ASSERT_EQ(env.size(), c.x.size());
    ASSERT_EQ(hil.size(), c.x.size());
    for (size_t i = 0; i < c.x.size(); ++i) {
      // Zeros are exact +0.0 in every case: the chop leaves no residue.
      double rel = (c.rel < 0 || c.hilbert[i] == 0.0) ? -1.0 : c.rel;
      // The envelope keeps the tolerance of its case for every sample; the exact comparison of
      // zeros applies to the Hilbert values alone.
      EXPECT_TRUE(matches(env[i], {"envelope", c.envelope[i], c.rel < 0 ? -1.0 : c.rel})) << i;
      EXPECT_TRUE(matches(hil[i], {"hilbert", c.hilbert[i], rel})) << i;
    }
  }
}

// The AM power is Pc (1 + m^2/2): 1000 W at m = 0.8 gives 1320 W, of which 320 W are sidebands,
// 160 W in the upper one, and the efficiency is 320/1320. From an envelope between 2 and 10, m =
// (10 - 2)/(10 + 2) = 0.667 and Ac = (10 + 2)/2 = 6. A minimum of 0 is full modulation and is
// accepted.
TEST(ProceduresCommExamples, Modulation) {
  // In the FM rows beta = 75000/15000 = 5 and Carson's bandwidth is 2 (75000 + 15000) = 180000.
  // The pair power is 2 Jn^2, for n = 1 2 * 0.3276^2 = 0.2146, but n = 0 is the carrier alone and
  // counts once: 0.1776^2 = 0.0315. The power inside Carson's band does not depend on n. For beta
  // = 0.5 it stops after the first pair: 0.9385^2 + 0.1174 = 0.9981.
  check({
      {"am_power", {F(1000), F(0.8)},
       {{"Pt", 1320.0}, {"Psb", 320.0}, {"Pusb", 160.0}, {"efficiency", 0.24242424242424246}}},
      {"am_power", {F(1000), F(1)},
       {{"Pt", 1500.0}, {"Psb", 500.0}, {"Pusb", 250.0}, {"efficiency", 1.0 / 3.0}}},
      {"am_modulation_index", {F(10), F(2)}, {{"m", 0.6666666666666666}, {"Ac", 6.0}}},
      {"am_modulation_index", {F(10), F(0)}, {{"m", 1.0}, {"Ac", 5.0}}},
      {"fm_spectrum", {F(75000), F(15000), I(1)},
       {{"carson_bandwidth", 180000.0},
        {"beta", 5.0},
        {"carrier", -0.177596771314338, k12},
        {"Jn", -0.327579137591465, k12},
        {"pair_power", 0.214616182770336, k12},
        {"power_in_carson", 0.993558899320852, k12}}},
      {"fm_spectrum", {F(75000), F(15000), I(0)},
       {{"carson_bandwidth", 180000.0},
        {"beta", 5.0},
        {"carrier", -0.177596771314338, k12},
        {"Jn", -0.177596771314338, k12},
        {"pair_power", 0.0315406131812774, k12},
        {"power_in_carson", 0.993558899320852, k12}}},
      {"fm_spectrum", {F(75000), F(15000), I(3)},
       {{"carson_bandwidth", 180000.0},
        {"beta", 5.0},
        {"carrier", -0.177596771314338, k12},
        {"Jn", 0.364831230613667, k12},
        {"pair_power", 0.266203653662165, k12},
        {"power_in_carson", 0.993558899320852, k12}}},
      {"fm_spectrum", {F(0.5), F(1), I(1)},
       {{"carson_bandwidth", 3.0},
        {"beta", 0.5},
        {"carrier", 0.938469807240813, k12},
        {"Jn", 0.2422684576748739, k12},
        {"pair_power", 0.11738801116832433, k12},
        {"power_in_carson", 0.998113590270933, k12}}},
  });
}

// Binary rows: 8 dB is a ratio of 6.31, and coherent BFSK needs twice the energy of BPSK, hence
// its larger rate. At a ratio of 2 the noncoherent rates are exp(-2)/2 = 0.0677 and exp(-1)/2 =
// 0.1839. The inputs 3.0103 and 3.010299956639812 give results about 2e-8 apart in relative terms,
// which k10 still resolves, so the two rows cannot share their expected values.
TEST(ProceduresCommExamples, ErrorRates) {
  // For QPSK the symbol rate is 2p - p^2, not 2p: with p = 0.00238829 that is 0.00477088. The
  // approximate bit rate of the M-ary bodies is the symbol rate divided by log2 M, so 8 levels
  // divide by 3, 1024 by 10, and for M = 2 both outputs are equal.
  check({
      {"bpsk_ber", {F(8)}, {{"ber", 0.000190907774076, k10}, {"ber_bfsk", 0.00600438640016, k10}}},
      {"qpsk_error_rates", {F(6)}, {{"ber", 0.00238829078093, k10}, {"ser", 0.00477087762901, k10}}},
      {"noncoherent_ber", {F(3.0103)}, {{"ber_dpsk", 0.0676676402671, k10}, {"ber_ncfsk", 0.183939718749, k10}}},
      {"noncoherent_ber", {F(3.010299956639812)},
       {{"ber_dpsk", 0.0676676416183, k10}, {"ber_ncfsk", 0.183939720586, k10}}},
      {"noncoherent_ber", {F(8)}, {{"ber_dpsk", 0.000909404448079, k10}, {"ber_ncfsk", 0.021323747889132938, k12}}},
      {"mpsk_symbol_error", {S("2"), F(4)}, {{"ser", 0.0125008180407, k10}, {"ber_approx", 0.0125008180407, k10}}},
      {"mpsk_symbol_error", {S("4"), F(4)}, {{"ser", 0.0248453656298, k10}, {"ber_approx", 0.0124226828149, k10}}},
      {"mpsk_symbol_error", {S("8"), F(10)},
       {{"ser", 0.00303418596214, k10}, {"ber_approx", 0.00101139532071, k10}}},
      // The Int 8 passes the check of the text.
      {"mpsk_symbol_error", {I(8), F(10)},
       {{"ser", 0.00303418596214, k10}, {"ber_approx", 0.00101139532071, k10}}},
      {"mqam_symbol_error", {S("16"), F(10)}, {{"ser", 0.00700429429401, k10}, {"ber_approx", 0.0017510735735, k10}}},
      {"mqam_symbol_error", {S("4"), F(10)}, {{"ser", 7.74420143782e-06, k10}, {"ber_approx", 3.87210071891e-06, k10}}},
      {"mqam_symbol_error", {S("1024"), F(10)},
       {{"ser", 0.814895811321, k10}, {"ber_approx", 0.0814895811321, k10}}},
  });
}

// -300 dB is a ratio of 1e-30, where the noise decides everything. A bit is then wrong half the
// time, and a symbol out of M with probability (M - 1)/M, for example 0.875 for M = 8.
TEST(ProceduresCommExamples, VeryLowEbN0ApproachesGuessing) {
  PyResult<PyValue> b = run("bpsk_ber", {F(-300)});
  ASSERT_TRUE(b.ok()) << failure(b);
  EXPECT_NEAR(num(b.value(), "ber"), 0.5, 1e-14);
  // Every order the body accepts is tried. The limit of 1e-9 is looser than the 1e-14 used for the
  // single BPSK rate above.
  for (int64_t m : {2, 4, 8, 16, 32, 64}) {
    PyResult<PyValue> r = run("mpsk_symbol_error", {S(std::to_string(m).c_str()), F(-300)});
    ASSERT_TRUE(r.ok()) << failure(r);
    EXPECT_NEAR(num(r.value(), "ser"), double(m - 1) / double(m), 1e-9) << "M = " << m;
  }
}

// The K of Carson's rule: a beta a hair below a whole number keeps the next
// sideband, one a little further below does not.
TEST(ProceduresCommExamples, CarsonSidebandCountNearWholeBeta) {
  // K is the whole part of beta + 1 with a small allowance for rounding. The first beta lies 5e-10
  // below 5 and counts as 5, giving K = 6; the second lies 2e-9 below and stays at K = 5. Changing
  // the allowance past either distance breaks this test.
  PyResult<PyValue> up = run("fm_spectrum", {F(4.9999999995), F(1), I(1)});
  PyResult<PyValue> down = run("fm_spectrum", {F(4.999999998), F(1), I(1)});
  ASSERT_TRUE(up.ok() && down.ok());
  // K = 6 adds 2 J6(5)^2 to K = 5.
  const double j6 = 0.13104873178169202;
  // The sixth pair is worth 2 * 0.13105^2 = 0.0343, far above the limit of 1e-8, which only has to
  // absorb the tiny difference between the two betas.
  EXPECT_NEAR(num(up.value(), "power_in_carson") - num(down.value(), "power_in_carson"), 2 * j6 * j6, 1e-8);
  // 100 is the largest modulation index accepted, so this is the longest sideband sum the body has
  // to form.
  PyResult<PyValue> top = run("fm_spectrum", {F(100), F(1), I(1)});
  ASSERT_TRUE(top.ok()) << failure(top);
  EXPECT_NEAR(num(top.value(), "power_in_carson"), 0.984435624009874, 1e-11);
}

// A call that must fail, with the complete text that failure() gives for it. An error without a
// message is its kind alone, as in the Overflow rows.
struct Refusal {
  const char* key;
  std::vector<PyValue> args;
  std::string error;  // "Kind: message"
};

// Rows with more than one bad argument fix the order of the checks, since only the first refusal
// is reported. A load of -10 with Z0 = 0 must name the load resistance, an infinite reactance is
// named before Z0 = 0, and a wrong M before a NaN Eb/N0. Reordering the checks in a body changes
// these messages.
TEST(ProceduresCommFailures, EveryRefusalWithItsMessage) {
  // The suffixes start with a space because each is appended to the name of a parameter.
  const std::string pos = " must be a positive finite number";
  const std::string nonneg = " must be a finite number >= 0";
  const std::string real = " must be a finite real number";
  const std::string v = "Value: ";
  // The limits are probed just outside: harmonic 1001, sideband 101, 10001 amplitudes, 65537
  // samples. Types are probed too: a Bool is not taken as a real number, and the Float 8.0 is
  // refused as M although the Int 8 is accepted in ErrorRates. A VSWR of 0 fails the test for a
  // positive number, while 0.5 passes that and fails the test for at least 1.
  const std::vector<Refusal> cases = {
      {"fourier_series_harmonic", {S("sine"), F(0), I(0)}, v + "waveform must be square, triangle or sawtooth"},
      {"fourier_series_harmonic", {F(1), F(2), I(3)}, v + "waveform must be square, triangle or sawtooth"},
      {"fourier_series_harmonic", {S("square"), F(0), I(0)}, v + "peak amplitude" + pos},
      {"fourier_series_harmonic", {S("square"), F(1), F(2.5)}, v + "harmonic number must be a whole number"},
      {"fourier_series_harmonic", {S("square"), F(1), I(0)}, v + "harmonic number must be at least 1"},
      {"fourier_series_harmonic", {S("square"), F(1), I(1001)}, v + "harmonic number must be at most 1000"},
      {"rect_pulse_spectrum", {F(kInf), F(1), F(1)}, v + "amplitude" + real},
      {"rect_pulse_spectrum", {F(1), F(0), F(1)}, v + "pulse width" + pos},
      {"rect_pulse_spectrum", {F(1), F(1), F(-1)}, v + "frequency" + nonneg},
      {"rect_pulse_spectrum", {F(0), F(1), F(1)}, v + "the amplitude must not be 0"},
      {"rect_pulse_spectrum", {F(-0.0), F(1), F(1)}, v + "the amplitude must not be 0"},
      {"exponential_pulse_spectrum", {F(-1), F(1), F(1)}, v + "amplitude" + pos},
      {"exponential_pulse_spectrum", {F(1), F(kNan), F(1)}, v + "time constant" + pos},
      {"exponential_pulse_spectrum", {F(1), F(1), F(-1)}, v + "frequency" + nonneg},
      {"thd", {F(1)}, v + "harmonic amplitudes must be a list of finite numbers"},
      {"thd", {LF({10})}, v + "harmonic amplitudes needs at least 2 values"},
      {"thd", {LF(std::vector<double>(10001, 1.0))}, v + "harmonic amplitudes allows at most 10000 values"},
      {"thd", {LF({0, 1})}, v + "the amplitudes must be >= 0 and the fundamental > 0"},
      {"thd", {LF({10, -0.5})}, v + "the amplitudes must be >= 0 and the fundamental > 0"},
      {"vswr_from_reflection", {F(1.2)}, v + "|Gamma| must be below 1"},
      {"vswr_from_reflection", {F(1)}, v + "|Gamma| must be below 1"},
      {"vswr_from_reflection", {F(-0.1)}, v + "reflection coefficient magnitude" + nonneg},
      {"reflection_from_vswr", {F(0.5)}, v + "the VSWR is at least 1"},
      {"reflection_from_vswr", {F(0)}, v + "VSWR" + pos},
      {"reflection_coefficient", {F(-10), F(50), F(0.0)}, v + "load resistance" + pos},
      {"reflection_coefficient", {F(-10), F(0), F(0.0)}, v + "load resistance" + pos},
      {"reflection_coefficient", {F(50), F(0), F(kInf)}, v + "load reactance" + real},
      {"reflection_coefficient", {F(50), F(0), F(0.0)}, v + "characteristic impedance" + pos},
      {"input_impedance", {F(-10), F(50), F(0.25), F(0.0)}, v + "load resistance" + pos},
      {"input_impedance", {F(10), F(50), F(0.25), S("j")}, v + "load reactance" + real},
      {"input_impedance", {F(10), F(0), F(-1), F(0.0)}, v + "characteristic impedance" + pos},
      {"input_impedance", {F(10), F(50), F(-0.1), F(0.0)}, v + "line length in wavelengths" + nonneg},
      {"analytic_envelope", {LF({})}, v + "signal x needs at least 1 values"},
      {"analytic_envelope", {LF(std::vector<double>(65537, 0.0))}, v + "signal x allows at most 65536 values"},
      {"analytic_envelope", {LF({1, kNan})}, v + "signal x must be a list of finite numbers"},
      {"am_power", {F(0), F(0.5)}, v + "carrier power" + pos},
      {"am_power", {F(1000), F(0)}, v + "modulation index" + pos},
      {"am_power", {F(1000), F(1.0000001)}, v + "the modulation index must be at most 1 (no overmodulation)"},
      {"am_modulation_index", {F(0), F(1)}, v + "maximum envelope" + pos},
      {"am_modulation_index", {F(10), F(-1)}, v + "minimum envelope" + nonneg},
      {"am_modulation_index", {F(5), F(5)}, v + "the maximum of the envelope must exceed its minimum"},
      {"fm_spectrum", {F(0), F(1), I(1)}, v + "peak frequency deviation" + pos},
      {"fm_spectrum", {F(1), F(-1), I(1)}, v + "modulating frequency" + pos},
      {"fm_spectrum", {F(1), F(1), F(2.5)}, v + "sideband number must be a whole number"},
      {"fm_spectrum", {F(1), F(1), I(-1)}, v + "sideband number must be at least 0"},
      {"fm_spectrum", {F(1), F(1), I(101)}, v + "sideband number must be at most 100"},
      {"fm_spectrum", {F(100.0001), F(1), I(1)}, v + "the modulation index df/fm must be at most 100"},
      {"bpsk_ber", {B(true)}, v + "Eb/N0 in dB" + real},
      {"qpsk_error_rates", {F(kNan)}, v + "Eb/N0 in dB" + real},
      {"noncoherent_ber", {S("8")}, v + "Eb/N0 in dB" + real},
      {"mpsk_symbol_error", {F(8.0), F(kNan)}, v + "M must be 2, 4, 8, 16, 32 or 64"},
      {"mpsk_symbol_error", {S("3"), F(4)}, v + "M must be 2, 4, 8, 16, 32 or 64"},
      {"mpsk_symbol_error", {S("8"), B(true)}, v + "Eb/N0 in dB" + real},
      {"mqam_symbol_error", {S("2"), F(4)}, v + "M must be 4, 16, 64, 256 or 1024 (square QAM)"},
      {"mqam_symbol_error", {F(16.0), F(kNan)}, v + "M must be 4, 16, 64, 256 or 1024 (square QAM)"},
      {"mqam_symbol_error", {S("16"), F(kInf)}, v + "Eb/N0 in dB" + real},
      // 10 ** (e / 10) beyond the float range is an Overflow, not invalid input.
      {"bpsk_ber", {F(4000)}, "Overflow"},
      {"qpsk_error_rates", {F(4000)}, "Overflow"},
      {"noncoherent_ber", {F(4000)}, "Overflow"},
      {"mpsk_symbol_error", {S("8"), F(4000)}, "Overflow"},
      {"mqam_symbol_error", {S("16"), F(4000)}, "Overflow"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " #" + std::to_string(&c - cases.data()));
    EXPECT_EQ(failure(run(c.key, c.args)), c.error);
  }
}

// Loads so far from Z0 that |Gamma| rounds to 1 (and loads whose squares
// overflow): the VSWR, the mismatch loss and the input impedance come from
// the load itself, and the reflection of a huge load from parts scaled
// toward 1 ohm.
TEST(ProceduresCommExamples, LoadsFarFromTheLineKeepTheirValues) {
  // Names a single output per row, unlike Example, because only the values that lose precision or
  // overflow at these extremes are of interest.
  struct Case {
    const char* key;
    std::vector<PyValue> args;
    const char* output;
    double want;
  };
  // A VSWR of 1e16 rounds gamma to 1, and 1 - gamma^2 would then be 0 and the loss infinite. For
  // large s the loss is 10 log10(s/4), which gives 160 - 6.02 = 153.98 dB. A load of 1e-17 on 1
  // ohm has a VSWR of 1e17. For 75 + j1e150 on 50 ohms it is close to X^2/(R Z0) = 1e300/3750.
  const std::vector<Case> cases = {
      {"reflection_from_vswr", {F(1e16)}, "gamma", 1.0},
      {"reflection_from_vswr", {F(1e16)}, "mismatch_loss_db", 153.97940008672038},
      {"reflection_from_vswr", {F(1e308)}, "mismatch_loss_db", 3073.9794000867205},
      {"reflection_coefficient", {F(1e-17), F(1), F(0.0)}, "vswr", 1e17},
      {"reflection_coefficient", {F(1e-17), F(1), F(0.0)}, "mismatch_loss_db", 163.97940008672038},
      {"reflection_coefficient", {F(1e18), F(50), F(0.0)}, "vswr", 2e16},
      {"reflection_coefficient", {F(1e18), F(50), F(0.0)}, "mismatch_loss_db", 156.98970004336019},
      {"reflection_coefficient", {F(1e308), F(50), F(0.0)}, "gamma_mag", 1.0},
      {"reflection_coefficient", {F(1e308), F(50), F(0.0)}, "vswr", 2e306},
      {"reflection_coefficient", {F(75), F(50), F(1e150)}, "vswr", 1e300 / 3750},
      {"input_impedance", {F(1e20), F(1), F(0), F(0.0)}, "Rin", 1e20},
      {"input_impedance", {F(1e308), F(50), F(0), F(0.0)}, "Rin", 1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.output + " #" + std::to_string(&c - cases.data()));
    PyResult<PyValue> r = run(c.key, c.args);
    ASSERT_TRUE(r.ok()) << failure(r);
    // The limit is scaled by the expected value, since the rows run from 1 to 1e308 and no
    // absolute limit fits them all. This needs each expected value to be positive.
    EXPECT_NEAR(num(r.value(), c.output), c.want, 1e-12 * c.want);
  }
}

// Guards against state that a first call leaves behind and a second one picks up. The results must
// agree bit for bit, not just within a tolerance.
TEST(ProceduresCommFrame, SecondCallGivesEqualOutputs) {
  const std::vector<std::pair<const char*, std::vector<PyValue>>> calls = {
      {"fm_spectrum", {F(75000), F(15000), I(1)}},
      {"mpsk_symbol_error", {S("8"), F(10)}},
      {"reflection_coefficient", {F(75), F(50), F(25)}},
      {"thd", {LF({10, 0.5, 0.3, 0.1})}},
  };
  for (const auto& [key, args] : calls) {
    PyResult<PyValue> a = run(key, args);
    PyResult<PyValue> b = run(key, args);
    ASSERT_TRUE(a.ok() && b.ok()) << key;
    // The names are compared first, so that every name taken from the first result also exists in
    // the second.
    ASSERT_EQ(keys_of(a.value()), keys_of(b.value())) << key;
    for (const std::string& k : keys_of(a.value()))
      EXPECT_TRUE(same_bits(num(a.value(), k), num(b.value(), k))) << key << " " << k;
  }
}

}  // namespace
}  // namespace comm_examples_test

namespace comm_examples_test {
namespace {

// A failed call or a value that is not a list gives an empty vector, so the comparison in the test
// fails cleanly instead of reading a value that is not there.
std::vector<std::string> texts(const PyResult<PyValue>& list) {
  std::vector<std::string> out;
  if (!list.ok() || !list.value().is(PyKind::List)) return out;
  for (const PyValue& v : list.value().seq().items) out.push_back(qv::str_value(v));
  return out;
}

TEST(ProceduresCommFrame, ModuleConstantsHoldTheirTextsPerThread) {
  using V = std::vector<std::string>;
  // The orders and names here are the same as those spelled out in the refusal messages above, so
  // adding one means changing both tests.
  EXPECT_EQ(texts(sp::const_mpsk_orders()), (V{"2", "4", "8", "16", "32", "64"}));
  EXPECT_EQ(texts(sp::const_mqam_orders()), (V{"4", "16", "64", "256", "1024"}));
  EXPECT_EQ(texts(sp::const_waveform_names()), (V{"square", "triangle", "sawtooth"}));
  // Two reads in one thread share the cell's list; another thread builds its own.
  PyResult<PyValue> a = sp::const_waveform_names();
  PyResult<PyValue> b = sp::const_waveform_names();
  ASSERT_TRUE(a.ok() && b.ok());
  // Equal box pointers show that both reads return the same list object; equal contents alone
  // would also hold for two separate lists.
  EXPECT_EQ(a.value().box(), b.value().box());
  V other;
  // The list is turned into plain strings inside the thread, so no runtime value crosses to this
  // one. other may be read only after the join.
  std::thread t([&other] { other = texts(sp::const_mpsk_orders()); });
  t.join();
  EXPECT_EQ(other, (V{"2", "4", "8", "16", "32", "64"}));
}

}  // namespace
}  // namespace comm_examples_test
