// A notch typed at its bandwidth edge, f0/Q = fs/2, as a person gives it: in
// the form with units (hertz, kilohertz, megahertz), and in a question whose
// reading fills the form. The edge is judged on the values as written, so
// every such notch is refused with the bandwidth sentence, while a notch a
// digit below it is designed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace notch_edge_questions_test {
namespace {

const std::string kWide =
    "Second-order IIR notch filter design: the notch bandwidth f0/Q must lie below fs/2, since no notch of "
    "this design is that wide: at fs/2 or more its formula puts a pole on or outside the unit circle, or "
    "gives a narrower notch than asked.";

qv::Answer solve_notch(const char* f0, double q, const char* fs) {
  const std::vector<qv::GivenInput> in = {{"f0", qv::InputValue::text(f0)},
                                          {"Q", qv::InputValue::number(q)},
                                          {"fs", qv::InputValue::text(fs)}};
  return qv::solve(sp::registered_model(), "notch_filter_design", in);
}

TEST(NotchEdgeForms, TypedAtTheEdgeIsRefusedInAnyUnit) {
  struct Case {
    const char* f0;
    double q;
    const char* fs;
    bool at_edge;  // else a digit below it, or well below: designed
  };
  const std::vector<Case> cases = {
      {"50 Hz", 0.2, "500 Hz", true},
      {"2 kHz", 0.4, "10 kHz", true},
      {"4.41 kHz", 0.2, "44.1 kHz", true},
      {"4.8 kHz", 0.2, "48 kHz", true},
      {"120 Hz", 0.2, "1.2 kHz", true},
      {"2.5 Hz", 0.05, "100 Hz", true},
      {"2.4 kHz", 0.1, "48 kHz", true},
      {"250 Hz", 0.5, "1 kHz", true},
      {"0.00441 MHz", 0.2, "0.0441 MHz", true},
      // Products of the kHz and MHz factors that are not the doubles
      // nearest the values meant.
      {"3.6409 kHz", 0.92, "7.915 kHz", true},
      {"0.0036409 MHz", 0.92, "7915 Hz", true},
      {"23.832879 kHz", 0.903, "52.786 kHz", true},
      {"49.9999 Hz", 0.2, "500 Hz", false},
      {"4.4099 kHz", 0.2, "44.1 kHz", false},
      {"3.6408 kHz", 0.92, "7.915 kHz", false},
      {"14 kHz", 1, "44.1 kHz", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f0) + ", Q " + std::to_string(c.q) + ", " + c.fs);
    const qv::Answer a = solve_notch(c.f0, c.q, c.fs);
    if (c.at_edge) {
      EXPECT_EQ(a.outcome, qv::Outcome::InvalidInput);
      EXPECT_EQ(a.message, kWide);
    } else {
      EXPECT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
    }
  }
}

// The question's reading fills the form with the values it states; solved
// from there, the notch typed at the edge is refused.
TEST(NotchEdgeForms, QuestionsAtTheEdgeAreRefusedFromTheirForm) {
  const std::vector<const char*> questions = {
      "notch 50 Hz fs 500 Hz Q 0.2",
      "Design a notch filter at 4.41 kHz with a quality factor of 0.2 for a sampling rate of 44.1 kHz.",
      "Design a notch filter at 2 kHz with a quality factor of 0.4 for a sampling rate of 10 kHz.",
      "Design a notch filter at 120 Hz with a quality factor of 0.2 for a sampling rate of 1.2 kHz.",
  };
  const qv::Model& m = sp::registered_model();
  for (const char* q : questions) {
    const qv::Json answer = qv::ask::ask_question(m, q);
    const qv::Json* request = answer.find("request");
    ASSERT_NE(request, nullptr) << q;
    const qv::Json* key = request->find("key");
    ASSERT_TRUE(key != nullptr && key->is_string()) << q;
    EXPECT_EQ(key->as_string(), "notch_filter_design") << q;
    const std::vector<qv::GivenInput> inputs = qv::json_request_inputs(*request);
    ASSERT_EQ(inputs.size(), 3u) << q;
    const qv::Answer a = qv::solve(m, "notch_filter_design", inputs);
    EXPECT_EQ(a.outcome, qv::Outcome::InvalidInput) << q;
    EXPECT_EQ(a.message, kWide) << q;
  }
}

}  // namespace
}  // namespace notch_edge_questions_test
