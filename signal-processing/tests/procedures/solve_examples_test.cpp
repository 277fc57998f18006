// The worked example of each sampling, decibel, capacity, line, antenna,
// noise, radar, Fourier, reflection, modulation and error-rate procedure,
// solved through the engine as a caller does (quantity texts with units, the
// checked re-run): SOLVED, with the primary output equal to the documented
// value, bit for bit where every digit is known, else to the digits written.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "qv_engine/runtime/boundary.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace solve_examples_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;

double read_double(std::string_view text) {
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The primary output's documented value: exact when every digit is given.
struct Primary {
  const char* key;
  const char* value;
  bool exact;
};

Answer solve_example(const qv::Model& m, const std::string& key) {
  const qv::Procedure* p = m.find_procedure(key);
  Answer a;
  if (p == nullptr) {
    a.message = "no such procedure";
    return a;
  }
  std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p->structured_example);
  if (!ex) {
    a.message = "unreadable example " + p->structured_example;
    return a;
  }
  return qv::solve(m, ex->key, ex->inputs);
}

TEST(ProceduresSolveExamples, PrimaryOutputsAreTheDocumentedValues) {
  const std::vector<Primary> table = {
      // sampling and signal basics
      {"alias_frequency", "3000.0", true},
      {"nyquist_rate", "8000.0", true},
      {"period_from_frequency", "0.02", true},
      {"frequency_from_period", "500.0", true},
      {"sine_rms", "7.071067811865475", true},
      {"quantization_snr", "74.00811155", false},
      {"signal_statistics", "1.8708286933869707", true},
      // decibels and levels
      {"watts_to_dbm", "33.0102999566", false},
      {"dbm_to_watts", "1.0", true},
      {"power_ratio_to_db", "23.0102999566", false},
      {"db_to_power_ratio", "199.526231497", false},
      {"amplitude_ratio_to_db", "33.9794000867", false},
      {"db_to_amplitude_ratio", "1.99526231497", false},
      {"snr_from_powers", "23.0102999566", false},
      {"dbm_power_sum", "13.0102999566", false},
      // channel capacity
      {"shannon_capacity", "29901.6787765", false},
      {"shannon_min_snr", "14.9136169383", false},
      // lines and antennas
      {"quarter_wave_transformer", "70.71067812", false},
      {"coax_impedance", "50.07585194", false},
      {"free_space_path_loss", "80.0520080561", false},
      {"friis_received_power", "-55.0520080561", false},
      {"dish_antenna_gain", "47.3526353847", false},
      // noise and radar
      {"noise_figure_cascade", "2.25828317057", false},
      {"radar_received_power", "5.03233222119e-12", false},
      {"radar_max_range", "266343.637135", false},
      {"radar_doppler", "2001.38477147", false},
      // Fourier series and transforms
      {"fourier_series_harmonic", "0.8488263631567752", true},
      {"rect_pulse_spectrum", "0.00180063263231", false},
      {"exponential_pulse_spectrum", "0.0007071066547685352", true},
      {"thd", "0.05916079783099616", true},
      // reflection and standing waves
      {"reflection_coefficient", "0.2773500981", false},
      {"vswr_from_reflection", "1.4999999999999998", true},
      {"reflection_from_vswr", "0.3333333333333333", true},
      {"input_impedance", "25.00000000", false},
      // modulation
      {"am_power", "1320.0", true},
      {"am_modulation_index", "0.6666666666666666", true},
      {"fm_spectrum", "180000.0", true},
      // error rates (M-PSK to ten significant digits)
      {"bpsk_ber", "0.000190907774076", false},
      {"qpsk_error_rates", "0.00477087762901", false},
      {"noncoherent_ber", "0.0676676402671", false},
      {"mpsk_symbol_error", "0.01250081804", false},
      {"mqam_symbol_error", "0.00700429429401", false},
  };
  const qv::Model& m = sp::registered_model();
  for (const Primary& row : table) {
    SCOPED_TRACE(row.key);
    Answer a = solve_example(m, row.key);
    ASSERT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
    ASSERT_TRUE(a.value.has_value());
    const double want = read_double(row.value);
    if (row.exact)
      EXPECT_TRUE(same_bits(*a.value, want)) << qv::json_float_text(*a.value) << " != " << row.value;
    else
      EXPECT_NEAR(*a.value, want, sp_test::half_last_digit(row.value)) << qv::json_float_text(*a.value);
  }
}

// The one primary output of the group that is a list.
TEST(ProceduresSolveExamples, AnalyticEnvelopeGivesTheExactEnvelope) {
  Answer a = solve_example(sp::registered_model(), "analytic_envelope");
  ASSERT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
  EXPECT_FALSE(a.value.has_value());
  ASSERT_EQ(a.values.size(), 2u);
  EXPECT_EQ(a.values[0].symbol, "envelope");
  EXPECT_EQ(qv::json_write(a.values[0].value), "[1.0,1.0,1.0,1.0]");
  EXPECT_EQ(a.values[1].symbol, "hilbert");
  EXPECT_EQ(qv::json_write(a.values[1].value), "[0.0,1.0,0.0,-1.0]");
}

Answer solve_with(std::string_view key, std::vector<GivenInput> inputs) {
  return qv::solve(sp::registered_model(), key, inputs);
}

GivenInput T(const char* name, const char* text) { return {name, InputValue::text(text)}; }
GivenInput N(const char* name, double x) { return {name, InputValue::number(x)}; }

TEST(ProceduresSolveExamples, QuantityTextsAreReadInTheirUnits) {
  Answer a = solve_with("alias_frequency", {T("f", "7 kHz"), T("fs", "10 kHz")});
  ASSERT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
  ASSERT_TRUE(a.value.has_value());
  EXPECT_TRUE(same_bits(*a.value, 3000.0));
  EXPECT_EQ(a.unit, "Hz");
  EXPECT_EQ(a.solved_for, "f_alias");
  ASSERT_EQ(a.si.size(), 2u);
  EXPECT_EQ(a.si[0], (std::pair<std::string, double>{"f", 7000.0}));
  EXPECT_EQ(a.si[1], (std::pair<std::string, double>{"fs", 10000.0}));

  Answer wrong = solve_with("alias_frequency", {T("f", "7 m"), T("fs", "10 kHz")});
  EXPECT_EQ(wrong.outcome, qv::Outcome::InvalidInput);
  EXPECT_EQ(wrong.message, "f is a frequency: its unit must be like Hz, not 'm'.");
  EXPECT_FALSE(wrong.value.has_value());
}

// Results with zeros and infinities still pass the checked re-run.
TEST(ProceduresSolveExamples, MatchedLoadAndPureToneSolve) {
  Answer matched = solve_with("reflection_coefficient", {T("RL", "50 ohm"), T("Z0", "50 ohm")});
  ASSERT_EQ(matched.outcome, qv::Outcome::Solved) << matched.message;
  ASSERT_TRUE(matched.value.has_value());
  EXPECT_TRUE(same_bits(*matched.value, 0.0));  // gamma_mag is +0.0
  // JSON has no infinity: the infinite return loss crosses as a number beyond
  // every double, which reads back as +inf.
  std::string outputs;
  for (const qv::ValueEntry& v : matched.values) outputs += v.symbol + "=" + qv::json_write(v.value) + " ";
  EXPECT_EQ(outputs,
            "gamma_mag=0.0 gamma_angle_deg=0.0 gamma_re=0.0 gamma_im=0.0 vswr=1.0 return_loss_db=1e999 "
            "mismatch_loss_db=0.0 ");

  Answer tone = solve_with("thd", {T("V", "1, 0")});
  ASSERT_EQ(tone.outcome, qv::Outcome::Solved) << tone.message;
  ASSERT_TRUE(tone.value.has_value());
  EXPECT_TRUE(same_bits(*tone.value, 0.0));
  outputs.clear();
  for (const qv::ValueEntry& v : tone.values) outputs += v.symbol + "=" + qv::json_write(v.value) + " ";
  EXPECT_EQ(outputs, "thd=0.0 percent=0.0 db=-1e999 ");
}

// A power of ten beyond the float range is the engine's failure, not the
// user's, so it is not shown as an invalid input.
// A level whose ratio lies beyond the float range is the input's doing: it
// is refused with the range the input must keep to.
TEST(ProceduresSolveExamples, OverflowingLevelIsRefusedWithItsRange) {
  Answer a = solve_with("db_to_power_ratio", {N("dB", 4000)});
  EXPECT_EQ(a.outcome, qv::Outcome::InvalidInput);
  EXPECT_EQ(a.message,
            "Decibels to power ratio: with dB = 4000 the computation goes beyond the range of floating-point "
            "numbers (about 1e-308 to 1e308 in size); keep dB at most about 3080.");
  EXPECT_FALSE(a.value.has_value());
}

}  // namespace
}  // namespace solve_examples_test
