// Reading a question against one procedure of a small model written here:
// symbol assignments, value lists, free numbers, choices, the collection of
// values, and the asked output.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/index.h"
#include "support/model_document.h"

namespace qv::ask {
namespace procedure_reader_test {
namespace {

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]},
  "length":{"unit":"m","dim":["0","1"]},
  "voltage":{"unit":"V","dim":["1","2","-3","-1"]},
  "impedance":{"unit":"ohm","dim":["1","2","-3","-2"]}},
"procedures":[
  {"key":"alias_frequency","name":"Alias frequency","primary":"f_alias",
   "inputs":[{"symbol":"f","kind":"frequency","meaning":"frequency of the sampled sinusoid","type":"number"},
             {"symbol":"fs","kind":"frequency","meaning":"sampling rate"}],
   "outputs":[{"symbol":"f_alias","kind":"frequency","meaning":"apparent frequency","expr":{"s":"f"}}]},
  {"key":"mod","name":"Modulation power","primary":"y",
   "inputs":[{"symbol":"m","meaning":"modulation index"},
             {"symbol":"p","meaning":"duty cycle in percent","required":false},
             {"symbol":"n","type":"integer","meaning":"number of stages","required":false},
             {"symbol":"btype","type":"choice","choices":["lowpass","highpass"],"meaning":"band","required":false},
             {"symbol":"window","type":"choice","choices":["hann","hamming"],"meaning":"taper","required":false}],
   "outputs":[{"symbol":"y","meaning":"total power","expr":{"s":"m"}}]},
  {"key":"listy","name":"Convolution of lists","primary":"y",
   "inputs":[{"symbol":"x","type":"vector","meaning":"input samples"},
             {"symbol":"h","type":"vector","meaning":"impulse response"}],
   "outputs":[{"symbol":"y","meaning":"output samples"}]},
  {"key":"bin","name":"One bin of a transform","primary":"mag",
   "inputs":[{"symbol":"x","type":"vector","meaning":"samples x[0..N-1]"},
             {"symbol":"k","type":"integer","meaning":"bin index"}],
   "outputs":[{"symbol":"mag","meaning":"|X[k]|"}]},
  {"key":"mat_first","name":"Matrix gains","primary":"z",
   "inputs":[{"symbol":"v","type":"vector","meaning":"samples"},
             {"symbol":"A","type":"matrix","meaning":"matrix of gains"}],
   "outputs":[{"symbol":"z","meaning":"weighted sum"}]},
  {"key":"generic","name":"Rounding","primary":"r",
   "inputs":[{"symbol":"v","meaning":"the value"}],
   "outputs":[{"symbol":"r","meaning":"rounded result"}]},
  {"key":"delays","name":"Delay of a filter","primary":"d_samples",
   "inputs":[],
   "outputs":[{"symbol":"d_samples","meaning":"delay in samples"},{"symbol":"d_seconds","meaning":"delay in seconds"}]},
  {"key":"group_delay","name":"Group delay","primary":"tau",
   "inputs":[],
   "outputs":[{"symbol":"tau","meaning":"time shift of the envelope"},{"symbol":"phi","meaning":"phase"}]},
  {"key":"qualified","name":"Cutoff","primary":"fc",
   "inputs":[],
   "outputs":[{"symbol":"fc","meaning":"upper cutoff frequency"}]},
  {"key":"link","name":"Link margin","primary":"snr",
   "inputs":[{"symbol":"C","meaning":"data rate in bit/s"},
             {"symbol":"B","kind":"frequency","meaning":"bandwidth"}],
   "outputs":[{"symbol":"snr","meaning":"least signal-to-noise ratio"}]},
  {"key":"fm","name":"FM bandwidth","primary":"bw",
   "inputs":[{"symbol":"df","kind":"frequency","meaning":"peak frequency deviation"},
             {"symbol":"fm","kind":"frequency","meaning":"modulating (message) frequency"}],
   "outputs":[{"symbol":"bw","meaning":"Carson bandwidth"}]},
  {"key":"envelope","name":"Modulation index","primary":"mi",
   "inputs":[{"symbol":"Vmax","kind":"voltage","meaning":"maximum of the envelope"},
             {"symbol":"Vmin","kind":"voltage","meaning":"minimum of the envelope"}],
   "outputs":[{"symbol":"mi","meaning":"modulation index"}]},
  {"key":"qwt","name":"Quarter-wave transformer","primary":"Zt",
   "inputs":[{"symbol":"RL","kind":"impedance","meaning":"load resistance"},
             {"symbol":"Z0","kind":"impedance","meaning":"impedance to match to"},
             {"symbol":"vf","meaning":"velocity factor of the section (default 1)","required":false}],
   "outputs":[{"symbol":"Zt","meaning":"characteristic impedance of the transformer"},
              {"symbol":"len","meaning":"physical length of the section"}]},
  {"key":"band","name":"Band centre","primary":"q",
   "inputs":[{"symbol":"fc","kind":"frequency","meaning":"centre frequency"},
             {"symbol":"bw","kind":"frequency","meaning":"width of the band","required":false}],
   "outputs":[{"symbol":"q","meaning":"quality factor"}]},
  {"key":"coax","name":"Coaxial line","primary":"Z",
   "inputs":[{"symbol":"D","kind":"length","meaning":"outer diameter"},
             {"symbol":"d","kind":"length","meaning":"inner diameter"}],
   "outputs":[{"symbol":"Z","meaning":"line impedance"}]}
]})DOC";

const Model& model() {
  static const Model m = test_support::load_test_model(kDocument);
  return m;
}

Reading read(const char* key, const char* question) {
  const Procedure* p = model().find_procedure(key);
  EXPECT_NE(p, nullptr) << key;
  const auto index = question_index(model());
  const std::vector<QuestionToken> t = tokenize_question(question);
  return read_procedure_question(*index, model(), *p, t);
}

std::string values_json(const Reading& r) {
  Json o = Json::object();
  for (const GivenInput& g : r.values) o.set(g.name, input_to_json(g.value));
  return json_write(o);
}

bool has_note(const Reading& r, const std::string& note) {
  return std::find(r.doubt.begin(), r.doubt.end(), note) != r.doubt.end();
}

struct Case {
  const char* key;
  const char* question;
  const char* values;
  std::vector<std::string> needs;
  uint64_t unread;
  std::vector<std::string> notes;  // each must be among the doubts
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    const Reading r = read(c.key, c.question);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(values_json(r), c.values);
    EXPECT_EQ(r.needs, c.needs);
    EXPECT_EQ(r.unread, c.unread);
    for (const std::string& n : c.notes) EXPECT_TRUE(has_note(r, n)) << n << " among " << r.doubt.size();
    EXPECT_EQ(r.score, 0.0f);
  }
}

TEST(AskProcedureReader, SymbolAssignments) {
  run({
      {"alias_frequency", "fs = 8 kHz and f = 7 kHz", R"({"f":"7 kHz","fs":"8 kHz"})", {}, 0, {}},
      {"alias_frequency", "fs = 8000", "{}", {"f", "fs"}, 1, {"8000: fs needs a unit of its kind"}},
      {"alias_frequency", "FS: 8 kHz", R"({"fs":"8 kHz"})", {"f"}, 0, {}},
      // Two values for one input: the note, and neither is kept.
      {"alias_frequency", "fs = 8 kHz and fs = 10 kHz", "{}", {"f", "fs"}, 0, {"fs is given twice"}},
      {"mod", "m = 30 %", R"({"m":0.3})", {}, 0, {}},
      {"mod", "m = 30 kHz", "{}", {"m"}, 1, {"30 kHz: m is a pure number, but a unit is written after it"}},
      {"mod", "x = 5 and m = 0.5", R"({"m":0.5})", {}, 1, {}},
      {"mod", "zz = 5 and m = 0.5", R"({"m":0.5})", {}, 1, {}},
      {"mod", "btype = lowpass. m = 2", R"({"m":2.0,"btype":"lowpass"})", {}, 0, {}},
      {"mod",
       "btype = low pass filter, m = 2",
       R"({"m":2.0})",
       {},
       0,
       {"btype is written as an expression this reader does not read"}},
  });
}

TEST(AskProcedureReader, ValueLists) {
  run({
      {"listy", "convolve [1, 2, 3]", R"({"x":[1,2,3]})", {"h"}, 0, {}},
      {"listy", "the samples are 1, 2, 3 and 4", R"({"x":[1.0,2.0,3.0,4.0]})", {"h"}, 0, {}},
      {"listy", "take 1, 2 and 3, 4", "{}", {"x", "h"}, 4, {}},
      {"listy", "two numbers 1 and 2", "{}", {"x", "h"}, 2, {}},
      {"listy",
       "points (1, 2) and (3, 4)",
       R"({"x":[1,2],"h":[3,4]})",
       {},
       0,
       {"points written as pairs are read only by a documented form"}},
      {"listy", "the list [1, a]", "{}", {"x", "h"}, 0, {"a list that is not a list of numbers"}},
      {"listy", "x = [5, 6] and [1, 2]", R"({"x":[5,6],"h":[1,2]})", {}, 0, {}},
      // A matrix goes to the matrix input its words name; with no words, to
      // the one input its shape fits.
      {"mat_first", "gains [[1, 2], [3, 4]]", R"({"A":[[1,2],[3,4]]})", {"v"}, 0, {}},
      {"mat_first", "[[1, 2], [3, 4]]", R"({"A":[[1,2],[3,4]]})", {"v"}, 0, {}},
      {"mat_first", "use [1, 2] and [[1, 2], [3, 4]]", R"({"v":[1,2],"A":[[1,2],[3,4]]})", {}, 0, {}},
      {"alias_frequency", "the list [1, 2, 3]", "{}", {"f", "fs"}, 1, {}},
      {"alias_frequency", "1, 2, 3 and 4", "{}", {"f", "fs"}, 4, {}},
      // A bracket right after a symbol is its index, not a list: a number
      // there is the input a result writes the symbol with ("|X[k]|"),
      // and stays unplaced where none is; a symbolic index says nothing.
      {"bin", "Compute X[2] for the samples [0, 1, 0, -1].", R"({"x":[0,1,0,-1],"k":2})", {}, 0, {}},
      {"bin", "X[k] for k = 3 of x = [1, 2, 3, 4]", R"({"x":[1,2,3,4],"k":3.0})", {}, 0, {}},
      {"bin", "X[2] of x[n] = [1, 2, 3]", R"({"x":[1,2,3],"k":2})", {}, 0, {}},
      {"bin", "X[2] for k = 2 of [1, 2, 3]", R"({"x":[1,2,3],"k":2.0})", {}, 0, {}},
      {"bin", "X[2] for k = 3 of [1, 2, 3]", R"({"x":[1,2,3]})", {"k"}, 0, {"k is given twice"}},
      {"bin", "x[2] of the samples [1, 2, 3]", R"({"x":[1,2,3]})", {"k"}, 1,
       {"x[2]: no input here takes the index of x"}},
      {"bin", "X[-1] of the samples [1, 2, 3]", R"({"x":[1,2,3]})", {"k"}, 1,
       {"X[-1]: an index is written as a whole number of 0 or more"}},
      {"listy", "y[2] of [1, 2] and [3, 4]", R"({"x":[1,2],"h":[3,4]})", {}, 1,
       {"y[2]: no input here takes the index of y"}},
      // Both lists are named as x ("X" is x written in capitals): neither is
      // placed, with a note.
      {"listy", "the samples [1, 2, 3] and X [4, 5]", "{}", {"x", "h"}, 2,
       {"which list is which is not clear from the words before them"}},
  });
  // Two parenthesised pairs give the note once: a note is never said twice.
  const Reading r = read("listy", "points (1, 2) and (3, 4)");
  EXPECT_EQ(std::count(r.doubt.begin(), r.doubt.end(), "points written as pairs are read only by a documented form"),
            1);
}

TEST(AskProcedureReader, FreeNumbers) {
  run({
      {"alias_frequency", "the sinusoid frequency is 7 kHz; the sampling rate is 10 kHz",
       R"({"f":"7 kHz","fs":"10 kHz"})", {}, 0, {}},
      {"alias_frequency", "7 kHz and 10 kHz", "{}", {"f", "fs"}, 2, {}},
      // Both numbers have words of f only ("sampled", "sinusoid"): the one
      // with more would take f while the other stays out, so neither is
      // placed, and the note names both.
      {"alias_frequency", "a sampled tone of 2.4 GHz and a sampled sinusoid of 5 GHz", "{}", {"f", "fs"}, 2,
       {"which of 2.4 GHz and 5 GHz is f is not clear from the words around them"}},
      // The note names only the numbers that scored on f: 3 GHz has no words
      // of f (nor of any input), and stays out of it.
      {"alias_frequency", "a sampled tone of 2.4 GHz, a sampled sinusoid of 5 GHz and 3 GHz", "{}", {"f", "fs"}, 3,
       {"which of 2.4 GHz and 5 GHz is f is not clear from the words around them"}},
      {"mod", "the modulation index is 0.5 and the index 30 %", "{}", {"m"}, 2,
       {"which of 0.5 and 30% is m is not clear from the words around them"}},
      {"alias_frequency", "a sampling rate of 10 m", "{}", {"f", "fs"}, 1, {}},
      {"mod", "a modulation index of 25 %", R"({"m":0.25})", {}, 0, {}},
      {"mod", "m = 0.5 with a duty cycle of 25 %", R"({"m":0.5,"p":25.0})", {}, 0, {}},
      {"mod", "m = 0.5 with 3 stages", R"({"m":0.5,"n":3})", {}, 0, {}},
      {"mod", "m = 0.5 with 2.5 stages", R"({"m":0.5})", {}, 1, {}},
      {"mod", "m is 2^10", R"({"m":2.0})", {}, 0, {}},
      {"generic", "round 3.7", R"({"v":3.7})", {}, 0, {}},
      {"generic", "rounded 3.7", "{}", {"v"}, 1, {}},
      {"generic", "round 3.7 m", "{}", {"v"}, 1, {}},
  });
}

// The words right before a value decide its input over words elsewhere in
// the sentence: "sampled at" and "a sampling rate of" name the sampling
// rate, although "sampled" is a word of the tone's meaning too, and so does
// "at" after an action and its object ("Sampling a 25 kHz tone at 20 kHz"),
// whose verb names the action, not the object's value; a symbol written
// there takes the value, in its own case.
TEST(AskProcedureReader, WordsRightBeforeAValueDecide) {
  run({
      {"alias_frequency", "Sampling a 25 kHz tone at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "When sampling a 9 kHz signal at 8 kHz, what is the alias?", R"({"f":"9 kHz","fs":"8 kHz"})",
       {}, 0, {}},
      {"alias_frequency", "Sampling a tone of 25 kHz at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "Sampled a 25 kHz tone at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "Sampling a 7 kHz tone at a rate of 10 kHz.", R"({"f":"7 kHz","fs":"10 kHz"})", {}, 0, {}},
      {"alias_frequency", "Sampling at 20 kHz a 25 kHz tone.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      // A verb in any form: a word right before its object's article is one,
      // and so is a word after a subject or a helping verb.
      {"alias_frequency", "If we sample a 25 kHz tone at 20 kHz, what is the alias?",
       R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "Sample a tone of 25 kHz at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "An ADC samples a 25 kHz tone at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "If we sample at 20 kHz a 25 kHz tone, what is the alias?",
       R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "We can sample it at 20 kHz; the tone is 25 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {},
       0, {}},
      {"alias_frequency", "The tone is 25 kHz. Sample it at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      // A participle right after another value names the action all the
      // same: "sampled" is also the 25 kHz's own word, and the 30 kHz is
      // no value of an input.
      {"alias_frequency", "A tone of 25 kHz sampled at 20 kHz.", R"({"f":"25 kHz","fs":"20 kHz"})", {}, 0, {}},
      {"alias_frequency", "A tone of 25 kHz sampled at 20 kHz and a 30 kHz tone.", R"({"f":"25 kHz","fs":"20 kHz"})",
       {}, 1, {}},
      // No verb, no action: a noun before "at" does not name the value.
      {"alias_frequency", "A 25 kHz tone at 20 kHz.", "{}", {"f", "fs"}, 2, {}},
      // The verb names no value: the tone's frequency is left to its own
      // noun, which names no input, and no other number decides.
      {"alias_frequency", "Sampling a 25 kHz tone.", "{}", {"f", "fs"}, 1, {}},
      {"alias_frequency", "Sampling the 25 kHz and the 30 kHz tone at 20 kHz.", "{}", {"f", "fs"}, 3, {}},
      {"alias_frequency", "A 7 kHz tone is sampled at 10 kHz.", R"({"f":"7 kHz","fs":"10 kHz"})", {}, 0, {}},
      {"alias_frequency", "A 2.4 GHz tone is sampled at 5 GHz. What is the alias frequency?",
       R"({"f":"2.4 GHz","fs":"5 GHz"})", {}, 0, {}},
      {"alias_frequency", "a 7 kHz tone sampled at a sampling rate of 10 kHz", R"({"f":"7 kHz","fs":"10 kHz"})", {},
       0, {}},
      {"alias_frequency", "a sampling rate of 10 kHz for a sampled sinusoid of 7 kHz",
       R"({"f":"7 kHz","fs":"10 kHz"})", {}, 0, {}},
      {"alias_frequency", "a 3 MHz sinusoid, sampled at 2 MHz", R"({"f":"3 MHz","fs":"2 MHz"})", {}, 0, {}},
      {"coax", "an outer diameter D of 3.5 mm and an inner diameter d of 1 mm", R"({"D":"3.5 mm","d":"1 mm"})", {},
       0, {}},
      {"coax", "the cable has d of 1 mm and D of 3.5 mm", R"({"D":"3.5 mm","d":"1 mm"})", {}, 0, {}},
  });
}

// A value is placed only with its unit understood: a rate of bits becomes
// bits per second for an input that takes them, and a number written with
// a unit that no reading understands, or with a rate no input takes, stays
// unplaced with a note naming the unit. Symbols keep their case.
TEST(AskProcedureReader, ValuesOnlyWithTheirUnits) {
  run({
      {"link", "send 20 Mbit/s over a bandwidth of 5 MHz", R"({"C":20000000.0,"B":"5 MHz"})", {}, 0, {}},
      {"link", "send 64 kbps over a bandwidth of 4 kHz", R"({"C":64000.0,"B":"4 kHz"})", {}, 0, {}},
      {"link", "send 1 Gbit/s over a bandwidth of 300 MHz", R"({"C":1000000000.0,"B":"300 MHz"})", {}, 0, {}},
      {"link", "send 2 megabits per second over a bandwidth of 1 MHz", R"({"C":2000000.0,"B":"1 MHz"})", {}, 0, {}},
      {"link", "a data rate of 9600 bits per second in a bandwidth of 4 kHz", R"({"C":9600.0,"B":"4 kHz"})", {}, 0, {}},
      {"link", "C = 100 Mbps and B = 20 MHz", R"({"C":100000000.0,"B":"20 MHz"})", {}, 0, {}},
      {"link", "send 20 Mbaud/s over a bandwidth of 5 MHz", R"({"B":"5 MHz"})", {"C"}, 1,
       {"20 Mbaud/s: this reader does not know the unit Mbaud/s"}},
      {"link", "send 20 MB/s over a bandwidth of 5 MHz", R"({"B":"5 MHz"})", {"C"}, 1,
       {"20 MB/s: this reader does not know the unit MB/s"}},
      {"link", "C = 20 MBps and B = 5 MHz", R"({"B":"5 MHz"})", {"C"}, 1,
       {"20 MBps: this reader does not know the unit MBps"}},
      {"link", "C = 20 mbit/s and B = 5 MHz", R"({"C":20000000.0,"B":"5 MHz"})", {}, 0, {}},
      {"link", "a data rate of 20 Mbit/s over 5 THz", R"({"C":20000000.0})", {"B"}, 1,
       {"5 THz: this reader does not know the unit THz"}},
      {"mod", "a modulation index of 20 Mbit/s", "{}", {"m"}, 1,
       {"20 Mbit/s: no input here takes a rate in bits per second"}},
      {"mod", "m = 2 kbps", "{}", {"m"}, 1, {"2 kbps: no input here takes a rate in bits per second"}},
      {"coax", "D = 0.5 cm and d = 1.5 mm", R"({"D":"0.5 cm","d":"1.5 mm"})", {}, 0, {}},
      {"coax", "d = 1.5 mm, D = 0.5 cm", R"({"D":"0.5 cm","d":"1.5 mm"})", {}, 0, {}},
  });
}

// The words right after a value and its unit name it as the words before
// it do: where the words before it say nothing, or speak for two inputs
// alike, or name the value's owner across "with" or "has". Two values
// named alike still leave the input open, and the note names both.
TEST(AskProcedureReader, WordsRightAfterAValueNameIt) {
  run({
      {"fm", "an FM signal with 75 kHz deviation and a 15 kHz modulating frequency",
       R"({"df":"75 kHz","fm":"15 kHz"})", {}, 0, {}},
      {"fm", "an FM signal with 5 kHz peak deviation and a 1 kHz modulating tone", R"({"df":"5 kHz","fm":"1 kHz"})",
       {}, 0, {}},
      {"envelope", "an AM envelope with 10 V maximum and 2 V minimum", R"({"Vmax":"10 V","Vmin":"2 V"})", {}, 0, {}},
      {"envelope", "the envelope has 2 V minimum and 6 V maximum", R"({"Vmax":"6 V","Vmin":"2 V"})", {}, 0, {}},
      {"envelope", "an envelope of 8 V maximum and 3 V minimum", R"({"Vmax":"8 V","Vmin":"3 V"})", {}, 0, {}},
      {"fm", "a 75 kHz modulating frequency and a 15 kHz modulating one", "{}", {"df", "fm"}, 2,
       {"which of 75 kHz and 15 kHz is fm is not clear from the words around them"}},
      // The words a value takes as its name say nothing of its neighbour:
      // "load" is the 300's, "line" leaves the 75 to the input left open.
      {"qwt", "match a 300 ohms load to a 75 ohms line", R"({"RL":"300 ohm","Z0":"75 ohm"})", {}, 0, {}},
      {"alias_frequency", "the alias of 7000 HZ sampled at 10 kHz", R"({"f":"7000 Hz","fs":"10 kHz"})", {}, 0, {}},
  });
}

// The last free value goes to the last missing required input when its
// unit fits that input alone among the open ones and the words that name it
// describe no result; its other words then raise no note either.
TEST(AskProcedureReader, LastValueInAUnitOnTheLastInputItFits) {
  run({
      {"alias_frequency", "A 44,100 Hz sampling rate and a 30 kHz tone", R"({"f":"30 kHz","fs":"44100 Hz"})", {}, 0,
       {}},
      {"qwt", "a quarter-wave matching section between a 50 ohms line and a 200 ohms load",
       R"({"RL":"200 ohm","Z0":"50 ohm"})", {}, 0, {}},
      // Named as a result, in a unit of another kind, or fitting an open
      // optional input as well: left unplaced.
      {"alias_frequency", "a 44.1 kHz sampling rate and a 30 kHz apparent one", R"({"fs":"44.1 kHz"})", {"f"}, 1, {}},
      {"alias_frequency", "a 44.1 kHz sampling rate and a 30 m tone", R"({"fs":"44.1 kHz"})", {"f"}, 1, {}},
      {"band", "a filter at 5 kHz", "{}", {"fc"}, 1, {}},
  });
  const Reading r = read("qwt", "a quarter-wave matching section between a 50 ohms line and a 200 ohms load");
  EXPECT_FALSE(has_note(r, "the words before 50 describe a result, not Z0"));
}

// A placed value whose name describes a result gets a note that says where
// that name stands. The words after the last value that the question asks
// with ("gives what apparent frequency?") name no value, and raise none.
TEST(AskProcedureReader, ResultWordsOnlyWhereTheyNameTheValue) {
  const struct {
    const char* key;
    const char* question;
    const char* values;  // nullptr where only the note is looked at
    const char* note;    // "" for no note about words that describe a result
  } cases[] = {
      {"alias_frequency", "A 25 kHz tone sampled at 20 kHz gives what apparent frequency?",
       R"({"f":"25 kHz","fs":"20 kHz"})", ""},
      {"alias_frequency", "A tone of 25 kHz sampled at 20 kHz gives what apparent frequency?",
       R"({"f":"25 kHz","fs":"20 kHz"})", ""},
      {"alias_frequency", "Sampling a 25 kHz tone at 20 kHz gives what apparent frequency?",
       R"({"f":"25 kHz","fs":"20 kHz"})", ""},
      {"alias_frequency", "If we sample a 25 kHz tone at 20 kHz, which apparent frequency results?",
       R"({"f":"25 kHz","fs":"20 kHz"})", ""},
      // Nothing names the 25 kHz; the asked words after it do not either, so
      // it is the last value left for the last input its unit fits.
      {"alias_frequency", "Sampled at 20 kHz, 25 kHz gives what apparent frequency?",
       R"({"f":"25 kHz","fs":"20 kHz"})", ""},
      // Asked for the sampling rate, given the result: whatever is placed,
      // the note leaves the reading incomplete.
      {"alias_frequency", "What sampling rate gives an apparent frequency of 3 kHz for a 10 kHz tone?", nullptr,
       "the words before 3 describe a result, not f"},
      // The name before the number decides; a result named after it is the
      // question's.
      {"mod", "an index of 0.5 total power", R"({"m":0.5})", ""},
      // A result's word at the far end of a name is the question's: "index"
      // names m.
      {"mod", "a total index of 0.5 total power", R"({"m":0.5})", ""},
      {"mod", "an index of 0.5", R"({"m":0.5})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Reading r = read(c.key, c.question);
    if (c.values != nullptr) {
      EXPECT_EQ(values_json(r), c.values);
    }
    std::vector<std::string> notes;
    for (const std::string& d : r.doubt)
      if (d.find("describe a result") != std::string::npos) notes.push_back(d);
    if (*c.note == '\0') {
      EXPECT_TRUE(notes.empty()) << notes.front();
    } else {
      EXPECT_EQ(notes, std::vector<std::string>{c.note});
    }
  }
}

// Numbers with thousands commas are read whole; a decimal comma, or commas
// that could make one number or a list, leave the value unread with a note,
// even after a symbol and "=".
TEST(AskProcedureReader, NumbersWrittenWithCommas) {
  run({
      {"alias_frequency", "fs = 44,100 Hz and f = 30 kHz", R"({"f":"30 kHz","fs":"44100 Hz"})", {}, 0, {}},
      {"alias_frequency", "A 12,000 Hz tone is sampled at 10 kHz.", R"({"f":"12000 Hz","fs":"10 kHz"})", {}, 0, {}},
      {"listy", "the samples 1,000, 2,000, 3,000", R"({"x":[1000.0,2000.0,3000.0]})", {"h"}, 0, {}},
      {"listy", "the samples 1,2 and 3", R"({"x":[1.0,2.0,3.0]})", {"h"}, 0, {}},
      {"listy", "the samples 100,200,300", "{}", {"x", "h"}, 1,
       {"100,200,300 could be one number or a list: write it without commas, or with a space after each comma"}},
      {"alias_frequency", "A 2,5 kHz tone is sampled at 2 kHz.", R"({"fs":"2 kHz"})", {"f"}, 1,
       {"2,5 kHz: a comma is read in a number only before groups of three digits (a decimal is written 2.5)"}},
      {"mod", "m = 0,5", "{}", {"m"}, 1,
       {"0,5: a comma is read in a number only before groups of three digits (a decimal is written 0.5)"}},
  });
}

TEST(AskProcedureReader, ChoicesAndOrder) {
  run({
      {"mod", "a lowpass or highpass design with m = 0.5", R"({"m":0.5})", {}, 0,
       {"several values of btype are written"}},
      {"mod", "a Hann taper with m = 0.5", R"({"m":0.5,"window":"hann"})", {}, 0, {}},
      {"alias_frequency", "fs = 10 kHz, f = 7 kHz", R"({"f":"7 kHz","fs":"10 kHz"})", {}, 0, {}},
      {"alias_frequency", "nothing stated", "{}", {"f", "fs"}, 0, {}},
      {"delays", "anything", "{}", {}, 0, {}},
  });
}

TEST(AskAskedOutput, Table) {
  const struct {
    const char* key;
    const char* question;
    const char* target;  // "" for none
  } cases[] = {
      {"alias_frequency", "What is the apparent frequency?", "f_alias"},
      {"delays", "What is the delay?", ""},
      {"delays", "What is the delay in seconds?", ""},
      {"group_delay", "What is the delay?", "tau"},
      {"group_delay", "Find phi", "phi"},
      {"group_delay", "What is the x y phase?", "phi"},
      {"group_delay", "Verify the phase.", "phi"},
      {"group_delay", "Verify it.", ""},
      {"qualified", "What is the cutoff?", "fc"},
      {"mod", "What is the total power?", "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const auto t = tokenize_question(c.question);
    const auto got = read_asked_output(*model().find_procedure(c.key), t);
    EXPECT_EQ(got.value_or(""), c.target);
  }
}

TEST(AskAskedQuantity, Notes) {
  const struct {
    const char* key;
    const char* question;
    const char* note;
    bool present;
  } cases[] = {
      {"qualified", "What is the cutoff?", "the result is the 'upper' one, which the question does not say", true},
      {"qualified", "What is the upper cutoff?", "the result is the 'upper' one, which the question does not say",
       false},
      {"delays", "What is the delay?", "the question does not name a result this capability gives", true},
      {"alias_frequency", "Verify that fs = 8 kHz and f = 7 kHz.",
       "the question does not say which quantity it asks for", true},
      {"alias_frequency", "What is fs?", "the asked quantity is written as the symbol 'fs'", true},
      {"alias_frequency", "What is f / fs?", "the question asks about '/', which this capability does not mention",
       true},
      {"mod", "What is the total power?", "the question does not name a result this capability gives", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Reading r = read(c.key, c.question);
    EXPECT_EQ(has_note(r, c.note), c.present);
  }
  // The primary output adds 1.5 to its word count ("total" is a filler of
  // the asked phrase, so only "power" counts).
  const Reading r = read("mod", "What is the total power?");
  ASSERT_TRUE(r.target.has_value());
  EXPECT_EQ(r.adjustment, 1.0f + 1.5f);
}

}  // namespace
}  // namespace procedure_reader_test
}  // namespace qv::ask
