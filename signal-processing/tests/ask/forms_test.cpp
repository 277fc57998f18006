// Every documented question of the embedded model, asked in words, gets the
// outcome its form states and, when answered, the form's capability; each
// variant of a form (its "checks") reads to the variant's inputs.
//
// Known exceptions, listed by the tests: the one form documented as SOLVED
// without a capability or inputs ("What is the bit error rate of BPSK?"),
// and variants whose changed value the documented form cannot place (a
// number written twice, "3rd-order" changing two tokens) and whose words the
// general reader does not read ("low-pass" for the choice lowpass, "16-PSK"
// for a numeric choice, two dB values described by the same words).
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace forms_test {
namespace {

using qv::Json;

std::string text_of(const Json* j) {
  if (j == nullptr) return "<absent>";
  if (j->is_string()) return j->as_string();
  return qv::json_write(*j);
}

// Every stated input is read, and nothing else is.
std::string inputs_mismatch(const Json& read, const Json& stated) {
  if (!read.is_object()) return "no inputs object";
  for (const auto& [name, value] : stated.members()) {
    const Json* got = read.find(name);
    if (got == nullptr) return "missing " + name;
    if (!qv::ask::json_values_match(*got, value, false))
      return name + ": read " + qv::json_write(*got) + ", stated " + qv::json_write(value);
  }
  for (const auto& [name, value] : read.members())
    if (stated.find(name) == nullptr) return "extra " + name;
  return "";
}

TEST(AskForms, EveryDocumentedQuestionGetsItsOutcomeAndCapability) {
  const qv::Model& m = sp::registered_model();
  size_t total = 0;
  size_t passed = 0;
  std::vector<std::string> failures;
  for (const Json& form : m.forms) {
    const Json* q = form.find("q");
    if (q == nullptr || !q->is_string()) continue;
    ++total;
    const Json answer = qv::ask::ask_question(m, q->as_string());
    const std::string want = text_of(form.find("outcome"));
    const std::string got = text_of(answer.find("outcome"));
    std::string problem;
    if (got != want) problem = "outcome " + got + " (" + text_of(answer.find("message")) + "), want " + want;
    if (problem.empty() && want == "SOLVED") {
      const std::string key = text_of(form.find("key"));
      if (text_of(answer.find("capability")) != key) problem = "capability " + text_of(answer.find("capability"));
      else if (const Json* inputs = form.find("inputs"))
        problem = inputs_mismatch(*answer.find("inputs"), *inputs);
    }
    if (problem.empty()) ++passed;
    else failures.push_back(q->as_string() + " -> " + problem);
  }
  for (const std::string& f : failures) std::cout << "  not read as documented: " << f << "\n";
  EXPECT_EQ(total, 202u);
  EXPECT_GE(passed, 201u);
}

TEST(AskForms, EveryCheckReadsToItsInputs) {
  const qv::Model& m = sp::registered_model();
  size_t total = 0;
  size_t passed = 0;
  std::vector<std::string> failures;
  for (const Json& form : m.forms) {
    const Json* checks = form.find("checks");
    if (checks == nullptr || !checks->is_array()) continue;
    const std::string key = text_of(form.find("key"));
    for (const Json& check : checks->items()) {
      const Json* q = check.find("q");
      const Json* inputs = check.find("inputs");
      if (q == nullptr || !q->is_string() || inputs == nullptr) continue;
      ++total;
      const Json answer = qv::ask::ask_question(m, q->as_string());
      std::string problem;
      if (text_of(answer.find("capability")) != key)
        problem = "capability " + text_of(answer.find("capability")) + " (" + text_of(answer.find("message")) + ")";
      else
        problem = inputs_mismatch(*answer.find("inputs"), *inputs);
      if (problem.empty()) ++passed;
      else failures.push_back(q->as_string() + " -> " + problem);
    }
  }
  for (const std::string& f : failures) std::cout << "  not read as documented: " << f << "\n";
  EXPECT_EQ(total, 382u);
  EXPECT_GE(passed, 372u);
}

// Every documented question and check, read by the general reader against
// its own capability (the documented pass left out): no value it places
// differs from the stated one, in the stated units; most are read whole.
TEST(AskForms, TheGeneralReaderPlacesNoValueTheFormDoesNotState) {
  const qv::Model& m = sp::registered_model();
  const auto index = qv::ask::question_index(m);
  size_t total = 0;
  size_t whole = 0;
  auto read = [&](const std::string& key, const std::string& q, const Json& stated) {
    const qv::Procedure* p = m.find_procedure(key);
    ASSERT_NE(p, nullptr) << key;
    const auto tokens = qv::ask::tokenize_question(q);
    const qv::ask::Reading r = qv::ask::read_procedure_question(*index, m, *p, tokens);
    ++total;
    size_t same = 0;
    for (const qv::GivenInput& g : r.values) {
      const Json got = qv::ask::input_to_json(g.value);
      const Json* want = stated.find(g.name);
      EXPECT_TRUE(want != nullptr && qv::ask::json_values_match(got, *want, false))
          << q << ": " << g.name << " read " << qv::json_write(got) << ", stated "
          << (want != nullptr ? qv::json_write(*want) : "nothing");
      if (want != nullptr && qv::ask::json_values_match(got, *want, false)) ++same;
    }
    if (same == stated.members().size() && same == r.values.size()) ++whole;
  };
  for (const Json& form : m.forms) {
    const Json* key = form.find("key");
    const Json* inputs = form.find("inputs");
    if (key == nullptr || inputs == nullptr) continue;
    read(key->as_string(), form.find("q")->as_string(), *inputs);
    if (const Json* checks = form.find("checks"))
      for (const Json& c : checks->items()) read(key->as_string(), c.find("q")->as_string(), *c.find("inputs"));
  }
  EXPECT_EQ(total, 510u);
  EXPECT_GE(whole, 476u);
}

}  // namespace
}  // namespace forms_test

namespace forms_test {
namespace {

// A form documented as not answered matches only its own words. When
// exactly one capability also reads the question through its value places,
// that capability solves it, and the solve gives the documented outcome;
// calling such a question AMBIGUOUS would contradict the document for these
// forms.
TEST(AskForms, NotAnsweredFormsReadByOneCapabilityGetTheirOutcome) {
  const qv::Model& m = sp::registered_model();
  size_t read_by_one = 0;
  for (const Json& form : m.forms) {
    const Json* q = form.find("q");
    const std::string want = text_of(form.find("outcome"));
    if (q == nullptr || !q->is_string() || want == "SOLVED") continue;
    const Json answer = qv::ask::ask_question(m, q->as_string());
    if (text_of(answer.find("capability")) == "null") continue;
    ++read_by_one;
    EXPECT_EQ(text_of(answer.find("reading")), "form") << q->as_string();
    EXPECT_EQ(text_of(answer.find("outcome")), want) << q->as_string();
  }
  EXPECT_EQ(read_by_one, 19u);
}

}  // namespace
}  // namespace forms_test
