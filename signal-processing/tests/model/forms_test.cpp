// Every answerable documented question of the model solves: its own inputs
// and every check's inputs, passed to solve the way question reading passes
// them (each JSON value through json_to_input, so "7 kHz" arrives as text and
// 1024 as an integer). A failure names the key, the inputs and the message.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace forms_test {
namespace {


std::vector<qv::GivenInput> given_from(const qv::Json& inputs) {
  std::vector<qv::GivenInput> out;
  for (const qv::JsonMember& m : inputs.members()) out.push_back({m.first, qv::json_to_input(m.second)});
  return out;
}

// One case to solve: the form's question (or the check's) and its inputs.
struct Case {
  std::string key;
  std::string q;
  const qv::Json* inputs = nullptr;
};

std::string describe(const Case& c, const qv::Answer& a) {
  return c.key + " " + qv::json_write(*c.inputs) + " (" + c.q + "): " + std::string(qv::outcome_text(a.outcome)) + " " + a.message;
}

TEST(ModelForms, EveryAnswerableFormAndCheckSolves) {
  const qv::Model& m = sp::registered_model();
  std::vector<Case> cases;
  size_t answerable = 0;
  size_t checks = 0;
  for (const qv::Json& form : m.forms) {
    const qv::Json* key = form.find("key");
    if (key == nullptr) continue;
    ++answerable;
    const qv::Json* outcome = form.find("outcome");
    ASSERT_TRUE(outcome != nullptr && outcome->is_string() && outcome->as_string() == "SOLVED")
        << qv::json_write(form);
    const qv::Json* inputs = form.find("inputs");
    const qv::Json* list = form.find("checks");
    ASSERT_TRUE(inputs != nullptr && inputs->is_object() && list != nullptr && list->is_array())
        << qv::json_write(form);
    cases.push_back({key->as_string(), form.find("q")->as_string(), inputs});
    for (const qv::Json& check : list->items()) {
      const qv::Json* ci = check.find("inputs");
      ASSERT_TRUE(ci != nullptr && ci->is_object()) << qv::json_write(check);
      cases.push_back({key->as_string(), check.find("q")->as_string(), ci});
      ++checks;
    }
  }
  EXPECT_EQ(answerable, 128u);
  EXPECT_EQ(checks, 382u);

  for (const Case& c : cases) {
    std::vector<qv::GivenInput> given = given_from(*c.inputs);
    qv::Answer a = qv::solve(m, c.key, given);
    EXPECT_EQ(a.outcome, qv::Outcome::Solved) << describe(c, a);
  }
}

}  // namespace
}  // namespace forms_test
