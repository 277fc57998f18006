// Small values whose products, quotients or sums with 1 fall among the
// subnormal doubles or below them, solved as a caller does: the answers are
// the true values (from tools/oracle/small_values/generate.py, mpmath), never
// a zero or an infinite level made of an underflow; and the difference
// filters, which lift such coefficients and samples by powers of two, give
// exactly the bits of the same filter on ordinary values, scaled, on the
// plain and the general paths alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "procedures/plain_vectors.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/float_text.h"
#include "signal_processing/registration/registered_model.h"

namespace small_values_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;

struct TextInput {
  const char* name;
  const char* text;
};

std::vector<GivenInput> given(const std::vector<TextInput>& inputs) {
  std::vector<GivenInput> g;
  for (const TextInput& i : inputs) g.push_back({i.name, InputValue::text(i.text)});
  return g;
}

// The output's JSON in an answer, or nothing.
std::optional<qv::Json> output_of(const Answer& a, const std::string& symbol) {
  for (const qv::ValueEntry& e : a.values)
    if (e.symbol == symbol) return e.value;
  return std::nullopt;
}

double number_of(const qv::Json& j) {
  return j.is_number() ? std::strtod(std::string(j.number_text()).c_str(), nullptr) : NAN;
}

std::string answer_text(const Answer& a) {
  std::string s = std::string(qv::outcome_text(a.outcome)) + " " + a.message;
  for (const qv::ValueEntry& e : a.values) s += " " + e.symbol + "=" + qv::json_write(e.value);
  return s;
}

struct TruthCase {
  const char* key;
  std::vector<TextInput> inputs;
  const char* output;
  double truth;
};

// Within 1e-12 of the truth, or of two subnormal steps where the truth lies
// among the subnormals; a true 0 exactly.
bool near_truth(double got, double truth) {
  const double slack = std::max(1e-12 * std::fabs(truth), 2 * std::numeric_limits<double>::denorm_min());
  if (truth == 0.0) return got == 0.0;
  return std::isfinite(got) && got != 0.0 && std::fabs(got - truth) <= slack;
}

TEST(ProceduresSmallValues, AnswerTheirTrueValues) {
  const std::vector<TruthCase> table = {
      // The quotient underflows below the doubles: 0, and its level from the
      // levels of the sums.
      {"dc_gain", {{"b", "1e-300"}, {"a", "1e30"}}, "gain", 0.0},
      {"dc_gain", {{"b", "1e-300"}, {"a", "1e30"}}, "gain_db", -6600.0},
      {"frequency_response", {{"b", "1e-300"}, {"a", "1e30"}, {"f", "0 Hz"}, {"fs", "8000 Hz"}}, "magnitude", 0.0},
      {"frequency_response",
       {{"b", "1e-300"}, {"a", "1e30"}, {"f", "0 Hz"}, {"fs", "8000 Hz"}},
       "magnitude_db",
       -6600.0},
      {"frequency_response", {{"b", "1e-300"}, {"a", "1e30"}, {"f", "0 Hz"}, {"fs", "8000 Hz"}}, "phase", 0.0},
      // Subnormal coefficients on both sides: an ordinary response.
      {"frequency_response",
       {{"b", "1e-320, 1e-320"}, {"a", "1e-320"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "magnitude",
       1.8477590650225735},
      {"frequency_response",
       {{"b", "1e-320, 1e-320"}, {"a", "1e-320"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "magnitude_db",
       5.332906831698537},
      {"frequency_response",
       {{"b", "1e-320, 1e-320"}, {"a", "1e-320"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "phase",
       -0.39269908169872414},
      // Subnormal denominator coefficients only: a large response.
      {"frequency_response",
       {{"b", "1e-300"}, {"a", "1e-320, 1e-320"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "magnitude",
       5.41202125250589e+19},
      {"frequency_response",
       {{"b", "1e-300"}, {"a", "1e-320, 1e-320"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "magnitude_db",
       394.6671898672623},
      {"frequency_response",
       {{"b", "1e-300"}, {"a", "1e-320, 1e-320"}, {"f", "1000 Hz"}, {"fs", "8000 Hz"}},
       "phase",
       0.39269908169872414},
      // The total power lies below the doubles; its level does not.
      {"dbm_power_sum", {{"levels", "-3300, -3300"}}, "total_dBm", -3296.9897000433602},
      {"dbm_power_sum", {{"levels", "-3300, -3300"}}, "total_W", 0.0},
      {"dbm_power_sum", {{"levels", "-4000, -4000"}}, "total_dBm", -3996.9897000433602},
      {"dbm_power_sum", {{"levels", "-4000, -4000"}}, "total_W", 0.0},
      {"dbm_power_sum", {{"levels", "-3000, -3000"}}, "total_dBm", -2996.9897000433602},
      {"dish_antenna_gain", {{"D", "3 m"}, {"f", "1e10 Hz"}, {"eta", "1e-320"}}, "G_dbi", -3150.051039859763},
      // F = 1 + x where x is below the rounding of 1, or keeps few digits.
      {"noise_figure_cascade", {{"nf_db", "1e-170, 0"}, {"gain_db", "10, 10"}}, "nf_db", 1e-170},
      {"noise_figure_cascade", {{"nf_db", "1e-170, 0"}, {"gain_db", "10, 10"}}, "F", 1.0},
      {"noise_figure_cascade", {{"nf_db", "1e-170, 0"}, {"gain_db", "10, 10"}}, "Te", 6.677496769682732e-169},
      {"noise_figure_cascade", {{"nf_db", "1e-5"}, {"gain_db", "0"}}, "nf_db", 1e-05},
      {"noise_figure_cascade", {{"nf_db", "1e-5"}, {"gain_db", "0"}}, "F", 1.000002302587744},
      {"noise_figure_cascade", {{"nf_db", "1e-5"}, {"gain_db", "0"}}, "Te", 0.0006677504457440894},
      {"noise_figure_cascade", {{"nf_db", "1e-320, 1e-320"}, {"gain_db", "3, 3"}}, "nf_db", 1.501e-320},
      {"noise_figure_cascade", {{"nf_db", "1e-320, 1e-320"}, {"gain_db", "3, 3"}}, "Te", 1.002405e-318},
  };
  const qv::Model& m = sp::registered_model();
  for (const TruthCase& c : table) {
    const Answer a = qv::solve(m, c.key, given(c.inputs));
    const std::optional<qv::Json> got = output_of(a, c.output);
    if (a.outcome != qv::Outcome::Solved || !got) {
      ADD_FAILURE() << c.key << " " << c.output << ": " << answer_text(a);
      continue;
    }
    EXPECT_TRUE(near_truth(number_of(*got), c.truth))
        << c.key << " " << c.output << " = " << qv::json_write(*got) << ", true " << qv::repr_float(c.truth) << " ("
        << answer_text(a) << ")";
  }
}

// Values near the edge of the ordinary computations (F - 1 of a few 1e-4, a
// total power or a gain just among the normal doubles) keep their bits.
TEST(ProceduresSmallValues, OrdinaryNeighboursKeepTheirBits) {
  const std::vector<TruthCase> table = {
      // F - 1 about 4.6e-4: 10 ** 0.0002, less 1.
      {"noise_figure_cascade", {{"nf_db", "0.002"}, {"gain_db", "0"}}, "Te", 0.13358069112369808},
      {"noise_figure_cascade", {{"nf_db", "0.002"}, {"gain_db", "0"}}, "nf_db", 0.002000000000000072},
      // The total power 2e-303 W is a normal double.
      {"dbm_power_sum", {{"levels", "-3000, -3000"}}, "total_W", 2.0000000000000002e-303},
      // The smallest normal gain.
      {"dc_gain", {{"b", "2.2250738585072014e-308"}, {"a", "1"}}, "gain_db", -6153.053111371775},
  };
  const qv::Model& m = sp::registered_model();
  for (const TruthCase& c : table) {
    const Answer a = qv::solve(m, c.key, given(c.inputs));
    ASSERT_EQ(a.outcome, qv::Outcome::Solved) << c.key << ": " << answer_text(a);
    const std::optional<qv::Json> got = output_of(a, c.output);
    ASSERT_TRUE(got.has_value()) << c.key << " " << c.output;
    const double value = number_of(*got);
    EXPECT_EQ(std::memcmp(&value, &c.truth, sizeof value), 0)
        << c.key << " " << c.output << " = " << qv::json_write(*got) << ", was " << qv::repr_float(c.truth);
  }
}

std::string scaled_list(const std::vector<double>& values, int e) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : ", ") + qv::repr_float(std::ldexp(v, e));
  return text;
}

// The outputs of a list capability as doubles, or nothing when not solved.
std::optional<std::vector<double>> list_output(const char* key, const std::vector<GivenInput>& inputs,
                                               const char* symbol, bool general) {
  std::optional<sp::plain::GeneralPathsOnly> guard;
  if (general) guard.emplace();
  const Answer a = qv::solve(sp::registered_model(), key, inputs);
  if (a.outcome != qv::Outcome::Solved) return std::nullopt;
  const std::optional<qv::Json> got = output_of(a, symbol);
  if (!got || !got->is_array()) return std::nullopt;
  std::vector<double> values;
  for (const qv::Json& item : got->items()) values.push_back(number_of(item));
  return values;
}

struct FilterCase {
  const char* key;
  std::vector<double> b, a, x;  // x empty: n samples of the response
  int n;
  int coefficient_shift;  // b and a given scaled by 2^this
  int sample_shift;       // x given scaled by 2^this, and so the outputs
};

std::vector<GivenInput> filter_inputs(const FilterCase& c, int coefficient_shift, int sample_shift) {
  std::vector<GivenInput> g;
  g.push_back({"b", InputValue::text(scaled_list(c.b, coefficient_shift))});
  g.push_back({"a", InputValue::text(scaled_list(c.a, coefficient_shift))});
  if (c.x.empty()) g.push_back({"n", InputValue::integer(c.n)});
  else g.push_back({"x", InputValue::text(scaled_list(c.x, sample_shift))});
  return g;
}

TEST(ProceduresSmallValues, FiltersOfScaledValuesGiveScaledOutputs) {
  // Coefficients with short mantissas, so that every scaled one (even a
  // subnormal) is exact.
  const std::vector<double> b = {0.5, 0.25}, a = {1.0, -0.375}, x = {1.0, 2.0, 3.0, 0.125, -1.5};
  const std::vector<FilterCase> table = {
      // Products of about 2^-1100, all 0 when multiplied as given.
      {"iir_filter_output", b, a, x, 0, -600, -500},
      {"iir_filter_output", b, a, x, 0, -200, -900},
      // Subnormal coefficients.
      {"iir_filter_output", b, a, x, 0, -1050, 0},
      {"impulse_response", b, a, {}, 6, -1050, 0},
      {"step_response", b, a, {}, 6, -1050, 0},
      // The smallest subnormal feeds back half of itself.
      {"impulse_response", {1.0}, {2.0, -1.0}, {}, 6, -1074, 0},
      // Products that stay among the normal doubles.
      {"iir_filter_output", b, a, x, -480, -479, 0},
      {"fir_filter_output", b, {1.0}, x, 0, 0, -1000},
  };
  for (const FilterCase& c : table) {
    const char* symbol = c.x.empty() ? (std::string(c.key) == "step_response" ? "s" : "h") : "y";
    std::vector<GivenInput> ordinary = filter_inputs(c, 0, 0), scaled = filter_inputs(c, c.coefficient_shift,
                                                                                        c.sample_shift);
    if (std::string(c.key) == "fir_filter_output") {
      ordinary.erase(ordinary.begin() + 1);
      scaled.erase(scaled.begin() + 1);
    }
    const std::optional<std::vector<double>> expected = list_output(c.key, ordinary, symbol, false);
    ASSERT_TRUE(expected.has_value()) << c.key;
    for (bool general : {false, true}) {
      const std::optional<std::vector<double>> got = list_output(c.key, scaled, symbol, general);
      ASSERT_TRUE(got.has_value()) << c.key << " scaled by 2^" << c.coefficient_shift << ", 2^" << c.sample_shift;
      ASSERT_EQ(got->size(), expected->size()) << c.key;
      for (size_t i = 0; i < got->size(); ++i) {
        const double want = std::ldexp((*expected)[i], c.sample_shift);
        EXPECT_EQ(std::memcmp(&(*got)[i], &want, sizeof want), 0)
            << c.key << (general ? " (general path)" : " (plain path)") << " coefficients by 2^"
            << c.coefficient_shift << ", samples by 2^" << c.sample_shift << ": output " << i << " = "
            << qv::repr_float((*got)[i]) << ", expected " << qv::repr_float(want);
      }
    }
  }
}

}  // namespace
}  // namespace small_values_test
