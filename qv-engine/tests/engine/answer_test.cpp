/*
 * Checks the functions that fill an Answer and the two-way mapping between outcome codes and their
 * text. A builder case starts from an Answer full of stale data, runs one builder over it and then
 * tests both what was written and what was cleared, so a field that a builder forgets shows up.
 * Procedures, kinds and units come from one small model, parsed from JSON on first use and shared
 * by the tests. The finish_answer cases go through a helper with fixed inputs, so just the
 * computed values, the residual and the procedure vary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "qv_engine/engine/solve/answer.h"

namespace qv {
namespace answer_test {
namespace {

// Built once and kept until the program ends, so references into it stay valid. The data is shaped
// to tell rules apart: alias_frequency lists its primary fa second, so "first output" and
// "primary" differ; kind number has a unit that must be suppressed; bare declares no inputs or
// outputs.
const Model& model() {
  static const Model m = [] {
    ModelLoad l = load_model(R"({"relations":[],"kinds":{
      "frequency":{"unit":"Hz","dim":["0","0","-1"]},
      "angular_frequency":{"unit":"rad/s","dim":["0","0","-1","0","0","0","0","1"]},
      "efficiency":{"unit":"1"},
      "number":{"unit":"should not show"},
      "time":{"unit":"s","dim":["0","0","1"]}},
    "procedures":[
      {"key":"alias_frequency","name":"Alias frequency","method":"fold f about fs","primary":"fa",
       "assumptions":["ideal sampling"],
       "inputs":[{"symbol":"f","kind":"frequency"},{"symbol":"fs","kind":"frequency"},
                 {"symbol":"mode","kind":"number","type":"choice"},{"symbol":"eta","kind":"efficiency"}],
       "outputs":[{"symbol":"b0","kind":"time","meaning":"first output"},
                  {"symbol":"fa","kind":"frequency","meaning":"aliased frequency"}]},
      {"key":"bare","name":"Bare","primary":"zz"}]})");
    // ADD_FAILURE rather than an ASSERT macro, because those return void and this lambda returns a
    // Model.
    if (!l.ok()) ADD_FAILURE() << l.error();
    return std::move(l).value();
  }();
  return m;
}

// The lookup result is dereferenced unchecked, so the key must be one of the two in the model
// above.
const Procedure& proc(std::string_view key) { return *model().find_procedure(key); }

// Takes the number as text, so a case can pass forms such as 1e400 or -0 and see what the builder
// makes of them.
Json num(const char* text) { return Json::number(text); }

// An answer with every field filled, to show that builders overwrite all.
Answer dirty() {
  Answer a;
  a.value = 1;
  // No builder test expects this code, so an outcome left untouched fails the test.
  a.outcome = Outcome::UnrecognizedFormat;
  a.message = "old";
  a.si = {{"q", 1}};
  a.values = {ValueEntry{"q", num("1"), "m"}};
  a.phrase = "p";
  a.assumptions = {"a"};
  a.name = "n";
  a.equation = "e";
  a.input_rows = {InputRow{"q", "m", 1, ""}};
  a.unit = "m";
  a.solved_for = "q";
  a.target = "q";
  return a;
}

// Every field a failure clears is empty; the SI list too unless the
// failure keeps it.
void expect_bare(const Answer& a, bool keeps_si = false) {
  // Outcome, message and solved_for are left to the caller, since invalid_input_answer sets
  // solved_for while the other failure builders clear it.
  EXPECT_FALSE(a.value);
  if (!keeps_si) {
    EXPECT_TRUE(a.si.empty());
  }
  EXPECT_TRUE(a.values.empty());
  EXPECT_EQ(a.phrase, "");
  EXPECT_TRUE(a.assumptions.empty());
  EXPECT_EQ(a.name, "");
  EXPECT_EQ(a.equation, "");
  EXPECT_TRUE(a.input_rows.empty());
  // Absent, which is not the same as an empty unit; FinishAnswerPrimaryNotDeclared expects the
  // latter.
  EXPECT_FALSE(a.unit);
  EXPECT_FALSE(a.target);
}

// Each code reads back from its text and no other text reads as a code; an
// answer that no builder filled, or a code outside the enum, is no success.
TEST(AnswerOutcome, TextsReadBack) {
  const std::pair<Outcome, std::string_view> codes[] = {
      {Outcome::Solved, "SOLVED"},         {Outcome::NeedsInput, "NEEDS_INPUT"},
      {Outcome::InvalidInput, "INVALID_INPUT"}, {Outcome::OutOfScope, "OUT_OF_SCOPE"},
      {Outcome::Ambiguous, "AMBIGUOUS"},   {Outcome::UnrecognizedFormat, "UNRECOGNIZED_FORMAT"},
      {Outcome::InternalError, "INTERNAL_ERROR"},
  };
  for (const auto& [code, text] : codes) {
    EXPECT_EQ(outcome_text(code), text);
    EXPECT_EQ(read_outcome(text), code) << text;
  }
  // Near misses in case, spacing and punctuation. The last one needs its explicit length of 7:
  // without it the view would end before the NUL and equal "SOLVED".
  const std::string_view others[] = {"", "solved", "Solved", " SOLVED", "SOLVED ", "NEEDS-INPUT", "OK",
                                     std::string_view("SOLVED\0", 7)};
  for (std::string_view text : others)
    EXPECT_FALSE(read_outcome(text)) << text;
  EXPECT_EQ(Answer{}.outcome, Outcome::InternalError);
  EXPECT_EQ(outcome_text(static_cast<Outcome>(200)), "INTERNAL_ERROR");
}

TEST(AnswerBuilders, FailureAnswer) {
  Answer a = dirty();
  failure_answer(a, Outcome::NeedsInput, "x needs y.");
  EXPECT_EQ(a.outcome, Outcome::NeedsInput);
  EXPECT_EQ(a.message, "x needs y.");
  expect_bare(a);
  EXPECT_FALSE(a.solved_for);
}

TEST(AnswerBuilders, InvalidInputAnswer) {
  Answer a = dirty();
  SiList si{{"f", 7000}, {"fs", 10000}};
  // The reason is passed without a full stop; the builder puts the procedure's name and a colon in
  // front and adds the stop.
  invalid_input_answer(a, proc("alias_frequency"), si, "f must be a whole number");
  EXPECT_EQ(a.outcome, Outcome::InvalidInput);
  EXPECT_EQ(a.message, "Alias frequency: f must be a whole number.");
  EXPECT_EQ(a.si, si);
  EXPECT_EQ(a.solved_for, "fa");
  expect_bare(a, true);
}

TEST(AnswerBuilders, InvalidNumberAnswer) {
  // The message is put together from the symbol, the value as input_repr style text (quoted 'abc',
  // None for null), the kind's name with spaces for underscores, and an example made of 3 and the
  // kind's unit. Unit "1" therefore gives '3 1'.
  const struct {
    InputValue value;
    const char* kind;
    const char* message;
  } cases[] = {
      {InputValue::text("abc"), "angular_frequency",
       "cannot read f='abc': give a number and a unit of angular frequency (e.g. '3 rad/s')."},
      {InputValue::integer(3), "frequency", "cannot read f=3: give a number and a unit of frequency (e.g. '3 Hz')."},
      {InputValue::number(2.5), "frequency", "cannot read f=2.5: give a number and a unit of frequency (e.g. '3 Hz')."},
      {InputValue::json(Json::null()), "efficiency",
       "cannot read f=None: give a number and a unit of efficiency (e.g. '3 1')."},
  };
  for (const auto& c : cases) {
    Answer a = dirty();
    invalid_number_answer(a, "f", c.value, model().kinds.at(c.kind));
    EXPECT_EQ(a.outcome, Outcome::InvalidInput);
    EXPECT_EQ(a.message, c.message);
    expect_bare(a);
    EXPECT_FALSE(a.solved_for);
  }
}

TEST(AnswerBuilders, InternalErrorAnswer) {
  Answer a = dirty();
  internal_error_answer(a);
  EXPECT_EQ(a.outcome, Outcome::InternalError);
  EXPECT_EQ(a.message,
            "Internal error: this is a defect in the engine, not a property of your question. Please report it "
            "with the question.");
  expect_bare(a);
  EXPECT_FALSE(a.solved_for);
}

Answer finish(std::vector<ValueEntry> values, double residual, const Procedure& p = proc("alias_frequency")) {
  Answer a = dirty();
  // This table names f first while the name list below has fs first, so rows that come out as fs,
  // f follow the list.
  expr::ValueTable si_values{{"f", 7000}, {"fs", 10000}};
  TextValues texts;
  // Storing mode, a, then mode again separates the possible orders: sorted rows would start with
  // a, and so would rows ordered by last write.
  texts.set("mode", "fold");
  texts.set("a", "first");
  texts.set("mode", "wrap");  // replaced in place
  finish_answer(a, p, std::move(values), residual, SiList{{"fs", 10000}, {"f", 7000}}, {"fs", "f"}, si_values,
                texts, model());
  return a;
}

TEST(AnswerBuilders, FinishAnswerPassing) {
  // The residual sits exactly on the limit: 1e-9 passes, while 1.0000001e-9 fails in
  // FinishAnswerFailingChecks.
  Answer a = finish({ValueEntry{"b0", num("2"), "s"}, ValueEntry{"fa", num("3000.5"), "Hz"},
                     ValueEntry{"fa", num("1"), "Hz"}},
                    1e-9);
  EXPECT_EQ(a.value, 3000.5);  // only the first entry of the primary counts
  EXPECT_EQ(a.outcome, Outcome::Solved);
  EXPECT_EQ(a.message, "");
  EXPECT_EQ(a.si, (SiList{{"fs", 10000}, {"f", 7000}}));
  EXPECT_EQ(a.values.size(), 3u);
  EXPECT_EQ(a.phrase, "first output");  // first declared output, not the primary
  EXPECT_EQ(a.assumptions, std::vector<std::string>{"ideal sampling"});
  EXPECT_EQ(a.name, "Alias frequency");
  EXPECT_EQ(a.equation, "fold f about fs");
  EXPECT_EQ(a.unit, "Hz");  // the primary's kind
  EXPECT_EQ(a.solved_for, "fa");
  EXPECT_EQ(a.target, "fa");
  // Numeric rows in given order, then text rows in the order names were first
  // stored.
  ASSERT_EQ(a.input_rows.size(), 4u);
  EXPECT_EQ(a.input_rows[0].symbol, "fs");
  EXPECT_EQ(a.input_rows[0].unit, "Hz");
  EXPECT_EQ(a.input_rows[0].si, 10000);
  EXPECT_EQ(a.input_rows[0].text, "");
  EXPECT_EQ(a.input_rows[1].symbol, "f");
  EXPECT_EQ(a.input_rows[2].symbol, "mode");
  // mode is declared with kind number, whose unit in the model must not reach the row.
  EXPECT_EQ(a.input_rows[2].unit, "");
  // A text row has no numeric value and carries NaN; isnan is needed because NaN never equals
  // itself.
  EXPECT_TRUE(std::isnan(a.input_rows[2].si));
  EXPECT_EQ(a.input_rows[2].text, "wrap");
  EXPECT_EQ(a.input_rows[3].symbol, "a");  // undeclared: empty unit
  EXPECT_EQ(a.input_rows[3].text, "first");
}

TEST(AnswerBuilders, FinishAnswerFailingChecks) {
  // NaN compares false with everything, so a check written as "residual > limit" would let it
  // through.
  for (double residual : {1.0000001e-9, double(NAN), double(INFINITY)}) {
    Answer a = finish({ValueEntry{"fa", num("3000"), "Hz"}}, residual);
    EXPECT_EQ(a.outcome, Outcome::InternalError);
    EXPECT_EQ(a.message, "I computed a value but it did not pass the checks, so I am not showing it.");
    EXPECT_FALSE(a.value);
    EXPECT_TRUE(a.values.empty());
    // Unlike the failure builders, this path withholds just the value and the value list; inputs,
    // method and labels remain, so expect_bare does not fit.
    EXPECT_EQ(a.si.size(), 2u);
    EXPECT_EQ(a.input_rows.size(), 4u);
    EXPECT_EQ(a.name, "Alias frequency");
    EXPECT_EQ(a.equation, "fold f about fs");
    EXPECT_EQ(a.phrase, "first output");
    EXPECT_EQ(a.assumptions.size(), 1u);
    EXPECT_EQ(a.unit, "Hz");
    EXPECT_EQ(a.solved_for, "fa");
    EXPECT_EQ(a.target, "fa");
  }
}

TEST(AnswerBuilders, FinishAnswerPrimaryValue) {
  // A primary that is no finite number yields no value, yet the outcome stays Solved and the entry
  // is kept. The string "3000" is not parsed and the array is not opened.
  const struct {
    Json value;
    std::optional<double> want;
  } cases[] = {
      {num("1e400"), std::nullopt},
      {num("-0"), -0.0},
      {num("2.5e-3"), 0.0025},
      {Json::string("3000"), std::nullopt},
      {Json::array({num("1")}), std::nullopt},
      {Json::null(), std::nullopt},
  };
  for (const auto& c : cases) {
    Answer a = finish({ValueEntry{"fa", c.value, "Hz"}}, 0.0);
    EXPECT_EQ(a.outcome, Outcome::Solved);
    EXPECT_EQ(a.value, c.want) << json_write(c.value);
    if (c.want) {
      // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign.
      EXPECT_EQ(std::signbit(*a.value), std::signbit(*c.want));
    }
    EXPECT_EQ(a.values.size(), 1u);  // kept whatever its type
  }
  // No entry for the primary: no value.
  EXPECT_FALSE(finish({ValueEntry{"b0", num("1"), "s"}}, 0.0).value);
}

TEST(AnswerBuilders, FinishAnswerPrimaryNotDeclared) {
  // The value is still found by symbol without a declared output, and the input rows come from
  // what was given, not from declarations.
  Answer a = finish({ValueEntry{"zz", num("4"), ""}}, 0.0, proc("bare"));
  EXPECT_EQ(a.outcome, Outcome::Solved);
  EXPECT_EQ(a.value, 4.0);
  EXPECT_EQ(a.unit, "");  // present and empty
  EXPECT_EQ(a.solved_for, "zz");
  EXPECT_EQ(a.target, "zz");
  EXPECT_EQ(a.phrase, "");
  ASSERT_EQ(a.input_rows.size(), 4u);
  EXPECT_EQ(a.input_rows[0].unit, "");  // no declared spec
}

TEST(AnswerBuilders, UnitForKind) {
  // The kind number hides its unit, whereas efficiency shows its "1". An unknown or empty kind
  // gives an empty text, not an error.
  EXPECT_EQ(unit_for_kind(model(), "number"), "");
  EXPECT_EQ(unit_for_kind(model(), "efficiency"), "1");
  EXPECT_EQ(unit_for_kind(model(), "frequency"), "Hz");
  EXPECT_EQ(unit_for_kind(model(), "no_such_kind"), "");
  EXPECT_EQ(unit_for_kind(model(), ""), "");
}

}  // namespace
}  // namespace answer_test
}  // namespace qv
