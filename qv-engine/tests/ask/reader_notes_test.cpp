// The notes a procedure reading leaves when it sees something it does not
// read: about the asked quantity (an acronym of another capability, a
// sibling the question does not rule out, an asked word that names an input
// or that the capability does not know, an "of" phrase it does not name) and
// about the placement of values (lists the words do not tell apart, a
// number whose words describe a result, an optional input the question
// mentions). Each note makes the reading incomplete, so it decides what the
// user is told; each case has a twin question without the note.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/index.h"
#include "support/model_document.h"

namespace qv::ask {
namespace reader_notes_test {
namespace {

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]}},
"procedures":[
  {"key":"alias_frequency","name":"Alias frequency","topic":"sampling","primary":"f_alias",
   "inputs":[{"symbol":"f","kind":"frequency","meaning":"frequency of the sampled sinusoid","type":"number"},
             {"symbol":"fs","kind":"frequency","meaning":"sampling rate"}],
   "outputs":[{"symbol":"f_alias","kind":"frequency","meaning":"apparent frequency","expr":{"s":"f"}}]},
  {"key":"snr_gain","name":"Gain from SNR","primary":"g",
   "inputs":[{"symbol":"snr_db","meaning":"signal-to-noise ratio in dB"}],
   "outputs":[{"symbol":"g","meaning":"power gain","expr":{"s":"snr_db"}}]},
  {"key":"high_edge","name":"High band edge","primary":"fe",
   "inputs":[{"symbol":"fc","kind":"frequency","meaning":"centre frequency"},
             {"symbol":"bw","kind":"frequency","meaning":"bandwidth"}],
   "outputs":[{"symbol":"fe","kind":"frequency","meaning":"band edge frequency","expr":{"s":"fc"}}]},
  {"key":"low_edge","name":"Low band edge","primary":"fe",
   "inputs":[{"symbol":"fc","kind":"frequency","meaning":"centre frequency"},
             {"symbol":"bw","kind":"frequency","meaning":"bandwidth"}],
   "outputs":[{"symbol":"fe","kind":"frequency","meaning":"band edge frequency","expr":{"s":"fc"}}]},
  {"key":"stage","name":"Stage level","primary":"y",
   "inputs":[{"symbol":"x","meaning":"input level"},
             {"symbol":"k","type":"integer","meaning":"number of repeats","required":false}],
   "outputs":[{"symbol":"y","meaning":"output level after the stage","expr":{"s":"x"}}]},
  {"key":"listy","name":"Convolution","primary":"y",
   "inputs":[{"symbol":"x","type":"vector","meaning":"input samples"},
             {"symbol":"h","type":"vector","meaning":"impulse response"}],
   "outputs":[{"symbol":"y","meaning":"output samples"}]}
]})DOC";

const Model& model() {
  static const Model m = test_support::load_test_model(kDocument);
  return m;
}

Reading read(const char* key, const char* question) {
  const Procedure* p = model().find_procedure(key);
  EXPECT_NE(p, nullptr) << key;
  if (p == nullptr) return Reading{};
  const std::vector<QuestionToken> t = tokenize_question(question);
  return read_procedure_question(*question_index(model()), model(), *p, t);
}

std::string values_json(const Reading& r) {
  Json o = Json::object();
  for (const GivenInput& g : r.values) o.set(g.name, input_to_json(g.value));
  return json_write(o);
}

std::string doubts(const Reading& r) {
  std::string out;
  for (const std::string& d : r.doubt) out += "\n  " + d;
  return out;
}

TEST(AskReaderNotes, EachNoteAndItsTwin) {
  struct Case {
    const char* key;
    const char* with_note;  // a question that gets the note
    const char* without;    // its twin, which does not
    const char* note;
  };
  const Case cases[] = {
      // An acronym anywhere in the question that the index knows from
      // another capability.
      {"alias_frequency", "The SNR is high. What is the apparent frequency?", "What is the apparent frequency?",
       "the question asks about 'snr', which this capability does not mention"},
      // Two procedures with the same inputs whose names differ by one word.
      {"high_edge", "What is the band edge frequency for fc = 10 kHz and bw = 2 kHz?",
       "What is the high band edge frequency for fc = 10 kHz and bw = 2 kHz?",
       "the question does not say 'high', which tells this capability from Low band edge"},
      {"low_edge", "What is the band edge frequency for fc = 10 kHz and bw = 2 kHz?",
       "What is the low band edge frequency for fc = 10 kHz and bw = 2 kHz?",
       "the question does not say 'low', which tells this capability from High band edge"},
      // The asked words share more with an input than with the target.
      {"alias_frequency", "What is the sinusoid frequency?", "What is the apparent frequency?",
       "the asked quantity is the input f"},
      // An asked word that nothing of the capability uses.
      {"alias_frequency", "What is the folded frequency?", "What is the apparent frequency?",
       "the asked 'folded' is not a word of this capability"},
      // An "of" word that the capability does not name.
      {"alias_frequency", "What is the apparent frequency of the echo?",
       "What is the apparent frequency of the sinusoid?",
       "the question asks about a result of 'echo', which this capability does not name"},
      // Two lists whose words give both the same evidence for one input.
      {"listy", "Convolve the samples [1, 2] and the samples [3, 4].",
       "Convolve the samples [1, 2] and the impulse response [3, 4].",
       "which list is which is not clear from the words before them"},
      // The words before a placed number describe the result.
      {"stage", "The output level after the stage is 5.", "The input level is 5.",
       "the words before 5 describe a result, not x"},
      // An optional input whose rare meaning word the question uses.
      {"stage", "The input level is 2. Repeat it.", "The input level is 2.",
       "the question mentions 'repeat' of the optional input k, which is not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const Reading noted = read(c.key, c.with_note);
    EXPECT_NE(std::find(noted.doubt.begin(), noted.doubt.end(), c.note), noted.doubt.end())
        << c.with_note << doubts(noted);
    EXPECT_FALSE(noted.complete());
    const Reading twin = read(c.key, c.without);
    EXPECT_EQ(std::find(twin.doubt.begin(), twin.doubt.end(), c.note), twin.doubt.end())
        << c.without << doubts(twin);
  }
}

// A value whose note doubts it is not kept: two lists named alike, a number
// whose name is a result's; a list whose words name its input is.
TEST(AskReaderNotes, NotedValuesAreNotKept) {
  const struct {
    const char* key;
    const char* question;
    const char* values;
  } cases[] = {
      {"listy", "Convolve the samples [1, 2] and the samples [3, 4].", "{}"},
      {"listy", "Convolve the impulse response [3, 4] and the samples [1, 2].", R"({"x":[1,2],"h":[3,4]})"},
      {"stage", "The output level after the stage is 5.", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(values_json(read(c.key, c.question)), c.values);
  }
}

// A question that names neither sibling reads both as incomplete, so the
// entry cannot solve either silently; naming one of them makes that reading
// complete and solvable.
TEST(AskReaderNotes, SiblingWordDecidesTheEntry) {
  const Json vague = ask_question(model(), "Take fc = 10 kHz and bw = 2 kHz. What is the band edge frequency?");
  EXPECT_EQ(vague.find("outcome")->as_string(), "NEEDS_INPUT") << json_write(vague);
  const Json named = ask_question(model(), "Take fc = 10 kHz and bw = 2 kHz. What is the low band edge frequency?");
  EXPECT_EQ(named.find("outcome")->as_string(), "SOLVED") << json_write(named);
  EXPECT_EQ(named.find("capability")->as_string(), "low_edge");
}

}  // namespace
}  // namespace reader_notes_test
}  // namespace qv::ask
