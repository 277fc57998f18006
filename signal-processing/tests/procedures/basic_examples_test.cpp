// The worked examples and documented edge values of the sampling, decibel,
// capacity, line, antenna, noise and radar bodies: exact where every digit
// is known, else to the significant digits written.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/basic_support.h"
#include "support/example_call.h"

namespace basic_examples_test {
namespace {

using namespace sp_test;

// One expected output: "=" marks a value known to every digit; otherwise
// the value is checked to the significant digits written.
struct Want {
  // Compared with the dict key at the same position, and also used to fetch the value.
  const char* name;
  // Decimal text, not a double, because the digits written also set the tolerance: "4.77121254720"
  // and "4.7712125472" parse to the same double, yet the first claims one digit more.
  const char* value;
  // True asks for equality of doubles after parsing the text. Since 0.0 == -0.0, an expected "0.0"
  // also accepts a negative zero.
  bool exact = false;
};

// One call and its full result. Several rows may share a key, and each row stands on its own.
struct Example {
  // Selects the body to call and labels the row in failure output.
  const char* key;
  // Inputs by position, with N() holding the place of an optional input that is not given; no
  // position may be left out.
  std::vector<PyValue> args;
  std::vector<Want> outputs;  // every output, in dict order
};

// For results that must match to the last bit, such as "0.6666666666666666" for 1 / sqrt(2.25).
// Use it only where every digit of the double is written out.
Want X(const char* n, const char* v) { return {n, v, true}; }
// For results written with fewer digits than a double holds, or ones that rounding may shift in
// the last place, as when the noise figure "3.0" goes to a ratio and back.
Want D(const char* n, const char* v) { return {n, v, false}; }

// Runs each row through the dispatcher and checks the names, order, kind and value of the outputs.
// A missing, extra or reordered output fails, as does an Int where a Float is expected.
TEST(ProceduresBasicExamples, WorkedExamplesAndEdgesGiveTheDocumentedValues) {
  // The rows pair ordinary inputs with the edges of each rule. For alias_frequency at a rate of
  // 10000, 17000 lies 3000 from the nearest multiple, 20000, so 3000.0 is expected; 25000 lies
  // midway between two multiples and gives 5000.0, the largest possible alias. For
  // quantization_snr, 1 and 64 are the smallest and largest bit counts accepted, and F(12.0) shows
  // that a whole Float counts as an integer.
  const std::vector<Example> examples = {
      // sampling and signal basics
      {"alias_frequency", {F(7000), F(10000)}, {X("f_alias", "3000.0")}},
      {"alias_frequency", {F(0), F(10000)}, {X("f_alias", "0.0")}},
      {"alias_frequency", {F(10000), F(10000)}, {X("f_alias", "0.0")}},
      {"alias_frequency", {F(5000), F(10000)}, {X("f_alias", "5000.0")}},
      {"alias_frequency", {F(12000), F(10000)}, {X("f_alias", "2000.0")}},
      {"alias_frequency", {F(17000), F(10000)}, {X("f_alias", "3000.0")}},
      {"alias_frequency", {F(25000), F(10000)}, {X("f_alias", "5000.0")}},
      {"alias_frequency", {F(4999), F(10000)}, {X("f_alias", "4999.0")}},
      {"nyquist_rate", {F(4000)}, {X("fs_min", "8000.0"), X("Ts_max", "0.000125")}},
      {"period_from_frequency", {F(50)}, {X("T", "0.02"), X("omega", "314.1592653589793")}},
      {"frequency_from_period", {F(0.002)}, {X("f", "500.0"), X("omega", "3141.592653589793")}},
      {"sine_rms",
       {F(10)},
       {X("Vrms", "7.071067811865475"), X("Vpp", "20.0"), X("Vavg", "6.366197723675814")}},
      {"quantization_snr", {I(12)}, {D("sqnr_db", "74.00811155"), D("dynamic_range_db", "72.24719896")}},
      {"quantization_snr", {I(1)}, {D("sqnr_db", "7.781512504"), D("dynamic_range_db", "6.020599913")}},
      {"quantization_snr", {I(64)}, {D("sqnr_db", "387.0793070"), D("dynamic_range_db", "385.3183944")}},
      {"quantization_snr", {F(12.0)}, {D("sqnr_db", "74.00811155"), D("dynamic_range_db", "72.24719896")}},
      {"signal_statistics",
       {LF({1, -2, 3, 0})},
       {X("mean", "0.5"), X("rms", "1.8708286933869707"), X("energy", "14.0"), X("power", "3.5"),
        X("peak", "3.0")}},
      {"signal_statistics",
       {L({I(-5)})},
       {X("mean", "-5.0"), X("rms", "5.0"), X("energy", "25.0"), X("power", "25.0"), X("peak", "5.0")}},
      // decibels and levels
      {"watts_to_dbm", {F(2)}, {D("dBm", "33.0102999566"), D("dBW", "3.01029995664")}},
      {"watts_to_dbm", {F(1)}, {X("dBm", "30.0"), X("dBW", "0.0")}},
      {"watts_to_dbm", {F(0.001)}, {X("dBm", "0.0"), X("dBW", "-30.0")}},
      {"dbm_to_watts", {F(30)}, {X("P", "1.0"), X("dBW", "0.0")}},
      {"dbm_to_watts", {F(0)}, {X("P", "0.001"), X("dBW", "-30.0")}},
      {"dbm_to_watts", {F(-30)}, {D("P", "1.00000000000e-06"), X("dBW", "-60.0")}},
      {"power_ratio_to_db", {F(200)}, {D("dB", "23.0102999566")}},
      {"power_ratio_to_db", {F(1)}, {X("dB", "0.0")}},
      {"power_ratio_to_db", {F(0.5)}, {D("dB", "-3.01029995664")}},
      {"db_to_power_ratio", {F(23)}, {D("ratio", "199.526231497")}},
      {"db_to_power_ratio", {F(0)}, {X("ratio", "1.0")}},
      {"db_to_power_ratio", {F(-10)}, {X("ratio", "0.1")}},
      {"amplitude_ratio_to_db", {F(50)}, {D("dB", "33.9794000867")}},
      {"amplitude_ratio_to_db", {F(2)}, {D("dB", "6.02059991328")}},
      {"db_to_amplitude_ratio", {F(6)}, {D("ratio", "1.99526231497")}},
      {"db_to_amplitude_ratio", {F(20)}, {X("ratio", "10.0")}},
      {"db_to_amplitude_ratio", {F(-6)}, {D("ratio", "0.501187233627")}},
      {"snr_from_powers", {F(0.002), F(1e-05)}, {X("snr", "200.0"), D("snr_db", "23.0102999566")}},
      {"dbm_power_sum", {LF({10, 10})}, {D("total_dBm", "13.0102999566"), X("total_W", "0.02")}},
      {"dbm_power_sum", {LF({30})}, {X("total_dBm", "30.0"), X("total_W", "1.0")}},
      {"dbm_power_sum", {LF({0, 0, 0})}, {D("total_dBm", "4.77121254720"), X("total_W", "0.003")}},
      // channel capacity
      {"shannon_capacity", {F(3000), F(30)}, {D("C", "29901.6787765"), D("efficiency", "9.96722625884")}},
      {"shannon_capacity", {F(1), F(0)}, {X("C", "1.0"), X("efficiency", "1.0")}},
      {"shannon_capacity", {F(1e6), F(10)}, {D("C", "3459431.61864"), D("efficiency", "3.45943161864")}},
      {"shannon_capacity",
       {F(3000), F(-10)},
       {D("C", "412.510571250"), D("efficiency", "0.137503523750")}},
      {"shannon_min_snr",
       {F(1e7), F(2e6)},
       {D("snr_db", "14.9136169383"), X("snr", "31.0"), D("ebn0_min_db", "7.92391689498")}},
      {"shannon_min_snr",
       {F(2e6), F(1e6)},
       {D("snr_db", "4.77121254720"), X("snr", "3.0"), D("ebn0_min_db", "1.76091259056")}},
      {"shannon_min_snr",
       {F(1), F(2)},
       {D("snr_db", "-3.82775685338"), D("snr", "0.414213562373"), D("ebn0_min_db", "-0.817456896739")}},
      {"shannon_min_snr",
       {F(200), F(1)},
       {D("snr_db", "602.059991328"), D("snr", "1.60693804426e60"), D("ebn0_min_db", "579.049691371")}},
      // line matching and coaxial lines
      {"quarter_wave_transformer",
       {F(100), F(50), F(1e9), F(1.0)},
       {D("Zt", "70.71067812"), D("length", "0.0749481145")}},
      {"quarter_wave_transformer",
       {F(100), F(50), F(2e9), F(1.0)},
       {D("Zt", "70.71067812"), D("length", "0.03747405725")}},
      {"quarter_wave_transformer",
       {F(101), F(50), F(1e9), F(1.0)},
       {D("Zt", "71.06335202"), D("length", "0.0749481145")}},
      {"quarter_wave_transformer", {F(300), F(75), N(), F(1.0)}, {X("Zt", "150.0")}},
      {"quarter_wave_transformer",
       {F(100), F(50), F(1e9), F(0.66)},
       {D("Zt", "70.71067812"), D("length", "0.04946575557")}},
      {"coax_impedance",
       {F(0.0035), F(0.001), F(2.25)},
       {D("Z0", "50.07585194"), X("vf", "0.6666666666666666")}},
      {"coax_impedance", {F(0.0035), F(0.002), F(2.25)}, {D("Z0", "22.36914568"), X("vf", "0.6666666666666666")}},
      {"coax_impedance", {F(0.00489), F(0.001), F(2.25)}, {D("Z0", "63.44377092"), X("vf", "0.6666666666666666")}},
      {"coax_impedance", {F(0.0035), F(0.001), F(3.183)}, {D("Z0", "42.10186036"), D("vf", "0.5605078259")}},
      {"coax_impedance", {F(0.0035), F(0.001), F(1.0)}, {D("Z0", "75.11377791"), X("vf", "1.0")}},
      // free-space links and antennas
      {"free_space_path_loss",
       {F(100), F(2.4e9)},
       {D("loss_db", "80.0520080561"), D("loss", "1.01204728843e8"), D("wavelength", "0.124913524167")}},
      {"free_space_path_loss",
       {F(1), F(299792458)},
       {D("loss_db", "21.9841972804"), D("loss", "157.913670417"), X("wavelength", "1.0")}},
      {"friis_received_power",
       {F(1), F(10), F(5), F(2.4e9), F(1000)},
       {D("Pr_dbm", "-55.0520080561"), D("Pr", "3.12463428964e-9")}},
      {"dish_antenna_gain",
       {F(3), F(1e10), F(0.55)},
       {D("G_dbi", "47.3526353847"), D("G", "54358.0086560"), D("Ae", "3.88772090882")}},
      {"dish_antenna_gain",
       {F(0.0299792458), F(1e10), F(1)},
       {D("G_dbi", "9.94299745388"), D("G", "9.86960440109"), D("Ae", "0.000705880666724")}},
      // noise figure cascade
      {"noise_figure_cascade",
       {LF({2, 6, 10}), LF({15, 20, 10})},
       {D("nf_db", "2.25828317057"), D("F", "1.68200900693"), D("Te", "197.782612011"),
        X("gain_db", "45.0")}},
      {"noise_figure_cascade",
       {L({I(3)}), L({I(10)})},
       {D("nf_db", "3.0"), D("F", "1.99526231497"), D("Te", "288.626071341"), X("gain_db", "10.0")}},
      {"noise_figure_cascade",
       {LF({0, 0, 0}), LF({10, 10, 10})},
       {X("nf_db", "0.0"), X("F", "1.0"), X("Te", "0.0"), X("gain_db", "30.0")}},
      {"noise_figure_cascade",
       {LF({3, 3}), LF({-3, 10})},
       {D("nf_db", "6.0"), D("F", "3.98107170553"), D("Te", "864.510794605"), X("gain_db", "7.0")}},
      // radar
      {"radar_received_power",
       {F(1e6), F(40), F(3e9), F(1), F(100000)},
       {D("Pr", "5.03233222119e-12"), D("Pr_dbm", "-82.9823069565")}},
      {"radar_received_power",
       {F(1), F(0), F(299792458), F(1), F(1)},
       {D("Pr", "5.03930225519e-4"), D("Pr_dbm", "-2.97629592066")}},
      {"radar_max_range", {F(1e6), F(40), F(3e9), F(1), F(1e-13)}, {D("Rmax", "266343.637135")}},
      {"radar_doppler", {F(30), F(1e10)}, {D("fd", "2001.38477147"), X("wavelength", "0.0299792458")}},
      {"radar_doppler", {F(-30), F(1e10)}, {D("fd", "-2001.38437091"), X("wavelength", "0.0299792458")}},
      {"radar_doppler", {F(0), F(1e10)}, {X("fd", "0.0"), X("wavelength", "0.0299792458")}},
      {"radar_doppler", {F(29979245.0), F(1e10)}, {D("fd", "2222222156.33"), X("wavelength", "0.0299792458")}},
  };
  for (const Example& ex : examples) {
    // Without this label a failure inside the loop would point at the same source line for every
    // row.
    SCOPED_TRACE(ex.key);
    PyResult<PyValue> r = call(ex.key, ex.args);
    // A fatal check, because r.value() below needs a success. It ends the whole test, so later
    // rows are not run after a refusal.
    ASSERT_TRUE(r.ok()) << failure(r);
    std::vector<std::string> names = keys_of(r.value());
    // Must hold before the loop, which indexes names by the positions of ex.outputs. It also
    // catches surplus outputs: the transformer row without a frequency has to give Zt and nothing
    // else.
    ASSERT_EQ(names.size(), ex.outputs.size());
    for (size_t i = 0; i < ex.outputs.size(); ++i) {
      const Want& w = ex.outputs[i];
      // Checks the order of the dict. The left side is a std::string, so the text is compared and
      // not the pointers.
      EXPECT_EQ(names[i], w.name);
      // Looked up by name, not by position: if two outputs merely swap places, only the order
      // check fails and each number still meets its own expectation.
      PyValue got = *output(r.value(), w.name);
      // as_float() is meant for a Float, so the kind is settled first. An Int 3000 would fail here
      // although it equals 3000.0.
      ASSERT_TRUE(got.is(PyKind::Float)) << w.name;
      double want = 0;
      // from_chars ignores the locale, accepts exponents such as "1.01204728843e8" and gives the
      // nearest double, the same one a literal would. It takes an end pointer, hence the length.
      std::from_chars(w.value, w.value + std::char_traits<char>::length(w.value), want);
      // Two watts are 33.01029995663... dBm, about 4e-11 away from the written "33.0102999566".
      // Equality would reject that correct result, so rows not marked exact get a tolerance
      // computed from their text.
      if (w.exact)
        EXPECT_EQ(got.as_float(), want) << w.name << " = " << qv::repr_value(got);
      else
        EXPECT_NEAR(got.as_float(), want, half_last_digit(w.value)) << w.name << " = " << qv::repr_value(got);
    }
  }
}

// The range equation inverted: the echo power at 100 km as the least
// detectable signal gives back 100 km.
TEST(ProceduresBasicExamples, RadarRangeInvertsReceivedPower) {
  // The fifth argument here is the range, 1e5 m; in the inverse call below the same position takes
  // the least detectable power. The first four arguments must be the same in both calls for the
  // round trip to close.
  PyResult<PyValue> pr = call("radar_received_power", {F(1e6), F(40), F(3e9), F(1), F(1e5)});
  ASSERT_TRUE(pr.ok());
  // Passed on as the value itself, not through text, so the second call starts from exactly the
  // double the first produced.
  PyValue p = *output(pr.value(), "Pr");
  PyResult<PyValue> range = call("radar_max_range", {F(1e6), F(40), F(3e9), F(1), p});
  ASSERT_TRUE(range.ok());
  // The tolerance is 3.2e-10 m, about 22 steps between neighbouring doubles near 1e5. That leaves
  // room for rounding in both bodies but not for a differing constant.
  EXPECT_NEAR(output(range.value(), "Rmax")->as_float(), 1e5, 1e5 * 4e-16 * 8);
}

// An optional input given with its default value gives the same outputs as
// the default the dispatcher supplies; a given f adds the length.
TEST(ProceduresBasicExamples, OptionalInputsAndTheirDefaults) {
  PyResult<PyValue> plain = call("coax_impedance", {F(0.0035), F(0.001), F(1.0)});
  // The same permittivity as an Int, which must be converted before it is used.
  PyResult<PyValue> as_int = call("coax_impedance", {F(0.0035), F(0.001), I(1)});
  ASSERT_TRUE(plain.ok() && as_int.ok());
  // Comparing the printed dicts covers names, order and values in one step.
  EXPECT_EQ(qv::repr_value(plain.value()), qv::repr_value(as_int.value()));
  PyResult<PyValue> no_f = call("quarter_wave_transformer", {F(100), F(50), N(), F(1.0)});
  ASSERT_TRUE(no_f.ok());
  // Without a frequency the length key is absent altogether, not present with None.
  EXPECT_EQ(keys_of(no_f.value()), std::vector<std::string>{"Zt"});
  PyResult<PyValue> with_f = call("quarter_wave_transformer", {F(100), F(50), F(1e9), F(1.0)});
  ASSERT_TRUE(with_f.ok());
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments;
  // the one-name list above needs none.
  EXPECT_EQ(keys_of(with_f.value()), (std::vector<std::string>{"Zt", "length"}));
}

// Results at the edges of the float range follow the runtime: a power of
// ten below the range is 0.0, an infinite quotient an infinite level.
TEST(ProceduresBasicExamples, FloatRangeEdgesPassThrough) {
  // -4000 dB is 10^-400, far below the smallest positive double of about 4.9e-324, so the ratio
  // becomes 0.0 and the call still succeeds.
  PyResult<PyValue> tiny = call("db_to_power_ratio", {F(-4000)});
  ASSERT_TRUE(tiny.ok());
  EXPECT_EQ(output(tiny.value(), "ratio")->as_float(), 0.0);
  // 1e306 W is 1e309 mW, above the largest double of about 1.8e308, so the level is infinite and
  // not an error.
  PyResult<PyValue> big = call("watts_to_dbm", {F(1e306)});
  ASSERT_TRUE(big.ok());
  EXPECT_TRUE(std::isinf(output(big.value(), "dBm")->as_float()));
  // Both powers are valid inputs, but their quotient of 1e600 is not representable.
  PyResult<PyValue> huge_snr = call("snr_from_powers", {F(1e300), F(1e-300)});
  ASSERT_TRUE(huge_snr.ok());
  EXPECT_TRUE(std::isinf(output(huge_snr.value(), "snr_db")->as_float()));
  // The ratio underflows to 0, and log2(1 + 0) makes the capacity exactly 0.0.
  PyResult<PyValue> low = call("shannon_capacity", {F(1000), F(-4000)});
  ASSERT_TRUE(low.ok());
  EXPECT_EQ(output(low.value(), "C")->as_float(), 0.0);
  // Each gain alone fits a double, as 10^-160 and 10^-170; only together, as 10^-330, do they fall
  // below the range.
  PyResult<PyValue> weak = call("friis_received_power", {F(1), F(-1600), F(-1700), F(2.4e9), F(1000)});
  ASSERT_TRUE(weak.ok());
  EXPECT_EQ(output(weak.value(), "Pr")->as_float(), 0.0);
  // Power times cross-section is already 1e600, so the range comes out infinite.
  PyResult<PyValue> far = call("radar_max_range", {F(1e300), F(40), F(3e9), F(1e300), F(1e-300)});
  ASSERT_TRUE(far.ok());
  EXPECT_TRUE(std::isinf(output(far.value(), "Rmax")->as_float()));
}

}  // namespace
}  // namespace basic_examples_test
