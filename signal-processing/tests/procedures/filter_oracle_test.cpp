// The filter bodies against SciPy and NumPy: butter, freqz, group_delay,
// firwin, iirnotch, bilinear, buttord, cheb1ord, freqs_zpk, lfilter and roots
// (fixture made by tools/oracle/procedures_filters/generate.py). Designs are
// rounded to 12 digits by the bodies, so agreement is within 1e-9 relative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <vector>

#include "procedures/filter_support.h"
#include "support/oracle_cases.h"

namespace filter_oracle_test {
namespace {

using namespace filter_test;

constexpr double kRel = 1e-9;

// The refusal of a notch bandwidth f0/Q at or past fs/2.
const char* const kNotchTooWide =
    "the notch bandwidth f0/Q must lie below fs/2, since no notch of this design is that wide: at fs/2 or "
    "more its formula puts a pole on or outside the unit circle, or gives a narrower notch than asked";

const std::vector<OracleCase>& cases_of(const std::string& kind) {
  static const std::vector<OracleCase> all =
      load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/procedures_filters/filters.txt");
  static std::map<std::string, std::vector<OracleCase>> by_kind;
  if (by_kind.empty())
    for (const OracleCase& c : all) by_kind[c.words.at(0)].push_back(c);
  return by_kind[kind];
}

double max_abs(const std::vector<double>& xs) {
  double m = 0.0;
  for (double x : xs) m = std::max(m, std::fabs(x));
  return m;
}

// Element by element, relative to the largest expected magnitude.
void expect_close(const std::vector<double>& got, const std::vector<double>& want,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const double scale = std::max(max_abs(want), 1e-300);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LE(std::fabs(got[i] - want[i]), kRel * scale)
        << what << "[" << i << "]: " << got[i] << " vs " << want[i];
}

std::string where(const OracleCase& c) { return "fixture line " + std::to_string(c.line); }

TEST(FilterOracle, ButterworthDesignsMatchButter) {
  const auto& cases = cases_of("butter");
  ASSERT_GE(cases.size(), 64u);
  for (const OracleCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_butterworth_design,
                               {I(static_cast<int64_t>(c.at("N"))), F(c.at("fc")), F(c.at("fs")),
                                S(c.words.at(1).c_str())});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    expect_close(doubles(get(r.value(), "b")), c.list("b"), where(c) + " b");
    expect_close(doubles(get(r.value(), "a")), c.list("a"), where(c) + " a");
  }
}

TEST(FilterOracle, ResponsesMatchFreqzAndGroupDelay) {
  const auto& cases = cases_of("response");
  ASSERT_GE(cases.size(), 30u);
  for (const OracleCase& c : cases) {
    const bool has_a = c.data.count("a") != 0;
    auto args = [&] {
      return std::vector<PyValue>{Floats(c.list("b")), F(c.at("f")), F(c.at("fs")),
                                  has_a ? Floats(c.list("a")) : N()};
    };
    const double want_mag = c.at("magnitude");
    double b_scale = 0.0;
    for (double v : c.list("b")) b_scale += std::fabs(v);
    PyResult<PyValue> r = call(sp::proc_frequency_response, args());
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    const double mag = num(get(r.value(), "magnitude"));
    if (want_mag <= 1e-10 * b_scale) {
      // A numerator that vanishes there may be chopped to exactly zero.
      EXPECT_LE(mag, 1e-9 * b_scale) << where(c);
      continue;
    }
    EXPECT_LE(std::fabs(mag - want_mag), kRel * want_mag) << where(c) << " magnitude";
    const double db = num(get(r.value(), "magnitude_db"));
    const double want_db = 20.0 * std::log10(want_mag);
    EXPECT_LE(std::fabs(db - want_db), kRel * std::max(1.0, std::fabs(want_db))) << where(c) << " dB";
    const double phase = num(get(r.value(), "phase"));
    double dphase = std::fabs(phase - c.at("phase"));
    dphase = std::min(dphase, std::fabs(dphase - 2 * 3.141592653589793));
    EXPECT_LE(dphase, kRel * 3.141592653589793) << where(c) << " phase";

    PyResult<PyValue> g = call(sp::proc_group_delay, args());
    ASSERT_TRUE(g.ok()) << where(c) << ": " << failure(g);
    const double samples = num(get(g.value(), "samples"));
    const double want_gd = c.at("samples");
    EXPECT_LE(std::fabs(samples - want_gd), kRel * std::max(1.0, std::fabs(want_gd)))
        << where(c) << " group delay " << samples << " vs " << want_gd;
    EXPECT_EQ(num(get(g.value(), "seconds")), samples / c.at("fs")) << where(c);
  }
}

TEST(FilterOracle, FirWindowDesignsMatchFirwin) {
  const auto& cases = cases_of("firwin");
  ASSERT_GE(cases.size(), 50u);
  for (const OracleCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_fir_window_design,
                               {I(static_cast<int64_t>(c.at("N"))), F(c.at("fc")), F(c.at("fs")),
                                S(c.words.at(1).c_str())});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    expect_close(doubles(get(r.value(), "h")), c.list("h"), where(c) + " " + c.words.at(1));
  }
}

TEST(FilterOracle, NotchAndBilinearMatchIirnotchAndBilinear) {
  for (const OracleCase& c : cases_of("notch")) {
    PyResult<PyValue> r = call(sp::proc_notch_filter_design, {F(c.at("f0")), F(c.at("Q")), F(c.at("fs"))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    expect_close(doubles(get(r.value(), "b")), c.list("b"), where(c) + " b");
    expect_close(doubles(get(r.value(), "a")), c.list("a"), where(c) + " a");
  }
  for (const OracleCase& c : cases_of("bilinear")) {
    PyResult<PyValue> r = call(sp::proc_bilinear_rc_lowpass, {F(c.at("fc")), F(c.at("fs"))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    expect_close({num(get(r.value(), "b0")), num(get(r.value(), "b1"))}, c.list("b"), where(c) + " b");
    expect_close({1.0, num(get(r.value(), "a1"))}, c.list("a"), where(c) + " a");
  }
  EXPECT_GE(cases_of("notch").size() + cases_of("bilinear").size(), 9u);
}

// Notch designs at the edge of the range (fixture made by
// tools/oracle/notch_edges/generate.py): a design accepted there gives the
// fixture's coefficients to the last bit (the same operations in Python
// floats, checked there against iirnotch, mpmath and numpy.roots), with
// poles of the fixture's kind (a complex pair, real or double, by the sign
// of a1^2 - 4 a2, as the explanation tells them apart); a bandwidth f0/Q at
// or past fs/2, decided on the values as written (notches typed at the edge
// in hertz and kilohertz among them), and one so near it that rounding puts
// a pole outside the unit circle, are refused with their sentences.
TEST(FilterOracle, NotchEdgesMatchTheirOracle) {
  static const std::vector<OracleCase> cases =
      load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/notch_edges/notch_edges.txt");
  const std::map<std::string, std::string> refusals = {
      {"wide", "Value: " + std::string(kNotchTooWide)},
      {"near",
       "Value: the notch bandwidth f0/Q must lie further below fs/2, since at these values rounding puts a "
       "pole outside the unit circle"}};
  std::map<std::string, int> seen;
  for (const OracleCase& c : cases) {
    const std::string what = c.words.at(1);
    ++seen[what == "solved" ? c.words.at(2) : what];
    PyResult<PyValue> r = call(sp::proc_notch_filter_design, {F(c.at("f0")), F(c.at("Q")), F(c.at("fs"))});
    if (what != "solved") {
      EXPECT_EQ(failure(r), refusals.at(what)) << where(c);
      continue;
    }
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    EXPECT_EQ(keys_of(r.value()), (std::vector<std::string>{"b", "a"})) << where(c);
    const std::vector<double> b = doubles(get(r.value(), "b"));
    const std::vector<double> a = doubles(get(r.value(), "a"));
    ASSERT_EQ(b.size(), 3u);
    ASSERT_EQ(a.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(bits(b[i]), bits(c.list("b").at(i))) << where(c) << " b[" << i << "] " << b[i];
      EXPECT_EQ(bits(a[i]), bits(c.list("a").at(i))) << where(c) << " a[" << i << "] " << a[i];
    }
    // numpy.roots's moduli: 1.0 where the exact ones lie within rounding of
    // it (strictly inside, the fixture's script found).
    EXPECT_LE(c.at("radius"), 1.0) << where(c);
    EXPECT_EQ(quadratic_root_kind(a[1], a[2]), c.words.at(2)) << where(c);
  }
  // Every outcome is met, real and complex poles among the designs.
  EXPECT_GE(seen["wide"], 20);
  EXPECT_GE(seen["near"], 20);
  EXPECT_GE(seen["real"], 20);
  EXPECT_GE(seen["complex"], 20);
}

// What the notch formula gives where the bandwidth f0/Q reaches fs/2 or
// passes it (fixture made by tools/oracle/notch_wide/generate.py, from the
// design at 60 digits, with iirnotch and numpy.roots on the doubles): a pole
// on the unit circle (f0/(Q fs) a whole multiple of 1/2), a pole outside it
// (between k + 1/2 and k + 1), or, past fs, both poles inside and a notch
// f0/Q - k fs wide, narrower than fs/2 and than asked (f0 = 240 Hz, Q = 0.4,
// fs = 500 Hz: poles about -0.989 and -0.160, a notch 100 Hz wide). Every
// one is refused, with the sentence that says so; none of them, past fs
// least of all, is said to have its poles on or outside the circle alone.
TEST(FilterOracle, NotchPastTheBandwidthEdgeIsRefusedWithATrueSentence) {
  static const std::vector<OracleCase> cases =
      load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/notch_wide/notch_wide.txt");
  std::map<std::string, int> seen;
  for (const OracleCase& c : cases) {
    const std::string what = c.words.at(2);
    ++seen[what];
    const double f0 = c.at("f0"), q = c.at("Q"), fs = c.at("fs"), x = c.at("x");
    EXPECT_EQ(failure(call(sp::proc_notch_filter_design, {F(f0), F(q), F(fs)})),
              "Value: " + std::string(kNotchTooWide))
        << where(c);
    // The fixture's class against the half bandwidth pi x, x = f0/(Q fs).
    const double largest = c.list("poles").at(0);
    const double k = std::floor(x);
    EXPECT_GE(x, 0.5) << where(c);
    if (what == "narrower") {
      EXPECT_LT(largest, 1.0) << where(c);
      EXPECT_GE(k, 1.0) << where(c);
      EXPECT_NEAR(c.at("width"), f0 / q - k * fs, 1e-9 * (f0 / q)) << where(c);
      EXPECT_LT(c.at("width"), fs / 2) << where(c);
    } else if (what == "on") {
      EXPECT_EQ(largest, 1.0) << where(c);
    } else {
      EXPECT_EQ(what, "outside") << where(c);
      EXPECT_GT(largest, 1.0) << where(c);
    }
  }
  EXPECT_GE(seen["narrower"], 50);
  EXPECT_GE(seen["outside"], 50);
  EXPECT_GE(seen["on"], 5);
  // The example of a notch past fs: its poles lie inside the circle.
  const auto example = std::find_if(cases.begin(), cases.end(), [](const OracleCase& c) {
    return c.at("f0") == 240.0 && c.at("Q") == 0.4 && c.at("fs") == 500.0;
  });
  ASSERT_NE(example, cases.end());
  EXPECT_NEAR(example->list("poles").at(0), 0.989, 1e-3);
  EXPECT_NEAR(example->list("poles").at(1), 0.160, 1e-3);
}

TEST(FilterOracle, OrdersMatchButtordAndCheb1ord) {
  struct Kind {
    const char* name;
    sp::ProcBody body;
    bool digital;
  };
  const Kind kinds[] = {{"buttord_analog", sp::proc_butterworth_order_analog, false},
                        {"cheb1ord_analog", sp::proc_chebyshev1_order_analog, false},
                        {"buttord_digital", sp::proc_butterworth_order_digital, true}};
  for (const Kind& k : kinds) {
    ASSERT_GE(cases_of(k.name).size(), 5u) << k.name;
    for (const OracleCase& c : cases_of(k.name)) {
      std::vector<PyValue> args = {F(c.at("fp")), F(c.at("fstop"))};
      if (k.digital) args.push_back(F(c.at("fs")));
      args.push_back(F(c.at("Rp")));
      args.push_back(F(c.at("As")));
      PyResult<PyValue> r = call(k.body, args);
      ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
      EXPECT_EQ(num(get(r.value(), "order")), c.at("order")) << where(c) << " " << k.name;
      EXPECT_EQ(get(r.value(), "type").str(), c.at("fp") < c.at("fstop") ? "lowpass" : "highpass");
    }
  }
}

TEST(FilterOracle, MagnitudeMatchesFreqs) {
  for (const OracleCase& c : cases_of("butter_magnitude")) {
    PyResult<PyValue> r = call(sp::proc_butterworth_magnitude,
                               {I(static_cast<int64_t>(c.at("N"))), F(c.at("fc")), F(c.at("f"))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    const double want = c.at("magnitude");
    EXPECT_LE(std::fabs(num(get(r.value(), "magnitude")) - want), kRel * want) << where(c);
    const double want_db = -20.0 * std::log10(want);
    EXPECT_LE(std::fabs(num(get(r.value(), "attenuation_db")) - want_db),
              kRel * std::max(1.0, want_db))
        << where(c);
  }
}

TEST(FilterOracle, TimeDomainOutputsMatchLfilter) {
  // Relative to the largest output sample, not sample by sample.
  for (const OracleCase& c : cases_of("lfilter")) {
    PyResult<PyValue> r =
        call(sp::proc_iir_filter_output, {Floats(c.list("b")), Floats(c.list("a")), Floats(c.list("x"))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    expect_close(doubles(get(r.value(), "y")), c.list("y"), where(c));
    if (c.list("a").size() == 1) {
      PyResult<PyValue> fir = call(sp::proc_fir_filter_output, {Floats(c.list("b")), Floats(c.list("x"))});
      ASSERT_TRUE(fir.ok());
      expect_close(doubles(get(fir.value(), "y")), c.list("y"), where(c) + " fir");
    }
  }
  for (const char* kind : {"impulse", "step"}) {
    for (const OracleCase& c : cases_of(kind)) {
      sp::ProcBody body = std::string(kind) == "impulse" ? sp::proc_impulse_response : sp::proc_step_response;
      PyResult<PyValue> r = call(body, {Floats(c.list("b")), Floats(c.list("a")),
                                        I(static_cast<int64_t>(c.at("n")))});
      ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
      expect_close(doubles(get(r.value(), kind[0] == 'i' ? "h" : "s")), c.list("y"), where(c));
    }
  }
  for (const OracleCase& c : cases_of("moving_average")) {
    PyResult<PyValue> r =
        call(sp::proc_moving_average, {Floats(c.list("x")), I(static_cast<int64_t>(c.at("M")))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    expect_close(doubles(get(r.value(), "y")), c.list("y"), where(c));
  }
  EXPECT_GE(cases_of("lfilter").size(), 10u);
}

TEST(FilterOracle, ZerosMatchNumpyRoots) {
  const auto& cases = cases_of("roots");
  ASSERT_GE(cases.size(), 20u);
  for (const OracleCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_poles_zeros, {Floats(c.list("c")), Floats({1.0})});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    const std::vector<std::complex<double>> got = complexes(get(r.value(), "zeros"));
    const std::vector<double>& re = c.list("re");
    const std::vector<double>& im = c.list("im");
    ASSERT_EQ(got.size(), re.size()) << where(c);
    std::vector<bool> used(got.size(), false);
    for (size_t i = 0; i < re.size(); ++i) {
      const std::complex<double> want(re[i], im[i]);
      size_t best = got.size();
      for (size_t j = 0; j < got.size(); ++j)
        if (!used[j] && (best == got.size() || std::abs(got[j] - want) < std::abs(got[best] - want)))
          best = j;
      ASSERT_LT(best, got.size());
      used[best] = true;
      EXPECT_LE(std::abs(got[best] - want), kRel * std::max(1.0, std::abs(want)))
          << where(c) << " root " << want << " got " << got[best];
    }
  }
}

}  // namespace
}  // namespace filter_oracle_test
