// Reading a question: the values read with their units, the Read and Not
// read forms built from the engine's answer object, and questions read
// against the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/search/question.h"
#include "services_support.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {
namespace services_question_test {
namespace {

// A text is split when it begins with a complete number, then white space, then something more.
// Otherwise the whole text becomes the value and the unit stays empty, so words such as "hann"
// pass through unharmed.
TEST(ServicesQuestion, ReadInputValueAndUnit) {
  // "10 kHz" splits into 10 and kHz, but "10kHz" has no gap and stays whole. "5e Hz" stays whole
  // because its exponent has no digits, while in "5 e" the e comes after the gap and is the unit.
  // "1.2.3 m" does split, so the leading part is checked loosely and need not be a valid number. A
  // no-break space counts as a gap.
  const struct {
    const char* json;
    const char* value;
    const char* unit;
  } cases[] = {
      {R"("10 kHz")", "10", "kHz"},
      {R"("-2.5e-3 V")", "-2.5e-3", "V"},
      {R"("1e3 Hz")", "1e3", "Hz"},
      {R"("5 e")", "5", "e"},
      {R"("  +.5\t m/s ")", "+.5", "m/s"},
      {R"("7\u00a0kHz")", "7", "kHz"},
      {R"("1.2.3 m")", "1.2.3", "m"},
      {R"("10kHz")", "10kHz", ""},
      {R"("10")", "10", ""},
      {R"("10   ")", "10", ""},
      {R"("abc")", "abc", ""},
      {R"("5e Hz")", "5e Hz", ""},
      {R"("5e+ Hz")", "5e+ Hz", ""},
      {R"(". Hz")", ". Hz", ""},
      {R"("- 5")", "- 5", ""},
      {R"("hann")", "hann", ""},
      {R"("")", "", ""},
      {"null", "", ""},
      {"true", "true", ""},
      {"false", "false", ""},
      {"7000", "7000", ""},
      {"1e-05", "1e-05", ""},
      {"[1, 2, 3]", "1, 2, 3", ""},
      {R"([1.5, "a b", null, true])", "1.5, a b, null, true", ""},
      {"[]", "", ""},
      {"[[1, 2], [3]]", "[[1,2],[3]]", ""},
      {R"([1, {"a": 2}])", R"([1,{"a":2}])", ""},
      {R"({"re": 1, "im": 2})", R"({"re":1,"im":2})", ""},
  };
  for (const auto& c : cases) {
    const qv::JsonParse j = qv::json_parse(c.json);
    ASSERT_TRUE(j.ok) << c.json;
    // Values that are not strings have no unit. A null becomes the empty text, and a list of plain
    // values is joined with commas, its strings unquoted. One nested list or object switches the
    // whole value to compact JSON: [1, {"a": 2}] gives [1,{"a":2}], not a joined list.
    EXPECT_EQ(read_input("x", j.value), (ReadInput{"x", c.value, c.unit})) << c.json;
  }
}

// Hits of a reading get the catalog's texts; the embedded catalog may not
// list these keys yet, so the tests compare keys and scores.
std::vector<std::string> keys_of(const std::vector<SearchHit>& hits) {
  // Order and repeats are kept, because the tests below check both.
  std::vector<std::string> keys;
  for (const SearchHit& h : hits) keys.push_back(h.key);
  return keys;
}

// Passed where no capability is chosen. A call records a failure but does not stop the test, so a
// score still has to be returned.
float no_score(std::string_view) {
  ADD_FAILURE() << "the score is asked only for a chosen capability";
  return 0.0f;
}

// The closest-rows search for the tests of the Read form. It finds nothing, so the alternatives
// they see come from the answer object.
std::vector<SearchHit> no_rows() { return {}; }

// A capability given as a text makes the reading a Read. The answer object here mixes usable
// members with ones of the wrong type, to show which are skipped and which take precedence.
TEST(ServicesQuestion, ReadForm) {
  const qv::Json ask = qv::json_parse(R"({
    "capability":"alias_frequency","name":"Alias (apparent) frequency after sampling",
    "inputs":{"ignored":"1"},
    "request":{"key":"alias_frequency","inputs":{"f":"7 kHz","fs":10000,"x":[1,2]},"target":"f_alias"},
    "outcome":"SOLVED","message":"Alias (apparent) frequency after sampling.","needs":["a",1,"b"],
    "answer":{"outcome":"SOLVED"},
    "alternatives":[{"capability":"nyquist_rate","name":"Nyquist rate"},{"capability":"alias_frequency"},
                    {"capability":"nyquist_rate"},{"name":"no capability"},{"capability":3},
                    {"capability":"c1"},{"capability":"c2"},{"capability":"c3"},{"capability":"c4"},
                    {"capability":"c5"},{"capability":"c6"}]})")
                          .value;
  std::string asked;
  const QuestionReading reading = reading_from_ask(
      ask,
      [&](std::string_view key) {
        // The key is copied into a string, since a view is good for no longer than the text it
        // refers to.
        asked = std::string(key);
        return 4.5f;
      },
      no_rows);
  const QuestionReading::Read* r = reading.read();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(asked, "alias_frequency");
  EXPECT_EQ(r->hit.key, "alias_frequency");
  EXPECT_EQ(r->hit.model_id, "signal_processing");
  // The score comes from the callback, not from the answer object. 4.5 has an exact float form, so
  // plain equality works.
  EXPECT_EQ(r->hit.score, 4.5f);
  // The request's inputs take precedence over the top-level ones, so "ignored" does not appear.
  // Each value goes through the splitting rule tested above: "7 kHz" gives 7 and kHz, the number
  // 10000 has no unit, and the list [1,2] becomes "1, 2".
  EXPECT_EQ(r->inputs, (std::vector<ReadInput>{{"f", "7", "kHz"}, {"fs", "10000", ""}, {"x", "1, 2", ""}}));
  EXPECT_EQ(r->target, "f_alias");
  // Each other capability once, the chosen one never, at most six.
  EXPECT_EQ(keys_of(r->alternatives), (std::vector<std::string>{"nyquist_rate", "c1", "c2", "c3", "c4", "c5"}));
  for (const SearchHit& h : r->alternatives) EXPECT_EQ(h.score, 0.0f);
  EXPECT_EQ(r->outcome, "SOLVED");
  EXPECT_EQ(r->message, "Alias (apparent) frequency after sampling.");
  // The number between the two texts is skipped without a fault.
  EXPECT_EQ(r->needs, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r->answered);
}

// Small answer objects that leave out or mistype one member at a time, with the capability present
// so that the result is still a Read.
TEST(ServicesQuestion, ReadFormEdges) {
  const struct {
    const char* label;
    const char* ask;
    std::vector<ReadInput> inputs;
    bool answered;
    bool has_target;
  } cases[] = {
      {"inputs of the answer object when the request has none",
       R"({"capability":"k","inputs":{"a":"1 m"},"request":{"inputs":[1]},"answer":null})", {{"a", "1", "m"}},
       false, false},
      {"ambiguous is never answered", R"({"capability":"k","outcome":"AMBIGUOUS","answer":{}})", {}, false, false},
      {"a target of another kind", R"({"capability":"k","request":{"target":null},"answer":{}})", {}, true, false},
      {"a text target", R"({"capability":"k","request":{"target":"y"}})", {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QuestionReading reading =
        reading_from_ask(qv::json_parse(c.ask).value, [](std::string_view) { return 0.0f; }, no_rows);
    const QuestionReading::Read* r = reading.read();
    ASSERT_NE(r, nullptr);
    // In the first row the request's inputs are a list and not an object, so the top-level inputs
    // are used and "1 m" is split into 1 and m.
    EXPECT_EQ(r->inputs, c.inputs);
    // Answered needs an answer object and an outcome other than AMBIGUOUS. A null or missing
    // answer gives false, an ambiguous outcome gives false despite its answer object, and the
    // third row is answered although it has no outcome at all.
    EXPECT_EQ(r->answered, c.answered);
    // A target is taken when it is a text. Null counts as no target, not as an empty one.
    EXPECT_EQ(r->target.has_value(), c.has_target);
    EXPECT_EQ(r->hit.name, "k");  // no name and no catalog entry: the key
  }
}

// Without a text as the capability the reading is a NotRead, which has two parts decided
// separately: the message to show and the rows to offer.
TEST(ServicesQuestion, NotReadForm) {
  // Seven rows, one more than is shown, so the limit of six must be applied by the reading itself
  // and not left to the search.
  const std::vector<SearchHit> closest = {
      {"signal_processing", "", "s1", "", "", 3.0f}, {"signal_processing", "", "s2", "", "", 2.0f},
      {"signal_processing", "", "s3", "", "", 1.0f}, {"signal_processing", "", "s4", "", "", 1.0f},
      {"signal_processing", "", "s5", "", "", 1.0f}, {"signal_processing", "", "s6", "", "", 1.0f},
      {"signal_processing", "", "s7", "", "", 1.0f}};
  int searches = 0;
  // Counts its calls, so the cases can tell a search that was skipped from one whose rows were not
  // used.
  auto search = [&] {
    ++searches;
    return closest;
  };
  // The engine's message is passed on for AMBIGUOUS and INVALID_INPUT when it is not empty; the
  // other cases get the fixed advice. The engine's alternatives are preferred, with repeats kept
  // and unusable entries skipped, as a, a, 1, b gives a, a, b. When there are none, the search
  // runs once.
  const struct {
    const char* label;
    const char* ask;
    const char* message;
    std::vector<std::string> keys;
    int searches;
  } cases[] = {
      {"ambiguous: the engine's message and its alternatives, kept as they come",
       R"({"capability":null,"outcome":"AMBIGUOUS","message":"Choose one.",
           "alternatives":[{"capability":"a"},{"capability":"a"},{"capability":1},{"capability":"b"}]})",
       "Choose one.", {"a", "a", "b"}, 0},
      {"ambiguous without alternatives: the closest rows",
       R"({"outcome":"AMBIGUOUS","message":"Choose one.","alternatives":[]})", "Choose one.",
       {"s1", "s2", "s3", "s4", "s5", "s6"}, 1},
      {"ambiguous with an empty message", R"({"outcome":"AMBIGUOUS","message":"","alternatives":[{"capability":"a"}]})",
       "No model reads this question. Try other words, use a worked example's wording, or search on the left.",
       {"a"}, 0},
      {"another outcome's message is not passed on",
       R"({"outcome":"OUT_OF_SCOPE","message":"No capability of this model reads this question.",
           "alternatives":[{"capability":"a"},{"capability":"b"},{"capability":"c"},{"capability":"d"},
                           {"capability":"e"},{"capability":"f"},{"capability":"g"}]})",
       "No model reads this question. Try other words, use a worked example's wording, or search on the left.",
       {"a", "b", "c", "d", "e", "f"}, 0},
      {"a question too long to read: the engine's message says why",
       R"({"outcome":"INVALID_INPUT","message":"The question is longer than 2000 characters."})",
       "The question is longer than 2000 characters.", {"s1", "s2", "s3", "s4", "s5", "s6"}, 1},
      {"too long, without a message", R"({"outcome":"INVALID_INPUT","message":""})",
       "No model reads this question. Try other words, use a worked example's wording, or search on the left.",
       {"s1", "s2", "s3", "s4", "s5", "s6"}, 1},
      {"no capability, no alternatives", R"({"outcome":"UNRECOGNIZED_FORMAT","message":"m"})",
       "No model reads this question. Try other words, use a worked example's wording, or search on the left.",
       {"s1", "s2", "s3", "s4", "s5", "s6"}, 1},
      {"not an object", "[]",
       "No model reads this question. Try other words, use a worked example's wording, or search on the left.",
       {"s1", "s2", "s3", "s4", "s5", "s6"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The counter is shared by the cases, so it starts again from zero for each.
    searches = 0;
    const QuestionReading reading = reading_from_ask(qv::json_parse(c.ask).value, no_score, search);
    const QuestionReading::NotRead* r = reading.not_read();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->message, c.message);
    EXPECT_EQ(keys_of(r->alternatives), c.keys);
    // Zero when the engine offered alternatives: the search is asked on demand and not in advance.
    EXPECT_EQ(searches, c.searches);
  }
}

// Questions longer than the reader takes are answered with the engine's
// reason, not with advice to try other words.
TEST(ServicesQuestion, QuestionsTooLongToReadSayWhy) {
  std::string words;  // 400 words in 1,600 characters
  // Each round adds four characters, so the text stays below the 2,000 character limit and can be
  // refused for another reason than its length in characters.
  for (int i = 0; i < 400; ++i) words += "Hz, ";
  std::string pasted;  // some 92 KB pasted into the ask box
  while (pasted.size() < 92000) pasted += "The sampled sine 0.5, 0.25, 0.125 at 48 kHz. ";
  // The first two rows sit on either side of the limit: 1,998 letters plus " a" make exactly 2,000
  // characters and pass, and one letter more makes 2,001 and is refused. The 400 words are within
  // that limit and get a different message, so there is more than one bound.
  const struct {
    const char* label;
    std::string question;
    const char* message;
  } cases[] = {
      {"2,000 characters are read", std::string(1998, 'x') + " a", nullptr},
      {"2,001 characters", std::string(1999, 'x') + " a", "The question is longer than 2000 characters."},
      {"400 words", words, "The question is too long to read."},
      {"92 KB", pasted, "The question is longer than 2000 characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QuestionReading reading = answer_question(c.question);
    // At the limit it does not matter whether a capability is found. If none is, the message must
    // be the general advice, which shows that the length was not the reason.
    if (c.message == nullptr) {
      if (reading.not_read() != nullptr) {
        EXPECT_EQ(reading.not_read()->message,
                  "No model reads this question. Try other words, use a worked example's wording, or search on the "
                  "left.");
      }
      continue;
    }
    ASSERT_NE(reading.not_read(), nullptr);
    EXPECT_EQ(reading.not_read()->message, c.message);
    // A refused question may still offer rows, and the limit of six holds for them too.
    EXPECT_LE(reading.not_read()->alternatives.size(), 6u);
  }
}

TEST(ServicesQuestion, BlankQuestion) {
  // The last text is made of a tab, a line feed, a no-break space and a line separator, so blank
  // covers Unicode spaces as well as ASCII ones. Such a question gets its own prompt and no rows.
  for (const char* blank : {"", "  ", "\t\n\u00a0\u2028"}) {
    const QuestionReading reading = answer_question(blank);
    ASSERT_NE(reading.not_read(), nullptr);
    EXPECT_EQ(reading.not_read()->message, "Type a question, e.g. one of the worked examples.");
    EXPECT_TRUE(reading.not_read()->alternatives.empty());
  }
}

// Goes the whole way through answer_question with the question of a worked example. The spaces
// around it must not keep it from being recognised.
TEST(ServicesQuestion, WorkedExampleQuestionIsReadAndAnswered) {
  const QuestionReading reading = answer_question("  A 7 kHz tone is sampled at 10 kHz. What is the alias frequency? ");
  const QuestionReading::Read* r = reading.read();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hit.key, "alias_frequency");
  // The sign alone is checked, so the exact score is free to change.
  EXPECT_GT(r->hit.score, 0.0f);
  EXPECT_EQ(r->outcome, "SOLVED");
  EXPECT_TRUE(r->answered);
  // The values come back in the units of the question: the sampling rate is 10 with kHz, not 10000
  // in Hz.
  EXPECT_EQ(r->inputs, (std::vector<ReadInput>{{"f", "7", "kHz"}, {"fs", "10", "kHz"}}));
  EXPECT_TRUE(r->needs.empty());
  // A question read completely by one capability offers no others.
  EXPECT_TRUE(r->alternatives.empty());
}

// Covers three outcomes on the registered model: no capability but matching rows, nothing at all,
// and a capability that still lacks values.
TEST(ServicesQuestion, QuestionsOfTheModel) {
  int searches = 0;
  // Wraps the real word search, with its limit of six, and counts the calls.
  auto closest = [&](std::string_view text) {
    ++searches;
    return search_capabilities(text, 6);
  };
  const qv::Model& model = sp::registered_model();

  // No capability matches the words, and none is offered: the fixed
  // message with the closest rows of a word search.
  const QuestionReading frag = answer_question_on(model, " frequenc ", closest);
  ASSERT_NE(frag.not_read(), nullptr);
  EXPECT_EQ(frag.not_read()->message,
            "No model reads this question. Try other words, use a worked example's wording, or search on the left.");
  // Exactly one search, made because the engine offered nothing.
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(frag.not_read()->alternatives.size(), 6u);
  // The search leaves its last query and limit in the memo. The question was " frequenc " and the
  // memo holds it without the spaces, so it is trimmed before it reaches the search.
  EXPECT_EQ(search_memo().entry(), std::make_pair(std::string("frequenc"), uint64_t{6}));

  // Neither the engine nor the word search knows these words. The result is a NotRead with an
  // empty list, which callers must be able to show.
  const QuestionReading nothing = answer_question("xyzzy plugh");
  ASSERT_NE(nothing.not_read(), nullptr);
  EXPECT_TRUE(nothing.not_read()->alternatives.empty());

  // A question read incompletely: the capability with what it still needs,
  // and each other capability once.
  const QuestionReading partial = answer_question("What is the frequency resolution?");
  const QuestionReading::Read* r = partial.read();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hit.key, "frequency_resolution");
  EXPECT_EQ(r->outcome, "NEEDS_INPUT");
  // A capability was found, so this is a Read, but being read does not imply being answered. The
  // needs list says what is still to be given.
  EXPECT_FALSE(r->answered);
  EXPECT_FALSE(r->needs.empty());
  EXPECT_FALSE(r->message.empty());
  // Each alternative is compared with the chosen key and with those before it, which proves them
  // distinct without naming them. An empty list would pass too.
  for (size_t i = 0; i < r->alternatives.size(); ++i) {
    EXPECT_NE(r->alternatives[i].key, r->hit.key);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(r->alternatives[i].key, r->alternatives[j].key);
  }
}

// Two capabilities document the same words; two others read one question
// completely and alike.
constexpr std::string_view kAmbiguousModel = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]}},
"procedures":[
  {"key":"cutoff_a","name":"Cutoff of A","primary":"fc",
   "inputs":[{"symbol":"x","meaning":"the value"}],
   "outputs":[{"symbol":"fc","meaning":"cutoff frequency","expr":{"s":"x"}}]},
  {"key":"cutoff_b","name":"Cutoff of B","primary":"fb",
   "inputs":[{"symbol":"x","meaning":"the value"}],
   "outputs":[{"symbol":"fb","meaning":"cutoff frequency","expr":{"s":"x"}}]},
  {"key":"twice","name":"Twice a number","primary":"y",
   "inputs":[{"symbol":"x","meaning":"the number"}],
   "outputs":[{"symbol":"y","meaning":"twice the number","expr":{"*":[{"n":2},{"s":"x"}]}}]},
  {"key":"half","name":"Half a number","primary":"y",
   "inputs":[{"symbol":"x","meaning":"the number"}],
   "outputs":[{"symbol":"y","meaning":"half the number","expr":{"*":[{"n":0.5},{"s":"x"}]}}]}
],
"forms":[
  {"q":"Double the number 4.","key":"twice","outcome":"SOLVED","inputs":{"x":4}},
  {"q":"Double the number 4.","key":"half","outcome":"SOLVED","inputs":{"x":4}},
  {"q":"Halve the number 8.","key":"half","outcome":"SOLVED","inputs":{"x":8},
   "checks":[{"q":"Halve the number 6.","inputs":{"x":6}}]}
]})DOC";

// An ambiguous outcome can arrive with or without a capability, and the form of the reading
// follows from that: a NotRead in the first case below, an unanswered Read in the second.
TEST(ServicesQuestion, AmbiguousQuestions) {
  const qv::Model model = services_test::load_test_model(kAmbiguousModel);
  // The engine names alternatives in these cases, so a word search would be wrong and is recorded
  // as a failure.
  auto no_search = [](std::string_view) {
    ADD_FAILURE() << "the engine's alternatives are shown";
    return std::vector<SearchHit>{};
  };

  // Without a capability: the engine's message and its alternatives.
  const QuestionReading documented = answer_question_on(model, "Double the number 4.", no_search);
  ASSERT_NE(documented.not_read(), nullptr);
  EXPECT_EQ(documented.not_read()->message,
            "This question matches documented questions of different capabilities, or reads its values "
            "differently: choose one.");
  // The model documents this one question under both twice and half. The result lists half first
  // although twice is declared first, so the order is not that of declaration.
  EXPECT_EQ(keys_of(documented.not_read()->alternatives), (std::vector<std::string>{"half", "twice"}));

  // With a capability: read, but not answered.
  const QuestionReading read = answer_question_on(model, "Take x = 3. What is the cutoff frequency?", no_search);
  const QuestionReading::Read* r = read.read();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hit.key, "cutoff_a");
  EXPECT_EQ(r->outcome, "AMBIGUOUS");
  // The user still has to choose, so the reading must not present a result as the answer even
  // though a capability is set.
  EXPECT_FALSE(r->answered);
  EXPECT_EQ(r->message, "This question can be read by several capabilities (cutoff_a, cutoff_b): choose one.");
  EXPECT_EQ(keys_of(r->alternatives), (std::vector<std::string>{"cutoff_b"}));
  // The question says 3 and the input reads "3.0", so an input text is not bound to be the
  // characters that were typed.
  EXPECT_EQ(r->inputs, (std::vector<ReadInput>{{"x", "3.0", ""}}));

  // These words are listed under half alone, so the same model gives a plain answer when no other
  // capability claims the question.
  const QuestionReading solved = answer_question_on(model, "Halve the number 6.", no_search);
  ASSERT_NE(solved.read(), nullptr);
  EXPECT_TRUE(solved.read()->answered);
  EXPECT_EQ(solved.read()->outcome, "SOLVED");
}

// The same question is solved in WorkedExampleQuestionIsReadAndAnswered, so the NotRead here is
// due to the thread. With SIZE_MAX as the last argument the reader thread cannot start, and this
// is reported as an ordinary reading with its own message, not as an exception the caller has to
// catch.
TEST(ServicesQuestion, ReaderThreadThatCannotStart) {
  const QuestionReading reading =
      answer_question_on(sp::registered_model(), "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?",
                         [](std::string_view) { return std::vector<SearchHit>{}; }, SIZE_MAX);
  ASSERT_NE(reading.not_read(), nullptr);
  EXPECT_EQ(reading.not_read()->message, kQuestionThreadMessage);
  EXPECT_TRUE(reading.not_read()->alternatives.empty());
}

}  // namespace
}  // namespace services_question_test
}  // namespace desktop
