// The solve entry and the procedure path on a small model written here, with
// a fake native dispatcher that records its call and answers as told.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/runtime/boundary.h"

namespace qv {
namespace solve_test {
namespace {

// Runs solve() against one embedded model and checks outcome, message, SI inputs and output
// values. kDocument is parsed once by model(). Procedures marked native go on to the fake
// dispatcher, while the others are computed from the expression trees in the document. The fake's
// state is one shared object, so SolveTest resets it before each of its tests, and a test that
// wants another answer must set it before calling run(). Expected messages are built from the
// symbols, meanings, units and examples below, so rewording an entry here changes the strings that
// the tests compare.
constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]},
  "angular_frequency":{"unit":"rad/s","dim":["0","0","-1","0","0","0","0","1"]},
  "temperature":{"unit":"K","dim":["0","0","0","0","1"]},
  "temperature_difference":{"unit":"K","dim":["0","0","0","0","1"],"difference":true}},
"procedures":[
  {"key":"alias_frequency","name":"Alias frequency","method":"fold f about fs","primary":"f_alias","native":true,
   "structured_example":"solve('alias_frequency', f='7 kHz', fs='10 kHz')",
   "inputs":[{"symbol":"f","kind":"frequency","meaning":"frequency of the sampled sinusoid","type":"number"},
             {"symbol":"fs","kind":"frequency","meaning":"sampling rate"}],
   "outputs":[{"symbol":"f_alias","kind":"frequency","meaning":"apparent frequency"},
              {"symbol":"folds","kind":"number","meaning":"folds"}]},
  {"key":"design","name":"Design","primary":"g","native":true,"structured_example":"solve('design', fc=1)",
   "inputs":[{"symbol":"fc","kind":"frequency","meaning":"cutoff"},
             {"symbol":"fs","kind":"frequency","meaning":"sampling rate","required":false},
             {"symbol":"N","kind":"number","type":"integer","meaning":"order","required":false,"min":1},
             {"symbol":"btype","type":"choice","choices":["lowpass","highpass"],"meaning":"band","required":false},
             {"symbol":"v","type":"vector","meaning":"taps","required":false},
             {"symbol":"count","kind":"integer","meaning":"count","required":false},
             {"symbol":"ratio","kind":"number","meaning":"ratio","required":false},
             {"symbol":"T","kind":"temperature","meaning":"temperature","required":false},
             {"symbol":"dT","kind":"temperature_difference","meaning":"rise","required":false},
             {"symbol":"w","kind":"angular_frequency","meaning":"angular frequency","required":false},
             {"symbol":"odd","kind":"no_such_kind","meaning":"odd","required":false},
             {"symbol":"mode","type":"Matrix","meaning":"mode","required":false}],
   "outputs":[{"symbol":"g","kind":"frequency","meaning":"gain"}]},
  {"key":"calc","name":"Calc","primary":"y","structured_example":"solve('calc', x=1)",
   "inputs":[{"symbol":"x","meaning":"x"},{"symbol":"k","meaning":"k","required":false},
             {"symbol":"c","type":"choice","choices":["a","b"],"meaning":"c","required":false},
             {"symbol":"v","type":"vector","meaning":"v","required":false}],
   "outputs":[{"symbol":"y","kind":"frequency","meaning":"twice x","expr":{"*":[{"n":2},{"s":"x"}]}}],
   "equations":[{"lhs":{"s":"y"},"rhs":{"*":[{"n":2},{"s":"x"}]}}]},
  {"key":"calc_bad_eq","name":"Calc","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"*":[{"n":2},{"s":"x"}]}}],
   "equations":[{"lhs":{"s":"y"},"rhs":{"+":[{"*":[{"n":2},{"s":"x"}]},{"n":1}]}}]},
  {"key":"calc_eq_fails","name":"Calc","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"s":"x"}}],
   "equations":[{"lhs":{"s":"y"},"rhs":{"s":"nowhere"}}]},
  {"key":"no_tree","name":"NoTree","primary":"y","inputs":[{"symbol":"x"}],"outputs":[{"symbol":"y"}]},
  {"key":"tree_fails","name":"TreeFails","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"s":"z"}}]},
  {"key":"overflow","name":"Overflow","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"*":[{"n":1e308},{"s":"x"}]}}]},
  {"key":"root","name":"Root","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"^":[{"s":"x"},{"n":0.5}]}}]},
  {"key":"tiny","name":"Tiny","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"*":[{"n":1e-300},{"s":"x"}]}}]},
  {"key":"cond_gt","name":"Cond","primary":"y","inputs":[{"symbol":"x"},{"symbol":"k","required":false}],
   "conditions":[{"text":"x > 0","op":">","diff":{"+":[{"s":"x"},{"*":[{"s":"k"},{"c":[0,1]}]}]}}],
   "outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"cond_lt","name":"Cond","primary":"y","inputs":[{"symbol":"x"}],
   "conditions":[{"text":"x < 0","op":"<","diff":{"s":"x"}}],"outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"cond_ge","name":"Cond","primary":"y","inputs":[{"symbol":"x"}],
   "conditions":[{"text":"x >= 0","op":">=","diff":{"s":"x"}}],"outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"cond_le","name":"Cond","primary":"y","inputs":[{"symbol":"x"}],
   "conditions":[{"text":"x <= 0","op":"<=","diff":{"s":"x"}}],"outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"cond_ne","name":"Cond","primary":"y","inputs":[{"symbol":"x"}],
   "conditions":[{"text":"x != 0","op":"!=","diff":{"s":"x"}}],"outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"cond_eq","name":"Cond","primary":"y","inputs":[{"symbol":"x"}],
   "conditions":[{"text":"x == 0","op":"==","diff":{"s":"x"}}],"outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"cond_missing","name":"Cond","primary":"y","inputs":[{"symbol":"x"},{"symbol":"k","required":false}],
   "conditions":[{"text":"k > 0","op":">","diff":{"s":"k"}}],"outputs":[{"symbol":"y","expr":{"s":"x"}}]},
  {"key":"shared","name":"Shared procedure","primary":"y","inputs":[{"symbol":"x"}],
   "outputs":[{"symbol":"y","expr":{"s":"x"}}]}

]})DOC";

// What the fake dispatcher saw and what it answers.
struct Fake {
  // Compared before and after a run to show that a failure came before the dispatcher, which the
  // outcome alone would not tell.
  int calls = 0;
  std::string key;
  // Arguments of the latest call only. A run that stops before the dispatcher leaves the previous
  // call's arguments here.
  NativeInputs inputs;
  // Handed out again on each call until a test replaces it.
  NativeResult answer;
};

// A function-local static lets the dispatcher lambda, which captures nothing, reach the same
// object that the tests read and set.
Fake& fake() {
  static Fake f;
  return f;
}

// Reports a load error with ADD_FAILURE because the ASSERT macros return without a value and so
// cannot be used in a function that returns a Model. The empty Model then makes the later lookups
// fail too, so look at the load error first.
Model load_fixture(bool with_native) {
  ModelLoad l = load_model(kDocument);
  if (!l.ok()) {
    ADD_FAILURE() << l.error();
    return Model{};
  }
  Model m = std::move(l).value();
  // Without this step the model has no dispatcher at all, which NativeRoads uses to check a native
  // procedure that has nobody to call.
  if (with_native) {
    m.native = [](NativeResult& r, std::string_view key, const NativeInputs& in) {
      Fake& f = fake();
      ++f.calls;
      f.key = std::string(key);
      f.inputs = in;
      // Copies the answer instead of moving it, so several runs in one test can get the same one.
      r = f.answer;
    };
  }
  return m;
}

// Loaded at first use and shared by the tests that follow. It can be const because what changes
// between tests lives in fake(), not in the model.
const Model& model() {
  static const Model m = load_fixture(true);
  return m;
}

InputValue text(const char* s) { return InputValue::text(s); }
InputValue num(double x) { return InputValue::number(x); }
// Kept apart from num() because the kind of number shows in messages and arguments: num(3) is
// quoted as 3.0, integer(0) as 0.
InputValue integer(int64_t i) { return InputValue::integer(i); }

Answer run(std::string_view key, std::vector<GivenInput> in, const Model& m = model()) { return solve(m, key, in); }

// Builds an answer with one output that alias_frequency declares and one, "extra", that it does
// not, so that both ways of handling an output are covered. The residual is what decides whether
// solve() accepts the answer.
NativeResult done(double value, double residual) {
  return NativeResult::done({NativeOutput{"f_alias", Json::number(json_float_text(value))},
                             NativeOutput{"extra", Json::string("x")}},
                            residual);
}

class SolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come before the answer is set, since assigning a new Fake also wipes the
    // answer. Without it, call counts and arguments would leak from one test into the next.
    fake() = Fake{};
    fake().answer = done(3000, 0);
  }
};

// One failing call and the exact message it must give. The order of inputs matters, as some rows
// test which of two problems is reported first.
struct Row {
  const char* label;
  std::string key;
  std::vector<GivenInput> inputs;
  Outcome outcome;
  std::string message;
};

// Every failure of the procedure path, in the order the checks run.
TEST_F(SolveTest, FailureTable) {
  // The inputs appear in the order the document declares them, each with its meaning in brackets.
  const std::string alias_takes = "It takes: f (frequency of the sampled sinusoid), fs (sampling rate).";
  // Some rows rest on arithmetic. overflow computes 1e308 * 10, which is infinite. root takes -4
  // to the power 0.5, which is 2i and so has no real value. tiny computes 1e-300 * 4e-21 = 4e-321,
  // not zero but below the smallest normal double, and the message names only its power of ten,
  // 1e-321. calc_bad_eq gets y = 2 from its output tree while its equation wants 2 * 1 + 1 = 3. A
  // vector is refused on calc, but on the native design it is coerced, hence the two different
  // messages for v.
  const std::vector<Row> rows = {
      {"unknown key", "no_such", {}, Outcome::InvalidInput, "unknown capability 'no_such'"},
      {"key is exact", "Alias_Frequency", {}, Outcome::InvalidInput, "unknown capability 'Alias_Frequency'"},
      {"undeclared name", "alias_frequency", {{"F", text("7 kHz")}}, Outcome::InvalidInput,
       "'F' is not an input of alias_frequency. " + alias_takes},
      {"undeclared first wins over missing", "alias_frequency", {{"zz", num(1)}, {"f", num(1)}},
       Outcome::InvalidInput, "'zz' is not an input of alias_frequency. " + alias_takes},
      {"unsupported type", "calc", {{"v", text("1 2")}}, Outcome::InvalidInput,
       "v: a vector input is not supported by this build."},
      {"quantity unreadable", "alias_frequency", {{"f", text("abc")}}, Outcome::InvalidInput,
       "cannot read f='abc': give a number and a unit of frequency (e.g. '3 Hz')."},
      {"unit unreadable", "alias_frequency", {{"f", text("7 furlongs")}}, Outcome::InvalidInput,
       "cannot read f='7 furlongs': give a number and a unit of frequency (e.g. '3 Hz')."},
      {"JSON on a quantity", "alias_frequency", {{"f", InputValue::json(Json::boolean(true))}},
       Outcome::InvalidInput, "cannot read f=True: give a number and a unit of frequency (e.g. '3 Hz')."},
      {"wrong dimension", "alias_frequency", {{"f", text("7 m")}}, Outcome::InvalidInput,
       "f is a frequency: its unit must be like Hz, not 'm'."},
      {"kind name with spaces", "design", {{"w", text("3 s")}}, Outcome::InvalidInput,
       "w is a angular frequency: its unit must be like rad/s, not 's'."},
      {"plain number", "design", {{"ratio", text("abc")}}, Outcome::InvalidInput, "ratio='abc' is not a number."},
      {"unknown kind reads as a plain number", "design", {{"odd", text("3 m")}}, Outcome::InvalidInput,
       "odd='3 m' is not a number."},
      {"coercion message", "design", {{"btype", text("band")}}, Outcome::InvalidInput,
       "btype: one of lowpass, highpass; got 'band'."},
      {"coercion bound", "design", {{"N", integer(0)}}, Outcome::InvalidInput, "N: must be at least 1, got 0."},
      {"coercion of an unknown type", "design", {{"mode", text("x")}}, Outcome::InvalidInput,
       "mode: unknown input type 'Matrix'."},
      {"coercion unreadable", "design", {{"v", num(3)}}, Outcome::InvalidInput, "v: expected a vector, got 3.0."},
      {"required missing", "alias_frequency", {}, Outcome::NeedsInput,
       "alias_frequency needs f, fs (frequency of the sampled sinusoid; sampling rate). Example: "
       "solve('alias_frequency', f='7 kHz', fs='10 kHz')."},
      {"one required missing", "alias_frequency", {{"fs", num(1)}}, Outcome::NeedsInput,
       "alias_frequency needs f (frequency of the sampled sinusoid). Example: "
       "solve('alias_frequency', f='7 kHz', fs='10 kHz')."},
      {"whole-number kind", "design", {{"fc", num(1)}, {"count", num(2.5)}}, Outcome::InvalidInput,
       "Design: count must be a whole number."},
      {"whole-number kind NaN", "design", {{"fc", num(1)}, {"count", num(NAN)}}, Outcome::InvalidInput,
       "Design: count must be a whole number."},
      {"condition", "cond_gt", {{"x", num(-1)}, {"k", num(0)}}, Outcome::InvalidInput,
       "Cond: the condition x > 0 does not hold for these inputs."},
      {"output without tree", "no_tree", {{"x", num(1)}}, Outcome::InternalError,
       std::string(kInternalErrorMessage)},
      {"output tree fails", "tree_fails", {{"x", num(1)}}, Outcome::InternalError,
       std::string(kInternalErrorMessage)},
      {"output not finite", "overflow", {{"x", num(10)}}, Outcome::InternalError,
       std::string(kInternalErrorMessage)},
      {"output imaginary", "root", {{"x", num(-4)}}, Outcome::InvalidInput,
       "Root: y has no real value for these inputs."},
      {"output underflow", "tiny", {{"x", num(4e-21)}}, Outcome::InvalidInput,
       "Tiny: with these inputs, y comes out at about 1e-321, smaller than the smallest number this program can "
       "represent (about 1e-308): it is effectively zero."},
      {"equations disagree", "calc_bad_eq", {{"x", num(1)}}, Outcome::InternalError,
       std::string(kFailedChecksMessage)},
      {"equation fails", "calc_eq_fails", {{"x", num(1)}}, Outcome::InternalError,
       std::string(kFailedChecksMessage)},
  };
  for (const Row& r : rows) {
    Answer a = run(r.key, r.inputs);
    EXPECT_EQ(a.outcome, r.outcome) << r.label;
    EXPECT_EQ(a.message, r.message) << r.label;
    // A failed answer must not carry a number that a caller could show as a result.
    EXPECT_FALSE(a.value) << r.label;
  }
  EXPECT_EQ(fake().calls, 0);  // none of these reaches the dispatcher
}

// A message quotes at most 80 characters of a key, a name or a value that
// was given, ending with "…", however long the given text is.
TEST_F(SolveTest, MessagesClipLongGivenTexts) {
  // One character but three bytes in UTF-8, so the limit of 80 is counted in characters: 79 kept
  // and this one.
  const std::string ell = "\u2026";
  const std::string k(100000, 'k');
  std::vector<Json> many;
  for (int i = 0; i < 100000; ++i) many.push_back(Json::number("7"));
  // Each step adds three characters to the first two, so 26 steps give 2 + 78 = 80.
  std::string list_shown = "[7";
  while (list_shown.size() < 79) list_shown += ", 7";
  // The text is plain ASCII up to here, so cutting at 79 bytes is cutting at 79 characters. The
  // ellipsis must be added after the cut, or it could be split itself.
  list_shown = list_shown.substr(0, 79) + ell;
  // Where the quotes stand decides how much of the text is left. For a key or a name they are
  // outside the clip, so 79 letters stay and the closing quote is still there. For a value they
  // are part of the quoted text: the opening quote takes one place, 78 characters stay, and the
  // closing quote is clipped away. In the quantity row the leading 7 takes one of those 78,
  // leaving 77 letters.
  const struct {
    const char* label;
    std::string key;
    std::vector<GivenInput> inputs;
    std::string message;
  } rows[] = {
      {"key", k, {}, "unknown capability '" + k.substr(0, 79) + ell + "'"},
      {"name", "alias_frequency", {{k, num(1)}}, "'" + k.substr(0, 79) + ell + "' is not an input of alias_frequency. "
       "It takes: f (frequency of the sampled sinusoid), fs (sampling rate)."},
      {"quantity", "alias_frequency", {{"f", InputValue::text("7" + k)}},
       "cannot read f='7" + k.substr(0, 77) + ell + ": give a number and a unit of frequency (e.g. '3 Hz')."},
      {"list for a quantity", "alias_frequency", {{"f", InputValue::json(Json::array(many))}},
       "cannot read f=" + list_shown + ": give a number and a unit of frequency (e.g. '3 Hz')."},
      {"plain number", "design", {{"ratio", InputValue::text(k)}}, "ratio='" + k.substr(0, 78) + ell + " is not a number."},
      {"choice", "design", {{"btype", InputValue::text(k)}}, "btype: one of lowpass, highpass; got '" + k.substr(0, 78) + ell + "."},
  };
  for (const auto& r : rows) {
    Answer a = run(r.key, r.inputs);
    EXPECT_EQ(a.outcome, Outcome::InvalidInput) << r.label;
    EXPECT_EQ(a.message, r.message) << r.label;
  }
  // A unit of the wrong dimension, however long, is quoted clipped too.
  std::string unit = "m";
  // Each "*m/m" multiplies and divides by a metre, so the 801-character unit is still a length. It
  // therefore parses and fails on its dimension, not as an unreadable unit.
  for (int i = 0; i < 200; ++i) unit += "*m/m";
  Answer a = run("alias_frequency", {{"f", InputValue::text("7 " + unit)}});
  EXPECT_EQ(a.outcome, Outcome::InvalidInput);
  // A loose bound in bytes: it leaves room for the fixed words and the clipped unit, but the full
  // 801 characters would break it.
  EXPECT_LE(a.message.size(), 200u) << a.message;
}

// Covers an unknown key, an input with the wrong unit and missing inputs. In the second case fs is
// missing too, yet the bad unit is what gets reported, as the FailureTable rows for f also show.
TEST_F(SolveTest, FailuresWithoutInputsCarryNothing) {
  for (const auto& [key, in] : std::vector<std::pair<std::string, std::vector<GivenInput>>>{
           {"nothing", {}}, {"alias_frequency", {{"f", text("7 m")}}}, {"alias_frequency", {}}}) {
    Answer a = run(key, in);
    EXPECT_TRUE(a.si.empty()) << key;
    EXPECT_FALSE(a.unit) << key;
    EXPECT_FALSE(a.solved_for) << key;
  }
  // A reason for the capability keeps the inputs read so far.
  Answer a = run("design", {{"fc", text("2 kHz")}, {"count", num(0.5)}});
  // The whole-number check runs after the inputs have been read, so both are kept, fc already in
  // hertz (2 kHz is 2000) and count as the offending 0.5.
  EXPECT_EQ(a.si, (SiList{{"fc", 2000.0}, {"count", 0.5}}));
  EXPECT_EQ(a.solved_for, "g");
}

// Takes the native path through each kind of reply in turn: a good answer, answers with different
// residuals, a refusal with a reason, a key not handled, and no dispatcher. Each part sets
// fake().answer first, so the parts depend on their order.
TEST_F(SolveTest, NativeRoads) {
  const std::vector<GivenInput> in = {{"f", text("7 kHz")}, {"fs", text("10 kHz")}};

  Answer a = run("alias_frequency", in);
  EXPECT_EQ(a.outcome, Outcome::Solved);
  EXPECT_EQ(a.message, "");
  ASSERT_TRUE(a.value);
  // The single value is that of the output named as primary, f_alias. Its unit comes from that
  // output's kind and its phrase from the meaning.
  EXPECT_EQ(*a.value, 3000.0);
  EXPECT_EQ(a.unit, "Hz");
  EXPECT_EQ(a.si, (SiList{{"f", 7000.0}, {"fs", 10000.0}}));
  EXPECT_EQ(a.phrase, "apparent frequency");
  EXPECT_EQ(a.solved_for, "f_alias");
  ASSERT_EQ(a.values.size(), 2u);
  EXPECT_EQ(a.values[0].unit, "Hz");
  EXPECT_EQ(a.values[1].symbol, "extra");  // undeclared: kept, no unit
  EXPECT_EQ(a.values[1].unit, "");
  EXPECT_EQ(fake().key, "alias_frequency");
  EXPECT_EQ(fake().inputs.size(), 2u);
  // The dispatcher works in SI units: it sees 7000, not the 7 kHz that was given.
  EXPECT_EQ(fake().inputs.at("f"), ArgValue::number(7000.0));

  struct ResidualCase {
    double residual;
    Outcome outcome;
  };
  // The limit lies between 1e-9, still accepted, and 2e-9. NaN needs its own row because it
  // compares false with any limit, so a test written as "greater than the limit" would let it
  // pass.
  for (const ResidualCase& c : {ResidualCase{1e-9, Outcome::Solved}, ResidualCase{0.0, Outcome::Solved},
                                ResidualCase{2e-9, Outcome::InternalError},
                                ResidualCase{NAN, Outcome::InternalError},
                                ResidualCase{INFINITY, Outcome::InternalError}}) {
    fake().answer = done(3000, c.residual);
    Answer r = run("alias_frequency", in);
    EXPECT_EQ(r.outcome, c.outcome) << c.residual;
    if (c.outcome == Outcome::Solved) {
      EXPECT_TRUE(r.value);
    } else {
      EXPECT_EQ(r.message, kFailedChecksMessage);
      EXPECT_FALSE(r.value);
      // The fake did return outputs here. They must be dropped when the check fails, or a rejected
      // result would still be visible in the answer.
      EXPECT_TRUE(r.values.empty());
    }
  }

  fake().answer = NativeResult::failed("btype must be lowpass or highpass");
  Answer f = run("design", {{"fc", text("1 kHz")}, {"N", integer(4)}, {"btype", text("LowPass")}, {"fs", num(8000)}});
  EXPECT_EQ(f.outcome, Outcome::InvalidInput);
  // The reason from the dispatcher is wrapped: the procedure's name goes in front and a full stop
  // behind, so the reason itself is given without one.
  EXPECT_EQ(f.message, "Design: btype must be lowpass or highpass.");
  EXPECT_EQ(f.si, (SiList{{"fc", 1000.0}, {"fs", 8000.0}}));  // coerced inputs are not SI values
  // Coercion keeps a whole number an integer argument, and a choice reaches the dispatcher in the
  // declared spelling, so "LowPass" arrives as "lowpass".
  EXPECT_EQ(fake().inputs.at("N"), ArgValue::integer(4));
  EXPECT_EQ(fake().inputs.at("btype"), ArgValue::text("lowpass"));

  // A native procedure that the dispatcher does not know is an internal error and not the user's
  // mistake, because the model claims that the procedure is native.
  fake().answer = NativeResult::not_handled();
  Answer n = run("alias_frequency", in);
  EXPECT_EQ(n.outcome, Outcome::InternalError);
  EXPECT_EQ(n.message, kInternalErrorMessage);

  const Model without = load_fixture(false);
  // Taken after the earlier runs, so an unchanged count proves that this model never fell back on
  // the fake.
  const int calls = fake().calls;
  Answer w = run("alias_frequency", in, without);
  EXPECT_EQ(w.outcome, Outcome::InternalError);
  EXPECT_EQ(w.message, kInternalErrorMessage);
  EXPECT_EQ(fake().calls, calls);
}

TEST_F(SolveTest, ArgumentsOfTheDispatcher) {
  // Optional inputs not given are absent; a text choice shows as a text row.
  Answer a = run("design", {{"btype", text(" HighPass ")}, {"fc", num(5)}});
  // The default answer names f_alias and not g, the primary output of design. The run still counts
  // as solved, since the outcome does not depend on g being there.
  EXPECT_EQ(a.outcome, Outcome::Solved) << a.message;
  EXPECT_EQ(fake().inputs.size(), 2u);
  EXPECT_EQ(fake().inputs.count("N"), 0u);
  ASSERT_EQ(a.input_rows.size(), 2u);
  // fc comes first although btype was given first, so the rows do not simply follow the order of
  // the call.
  EXPECT_EQ(a.input_rows[0].symbol, "fc");
  EXPECT_EQ(a.input_rows[1].symbol, "btype");
  EXPECT_EQ(a.input_rows[1].text, "highpass");

  // A repeated name keeps its first position and its last value.
  Answer r = run("design", {{"fc", num(1)}, {"ratio", num(2)}, {"fc", num(3)}, {"count", num(0.5)}});
  // The second fc replaces 1 by 3 but stays ahead of ratio. The count of 0.5 makes the run fail
  // before the dispatcher, which is enough here because the inputs read so far are kept.
  EXPECT_EQ(r.si, (SiList{{"fc", 3.0}, {"ratio", 2.0}, {"count", 0.5}}));
}

TEST_F(SolveTest, QuantitiesToSi) {
  struct Case {
    const char* name;
    InputValue value;
    double si;
  };
  // A bare number is taken as already in SI, so 300 for T stays 300. With a unit, 20 °C becomes
  // 293.15 as a temperature but 20 as a difference, where the offset must not be added. One rpm is
  // 2π/60, about 0.10472 rad/s. The literal is split before "C" because a hex escape takes in all
  // hex digits that follow, and C is one.
  const std::vector<Case> cases = {
      {"fc", text("7 kHz"), 7000.0},       {"fc", integer(7000), 7000.0},  {"fc", num(7000.0), 7000.0},
      {"fc", text("  -2.5e3 Hz "), -2500.0}, {"T", text("20 \xC2\xB0" "C"), 293.15}, {"dT", text("20 \xC2\xB0" "C"), 20.0},
      {"T", integer(300), 300.0},          {"w", text("60 rpm"), 60 * 0.10471975511965977},
      {"fc", num(NAN), NAN},
  };
  for (const Case& c : cases) {
    std::vector<GivenInput> in = {{c.name, c.value}, {"count", num(0.5)}};  // stop before the dispatcher
    // fc is required, and a run stopped for a missing input reports no SI values, so the other
    // cases need it to have anything to compare.
    if (std::string(c.name) != "fc") in.insert(in.begin(), {"fc", num(1)});
    Answer a = run("design", in);
    bool found = false;
    for (const auto& [n, x] : a.si) {
      if (n != c.name) continue;
      found = true;
      // NaN is not equal to itself, so EXPECT_DOUBLE_EQ would fail even on the right result.
      if (std::isnan(c.si)) {
        EXPECT_TRUE(std::isnan(x)) << c.name;
      } else {
        EXPECT_DOUBLE_EQ(x, c.si) << c.name << " " << input_repr(c.value);
      }
    }
    // Without this check, a missing input would leave the loop with nothing compared and the test
    // would pass.
    EXPECT_TRUE(found) << c.name;
  }
}

// Uses x of calc, which declares no kind and so is read as a number without a unit.
TEST_F(SolveTest, PlainNumbers) {
  struct Case {
    InputValue value;
    double x;  // NaN: no number
  };
  // Spaces may separate groups of exactly three digits, so "1 000" is read but "1 23" and "1 0000"
  // are not. The narrow no-break space, U+202F, works as a separator as well. A fraction over zero
  // is refused for either sign of the zero. JSON booleans count as 1 and 0, but a JSON number or
  // string is refused even when it holds 5.
  const std::vector<Case> cases = {
      {text("3/4"), 0.75},      {text("1 000"), 1000.0},     {text("1e3"), 1000.0},
      {text(" -5 "), -5.0},     {text("1 000 000.5"), 1000000.5}, {text("12\xE2\x80\xAF" "345"), 12345.0},
      {text("3 / 4"), 0.75},    {integer(3), 3.0},           {InputValue::json(Json::boolean(true)), 1.0},
      {InputValue::json(Json::boolean(false)), 0.0},
      {text("2/0"), NAN},       {text("2/-0"), NAN},         {text("abc"), NAN},
      {text("inf"), NAN},       {text("1,5"), NAN},          {text(""), NAN},
      {text("1 2"), NAN},       {text("1 23"), NAN},         {text("1234 567"), NAN},
      {text("1 000 00"), NAN},  {text("1 0000"), NAN},       {text("\xCE\xB1" "1"), NAN},
      {InputValue::json(Json::array()), NAN},                {InputValue::json(Json::null()), NAN},
      {InputValue::json(Json::number("5")), NAN},            {InputValue::json(Json::string("5")), NAN},
  };
  for (const Case& c : cases) {
    Answer a = run("calc", {{"x", c.value}});
    if (std::isnan(c.x)) {
      EXPECT_EQ(a.outcome, Outcome::InvalidInput) << input_repr(c.value);
      EXPECT_EQ(a.message, "x=" + input_repr(c.value) + " is not a number.");
    } else {
      EXPECT_EQ(a.outcome, Outcome::Solved) << input_repr(c.value) << " " << a.message;
      ASSERT_EQ(a.si.size(), 1u);
      EXPECT_DOUBLE_EQ(a.si[0].second, c.x) << input_repr(c.value);
    }
  }
  // The loop builds its expected message with input_repr, so a mistake there would go unnoticed.
  // This line pins the text itself.
  EXPECT_EQ(run("calc", {{"x", text("abc")}}).message, "x='abc' is not a number.");
}

TEST(ReadNumberText, Grammar) {
  struct Case {
    const char* text;
    std::optional<double> x;
  };
  // The reader does not insist on finite values: "1e400" overflows to infinity and is still a
  // number here, while "nan" is not. Grouping also works after the point, as in "0.123 456". A
  // sign may stand apart from its digits, but only one slash is allowed.
  const std::vector<Case> cases = {
      {"5", 5.0},        {"5.", 5.0},       {".5", 0.5},      {"+5e-1", 0.5},  {"1E3", 1000.0},
      {"1/4", 0.25},     {"-1/-4", 0.25},   {"inf/2", INFINITY}, {"1/2/3", std::nullopt},
      {"e5", std::nullopt}, {"1e", std::nullopt}, {".", std::nullopt}, {"0x10", std::nullopt},
      {"1_000", std::nullopt}, {"nan", std::nullopt}, {"1e400", INFINITY}, {"12 345 678", 12345678.0},
      {"0.123 456", 0.123456}, {"1 2/4", std::nullopt}, {"- 5", -5.0},
      {"1 2", std::nullopt},  // two numbers, not twelve
      {"1 000", 1000.0},      {"1 0000", std::nullopt}, {"1 000 00", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<double> x = read_number_text(c.text);
    EXPECT_EQ(x.has_value(), c.x.has_value()) << c.text;
    if (x && c.x) {
      // Exact equality is meant: it also holds for the infinite rows, and the table expects no
      // NaN.
      EXPECT_EQ(*x, *c.x) << c.text;
    }
  }
}

// A condition that does not hold gives InvalidInput. One whose value cannot be worked out, as with
// NaN or with the missing k of cond_missing, counts as not holding instead of being skipped.
TEST_F(SolveTest, Conditions) {
  struct Case {
    const char* key;
    double x;
    double k;  // imaginary part of the diff, for cond_gt
    bool holds;
  };
  // For cond_gt the diff is x + k·i. An imaginary part of 1e-11 fails at x = 1, yet the larger
  // 1e-10 passes at x = 1000, so it is judged relative to the size of the value. "!=" treats 1e-13
  // as zero but not -2e-12, whereas ">=" has no such margin and refuses even -1e-300. "==" does
  // not hold even for a diff of 0.
  const std::vector<Case> cases = {
      {"cond_gt", 1, 0, true},       {"cond_gt", 0, 0, false},     {"cond_gt", NAN, 0, false},
      {"cond_gt", 1, 1e-11, false},  {"cond_gt", 1000, 1e-10, true},
      {"cond_lt", -1, 0, true},      {"cond_lt", 0, 0, false},     {"cond_ge", 0, 0, true},
      {"cond_ge", -1e-300, 0, false}, {"cond_le", 0, 0, true},     {"cond_le", 1, 0, false},
      {"cond_ne", 1e-13, 0, false},  {"cond_ne", -2e-12, 0, true}, {"cond_eq", 0, 0, false},
      {"cond_missing", 1, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<GivenInput> in = {{"x", num(c.x)}};
    // Only cond_gt may get k here. For the procedures that do not declare it, the run would end in
    // InvalidInput for the undeclared name, which looks the same as a failed condition.
    // cond_missing declares k but has to go without it.
    if (std::string(c.key) == "cond_gt") in.push_back({"k", num(c.k)});
    Answer a = run(c.key, in);
    EXPECT_EQ(a.outcome, c.holds ? Outcome::Solved : Outcome::InvalidInput) << c.key << " " << c.x << " " << a.message;
  }
}

// calc is not native: y comes from its output tree as 2 * x and is then checked against its
// equation.
TEST_F(SolveTest, NonNativeOutputs) {
  Answer a = run("calc", {{"x", text("-0.0")}, {"c", text("B")}});
  EXPECT_EQ(a.outcome, Outcome::Solved) << a.message;
  ASSERT_EQ(a.values.size(), 1u);
  EXPECT_EQ(a.values[0].value, Json::number("0.0"));  // -0.0 written as 0.0
  EXPECT_EQ(a.values[0].unit, "Hz");
  EXPECT_EQ(a.unit, "Hz");
  ASSERT_EQ(a.input_rows.size(), 2u);
  EXPECT_EQ(a.input_rows[1].text, "b");  // a choice is coerced on any procedure

  Answer b = run("calc", {{"x", num(1.5)}});
  ASSERT_TRUE(b.value);
  // 2 * 1.5 = 3, and the equation gives the same, so the result passes the check.
  EXPECT_EQ(*b.value, 3.0);
}

// Calls collect_outputs directly. The entries follow the order of the outputs passed in, not the
// document, where f_alias is declared before folds. A unit appears only where the declared kind
// has one: folds is a plain number and zz is not declared, so both get an empty unit, and the null
// value is kept.
TEST(CollectOutputs, KeepsOrderAndUnits) {
  const Model& m = model();
  const Procedure& p = *m.find_procedure("alias_frequency");
  std::vector<NativeOutput> outs = {{"folds", Json::number("2")}, {"zz", Json::null()}, {"f_alias", Json::number("1.5")}};
  std::vector<ValueEntry> v = collect_outputs(outs, p, m);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], (ValueEntry{"folds", Json::number("2"), ""}));
  EXPECT_EQ(v[1], (ValueEntry{"zz", Json::null(), ""}));
  EXPECT_EQ(v[2], (ValueEntry{"f_alias", Json::number("1.5"), "Hz"}));
}

// Gives a relation and a procedure the same key. Both would accept the call, so only the name in
// the answer shows which was chosen.
TEST(SolveEntry, ProceduresBeforeRelations) {
  ModelLoad l = load_model(R"({"kinds":{"length":{"unit":"m","dim":["0","1"]}},
    "relations":[{"key":"shared","name":"Relation","symbols":{"x":{"kind":"length"}},"order":["x"],
                  "forms":{},"residual_terms":[],"residual_bounded":[]}],
    "procedures":[{"key":"shared","name":"Procedure","primary":"y","inputs":[{"symbol":"x"}],
                   "outputs":[{"symbol":"y","expr":{"s":"x"}}]}]})");
  ASSERT_TRUE(l.ok()) << l.error();
  Answer a = solve(l.value(), "shared", std::vector<GivenInput>{{"x", InputValue::number(2)}});
  EXPECT_EQ(a.outcome, Outcome::Solved);
  EXPECT_EQ(a.name, "Procedure");
  // solve_procedure alone answers an unknown key as solve does.
  a = solve_procedure(l.value(), "none", {});
  EXPECT_EQ(a.outcome, Outcome::InvalidInput);
  EXPECT_EQ(a.message, "unknown capability 'none'");
}

}  // namespace
}  // namespace solve_test
}  // namespace qv
