#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_numbers.h"
#include "support/example_call.h"

namespace extreme_inputs_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;
using qv::Json;
using sp_test::output_of;
using qv::Outcome;

// Outputs that the mathematics makes infinite: decibels of a ratio that is
// exactly zero (the linear output beside it), and the return loss of no
// reflection.
struct MeantInfinity {
  std::string_view key;
  std::string_view output;
  std::string_view zero_output;  // must be 0 when the output is infinite
};
constexpr MeantInfinity kMeantInfinities[] = {
    {"dc_gain", "gain_db", "gain"},
    {"thd", "db", "thd"},
    {"frequency_response", "magnitude_db", "magnitude"},
    {"reflection_coefficient", "return_loss_db", "gamma_mag"},
    {"vswr_from_reflection", "return_loss_db", ""},
    {"reflection_from_vswr", "return_loss_db", "gamma"},
};

// A message longer than this repeats more than a given value should.
constexpr size_t kMessageMax = 400;

// An infinity is written as a JSON number beyond every double (1e999),
// which reads back as that infinity.
bool is_infinity(const Json& j) {
  if (!j.is_number()) return false;
  const std::string text(j.number_text());
  return std::isinf(std::strtod(text.c_str(), nullptr));
}

// NaN (written as null) or an infinity anywhere in the value.
bool holds_non_finite(const Json& j) {
  if (j.is_null() || is_infinity(j)) return true;
  if (j.is_array())
    for (const Json& item : j.items())
      if (holds_non_finite(item)) return true;
  if (j.is_object())
    for (const qv::JsonMember& m : j.members())
      if (holds_non_finite(m.second)) return true;
  return false;
}

// What is wrong with one answer, or nothing.
std::optional<std::string> fault_of(const std::string& key, const Answer& a) {
  if (a.outcome == Outcome::InternalError) return "INTERNAL_ERROR: " + a.message;
  if (a.message.size() > kMessageMax) return "a message of " + std::to_string(a.message.size()) + " bytes";
  if (a.outcome != Outcome::Solved) {
    if (a.message.empty() || a.message.back() != '.') return "no sentence: '" + a.message + "'";
    return std::nullopt;
  }
  for (const qv::ValueEntry& e : a.values) {
    if (!holds_non_finite(e.value)) continue;
    bool meant = false;
    for (const MeantInfinity& m : kMeantInfinities) {
      if (m.key != key || m.output != e.symbol || !is_infinity(e.value)) continue;
      const Json* zero = m.zero_output.empty() ? nullptr : output_of(a, m.zero_output);
      meant = m.zero_output.empty() || (zero != nullptr && zero->is_number() && zero->number_text() == "0.0");
    }
    if (!meant) return "SOLVED with " + e.symbol + " = " + qv::json_write(e.value).substr(0, 80);
  }
  return std::nullopt;
}

// A given value to try, or one of the two large values built once and
// moved in and out of the inputs.
struct Variant {
  std::string name;
  InputValue value;
  InputValue* shared = nullptr;
};

std::vector<Variant> scalar_variants(InputValue& million, InputValue& long_text) {
  std::vector<Variant> out = {
      {"1e308", InputValue::number(1e308)},
      {"-1e308", InputValue::number(-1e308)},
      {"5e-324", InputValue::number(5e-324)},
      {"inf", InputValue::number(INFINITY)},
      {"-inf", InputValue::number(-INFINITY)},
      {"nan", InputValue::number(NAN)},
      {"10^9", InputValue::integer(1000000000)},
      {"10^18", InputValue::integer(1000000000000000000)},
      {"-10^9", InputValue::integer(-1000000000)},
      {"'1e308'", InputValue::text("1e308")},
  };
  out.push_back({"a list of 10^6 numbers", InputValue::number(0), &million});
  out.push_back({"a long text", InputValue::number(0), &long_text});
  return out;
}

// Lists holding +-1e308: alone, mixed, and in the worked example's list.
std::vector<Variant> list_variants(const InputValue* example, InputValue& long_text) {
  std::vector<Variant> out = {
      {"[1e308, 1e308, -1e308]", InputValue::text("1e308, 1e308, -1e308")},
      {"[-1e308]", InputValue::text("-1e308")},
      {"[1, 1e308]", InputValue::text("1, 1e308")},
      {"[5e-324, 1]", InputValue::text("5e-324, 1")},
  };
  if (example != nullptr && example->is_text()) {
    const std::string& text = example->as_text();
    const size_t comma = text.find(',');
    const std::string rest = comma == std::string::npos ? "" : text.substr(comma);
    out.push_back({"the example's list from 1e308", InputValue::text("1e308" + rest)});
    out.push_back({"the example's list from -1e308", InputValue::text("-1e308" + rest)});
    std::string alternating;
    for (size_t i = 0, n = std::count(text.begin(), text.end(), ',') + 1; i < n; ++i)
      alternating += i == 0 ? "1e308" : i % 2 ? ", -1e308" : ", 1e308";
    out.push_back({"+-1e308 at the example's length", InputValue::text(alternating)});
  }
  out.push_back({"a long text", InputValue::number(0), &long_text});
  return out;
}

// Every capability, each input in turn given an extreme value in place of
// the worked example's (or beside it, for an optional input the example
// leaves out): every answer is an outcome with a sentence of bounded length,
// never INTERNAL_ERROR, and a SOLVED answer holds no NaN or infinity the
// mathematics does not make.
TEST(ModelExtremeInputs, EveryCapabilityAnswersEveryExtremeSoundly) {
  const qv::Model& m = sp::registered_model();
  std::vector<Json> numbers;
  numbers.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) numbers.push_back(Json::number(i % 2 ? "1.5" : "2"));
  InputValue million = InputValue::json(Json::array(std::move(numbers)));
  std::string text;
  while (text.size() < 1000000) text += "The quick brown fox jumps over the lazy dog, 12 times. ";
  InputValue long_text = InputValue::text(std::move(text));

  size_t answers = 0;
  std::vector<std::string> faults;
  for (const qv::Procedure& p : m.procedures) {
    std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    ASSERT_TRUE(ex) << p.structured_example;
    for (const qv::InputSpec& spec : p.inputs) {
      std::vector<GivenInput> inputs = ex->inputs;
      size_t slot = inputs.size();
      for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].name == spec.symbol) slot = i;
      const InputValue* example = slot < inputs.size() ? &inputs[slot].value : nullptr;
      std::vector<Variant> variants = spec.type == "vector" ? list_variants(example, long_text)
                                                            : scalar_variants(million, long_text);
      if (slot == inputs.size()) inputs.push_back({spec.symbol, InputValue::number(0)});
      for (Variant& v : variants) {
        inputs[slot].value = v.shared != nullptr ? std::move(*v.shared) : std::move(v.value);
        Answer a = qv::solve(m, p.key, inputs);
        if (v.shared != nullptr) *v.shared = std::move(inputs[slot].value);
        ++answers;
        if (std::optional<std::string> f = fault_of(p.key, a))
          faults.push_back(p.key + " with " + spec.symbol + " = " + v.name + ": " + *f);
      }
    }
  }
  EXPECT_GT(answers, 1500u);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n"
                              << (faults.empty() ? "" : faults.front()) << "\n"
                              << (faults.size() > 1 ? faults[1] : "");
}

GivenInput T(const char* name, const char* text) { return {name, InputValue::text(text)}; }
GivenInput N(const char* name, double x) { return {name, InputValue::number(x)}; }

// Inputs whose computation leaves the range of floats are refused, naming
// the input and the range it must keep to; their neighbours in range solve.
TEST(ModelExtremeInputs, OutOfRangeInputsAreRefusedWithTheirRange) {
  struct Case {
    const char* key;
    std::vector<GivenInput> inputs;
    Outcome outcome;
    const char* part;  // in the message
  };
  const std::string beyond = " the computation goes beyond the range of floating-point numbers";
  const std::vector<Case> cases = {
      {"db_to_power_ratio", {N("dB", 3090)}, Outcome::InvalidInput, "with dB = 3090 "},
      {"db_to_power_ratio", {N("dB", 3090)}, Outcome::InvalidInput, "; keep dB at most about 3080."},
      {"db_to_power_ratio", {N("dB", 3080)}, Outcome::Solved, ""},
      {"dbm_to_watts", {N("dBm", 1e308)}, Outcome::InvalidInput, "keep dBm at most about 3080."},
      {"bpsk_ber", {{"ebn0_db", InputValue::integer(1000000000)}}, Outcome::InvalidInput, "with ebn0_db = 1e+09 "},
      {"qpsk_error_rates", {N("ebn0_db", 1e308)}, Outcome::InvalidInput, "keep ebn0_db at most about 3080."},
      {"radar_max_range",
       {T("Pt", "1e6 W"), N("G_db", 1e6), T("f", "3e9 Hz"), T("sigma", "1 m^2"), T("Pmin", "1e-13 W")},
       Outcome::InvalidInput, "with G_db = 1e+06 "},
      {"radar_max_range",
       {T("Pt", "1e308 W"), N("G_db", 40), T("f", "3e9 Hz"), T("sigma", "1 m^2"), T("Pmin", "1e-13 W")},
       Outcome::InvalidInput, "with Pt = 1e+308 "},
      {"dft_spectrum", {T("x", "1e308, 1e308, -1e308")}, Outcome::InvalidInput, "with these values of x "},
      {"periodogram", {T("x", "1, 0, -1, 0, 1, 0, -1, 0"), T("fs", "5e-324 Hz")}, Outcome::InvalidInput,
       "keep fs at least about 2.23e-308."},
      // Zin = Z0^2 / RL of a near short at a quarter wave is beyond the
      // doubles; a line of 1e308 wavelengths counts modulo half a wavelength.
      {"input_impedance", {T("RL", "5e-324 ohm"), T("Z0", "50 ohm"), N("length", 0.25)}, Outcome::InvalidInput,
       "with RL = 4.94066e-324 and length = 0.25 "},
      {"input_impedance", {T("RL", "100 ohm"), T("Z0", "50 ohm"), N("length", 1e308)}, Outcome::Solved, ""},
      {"dish_antenna_gain", {T("D", "3 m"), T("f", "1e308 Hz"), N("eta", 0.55)}, Outcome::InvalidInput,
       "with f = 1e+308 "},
      {"bilinear_rc_lowpass", {T("fc", "1e308 Hz"), T("fs", "8000 Hz")}, Outcome::InvalidInput,
       "with fc = 1e+308 "},
      {"reflection_coefficient", {T("RL", "50 ohm"), T("Z0", "5e-324 ohm")}, Outcome::InvalidInput,
       "with Z0 = 4.94066e-324 "},
      // A load far from the line has a VSWR within range.
      {"reflection_coefficient", {T("RL", "1e18 ohm"), T("Z0", "50 ohm")}, Outcome::Solved, ""},
  };
  const qv::Model& m = sp::registered_model();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " #" + std::to_string(&c - cases.data()));
    Answer a = qv::solve(m, c.key, c.inputs);
    EXPECT_EQ(a.outcome, c.outcome) << a.message;
    EXPECT_NE(a.message.find(c.part), std::string::npos) << a.message;
    if (c.outcome == Outcome::InvalidInput) {
      EXPECT_NE(a.message.find(beyond), std::string::npos) << a.message;
      EXPECT_FALSE(a.value);
    }
  }
}

// Loads and lines as users type them at the ends of the range: a near-open
// or near-short end, a reactance of 1e300 ohm, a line of 1e-200 ohm and a
// quarter-wave section whose RL Z0 overflows. Each solves with the value
// mpmath gives (tools/oracle/lines) to 1e-12 of itself.
TEST(ModelExtremeInputs, LoadsAndLinesAtTheEndsOfTheRangeSolve) {
  struct Want {
    const char* output;
    double value;
  };
  struct Case {
    const char* key;
    std::vector<GivenInput> inputs;
    std::vector<Want> wants;
  };
  const std::vector<Case> cases = {
      {"input_impedance", {T("RL", "1e18 ohm"), T("Z0", "50 ohm"), N("length", 0.5)},
       {{"Rin", 1e18}, {"Xin", 0.0}, {"abs_zin", 1e18}}},
      {"input_impedance", {T("RL", "1e300 ohm"), T("Z0", "50 ohm"), N("length", 0.5)},
       {{"Rin", 1e300}, {"Xin", 0.0}, {"abs_zin", 1e300}}},
      {"input_impedance", {T("RL", "1e-9 ohm"), T("Z0", "50 ohm"), N("length", 2.25)},
       {{"Rin", 2.5e12}, {"Xin", 0.0}, {"abs_zin", 2.5e12}}},
      {"input_impedance", {T("RL", "1e-9 ohm"), T("Z0", "50 ohm"), N("length", 0.5)},
       {{"Rin", 1e-9}, {"Xin", 0.0}, {"abs_zin", 1e-9}}},
      // Rin = 3.6e-595 ohm lies below the doubles.
      {"input_impedance", {T("RL", "50 ohm"), T("XL", "-1e300 ohm"), T("Z0", "50 ohm"), N("length", 0.1)},
       {{"Rin", 0.0}, {"Xin", -68.819096023558671863}, {"abs_zin", 68.819096023558671863}}},
      {"reflection_coefficient", {T("RL", "1e-200 ohm"), T("Z0", "3e-200 ohm")},
       {{"gamma_mag", 0.5}, {"gamma_re", -0.5}, {"vswr", 3.0}}},
      {"quarter_wave_transformer", {T("RL", "100 ohm"), T("Z0", "1e308 ohm")}, {{"Zt", 1e155}}},
  };
  const qv::Model& m = sp::registered_model();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " #" + std::to_string(&c - cases.data()));
    Answer a = qv::solve(m, c.key, c.inputs);
    ASSERT_EQ(a.outcome, Outcome::Solved) << a.message;
    for (const Want& w : c.wants) {
      const Json* v = output_of(a, w.output);
      ASSERT_TRUE(v != nullptr && v->is_number()) << w.output;
      const double got = std::stod(std::string(v->number_text()));
      EXPECT_LE(std::fabs(got - w.value), 1e-12 * std::fabs(w.value)) << w.output << " = " << v->number_text();
    }
  }
}

}  // namespace
}  // namespace extreme_inputs_test
