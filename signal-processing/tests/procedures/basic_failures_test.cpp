// Refusals of the sampling, decibel, capacity, line, antenna, noise and
// radar bodies: every message, which input is reported when several are
// bad, runtime errors at the edge of the float range, and the frame (the
// body takes over its arguments and is a pure function of them).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "procedures/basic_support.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/compare.h"

namespace basic_failures_test {
namespace {

using namespace sp_test;

// Separates the finite check from the sign check: infinity is greater than zero, so a test for a
// positive number alone would accept it.
const double kInf = std::numeric_limits<double>::infinity();
// Each ordered comparison with NaN is false, so a check written as x <= 0 would let it through.
// The rows using it pin down that it is refused.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The tails start with a space because the input's name is put in front. They are std::string so
// that a literal can be joined with +, which two literals cannot. This one is expected for zero,
// negative, infinite and text inputs.
const std::string kPos = " must be a positive finite number";
// For inputs where zero and negative numbers are valid, such as levels and gains in dB; the rows
// refuse infinities, NaN and bools.
const std::string kReal = " must be a finite real number";
// One message serves both a value that is no list and a list with a bad item, so the text does not
// tell which item was at fault.
const std::string kList = " must be a list of finite numbers";

// One call that must fail, with the complete failure text, so a changed word in a message breaks
// its row.
struct Refusal {
  const char* key;
  // May hold several bad inputs at once; the expected text then fixes which of them is reported.
  std::vector<PyValue> args;
  // The Overflow and ZeroDivision rows hold the kind alone, with no colon or message.
  std::string failure;  // "Kind: message"
};

// Adds the kind that refused inputs carry, so that a row also fails if the right message comes
// with another kind.
std::string V(const std::string& m) { return "Value: " + m; }

// The order of the checks is part of what is tested, and it is not always the order of the
// arguments. radar_received_power reports the range, its last input, before a bad power, and
// friis_received_power reports the distance before an infinite gain. In noise_figure_cascade
// unequal list lengths win over a negative figure. Moving a check inside a body can therefore
// break a row although each message stays the same.
TEST(ProceduresBasicFailures, EveryMessageVerbatimAndTheFirstBadInputWins) {
  // Many rows sit right at a limit. At 299792458 Hz the wavelength is 1 m, so 0.999 m is just too
  // near; 29979245.8 m/s is a tenth of the speed of light and already refused. The last group
  // passes the input checks and fails in the arithmetic: 4000 dB is 10^400, 6200 dB as an
  // amplitude is 10^310, and a range of 2e77 to the fourth power is 1.6e309, all above 1.8e308.
  // Two gains of -1700 dB multiply to 10^-340, which is 0, and dividing by that gives
  // ZeroDivision.
  const std::vector<Refusal> cases = {
      // sampling
      {"alias_frequency", {F(-1), F(10)}, V("signal frequency must be a finite number >= 0")},
      {"alias_frequency", {B(true), F(10)}, V("signal frequency must be a finite number >= 0")},
      {"alias_frequency", {F(kNan), F(10)}, V("signal frequency must be a finite number >= 0")},
      {"alias_frequency", {F(7000), F(0)}, V("sampling rate" + kPos)},
      {"alias_frequency", {F(-1), F(0)}, V("signal frequency must be a finite number >= 0")},
      {"nyquist_rate", {F(0)}, V("maximum frequency" + kPos)},
      {"period_from_frequency", {F(-50)}, V("frequency" + kPos)},
      {"frequency_from_period", {F(kInf)}, V("period" + kPos)},
      {"sine_rms", {S("10")}, V("peak value" + kPos)},
      {"quantization_snr", {F(12.5)}, V("number of bits must be a whole number")},
      {"quantization_snr", {F(kInf)}, V("number of bits must be a whole number")},
      {"quantization_snr", {I(0)}, V("number of bits must be at least 1")},
      {"quantization_snr", {I(65)}, V("number of bits must be at most 64")},
      {"signal_statistics", {L({})}, V("signal x needs at least 1 values")},
      {"signal_statistics", {L({F(1), B(true)})}, V("signal x" + kList)},
      {"signal_statistics", {L({F(1), S("2")})}, V("signal x" + kList)},
      {"signal_statistics", {F(1)}, V("signal x" + kList)},
      // decibels
      {"watts_to_dbm", {F(0)}, V("power" + kPos)},
      {"dbm_to_watts", {F(kNan)}, V("power level in dBm" + kReal)},
      {"power_ratio_to_db", {F(-2)}, V("power ratio" + kPos)},
      {"amplitude_ratio_to_db", {F(0)}, V("amplitude ratio" + kPos)},
      {"db_to_power_ratio", {F(kInf)}, V("level in dB" + kReal)},
      {"db_to_amplitude_ratio", {B(false)}, V("level in dB" + kReal)},
      {"snr_from_powers", {F(0), F(1)}, V("signal power" + kPos)},
      {"snr_from_powers", {F(1), F(0)}, V("noise power" + kPos)},
      {"snr_from_powers", {F(0), F(0)}, V("signal power" + kPos)},
      {"dbm_power_sum", {L({})}, V("power levels in dBm needs at least 1 values")},
      {"dbm_power_sum", {L({F(1), F(kNan)})}, V("power levels in dBm" + kList)},
      // capacity
      {"shannon_capacity", {F(0), F(30)}, V("bandwidth" + kPos)},
      {"shannon_capacity", {F(3000), F(kInf)}, V("SNR in dB" + kReal)},
      {"shannon_capacity", {F(0), F(kInf)}, V("bandwidth" + kPos)},
      {"shannon_min_snr", {F(0), F(1)}, V("data rate" + kPos)},
      {"shannon_min_snr", {F(1), F(-1)}, V("bandwidth" + kPos)},
      {"shannon_min_snr", {F(0), F(0)}, V("data rate" + kPos)},
      {"shannon_min_snr", {F(201), F(1)}, V("the spectral efficiency C/B must be at most 200 bit/s/Hz")},
      // lines
      {"quarter_wave_transformer", {F(0), F(50), N(), F(1)}, V("load resistance" + kPos)},
      {"quarter_wave_transformer", {F(100), F(-50), N(), F(1)}, V("line impedance to match" + kPos)},
      {"quarter_wave_transformer", {F(100), F(50), N(), F(0)}, V("velocity factor" + kPos)},
      {"quarter_wave_transformer", {F(100), F(50), N(), F(1.2)}, V("the velocity factor must be at most 1")},
      {"quarter_wave_transformer", {F(100), F(50), F(0), F(1)}, V("frequency" + kPos)},
      {"quarter_wave_transformer", {F(100), F(50), F(0), F(1.2)}, V("the velocity factor must be at most 1")},
      {"quarter_wave_transformer", {F(100), F(50), S("1 GHz"), F(1)}, V("frequency" + kPos)},
      {"coax_impedance", {F(0), F(0.001), F(2.25)}, V("outer conductor diameter" + kPos)},
      {"coax_impedance", {F(0.0035), F(-1), F(2.25)}, V("inner conductor diameter" + kPos)},
      {"coax_impedance", {F(0.0035), F(0.001), F(0)}, V("relative permittivity" + kPos)},
      {"coax_impedance", {F(0.0035), F(0.004), F(2.25)},
       V("the inner diameter must be smaller than the outer diameter")},
      {"coax_impedance", {F(0.0035), F(0.0035), F(2.25)},
       V("the inner diameter must be smaller than the outer diameter")},
      {"coax_impedance", {F(0.0035), F(0.001), F(0.5)}, V("the relative permittivity is at least 1")},
      {"coax_impedance", {F(0.0035), F(0.004), F(0.5)},
       V("the inner diameter must be smaller than the outer diameter")},
      // antennas
      {"free_space_path_loss", {F(0), F(2.4e9)}, V("distance" + kPos)},
      {"free_space_path_loss", {F(100), F(0)}, V("frequency" + kPos)},
      {"free_space_path_loss", {F(0.999), F(299792458)},
       V("the distance must be at least one wavelength (far field)")},
      {"friis_received_power", {F(0), F(10), F(5), F(2.4e9), F(1000)}, V("transmit power" + kPos)},
      {"friis_received_power", {F(1), F(10), F(5), F(0), F(1000)}, V("frequency" + kPos)},
      {"friis_received_power", {F(1), F(10), F(5), F(2.4e9), F(0)}, V("distance" + kPos)},
      {"friis_received_power", {F(1), F(kInf), F(5), F(2.4e9), F(0)}, V("distance" + kPos)},
      {"friis_received_power", {F(1), F(kInf), F(5), F(2.4e9), F(1000)}, V("transmit antenna gain" + kReal)},
      {"friis_received_power", {F(1), F(10), F(kNan), F(2.4e9), F(1000)}, V("receive antenna gain" + kReal)},
      {"friis_received_power", {F(1), F(10), F(5), F(2.4e9), F(0.1)},
       V("the distance must be at least one wavelength (far field)")},
      {"dish_antenna_gain", {F(0), F(1e10), F(0.55)}, V("dish diameter" + kPos)},
      {"dish_antenna_gain", {F(3), F(-1), F(0.55)}, V("frequency" + kPos)},
      {"dish_antenna_gain", {F(3), F(1e10), F(0)}, V("aperture efficiency" + kPos)},
      {"dish_antenna_gain", {F(3), F(1e10), F(1.5)}, V("the aperture efficiency must be at most 1 (100 %)")},
      {"dish_antenna_gain", {F(0.01), F(1e10), F(1.5)}, V("the aperture efficiency must be at most 1 (100 %)")},
      {"dish_antenna_gain", {F(0.01), F(1e10), F(0.5)}, V("the aperture must be at least one wavelength across")},
      // noise
      {"noise_figure_cascade", {S("2, 6"), LF({1, 2})}, V("noise figures in dB" + kList)},
      {"noise_figure_cascade", {L({}), LF({1})}, V("noise figures in dB needs at least 1 values")},
      {"noise_figure_cascade", {LF(std::vector<double>(101, 1.0)), LF({1})},
       V("noise figures in dB allows at most 100 values")},
      {"noise_figure_cascade", {LF({1}), L({F(kInf)})}, V("gains in dB" + kList)},
      {"noise_figure_cascade", {LF({1}), L({})}, V("gains in dB needs at least 1 values")},
      {"noise_figure_cascade", {LF({1}), LF(std::vector<double>(101, 1.0))},
       V("gains in dB allows at most 100 values")},
      {"noise_figure_cascade", {LF({1, 2}), LF({10})}, V("give one noise figure and one gain per stage")},
      {"noise_figure_cascade", {LF({-1, 2}), LF({10})}, V("give one noise figure and one gain per stage")},
      {"noise_figure_cascade", {LF({2, -0.5}), LF({10, 10})}, V("a noise figure in dB is never negative")},
      // radar
      {"radar_received_power", {F(1e6), F(40), F(3e9), F(1), F(0)}, V("range" + kPos)},
      {"radar_received_power", {F(0), F(40), F(3e9), F(1), F(0)}, V("range" + kPos)},
      {"radar_received_power", {F(0), F(40), F(3e9), F(1), F(1e5)}, V("peak transmit power" + kPos)},
      {"radar_received_power", {F(1e6), F(kInf), F(0), F(1), F(1e5)}, V("frequency" + kPos)},
      {"radar_received_power", {F(1e6), F(kInf), F(3e9), F(0), F(1e5)}, V("radar cross-section" + kPos)},
      {"radar_received_power", {F(1e6), F(kInf), F(3e9), F(1), F(1e5)}, V("antenna gain in dBi" + kReal)},
      {"radar_max_range", {F(1e6), F(40), F(3e9), F(1), F(0)}, V("minimum detectable signal" + kPos)},
      {"radar_max_range", {F(0), F(40), F(3e9), F(1), F(0)}, V("minimum detectable signal" + kPos)},
      {"radar_max_range", {F(1e6), F(kNan), F(3e9), F(1), F(1e-13)}, V("antenna gain in dBi" + kReal)},
      {"radar_doppler", {F(kInf), F(1e10)}, V("radial velocity" + kReal)},
      {"radar_doppler", {F(30), F(0)}, V("frequency" + kPos)},
      {"radar_doppler", {F(29979245.8), F(1e10)}, V("the radial velocity must be far below the speed of light")},
      {"radar_doppler", {F(-29979245.8), F(1e10)}, V("the radial velocity must be far below the speed of light")},
      // runtime errors at the edge of the float range
      {"db_to_power_ratio", {F(4000)}, "Overflow"},
      {"db_to_amplitude_ratio", {F(6200)}, "Overflow"},
      {"dbm_to_watts", {F(3100)}, "Overflow"},
      {"dbm_power_sum", {LF({10, 3100})}, "Overflow"},
      {"shannon_capacity", {F(1000), F(3100)}, "Overflow"},
      {"snr_from_powers", {F(1e-300), F(1e300)}, V("math domain error")},
      {"free_space_path_loss", {F(1e153), F(1e10)}, "Overflow"},
      {"friis_received_power", {F(1), F(3200), F(5), F(2.4e9), F(1000)}, "Overflow"},
      {"noise_figure_cascade", {LF({3100}), LF({10})}, "Overflow"},
      {"noise_figure_cascade", {LF({1, 1, 1}), LF({-1700, -1700, 0})}, "ZeroDivision"},
      {"radar_received_power", {F(1e6), F(3100), F(3e9), F(1), F(1e5)}, "Overflow"},
      {"radar_received_power", {F(1e6), F(40), F(3e9), F(1), F(2e77)}, "Overflow"},
  };
  for (const Refusal& c : cases) {
    // The expected text is part of the label because many rows share a key.
    SCOPED_TRACE(std::string(c.key) + " expecting " + c.failure);
    // Not fatal, so one run lists every row that differs.
    EXPECT_EQ(failure(call(c.key, c.args)), c.failure);
  }
}

// Each body's worked example, as a body is called twice by the checked run.
const std::vector<std::pair<const char*, std::vector<PyValue>>>& worked_examples() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. The tests below share these values, so none of them may change an argument in
  // place.
  static const std::vector<std::pair<const char*, std::vector<PyValue>>> examples = {
      {"alias_frequency", {F(7000), F(10000)}},
      {"nyquist_rate", {F(4000)}},
      {"period_from_frequency", {F(50)}},
      {"frequency_from_period", {F(0.002)}},
      {"sine_rms", {F(10)}},
      {"quantization_snr", {I(12)}},
      {"signal_statistics", {LF({1, -2, 3, 0})}},
      {"watts_to_dbm", {F(2)}},
      {"dbm_to_watts", {F(30)}},
      {"power_ratio_to_db", {F(200)}},
      {"db_to_power_ratio", {F(23)}},
      {"amplitude_ratio_to_db", {F(50)}},
      {"db_to_amplitude_ratio", {F(6)}},
      {"snr_from_powers", {F(0.002), F(1e-05)}},
      {"dbm_power_sum", {LF({10, 10})}},
      {"shannon_capacity", {F(3000), F(30)}},
      {"shannon_min_snr", {F(1e7), F(2e6)}},
      {"quarter_wave_transformer", {F(100), F(50), F(1e9), F(1.0)}},
      {"coax_impedance", {F(0.0035), F(0.001), F(2.25)}},
      {"free_space_path_loss", {F(100), F(2.4e9)}},
      {"friis_received_power", {F(1), F(10), F(5), F(2.4e9), F(1000)}},
      {"dish_antenna_gain", {F(3), F(1e10), F(0.55)}},
      {"noise_figure_cascade", {LF({2, 6, 10}), LF({15, 20, 10})}},
      {"radar_received_power", {F(1e6), F(40), F(3e9), F(1), F(100000)}},
      {"radar_max_range", {F(1e6), F(40), F(3e9), F(1), F(1e-13)}},
      {"radar_doppler", {F(30), F(1e10)}},
  };
  return examples;
}

// A body that kept state between calls, or built its dict in a varying order, would differ on the
// second call.
TEST(ProceduresBasicFrame, TwoCallsGiveEqualDictsInTheSameOrder) {
  // The tests here only loop over the table, so a dropped row would go unnoticed without this
  // count. Adding a body means adding its row and raising the number.
  ASSERT_EQ(worked_examples().size(), 26u);
  for (const auto& [key, args] : worked_examples()) {
    SCOPED_TRACE(key);
    PyResult<PyValue> first = call(key, args);
    PyResult<PyValue> second = call(key, args);
    // Prints both outcomes, since either call may be the one that failed.
    ASSERT_TRUE(first.ok() && second.ok()) << failure(first) << failure(second);
    // Checked apart from the full text below, so a mere change of order is easy to recognise.
    EXPECT_EQ(keys_of(first.value()), keys_of(second.value()));
    EXPECT_EQ(qv::repr_value(first.value()), qv::repr_value(second.value()));
  }
}

// The body takes its arguments over, on success and on failure alike, and
// changes nothing that a caller still holds (a list input is copied).
TEST(ProceduresBasicFrame, BodiesTakeOverTheirArgumentsAndLeaveSharedListsAlone) {
  // Calls the bodies directly and not through call(), because the test has to look at the argument
  // vector after the body has run.
  for (const auto& [key, args] : worked_examples()) {
    SCOPED_TRACE(key);
    std::vector<PyValue> owned;
    // owned is what the body may empty, while args stays with the table as the caller's side.
    for (const PyValue& a : args) owned.push_back(qv::value_clone(a));
    // Wrapping the arguments in a list gives one text for all of them, to compare after the call.
    std::string before = qv::repr_value(qv::list_from_vec(args));
    ASSERT_TRUE(sp_test::body_of(key)(owned).ok());
    // A body that only read its arguments would leave the values here; None in each place shows
    // that they were moved out.
    for (const PyValue& a : owned) EXPECT_TRUE(a.is(PyKind::None));
    // A body that sorted or converted a shared list in place would show up here as changed text.
    EXPECT_EQ(qv::repr_value(qv::list_from_vec(args)), before);
    // A refusal releases them too: a bool is never a valid input.
    std::vector<PyValue> bad(args.size(), B(true));
    // bad has as many items as the worked example, so the refusal comes from the input check and
    // not from the argument count.
    EXPECT_FALSE(sp_test::body_of(key)(bad).ok());
    for (const PyValue& a : bad) EXPECT_TRUE(a.is(PyKind::None));
  }
}

// A wrong count is a mistake in the call and not in a value, so it carries the kind Type, with the
// body's name in the message.
TEST(ProceduresBasicFrame, AWrongArgumentCountIsNotAValueError) {
  // A named vector, because the body empties the caller's vector in place.
  std::vector<PyValue> none;
  PyResult<PyValue> r = sp::proc_alias_frequency(none);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(failure(r), "Type: alias_frequency() takes 2 arguments");
  std::vector<PyValue> three = {F(1), F(2), F(3)};
  // With a single parameter the message says "argument", not "arguments".
  EXPECT_EQ(failure(sp::proc_nyquist_rate(three)), "Type: nyquist_rate() takes 1 argument");
  // The surplus arguments are released as well, even though the count is wrong before any value is
  // looked at.
  for (const PyValue& a : three) EXPECT_TRUE(a.is(PyKind::None));
}

// Every body computes through the budgeted operators: one step short of
// what a full run takes ends it with the runtime's "work limit".
TEST(ProceduresBasicFrame, AShortWorkBudgetStopsEveryBody) {
  // One budget shared by all calls. Its count keeps running, so each limit below is set relative
  // to the current count, and whatever is changed must be put back.
  qv::WorkBudget& budget = qv::work_budget();
  for (const auto& [key, args] : worked_examples()) {
    SCOPED_TRACE(key);
    const uint64_t start = budget.count;
    // Measures the full cost with the limit still at its maximum. The runs below use the same
    // arguments and so need the same number of steps.
    ASSERT_TRUE(call(key, args).ok());
    const uint64_t steps = budget.count - start;
    // Besides showing that the body is budgeted at all, this keeps steps - 1 from wrapping round,
    // as the type is unsigned.
    ASSERT_GT(steps, 0u);
    // If the count went from 500 to 537, steps is 37 and the limit becomes 537 + 36 = 573, while a
    // full run would reach 574.
    budget.limit = budget.count + steps - 1;
    // Cleared first, so that a true flag afterwards can only come from this run.
    budget.limit_reached = false;
    PyResult<PyValue> cut = call(key, args);
    // Lifted before the checks, so that nothing after the shortened call runs under its limit.
    budget.limit = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(failure(cut), "Unsupported: work limit");
    // Raising the limit does not clear the flag, which is why it is reset by hand on the next
    // line.
    EXPECT_TRUE(budget.limit_reached);
    budget.limit_reached = false;
    // Computed anew because the shortened run has moved the count. Exactly steps must be enough:
    // reaching the limit is allowed, only passing it stops a body.
    budget.limit = budget.count + steps;
    EXPECT_TRUE(call(key, args).ok());
    // Otherwise the next body's measuring run would start with no steps left.
    budget.limit = std::numeric_limits<uint64_t>::max();
  }
}

}  // namespace
}  // namespace basic_failures_test
