// Answers among the subnormal doubles, through solve, against mpmath
// (fixture made by tools/oracle/wide_edge/generate.py): roots of
// polynomials whose coefficients span the doubles (a root of 1e-310 beside
// one of 1e300, roots of a few subnormal steps, a root just below the
// smallest normal double), quarter-wave lengths at frequencies near the
// largest double, input impedances whose resistance or reactance is a few
// subnormal steps, difference filters whose first outputs lie among the
// subnormals, energies of tiny signals, capacities at -3000 dB and radar
// echoes of about 1e-323 W. These answers are formed on the wide exponent
// range and become doubles once, at the end.
//
// Each output must lie in its window: the nearest doubles of every value
// within 1e-12 of the exact value's size. At the foot of the range that
// window is the one correctly rounded double (or both neighbours of a value
// within 1e-12 of a tie), so an answer flushed to zero, or rounded the wrong
// way, at the smallest subnormals fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_numbers.h"
#include "support/oracle_cases.h"

namespace subnormal_answers_test {
namespace {

using qv::Answer;
using qv::GivenInput;
using qv::InputValue;
using sp_test::json_number;
using sp_test::output_of;
using sp_test::OracleCase;

// The shortest text that reads back as x.
std::string shortest(double x) {
  char buf[32];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::vector<GivenInput> inputs_of(const OracleCase& c) {
  std::vector<GivenInput> inputs;
  for (const auto& [tag, values] : c.data) {
    const size_t colon = tag.find(':');
    const std::string kind = tag.substr(0, colon), name = tag.substr(colon + 1);
    if (kind == "number") {
      inputs.push_back({name, InputValue::number(values.at(0))});
    } else if (kind == "list") {
      std::string text;
      for (double v : values) text += (text.empty() ? "" : ", ") + shortest(v);
      inputs.push_back({name, InputValue::text(text)});
    }
  }
  return inputs;
}

bool inside(double got, double lo, double hi) { return lo <= got && got <= hi; }

std::string window_text(double lo, double hi) { return "[" + shortest(lo) + ", " + shortest(hi) + "]"; }

// Solves one case and judges every output against its windows.
void check_case(const OracleCase& c) {
  const std::string& key = c.words.at(0);
  SCOPED_TRACE(key + " " + c.words.at(1) + " (fixture line " + std::to_string(c.line) + ")");
  const Answer a = qv::solve(sp::registered_model(), key, inputs_of(c));
  ASSERT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
  if (c.words.size() > 2) {
    const qv::Json* verdict = output_of(a, "stability");
    ASSERT_TRUE(verdict != nullptr && verdict->is_string());
    EXPECT_EQ(verdict->as_string(), c.words[2]);
  }
  for (const auto& [tag, w] : c.data) {
    const size_t colon = tag.find(':');
    const std::string kind = tag.substr(0, colon), name = tag.substr(colon + 1);
    if (kind == "number" || kind == "list") continue;
    const qv::Json* value = output_of(a, name);
    ASSERT_NE(value, nullptr) << name;
    if (kind == "window") {
      const double got = json_number(*value);
      EXPECT_TRUE(inside(got, w.at(0), w.at(1)))
          << name << " = " << value->number_text() << ", not in " << window_text(w[0], w[1]);
      continue;
    }
    ASSERT_TRUE(value->is_array()) << name;
    const std::vector<qv::Json>& items = value->items();
    ASSERT_EQ(items.size() * 2, w.size()) << name << " = " << qv::json_write(*value);
    if (kind == "windows") {
      for (size_t i = 0; i < items.size(); ++i) {
        const double got = json_number(items[i]);
        EXPECT_TRUE(inside(got, w[2 * i], w[2 * i + 1]))
            << name << "[" << i << "] = " << shortest(got) << ", not in " << window_text(w[2 * i], w[2 * i + 1]);
      }
    } else {
      // Roots, in any order: each window takes a root of its own.
      std::vector<bool> used(items.size(), false);
      for (size_t k = 0; k < items.size(); ++k) {
        bool found = false;
        for (size_t i = 0; i < items.size() && !found; ++i) {
          if (used[i] || !inside(json_number(items[i]), w[2 * k], w[2 * k + 1])) continue;
          used[i] = found = true;
        }
        EXPECT_TRUE(found) << name << " = " << qv::json_write(*value) << " has no root in "
                           << window_text(w[2 * k], w[2 * k + 1]);
      }
    }
  }
}

TEST(ProceduresSubnormalAnswers, AgreeWithMpmathToTheLastSubnormalStep) {
  const std::vector<OracleCase> cases =
      sp_test::load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/wide_edge/cases.txt");
  std::map<std::string, int> seen;
  for (const OracleCase& c : cases) {
    check_case(c);
    ++seen[c.words.at(0)];
  }
  EXPECT_GE(seen["poles_zeros"], 16);
  EXPECT_GE(seen["quarter_wave_transformer"], 13);
  EXPECT_GE(seen["input_impedance"], 10);
  EXPECT_GE(seen["iir_filter_output"], 3);
  EXPECT_GE(seen["fir_filter_output"], 3);
  EXPECT_GE(seen["signal_statistics"], 6);
  EXPECT_GE(seen["shannon_capacity"], 5);
  EXPECT_GE(seen["radar_received_power"], 4);
}

}  // namespace
}  // namespace subnormal_answers_test
