// Input impedances of near-open, near-short and reactive loads on lines of
// every length class (whole and quarter waves, long lines, lengths below the
// normal doubles), reflections of loads far from 1 ohm and quarter-wave
// sections of huge or tiny impedances, solved through the engine and judged
// against mpmath (tools/oracle/lines). Every output, however small beside
// |Zin|, must be a nearest double of a value within 1e-12 of its exact
// value's size (below the normal doubles, where that is less than a
// subnormal step, the correctly rounded double itself, or either neighbour
// of a value within 1e-12 of a tie); an exact zero must come out as 0.0.
// The one exception is the
// rounding residue an ordinary load's answer clears: a part of at most
// 1e-11 Z0 may read 0.0 where the fixture says so; a load reflecting nearly
// all of the wave has no such allowance. A result beyond the largest double
// must be declined with a reason.
//
// A second fixture holds the resonances of such loads (exact eighths and
// sixteenths of a wave, and the lengths between, where the rounding of the
// phase decides the answer), the VSWR and both losses of reflections far
// from Z0, and quarter-wave sections at frequencies up to the largest
// double, judged the same way; ordinary answers of these capabilities keep
// the bits they have always had. A third holds nearly matched loads, tiny
// reflection magnitudes and VSWRs just above 1, whose mismatch loss lies in
// the digits that 1 - |Gamma|^2 rounded to the doubles drops. A fourth holds
// a nearly lossless load on lines a little off its resonance, each part of
// Zin judged against 1e-12 of |Zin|.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace lines_oracle_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;
using qv::Outcome;

struct ExactOutput {
  std::string name;
  std::string text;  // the exact value to 20 digits
  double value;      // its nearest double
};

struct LineCase {
  std::string text;  // the fixture line, for the trace
  std::string key;
  std::vector<std::pair<std::string, double>> inputs;
  std::vector<ExactOutput> outputs;
  double cleared = 0.0;  // a part up to this size may read 0.0
  bool refused = false;
};

// The nearest double; an exact value below the subnormals reads as zero.
double read_number(const std::string& text) {
  double v = std::nan("");
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range && text.find("e-") != std::string::npos)
    v = text[0] == '-' ? -0.0 : 0.0;
  return v;
}

std::pair<std::string, double> named_number(const std::string& word) {
  const size_t eq = word.find('=');
  return {word.substr(0, eq), read_number(word.substr(eq + 1))};
}

std::vector<LineCase> load_line_cases(const std::string& name) {
  std::ifstream in(QV_SOURCE_DIR "/tools/oracle/lines/" + name);
  std::vector<LineCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    LineCase c;
    c.text = line;
    words >> c.key;
    std::string w;
    bool outputs = false;
    while (words >> w) {
      if (w == ":") {
        outputs = true;
      } else if (!outputs) {
        c.inputs.push_back(named_number(w));
      } else if (w == "refused") {
        c.refused = true;
      } else if (std::pair<std::string, double> out = named_number(w); out.first == "cleared") {
        c.cleared = out.second;
      } else {
        c.outputs.push_back({out.first, w.substr(w.find('=') + 1), out.second});
      }
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The exact values are read in the extended precision of long double, whose
// exponent reaches far below the subnormal doubles, so that 1e-12 of a
// subnormal value is still a number.
static_assert(std::numeric_limits<long double>::digits >= 64 && std::numeric_limits<long double>::min_exponent < -1200);

// A nearest double of a value within 1e-12 of the exact value's size (or
// within floor of it): the interval's ends rounded to doubles bound the
// answer.
bool close_to(double got, const ExactOutput& want, long double floor) {
  if (want.value == 0.0 && want.text == "0.0") return got == 0.0 && !std::signbit(got);
  const long double exact = std::strtold(want.text.c_str(), nullptr);
  const long double margin = std::max(1e-12L * std::fabs(exact), floor);
  const double lo = static_cast<double>(exact - margin), hi = static_cast<double>(exact + margin);
  return lo <= got && got <= hi;
}

// A case solved with its inputs as numbers.
Answer solve_case(const qv::Model& m, const LineCase& c) {
  std::vector<GivenInput> inputs;
  for (const auto& [name, value] : c.inputs) inputs.push_back({name, InputValue::number(value)});
  return qv::solve(m, c.key, inputs);
}

// The answer's value of an output, as the number it writes; fails the
// test when the answer has none.
void answered_number(const Answer& a, const std::string& name, std::string& text) {
  const qv::ValueEntry* entry = nullptr;
  for (const qv::ValueEntry& e : a.values)
    if (e.symbol == name) entry = &e;
  ASSERT_NE(entry, nullptr) << name;
  ASSERT_TRUE(entry->value.is_number()) << name;
  text = std::string(entry->value.number_text());
}

// Solves every case and judges each output, counting the cases of each
// capability in seen.
void check_cases(const std::vector<LineCase>& cases, std::map<std::string, int>& seen) {
  const qv::Model& m = sp::registered_model();
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Answer a = solve_case(m, c);
    ++seen[c.key];
    if (c.refused) {
      EXPECT_EQ(a.outcome, Outcome::InvalidInput) << a.message;
      EXPECT_NE(a.message.find("beyond the range of floating-point numbers"), std::string::npos) << a.message;
      continue;
    }
    EXPECT_EQ(a.outcome, Outcome::Solved) << a.message;
    if (a.outcome != Outcome::Solved) continue;
    for (const ExactOutput& want : c.outputs) {
      std::string text;
      ASSERT_NO_FATAL_FAILURE(answered_number(a, want.name, text));
      const double got = read_number(text);
      const bool cleared = got == 0.0 && !std::signbit(got) && std::fabs(want.value) <= c.cleared;
      // |Zin| is taken of the two parts as the answer gives them, each
      // already rounded: below the normal doubles each carries up to half a
      // subnormal step, so |Zin| may lie one step from its nearest double.
      const long double floor = want.name == "abs_zin" ? 0x1p-1074L : 0.0L;
      EXPECT_TRUE(close_to(got, want, floor) || cleared)
          << want.name << " = " << text << ", exact " << want.text;
    }
  }
}

TEST(ProceduresLinesOracle, HostileLoadsAgreeWithMpmath) {
  const std::vector<LineCase> cases = load_line_cases("lines_cases.txt");
  ASSERT_GT(cases.size(), 300u);
  std::map<std::string, int> seen;
  check_cases(cases, seen);
  EXPECT_GT(seen["input_impedance"], 300);
  EXPECT_GE(seen["reflection_coefficient"], 4);
  EXPECT_GE(seen["quarter_wave_transformer"], 10);
}

// Loads reflecting nearly all of the wave at their resonances and at the
// zeros of Xin: RL = 1e-12, XL = 50 ohm on a 50 ohm line 1/8 wave long has
// Rin 5e15 and Xin -50 (not 4.9995e15 and -49.995, the sine and cosine of
// pi/4 as two different doubles), RL = 1e-300 the same 5e303. Reflections
// far from Z0 keep the digits of 1 - |Gamma| (RL = 1e-9 on 50 ohm: VSWR
// 5e10, not 5.00001e10; RL = 75 on 1e18: VSWR 1.3333e16 and mismatch loss
// 155.23 dB; XL = 1e12 beside 50 ohm: return loss 4.34e-20 dB, not 0), and a
// quarter-wave section at 1e308 Hz is 7.49e-301 m long, not 0.
TEST(ProceduresLinesOracle, ResonancesAndFarLoadsAgreeWithMpmath) {
  const std::vector<LineCase> cases = load_line_cases("resonance_cases.txt");
  ASSERT_GT(cases.size(), 700u);
  std::map<std::string, int> seen;
  check_cases(cases, seen);
  EXPECT_GT(seen["input_impedance"], 600);
  EXPECT_GE(seen["reflection_coefficient"], 40);
  EXPECT_GE(seen["quarter_wave_transformer"], 30);
}

// Nearly matched loads keep the digits of their mismatch loss, about
// (10 / ln 10) |Gamma|^2, which 1 - |Gamma|^2 rounded to the doubles loses:
// gamma = 1e-7 gives 4.3429448190325e-14 dB, not 4.33947e-14, and RL =
// 50.00001 ohm on 50 ohm likewise; below |Gamma| = 1e-154, where |Gamma|^2
// leaves the normal doubles, the loss is still right to its last digit or
// subnormal step, and 0.0 where it lies below them. The same for VSWRs a few
// units of rounding above 1, loads within 1e-15 of Z0 (of 50 ohm and far
// from 1 ohm) and tiny reactances; their VSWR, return loss, |Gamma|, parts
// and angle alike, with ordinary magnitudes beside them.
TEST(ProceduresLinesOracle, NearlyMatchedLoadsAgreeWithMpmath) {
  const std::vector<LineCase> cases = load_line_cases("matched_cases.txt");
  ASSERT_GT(cases.size(), 190u);
  std::map<std::string, int> seen;
  check_cases(cases, seen);
  EXPECT_GE(seen["vswr_from_reflection"], 40);
  EXPECT_GE(seen["reflection_from_vswr"], 25);
  EXPECT_GE(seen["reflection_coefficient"], 100);
}

// RL = 1e-9 in series with XL = +-50 ohm on a 50 ohm line, 1e-8 to 1e-4
// wavelengths off 1/8 and 3/8 wave, where the load resonates (|Zin| up to
// 8e8 ohm) or zeroes Xin (|Zin| down to 3e-6 ohm): the two terms of
// z cos 2pi L - x sin 2pi L cancel to a few parts in 1e10 of their size, so
// the answer must come from the precise path to hold its claim, both parts
// within 1e-12 of |Zin|.
TEST(ProceduresLinesOracle, JustOffResonanceHoldsToATrillionthOfZin) {
  const std::vector<LineCase> cases = load_line_cases("near_resonance_cases.txt");
  ASSERT_EQ(cases.size(), 40u);
  const qv::Model& m = sp::registered_model();
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Answer a = solve_case(m, c);
    ASSERT_EQ(a.outcome, Outcome::Solved) << a.message;
    const ExactOutput* zin = nullptr;
    for (const ExactOutput& want : c.outputs)
      if (want.name == "abs_zin") zin = &want;
    ASSERT_NE(zin, nullptr);
    const long double scale = std::fabs(std::strtold(zin->text.c_str(), nullptr));
    for (const ExactOutput& want : c.outputs) {
      std::string text;
      ASSERT_NO_FATAL_FAILURE(answered_number(a, want.name, text));
      const long double got = read_number(text);
      const long double exact = std::strtold(want.text.c_str(), nullptr);
      EXPECT_LE(std::fabs(got - exact), 1e-12L * scale)
          << want.name << " = " << text << ", exact " << want.text << ", off by "
          << static_cast<double>(std::fabs(got - exact) / scale) << " of |Zin|";
    }
  }
}

// Loads that reflect less than nearly all of the wave (down to 1 - |Gamma|^2
// of about 0.02, just above where the load itself takes over) keep the bits
// the reflection form has always given them: the worked examples, their
// variants, and strongly mismatched loads.
TEST(ProceduresLinesOracle, OrdinaryLoadsKeepTheirBits) {
  struct Case {
    double rl, z0, length, xl;
    double rin, xin, abs_zin;
  };
  const std::vector<Case> cases = {
      {100, 50, 0.25, 0, 25.000000000000004, 0.0, 25.000000000000004},
      {100, 50, 0.125, 0, 40.0, -29.999999999999993, 49.99999999999999},
      {100, 50, 0.26, 0, 25.074143917778297, 2.356967652053915, 25.184677677554003},
      {100, 51, 0.25, 0, 26.009999999999998, 0.0, 26.009999999999998},
      {9950, 50, 0.1, 0, 0.7272082247270241, -68.81406629364444, 68.81790865514733},
      {5000, 50, 0.3, -200, 0.5520408063049674, 16.266272754586584, 16.27563757210241},
      {0.26, 50, 0.2, 0, 2.7220581569182847, 153.8406131641634, 153.86469334884922},
  };
  const qv::Model& m = sp::registered_model();
  for (const Case& c : cases) {
    SCOPED_TRACE("RL = " + std::to_string(c.rl) + ", length = " + std::to_string(c.length));
    const std::vector<GivenInput> inputs = {{"RL", InputValue::number(c.rl)},
                                            {"Z0", InputValue::number(c.z0)},
                                            {"length", InputValue::number(c.length)},
                                            {"XL", InputValue::number(c.xl)}};
    const Answer a = qv::solve(m, "input_impedance", inputs);
    ASSERT_EQ(a.outcome, Outcome::Solved) << a.message;
    ASSERT_EQ(a.values.size(), 3u);
    const double want[] = {c.rin, c.xin, c.abs_zin};
    for (size_t i = 0; i < 3; ++i) {
      const double got = read_number(std::string(a.values[i].value.number_text()));
      EXPECT_EQ(got, want[i]) << a.values[i].symbol << " = " << a.values[i].value.number_text();
    }
  }
}

// The other capabilities' ordinary answers (and loads that reflect nearly
// all of the wave on lengths where the load's own formula keeps its digits)
// keep the bits they have always had: every output, compared as text. Among
// them reflections of |Gamma| = 2^-7 and above, and of exactly 0 (a mismatch
// loss of -0.0, written 0.0, and a return loss of infinity).
TEST(ProceduresLinesOracle, OrdinaryAnswersKeepTheirBits) {
  struct Case {
    std::string key;
    std::vector<std::pair<std::string, double>> inputs;
    std::vector<std::pair<std::string, std::string>> outputs;
  };
  const std::vector<Case> cases = {
      {"reflection_coefficient",
       {{"RL", 75}, {"XL", 25}, {"Z0", 50}},
       {{"gamma_mag", "0.2773500981126146"}, {"gamma_angle_deg", "33.690067525979785"},
        {"gamma_re", "0.23076923076923078"}, {"gamma_im", "0.15384615384615385"}, {"vswr", "1.7675918792439984"},
        {"return_loss_db", "11.139433523068368"}, {"mismatch_loss_db", "0.34762106259211917"}}},
      {"reflection_coefficient",
       {{"RL", 100}, {"Z0", 50}},
       {{"gamma_mag", "0.3333333333333333"}, {"vswr", "1.9999999999999998"}, {"return_loss_db", "9.54242509439325"},
        {"mismatch_loss_db", "0.5115252244738131"}}},
      {"reflection_coefficient",
       {{"RL", 0.25}, {"Z0", 50}},
       {{"gamma_mag", "0.9900497512437811"}, {"vswr", "200.0000000000009"}, {"return_loss_db", "0.08685962021564403"},
        {"mismatch_loss_db", "17.033021278490367"}}},
      {"reflection_coefficient",
       {{"RL", 50}, {"XL", 400}, {"Z0", 50}},
       {{"gamma_mag", "0.9701425001453319"}, {"vswr", "65.98484500494125"}, {"return_loss_db", "0.2632893872234916"},
        {"mismatch_loss_db", "12.30448921378274"}}},
      {"reflection_coefficient",
       {{"RL", 51}, {"Z0", 50}},
       {{"gamma_mag", "0.009900990099009901"}, {"vswr", "1.02"}, {"return_loss_db", "40.086427475652854"},
        {"mismatch_loss_db", "0.0004257580336757035"}}},
      {"reflection_coefficient",
       {{"RL", 50}, {"Z0", 50}},
       {{"gamma_mag", "0.0"}, {"vswr", "1.0"}, {"return_loss_db", "1e999"}, {"mismatch_loss_db", "0.0"}}},
      {"vswr_from_reflection",
       {{"gamma", 0.2}},
       {{"vswr", "1.4999999999999998"}, {"return_loss_db", "13.979400086720375"},
        {"mismatch_loss_db", "0.17728766960431602"}}},
      {"vswr_from_reflection",
       {{"gamma", 0x1p-7}},
       {{"vswr", "1.015748031496063"}, {"return_loss_db", "42.14419939295737"},
        {"mismatch_loss_db", "0.00026508040530905043"}}},
      {"vswr_from_reflection", {{"gamma", 0}}, {{"vswr", "1.0"}, {"return_loss_db", "1e999"}, {"mismatch_loss_db", "0.0"}}},
      {"reflection_from_vswr",
       {{"vswr", 2}},
       {{"gamma", "0.3333333333333333"}, {"return_loss_db", "9.54242509439325"},
        {"mismatch_loss_db", "0.5115252244738131"}}},
      {"reflection_from_vswr",
       {{"vswr", 3}},
       {{"gamma", "0.5"}, {"return_loss_db", "6.020599913279624"}, {"mismatch_loss_db", "1.2493873660829993"}}},
      {"reflection_from_vswr",
       {{"vswr", 1.0158}},
       {{"gamma", "0.0078380791745213"}, {"return_loss_db", "42.11580707823502"},
        {"mismatch_loss_db", "0.0002668191180846205"}}},
      {"reflection_from_vswr", {{"vswr", 1}}, {{"gamma", "0.0"}, {"return_loss_db", "1e999"}, {"mismatch_loss_db", "0.0"}}},
      {"quarter_wave_transformer",
       {{"RL", 100}, {"Z0", 50}, {"f", 1e9}},
       {{"Zt", "70.71067811865476"}, {"length", "0.0749481145"}}},
      {"quarter_wave_transformer", {{"RL", 100}, {"Z0", 50}, {"f", 2e9}}, {{"length", "0.03747405725"}}},
      {"quarter_wave_transformer", {{"RL", 100}, {"Z0", 50}, {"f", 1e9}, {"vf", 0.66}}, {{"length", "0.04946575557"}}},
      {"quarter_wave_transformer", {{"RL", 100}, {"Z0", 50}, {"f", 4.4e307}}, {{"length", "1.7033662386363637e-300"}}},
      {"input_impedance",
       {{"RL", 1e12}, {"Z0", 50}, {"length", 0.1}},
       {{"Rin", "7.23606797749979e-9"}, {"Xin", "-68.81909602355869"}, {"abs_zin", "68.81909602355869"}}},
      {"input_impedance",
       {{"RL", 50}, {"XL", 1e12}, {"Z0", 50}, {"length", 0.2}},
       {{"Rin", "1.3819660112950075e-19"}, {"Xin", "-16.24598481440924"}}},
      {"input_impedance",
       {{"RL", 1e-12}, {"XL", 50}, {"Z0", 50}, {"length", 0.1}},
       {{"Rin", "2.0431729094530705e-11"}, {"Xin", "315.68757573375217"}}},
      {"input_impedance",
       {{"RL", 1e-6}, {"XL", -25}, {"Z0", 50}, {"length", 1000000.3}},
       {{"Rin", "0.0000360672282026548"}, {"Xin", "331.9790477323757"}, {"abs_zin", "331.97904773237764"}}},
      {"input_impedance",
       {{"RL", 100}, {"Z0", 50}, {"length", 0.125}},
       {{"Rin", "40.0"}, {"Xin", "-29.999999999999993"}, {"abs_zin", "49.99999999999999"}}},
  };
  const qv::Model& m = sp::registered_model();
  for (const Case& c : cases) {
    std::vector<GivenInput> inputs;
    std::string trace = c.key;
    for (const auto& [name, value] : c.inputs) {
      inputs.push_back({name, InputValue::number(value)});
      trace += " " + name + "=" + std::to_string(value);
    }
    SCOPED_TRACE(trace);
    const Answer a = qv::solve(m, c.key, inputs);
    ASSERT_EQ(a.outcome, Outcome::Solved) << a.message;
    for (const auto& [name, want] : c.outputs) {
      std::string text;
      ASSERT_NO_FATAL_FAILURE(answered_number(a, name, text));
      EXPECT_EQ(text, want) << name;
    }
  }
}

}  // namespace
}  // namespace lines_oracle_test
