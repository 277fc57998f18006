// The choice among readings: close competitors, the formula filter, meaning
// words and the trace line; and the whole entry on a small model with
// documented questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "support/model_document.h"

namespace qv::ask {
namespace choice_test {
namespace {

// Checks how one reading is chosen among several and what the caller is told when no single one
// stands out. The early and late tests take the steps one at a time: close rivals, the formula
// filter, the score cut-off and the final choice. Those in between send whole questions through
// ask_question, where a question matching a documented form is answered with the reading "form"
// and others are read by scored candidates with the reading "reader". The shared model is made of
// near twins and conflicting forms so that ties really occur.
constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]}},
"procedures":[
  {"key":"cutoff_a","name":"Cutoff of A","primary":"fc",
   "inputs":[{"symbol":"x","meaning":"the value"}],
   "outputs":[{"symbol":"fc","meaning":"cutoff frequency","expr":{"s":"x"}}]},
  {"key":"cutoff_b","name":"Cutoff of B","primary":"fb",
   "inputs":[{"symbol":"x","meaning":"the value"}],
   "outputs":[{"symbol":"fb","meaning":"cutoff frequency","expr":{"s":"x"}}]},
  {"key":"gain_c","name":"Gain of C","primary":"g",
   "inputs":[{"symbol":"x","meaning":"the value"}],
   "outputs":[{"symbol":"g","meaning":"voltage gain","expr":{"s":"x"}}]},
  {"key":"twice","name":"Twice a number","primary":"y",
   "inputs":[{"symbol":"x","meaning":"the number"}],
   "outputs":[{"symbol":"y","meaning":"twice the number","expr":{"*":[{"n":2},{"s":"x"}]}}]},
  {"key":"half","name":"Half a number","primary":"y",
   "inputs":[{"symbol":"x","meaning":"the number"}],
   "outputs":[{"symbol":"y","meaning":"half the number","expr":{"*":[{"n":0.5},{"s":"x"}]}}]}
],
"forms":[
  {"q":"Double the number 4.","key":"twice","outcome":"SOLVED","inputs":{"x":4},
   "checks":[{"q":"Double the number 5.","inputs":{"x":5}}]},
  {"q":"Double the number 4.","key":"half","outcome":"SOLVED","inputs":{"x":4}},
  {"q":"Double the number.","outcome":"NEEDS_INPUT"},
  {"q":"Halve the number 8.","key":"half","outcome":"SOLVED","inputs":{"x":8},
   "checks":[{"q":"Halve the number 6.","inputs":{"x":6}}]},
  {"q":"Halve the number 8.","key":"half","outcome":"SOLVED","inputs":{"x":8.5}},
  {"q":"Triple the number 3.","key":"twice","outcome":"SOLVED","inputs":{"x":3},
   "checks":[{"q":"Triple the number 2.","inputs":{"x":2}}]},
  {"q":"Triple the number 0.","outcome":"INVALID_INPUT"}
]})DOC";

// Built on first use and shared as const. Tests that install a native function or need other forms
// load a model of their own, so this one stays as the document describes it.
const Model& model() {
  static const Model m = test_support::load_test_model(kDocument);
  return m;
}

// Builds a reading with no needs, doubts or unplaced values, which therefore counts as complete.
// The target stays unset, not empty, unless one is given, and the rival rules treat that as having
// no target in common.
Reading reading(const char* key, float score, const char* target = nullptr) {
  Reading r;
  r.key = key;
  r.score = score;
  if (target != nullptr) r.target = target;
  return r;
}

TEST(AskChoice, CloseCompetitors) {
  const struct {
    const char* name;
    Reading best;
    Reading other;
    bool rival;
  } cases[] = {
      {"within 1.2 whatever the target", reading("a", 10.0f), reading("b", 8.4f), true},
      {"same target within 2", reading("a", 10.0f, "y"), reading("b", 6.0f, "y"), true},
      {"same target beyond 2", reading("a", 10.0f, "y"), reading("b", 4.9f, "y"), false},
      {"no target beyond 1.2", reading("a", 10.0f, "y"), reading("b", 6.0f), false},
      {"same head words within 2", reading("cutoff_a", 10.0f, "fc"), reading("cutoff_b", 6.0f, "fb"), true},
      {"different head words", reading("cutoff_a", 10.0f, "fc"), reading("gain_c", 6.0f, "g"), false},
      {"target of no output", reading("cutoff_a", 10.0f, "fc"), reading("cutoff_b", 6.0f, "zz"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With one other reading in the list, the number of indexes returned is simply 0 or 1, which
    // is what the rival flag is checked against.
    const std::vector<Reading> rest = {c.other};
    const std::vector<size_t> got = close_competitors(c.best, rest, model());
    EXPECT_EQ(got.size(), c.rival ? 1u : 0u);
  }
}

// The survivors keep the order of the readings, r2 before r1, although the relations are listed
// the other way round. With no matching key the list becomes empty; it does not fall back to what
// it held before.
TEST(AskChoice, KeepFormulaReadingsKeepsOrder) {
  // A bare model is enough, because the filter compares reading keys with relation keys; the
  // shared model has no relations at all.
  Model m;
  m.relations.resize(2);
  m.relations[0].key = "r1";
  m.relations[1].key = "r2";
  std::vector<Reading> rs = {reading("p", 1), reading("r2", 2), reading("q", 3), reading("r1", 4)};
  keep_formula_readings(rs, m.relations);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].key, "r2");
  EXPECT_EQ(rs[1].key, "r1");
  std::vector<Reading> none = {reading("p", 1)};
  keep_formula_readings(none, m.relations);
  EXPECT_TRUE(none.empty());
}

// Whole words are matched, in any letter case, so knot and nothing do not count as not. An
// apostrophe is dropped, which turns don't into dont, and a hyphen separates words, so
// counter-clockwise yields clockwise. When several words qualify the first in the text wins:
// clockwise comes before not in the fourth case.
TEST(AskChoice, MeaningWords) {
  const struct {
    const char* text;
    const char* word;  // "" for none
  } cases[] = {{"do not round", "not"},         {"don't round", "dont"},  {"turn counter-clockwise", "clockwise"},
               {"anti-clockwise and not", "clockwise"}, {"knot nothing", ""}, {"NEGLECTING friction", "neglecting"}};
  for (const auto& c : cases) {
    const auto t = tokenize_question(c.text);
    EXPECT_EQ(first_meaning_word(t).value_or(""), c.word) << c.text;
  }
}

// The key is padded to 40 columns, here 15 characters and 25 spaces, and a longer one is written
// in full. The score has three decimals and is padded to seven characters, so 12.5 gains a leading
// space while 1234.5678 becomes 1234.568 and runs past the field. Quotes and line breaks inside
// texts are escaped, which keeps each reading on one line.
TEST(AskChoice, TraceLine) {
  Reading r = reading("alias_frequency", 12.5f, "f_alias");
  r.needs = {"fs"};
  r.doubt = {"say \"x\"\n"};
  r.unread = 2;
  EXPECT_EQ(trace_line(r), std::string("alias_frequency") + std::string(25, ' ') +
                               " score  12.500 complete false needs [\"fs\"] unread 2 doubt [\"say \\\"x\\\"\\n\"] "
                               "target Some(\"f_alias\")\n");
  Reading c = reading(std::string(45, 'k').c_str(), 1234.5678f);
  EXPECT_EQ(trace_line(c), std::string(45, 'k') + " score 1234.568 complete true needs [] unread 0 doubt [] target None\n");
}

// Strings come back bare and other values as JSON text, so the tables can hold plain words. A JSON
// null and the string "null" look the same here, but a missing member is told apart as <absent>.
std::string member(const Json& o, const char* name) {
  const Json* j = o.find(name);
  if (j == nullptr) return "<absent>";
  return j->is_string() ? j->as_string() : json_write(*j);
}

// Halve 6 and Triple 2 occur only as checks inside a form, yet they are answered like the form's
// own question. Halve 8 is documented with x as 8 and as 8.5, so even a single capability can be
// ambiguous, and it is then offered as the one alternative. For Double 4, half is listed before
// twice although the document names twice first.
TEST(AskEntry, DocumentedPass) {
  const struct {
    const char* question;
    const char* outcome;
    const char* capability;
    const char* inputs;
    const char* alternatives;
  } cases[] = {
      // Two capabilities document the same words.
      {"Double the number 4.", "AMBIGUOUS", "null", "{}",
       R"([{"capability":"half","name":"Half a number"},{"capability":"twice","name":"Twice a number"}])"},
      // One capability reads its values two ways.
      {"Halve the number 8.", "AMBIGUOUS", "null", "{}", R"([{"capability":"half","name":"Half a number"}])"},
      {"Halve the number 6.", "SOLVED", "half", R"({"x":6})", "<absent>"},
      {"Double the number.", "NEEDS_INPUT", "null", "{}", "<absent>"},
      {"Triple the number 2.", "SOLVED", "twice", R"({"x":2})", "<absent>"},
      // The documented not-answered question is also read by one capability,
      // which would solve it: the documented outcome is answered.
      {"Triple the number 0.", "INVALID_INPUT", "null", "{}", "<absent>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask_question(model(), c.question);
    EXPECT_EQ(member(a, "outcome"), c.outcome) << member(a, "message");
    EXPECT_EQ(member(a, "capability"), c.capability);
    EXPECT_EQ(member(a, "inputs"), c.inputs);
    EXPECT_EQ(member(a, "alternatives"), c.alternatives);
    // Holds for ambiguous and unanswered questions too, since the forms decided those as well.
    EXPECT_EQ(member(a, "reading"), "form");
  }
  EXPECT_EQ(member(ask_question(model(), "Double the number."), "message"),
            "This documented question is not answered by the package: see the capability's guide for what it "
            "computes.");
  EXPECT_EQ(member(ask_question(model(), "Double the number 4."), "message"),
            "This question matches documented questions of different capabilities, or reads its values "
            "differently: choose one.");
}

// Neither cutoff question is close to a documented form, so the candidates are read and scored.
// The leading capability is named in the object itself, which is why the alternatives list
// cutoff_b alone.
TEST(AskEntry, CandidatePass) {
  // Both procedures read "x = 3" completely and score alike: ambiguous,
  // with the better key first and no answer.
  const Json a = ask_question(model(), "Take x = 3. What is the cutoff frequency?");
  EXPECT_EQ(member(a, "outcome"), "AMBIGUOUS");
  EXPECT_EQ(member(a, "message"), "This question can be read by several capabilities (cutoff_a, cutoff_b): choose one.");
  EXPECT_EQ(member(a, "answer"), "<absent>");
  EXPECT_EQ(member(a, "alternatives"), R"([{"capability":"cutoff_b","name":"Cutoff of B"}])");
  EXPECT_EQ(member(a, "reading"), "reader");
  // One complete reading that clearly wins is solved.
  const Json g = ask_question(model(), "Take x = 3. What is the voltage gain?");
  EXPECT_EQ(member(g, "outcome"), "SOLVED") << member(g, "message");
  EXPECT_EQ(member(g, "capability"), "gain_c");
  EXPECT_EQ(member(g, "message"), "Gain of C.");
  // Words that no capability knows.
  EXPECT_EQ(member(ask_question(model(), "zebra quokka"), "outcome"), "UNRECOGNIZED_FORMAT");
}

// A question that two capabilities read alike is answered AMBIGUOUS before
// anything is computed; a question one capability reads clearly is solved
// once.
TEST(AskEntry, AmbiguityIsDecidedBeforeSolving) {
  // Works on a copy of the document text and marks three procedures as native, so that a
  // computation can be counted. The searched keys must be spelled exactly as in the document: a
  // failed find would make replace throw std::out_of_range.
  std::string document = kDocument;
  for (const char* key : {"\"key\":\"cutoff_a\",", "\"key\":\"cutoff_b\",", "\"key\":\"gain_c\","})
    document.replace(document.find(key), std::string(key).size(), std::string(key) + "\"native\":true,");
  Model m = test_support::load_test_model(document);
  int calls = 0;
  // Counts the calls and reports success with no outputs; the number of calls is what this test is
  // after, not the values.
  m.native = [&calls](NativeResult& r, std::string_view, const NativeInputs&) {
    ++calls;
    r = NativeResult::done({}, 0.0);
  };
  const Json a = ask_question(m, "Take x = 3. What is the cutoff frequency?");
  EXPECT_EQ(member(a, "outcome"), "AMBIGUOUS");
  EXPECT_EQ(member(a, "message"), "This question can be read by several capabilities (cutoff_a, cutoff_b): choose one.");
  // The whole object is compared, which also shows that no answer member is written and that the
  // alternatives come before the outcome and the message.
  EXPECT_EQ(json_write(a),
            R"({"capability":"cutoff_a","name":"Cutoff of A","kind":"procedure","inputs":{"x":3.0},"target":"fc",)"
            R"("request":{"key":"cutoff_a","inputs":{"x":3.0},"target":null},"reading":"reader",)"
            R"("alternatives":[{"capability":"cutoff_b","name":"Cutoff of B"}],"outcome":"AMBIGUOUS",)"
            R"("message":"This question can be read by several capabilities (cutoff_a, cutoff_b): choose one."})");
  // Both readings are complete and could have been computed, so a zero here shows that the tie was
  // settled from scores and targets alone.
  EXPECT_EQ(calls, 0);
  (void)ask_question(m, "Take x = 3. What is the voltage gain?");
  // The count goes from 0 to 1: one reading wins, and it is computed once, not once for choosing
  // and again for answering.
  EXPECT_EQ(calls, 1);
}

// A question documented as not answered that one capability's documented
// question also reads is answered through that capability only when the
// capability gives the documented outcome; otherwise the documented outcome
// is answered, never the capability's SOLVED.
TEST(AskEntry, NotAnsweredDocumentedQuestionKeepsItsOutcome) {
  // The only procedure takes an integer n of at least 1, and the forms document one solved pattern
  // and two questions that are not answered. All of them differ just in the number, so the solved
  // pattern also reads the other two.
  Model m = test_support::load_test_model(R"DOC({"relations":[],"kinds":{},
"procedures":[
  {"key":"count_up","name":"Next count","primary":"m","native":true,
   "inputs":[{"symbol":"n","meaning":"the count","type":"integer","min":1}],
   "outputs":[{"symbol":"m","meaning":"next count"}]}
],
"forms":[
  {"q":"Count up from 3 apples.","key":"count_up","outcome":"SOLVED","inputs":{"n":3},
   "checks":[{"q":"Count up from 4 apples.","inputs":{"n":4}}]},
  {"q":"Count up from 0 apples.","outcome":"INVALID_INPUT"},
  {"q":"Count up from 7 apples.","outcome":"NEEDS_INPUT"}
]})DOC");
  // Succeeds for any input that reaches it, so an INVALID_INPUT from this capability can only come
  // from the check of n against its minimum.
  m.native = [](NativeResult& r, std::string_view, const NativeInputs&) {
    r = NativeResult::done({NativeOutput{"m", Json::number_i64(1)}}, 0.0);
  };
  // Counting from 5 is in no form but fits the pattern of 3 and 4, so it is solved. For 0 the
  // minimum refuses the value, which agrees with the documented INVALID_INPUT, and the capability
  // is named. For 7 the capability would give SOLVED against the documented NEEDS_INPUT, so its
  // result is dropped and the capability is null.
  const struct {
    const char* question;
    const char* outcome;
    const char* capability;
    const char* message;
  } cases[] = {
      {"Count up from 5 apples.", "SOLVED", "count_up", "Next count."},
      // The capability gives the documented outcome, with its own message.
      {"Count up from 0 apples.", "INVALID_INPUT", "count_up", "n: must be at least 1, got 0."},
      // The capability would solve it: the document's outcome stands.
      {"Count up from 7 apples.", "NEEDS_INPUT", "null",
       "This documented question is not answered by the package: see the capability's guide for what it "
       "computes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask_question(m, c.question);
    EXPECT_EQ(member(a, "outcome"), c.outcome);
    EXPECT_EQ(member(a, "capability"), c.capability);
    EXPECT_EQ(member(a, "message"), c.message);
    EXPECT_EQ(member(a, "reading"), "form");
  }
}

// A documented question that is not answered gives its own code; a text in
// its place that is no code gives UNRECOGNIZED_FORMAT, never the text.
TEST(AskEntry, DocumentedOutcomeIsACode) {
  // The three forms cover an outcome text that is no code, a real code and no outcome at all. The
  // first and the last must end the same way, so a missing outcome is handled like an unknown one.
  const Model m = test_support::load_test_model(R"DOC({"relations":[],"kinds":{},
"procedures":[
  {"key":"twice","name":"Twice a number","primary":"y",
   "inputs":[{"symbol":"x","meaning":"the number"}],
   "outputs":[{"symbol":"y","meaning":"twice the number","expr":{"*":[{"n":2},{"s":"x"}]}}]}
],
"forms":[
  {"q":"Quadruple the number seven.","outcome":"MAYBE"},
  {"q":"Quintuple the number seven.","outcome":"OUT_OF_SCOPE"},
  {"q":"Sextuple the number seven."}
]})DOC");
  EXPECT_EQ(member(ask_question(m, "Quadruple the number seven."), "outcome"), "UNRECOGNIZED_FORMAT");
  EXPECT_EQ(member(ask_question(m, "Quintuple the number seven."), "outcome"), "OUT_OF_SCOPE");
  EXPECT_EQ(member(ask_question(m, "Sextuple the number seven."), "outcome"), "UNRECOGNIZED_FORMAT");
}

}  // namespace
}  // namespace choice_test
}  // namespace qv::ask

namespace qv::ask {
namespace choice_test {
namespace {

// The size is taken before each element is added, so the capabilities are numbered 0, 1, 2 in the
// order given. Scores have to be passed from highest to lowest, because the first is taken as the
// best.
std::vector<ScoredCapability> scored_list(std::initializer_list<float> scores) {
  std::vector<ScoredCapability> out;
  for (float s : scores) out.push_back(ScoredCapability{out.size(), s});
  return out;
}

// A candidate is read while its score is at least 0.3 times the best, the
// product taken in f32: 0.3f x 10 rounds to exactly 3, so 3.0 is read (with
// 0.3f widened to double first the threshold would be 3.0000001 and 3.0
// would be lost).
TEST(AskChoice, CandidatesReadDownToThreeTenthsOfTheBest) {
  // The third row stops at the first 2.9, below the threshold of 3, after two candidates. In the
  // fourth all fourteen scores equal the best and pass the threshold, so the limit of 12 is what
  // ends it. An empty list has no best score and must give 0.
  const struct {
    const char* name;
    std::vector<ScoredCapability> scored;
    size_t read;
  } cases[] = {
      {"3.0 against 10 is read", scored_list({10.0f, 3.0f}), 2},
      {"2.9 against 10 is not", scored_list({10.0f, 2.9f}), 1},
      {"the first below ends the pass", scored_list({10.0f, 5.0f, 2.9f, 2.9f}), 2},
      {"at most 12", scored_list({4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}), 12},
      {"none", {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(candidates_to_read(c.scored), c.read) << c.name;
}

// Gives a value for x, the one input that each procedure of the shared model asks for, so choosing
// this reading leads to a real solution.
Reading complete_reading(const char* key, float score, double x) {
  Reading r;
  r.key = key;
  r.score = score;
  r.values.push_back(GivenInput{"x", InputValue::number(x)});
  return r;
}

// Names x as missing, which is enough to make the reading incomplete and to put "it needs: x" into
// the message.
Reading incomplete_reading(const char* key, float score) {
  Reading r;
  r.key = key;
  r.score = score;
  r.needs.push_back("x");
  return r;
}

// The final choice over readings already ordered by score.
TEST(AskChoice, FinalChoiceAmongOrderedReadings) {
  const struct {
    const char* name;
    // The readings have to be listed from the highest score down, since choose_reading is given
    // them already sorted.
    std::vector<Reading> readings;
    const char* outcome;
    const char* capability;
    const char* message;
    const char* alternatives;
    // Whether the object carries an answer member; in these cases that goes together with SOLVED.
    bool answer;
  } cases[] = {
      {"an incomplete reading that outscores the best complete one 1.5 times",
       {incomplete_reading("half", 15.0f), complete_reading("twice", 10.0f, 3)}, "AMBIGUOUS", "half",
       "This could be Half a number or Twice a number: choose one.",
       R"([{"capability":"twice","name":"Twice a number"}])", false},
      {"a complete reading just within the factor is solved",
       {incomplete_reading("half", 15.0f), complete_reading("twice", 10.1f, 3)}, "SOLVED", "twice",
       "Twice a number.", "<absent>", true},
      {"the best reading's own capability complete is solved",
       {incomplete_reading("twice", 40.0f), complete_reading("twice", 10.0f, 3)}, "SOLVED", "twice",
       "Twice a number.", "<absent>", true},
      {"no complete reading: the best one needs input, four other keys offered",
       {incomplete_reading("half", 9.0f), incomplete_reading("half", 8.0f), incomplete_reading("twice", 7.0f),
        incomplete_reading("gain_c", 6.0f), incomplete_reading("twice", 5.0f), incomplete_reading("cutoff_a", 4.0f),
        incomplete_reading("cutoff_b", 3.0f)},
       "NEEDS_INPUT", "half",
       "This looks like Half a number, but the question could not be read completely (it needs: x). Check the "
       "inputs and solve it from the form.",
       R"([{"capability":"twice","name":"Twice a number"},{"capability":"gain_c","name":"Gain of C"},)"
       R"({"capability":"twice","name":"Twice a number"},{"capability":"cutoff_a","name":"Cutoff of A"}])",
       false},
      {"complete rivals within 1.2",
       {complete_reading("twice", 10.0f, 3), complete_reading("gain_c", 8.4f, 3)}, "AMBIGUOUS", "twice",
       "This question can be read by several capabilities (twice, gain_c): choose one.",
       R"([{"capability":"gain_c","name":"Gain of C"}])", false},
      {"nothing read", {}, "OUT_OF_SCOPE", "null",
       "No capability of this model reads this question. Search the capabilities, or use a documented example.",
       "<absent>", false},
  };
  // The factor of 1.5 includes its edge: 15 against 10 is exactly 1.5 times and ambiguous, while
  // against 10.1 it would have to reach 15.15, so the complete reading is solved. An incomplete
  // reading of the same capability does not block it, even at 40 to 10. In the list of seven, the
  // second half is skipped as the chosen key, the repeated twice is kept, and the cut after four
  // leaves out cutoff_b.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json a = choose_reading(model(), c.readings);
    EXPECT_EQ(member(a, "outcome"), c.outcome);
    EXPECT_EQ(member(a, "capability"), c.capability);
    EXPECT_EQ(member(a, "message"), c.message);
    EXPECT_EQ(member(a, "alternatives"), c.alternatives);
    EXPECT_EQ(a.find("answer") != nullptr, c.answer);
    // For an ambiguous result the message has to close the object, after the alternatives it asks
    // the user to choose from.
    if (std::string_view(c.outcome) == "AMBIGUOUS") {
      EXPECT_EQ(a.members().back().first, "message");
    }
  }
}

}  // namespace
}  // namespace choice_test
}  // namespace qv::ask
