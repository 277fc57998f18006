// A form computed through the engine: the request text, the typed
// explanation inputs, the answer text and the thread's answer memo, and the
// answer mapped into rows, heading, assumptions and explanation.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "../../../signal-processing/tests/support/example_call.h"
#include "desktop/compute/answer_memo.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/spawn_thread.h"
#include "desktop/data/form.h"
#include "qv_engine/figures/budget.h"
#include "services_support.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {

namespace services_compute_test {
namespace {

using services_test::test_description;

constexpr std::string_view kAliasDescription = R"({"id":"signal_processing","display":"Signal Processing","caps":{
  "alias_frequency":{"name":"Alias (apparent) frequency after sampling",
    "outputs":[{"symbol":"f_alias","meaning":"apparent (principal alias) frequency","unit":"Hz"}],
    "example":{"f":["7000",""],"fs":["10000",""]}}},
  "explain":{"alias_frequency":{
    "short":"The apparent frequency is {out:f_alias}, resulting from folding the input frequency of {in:f} about multiples of the sampling rate {in:fs}.",
    "standard":"{in:nowhere} cannot be filled."}}})";

CapabilityForm alias_form(const ModelDescription& d) {
  return *build_form_from(sp::registered_model(), d, "alias_frequency");
}

TEST(ServicesCompute, TypedValues) {
  const struct {
    const char* type;
    const char* text;
    qv::Json value;
  } cases[] = {
      {"number", "5.", qv::Json::number("5.0")},
      {"number", ".5", qv::Json::number("0.5")},
      {"number", "-.5", qv::Json::number("-0.5")},
      {"number", "1e3", qv::Json::number("1000.0")},
      {"number", "2.5E-3", qv::Json::number("0.0025")},
      {"number", "-007", qv::Json::number("-7")},
      {"number", "+5", qv::Json::number("5")},
      {"number", "000", qv::Json::number("0")},
      {"integer", "123456789012345678901234567890", qv::Json::number("123456789012345678901234567890")},
      {"number", "1e400", qv::Json::string("1e400")},
      {"number", "1.2.3", qv::Json::string("1.2.3")},
      {"number", "1+2", qv::Json::string("1+2")},
      {"number", "+-1", qv::Json::string("+-1")},
      {"number", "-", qv::Json::string("-")},
      {"number", ".", qv::Json::string(".")},
      {"number", "e5", qv::Json::string("e5")},
      {"number", "inf", qv::Json::string("inf")},
      {"number", "nan", qv::Json::string("nan")},
      {"number", "1_000", qv::Json::string("1_000")},
      {"vector", "1, 2", qv::Json::string("1, 2")},
      {"boolean", "TRUE", qv::Json::boolean(true)},
      {"boolean", "fAlse", qv::Json::boolean(false)},
      {"boolean", "yes", qv::Json::string("yes")},
      {"boolean", "1", qv::Json::number("1")},
      {"Boolean", "true", qv::Json::string("true")},
      {"number", "true", qv::Json::string("true")},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_input_value(c.type, c.text), c.value) << c.type << " " << c.text;
}

TEST(ServicesCompute, RequestTextAndExplanationInputs) {
  CapabilityForm form;
  form.key = "k";
  form.target = "t";
  auto add = [&](const char* symbol, const char* si_unit, const char* type, const char* value, const char* unit) {
    FormInput in;
    in.symbol = symbol;
    in.si_unit = si_unit;
    in.type = type;
    in.value_text = value;
    in.unit_text = unit;
    form.inputs.push_back(in);
  };
  add("t", "Hz", "number", "5", "Hz");            // the target: never sent
  add("blank", "Hz", "number", " \t\u00a0", "Hz");  // white space only: not given
  add("f", "Hz", "number", " 7 ", " kHz");
  add("bare", "Hz", "number", "7", "  ");        // a real unit left empty
  add("ratio", "1", "number", "0.5", "dB");       // a unit of "1": the typed unit is dropped
  add("n", "", "integer", "-007", "m");           // no unit: dropped
  add("flag", "", "boolean", "TRUE", "");
  add("x", "", "vector", "1, 2, 3", "");

  const FormRequest r = write_form_request(form);
  EXPECT_EQ(r.text,
            R"({"key":"k","inputs":{"f":"7 kHz","bare":"7","ratio":"0.5","n":"-007","flag":"TRUE","x":"1, 2, 3"},)"
            R"("target":"t"})");
  EXPECT_EQ(qv::json_write(r.explanation_inputs),
            R"({"f":{"value":7,"unit":"kHz"},"bare":{"value":7,"unit":""},"ratio":{"value":0.5,"unit":""},)"
            R"("n":{"value":-7,"unit":""},"flag":{"value":true,"unit":""},"x":{"value":"1, 2, 3","unit":""}})");

  // Without a target every input is sent and the target is null.
  form.target.reset();
  form.inputs.resize(1);
  EXPECT_EQ(write_form_request(form).text, R"({"key":"k","inputs":{"t":"5 Hz"},"target":null})");
}

TEST(ServicesCompute, AliasFrequencyFormIsComputed) {
  const ModelDescription d = test_description(kAliasDescription);
  const CapabilityForm form = alias_form(d);
  clear_answer_memo();
  const ComputeResult r = run_compute_on(sp::registered_model(), &d, form);
  EXPECT_EQ(r.outcome, "SOLVED");
  EXPECT_EQ(r.message, "");
  EXPECT_TRUE(r.solved);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (AnswerRow{"f_alias", "apparent (principal alias) frequency", "3000", "3000.0", "Hz"}));
  EXPECT_EQ(r.figures_request, write_form_request(form).text);
  EXPECT_EQ(r.figures_request, R"({"key":"alias_frequency","inputs":{"f":"7000 Hz","fs":"10000 Hz"},"target":null})");
  EXPECT_FALSE(r.heading.empty());
  EXPECT_GE(r.elapsed_ms, 0.0);
  // The standard template names no input of the form; the short one fills.
  EXPECT_EQ(r.explanation,
            "The apparent frequency is 3000 Hz, resulting from folding the input frequency of 7000 Hz about "
            "multiples of the sampling rate 10000 Hz.");

  // The thread's memo holds the answer under the request's cache key.
  const AnswerMemoEntry* memo = answer_memo();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->answer.outcome, qv::Outcome::Solved);
  EXPECT_EQ(memo->cache_key, qv::figures::request_cache_key(qv::json_parse(r.figures_request).value));
  EXPECT_GT(memo->cost, 0u);
  const std::optional<qv::figures::CachedAnswer> cached = memo_answer_for(memo->cache_key);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(cached->cost, memo->cost);
  EXPECT_EQ(cached->answer.values, memo->answer.values);
  EXPECT_FALSE(memo_answer_for(R"(["alias_frequency",{},null])").has_value());

  // Through the model entry, the description is the embedded one.
  const ComputeResult via_entry = run_compute(signal_processing_entry(), form);
  EXPECT_EQ(via_entry.rows[0].exact_text, "3000.0");
  if (capability_data("signal_processing", "alias_frequency") == nullptr)
    EXPECT_FALSE(via_entry.explanation.has_value());
  else
    EXPECT_TRUE(via_entry.explanation.has_value());
}

TEST(ServicesCompute, OutcomesOtherThanSolvedCarryNoRowsAndEmptyTheMemo) {
  const ModelDescription d = test_description(kAliasDescription);
  const qv::Model& model = sp::registered_model();
  ASSERT_TRUE(run_compute_on(model, &d, alias_form(d)).solved);
  ASSERT_NE(answer_memo(), nullptr);

  CapabilityForm empty = alias_form(d);
  for (FormInput& in : empty.inputs) in.value_text = "  ";
  const ComputeResult r = run_compute_on(model, &d, empty);
  EXPECT_EQ(r.figures_request, R"({"key":"alias_frequency","inputs":{},"target":null})");
  EXPECT_EQ(r.outcome, "NEEDS_INPUT");
  EXPECT_FALSE(r.message.empty());
  EXPECT_FALSE(r.solved);
  EXPECT_TRUE(r.rows.empty());
  EXPECT_TRUE(r.heading.empty());
  EXPECT_TRUE(r.assumptions.empty());
  EXPECT_FALSE(r.explanation.has_value());
  EXPECT_EQ(answer_memo(), nullptr);

  CapabilityForm bad = alias_form(d);
  bad.inputs[0].value_text = "-5";
  EXPECT_EQ(run_compute_on(model, &d, bad).outcome, "INVALID_INPUT");
  CapabilityForm unknown = alias_form(d);
  unknown.key = "no_such_capability";
  const ComputeResult u = run_compute_on(model, &d, unknown);
  EXPECT_EQ(u.outcome, "INVALID_INPUT");
  EXPECT_EQ(u.message, "unknown capability 'no_such_capability'");
}

TEST(ServicesCompute, AnswerRequest) {
  const qv::Model& model = sp::registered_model();
  const std::string solved = R"({"key":"alias_frequency","inputs":{"f":"7 kHz","fs":"10 kHz"},"target":null})";
  const std::string text = answer_request(model, solved);
  // Members in their fixed order; doubles in their shortest form with ".0".
  EXPECT_EQ(text.rfind(R"({"outcome":"SOLVED","message":"","value":3000.0,"unit":"Hz",)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("values":[["f_alias",3000.0,"Hz"]])"), std::string::npos) << text;
  const AnswerMemoEntry* memo = answer_memo();
  ASSERT_NE(memo, nullptr);
  const std::string key = memo->cache_key;
  EXPECT_EQ(key, R"(["alias_frequency",{"f":"7 kHz","fs":"10 kHz"},null])");

  // A text that is not JSON is answered without solving; the memo stays.
  for (const char* broken : {"{", "", "{\"key\": \"alias_frequency\"} x", "[1,]"}) {
    const qv::JsonParse answer = qv::json_parse(answer_request(model, broken));
    ASSERT_TRUE(answer.ok) << broken;
    EXPECT_EQ(answer.value.members().size(), 2u);
    EXPECT_EQ(*answer.value.find("outcome"), qv::Json::string("UNRECOGNIZED_FORMAT"));
    const std::string& message = answer.value.find("message")->as_string();
    EXPECT_EQ(message.rfind("not a JSON request: ", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("not a JSON request: ").size());
    ASSERT_NE(answer_memo(), nullptr);
    EXPECT_EQ(answer_memo()->cache_key, key);
  }

  // Inputs as [name, value] pairs; items of other shapes give unnamed inputs.
  const qv::JsonParse pairs = qv::json_parse(
      answer_request(model, R"({"key":"alias_frequency","inputs":[["f","7 kHz"],["fs",10000]]})"));
  EXPECT_EQ(*pairs.value.find("outcome"), qv::Json::string("SOLVED"));
  EXPECT_EQ(answer_memo()->cache_key, R"(["alias_frequency",[["f","7 kHz"],["fs",10000]],null])");
  for (const char* odd : {R"({"key":"alias_frequency","inputs":[7,[1,2],[]]})", R"({"key":5,"inputs":"f=7"})",
                          "[]", "null", "7"}) {
    const qv::JsonParse a = qv::json_parse(answer_request(model, odd));
    ASSERT_TRUE(a.ok) << odd;
    EXPECT_NE(*a.value.find("outcome"), qv::Json::string("SOLVED")) << odd;
    EXPECT_EQ(answer_memo(), nullptr) << odd;
  }
}

TEST(ServicesCompute, MemoBelongsToItsThread) {
  const ModelDescription d = test_description(kAliasDescription);
  ASSERT_TRUE(run_compute_on(sp::registered_model(), &d, alias_form(d)).solved);
  bool other_empty = false;
  JoinableThread t = spawn_joinable_thread(kWorkerStackBytes, [&] { other_empty = answer_memo() == nullptr; });
  ASSERT_TRUE(t.joinable());
  t.join();
  EXPECT_TRUE(other_empty);
  EXPECT_NE(answer_memo(), nullptr);
}

// A form with a target and inputs whose meanings label their rows.
CapabilityForm mapping_form() {
  CapabilityForm form;
  form.key = "k";
  for (const char* symbol : {"x", "u"}) {
    FormInput in;
    in.symbol = symbol;
    in.meaning = std::string("the input ") + symbol;
    form.inputs.push_back(in);
  }
  return form;
}

TEST(ServicesCompute, AnswerRows) {
  const CapabilityForm plain = mapping_form();
  CapabilityForm aimed = mapping_form();
  aimed.target = "z";
  CapData cap;
  cap.outputs = {{"y", "the output y", "m"}, {"x", "the output x", ""}};

  struct Case {
    const char* label;
    const char* answer;
    const CapabilityForm* form;
    std::vector<AnswerRow> rows;
  };
  const Case cases[] = {
      // An output that shares its symbol with an input is described as the
      // output; a symbol no output describes takes the form's meaning.
      {"values, labels from the outputs then the form",
       R"({"outcome":"SOLVED","values":[["y",2.5,"m"],["x",1,"1"],["u",2,""],["w","text",""]]})", &plain,
       {{"y", "the output y", "2.5", "2.5", "m"},
        {"x", "the output x", "1", "1", ""},
        {"u", "the input u", "2", "2", ""},
        {"w", "", "text", "text", ""}}},
      {"value kinds",
       R"({"outcome":"SOLVED","values":[["a",null,""],["b",true,""],["c",[1,2.5],""],["d",{"re":1,"im":-2},""],)"
       R"(["e",0.1234567891,""],["f",[[1],{"k":null}],""]]})",
       &plain,
       {{"a", "", "not a finite number", "not a finite number", ""},
        {"b", "", "true", "true", ""},
        {"c", "", "[1, 2.5]", "[1,2.5]", ""},
        {"d", "", "1 - 2i", R"({"re":1,"im":-2})", ""},
        {"e", "", "0.123457", "0.1234567891", ""},
        {"f", "", R"([[1],{"k":null}])", R"([[1],{"k":null}])", ""}}},
      {"items of other shapes", R"({"outcome":"SOLVED","values":[7,[],[3,4,5]]})", &plain,
       {{"", "", "not a finite number", "not a finite number", ""},
        {"", "", "not a finite number", "not a finite number", ""},
        {"", "", "4", "4", ""}}},
      // A value that is no finite number never reads as a value with its
      // unit ("Rmax = none m"); one beyond the doubles is an infinity.
      {"values that are not finite",
       R"({"outcome":"SOLVED","values":[["R",null,"m"],["g",1e999,"dB"],["h",-1E+400,"dB"],["k",1e308,"dB"]]})",
       &plain,
       {{"R", "", "not a finite number", "not a finite number", ""},
        {"g", "", "\u221e", "\u221e", "dB"},
        {"h", "", "\u2212\u221e", "\u2212\u221e", "dB"},
        {"k", "", "1e+308", "1e308", "dB"}}},
      {"empty values: one row named by the answer's target",
       R"({"outcome":"SOLVED","value":5.0,"unit":"s","target":"q","values":[]})", &aimed,
       {{"q", "", "5", "5.0", "s"}}},
      {"else by the form's target", R"({"outcome":"SOLVED","value":5.0,"unit":"1"})", &aimed,
       {{"z", "", "5", "5.0", ""}}},
      {"a single value is the target: the form's meaning of it first",
       R"({"outcome":"SOLVED","value":5.0,"unit":"s","target":"x"})", &plain, {{"x", "the input x", "5", "5.0", "s"}}},
      {"else named value", R"({"outcome":"SOLVED","value":-0.0,"unit":null,"target":3})", &plain,
       {{"value", "", "-0", "-0.0", ""}}},
      {"no value", R"({"outcome":"SOLVED","value":null,"values":{}})", &plain, {}},
      {"not solved", R"({"outcome":"NEEDS_INPUT","values":[["y",1,""]]})", &plain, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ComputeResult r = result_from_answer(c.answer, *c.form, &cap, nullptr, qv::Json::object());
    EXPECT_EQ(r.rows, c.rows);
  }
}

TEST(ServicesCompute, OutcomeHeadingAndAssumptions) {
  const CapabilityForm form = mapping_form();
  const struct {
    const char* answer;
    const char* outcome;
    const char* message;
    const char* heading;
    std::vector<std::string> assumptions;
  } cases[] = {
      {"not json", "INTERNAL_ERROR", "", "", {}},
      {"[]", "INTERNAL_ERROR", "", "", {}},
      {R"({"outcome":7,"message":"m"})", "INTERNAL_ERROR", "m", "", {}},
      {R"({"outcome":"INVALID_INPUT","message":"bad","name":"N","assumptions":["a"]})", "INVALID_INPUT", "bad", "", {}},
      {R"({"outcome":"SOLVED","message":3,"name":"Name"})", "SOLVED", "", "Name", {}},
      {R"({"outcome":"SOLVED","name":"Name","equation":"y = 2x"})", "SOLVED", "", "Name: y = 2x", {}},
      {R"({"outcome":"SOLVED","name":"Same","equation":"Same","assumptions":["a",1,null,"b"]})", "SOLVED", "",
       "Same", {"a", "b"}},
      {R"({"outcome":"SOLVED","equation":"y = 2x","assumptions":"a"})", "SOLVED", "", ": y = 2x", {}},
      {R"({"outcome":"solved"})", "solved", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const ComputeResult r = result_from_answer(c.answer, form, nullptr, nullptr, qv::Json::object());
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.solved, r.outcome == "SOLVED");
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.heading, c.heading);
    EXPECT_EQ(r.assumptions, c.assumptions);
  }
}

TEST(ServicesCompute, ExplanationTemplates) {
  const CapabilityForm form = mapping_form();
  const qv::Json inputs = qv::json_parse(R"({"x":{"value":7,"unit":"kHz"}})").value;
  const char* answer = R"({"outcome":"SOLVED","values":[["y",2.5,"m"],["r",0.5,"1"]]})";
  const struct {
    const char* label;
    std::optional<std::string> standard;
    std::optional<std::string> short_;
    std::optional<std::string> explanation;
  } cases[] = {
      {"standard first", "y is {out:y} from {in:x}.", "short", "y is 2.5 m from 7 kHz."},
      {"short when standard cannot fill", "{out:nowhere}", "r is {val:r}.", "r is 0.5."},
      {"short when standard is empty", "", "{unit:y}", "m"},
      {"short when standard is absent", std::nullopt, "{in:x}", "7 kHz"},
      {"a unit of 1 has no unit text", std::nullopt, "{unit:r}", std::nullopt},
      {"neither fills", "{in:y}", "{out:x}", std::nullopt},
      {"both empty", "", "", std::nullopt},
      {"both absent", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Explain explain;
    explain.standard = c.standard;
    explain.short_ = c.short_;
    EXPECT_EQ(result_from_answer(answer, form, nullptr, &explain, inputs).explanation, c.explanation);
  }
  // No templates at all, and no explanation unless solved.
  EXPECT_FALSE(result_from_answer(answer, form, nullptr, nullptr, inputs).explanation.has_value());
  Explain fills;
  fills.short_ = "fixed";
  EXPECT_FALSE(result_from_answer(R"({"outcome":"NEEDS_INPUT"})", form, nullptr, &fills, inputs).explanation);
}

// Every worked example of the model, written into its form as a user
// would type it, computes.
TEST(ServicesCompute, EveryWorkedExampleSolvesThroughItsForm) {
  const qv::Model& model = sp::registered_model();
  size_t count = 0;
  for (const qv::Procedure& p : model.procedures) {
    SCOPED_TRACE(p.key);
    const std::optional<sp_test::ExampleCall> call = sp_test::read_example_call(p.structured_example);
    ASSERT_TRUE(call.has_value());
    CapabilityForm form = *build_form_from(model, ModelDescription{}, p.key);
    for (const qv::GivenInput& g : call->inputs) {
      FormInput* in = nullptr;
      for (FormInput& f : form.inputs)
        if (f.symbol == g.name) in = &f;
      ASSERT_NE(in, nullptr) << g.name;
      std::string text;
      if (g.value.is_text()) {
        text = g.value.as_text();
      } else if (g.value.is_integer()) {
        text = std::to_string(g.value.as_integer());
      } else {
        char buf[32];
        text.assign(buf, std::to_chars(buf, buf + sizeof buf, g.value.as_number()).ptr);
      }
      // A quantity "7000 Hz" goes into the value and unit fields.
      const size_t blank = text.rfind(' ');
      if (!in->si_unit.empty() && blank != std::string::npos && text.find(',') == std::string::npos) {
        in->value_text = text.substr(0, blank);
        in->unit_text = text.substr(blank + 1);
      } else {
        in->value_text = text;
      }
    }
    const ComputeResult r = run_compute_on(model, nullptr, form);
    EXPECT_EQ(r.outcome, "SOLVED") << r.message;
    EXPECT_FALSE(r.rows.empty());
    EXPECT_NE(answer_memo(), nullptr);
    ++count;
  }
  EXPECT_EQ(count, 74u);
}

// Outputs that are infinite by their mathematics (the decibels of no
// distortion, the return loss of no reflection) read in the explanation as
// the answer row shows them: -inf dB is "−∞ dB" there too.
TEST(ServicesCompute, ExplanationsWriteInfinitiesAsTheAnswerRowsDo) {
  const struct {
    const char* key;
    std::vector<std::pair<const char*, const char*>> values;
    const char* row;
    const char* shown;
    const char* explained;
  } cases[] = {
      {"thd", {{"V", "10, 0, 0"}}, "db", "\u2212\u221e", "that is 0 % or \u2212\u221e dB."},
      {"reflection_coefficient", {{"RL", "50"}, {"XL", "0"}, {"Z0", "50"}}, "return_loss_db", "\u221e",
       "the return loss is \u221e dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::optional<CapabilityForm> form = build_form(c.key);
    ASSERT_TRUE(form.has_value());
    if (capability_explain("signal_processing", c.key) == nullptr) GTEST_SKIP() << "no embedded explanations";
    for (const auto& [symbol, text] : c.values)
      for (FormInput& in : form->inputs)
        if (in.symbol == symbol) in.value_text = text;
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    ASSERT_EQ(r.outcome, "SOLVED") << r.message;
    bool row_found = false;
    for (const AnswerRow& row : r.rows) {
      if (row.symbol != c.row) continue;
      row_found = true;
      EXPECT_EQ(row.display_text, c.shown);
    }
    EXPECT_TRUE(row_found);
    ASSERT_TRUE(r.explanation.has_value());
    EXPECT_NE(r.explanation->find(c.explained), std::string::npos) << *r.explanation;
    EXPECT_EQ(r.explanation->find("inf dB"), std::string::npos) << *r.explanation;
  }
}

// An explanation states an input together with the inputs that change its
// meaning: a load with its reactance, a frequency of a sampled filter with
// the sampling rate, a magnitude with the amplitude and time constant, a
// filter with its cutoff. Each case is checked in the text the page shows
// (the standard template, or the short one when the standard cannot fill)
// and in the short template alone, the fallback.
TEST(ServicesCompute, ExplanationsStateInputsWithTheirCompanions) {
  struct Value {
    const char* symbol;
    const char* value;      // "" clears the field
    const char* unit = "";  // "" keeps the form's unit
  };
  const struct {
    const char* key;
    std::vector<Value> values;
    const char* shown;   // a part of the explanation the page shows
    const char* short_;  // a part of the short template filled alone
  } cases[] = {
      {"input_impedance",
       {{"RL", "30"}, {"XL", "40"}, {"Z0", "50"}, {"length", "0.1"}},
       "A 0.1-wavelength line of 50 ohm ending in 30 + j40 ohm shows a resistance of 125.442 ohm",
       "A 0.1-wavelength line of 50 ohm ending in 30 + j40 ohm presents Rin = 125.442 ohm"},
      {"input_impedance",
       {{"RL", "20"}, {"XL", "-35"}, {"Z0", "50"}, {"length", "0.1"}},
       "ending in 20 \u2212 j35 ohm shows",
       "ending in 20 \u2212 j35 ohm presents"},
      {"input_impedance",
       {{"RL", "30"}, {"XL", "0"}, {"Z0", "50"}, {"length", "0.1"}},
       "ending in 30 ohm shows a resistance of 38.5",
       "ending in 30 ohm presents"},
      {"input_impedance",
       {{"RL", "30"}, {"XL", ""}, {"Z0", "50"}, {"length", "0.1"}},
       "ending in 30 ohm shows a resistance of 38.5",
       "ending in 30 ohm presents"},
      {"input_impedance",
       {{"RL", "30"}, {"XL", "0.04", "kohm"}, {"Z0", "50"}, {"length", "0.1"}},
       "ending in 30 ohm + j0.04 kohm shows a resistance of 125.442 ohm",
       "ending in 30 ohm + j0.04 kohm presents"},
      {"frequency_response",
       {{"a", "1, -0.5"}},
       "at 1000 Hz, sampled at 8000 Hz, it has",
       "At 1000 Hz, sampled at 8000 Hz, the filter has the gain"},
      {"group_delay",
       {{"a", "1, -0.5"}},
       "At 500 Hz the filter delays by",
       "At 500 Hz, sampled at 8000 Hz, the filter delays"},
      {"notch_filter_design", {}, "for 60 Hz at 1000 Hz", "The notch at 60 Hz with Q = 30, sampled at 1000 Hz, has"},
      {"butterworth_magnitude", {}, "At 2000 Hz the order-4 filter has the magnitude",
       "order-4 Butterworth response with its cutoff at 1000 Hz is"},
      {"exponential_pulse_spectrum", {}, "With A = 1 and \u03c4 = 0.001 s, at 159.155 Hz its magnitude",
       "of amplitude 1 and time constant 0.001 s has the magnitude"},
      {"rect_pulse_spectrum", {}, "For a pulse of height 2 and width 0.001 s, at 250 Hz it is",
       "At 250 Hz, a rectangular pulse of height 2 and width 0.001 s"},
      {"bin_frequency", {}, "so bin 100 of 1024 at 48000 Hz stands for", "Bin 100 of a 1024-point DFT at 48000 Hz"},
      {"butterworth_design", {}, "pre-warped", "Butterworth lowpass filter for 1000 Hz at 8000 Hz has b ="},
      {"fir_window_design", {}, "for a cutoff of 1000 Hz at 8000 Hz",
       "low-pass filter for a cutoff of 1000 Hz at 8000 Hz with a hamming window"},
      {"inverse_dft",
       {{"re_", "1, 2, 3, 4"}, {"im", ""}},
       "has the real parts [2.5, -0.5, -0.5, -0.5] and the imaginary parts [0, -0.5, 0, 0.5]",
       "has the real parts [2.5, -0.5, -0.5, -0.5] and the imaginary parts [0, -0.5, 0, 0.5]"},
      {"window_coefficients",
       {{"form", ""}},
       "The 4-point hann window, symmetric unless the periodic form is chosen, is",
       "symmetric unless the periodic form is chosen"},
      {"coax_impedance",
       {{"er", ""}},
       "with \u03b5r = 1 (air) unless a permittivity is given",
       "with \u03b5r = 1 (air) unless a permittivity is given"},
      {"fm_spectrum", {}, "that of the n-th sideband (the first unless n is given)", "Carson's rule"},
      {"quarter_wave_transformer", {}, "times the velocity factor (1 unless given)", "matches 100 ohm to 50 ohm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.shown);
    std::optional<CapabilityForm> form = build_form(c.key);
    ASSERT_TRUE(form.has_value());
    const CapData* cap = capability_data("signal_processing", c.key);
    const Explain* explain = capability_explain("signal_processing", c.key);
    if (cap == nullptr || explain == nullptr) GTEST_SKIP() << "no embedded explanations";
    for (const Value& v : c.values) {
      FormInput* in = nullptr;
      for (FormInput& f : form->inputs)
        if (f.symbol == v.symbol) in = &f;
      ASSERT_NE(in, nullptr) << v.symbol;
      in->value_text = v.value;
      if (*v.unit != '\0') in->unit_text = v.unit;
    }
    const ComputeResult shown = run_compute(signal_processing_entry(), *form);
    ASSERT_EQ(shown.outcome, "SOLVED") << shown.message;
    ASSERT_TRUE(shown.explanation.has_value());
    EXPECT_NE(shown.explanation->find(c.shown), std::string::npos) << *shown.explanation;

    Explain short_only = *explain;
    short_only.standard.reset();
    const FormRequest request = write_form_request(*form);
    const ComputeResult fallback = result_from_answer(answer_request(sp::registered_model(), request.text), *form,
                                                      cap, &short_only, request.explanation_inputs);
    ASSERT_TRUE(fallback.explanation.has_value());
    EXPECT_NE(fallback.explanation->find(c.short_), std::string::npos) << *fallback.explanation;
  }
}

// The cascade's outputs nf_db and gain_db share their symbols with its
// inputs: the answer rows describe the overall results, the explanation
// quotes the stages' values as the inputs and the totals as the outputs.
TEST(ServicesCompute, CascadeTotalsAreDescribedAsTotals) {
  std::optional<CapabilityForm> form = build_form("noise_figure_cascade");
  ASSERT_TRUE(form.has_value());
  const CapData* cap = capability_data("signal_processing", "noise_figure_cascade");
  const Explain* explain = capability_explain("signal_processing", "noise_figure_cascade");
  if (cap == nullptr || explain == nullptr) GTEST_SKIP() << "no embedded description";
  // Both the input rows of the form and the output rows carry their own
  // meanings.
  for (const FormInput& in : form->inputs) {
    if (in.symbol == "nf_db") {
      EXPECT_EQ(in.meaning, "noise figure of each stage in dB, input first");
    } else {
      EXPECT_EQ(in.meaning, "available gain of each stage in dB");
    }
  }
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"nf_db", "overall noise figure in dB"},
      {"F", "overall noise factor"},
      {"Te", "equivalent input noise temperature"},
      {"gain_db", "overall gain in dB"}};
  struct Stages {
    const char* nf_db;
    const char* gain_db;
    const char* rows;         // the values of the rows nf_db and gain_db
    const char* explanation;  // a part of the explanation
  };
  const Stages cases[] = {
      {"2, 6, 10", "15, 20, 10", "2.25828 45",
       "noise figures of 2, 6, 10 dB with gains of 15, 20, 10 dB give a total of 2.25828 dB, a noise factor of "
       "1.68201"},
      {"3", "12", "3 12", "noise figures of 3 dB with gains of 12 dB give a total of 3 dB"},
  };
  for (const Stages& c : cases) {
    SCOPED_TRACE(c.nf_db);
    for (FormInput& in : form->inputs) {
      if (in.symbol == "nf_db") {
        in.value_text = c.nf_db;
      } else if (in.symbol == "gain_db") {
        in.value_text = c.gain_db;
      }
    }
    // The engine's answer mapped directly, and its answer text read back.
    const ComputeResult direct = run_compute(signal_processing_entry(), *form);
    const FormRequest request = write_form_request(*form);
    const ComputeResult read = result_from_answer(answer_request(sp::registered_model(), request.text), *form, cap,
                                                  explain, request.explanation_inputs);
    for (const ComputeResult* r : {&direct, &read}) {
      ASSERT_EQ(r->outcome, "SOLVED") << r->message;
      ASSERT_EQ(r->rows.size(), expected.size());
      std::string values;
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r->rows[i].symbol, expected[i].first);
        EXPECT_EQ(r->rows[i].label, expected[i].second);
        if (r->rows[i].symbol == "nf_db" || r->rows[i].symbol == "gain_db")
          values += (values.empty() ? "" : " ") + r->rows[i].display_text;
      }
      EXPECT_EQ(values, c.rows);
      ASSERT_TRUE(r->explanation.has_value());
      EXPECT_NE(r->explanation->find(c.explanation), std::string::npos) << *r->explanation;
    }
  }
}

// Every answer row of every capability's worked example is one of its
// outputs, labelled with that output's meaning as the model declares it.
TEST(ServicesCompute, EveryAnswerRowCarriesItsOutputsMeaning) {
  const qv::Model& model = sp::registered_model();
  const ModelDescription& d = load_model_description();
  if (d.caps.empty()) GTEST_SKIP() << "the embedded description has no worked examples yet";
  size_t capabilities = 0, rows = 0;
  for (const qv::Procedure& p : model.procedures) {
    SCOPED_TRACE(p.key);
    const std::optional<CapabilityForm> form = build_form(p.key);
    ASSERT_TRUE(form.has_value());
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    ASSERT_EQ(r.outcome, "SOLVED") << r.message;
    ++capabilities;
    for (const AnswerRow& row : r.rows) {
      const qv::OutputSpec* out = nullptr;
      for (const qv::OutputSpec& o : p.outputs)
        if (o.symbol == row.symbol) out = &o;
      ASSERT_NE(out, nullptr) << row.symbol;
      EXPECT_EQ(row.label, out->meaning) << row.symbol;
      ++rows;
    }
  }
  EXPECT_EQ(capabilities, 74u);
  EXPECT_GT(rows, 150u);
}

TEST(ServicesCompute, EveryEmbeddedWorkedExampleSolvesWithItsExplanation) {
  const ModelDescription& d = load_model_description();
  if (d.caps.empty()) GTEST_SKIP() << "the embedded description has no worked examples yet";
  for (const auto& [key, cap] : d.caps) {
    SCOPED_TRACE(key);
    const std::optional<CapabilityForm> form = build_form(key);
    ASSERT_TRUE(form.has_value());
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    EXPECT_EQ(r.outcome, "SOLVED") << r.message;
    EXPECT_EQ(r.explanation.has_value(), capability_explain("signal_processing", key) != nullptr);
  }
}

}  // namespace
}  // namespace services_compute_test
}  // namespace desktop
