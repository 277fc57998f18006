// Readings, their order and completeness, the one-to-one placement by
// scores, and the answer objects written for a question.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/reading.h"
#include "support/model_document.h"

namespace qv::ask {
namespace answer_object_test {
namespace {

// Checks the path from a reading of a question to the JSON answer object written for it. Readings
// are first judged for completeness and sorted, and stated values are matched to inputs by a score
// table in which doubtful pairs are left open. solve_reading then either solves a complete reading
// or reports what is lacking. Many expectations compare whole JSON texts or member lists, so the
// order of members is part of what is pinned. The small model below serves the tests that need
// capabilities.
constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]}},
"procedures":[
  {"key":"twice","name":"Twice","primary":"y",
   "inputs":[{"symbol":"x","meaning":"the value"},{"symbol":"k","meaning":"k","required":false}],
   "outputs":[{"symbol":"y","meaning":"twice the value","expr":{"*":[{"n":2},{"s":"x"}]}}]},
  {"key":"root","name":"Root","primary":"y","inputs":[{"symbol":"x","meaning":"x"}],
   "outputs":[{"symbol":"y","meaning":"root","expr":{"^":[{"s":"x"},{"n":0.5}]}}],
   "conditions":[{"text":"x >= 0","op":">=","diff":{"s":"x"}}]}
]})DOC";

// Loaded on first use and then shared by the tests, which get it as const and so cannot disturb
// one another. In it, twice has an optional input k, so x alone is enough to solve it, and root
// carries the condition x >= 0 that the failing solve relies on.
const Model& model() {
  static const Model m = test_support::load_test_model(kDocument);
  return m;
}

// Returns the names in stored order, so a comparison also fails when members merely change places.
std::vector<std::string> member_names(const Json& o) {
  std::vector<std::string> out;
  for (const auto& m : o.members()) out.push_back(m.first);
  return out;
}

// Takes the pointer that find() returns and turns a missing member into <absent>, which keeps it
// apart from a member that is present with the value null.
std::string w(const Json* j) { return j == nullptr ? "<absent>" : json_write(*j); }

// A doubt, an unplaced value and a missing input are each set on a fresh reading, so each is shown
// to spoil completeness by itself.
TEST(AskReadings, Completeness) {
  Reading r;
  EXPECT_TRUE(r.complete());
  r.doubt.push_back("a note");
  EXPECT_FALSE(r.complete());
  Reading u;
  u.unread = 1;
  EXPECT_FALSE(u.complete());
  Reading n;
  n.needs.push_back("x");
  EXPECT_FALSE(n.complete());
}

// Scores fall, and equal scores go by key in ascending order. Readings equal in both must keep
// their given order, so the two b readings with score 9 have to come out as numbers 2 and 4.
TEST(AskReadings, OrderByScoreThenKeyStable) {
  std::vector<Reading> rs(5);
  const char* keys[] = {"butterworth_order_digital", "butterworth_order_analog", "b", "a", "b"};
  const float scores[] = {5.0f, 5.0f, 9.0f, 1.0f, 9.0f};
  for (size_t i = 0; i < rs.size(); ++i) {
    rs[i].key = keys[i];
    rs[i].score = scores[i];
    // The field is borrowed here as a tag for the original position; otherwise the two b readings
    // could not be told apart after sorting.
    rs[i].unread = i;
  }
  sort_readings(rs);
  const std::vector<std::pair<std::string, uint64_t>> want = {
      {"b", 2}, {"b", 4}, {"butterworth_order_analog", 1}, {"butterworth_order_digital", 0}, {"a", 3}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rs[i].key, want[i].first);
    EXPECT_EQ(rs[i].unread, want[i].second);
  }
}

TEST(AskAssign, Table) {
  using Pairs = std::vector<std::pair<size_t, size_t>>;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<std::vector<float>> scores;
    // Factor by which a score must beat its rivals in the same row and column. With 1.25, a rival
    // of 1.7 calls for 2.125, so a score of 2.0 is held back.
    float margin;
    // Pairs are (row, column) in the order they were made, not by row: the higher score 3 puts (1,
    // 1) before (0, 0).
    Pairs pairs;
    // Rows and columns left without a partner, ascending. A column in undone had a pair that was
    // taken back, so it is listed in cols as well.
    std::vector<size_t> rows, cols, undone;
  } cases[] = {
      {"close rival holds the row", {{2.0f, 1.7f}}, 1.25f, {}, {0}, {0, 1}, {}},
      {"higher score first", {{2.0f, 0.0f}, {0.0f, 3.0f}}, 1.25f, {{1, 1}, {0, 0}}, {}, {}, {}},
      {"zeros never placed", {{0.0f, 0.0f}}, 1.25f, {}, {0}, {0, 1}, {}},
      {"equal best: first in scan order", {{2, 0}, {0, 2}}, 1.25f, {{0, 0}, {1, 1}}, {}, {}, {}},
      // Row 2 is held by its 4 in the closed column 0, and column 1 by row
      // 2's 3.2; the held row 2 scored on column 0, so (0, 0) is undone.
      {"rivals count closed cells", {{6, 0}, {0, 3}, {4, 3.2f}}, 1.25f, {}, {0, 1, 2}, {0, 1}, {0}},
      {"column rival holds the column", {{2.0f}, {1.9f}}, 1.5f, {}, {0, 1}, {0}, {}},
      {"NaN rivals are ignored", {{2.0f, nan}}, 1.5f, {{0, 0}}, {}, {1}, {}},
      {"no rows", {}, 1.5f, {}, {}, {}, {}},
      {"no columns", {{}, {}}, 1.5f, {}, {0, 1}, {}, {}},
      {"negative scores never placed", {{-1.0f, 0.5f}}, 1.5f, {{0, 1}}, {}, {0}, {}},
      // A tone and a sampling rate whose words both name only the tone's
      // input: the stronger one would take it while the other stays out.
      {"an unplaced row that scored on the column undoes its pair", {{1.82f, 0.0f}, {3.64f, 0.0f}}, 1.5f, {},
       {0, 1}, {0, 1}, {0}},
      // (2, 1) is made first and stands until row 1, which scored 1 on
      // column 1, is freed by undoing (1, 0).
      {"an undone row's other scores undo pairs made before", {{1, 0}, {3, 1}, {0, 5}}, 1.5f, {}, {0, 1, 2},
       {0, 1}, {0, 1}},
      {"an unplaced row with zeros there leaves the pair", {{2, 0}, {0, 0}}, 1.5f, {{0, 0}}, {1}, {1}, {}},
      {"an unplaced row contests only columns it scored on", {{2, 0, 0}, {0, 1.0f, 0.9f}}, 1.5f, {{0, 0}}, {1},
       {1, 2}, {}},
      {"negative and NaN scores of an unplaced row contest nothing", {{2, 0}, {-1, 0}, {nan, 0}}, 1.5f, {{0, 0}},
       {1, 2}, {1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Assignment a = assign_by_score(c.scores, c.margin);
    EXPECT_EQ(a.pairs, c.pairs);
    EXPECT_EQ(a.open_rows, c.rows);
    EXPECT_EQ(a.open_columns, c.cols);
    EXPECT_EQ(a.undone_columns, c.undone);
  }
}

// The members without content are still written, as null or an empty object, so a reader of the
// object finds the same five names on a failure.
TEST(AskAnswerObject, FailureObjectHasFiveMembersInOrder) {
  const Json f = ask_failure(Outcome::OutOfScope, "No.");
  EXPECT_EQ(json_write(f), R"({"outcome":"OUT_OF_SCOPE","capability":null,"inputs":{},"target":null,"message":"No."})");
}

// Alternatives follow the given keys one for one: the repeated root is kept, and a key the model
// does not know gets an empty name instead of being dropped.
TEST(AskAnswerObject, AlternativesAndNames) {
  const std::vector<std::string> keys = {"root", "nothing", "root"};
  std::vector<Json> alts = alternatives_list(model(), keys);
  EXPECT_EQ(json_write(Json::array(std::move(alts))),
            R"([{"capability":"root","name":"Root"},{"capability":"nothing","name":""},)"
            R"({"capability":"root","name":"Root"}])");
  EXPECT_EQ(capability_kind_and_name(model(), "twice").kind, "procedure");
  EXPECT_EQ(capability_kind_and_name(model(), "nothing").kind, "");
  const std::vector<std::string> texts = {"a", "b\"c"};
  EXPECT_EQ(json_write(text_list_json(texts)), R"(["a","b\"c"])");
}

// Outcome, message, value and unit are written even when unset, with null for the last two; the
// others appear once they are set. JSON has no infinity or NaN, so both are written as null.
TEST(AskAnswerObject, NestedAnswerMembers) {
  Answer a;
  a.outcome = Outcome::Solved;
  a.message = "";
  EXPECT_EQ(json_write(answer_json(a)), R"({"outcome":"SOLVED","message":"","value":null,"unit":null})");
  a.value = 2.5;
  a.unit = "Hz";
  a.solved_for = "y";
  a.si = {{"x", 1.0}, {"z", std::numeric_limits<double>::infinity()}};
  a.values = {ValueEntry{"y", Json::number("2.5"), "Hz"}};
  a.target = "y";
  a.phrase = "p";
  a.assumptions = {"as"};
  a.name = "N";
  a.equation = "E";
  EXPECT_EQ(member_names(answer_json(a)),
            (std::vector<std::string>{"outcome", "message", "value", "unit", "solved_for", "si", "values", "target",
                                      "phrase", "assumptions", "name", "equation"}));
  EXPECT_EQ(json_write(*answer_json(a).find("si")), R"([["x",1.0],["z",null]])");
  EXPECT_EQ(json_write(*answer_json(a).find("values")), R"([["y",2.5,"Hz"]])");
  a.value = std::nan("");
  EXPECT_EQ(json_write(*answer_json(a).find("value")), "null");
}

// The second call finds no answer member and returns an empty result, so removing twice does no
// harm to the other members.
TEST(AskAnswerObject, RemoveAnswerMemberKeepsTheOrder) {
  Json o = Json::object();
  for (const char* n : {"capability", "request", "reading", "answer"}) o.set(n, Json::null());
  EXPECT_TRUE(remove_answer_member(o).has_value());
  EXPECT_EQ(member_names(o), (std::vector<std::string>{"capability", "request", "reading"}));
  EXPECT_FALSE(remove_answer_member(o).has_value());
}

// The integer 5 stays 5 in the request, while the computed 2 * 5 is written as 10.0. The object
// names its target y, the procedure's primary output, but the request inside it has a null target.
TEST(AskSolveReading, CompleteReadingSolves) {
  Reading r;
  r.key = "twice";
  r.values.push_back({"x", InputValue::integer(5)});
  r.target = "y";
  const Json o = solve_reading(model(), r, "reader", {});
  EXPECT_EQ(member_names(o), (std::vector<std::string>{"capability", "name", "kind", "inputs", "target", "request",
                                                       "reading", "outcome", "message", "answer"}));
  EXPECT_EQ(w(o.find("outcome")), "\"SOLVED\"");
  EXPECT_EQ(w(o.find("message")), "\"Twice.\"");
  EXPECT_EQ(w(o.find("target")), "\"y\"");
  EXPECT_EQ(w(o.find("request")), R"({"key":"twice","inputs":{"x":5},"target":null})");
  EXPECT_EQ(w(o.find("answer")->find("value")), "10.0");
}

// -4 breaks the condition x >= 0 of root. The outer message is compared with the nested answer's
// own message instead of a literal, so a new wording in the engine does not break this test.
TEST(AskSolveReading, FailedSolveKeepsTheEngineMessage) {
  Reading r;
  r.key = "root";
  r.values.push_back({"x", InputValue::number(-4.0)});
  const std::vector<std::string> alt = {"twice"};
  const Json o = solve_reading(model(), r, "form", alternatives_list(model(), alt));
  EXPECT_EQ(w(o.find("outcome")), "\"INVALID_INPUT\"");
  EXPECT_EQ(o.find("message")->as_string(), o.find("answer")->find("message")->as_string());
  EXPECT_EQ(w(o.find("alternatives")), R"([{"capability":"twice","name":"Twice"}])");
  EXPECT_EQ(w(o.find("reading")), "\"form\"");
}

// An incomplete reading is not solved, so no answer member may appear. The notes are joined by
// semicolons in a fixed order, missing inputs, then the count of unplaced values, then doubts, and
// a part with no content is left out.
TEST(AskSolveReading, IncompleteReadingNeedsInput) {
  const struct {
    std::vector<std::string> needs;
    uint64_t unread;
    std::vector<std::string> doubt;
    const char* notes;
    const char* needs_json;
  } cases[] = {
      {{"a", "b"}, 1, {}, "it needs: a, b; 1 stated value(s) could not be placed", R"(["a","b"])"},
      {{}, 0, {"a doubt"}, "a doubt", "[]"},
      {{"x"}, 2, {"d1", "d2"}, "it needs: x; 2 stated value(s) could not be placed; d1; d2", R"(["x"])"},
  };
  for (const auto& c : cases) {
    Reading r;
    r.key = "twice";
    r.needs = c.needs;
    r.unread = c.unread;
    r.doubt = c.doubt;
    const Json o = solve_reading(model(), r, "reader", {});
    EXPECT_EQ(w(o.find("outcome")), "\"NEEDS_INPUT\"");
    EXPECT_EQ(w(o.find("needs")), c.needs_json);
    EXPECT_EQ(o.find("message")->as_string(), std::string("This looks like Twice, but the question could not be read "
                                                          "completely (") +
                                                  c.notes + "). Check the inputs and solve it from the form.");
    EXPECT_EQ(o.find("answer"), nullptr);
    EXPECT_EQ(member_names(o).back(), "message");
  }
}

// The name i is given twice: the later 1000.0 replaces the 5 but stays in first place. The doubt
// makes the reading incomplete, and the unknown key gives an empty name and kind.
TEST(AskSolveReading, InputValuesAsJson) {
  Reading r;
  r.key = "unknown_key";
  r.doubt.push_back("d");
  r.values = {{"i", InputValue::integer(5)},
              {"f", InputValue::number(2.5)},
              {"n", InputValue::number(std::numeric_limits<double>::infinity())},
              {"t", InputValue::text("7 kHz")},
              {"i", InputValue::number(1000.0)}};
  const Json o = solve_reading(model(), r, "reader", {});
  EXPECT_EQ(w(o.find("inputs")), R"({"i":1000.0,"f":2.5,"n":null,"t":"7 kHz"})");
  EXPECT_EQ(w(o.find("name")), "\"\"");
  EXPECT_EQ(w(o.find("kind")), "\"\"");
}

// The originals are overwritten after the copy is made, one by value and one by name, so any
// storage shared between the two lists would show in the copy.
TEST(AskReadings, CloneIsIndependent) {
  std::vector<GivenInput> in = {{"a", InputValue::json(json_parse("[1,2]").value)}, {"b", InputValue::text("t")}};
  std::vector<GivenInput> copy = clone_given_inputs(in);
  in[0].value = InputValue::integer(3);
  in[1].name = "changed";
  EXPECT_EQ(copy[0].name, "a");
  EXPECT_EQ(json_write(copy[0].value.as_json()), "[1,2]");
  EXPECT_EQ(copy[1].value.as_text(), "t");
}

}  // namespace
}  // namespace answer_object_test
}  // namespace qv::ask
