// The compute result taken from the engine's answer itself is the result
// its answer text maps into: for every worked example, for answers of every
// shape the engine builds, and through run_compute_on against the answer
// text of the same request.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../../../signal-processing/tests/support/example_call.h"
#include "desktop/compute/answer_memo.h"
#include "desktop/compute/compute.h"
#include "desktop/data/form.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "services_support.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {

namespace answer_direct_test {
namespace {

void expect_same_result(const ComputeResult& direct, const ComputeResult& from_text) {
  EXPECT_EQ(direct.outcome, from_text.outcome);
  EXPECT_EQ(direct.message, from_text.message);
  EXPECT_EQ(direct.solved, from_text.solved);
  EXPECT_EQ(direct.rows, from_text.rows);
  EXPECT_EQ(direct.heading, from_text.heading);
  EXPECT_EQ(direct.assumptions, from_text.assumptions);
  EXPECT_EQ(direct.explanation, from_text.explanation);
}

// Both mappings of one answer, with templates naming every output.
void expect_same_mapping(const qv::Answer& a, const CapabilityForm& form) {
  Explain explain;
  std::string standard, short_;
  for (const qv::ValueEntry& v : a.values) {
    standard += "{out:" + v.symbol + "} ({unit:" + v.symbol + "}); ";
    short_ += "{val:" + v.symbol + "}; ";
  }
  if (a.target) short_ += "{out:" + *a.target + "}";
  explain.standard = standard;
  explain.short_ = short_;
  const qv::Json inputs = qv::Json::object({{"x", qv::Json::object({{"value", qv::Json::number("7")}})}});
  const std::string text = qv::json_write(qv::ask::answer_json(a));
  SCOPED_TRACE(text.substr(0, 300));
  expect_same_result(result_from_answer(a, form, nullptr, &explain, inputs),
                     result_from_answer(text, form, nullptr, &explain, inputs));
}

TEST(AnswerDirectMapping, EveryWorkedExampleMapsAsItsAnswerText) {
  const qv::Model& model = sp::registered_model();
  size_t solved = 0;
  for (const qv::Procedure& p : model.procedures) {
    SCOPED_TRACE(p.key);
    const std::optional<sp_test::ExampleCall> call = sp_test::read_example_call(p.structured_example);
    ASSERT_TRUE(call.has_value());
    const std::optional<CapabilityForm> form = build_form_from(model, ModelDescription{}, p.key);
    ASSERT_TRUE(form.has_value());
    const qv::Answer a = qv::solve(model, p.key, call->inputs);
    solved += a.outcome == qv::Outcome::Solved ? 1 : 0;
    expect_same_mapping(a, *form);
    // A missing input: a failure answer.
    if (!call->inputs.empty())
      expect_same_mapping(qv::solve(model, p.key, std::span(call->inputs).subspan(1)), *form);
  }
  EXPECT_EQ(solved, model.procedures.size());
}

// Answers of the shapes the builders make, a single value included.
TEST(AnswerDirectMapping, AnswersOfEveryShape) {
  CapabilityForm aimed;
  aimed.target = "z";
  const CapabilityForm plain;
  auto single = [](std::optional<double> x, std::optional<std::string> target, std::optional<std::string> unit) {
    qv::Answer a;
    a.outcome = qv::Outcome::Solved;
    a.value = x;
    a.target = std::move(target);
    a.unit = std::move(unit);
    a.name = "Name";
    a.equation = "y = 2x";
    a.assumptions = {"a", "b"};
    return a;
  };
  const std::vector<std::optional<double>> values = {
      5.0, -0.0, 1e-310, 0.1, 1e300, std::nullopt, std::numeric_limits<double>::quiet_NaN(), INFINITY};
  for (const std::optional<double>& x : values) {
    SCOPED_TRACE(x ? std::to_string(*x) : std::string("none"));
    for (const CapabilityForm* form : std::vector<const CapabilityForm*>{&aimed, &plain}) {
      expect_same_mapping(single(x, "q", "s"), *form);
      expect_same_mapping(single(x, std::nullopt, "1"), *form);
      expect_same_mapping(single(x, std::nullopt, std::nullopt), *form);
    }
  }

  qv::Answer values_answer = single(3.0, "y", "m");
  values_answer.equation = "Name";  // the same as the name: heading is the name alone
  values_answer.values = {
      {"y", qv::Json::number("2.5"), "m"},
      {"flag", qv::Json::boolean(true), ""},
      {"list", qv::json_parse(R"([1,2.5,{"re":1,"im":-2}])").value, "1"},
      {"text", qv::Json::string("tab\there \"quoted\" \xE2\x88\x92"), ""},
      {"none", qv::Json::null(), "V"},
  };
  expect_same_mapping(values_answer, plain);

  for (qv::Outcome o : {qv::Outcome::NeedsInput, qv::Outcome::InvalidInput, qv::Outcome::InternalError}) {
    qv::Answer failed = values_answer;
    failed.outcome = o;
    failed.message = "what went wrong";
    expect_same_mapping(failed, aimed);
  }
  expect_same_mapping(qv::Answer{}, aimed);  // nothing filled it
}

// run_compute_on reads the request as answer_request does, and maps its
// answer as answer_request's text maps.
TEST(AnswerDirectMapping, RunComputeAgreesWithTheAnswerText) {
  const qv::Model& model = sp::registered_model();
  CapabilityForm form = *build_form_from(model, ModelDescription{}, "alias_frequency");
  auto fill = [&form](const char* f, const char* fs) {
    for (FormInput& in : form.inputs) {
      if (in.symbol == "f") in.value_text = f;
      if (in.symbol == "fs") in.value_text = fs;
    }
  };
  const struct {
    const char* f;
    const char* fs;
    const char* outcome;
  } cases[] = {
      {"7000", "10000", "SOLVED"},
      {"abc", "10000", "INVALID_INPUT"},
      {"", "10000", "NEEDS_INPUT"},
      {"7\x80", "10000", "UNRECOGNIZED_FORMAT"},  // not UTF-8: the request text is no JSON
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    fill(c.f, c.fs);
    const FormRequest request = write_form_request(form);
    const ComputeResult direct = run_compute_on(model, nullptr, form);
    EXPECT_EQ(direct.outcome, c.outcome);
    EXPECT_EQ(direct.figures_request, request.text);
    const ComputeResult from_text =
        result_from_answer(answer_request(model, request.text), form, nullptr, nullptr, request.explanation_inputs);
    expect_same_result(direct, from_text);
  }

  // A request that cannot be read leaves the memo as it was, as
  // answer_request does.
  fill("7000", "10000");
  ASSERT_TRUE(run_compute_on(model, nullptr, form).solved);
  const std::string key = answer_memo()->cache_key;
  fill("7\x80", "10000");
  const ComputeResult unread = run_compute_on(model, nullptr, form);
  EXPECT_EQ(unread.outcome, "UNRECOGNIZED_FORMAT");
  EXPECT_EQ(unread.message.rfind("not a JSON request: invalid UTF-8 at line 1 column ", 0), 0u) << unread.message;
  ASSERT_NE(answer_memo(), nullptr);
  EXPECT_EQ(answer_memo()->cache_key, key);
}

}  // namespace
}  // namespace answer_direct_test

}  // namespace desktop
