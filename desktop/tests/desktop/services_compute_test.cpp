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

// The example gives each input as a value with an empty unit, yet the computed request reads "7000
// Hz", so the form takes its Hz from the model's input. The standard template names an input the
// form does not have, which makes it impossible to fill and forces the fallback to the short one.
// Adding an input called nowhere would defeat that.
constexpr std::string_view kAliasDescription = R"({"id":"signal_processing","display":"Signal Processing","caps":{
  "alias_frequency":{"name":"Alias (apparent) frequency after sampling",
    "outputs":[{"symbol":"f_alias","meaning":"apparent (principal alias) frequency","unit":"Hz"}],
    "example":{"f":["7000",""],"fs":["10000",""]}}},
  "explain":{"alias_frequency":{
    "short":"The apparent frequency is {out:f_alias}, resulting from folding the input frequency of {in:f} about multiples of the sampling rate {in:fs}.",
    "standard":"{in:nowhere} cannot be filled."}}})";

// The model supplies the inputs and the description supplies the example's values. The optional is
// dereferenced without a check, so alias_frequency must stay a key of the registered model for the
// tests that call this.
CapabilityForm alias_form(const ModelDescription& d) {
  return *build_form_from(sp::registered_model(), d, "alias_frequency");
}

// Pins how typed text becomes a JSON value under a declared type: boolean words first, then number
// syntax, and anything left over stays a string exactly as typed. A bad entry is therefore kept
// for the engine to judge instead of being dropped or rounded here.
TEST(ServicesCompute, TypedValues) {
  // Numbers are normalised to what JSON can spell: "5." gains its digit, "-007" loses its zeros,
  // and "1e3" becomes 1000.0. A 30-digit integer keeps all its digits, which a double could not
  // hold, while 1e400 lies beyond the doubles and stays text. Under the type boolean, "1" still
  // becomes the number 1. Type names are case-sensitive, so "Boolean" does not turn "true" into a
  // boolean.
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
  // Type and text are printed on a mismatch because several rows share a type or differ by a
  // single character.
  for (const auto& c : cases) EXPECT_EQ(typed_input_value(c.type, c.text), c.value) << c.type << " " << c.text;
}

// One form yields two results that must agree on which inputs were given but differ in how they
// hold them: the request keeps each value as the text typed, and the explanation inputs hold typed
// JSON values with the unit apart.
TEST(ServicesCompute, RequestTextAndExplanationInputs) {
  CapabilityForm form;
  form.key = "k";
  form.target = "t";
  // Builds an input from nothing but the fields the request depends on. The SI unit decides
  // whether a typed unit counts: with "Hz" it is kept, and with "1" or "" it is dropped.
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
  // The spaces around both fields are trimmed before they are joined with one blank, so " 7 " and
  // " kHz" become "7 kHz" in the request, and the value 7 with the unit "kHz" in the explanation
  // inputs.
  add("f", "Hz", "number", " 7 ", " kHz");
  add("bare", "Hz", "number", "7", "  ");        // a real unit left empty
  add("ratio", "1", "number", "0.5", "dB");       // a unit of "1": the typed unit is dropped
  add("n", "", "integer", "-007", "m");           // no unit: dropped
  add("flag", "", "boolean", "TRUE", "");
  add("x", "", "vector", "1, 2, 3", "");

  const FormRequest r = write_form_request(form);
  // The members come in a fixed order and the inputs in form order. The target t and the blank
  // input are left out altogether, not sent as empty strings. The integer goes out as "-007", just
  // as typed, since the request does no conversion of its own.
  EXPECT_EQ(r.text,
            R"({"key":"k","inputs":{"f":"7 kHz","bare":"7","ratio":"0.5","n":"-007","flag":"TRUE","x":"1, 2, 3"},)"
            R"("target":"t"})");
  // The same five surviving rules seen from the other side: "-007" is now -7, "TRUE" is true, and
  // the list stays a string. An input without a usable unit carries "" here rather than lacking
  // the member.
  EXPECT_EQ(qv::json_write(r.explanation_inputs),
            R"({"f":{"value":7,"unit":"kHz"},"bare":{"value":7,"unit":""},"ratio":{"value":0.5,"unit":""},)"
            R"("n":{"value":-7,"unit":""},"flag":{"value":true,"unit":""},"x":{"value":"1, 2, 3","unit":""}})");

  // Without a target every input is sent and the target is null.
  form.target.reset();
  // Keeps just the first input, t, which was held back above because it was the target. With the
  // target reset the same input is sent as "5 Hz", which shows that it was the target, and not the
  // symbol, that excluded it.
  form.inputs.resize(1);
  EXPECT_EQ(write_form_request(form).text, R"({"key":"k","inputs":{"t":"5 Hz"},"target":null})");
}

// Follows one form through the whole path: request text, engine answer, row, filled explanation
// and memo entry. The expected alias is the distance from 7000 Hz to the nearest multiple of 10000
// Hz, which is 3000 Hz.
TEST(ServicesCompute, AliasFrequencyFormIsComputed) {
  const ModelDescription d = test_description(kAliasDescription);
  const CapabilityForm form = alias_form(d);
  // Another test on this thread may have left an answer behind. Starting from an empty memo
  // ensures that the entry examined below comes from this computation.
  clear_answer_memo();
  const ComputeResult r = run_compute_on(sp::registered_model(), &d, form);
  EXPECT_EQ(r.outcome, "SOLVED");
  EXPECT_EQ(r.message, "");
  EXPECT_TRUE(r.solved);
  // This must stop the test on failure, because the next line indexes the first row.
  ASSERT_EQ(r.rows.size(), 1u);
  // The fields are symbol, label, displayed text, exact text and unit. The displayed text shortens
  // the number to 3000, while the exact text keeps the answer's own spelling, 3000.0, so the two
  // differ even for a whole number.
  EXPECT_EQ(r.rows[0], (AnswerRow{"f_alias", "apparent (principal alias) frequency", "3000", "3000.0", "Hz"}));
  // The result records the very text that was put to the engine. The cache key below is derived
  // from it, so a difference between this text and write_form_request would leave the memo filed
  // under another key.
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
  // The entry is a raw pointer into the thread's memo, so it is checked before use and read before
  // the next computation on this thread replaces what it holds.
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->answer.outcome, qv::Outcome::Solved);
  // The key is recomputed from the parsed request, which ties the memo to what was asked and not
  // to the form object. Two forms that write the same request therefore share one key.
  EXPECT_EQ(memo->cache_key, qv::figures::request_cache_key(qv::json_parse(r.figures_request).value));
  EXPECT_GT(memo->cost, 0u);
  // A lookup needs the exact key and returns the answer together with its cost. The last lookup
  // uses the same capability with no inputs and must find nothing, so the capability's name alone
  // is not enough for a hit.
  const std::optional<qv::figures::CachedAnswer> cached = memo_answer_for(memo->cache_key);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(cached->cost, memo->cost);
  EXPECT_EQ(cached->answer.values, memo->answer.values);
  EXPECT_FALSE(memo_answer_for(R"(["alias_frequency",{},null])").has_value());

  // Through the model entry, the description is the embedded one.
  const ComputeResult via_entry = run_compute(signal_processing_entry(), form);
  EXPECT_EQ(via_entry.rows[0].exact_text, "3000.0");
  // Explanations come from the embedded description here, not from the test's own. Both outcomes
  // are accepted, depending on whether that description holds data for the capability, so the test
  // also holds in a build whose embedded description is empty.
  if (capability_data("signal_processing", "alias_frequency") == nullptr)
    EXPECT_FALSE(via_entry.explanation.has_value());
  else
    EXPECT_TRUE(via_entry.explanation.has_value());
}

// An unsolved result keeps its outcome and message and is bare of everything else. The memo is
// emptied as well, so a later reader cannot take the previous solved answer for the current one.
TEST(ServicesCompute, OutcomesOtherThanSolvedCarryNoRowsAndEmptyTheMemo) {
  const ModelDescription d = test_description(kAliasDescription);
  const qv::Model& model = sp::registered_model();
  // Solving first puts an entry in the memo. Without it, the null check after the failed run would
  // hold even if failure left the memo alone.
  ASSERT_TRUE(run_compute_on(model, &d, alias_form(d)).solved);
  ASSERT_NE(answer_memo(), nullptr);

  CapabilityForm empty = alias_form(d);
  // Blank text counts as not given, so every input drops out of the request. The engine then sees
  // an empty inputs object and asks for input instead of reporting an invalid one.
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
  // The first input is f, as the order in the request shows. A negative frequency parses as a
  // number, so it is the engine and not the text conversion that refuses it, with an outcome
  // distinct from NEEDS_INPUT.
  bad.inputs[0].value_text = "-5";
  EXPECT_EQ(run_compute_on(model, &d, bad).outcome, "INVALID_INPUT");
  CapabilityForm unknown = alias_form(d);
  // Only the key is changed and the inputs stay valid, so the refusal can come from nothing but
  // the name. The message quotes the key, which tells this case apart from a bad value under the
  // same outcome.
  unknown.key = "no_such_capability";
  const ComputeResult u = run_compute_on(model, &d, unknown);
  EXPECT_EQ(u.outcome, "INVALID_INPUT");
  EXPECT_EQ(u.message, "unknown capability 'no_such_capability'");
}

// Exercises the text-to-text entrance, where request and answer are both JSON strings, and pins
// when the memo is replaced, kept or emptied. The requests run in a deliberate order, since each
// check of the memo depends on what the request before it left.
TEST(ServicesCompute, AnswerRequest) {
  const qv::Model& model = sp::registered_model();
  const std::string solved = R"({"key":"alias_frequency","inputs":{"f":"7 kHz","fs":"10 kHz"},"target":null})";
  const std::string text = answer_request(model, solved);
  // Members in their fixed order; doubles in their shortest form with ".0".
  EXPECT_EQ(text.rfind(R"({"outcome":"SOLVED","message":"","value":3000.0,"unit":"Hz",)", 0), 0u) << text;
  // Each item of values is a [symbol, value, unit] triple. The 7 kHz and 10 kHz inputs yield an
  // alias in the base unit, 3000.0 Hz, not 3 kHz.
  EXPECT_NE(text.find(R"("values":[["f_alias",3000.0,"Hz"]])"), std::string::npos) << text;
  const AnswerMemoEntry* memo = answer_memo();
  ASSERT_NE(memo, nullptr);
  // The key is copied into a string of its own because the pointer refers to the thread's memo,
  // which the requests below may change. The copy is what the later comparisons are made against.
  const std::string key = memo->cache_key;
  // The key is an array of capability, inputs and target. Quantities stay as written, so "7 kHz"
  // and "7000 Hz" give different keys although they mean the same frequency.
  EXPECT_EQ(key, R"(["alias_frequency",{"f":"7 kHz","fs":"10 kHz"},null])");

  // A text that is not JSON is answered without solving; the memo stays.
  for (const char* broken : {"{", "", "{\"key\": \"alias_frequency\"} x", "[1,]"}) {
    // The refusal is itself valid JSON, so a caller can parse every answer the same way whether or
    // not its request was readable.
    const qv::JsonParse answer = qv::json_parse(answer_request(model, broken));
    ASSERT_TRUE(answer.ok) << broken;
    // Just the outcome and the message: no value, unit or values member is present that could be
    // mistaken for a result.
    EXPECT_EQ(answer.value.members().size(), 2u);
    EXPECT_EQ(*answer.value.find("outcome"), qv::Json::string("UNRECOGNIZED_FORMAT"));
    const std::string& message = answer.value.find("message")->as_string();
    EXPECT_EQ(message.rfind("not a JSON request: ", 0), 0u) << message;
    // Something must follow the fixed prefix, so the message also carries the parser's own reason.
    // The wording of that reason is left open.
    EXPECT_GT(message.size(), std::string("not a JSON request: ").size());
    ASSERT_NE(answer_memo(), nullptr);
    EXPECT_EQ(answer_memo()->cache_key, key);
  }

  // Inputs as [name, value] pairs; items of other shapes give unnamed inputs.
  const qv::JsonParse pairs = qv::json_parse(
      answer_request(model, R"({"key":"alias_frequency","inputs":[["f","7 kHz"],["fs",10000]]})"));
  EXPECT_EQ(*pairs.value.find("outcome"), qv::Json::string("SOLVED"));
  // The key keeps the pairs in the shape they were sent, including the bare number 10000, and a
  // target that was not given becomes null. The same question asked with an inputs object would
  // thus be filed under a different key.
  EXPECT_EQ(answer_memo()->cache_key, R"(["alias_frequency",[["f","7 kHz"],["fs",10000]],null])");
  for (const char* odd : {R"({"key":"alias_frequency","inputs":[7,[1,2],[]]})", R"({"key":5,"inputs":"f=7"})",
                          "[]", "null", "7"}) {
    // These texts are valid JSON of the wrong shape, which separates them from the broken ones
    // above: they are answered as unsolved and empty the memo, where unreadable text leaves it
    // alone. The first of them does the emptying, since the pairs request before it left a solved
    // entry. The others check that the memo stays empty.
    const qv::JsonParse a = qv::json_parse(answer_request(model, odd));
    ASSERT_TRUE(a.ok) << odd;
    EXPECT_NE(*a.value.find("outcome"), qv::Json::string("SOLVED")) << odd;
    EXPECT_EQ(answer_memo(), nullptr) << odd;
  }
}

// An answer memoised on one thread must be invisible on another. Code that computes on a worker
// thread therefore has to read the memo there, not on the thread that started the work.
TEST(ServicesCompute, MemoBelongsToItsThread) {
  const ModelDescription d = test_description(kAliasDescription);
  ASSERT_TRUE(run_compute_on(sp::registered_model(), &d, alias_form(d)).solved);
  // Starts as false so that a thread whose body did not run would fail the check below instead of
  // passing it by default.
  bool other_empty = false;
  // The lambda writes a local variable through a reference. The join below has to come before that
  // variable is read, and before the function ends, or the two threads would race on it.
  JoinableThread t = spawn_joinable_thread(kWorkerStackBytes, [&] { other_empty = answer_memo() == nullptr; });
  ASSERT_TRUE(t.joinable());
  t.join();
  EXPECT_TRUE(other_empty);
  // Shows that the other thread saw an empty memo because it has one of its own, not because
  // starting or ending a thread cleared this one.
  EXPECT_NE(answer_memo(), nullptr);
}

// A form with a target and inputs whose meanings label their rows.
CapabilityForm mapping_form() {
  // No target is set here, so a caller that needs one puts it on its own copy. The symbol x is
  // also used for an output in AnswerRows, which is how the choice between the two meanings is
  // tested; u is known to the form alone.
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

// Maps answer texts written by hand into rows, without the engine, so that shapes the engine may
// rarely give can be tried too. Labels, number texts, units and the choice of a row's name are
// each checked by the whole row.
TEST(ServicesCompute, AnswerRows) {
  const CapabilityForm plain = mapping_form();
  CapabilityForm aimed = mapping_form();
  // The target z is neither an input of the form nor a described output. A row named after it
  // therefore has the symbol z and an empty label, which shows that the name came from the target
  // alone.
  aimed.target = "z";
  CapData cap;
  // The output x shares its symbol with a form input and has a different meaning, so a row's label
  // reveals which source was used. In a list of values the output's meaning wins; for a single
  // value named as the target the form's meaning does.
  cap.outputs = {{"y", "the output y", "m"}, {"x", "the output x", ""}};

  struct Case {
    const char* label;
    const char* answer;
    const CapabilityForm* form;
    std::vector<AnswerRow> rows;
  };
  // Displayed numbers are cut to six significant digits while the exact text is kept: 0.1234567891
  // shows as 0.123457. A unit of "1" becomes no unit. An item is read by position, so [3,4,5] has
  // no usable name or unit but still gives the value 4, and an item with nothing in second place
  // reads as not finite. An infinity keeps its unit, whereas null loses it.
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
    // The explanation templates are null and the explanation inputs empty, so only the row mapping
    // is at work. The description is passed in each case, including those where no output matches.
    const ComputeResult r = result_from_answer(c.answer, *c.form, &cap, nullptr, qv::Json::object());
    EXPECT_EQ(r.rows, c.rows);
  }
}

// Covers the parts of a result outside its rows, and how each degrades when a member is absent or
// has the wrong type. One bad member does not spoil the others.
TEST(ServicesCompute, OutcomeHeadingAndAssumptions) {
  const CapabilityForm form = mapping_form();
  // Text that is not a JSON object, or an outcome that is not a string, becomes INTERNAL_ERROR,
  // though a readable message is still kept. The heading joins name and equation with a colon, and
  // leaves the equation out when it is absent or repeats the name. Assumptions take the strings of
  // a list and pass over other items: ["a",1,null,"b"] gives a and b. Without SOLVED, heading and
  // assumptions stay empty.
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
    // The flag follows the exact spelling of the outcome. The lower-case "solved" in the table is
    // carried over as it stands but does not count as solved.
    EXPECT_EQ(r.solved, r.outcome == "SOLVED");
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.heading, c.heading);
    EXPECT_EQ(r.assumptions, c.assumptions);
  }
}

// Pins the choice between the two templates and the meaning of the placeholders. A template is
// used only if all its placeholders can be filled; otherwise the next is tried, and with none left
// there is no explanation, rather than a text with gaps.
TEST(ServicesCompute, ExplanationTemplates) {
  const CapabilityForm form = mapping_form();
  // Only x has a typed value. The form also knows u, but a placeholder is filled from these
  // inputs, so {in:x} reads "7 kHz" and {in:y} cannot be filled.
  const qv::Json inputs = qv::json_parse(R"({"x":{"value":7,"unit":"kHz"}})").value;
  // The value r has the unit "1", which counts as no unit: {val:r} still fills as 0.5, but
  // {unit:r} has nothing to write and makes its template fail. For y, {out:y} writes value and
  // unit together, "2.5 m".
  const char* answer = R"({"outcome":"SOLVED","values":[["y",2.5,"m"],["r",0.5,"1"]]})";
  const struct {
    const char* label;
    // Absent and empty are separate states in these optionals, and both are in the table because
    // an empty standard template must give way to the short one just as an absent one does,
    // instead of yielding an empty explanation.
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
  // A template without placeholders fills whatever the answer holds, so its absence from the
  // result can be due only to the outcome not being SOLVED.
  Explain fills;
  fills.short_ = "fixed";
  EXPECT_FALSE(result_from_answer(R"({"outcome":"NEEDS_INPUT"})", form, nullptr, &fills, inputs).explanation);
}

// Every worked example of the model, written into its form as a user
// would type it, computes.
TEST(ServicesCompute, EveryWorkedExampleSolvesThroughItsForm) {
  // Takes the examples from the model's own procedures, so it needs no embedded description. Each
  // example is turned back into field texts and then computed, which tests the form's text
  // conversion over the types and units the whole model uses.
  const qv::Model& model = sp::registered_model();
  size_t count = 0;
  for (const qv::Procedure& p : model.procedures) {
    SCOPED_TRACE(p.key);
    const std::optional<sp_test::ExampleCall> call = sp_test::read_example_call(p.structured_example);
    ASSERT_TRUE(call.has_value());
    // The empty description supplies no example values, so what ends up in the fields is what the
    // loop below writes into them.
    CapabilityForm form = *build_form_from(model, ModelDescription{}, p.key);
    for (const qv::GivenInput& g : call->inputs) {
      FormInput* in = nullptr;
      for (FormInput& f : form.inputs)
        if (f.symbol == g.name) in = &f;
      // An example that names an input unknown to the form must stop here, because the pointer is
      // written through below. It points into form.inputs, which does not grow while the pointer
      // is in use.
      ASSERT_NE(in, nullptr) << g.name;
      std::string text;
      if (g.value.is_text()) {
        text = g.value.as_text();
      } else if (g.value.is_integer()) {
        text = std::to_string(g.value.as_integer());
      } else {
        // to_chars writes the shortest text that reads back as the same double, at most 24
        // characters, so the buffer has room to spare. It writes no terminator, which is why the
        // string is assigned from the start and end pointers.
        char buf[32];
        text.assign(buf, std::to_chars(buf, buf + sizeof buf, g.value.as_number()).ptr);
      }
      // A quantity "7000 Hz" goes into the value and unit fields.
      const size_t blank = text.rfind(' ');
      // The split is at the last blank, and only for an input that has a unit. The comma test
      // keeps a list such as "1, 2, 3" whole; without it the last element would land in the unit
      // field.
      if (!in->si_unit.empty() && blank != std::string::npos && text.find(',') == std::string::npos) {
        in->value_text = text.substr(0, blank);
        in->unit_text = text.substr(blank + 1);
      } else {
        // The unit field keeps what the form was built with, so a bare number is read in the
        // form's own unit.
        in->value_text = text;
      }
    }
    // No description is passed. Solving and making rows must work without one, as it supplies only
    // wording.
    const ComputeResult r = run_compute_on(model, nullptr, form);
    EXPECT_EQ(r.outcome, "SOLVED") << r.message;
    EXPECT_FALSE(r.rows.empty());
    EXPECT_NE(answer_memo(), nullptr);
    ++count;
  }
  // Fixes the number of procedures, so that an empty or shortened model cannot pass by having
  // nothing to loop over. Adding or removing a capability means changing this number, and the one
  // in EveryAnswerRowCarriesItsOutputsMeaning with it.
  EXPECT_EQ(count, 74u);
}

// Outputs that are infinite by their mathematics (the decibels of no
// distortion, the return loss of no reflection) read in the explanation as
// the answer row shows them: -inf dB is "−∞ dB" there too.
TEST(ServicesCompute, ExplanationsWriteInfinitiesAsTheAnswerRowsDo) {
  // For thd the amplitudes after the first are zero, so the distortion ratio is 0 and its decibels
  // are minus infinity. For the load, RL equals Z0 and XL is 0, so the reflection is 0 and the
  // return loss is plus infinity. Together the two cases cover both signs.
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
    // Only the named inputs are overwritten; the rest keep the example's values and units. A
    // symbol that matches no input would be passed over here without a message.
    for (const auto& [symbol, text] : c.values)
      for (FormInput& in : form->inputs)
        if (in.symbol == symbol) in.value_text = text;
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    ASSERT_EQ(r.outcome, "SOLVED") << r.message;
    // Rows with other symbols are skipped, so without this flag an answer that lacked the row
    // altogether would pass unnoticed.
    bool row_found = false;
    for (const AnswerRow& row : r.rows) {
      if (row.symbol != c.row) continue;
      row_found = true;
      EXPECT_EQ(row.display_text, c.shown);
    }
    EXPECT_TRUE(row_found);
    ASSERT_TRUE(r.explanation.has_value());
    EXPECT_NE(r.explanation->find(c.explained), std::string::npos) << *r.explanation;
    // Searching for the bare word catches both signs, since "-inf dB" contains "inf dB" too.
    EXPECT_EQ(r.explanation->find("inf dB"), std::string::npos) << *r.explanation;
  }
}

// A value typed into a form's field: "" clears the field, a unit of ""
// keeps the form's unit.
struct TypedValue {
  // The members are plain pointers, so the text they refer to must outlive the table that holds
  // them. That holds for literals; a text built at run time needs a string that is kept alive
  // beside the table.
  const char* symbol;
  const char* value;
  const char* unit = "";
};

// The explanation the page shows for the worked example with these values
// typed in (the standard template, or the short one when the standard
// cannot fill), and the short template filled alone, the fallback.
struct Explained {
  std::string shown;
  std::string short_;
};
// Fills the worked example's form with the given values and computes it by two routes: the model
// entry for the text shown, and the JSON request and answer with the short template alone for the
// fallback. It returns nothing when the embedded data is absent, and the callers decide whether
// that means skip, continue or fail.
std::optional<Explained> explained(const char* key, const std::vector<TypedValue>& values) {
  std::optional<CapabilityForm> form = build_form(key);
  // The checks in this helper are the non-fatal kind because googletest's ASSERT macros return
  // without a value and so cannot be used in a function that returns one. An explicit return
  // follows wherever going on would need the missing thing.
  EXPECT_TRUE(form.has_value());
  const CapData* cap = capability_data("signal_processing", key);
  const Explain* explain = capability_explain("signal_processing", key);
  if (!form || cap == nullptr || explain == nullptr) return std::nullopt;
  for (const TypedValue& v : values) {
    FormInput* in = nullptr;
    for (FormInput& f : form->inputs)
      if (f.symbol == v.symbol) in = &f;
    EXPECT_NE(in, nullptr) << v.symbol;
    // An unknown symbol also ends in an empty result, which a caller may treat as a reason to
    // skip. The failure has already been recorded by the check above, so the mistake in the table
    // still shows.
    if (in == nullptr) return std::nullopt;
    in->value_text = v.value;
    // The two fields are treated differently on purpose: an empty value is written and so clears
    // the input, while an empty unit means leave it alone. A case can therefore say {"XL", ""} to
    // test an input that was not given.
    if (*v.unit != '\0') in->unit_text = v.unit;
  }
  const ComputeResult shown = run_compute(signal_processing_entry(), *form);
  EXPECT_EQ(shown.outcome, "SOLVED") << shown.message;
  EXPECT_TRUE(shown.explanation.has_value());

  // Works on a copy, so the embedded templates keep their standard text for later calls. With the
  // standard one removed the short template has to fill by itself, which would otherwise be tested
  // only where the standard one fails.
  Explain short_only = *explain;
  short_only.standard.reset();
  const FormRequest request = write_form_request(*form);
  // The explanation inputs come from the same write_form_request call as the request text, so the
  // values quoted in the sentence match those that were computed.
  const ComputeResult fallback = result_from_answer(answer_request(sp::registered_model(), request.text), *form,
                                                    cap, &short_only, request.explanation_inputs);
  EXPECT_TRUE(fallback.explanation.has_value());
  // A missing explanation becomes an empty string. It was already reported above, and the callers
  // can go on to compare text without checking for it again.
  return Explained{shown.explanation.value_or(""), fallback.explanation.value_or("")};
}

// n zeros as a list typed into a field.
std::string zeros(size_t n) {
  // Starts with the first zero so that commas fall only between elements: zeros(3) is "0, 0, 0".
  // The count should be at least 1, since 0 also gives a single zero.
  std::string text = "0";
  for (size_t i = 1; i < n; ++i) text += ", 0";
  return text;
}

// A notch's explanation says what its poles are for every design it
// accepts, the roots of z^2 + a1 z + a2: a complex pair when a1^2 < 4 a2,
// for the exact coefficients when tan(w0/2Q) < sin w0 (the 60 Hz example:
// 0.00628 < 0.368), real otherwise (0 and 0.707 for a broad notch at a
// quarter of the sampling rate, tan(pi/4) = 1 > 0.707; two near -1 for a
// narrow one just below fs/2, 0.00157 > 0.000785, although its six-digit
// a1 and a2 would not tell), and a double pole when a1^2 = 4 a2 (a = [1, -2,
// 1], where f0 is lost below the doubles); never "at the same angle", which
// real poles are not.
TEST(ServicesCompute, NotchExplanationSaysWhatThePolesAre) {
  // Checked on the printed coefficients, the 60 Hz design has a1² = 3.41488 below 4a2 = 3.95005, a
  // complex pair. At 3999 Hz the rounded figures give 3.98745 against 3.987456, which would also
  // suggest a complex pair although the poles are real. That is why the text states the rule and
  // does not pick a case from the rounded numbers.
  const struct {
    const char* what;
    std::vector<TypedValue> values;
    const char* a;  // the coefficients a as the explanation writes them
  } cases[] = {
      {"60 Hz, Q 30", {}, "a = [1, -1.84794, 0.987512]"},
      {"1 kHz, Q 0.5 at 8 kHz", {{"f0", "1000", "Hz"}, {"Q", "0.5"}, {"fs", "8000", "Hz"}},
       "a = [1, -0.707107, 0]"},
      {"3999 Hz, Q 1000 at 8 kHz", {{"f0", "3999", "Hz"}, {"Q", "1000"}, {"fs", "8000", "Hz"}},
       "a = [1, 1.99686, 0.996864]"},
      {"1e-170 Hz", {{"f0", "1e-170", "Hz"}}, "a = [1, -2, 1]"},
  };
  // The same sentence is expected for all four designs. It names the conditions and leaves the
  // reader to apply them, so it has to be true of each case in the table without change.
  const std::string poles =
      "Two zeros on the unit circle at the angle \u03c90 = 2\u03c0\u00b7f0/fs remove that frequency completely, "
      "and two poles, the roots of z\u00b2 + a1\u00b7z + a2, restore the gain elsewhere. The poles are a "
      "complex pair when a1\u00b2 < 4a2 (for the exact coefficients, when tan(\u03c90/2Q) < sin \u03c90) and "
      "real otherwise, one double pole when a1\u00b2 = 4a2;";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Explained> e = explained("notch_filter_design", c.values);
    // Skipping ends the whole test, not just this case, which is right because the embedded
    // templates are either there for all of these cases or for none.
    if (!e) GTEST_SKIP() << "no embedded explanations";
    EXPECT_NE(e->shown.find(poles), std::string::npos) << e->shown;
    EXPECT_NE(e->shown.find("wide at \u22123 dB, less than fs/2 as every notch of this design is;"),
              std::string::npos)
        << e->shown;
    // Past fs the formula puts both poles inside again: the width, not the
    // poles, is what fs/2 bounds.
    EXPECT_EQ(e->shown.find("for the poles to lie inside"), std::string::npos) << e->shown;
    EXPECT_NE(e->shown.find(c.a), std::string::npos) << e->shown;
    EXPECT_EQ(e->shown.find("same angle"), std::string::npos) << e->shown;
  }
}

// The explanation of a notch closes on mains hum only where the notch is
// at 50 or 60 Hz, or at their second or third harmonic, and narrow (Q above
// 4); a broad notch, or one elsewhere (a 1.2 kHz notch), is told what its Q
// does instead. The frequency may be typed in any unit.
TEST(ServicesCompute, NotchExplanationSpeaksOfMainsHumOnlyForAHumNotch) {
  // Ends just before the frequency, so that each case can add it in the unit that was typed, such
  // as "1.2 kHz."
  const std::string general =
      "The higher the Q, the narrower the notch and the less it takes from the frequencies beside ";
  // The first argument is the notch's frequency as typed and the second names what it removes in
  // hertz. They are separate because 0.05 kHz must be quoted as typed and yet be recognised as the
  // 50 Hz hum.
  const auto hum = [](const char* at, const char* what) {
    return std::string("A notch this narrow at ") + at + " removes " + what +
           " mains while taking little from the rest of the band.";
  };
  // The cases sit on both sides of each limit: Q 4.5 counts as narrow and Q 4 does not, and 55 Hz
  // lies between the two mains frequencies. 300 Hz is a multiple of both 50 and 60 Hz but above
  // their third harmonics. With Q 0.2001 at 50 Hz the width is 50/0.2001, about 249.9 Hz, just
  // within half of the 500 Hz sampling rate.
  const struct {
    const char* what;
    std::vector<TypedValue> values;
    std::string closing;  // the explanation's last sentence
  } cases[] = {
      {"60 Hz, Q 30", {}, hum("60 Hz", "the hum of 60 Hz")},
      {"50 Hz, Q 10", {{"f0", "50", "Hz"}, {"Q", "10"}, {"fs", "500", "Hz"}}, hum("50 Hz", "the hum of 50 Hz")},
      {"0.05 kHz, Q 10", {{"f0", "0.05", "kHz"}, {"Q", "10"}, {"fs", "500", "Hz"}},
       hum("0.05 kHz", "the hum of 50 Hz")},
      {"100 Hz, Q 20", {{"f0", "100", "Hz"}, {"Q", "20"}}, hum("100 Hz", "the second harmonic of the hum of 50 Hz")},
      {"120 Hz, Q 20", {{"f0", "120", "Hz"}, {"Q", "20"}}, hum("120 Hz", "the second harmonic of the hum of 60 Hz")},
      {"150 Hz, Q 20", {{"f0", "150", "Hz"}, {"Q", "20"}}, hum("150 Hz", "the third harmonic of the hum of 50 Hz")},
      {"180 Hz, Q 4.5", {{"f0", "180", "Hz"}, {"Q", "4.5"}}, hum("180 Hz", "the third harmonic of the hum of 60 Hz")},
      // Broad notches at the mains frequency.
      {"60 Hz, Q 4", {{"Q", "4"}}, general + "60 Hz."},
      {"60 Hz, Q 1", {{"Q", "1"}}, general + "60 Hz."},
      {"50 Hz, Q 0.2001", {{"f0", "50", "Hz"}, {"Q", "0.2001"}, {"fs", "500", "Hz"}}, general + "50 Hz."},
      // Notches elsewhere, broad and narrow.
      {"1.2 kHz, Q 0.5", {{"f0", "1.2", "kHz"}, {"Q", "0.5"}, {"fs", "8000", "Hz"}}, general + "1.2 kHz."},
      {"1200 Hz, Q 30", {{"f0", "1200", "Hz"}, {"Q", "30"}, {"fs", "8000", "Hz"}}, general + "1200 Hz."},
      {"55 Hz, Q 30", {{"f0", "55", "Hz"}}, general + "55 Hz."},
      {"300 Hz, Q 30", {{"f0", "300", "Hz"}}, general + "300 Hz."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Explained> e = explained("notch_filter_design", c.values);
    if (!e) GTEST_SKIP() << "no embedded explanations";
    // The subtraction on the next line is unsigned and would wrap if the explanation were shorter
    // than the expected ending, so this has to stop the test first.
    ASSERT_GE(e->shown.size(), c.closing.size());
    EXPECT_EQ(e->shown.substr(e->shown.size() - c.closing.size()), c.closing) << e->shown;
    // Compares two yes-or-no answers, so it works in both directions: a hum notch must mention
    // hum, and any other must not mention it anywhere in the text, not merely leave it out of the
    // last sentence.
    EXPECT_EQ(e->shown.find("hum") != std::string::npos, c.closing.find("hum") != std::string::npos) << e->shown;
  }
}

// The explanation of a digital Butterworth order names what was designed: a
// lowpass (fp < fstop) keeps its passband from 0 up to fp and its stopband
// from fstop up to fs/2, a highpass (fp > fstop) its passband from fp up to
// fs/2 and its stopband from 0 up to fstop. Edges that read the same with
// six digits are named without a direction (and both read 1000 Hz). The
// short explanation names the type the answer gives.
TEST(ServicesCompute, DigitalOrderExplanationNamesWhatWasDesigned) {
  // Values that a case leaves out come from the worked example, which is why the cases with edges
  // in kHz still read 1 dB and 40 dB. For 1000 and 1000.0001 Hz both edges print as 1000, so the
  // sentence drops the direction, but the type is still lowpass because the comparison uses the
  // full numbers.
  const struct {
    const char* what;
    std::vector<TypedValue> values;
    const char* shown;  // the explanation's first sentence
    const char* type;
  } cases[] = {
      {"lowpass, the example", {},
       "The lowpass response may lose at most 1 dB from 0 up to 1000 Hz and must lose at least 40 dB from 2000 Hz "
       "up to fs/2.",
       "lowpass"},
      {"highpass 3000 / 1000 Hz",
       {{"fp", "3000", "Hz"}, {"fstop", "1000", "Hz"}, {"fs", "8000", "Hz"}, {"Rp", "1"}, {"As", "40"}},
       "The highpass response may lose at most 1 dB from 3000 Hz up to fs/2 and must lose at least 40 dB from 0 up "
       "to 1000 Hz.",
       "highpass"},
      {"highpass 3999 / 1000 Hz",
       {{"fp", "3999", "Hz"}, {"fstop", "1000", "Hz"}, {"fs", "8000", "Hz"}, {"Rp", "3"}, {"As", "20"}},
       "The highpass response may lose at most 3 dB from 3999 Hz up to fs/2 and must lose at least 20 dB from 0 up "
       "to 1000 Hz.",
       "highpass"},
      // Edges in different units are compared in hertz: 3 kHz lies above
      // 2000 Hz, 1 kHz below it.
      {"highpass 3 kHz / 2000 Hz",
       {{"fp", "3", "kHz"}, {"fstop", "2000", "Hz"}, {"fs", "8000", "Hz"}},
       "The highpass response may lose at most 1 dB from 3 kHz up to fs/2 and must lose at least 40 dB from 0 up "
       "to 2000 Hz.",
       "highpass"},
      {"lowpass 1 kHz / 1500 Hz",
       {{"fp", "1", "kHz"}, {"fstop", "1500", "Hz"}, {"fs", "8000", "Hz"}},
       "The lowpass response may lose at most 1 dB from 0 up to 1 kHz and must lose at least 40 dB from 1500 Hz "
       "up to fs/2.",
       "lowpass"},
      {"edges that read the same",
       {{"fp", "1000", "Hz"}, {"fstop", "1000.0001", "Hz"}},
       "The response may lose at most 1 dB at the passband edge 1000 Hz and must lose at least 40 dB at the "
       "stopband edge 1000 Hz.",
       "lowpass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Explained> e = explained("butterworth_order_digital", c.values);
    if (!e) GTEST_SKIP() << "no embedded explanations";
    // Cuts the explanation to the length of the expected sentence, so this is a test of how it
    // begins. Substr shortens itself if the text is too short, and the comparison then fails with
    // the whole text shown.
    EXPECT_EQ(e->shown.substr(0, std::string(c.shown).size()), c.shown) << e->shown;
    EXPECT_NE(e->short_.find(std::string("A digital Butterworth ") + c.type + " filter"), std::string::npos)
        << e->short_;
  }
}

// A signal of zeros has no peak to speak of: its periodogram is 0 at every
// frequency, its DFT 0 in every bin and its cross-correlation 0 at every
// lag, and the explanation says so (rather than "largest at 0 Hz", "the
// strongest bin is bin 0" or "x looks most like y delayed"), also where the
// answer's list is so long that the text quotes it cut. Nor does a peak
// stand out where every bin or lag gives the same value (the flat spectrum
// of an impulse); a single bin or lag is still its own peak.
TEST(ServicesCompute, ExplanationsOfSignalsOfZerosSayWhatTheyAre) {
  // Kept in a named string because the table stores only the pointer from c_str(); a temporary
  // would be gone before the loop reads it. 4000 elements make the answer's list long enough for
  // the text to quote it cut.
  const std::string long_zeros = zeros(4000);
  // The flat cases can be checked by hand. For 1, 1, 1, -1 the bins are 2, -2j, 2 and 2j, all of
  // magnitude 2. For x = 2 against three ones each lag gives 2, and the first lag is -2. Each kind
  // of signal is paired with one that does have a peak, so that a template which always denied a
  // peak would fail as well.
  const struct {
    const char* what;
    const char* key;
    std::vector<TypedValue> values;
    const char* shown;   // a part of the explanation the page shows
    const char* short_;  // a part of the short template filled alone
    // The phrase belonging to the opposite wording. It is looked for in both the full and the
    // short text, so a sentence that says both things at once is caught.
    const char* not_said;
  } cases[] = {
      {"four zeros", "periodogram", {{"x", "0, 0, 0, 0"}},
       "the signal is zero (its samples are all equal), so sampled at 8 Hz its density is 0 at each of the "
       "frequencies [0, 2, 4]: none stands out, and the peak at 0 Hz is merely the first.",
       "is 0 at every frequency, since the signal is zero once its mean is removed.", "largest at"},
      {"a constant", "periodogram", {{"x", "3, 3, 3, 3, 3, 3"}}, "the signal is zero (its samples are all equal)",
       "is 0 at every frequency", "largest at"},
      {"4000 zeros", "periodogram", {{"x", long_zeros.c_str()}}, "the signal is zero", "is 0 at every frequency",
       "largest at"},
      {"a tone", "periodogram", {}, "is largest at 2 Hz", "peaks at 2 Hz", "is zero"},
      {"both zeros", "cross_correlation", {{"x", "0, 0"}, {"y", "0, 0"}},
       "Here every lag gives 0, as when x or y is all zeros: no lag stands out, and the lag -1 is merely the first.",
       "is 0 at every lag, so no lag stands out.", "looks most like"},
      {"y zeros", "cross_correlation", {{"x", "1, 2, 3"}, {"y", "0, 0"}}, "every lag gives 0", "is 0 at every lag",
       "looks most like"},
      {"4000 zeros", "cross_correlation", {{"x", long_zeros.c_str()}, {"y", "0, 0"}}, "every lag gives 0",
       "is 0 at every lag", "looks most like"},
      {"a delayed copy", "cross_correlation", {}, "so x looks most like y delayed", "peaks at lag 2",
       "every lag"},
      {"every lag alike", "cross_correlation", {{"x", "2"}, {"y", "1, 1, 1"}},
       "Here every lag gives 2: x matches y equally well at every shift, so no lag stands out, and the lag -2 is "
       "merely the first.",
       "is 2 at every lag, so no lag stands out.", "looks most like"},
      {"every lag -1", "cross_correlation", {{"x", "-1, -1"}, {"y", "1"}}, "every lag gives -1",
       "is -1 at every lag", "looks most like"},
      {"one lag", "cross_correlation", {{"x", "3"}, {"y", "2"}},
       "The largest value, 6, comes at lag 0, so x looks most like y delayed", "peaks at lag 0", "every lag"},
      {"four zeros", "dft_spectrum", {{"x", "0, 0, 0, 0"}},
       "here their magnitudes are [0, 0, 0, 0]. The signal is zero, so every bin is 0: none stands out, and the "
       "bin 0 is merely the first. A tone",
       "The DFT of x = 0, 0, 0, 0 is 0 in every bin, since the signal is zero.", "strongest"},
      {"4000 zeros", "dft_spectrum", {{"x", long_zeros.c_str()}}, "The signal is zero, so every bin is 0",
       "is 0 in every bin", "largest"},
      {"an impulse", "dft_spectrum", {{"x", "0, 0, -2, 0, 0"}},
       "Every bin has the magnitude 2, so none stands out: the spectrum is flat, as an impulse's is, and the bin "
       "0 is merely the first.",
       "The DFT of x = 0, 0, -2, 0, 0 has the magnitude 2 in every bin, so no bin stands out.", "strongest"},
      {"a flat spectrum", "dft_spectrum", {{"x", "1, 1, 1, -1"}}, "Every bin has the magnitude 2",
       "has the magnitude 2 in every bin", "largest"},
      {"the worked example", "dft_spectrum", {},
       "The strongest bin up to half the sampling rate is bin 0, of magnitude 10", "is 10, in bin 0", "every bin"},
      {"a constant", "dft_spectrum", {{"x", "3, 3, 3, 3"}}, "is bin 0, of magnitude 12",
       "is 12, in bin 0", "every bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + ", " + c.what);
    const std::optional<Explained> e = explained(c.key, c.values);
    // Passes over a case without explanations and goes on to the next, as the cases here belong to
    // three different capabilities.
    if (!e) continue;
    EXPECT_NE(e->shown.find(c.shown), std::string::npos) << e->shown;
    EXPECT_NE(e->short_.find(c.short_), std::string::npos) << e->short_;
    EXPECT_EQ(e->shown.find(c.not_said), std::string::npos) << e->shown;
    EXPECT_EQ(e->short_.find(c.not_said), std::string::npos) << e->short_;
  }
}

// A general sentence of an explanation never contradicts the numbers beside
// it: a symmetric FIR filter of N taps delays by (N - 1)/2 samples (1.5 for
// 4 taps, 0 for one), not by half its length; a cross-correlation that is
// nowhere positive says that x resembles y at no shift, not that x looks
// most like y at its largest value; an even number of taps has no middle
// tap to centre on.
TEST(ServicesCompute, ExplanationsAgreeWithTheirNumbers) {
  // The correlation cases follow from their products. For x = -1, -1 and y = 1, 1 the lags -1, 0
  // and 1 give -1, -2 and -1, so the largest is -1 and the first lag that reaches it is named. For
  // x = 1, -1 the values are 1, 0 and -1, so there is a positive peak and the usual wording must
  // return.
  const struct {
    const char* what;
    const char* key;
    std::vector<TypedValue> values;
    const char* shown;     // a part of the explanation the page shows
    const char* not_said;  // nowhere in it
  } cases[] = {
      {"4 taps", "group_delay", {{"b", "1, 1, 1, 1"}},
       "delays by 1.5 samples", "half its length"},
      {"4 taps, the rule", "group_delay", {{"b", "1, 1, 1, 1"}},
       "A symmetric FIR filter of N taps delays every frequency alike, by (N \u2212 1)/2 samples",
       "half its length"},
      {"one tap", "group_delay", {{"b", "1"}}, "by (N \u2212 1)/2 samples", "half its length"},
      {"every value negative", "cross_correlation", {{"x", "-1, -1"}, {"y", "1, 1"}},
       "The largest value, -1, comes at lag -1, yet no lag gives a positive value: x resembles y at no shift",
       "looks most like"},
      {"one negative lag", "cross_correlation", {{"x", "5"}, {"y", "-2"}},
       "The largest value, -10, comes at lag 0, yet no lag gives a positive value", "looks most like"},
      {"a positive peak among negative values", "cross_correlation", {{"x", "1, -1"}, {"y", "1, 1"}},
       "so x looks most like y delayed", "resembles y at no shift"},
      {"an even length", "fir_window_design", {{"N", "6"}}, "cuts it to 6 taps centred on the filter's middle",
       "middle one"},
      {"an odd length", "fir_window_design", {{"N", "7"}}, "cuts it to 7 taps centred on the filter's middle",
       "middle one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + ", " + c.what);
    const std::optional<Explained> e = explained(c.key, c.values);
    // An absent explanation is a failure here and does not lead to a skip, so this test requires
    // the embedded descriptions to be present.
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->shown.find(c.shown), std::string::npos) << e->shown;
    EXPECT_EQ(e->shown.find(c.not_said), std::string::npos) << e->shown;
    EXPECT_EQ(e->short_.find(c.not_said), std::string::npos) << e->short_;
  }
}

// An explanation states an input together with the inputs that change its
// meaning: a load with its reactance, a frequency of a sampled filter with
// the sampling rate, a magnitude with the amplitude and time constant, a
// filter with its cutoff. Each case is checked in the text the page shows
// (the standard template, or the short one when the standard cannot fill)
// and in the short template alone, the fallback.
TEST(ServicesCompute, ExplanationsStateInputsWithTheirCompanions) {
  // Only the changed inputs are listed, and an empty table of values means the worked example as
  // it stands. An empty XL must read like a reactance of 0, with no j term. A reactance of 0.04
  // kohm gives the same 125.442 ohm as 40 ohm, but the text must quote it in its own unit, so the
  // load can no longer share one unit.
  const struct {
    const char* key;
    std::vector<TypedValue> values;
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
      {"window_coefficients", {{"form", ""}}, "The symmetric hann window of 4 points has the samples",
       "The 4-point symmetric hann window is"},
      {"coax_impedance",
       {{"er", ""}},
       "An outer diameter of 0.0035 m, an inner one of 0.001 m and \u03b5r = 1 give",
       "with diameters 0.0035 m and 0.001 m and \u03b5r = 1 has an impedance of"},
      {"fm_spectrum", {}, "that of sideband 1 is -0.327579.", "Carson's rule"},
      {"quarter_wave_transformer", {}, "times the velocity factor 1.", "matches 100 ohm to 50 ohm"},
  };
  for (const auto& c : cases) {
    // The expected text is part of the trace because several cases share a key, as the
    // input_impedance ones do.
    SCOPED_TRACE(std::string(c.key) + " " + c.shown);
    const std::optional<Explained> e = explained(c.key, c.values);
    if (!e) GTEST_SKIP() << "no embedded explanations";
    EXPECT_NE(e->shown.find(c.shown), std::string::npos) << e->shown;
    EXPECT_NE(e->short_.find(c.short_), std::string::npos) << e->short_;
  }
}

// Whole explanations at ordinary inputs read as an engineer would write
// them: the sideband and the velocity factor that were used, given or not,
// a DFT bin as one complex value, the singular after a count of one, and a
// spectrum value that rounding left at an exact null stated as zero.
TEST(ServicesCompute, ExplanationsReadRightAtOrdinaryInputs) {
  // The numbers can be followed by hand. The index is 75000/15000 = 5 and Carson's rule gives
  // 2(75000 + 15000) = 180000 Hz. The matching line is √(100·50) = 70.7107 ohm. A reflection of
  // 0.5 gives a VSWR of 1.5/0.5 = 3.
  const struct {
    const char* key;
    std::vector<TypedValue> values;
    // The whole text is compared, not a part, so any change of wording in a template must be
    // repeated here. That is the price of catching a stray plural or unit anywhere in the
    // sentence.
    const char* shown;
    // The pulse cases set the limit for "0 within rounding". At 1000 Hz and 0.001 s the product is
    // exactly one cycle, a true null where floating point leaves a tiny remainder. At 1000.5 Hz
    // the value -4.9975e-07 is small but real, so it must be printed and not taken for zero.
    const char* short_;
  } cases[] = {
      {"fm_spectrum",
       {{"n", "3"}},
       "A tone of 15000 Hz that swings the carrier by 75000 Hz gives the modulation index \u03b2 = 5. The spectrum has "
       "sidebands at every multiple of the tone with amplitudes given by Bessel functions: the carrier's relative "
       "amplitude is -0.177597 and that of sideband 3 is 0.364831. Carson's rule 2(\u0394f + fm) = 180000 Hz holds "
       "0.993559 of the power.",
       "The FM signal takes about 180000 Hz (Carson's rule), with the modulation index 5."},
      {"fm_spectrum",
       {{"n", ""}},
       "A tone of 15000 Hz that swings the carrier by 75000 Hz gives the modulation index \u03b2 = 5. The spectrum has "
       "sidebands at every multiple of the tone with amplitudes given by Bessel functions: the carrier's relative "
       "amplitude is -0.177597 and that of sideband 1 is -0.327579. Carson's rule 2(\u0394f + fm) = 180000 Hz holds "
       "0.993559 of the power.",
       "The FM signal takes about 180000 Hz (Carson's rule), with the modulation index 5."},
      {"quarter_wave_transformer",
       {{"RL", "100"}, {"Z0", "50"}, {"f", "1", "GHz"}, {"vf", "0.66"}},
       "A quarter-wave line of impedance Zt turns a load RL into Zt\u00b2/RL, so making Zt the geometric mean of the "
       "two, 70.7107 ohm, makes 100 ohm look like 50 ohm. At 1 GHz the section is 0.0494658 m long, a quarter of the "
       "free-space wavelength times the velocity factor 0.66. The match is exact only at that frequency, and the "
       "usable bandwidth shrinks as the impedance ratio grows.",
       "A quarter-wave section of 70.7107 ohm matches 100 ohm to 50 ohm."},
      {"quarter_wave_transformer",
       {{"vf", ""}},
       "A quarter-wave line of impedance Zt turns a load RL into Zt\u00b2/RL, so making Zt the geometric mean of the "
       "two, 70.7107 ohm, makes 100 ohm look like 50 ohm. At 1000000000 Hz the section is 0.0749481 m long, a quarter "
       "of the free-space wavelength times the velocity factor 1. The match is exact only at that frequency, and the "
       "usable bandwidth shrinks as the impedance ratio grows.",
       "A quarter-wave section of 70.7107 ohm matches 100 ohm to 50 ohm."},
      {"dft_bin",
       {{"x", "1, 2, 3, 4"}, {"k", "3"}},
       "The DFT correlates the samples with a complex sinusoid that makes k cycles over the record; for bin 3 this "
       "gives \u22122 \u2212 j2, of magnitude 2.82843 and phase -2.35619 rad. The bin's frequency is k times the sampling "
       "rate divided by the number of samples. A single bin is cheaper to compute directly than a whole FFT.",
       "Bin 3 of the DFT of x = 1, 2, 3, 4 has the magnitude 2.82843 and the phase -2.35619 rad."},
      {"group_delay",
       {{"b", "1, 1, 1"}},
       "The group delay, minus the slope of the phase, is how long the envelope of a narrow-band signal near a "
       "frequency takes to pass through the filter. At 500 Hz the filter delays by 1 sample, that is 0.000125 s at a "
       "sampling rate of 8000 Hz. A symmetric FIR filter of N taps delays every frequency alike, by (N \u2212 1)/2 "
       "samples, so it keeps waveforms undistorted.",
       "At 500 Hz, sampled at 8000 Hz, the filter delays signals by 1 sample (0.000125 s)."},
      {"group_delay",
       {{"b", "1, 0, 0"}, {"a", "1, -0.5"}},
       "The group delay, minus the slope of the phase, is how long the envelope of a narrow-band signal near a "
       "frequency takes to pass through the filter. At 500 Hz the filter delays by 0.649882 samples, that is "
       "8.12352e-05 s at a sampling rate of 8000 Hz. A symmetric FIR filter of N taps delays every frequency alike, by "
       "(N \u2212 1)/2 samples, so it keeps waveforms undistorted.",
       "At 500 Hz, sampled at 8000 Hz, the filter delays signals by 0.649882 samples (8.12352e-05 s)."},
      {"quantization_snr",
       {{"bits", "1"}},
       "A full-scale sine of amplitude A has the power A\u00b2/2, while rounding to steps of 2A/2^N adds noise of a "
       "twelfth of the squared step; for 1 bit their ratio is 7.78151 dB, about 6.02 dB per bit plus 1.76 dB. The "
       "dynamic range, full scale over one step, is 6.0206 dB. Real converters fall short of this through their own "
       "noise and nonlinearity, which the effective number of bits measures.",
       "An ideal 1-bit converter reaches a signal-to-quantization-noise ratio of 7.78151 dB."},
      {"moving_average",
       {{"M", "1"}},
       "Each output is the mean of the last 1 input, with samples before the start counted as zero, which gives [3, 6, "
       "9, 12]. Averaging lowers white noise by the square root of the window length but also blurs fast changes. It "
       "is the simplest FIR low-pass filter.",
       "The 1-point moving average of x = 3, 6, 9, 12 is [3, 6, 9, 12]."},
      {"impulse_response",
       {{"n", "1"}},
       "The impulse response is the output for an input of a single 1 followed by zeros, and it describes the filter "
       "completely. For b = 1 and a = 1, -0.5 it begins [1] (1 sample). A response that dies away means a stable "
       "filter; samples that keep growing mean a pole outside the unit circle.",
       "The impulse response over 1 sample is [1]."},
      {"step_response",
       {{"n", "1"}},
       "The step response is the output when the input switches from 0 to 1 and stays there: the running sum of the "
       "impulse response. For b = 1 and a = 1, -0.5 it begins [1]. If the filter is stable it settles at the DC gain, "
       "and the way it gets there (rise time, overshoot, ringing) describes the filter in time.",
       "The step response over 1 sample is [1]."},
      {"fir_window_design",
       {{"N", "1"}},
       "The ideal low-pass filter's impulse response is a sinc without end; the window method cuts it to 1 tap centred "
       "on the filter's middle and tapers it with the hamming window, here for a cutoff of 1000 Hz at 8000 Hz. Scaled to sum "
       "to 1 for unit gain at DC, the taps are [1]. More taps sharpen the transition, and the window trades ripple "
       "against transition width.",
       "The 1-tap low-pass filter for a cutoff of 1000 Hz at 8000 Hz with a hamming window has the taps [1]."},
      {"haar_dwt",
       {{"levels", "1"}},
       "Each level of the Haar transform replaces pairs of samples by their scaled sum, a smoother approximation half "
       "as long, and their scaled difference, the detail that smoothing loses. After 1 level the approximation is "
       "[7.07107, 15.5563, 9.89949, 7.07107] and the details, coarsest first, are [[-1.41421, -1.41421, 1.41421, 0]]. "
       "The scaling by 1/\u221a2 keeps the energy unchanged, and dropping small details compresses or denoises the "
       "signal.",
       "The approximation coefficients are [7.07107, 15.5563, 9.89949, 7.07107]."},
      {"haar_dwt",
       {{"levels", ""}},
       "Each level of the Haar transform replaces pairs of samples by their scaled sum, a smoother approximation half "
       "as long, and their scaled difference, the detail that smoothing loses. After 1 level the approximation is "
       "[7.07107, 15.5563, 9.89949, 7.07107] and the details, coarsest first, are [[-1.41421, -1.41421, 1.41421, 0]]. "
       "The scaling by 1/\u221a2 keeps the energy unchanged, and dropping small details compresses or denoises the "
       "signal.",
       "The approximation coefficients are [7.07107, 15.5563, 9.89949, 7.07107]."},
      {"rect_pulse_spectrum",
       {{"A", "1"}, {"tau", "0.001"}, {"f", "1000"}},
       "The Fourier transform of a rectangular pulse is a sinc: the pulse's area A\u03c4 at zero frequency, shaped by "
       "sin(\u03c0f\u03c4)/(\u03c0f\u03c4). For a pulse of height 1 and width 0.001 s, at 1000 Hz it is 0 within "
       "rounding, and the spectrum first reaches zero at 1000 Hz, the reciprocal of the width. The shorter the pulse, "
       "the wider the band it occupies.",
       "At 1000 Hz, a rectangular pulse of height 1 and width 0.001 s has the spectrum value 0 within rounding."},
      {"rect_pulse_spectrum",
       {{"A", "1"}, {"tau", "1", "ms"}, {"f", "3", "kHz"}},
       "The Fourier transform of a rectangular pulse is a sinc: the pulse's area A\u03c4 at zero frequency, shaped by "
       "sin(\u03c0f\u03c4)/(\u03c0f\u03c4). For a pulse of height 1 and width 1 ms, at 3 kHz it is 0 within rounding, "
       "and the spectrum first reaches zero at 1000 Hz, the reciprocal of the width. The shorter the pulse, the wider "
       "the band it occupies.",
       "At 3 kHz, a rectangular pulse of height 1 and width 1 ms has the spectrum value 0 within rounding."},
      {"rect_pulse_spectrum",
       {{"A", "1"}, {"tau", "0.001"}, {"f", "1000.5"}},
       "The Fourier transform of a rectangular pulse is a sinc: the pulse's area A\u03c4 at zero frequency, shaped by "
       "sin(\u03c0f\u03c4)/(\u03c0f\u03c4). For a pulse of height 1 and width 0.001 s, at 1000.5 Hz it is -4.9975e-07, "
       "and the spectrum first reaches zero at 1000 Hz, the reciprocal of the width. The shorter the pulse, the wider "
       "the band it occupies.",
       "At 1000.5 Hz, a rectangular pulse of height 1 and width 0.001 s has the spectrum value -4.9975e-07."},
      {"reflection_coefficient",
       {{"RL", "149.90867"}, {"XL", "3.48836"}, {"Z0", "50"}},
       "A load that differs from the line's impedance reflects part of the incident wave, "
       "\u0393 = (ZL \u2212 Z0)/(ZL + Z0): here of magnitude 0.5 at 1 degree. The incident and reflected waves form a "
       "standing wave with a VSWR of 3; the return loss is 6.0206 dB and the mismatch loss 1.24939 dB. A load equal "
       "to Z0 reflects nothing.",
       "The load reflects 0.5 of the incident amplitude, a VSWR of 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The cases that give an empty value also check the defaults in words: without n the text
    // speaks of sideband 1, without vf of the velocity factor 1, and without levels of one level.
    const std::optional<Explained> e = explained(c.key, c.values);
    if (!e) GTEST_SKIP() << "no embedded explanations";
    EXPECT_EQ(e->shown, c.shown);
    EXPECT_EQ(e->short_, c.short_);
  }
}

// Where a value is one, zero, the same as another or its own alias, the
// explanation says so instead of stating it as an ordinary value: no "1 of
// the speed of light", no sideband 0 beside the carrier it is, no tone that
// "cannot be told apart" from itself, and a complex value with one kind of
// minus sign.
TEST(ServicesCompute, ExplanationsWordSpecialValuesAsWhatTheyAre) {
  // Several cases sit next to an ordinary twin. A 3 kHz tone at 10 kHz keeps its frequency while 7
  // kHz folds to 3000 Hz, and harmonic 1 of the square wave has an amplitude while harmonic 2 has
  // none. The twin shows that the special wording is chosen by the value and does not replace the
  // normal one.
  const struct {
    const char* key;
    std::vector<TypedValue> values;
    // Some values are one only after rounding. With a swing of 1 Hz the index is 1/15000 =
    // 6.66667e-05 and the carrier's amplitude prints as 1. A load of 1e-12 ohm reflects "all" of
    // the amplitude, yet its VSWR, 50/1e-12 = 5e+13, is still finite and is stated as a number.
    const char* shown;
    const char* short_;
  } cases[] = {
      {"coax_impedance",
       {{"D", "3.5", "mm"}, {"d", "1", "mm"}, {"er", ""}},
       "The impedance of a coaxial line follows from its inductance and capacitance per length, Z0 = "
       "\u221a(L\u2032/C\u2032) = \u03b70\u00b7ln(D/d)/(2\u03c0\u221a\u03b5r). An outer diameter of 3.5 mm, an inner "
       "one of 1 mm and \u03b5r = 1 give 75.1138 ohm, and waves travel at the speed of light. Only the ratio D/d "
       "matters, not the size; most cables are made for 50 or 75 ohm.",
       "A coaxial line with diameters 3.5 mm and 1 mm and \u03b5r = 1 has an impedance of 75.1138 ohm."},
      {"fm_spectrum",
       {{"df", "75", "kHz"}, {"fm", "15", "kHz"}, {"n", "0"}},
       "A tone of 15 kHz that swings the carrier by 75 kHz gives the modulation index \u03b2 = 5. The spectrum has "
       "sidebands at every multiple of the tone with amplitudes given by Bessel functions: the carrier, sideband 0, "
       "has the relative amplitude -0.177597. Carson's rule 2(\u0394f + fm) = 180000 Hz holds 0.993559 of the power.",
       "The FM signal takes about 180000 Hz (Carson's rule), with the modulation index 5."},
      {"dft_bin",
       {{"x", "-2, -1, 5, -2, 3"}, {"k", "3"}},
       "The DFT correlates the samples with a complex sinusoid that makes k cycles over the record; for bin 3 this "
       "gives \u22122.69098 \u2212 j9.00854, of magnitude 9.40187 and phase -1.86107 rad. The bin's frequency is k "
       "times the sampling rate divided by the number of samples. A single bin is cheaper to compute directly than a "
       "whole FFT.",
       "Bin 3 of the DFT of x = -2, -1, 5, -2, 3 has the magnitude 9.40187 and the phase -1.86107 rad."},
      {"alias_frequency",
       {{"f", "3", "kHz"}, {"fs", "10", "kHz"}},
       "Sampled at 10 kHz, a tone at 3 kHz lies no higher than half the sampling rate, so it keeps its own "
       "frequency: no other tone in that band gives the same samples. The alias is the distance from the tone to the "
       "nearest multiple of the sampling rate, which always lies between 0 and half the sampling rate. Filter out "
       "everything above fs/2 before the converter to keep aliases away.",
       "The apparent frequency is the tone's own, 3000 Hz, since it lies no higher than half the sampling rate "
       "10 kHz."},
      // A tone above half the sampling rate still aliases.
      {"alias_frequency",
       {{"f", "7", "kHz"}, {"fs", "10", "kHz"}},
       "Sampled at 10 kHz, a tone at 7 kHz gives exactly the same samples as a tone at 3000 Hz, so after sampling the "
       "two cannot be told apart. The alias is the distance from the tone to the nearest multiple of the sampling "
       "rate, which always lies between 0 and half the sampling rate. Filter out everything above fs/2 before the "
       "converter to keep aliases away.",
       "The apparent frequency is 3000 Hz, resulting from folding the input frequency of 7 kHz about multiples of the "
       "sampling rate 10 kHz."},
      {"fourier_series_harmonic",
       {{"n", "1"}},
       "The Fourier series of a square wave of peak 2 gives the fundamental, harmonic 1, the amplitude 2.54648; its "
       "RMS value is 1.80063. Square and triangle waves hold only odd harmonics, falling as 1/n and 1/n\u00b2, while a "
       "sawtooth holds every harmonic. The faster the harmonics fall, the smoother the waveform.",
       "Harmonic 1 of a square wave of peak 2 has the amplitude 2.54648."},
      {"fourier_series_harmonic",
       {{"n", "2"}},
       "The Fourier series of a square wave of peak 2 gives harmonic 2 no amplitude at all. Square and triangle waves "
       "hold only odd harmonics, falling as 1/n and 1/n\u00b2, while a sawtooth holds every harmonic. The faster the "
       "harmonics fall, the smoother the waveform.",
       "Harmonic 2 of a square wave of peak 2 has the amplitude 0."},
      {"fm_spectrum",
       {{"df", "1"}, {"fm", "15", "kHz"}},
       "A tone of 15 kHz that swings the carrier by 1 Hz gives the modulation index \u03b2 = 6.66667e-05. The "
       "spectrum has sidebands at every multiple of the tone with amplitudes given by Bessel functions: the carrier's "
       "relative amplitude is 1 and that of sideband 1 is 3.33333e-05. Carson's rule 2(\u0394f + fm) = 30002 Hz "
       "holds all of the power.",
       "The FM signal takes about 30002 Hz (Carson's rule), with the modulation index 6.66667e-05."},
      {"reflection_coefficient",
       {{"RL", "50"}, {"XL", "0"}, {"Z0", "50"}},
       "A load that differs from the line's impedance reflects part of the incident wave, "
       "\u0393 = (ZL \u2212 Z0)/(ZL + Z0): here the load equals Z0, so \u0393 = 0 and nothing comes back. Without a "
       "reflected wave there is no standing wave: the VSWR is 1; the return loss is \u221e dB and the mismatch loss "
       "0 dB.",
       "The load reflects none of the incident amplitude, a VSWR of 1."},
      {"reflection_coefficient",
       {{"RL", "1e-12"}, {"XL", "0"}, {"Z0", "50"}},
       "A load that differs from the line's impedance reflects part of the incident wave, "
       "\u0393 = (ZL \u2212 Z0)/(ZL + Z0): here of magnitude 1 at 180 degrees. The incident and reflected waves form "
       "a standing wave with a VSWR of 5e+13; the return loss is 3.47436e-13 dB and the mismatch loss 130.969 dB. A "
       "load equal to Z0 reflects nothing.",
       "The load reflects all of the incident amplitude, a VSWR of 5e+13."},
      {"second_order_poles",
       {{"a1", "-2"}, {"a2", "1"}},
       "The poles are the roots of z\u00b2 + a1\u00b7z + a2, here the double root 1. The system is stable when both "
       "lie inside the unit circle; the larger radius is 1, so it is unstable. Complex poles make the response "
       "oscillate, at a frequency set by their angle and with a decay set by their radius.",
       "The poles lie at radius 1, so the system is unstable."},
      {"dc_gain",
       {{"a", "1, -2"}},
       "At zero frequency z = 1, so H(z) reduces to the sum of the numerator coefficients over the sum of the "
       "denominator coefficients: -4 here, or 12.0412 dB. Through a stable filter a constant input settles at that "
       "many times its value. A low-pass filter designed for unit gain at DC gives 1.",
       "The filter's DC gain is -4 (12.0412 dB)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::optional<Explained> e = explained(c.key, c.values);
    if (!e) GTEST_SKIP() << "no embedded explanations";
    // Equality over the whole text also proves that the ordinary wording is gone, so no separate
    // search for forbidden phrases is needed here.
    EXPECT_EQ(e->shown, c.shown);
    EXPECT_EQ(e->short_, c.short_);
  }
}

// The cascade's outputs nf_db and gain_db share their symbols with its
// inputs: the answer rows describe the overall results, the explanation
// quotes the stages' values as the inputs and the totals as the outputs.
TEST(ServicesCompute, CascadeTotalsAreDescribedAsTotals) {
  // The form is built once and reused for each set of stages. That works because every case writes
  // both fields, so nothing is carried over from the case before.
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
      // Any input other than nf_db is taken to be gain_db, so a third input added to this
      // capability would fail here and need a branch of its own.
      EXPECT_EQ(in.meaning, "available gain of each stage in dB");
    }
  }
  // The order matters, because the rows are compared with this list by index. It is the order in
  // which the answer gives its values.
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
  // For the three stages the factors are 1.58489, 3.98107 and 10, and the gains before stages two
  // and three are 31.6228 and 3162.28. The total is 1.58489 + 2.98107/31.6228 + 9/3162.28 =
  // 1.68201, or 2.25828 dB, and the gains add up to 45 dB. With a single stage totals and inputs
  // coincide, so there the labels alone tell them apart.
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
    // The second route sends the request as text and reads the answer text back. Both routes must
    // yield the same rows and wording, so a difference between the direct mapping and the JSON one
    // shows up here.
    const ComputeResult read = result_from_answer(answer_request(sp::registered_model(), request.text), *form, cap,
                                                  explain, request.explanation_inputs);
    for (const ComputeResult* r : {&direct, &read}) {
      ASSERT_EQ(r->outcome, "SOLVED") << r->message;
      // The loop below indexes the rows by the expected list, so a different number of rows has to
      // stop the test before that.
      ASSERT_EQ(r->rows.size(), expected.size());
      std::string values;
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r->rows[i].symbol, expected[i].first);
        EXPECT_EQ(r->rows[i].label, expected[i].second);
        // Joins the two totals in row order, the noise figure before the gain, which gives
        // "2.25828 45". If the stage lists were shown in place of the totals, the text would
        // differ at once.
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
  // The forms take their example values from the embedded description. Without it the inputs would
  // be blank and nothing could be solved, so the test is skipped instead of failing for each
  // capability.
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
      // A row whose symbol the procedure does not declare as an output is an error in itself, and
      // the pointer is read on the next line, so this stops the test.
      ASSERT_NE(out, nullptr) << row.symbol;
      // The label is compared with the model's declaration and not with the description's text, so
      // the two sources must agree word for word. This also covers symbols shared between an input
      // and an output, where the input's meaning would be the wrong one.
      EXPECT_EQ(row.label, out->meaning) << row.symbol;
      ++rows;
    }
  }
  // The two totals guard against loops that had nothing to do: every capability must have been
  // computed, and rows must have been compared in plenty. The count of rows is only a lower limit,
  // so it does not pin how many outputs each capability has.
  EXPECT_EQ(capabilities, 74u);
  EXPECT_GT(rows, 150u);
}

TEST(ServicesCompute, EveryEmbeddedWorkedExampleSolvesWithItsExplanation) {
  const ModelDescription& d = load_model_description();
  if (d.caps.empty()) GTEST_SKIP() << "the embedded description has no worked examples yet";
  // Walks the keys of the description, where the test above walks the model's procedures. An entry
  // that names a capability for which no form can be built is found here.
  for (const auto& [key, cap] : d.caps) {
    SCOPED_TRACE(key);
    const std::optional<CapabilityForm> form = build_form(key);
    ASSERT_TRUE(form.has_value());
    const ComputeResult r = run_compute(signal_processing_entry(), *form);
    EXPECT_EQ(r.outcome, "SOLVED") << r.message;
    // An equality and not a plain truth check: a capability with templates must get an
    // explanation, so at least one of them has to fill with the example's values, and one without
    // templates must have none.
    EXPECT_EQ(r.explanation.has_value(), capability_explain("signal_processing", key) != nullptr);
  }
}

}  // namespace
}  // namespace services_compute_test
}  // namespace desktop
