// The formula path on small relations written here: x = v·t, V = R·I with R
// positive, a quadratic with two solved forms, defaults on temperatures, and
// relations built to reach the solver's rarer roads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/engine/formula/formula.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/num/float_text.h"

namespace qv {
namespace formula_test {
namespace {

// Pieces of one-key expression nodes.
std::string s(const char* name) { return std::string(R"({"s":")") + name + "\"}"; }
// The number is passed as text and copied unchanged into the JSON, so a case such as 3e-310
// reaches the model loader exactly as written.
std::string n(const char* x) { return std::string(R"({"n":)") + x + "}"; }
std::string mul(const std::string& a, const std::string& b) { return R"({"*":[)" + a + "," + b + "]}"; }
std::string add(const std::string& a, const std::string& b) { return R"({"+":[)" + a + "," + b + "]}"; }
std::string pw(const std::string& a, const std::string& b) { return R"({"^":[)" + a + "," + b + "]}"; }
// The helpers have no subtraction, so a minus sign is written as a product with -1.
std::string neg(const std::string& a) { return mul(n("-1"), a); }

// x = (s ± sqrt(s² - 4p)) / 2
std::string root(const char* sign) {
  // Holds the square root of s² - 4p, not the difference itself: the sum is raised to the ratio
  // 1/2. For s = 1 and p = 1 the sum is -3, which leaves no real root.
  std::string disc = pw(add(pw(s("s"), n("2")), mul(n("-4"), s("p"))), R"({"q":[1,2]})");
  return mul(R"({"q":[1,2]})", add(s("s"), mul(n(sign), disc)));
}

// Builds the same relation under two keys that differ in the sign allowed for x. The "+" form
// comes first, and tests rely on that order: s = -1, p = -6 gives √25 = 5 and the values 2, then
// -3.
std::string quadratic(const char* key, const char* sign) {
  return std::string(R"({"key":")") + key + R"(","name":"Quadratic","equation":"x^2 - s x + p = 0","lhs":"x",
    "symbols":{"x":{"kind":"length","sign":")" + sign + R"("},"s":{"kind":"length"},"p":{"kind":"area"}},
    "order":["x","s","p"],"dimensions_consistent":true,
    "forms":{"x":[{"form":)" + root("1") + R"(,"terms":[],"bounded_terms":[]},
                  {"form":)" + root("-1") + R"(,"terms":[],"bounded_terms":[]}]},
    "residual_terms":[)" + pw(s("x"), n("2")) + "," + neg(mul(s("s"), s("x"))) + "," + s("p") +
         R"(],"residual_bounded":[]})";
}

// Wraps an expression as a solved form with empty term lists, the smallest form these relations
// use.
std::string form(const std::string& f) { return R"({"form":)" + f + R"(,"terms":[],"bounded_terms":[]})"; }

// One equation solved for each of its three quantities, so a test can leave out whichever it wants
// computed. The residual is x - v·t and has to vanish at a correct answer. The flag yields a copy
// that differs only in being marked dimensionally inconsistent.
std::string motion(const char* key, bool consistent) {
  return std::string(R"({"key":")") + key + R"(","name":"Uniform motion","equation":"x = v·t","lhs":"x",
    "symbols":{"x":{"kind":"length"},"v":{"kind":"speed"},"t":{"kind":"time"}},"order":["x","v","t"],
    "assumptions":["constant speed"],"requires":["straight line","no wind"],
    "dimensions_consistent":)" + (consistent ? "true" : "false") + R"(,
    "forms":{"x":[)" + form(mul(s("v"), s("t"))) + R"(],"v":[)" + form(mul(s("x"), pw(s("t"), n("-1")))) +
         R"(],"t":[)" + form(mul(s("x"), pw(s("v"), n("-1")))) + R"(]},
    "residual_terms":[)" + s("x") + "," + neg(mul(s("v"), s("t"))) + R"(],"residual_bounded":[]})";
}

// Builds the complete model as one JSON text. Relations that need explaining carry their own notes
// below; the kinds they name have to appear in the table at the end, except in bad_kind, which
// depends on an unknown one.
std::string document() {
  // Only R has a sign condition, so R can show both a violated input and a quantity solved for.
  const std::string ohm = R"({"key":"ohm","name":"Ohm's law","equation":"V = R·I","lhs":"V",
    "symbols":{"V":{"kind":"voltage"},"R":{"kind":"resistance","sign":"positive","desc":"resistance"},
               "I":{"kind":"current"}},"order":["V","R","I"],"dimensions_consistent":true,
    "forms":{"V":[)" + form(mul(s("R"), s("I"))) + R"(],"R":[)" + form(mul(s("V"), pw(s("I"), n("-1")))) +
                          R"(],"I":[)" + form(mul(s("V"), pw(s("R"), n("-1")))) + R"(]},
    "residual_terms":[)" + s("V") + "," + neg(mul(s("R"), s("I"))) + R"(],"residual_bounded":[]})";
  // The defaults differ on purpose: T0 gives its value as a number, dT gives it as text with its
  // own assumption wording, and k has an empty unit. Only T1 has a solved form.
  const std::string heat = R"({"key":"heat","name":"Heating","equation":"T1 = T0 + dT","lhs":"T1",
    "symbols":{"T1":{"kind":"temperature"},
               "T0":{"kind":"temperature","default":{"value":20,"unit":"°C"}},
               "dT":{"kind":"temperature_difference","default":{"value":"20","unit":"°C","assumption":"a 20 degree rise"}},
               "k":{"kind":"ratio","default":{"value":1,"unit":""}}},
    "order":["T1","T0","dT","k"],"dimensions_consistent":true,
    "forms":{"T1":[)" + form(add(s("T0"), s("dT"))) + R"(]},
    "residual_terms":[)" + s("T1") + "," + neg(s("T0")) + "," + neg(s("dT")) + R"(],"residual_bounded":[]})";
  // A plain difference, so inputs that are large and nearly equal cancel, and the number of
  // surviving digits follows from how close they are.
  const std::string beat = R"({"key":"beat","name":"Beat","equation":"d = a - b","lhs":"d",
    "symbols":{"d":{"kind":"frequency","desc":"beat frequency"},"a":{"kind":"frequency"},"b":{"kind":"frequency"}},
    "order":["d","a","b"],"dimensions_consistent":true,
    "forms":{"d":[)" + form(add(s("a"), neg(s("b")))) + R"(]},
    "residual_terms":[)" + s("d") + "," + neg(s("a")) + "," + s("b") + R"(],"residual_bounded":[]})";
  // y = s · (z^-1)^0 at z = 0: the value is s, its first-order bound unknown
  // (NaN); the residual's large cancelling terms make the polishing bound
  // far larger than the value.
  const std::string fragile = R"({"key":"fragile","name":"Fragile","lhs":"y",
    "symbols":{"y":{"kind":"length"},"s":{"kind":"length"},"B":{"kind":"length"},"z":{"kind":"length"}},
    "order":["y","s","B","z"],"dimensions_consistent":true,
    "forms":{"y":[)" + form(mul(s("s"), pw(pw(s("z"), n("-1")), n("0")))) + R"(]},
    "residual_terms":[)" + s("B") + "," + neg(s("B")) + "," + s("y") + "," + neg(s("s")) +
                              R"(],"residual_bounded":[]})";
  // The form is the constant 3e-310, below the smallest normal double (about 2.2e-308). The input
  // a does not enter it; it gives the relation something to be called with.
  const std::string tiny = R"({"key":"tiny","name":"Tiny","lhs":"y",
    "symbols":{"y":{"kind":"length"},"a":{"kind":"length"}},"order":["y","a"],"dimensions_consistent":true,
    "forms":{"y":[)" + form(n("3e-310")) + R"(]},"residual_terms":[],"residual_bounded":[]})";
  // b = a / y, solved as y = a / b: at a = 0 the form gives 0, where the
  // residual term a / y divides by zero.
  const std::string share = R"({"key":"share","name":"Share","equation":"b = a / y","lhs":"y",
    "symbols":{"y":{"kind":"length"},"a":{"kind":"area"},"b":{"kind":"length"}},"order":["y","a","b"],
    "dimensions_consistent":true,"forms":{"y":[)" + form(mul(s("a"), pw(s("b"), n("-1")))) + R"(]},
    "residual_terms":[)" + mul(s("a"), pw(s("y"), n("-1"))) + "," + neg(s("b")) + R"(],"residual_bounded":[]})";
  // g = ln(y) - ln(a), solved as y = a·exp(g): exp(-800) underflows to 0,
  // where the residual term ln(y) has no finite value.
  const std::string gain = R"({"key":"gain","name":"Gain","equation":"g = ln y - ln a","lhs":"g",
    "symbols":{"y":{"kind":"length"},"a":{"kind":"length"},"g":{"kind":"ratio"}},"order":["y","a","g"],
    "dimensions_consistent":true,
    "forms":{"y":[)" + form(mul(s("a"), R"({"f":"exp","a":[)" + s("g") + "]}")) + R"(]},
    "residual_terms":[)" + s("g") + "," + neg(R"({"f":"log","a":[)" + s("y") + "]}") + "," +
                           R"({"f":"log","a":[)" + s("a") + R"(]}],"residual_bounded":[]})";
  // y = a, with a solved form that disagrees with it: far off (2·a) and
  // within polishing reach (1.000001·a).
  auto off = [&](const char* key, const char* factor) {
    // Only the solved form is multiplied by the factor. The residual stays y - a, so the two
    // disagree by exactly that factor and the residual decides which is right.
    return std::string(R"({"key":")") + key + R"(","name":"Copy","equation":"y = a","lhs":"y",
    "symbols":{"y":{"kind":"length"},"a":{"kind":"length"}},"order":["y","a"],"dimensions_consistent":true,
    "forms":{"y":[)" + form(mul(n(factor), s("a"))) + R"(]},
    "residual_terms":[)" + s("y") + "," + neg(s("a")) + R"(],"residual_bounded":[]})";
  };
  // y = log(10^x): at x = 1000 the value is exact (the logarithm of a power
  // is taken without forming the power), but its bound is NaN, as 10^1000
  // overflows.
  const std::string log_power = R"({"key":"log_power","name":"Log of a power","equation":"y = log 10^x",
    "lhs":"y","symbols":{"y":{"kind":"ratio"},"x":{"kind":"ratio"}},"order":["y","x"],"dimensions_consistent":true,
    "forms":{"y":[)" + form(R"({"f":"log","a":[)" + pw(n("10"), s("x")) + "]}") + R"(]},
    "residual_terms":[)" + s("y") + "," + neg(R"({"f":"log","a":[)" + pw(n("10"), s("x")) + "]}") +
                                R"(],"residual_bounded":[]})";
  // The kind "nowhere" has no entry in the table of kinds, which loading tolerates; the trouble
  // shows only when q is given a value.
  const std::string bad_kind = R"({"key":"bad_kind","name":"Bad","lhs":"y",
    "symbols":{"y":{"kind":"length"},"q":{"kind":"nowhere"}},"order":["y","q"],"dimensions_consistent":true,
    "forms":{"y":[)" + form(s("q")) + R"(]},"residual_terms":[],"residual_bounded":[]})";
  // The dim lists hold exponents of base units, and short lists leave off trailing zeros: speed is
  // length 1, time -1. The two temperature kinds share unit and dimension and differ by the
  // "difference" flag, which decides whether an offset such as that of °C applies. Angular
  // frequency differs from frequency by its nonzero eighth entry.
  return R"({"kinds":{
    "length":{"unit":"m","dim":["0","1"]},"area":{"unit":"m^2","dim":["0","2"]},
    "speed":{"unit":"m/s","dim":["0","1","-1"]},"time":{"unit":"s","dim":["0","0","1"]},
    "voltage":{"unit":"V","dim":["1","2","-3","-1"]},"resistance":{"unit":"Ω","dim":["1","2","-3","-2"]},
    "current":{"unit":"A","dim":["0","0","0","1"]},"frequency":{"unit":"Hz","dim":["0","0","-1"]},
    "temperature":{"unit":"K","dim":["0","0","0","0","1"]},
    "temperature_difference":{"unit":"K","dim":["0","0","0","0","1"],"difference":true},
    "ratio":{"unit":"1"},"angular_frequency":{"unit":"rad/s","dim":["0","0","-1","0","0","0","0","1"]}},
   "labels":{"initial speed":["speed","initial"],"distance":["length","plain"],"travel":["length","far"]},
   "relations":[)" +
         motion("motion", true) + "," + motion("motion_loose", false) + "," + ohm + "," + quadratic("quad", "any") +
         "," + quadratic("quad_pos", "positive") + "," + heat + "," + beat + "," + fragile + "," + tiny + "," +
         share + "," + gain + "," + off("copy_far", "2") + "," + off("copy_near", "1.000001") + "," + log_power + "," + bad_kind +
         "]}";
}

// The model is loaded on first use and kept for the whole run, so references into it stay valid
// across tests. A loading error is recorded once and leaves an empty model behind.
const Model& model() {
  static const Model m = [] {
    ModelLoad l = load_model(document());
    if (!l.ok()) {
      ADD_FAILURE() << l.error();
      return Model{};
    }
    return std::move(l).value();
  }();
  return m;
}

// The pointer from the lookup is dereferenced directly, so the key has to be one of those in
// document().
const Relation& relation(std::string_view key) { return *model().find_relation(key); }

InputValue text(const char* t) { return InputValue::text(t); }
// A bare number is taken in the unit of the quantity's kind, so num(2) for v means 2 m/s. Text
// brings its own unit and is converted.
InputValue num(double x) { return InputValue::number(x); }

// Without a target, solve has to work out from the inputs which quantity to compute.
Answer run(std::string_view key, std::vector<GivenInput> in, std::optional<std::string_view> target = std::nullopt) {
  return solve(model(), key, in, target);
}

// One call and the outcome and message it has to give. The label appears only in failure output,
// to tell which row went wrong.
struct Row {
  const char* label;
  std::string key;
  std::vector<GivenInput> inputs;
  std::optional<std::string_view> target;
  Outcome outcome;
  std::string message;
};

// Every outcome of the formula path that ends without a value.
TEST(FormulaPath, Outcomes) {
  // Quantities are listed in the relation's "order", each with its kind and unit; both the
  // unknown-input and the unknown-target messages use this list.
  const std::string takes = "x (length, m), v (speed, m/s), t (time, s)";
  const std::string closing = "These inputs cannot all hold at once: check each value and its unit.";
  // The quadratic rows follow from s² - 4p. With s = -1 and p = -6 it is 25 and the roots are 2
  // and -3; with s = 1 and p = 1 it is -3 and nothing real remains; with s = -5 and p = 6 it is 1,
  // giving -2 and -3, both refused where x must be positive, and the message quotes the first.
  // Giving only x to motion leaves v and t both open, so both are asked for, while giving only v
  // asks just for t.
  const std::vector<Row> rows = {
      {"unknown name", "motion", {{"V", num(1)}}, std::nullopt, Outcome::InvalidInput,
       "'V' is not an input of motion. It takes: " + takes + "."},
      {"unreadable quantity", "motion", {{"v", text("abc")}}, std::nullopt, Outcome::InvalidInput,
       "cannot read v='abc': give a number and a unit of speed (e.g. '3 m/s')."},
      {"unreadable unit", "motion", {{"v", text("3 parsecs")}}, std::nullopt, Outcome::InvalidInput,
       "cannot read v='3 parsecs': give a number and a unit of speed (e.g. '3 m/s')."},
      {"wrong dimension", "motion", {{"v", text("3 kg")}}, std::nullopt, Outcome::InvalidInput,
       "v is a speed: its unit must be like m/s, not 'kg'."},
      {"caller's name in the message", "motion", {{"Speed", text("3 kg")}}, std::nullopt, Outcome::InvalidInput,
       "Speed is a speed: its unit must be like m/s, not 'kg'."},
      {"unknown target", "motion", {{"v", num(1)}}, "nope", Outcome::InvalidInput,
       "target 'nope' is not a quantity of motion. It has: " + takes + "."},
      {"target given", "motion", {{"v", num(2)}, {"t", num(3)}}, "v", Outcome::InvalidInput,
       "v is given as an input and asked for as the target."},
      {"nothing missing", "motion", {{"x", num(1)}, {"v", num(2)}, {"t", num(3)}}, std::nullopt,
       Outcome::InvalidInput, "every quantity of motion is given; leave out the one to compute (or pass target=)."},
      {"one more needed", "motion", {{"v", num(2)}}, std::nullopt, Outcome::NeedsInput,
       "motion needs t (time, s). Example: solve('motion', v='... m/s', t='... s')."},
      {"target not determined", "motion", {{"x", num(2)}}, std::nullopt, Outcome::NeedsInput,
       "motion needs v (speed, m/s), t (time, s). Example: solve('motion', v='... m/s', t='... s')."},
      {"asked for R with only V", "ohm", {{"V", num(2)}}, "R", Outcome::NeedsInput,
       "ohm needs I (current, A). Example: solve('ohm', V='... V', I='... A')."},
      {"sign violated", "ohm", {{"R", text("-5 \xCE\xA9")}, {"I", num(2)}}, std::nullopt, Outcome::InvalidInput,
       "Ohm's law: resistance (R) must be greater than zero, but it was given as -5 \xCE\xA9. Check this input."},
      {"several values", "quad", {{"s", num(-1)}, {"p", num(-6)}}, std::nullopt, Outcome::Ambiguous,
       "Quadratic: these inputs allow 2 values of length (x): 2 m, -3 m. The formula alone cannot choose between "
       "them; use a capability or a condition that tells them apart."},
      {"no real value", "quad", {{"s", num(1)}, {"p", num(1)}}, std::nullopt, Outcome::InvalidInput,
       "Quadratic: with these inputs, no real value of length (x) satisfies the formula (it would need, for example, "
       "the square root or logarithm of a negative number, or a division by zero). " + closing},
      {"all rejected", "quad_pos", {{"s", num(-5)}, {"p", num(6)}}, std::nullopt, Outcome::InvalidInput,
       "Quadratic: with these inputs, length (x) would come out as -2 m, which is impossible: it must be greater "
       "than zero. " + closing},
      {"underflow", "tiny", {{"a", num(1)}}, std::nullopt, Outcome::OutOfScope,
       "Tiny: with these inputs, length (y) comes out at about 1e-310 m, smaller than the smallest number this "
       "program can represent (about 1e-308): it is effectively zero."},
      {"no digit certain", "fragile", {{"s", num(3)}, {"B", num(1e20)}, {"z", num(0)}}, std::nullopt,
       Outcome::OutOfScope,
       "Fragile: with these inputs length (y) cannot be computed reliably: nearly equal quantities cancel in the "
       "formula. Give the inputs with more significant digits, or check that they are not almost equal by "
       "mistake."},
      {"kind missing from the model", "bad_kind", {{"q", num(1)}}, std::nullopt, Outcome::InternalError,
       std::string(kInternalErrorMessage)},
  };
  // Checks are non-fatal, so one wrong row does not hide the others. An outcome other than Solved
  // must carry no value, even where the solver had a number in hand, as for "tiny" and "fragile".
  for (const Row& r : rows) {
    Answer a = run(r.key, r.inputs, r.target);
    EXPECT_EQ(a.outcome, r.outcome) << r.label;
    EXPECT_EQ(a.message, r.message) << r.label;
    EXPECT_FALSE(a.value) << r.label;
  }
}

// A long name or target given through the API is quoted clipped, as solve's
// own messages quote it.
TEST(FormulaPath, LongNamesAreQuotedClipped) {
  const std::string long_name(100000, 'V');
  // Keeps 79 characters and adds an ellipsis, 80 characters in all. The names are plain ASCII, so
  // cutting by bytes is the same as cutting by characters here.
  const std::string shown = long_name.substr(0, 79) + "\u2026";
  Answer a = run("motion", {{long_name, num(1)}});
  EXPECT_EQ(a.outcome, Outcome::InvalidInput);
  // rfind with position 0 can match only at the start, so it works as a "begins with" test and
  // does not search the rest of the message.
  EXPECT_EQ(a.message.rfind("'" + shown + "' is not an input of motion. It takes: ", 0), 0u) << a.message.substr(0, 200);
  // Bounds the whole message, so the name of 100000 characters cannot come back in some later part
  // of it either.
  EXPECT_LT(a.message.size(), 400u);
  // The input is valid here, so the target is the only thing left to complain about.
  Answer t = run("motion", {{"v", num(1)}}, long_name);
  EXPECT_EQ(t.outcome, Outcome::InvalidInput);
  EXPECT_EQ(t.message.rfind("target '" + shown + "' is not a quantity of motion. It has: ", 0), 0u)
      << t.message.substr(0, 200);
  EXPECT_LT(t.message.size(), 400u);
}

TEST(FormulaPath, SolvedAnswer) {
  // The time is converted first, 3000 ms = 3 s, and then x = 2 · 3 = 6 m.
  Answer a = run("motion", {{"v", num(2)}, {"t", text("3000 ms")}});
  EXPECT_EQ(a.outcome, Outcome::Solved) << a.message;
  EXPECT_EQ(a.message, "");
  ASSERT_TRUE(a.value);
  EXPECT_DOUBLE_EQ(*a.value, 6.0);
  EXPECT_EQ(a.unit, "m");
  EXPECT_EQ(a.phrase, "length");
  EXPECT_EQ(a.name, "Uniform motion");
  EXPECT_EQ(a.equation, "x = v·t");
  EXPECT_EQ(a.solved_for, "x");
  EXPECT_EQ(a.target, "x");
  // The relation's assumptions come first, and its "requires" entries are joined into one closing
  // sentence, not listed one by one.
  EXPECT_EQ(a.assumptions, (std::vector<std::string>{"constant speed", "the situation is: straight line, no wind"}));
  // The inputs are reported in SI units in the order given, without the computed x.
  EXPECT_EQ(a.si, (SiList{{"v", 2.0}, {"t", 3.0}}));
  // The rows are indexed below, so a wrong count has to end the test before the list is read past
  // its end.
  ASSERT_EQ(a.input_rows.size(), 2u);
  EXPECT_EQ(a.input_rows[0].symbol, "v");
  EXPECT_EQ(a.input_rows[0].unit, "m/s");
  // A bare number is shown with the unit it was taken in, while text from the caller is repeated
  // as typed: "3000 ms" stays, next to its SI value 3.
  EXPECT_EQ(a.input_rows[0].text, "2 m/s");
  EXPECT_EQ(a.input_rows[1].text, "3000 ms");
  EXPECT_EQ(a.input_rows[1].si, 3.0);
  // A single answer goes into value; the list of values stays empty.
  EXPECT_TRUE(a.values.empty());

  // The target by the kind of exactly one symbol; a name given twice keeps
  // its first position and its last value.
  Answer t = run("motion", {{"x", num(12)}, {"v", num(1)}, {"speed", num(4)}}, "time");
  // "speed" names v by its kind, so it is the same input as the earlier v = 1 and replaces it. The
  // result is 12 / 4 = 3 s, where the first value would have given 12 s.
  EXPECT_EQ(t.outcome, Outcome::Solved) << t.message;
  EXPECT_DOUBLE_EQ(t.value.value_or(0), 3.0);
  EXPECT_EQ(t.si, (SiList{{"x", 12.0}, {"v", 4.0}}));

  Answer r = run("ohm", {{"V", text("10 V")}, {"I", text("2000 mA")}});
  EXPECT_EQ(r.outcome, Outcome::Solved) << r.message;
  EXPECT_EQ(r.solved_for, "R");  // the one quantity missing
  // 2000 mA is 2 A, so R = 10 / 2 = 5. The form I^-1 is multiplied by V, and the result satisfies
  // the sign condition on R.
  EXPECT_DOUBLE_EQ(r.value.value_or(0), 5.0);
  EXPECT_EQ(r.phrase, "resistance");

  // With the target positive, the negative root is rejected.
  Answer q = run("quad_pos", {{"s", num(-1)}, {"p", num(-6)}});
  // The roots are 2 and -3 as in the ambiguous case, but the sign condition leaves one, so the
  // same inputs now have a definite answer.
  EXPECT_EQ(q.outcome, Outcome::Solved) << q.message;
  EXPECT_DOUBLE_EQ(q.value.value_or(0), 2.0);
}

// A bound that cannot be told (NaN) is not a loss of digits: a value that
// satisfies the relation is the answer.
TEST(FormulaPath, UnknownBoundIsNotCancellation) {
  // The solver is called directly first, to establish that the bound really is NaN here. Without
  // that, the Solved outcome below could come from an ordinary bound and would prove nothing about
  // an unknown one.
  RelationResult r = solve_relation(relation("log_power"), "y", expr::ValueTable{{"x", 1000.0}});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(std::isnan(r.value().bound));
  Answer a = run("log_power", {{"x", num(1000)}});
  EXPECT_EQ(a.outcome, Outcome::Solved) << a.message;
  EXPECT_EQ(a.message, "");
  // log 10^x is x · ln 10, about 2302.6 for x = 1000, so the expected value can be written without
  // forming 10^1000.
  EXPECT_DOUBLE_EQ(a.value.value_or(0), 1000 * std::log(10.0));
  // A small x, where the bound is known, gives the same kind of answer.
  Answer b = run("log_power", {{"x", num(2)}});
  EXPECT_EQ(b.outcome, Outcome::Solved) << b.message;
  EXPECT_DOUBLE_EQ(b.value.value_or(0), 2 * std::log(10.0));
}

TEST(FormulaPath, NotDimensionallyConsistent) {
  // With these inputs x = 2 · 3 = 6 could be computed; the answer is withheld solely because the
  // relation is marked inconsistent.
  Answer a = run("motion_loose", {{"v", num(2)}, {"t", num(3)}});
  EXPECT_EQ(a.outcome, Outcome::InternalError);
  EXPECT_EQ(a.message, kFailedChecksMessage);  // a sentence, not an empty message
  EXPECT_FALSE(a.value);
  // The descriptive fields are filled even though the answer is refused, so a caller can still
  // tell which relation and quantity were meant.
  EXPECT_EQ(a.name, "Uniform motion");
  EXPECT_EQ(a.solved_for, "x");
}

// After the value is found, the formula path checks the relation at it once
// more: a residual term that cannot be evaluated there, or a relation that
// does not hold. The solver runs the same check on every candidate before
// accepting it and returns the accepted value unchanged, so through solve
// such a value is dropped as a candidate and the answer is the solver's
// "no real value" failure; a form slightly off is polished onto the
// relation instead. A value that fails the check is never shown.
TEST(FormulaPath, ValueCheckedAgainstTheRelation) {
  const std::string closing = "These inputs cannot all hold at once: check each value and its unit.";
  // Builds the full expected message for one relation and symbol; the failing rows differ in
  // nothing but these names.
  auto no_value = [&](const char* name, const char* phrase, const char* symbol) {
    return std::string(name) + ": with these inputs, no real value of " + phrase + " (" + symbol +
           ") satisfies the formula (it would need, for example, the square root or logarithm of a negative "
           "number, or a division by zero). " + closing;
  };
  // An empty value means that no number may come back; si lists what the answer must report as
  // given, failed or not.
  struct Case {
    const char* label;
    std::string key;
    std::vector<GivenInput> inputs;
    Outcome outcome;
    std::string message;
    std::optional<double> value;
    SiList si;
  };
  // For share, y = 0 / 5 = 0 and the term a / y cannot be formed. For copy_far, the form gives 6
  // where the relation demands 3. For copy_near, it gives 3.000003, a relative residual of about
  // 0.000003 / 6 = 5e-7: too large to accept as it stands, but close enough to be moved to 3. The
  // last row shows that share solves normally, 10 / 5 = 2, so the first row's failure comes from
  // its inputs and not from the relation.
  const std::vector<Case> cases = {
      {"division by zero at the value", "share", {{"a", num(0)}, {"b", num(5)}}, Outcome::InvalidInput,
       no_value("Share", "length", "y"), std::nullopt, {{"a", 0.0}, {"b", 5.0}}},
      {"logarithm of zero at the value", "gain", {{"a", num(1)}, {"g", num(-800)}}, Outcome::InvalidInput,
       no_value("Gain", "length", "y"), std::nullopt, {{"a", 1.0}, {"g", -800.0}}},
      {"form far off the relation", "copy_far", {{"a", num(3)}}, Outcome::InvalidInput,
       no_value("Copy", "length", "y"), std::nullopt, {{"a", 3.0}}},
      {"form polished onto the relation", "copy_near", {{"a", num(3)}}, Outcome::Solved, "", 3.0, {{"a", 3.0}}},
      {"the same relations where they hold", "share", {{"a", num(10)}, {"b", num(5)}}, Outcome::Solved, "", 2.0,
       {{"a", 10.0}, {"b", 5.0}}},
  };
  for (const Case& c : cases) {
    Answer a = run(c.key, c.inputs);
    EXPECT_EQ(a.outcome, c.outcome) << c.label;
    EXPECT_EQ(a.message, c.message) << c.label;
    // The converted inputs are reported on failure too, so a caller can see what the numbers were
    // taken to be.
    EXPECT_EQ(a.si, c.si) << c.label;
    EXPECT_EQ(a.solved_for, "y") << c.label;
    // Ends the test if only one side has a value, since the next step dereferences both.
    ASSERT_EQ(a.value.has_value(), c.value.has_value()) << c.label;
    if (c.value) {
      // The tolerance is relative, 1e-12 of the expected value, which is far tighter than the 1e-6
      // by which copy_near's form is off; an unpolished value would fail.
      EXPECT_NEAR(*a.value, *c.value, 1e-12 * *c.value) << c.label;
    }
  }
}

// The check itself, at the values the forms above give: no result where a
// term has no finite value, a large residual where the form is off; and the
// solver refuses each of these values.
TEST(CheckResidual, AtTheFormsValue) {
  // Gives the check a value by hand, so it is tested apart from the solver that would normally
  // drop such a candidate.
  struct Case {
    const char* label;
    const char* key;
    expr::ValueTable values;  // the given ones; y is the form's value
    double y;
    bool evaluates;
  };
  const std::vector<Case> cases = {
      {"division by zero", "share", {{"a", 0.0}, {"b", 5.0}}, 0.0, false},
      {"logarithm of zero", "gain", {{"a", 1.0}, {"g", -800.0}}, 0.0, false},
      {"form far off", "copy_far", {{"a", 3.0}}, 6.0, true},
  };
  for (const Case& c : cases) {
    const Relation& rel = relation(c.key);
    expr::ValueTable at = c.values;
    // The check needs the target's value along with the inputs. c.values itself stays without y,
    // because the solver below must be given the inputs alone.
    at.insert_or_assign("y", c.y);
    std::optional<std::pair<double, double>> check = check_residual(rel, at);
    // A term without a finite value makes the whole check empty, which is different from a
    // residual that was computed and is large.
    EXPECT_EQ(check.has_value(), c.evaluates) << c.label;
    if (check) {
      EXPECT_NEAR(check->first, 1.0 / 3.0, 1e-15) << c.label;  // |6 - 3| / (6 + 3)
      // The first number is the relative residual and the second its rounding bound. A residual
      // beyond four times the bound cannot be put down to rounding.
      EXPECT_GT(check->first, 4 * check->second) << c.label;
    }
    EXPECT_FALSE(relation_holds(check)) << c.label;

    // The solver has to refuse the same value on its own, reporting that no value was found and
    // not that one was rejected by sign.
    RelationResult r = solve_relation(rel, "y", c.values);
    ASSERT_TRUE(!r.ok()) << c.label;
    EXPECT_EQ(r.error().kind, RelationFailure::Case::NoValue) << c.label;
  }
  // A check that could not be evaluated counts as not holding.
  EXPECT_FALSE(relation_holds(std::nullopt));
  // With no rounding bound the residual may be up to 1e-9; twice that, on the next line, is
  // refused.
  EXPECT_TRUE(relation_holds(std::make_pair(1e-9, 0.0)));
  EXPECT_FALSE(relation_holds(std::make_pair(2e-9, 0.0)));
  // A larger bound widens the limit to four times itself: 4 · 0.125 = 0.5, and equality still
  // holds.
  EXPECT_TRUE(relation_holds(std::make_pair(0.5, 0.125)));
  // A NaN residual must count as a failure, so the comparison has to be written so that NaN cannot
  // slip through it.
  EXPECT_FALSE(relation_holds(std::make_pair(NAN, 1.0)));
}

TEST(FormulaPath, Defaults) {
  // The default with an empty unit is not applied: k stays missing, and the
  // target is the relation's left-hand side.
  Answer n = run("heat", {});
  // T0 and dT are covered by their defaults, so k is all that is missing.
  EXPECT_EQ(n.outcome, Outcome::NeedsInput);
  // The message asks for k alone, but the example spells out the defaulted quantities too, as a
  // complete call.
  EXPECT_EQ(n.message, "heat needs k (ratio, 1). Example: solve('heat', T0='... K', dT='... K', k='... 1').");

  Answer a = run("heat", {{"k", num(1)}});
  EXPECT_EQ(a.outcome, Outcome::Solved) << a.message;
  // T0 takes the offset of °C; dT is a difference, so 20 °C is 20 K.
  EXPECT_EQ(a.si, (SiList{{"k", 1.0}, {"T0", 293.15}, {"dT", 20.0}}));
  // 293.15 K + 20 K = 313.15 K. Had dT been given the offset of °C as well, the sum would have
  // been 586.3 K.
  EXPECT_DOUBLE_EQ(a.value.value_or(0), 313.15);
  // T0 has no assumption text of its own and gets the generic "default T0"; dT uses the wording
  // from its entry.
  EXPECT_EQ(a.assumptions, (std::vector<std::string>{"default T0", "a 20 degree rise"}));
  // Inputs from the caller come first, then the defaults in the relation's order.
  ASSERT_EQ(a.input_rows.size(), 3u);
  EXPECT_EQ(a.input_rows[0].text, "1");  // the unit "1" is no unit: not "1 1"
  // T0 has no assumption text, so nothing follows the colon, although the assumptions list above
  // names it.
  EXPECT_EQ(a.input_rows[1].text, "default: ");
  EXPECT_EQ(a.input_rows[2].text, "default: a 20 degree rise");
  // The row reports the unit of the kind, not the °C in which the default was written.
  EXPECT_EQ(a.input_rows[2].unit, "K");

  // Given by the caller, the difference kind drops the offset too.
  Answer g = run("heat", {{"dT", text("20 \xC2\xB0" "C")}, {"T0", text("0 \xC2\xB0" "C")}, {"k", num(1)}});
  // Given values replace both defaults and keep the caller's order. 0 °C becomes 273.15 K, while a
  // difference of 20 °C stays 20 K.
  EXPECT_EQ(g.si, (SiList{{"dT", 20.0}, {"T0", 273.15}, {"k", 1.0}}));
  EXPECT_DOUBLE_EQ(g.value.value_or(0), 293.15);
}

TEST(FormulaPath, Cancellation) {
  // One pair of nearly equal inputs, with a flag for which of the two messages it has to produce.
  struct Case {
    double a;
    bool long_form;
  };
  // Doubles near 1e12 are about 1.2e-4 apart, so a difference of 2.3456 keeps a few digits. Near
  // 1e15 they are 0.125 apart, so a difference of 2.5 keeps hardly one. That is what separates the
  // two messages.
  for (const Case& c : {Case{1e12 + 2.3456, true}, Case{1e15 + 2.5, false}}) {
    // b is 1e12 in the first case and 1e15 in the second, matching the large part of a.
    expr::ValueTable values{{"a", c.a}, {"b", 1e12 * (c.long_form ? 1 : 1000)}};
    RelationResult r = solve_relation(relation("beat"), "d", values);
    ASSERT_TRUE(r.ok());
    const RelationSolution sol = r.value();
    // The relative uncertainty of the result. The expected digit count is derived from the
    // solver's own bound, so it follows the bound if its rules change.
    const double u = sol.bound / std::fabs(sol.value);
    // Makes sure the inputs really cancel; with a smaller uncertainty the case would no longer
    // test a loss of digits.
    ASSERT_GT(u, 1e-5);
    // The number of certain digits: an uncertainty of 5e-4 gives -log10 = 3.3, rounded down to 3.
    const int d = static_cast<int>(std::floor(-std::log10(u)));
    Answer a = run("beat", {{"a", num(values["a"])}, {"b", num(values["b"])}});
    EXPECT_EQ(a.outcome, Outcome::OutOfScope);
    EXPECT_EQ(a.solved_for, "d");
    EXPECT_EQ(a.si.size(), 2u);
    if (c.long_form) {
      // At least two certain digits are needed for the message that quotes an approximate value,
      // and the value is cut to exactly that many digits.
      ASSERT_GE(d, 2);
      EXPECT_EQ(a.message, "Beat: with these inputs only about " + std::to_string(d) +
                               " significant digits of beat frequency (d) are certain (nearly equal quantities "
                               "cancel in the formula): beat frequency \xE2\x89\x88 " +
                               format_sig(sol.value, static_cast<unsigned>(d)) +
                               " Hz. Give the inputs with more significant digits, or check that they are not "
                               "almost equal by mistake.");
    } else {
      // With one digit or none no approximate value is quoted at all, just the advice.
      ASSERT_LE(d, 1);
      EXPECT_EQ(a.message,
                "Beat: with these inputs beat frequency (d) cannot be computed reliably: nearly equal quantities "
                "cancel in the formula. Give the inputs with more significant digits, or check that they are not "
                "almost equal by mistake.");
    }
  }
}

TEST(SolveRelation, Cases) {
  const Relation& ohm = relation("ohm");
  // The inputs' signs are checked as well as the target's: V = -1 · 2 could be computed, but R may
  // not be negative. The error names R, the offending input, and carries its value.
  RelationResult sv = solve_relation(ohm, "V", {{"R", -1.0}, {"I", 2.0}});
  ASSERT_TRUE(!sv.ok());
  EXPECT_EQ(sv.error().kind, RelationFailure::Case::SignViolated);
  EXPECT_EQ(sv.error().value, -1.0);
  EXPECT_EQ(sv.error().name, "R");

  RelationResult several = solve_relation(relation("quad"), "x", {{"s", -1.0}, {"p", -6.0}});
  ASSERT_TRUE(!several.ok());
  // The values come in the order of the forms, not sorted by size.
  EXPECT_EQ(several.error().values, (std::vector<double>{2.0, -3.0}));

  // A double root: both forms give 2, one value is kept.
  RelationResult one = solve_relation(relation("quad"), "x", {{"s", 4.0}, {"p", 4.0}});
  // s² - 4p = 16 - 16 = 0, so the two forms coincide at 4 / 2 = 2. Reporting both would make the
  // result look ambiguous.
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value().value, 2.0);

  RelationResult rejected = solve_relation(relation("quad_pos"), "x", {{"s", -5.0}, {"p", 6.0}});
  ASSERT_TRUE(!rejected.ok());
  EXPECT_EQ(rejected.error().kind, RelationFailure::Case::AllRejected);
  // Candidates refused by sign are all kept in the error, so the message can name what the formula
  // would have given.
  EXPECT_EQ(rejected.error().values, (std::vector<double>{-2.0, -3.0}));

  RelationResult tiny = solve_relation(relation("tiny"), "y", {{"a", 1.0}});
  ASSERT_TRUE(!tiny.ok());
  EXPECT_EQ(tiny.error().kind, RelationFailure::Case::OutOfRange);
  // The order is kept as a fraction, log10(3e-310) = -309.52; rounding down to 1e-310 happens only
  // in the message.
  EXPECT_NEAR(tiny.error().order, std::log10(3e-310), 1e-9);

  // No forms for a target.
  RelationResult none = solve_relation(ohm, "Z", {{"R", 1.0}});
  ASSERT_TRUE(!none.ok());
  // A target without solved forms is an ordinary failure, not a crash, even for a name the
  // relation does not have.
  EXPECT_EQ(none.error().kind, RelationFailure::Case::NoValue);

  // A value whose bound reaches its magnitude stands as it was computed (3),
  // never replaced by a zero that the relation was not checked at.
  RelationResult fragile = solve_relation(relation("fragile"), "y", {{"s", 3.0}, {"B", 1e20}, {"z", 0.0}});
  ASSERT_TRUE(fragile.ok());
  EXPECT_EQ(fragile.value().value, 3.0);
  // The bound is at least as large as the value, so no digit is certain, yet the solver still
  // succeeds. Refusing such a result is left to the formula path, which reports it as unreliable.
  EXPECT_GE(fragile.value().bound, 3.0);
  EXPECT_TRUE(std::isfinite(fragile.value().bound));
}

// Relations with an empty residual always hold, so the chosen candidate is
// the value that comes out.
Relation candidate_relation(const std::string& forms_json, const char* sign = "any") {
  // The kinds table is empty and the symbols name no kind, which is enough for the solver: it
  // works on bare numbers and needs only the forms, the signs and the residual lists.
  ModelLoad l = load_model(R"({"kinds":{},"relations":[{"key":"r","symbols":{"y":{"sign":")" + std::string(sign) +
                           R"("},"a":{},"b":{}},"order":["y","a","b"],"forms":{"y":[)" + forms_json +
                           R"(]},"residual_terms":[],"residual_bounded":[]}]})");
  if (!l.ok()) {
    ADD_FAILURE() << l.error();
    return Relation{};
  }
  // Returned by value, so the relation outlives the model loaded here.
  return l.value().relations.at(0);
}

// Reduces a failure to an empty result, so a comparison with an expected number fails cleanly and
// no error value is read as a solution.
std::optional<double> solved(const Relation& r, expr::ValueTable values) {
  RelationResult res = solve_relation(r, "y", values);
  if (res.ok()) return res.value().value;
  return std::nullopt;
}

TEST(SolveRelation, CandidateChoice) {
  // 0 to the power -1 evaluates to infinity, which forces the solver to look past the form to its
  // substitutes.
  const std::string bad = pw(n("0"), n("-1"));  // infinite: no candidate
  const std::string variants = R"(,"variants":[)" + bad + "," + n("5") + "]";
  // The form and its first variant are both infinite, so the second variant, 5, is the first
  // usable value.
  Relation by_variant = candidate_relation(R"({"form":)" + bad + variants + R"(,"terms":[],"bounded_terms":[]})");
  EXPECT_EQ(solved(by_variant, {}), 5.0);
  // The same form and variants with an "alt" added give 7, so the alternative is preferred to the
  // variants.
  Relation by_alt = candidate_relation(R"({"form":)" + bad + variants + R"(,"alt":)" + n("7") +
                                       R"(,"terms":[],"bounded_terms":[]})");
  EXPECT_EQ(solved(by_alt, {}), 7.0);

  // An imaginary part of 2e-9 beside 3 is treated as rounding noise and dropped; 4e-9 in the next
  // case is too much, and the candidate is lost.
  EXPECT_EQ(solved(candidate_relation(form(R"({"c":[3,2e-9]})")), {}), 3.0);
  RelationResult dropped = solve_relation(candidate_relation(form(R"({"c":[3,4e-9]})")), "y", {});
  ASSERT_TRUE(!dropped.ok());
  EXPECT_EQ(dropped.error().kind, RelationFailure::Case::NoValue);

  // A candidate below its own error bound is taken as zero.
  const std::string diff = add(s("a"), neg(s("b")));
  // The inputs differ by one step between doubles at 10000, about 1.8e-12, which is no more than
  // the rounding error of the inputs themselves.
  const expr::ValueTable near{{"a", 10000.000000000002}, {"b", 10000.0}};
  RelationResult zero = solve_relation(candidate_relation(form(diff)), "y", near);
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(zero.value().value, 0.0);
  // The bound stays positive: the zero stands for "not distinguishable from zero", not for an
  // exact result.
  EXPECT_GT(zero.value().bound, 0.0);
  // Zero is not greater than zero, so a target that must be positive loses this candidate. The
  // error lists 0, the value after it was replaced, and not the tiny difference.
  RelationResult zero_pos = solve_relation(candidate_relation(form(diff), "positive"), "y", near);
  ASSERT_TRUE(!zero_pos.ok());
  EXPECT_EQ(zero_pos.error().kind, RelationFailure::Case::AllRejected);
  EXPECT_EQ(zero_pos.error().values, std::vector<double>{0.0});

  // Two forms a hair apart give one value.
  EXPECT_EQ(solved(candidate_relation(form(n("2")) + "," + form(n("2.0000001"))), {}), 2.0);
}

TEST(CheckResidual, RelativeSums) {
  // Builds a relation that has nothing but residual terms, so the check can be tested without
  // symbols or solved forms.
  auto rel = [](const std::string& terms, const std::string& bounded) {
    ModelLoad l = load_model(R"({"kinds":{},"relations":[{"key":"r","symbols":{},"order":[],"forms":{},
      "residual_terms":[)" + terms + R"(],"residual_bounded":[)" + bounded + "]}]}");
    if (!l.ok()) ADD_FAILURE() << l.error();
    return l.ok() ? l.value().relations.at(0) : Relation{};
  };
  std::optional<std::pair<double, double>> r = check_residual(rel(n("1") + "," + n("-0.999999999999"), ""), {});
  ASSERT_TRUE(r);
  // The terms sum to 1e-12 and their sizes to about 2, so the relative residual is 1e-12 / 2 =
  // 5e-13.
  EXPECT_NEAR(r->first, 5e-13, 1e-16);
  r = check_residual(rel(n("1") + "," + n("-0.999999999999"), n("10")), {});
  ASSERT_TRUE(r);
  // The bounded term 10 exceeds the 2 from the terms and becomes the scale, giving 1e-12 / 10. It
  // is not added to them, which would give about 8.3e-14.
  EXPECT_NEAR(r->first, 1e-13, 1e-16);
  // No terms at all gives a residual of 0 instead of 0 / 0, which is why relations with empty
  // residual lists hold for whatever value they are given.
  EXPECT_EQ(check_residual(rel("", ""), {}), std::make_pair(0.0, 0.0));
  EXPECT_FALSE(check_residual(rel(s("missing"), ""), {}));
  // A symbol without a value in either list makes the check empty, even when the other list can be
  // evaluated.
  EXPECT_FALSE(check_residual(rel(n("1"), s("missing")), {}));
}

TEST(ResolveQuantityName, Rules) {
  // Labels map an everyday phrase to a kind and a role. No relations are loaded, since the symbols
  // are passed to the function separately.
  ModelLoad l = load_model(R"({"kinds":{},"labels":{"initial speed":["speed","initial"],
      "distance":["length","plain"],"travel":["length","far"],"gap":["length","final"]},"relations":[]})");
  ASSERT_TRUE(l.ok());
  const Model& m = l.value();
  auto sym = [](const char* name, const char* kind, const char* role, const char* desc = "") {
    RelationSymbol r;
    r.name = name;
    r.kind = kind;
    r.role = role;
    r.sign = "any";
    r.desc = desc;
    return r;
  };
  // Two symbols share the kind length, so that kind alone cannot choose between them; speed and
  // angular frequency have one symbol each.
  const std::vector<RelationSymbol> syms = {sym("x0", "length", "initial"), sym("x1", "length", "final"),
                                            sym("v", "speed", "initial", "Initial velocity"),
                                            sym("w", "angular_frequency", "plain")};
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  // A label is resolved through its kind and role: "gap" means length and final, hence x1, while
  // "travel" asks for the role "far", which neither length has. Descriptions are compared without
  // regard to case, so "initial velocity" finds v. A name that fits more than one symbol gives
  // nothing rather than the first match.
  const std::vector<Case> cases = {
      {"x0", "x0"},
      {"V", std::nullopt},  // names are case-sensitive; "v" is no kind
      {"length/final", "x1"},
      {"length/", std::nullopt},  // role plain: neither
      {"speed/initial", "v"},
      {" Speed/initial", std::nullopt},  // the kind/role text is compared as written
      {"length", std::nullopt},           // two symbols of kind length
      {" Angular Frequency ", "w"},
      {"angular_frequency", "w"},
      {"speed", "v"},
      {"Initial Speed", "v"},
      {"gap", "x1"},
      {"distance", std::nullopt},  // the label's kind has two symbols and none with its role
      {"travel", std::nullopt},
      {"initial velocity", "v"},
      {"nothing", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_quantity_name(syms, m, c.text), c.want) << c.text;
}

TEST(DiagnoseDomain, Texts) {
  // "ratio" has the unit "1", which the messages have to leave out, and the kind of q below is
  // deliberately absent from this table.
  ModelLoad l = load_model(R"({"kinds":{"length":{"unit":"m"},"resistance":{"unit":"Ω"},"ratio":{"unit":"1"},
      "angular_frequency":{"unit":"rad/s"}},"relations":[]})");
  ASSERT_TRUE(l.ok());
  const Model& m = l.value();
  auto sym = [](const char* name, const char* kind, const char* sign, const char* desc) {
    RelationSymbol r;
    r.name = name;
    r.kind = kind;
    r.role = "plain";
    r.sign = sign;
    r.desc = desc;
    return r;
  };
  // The three sign rules lead to different wording: "greater than zero", "zero or more" and, for
  // "any", "must be valid".
  const std::vector<RelationSymbol> syms = {sym("R", "resistance", "positive", "resistance"),
                                            sym("w", "angular_frequency", "nonnegative", ""),
                                            sym("x", "length", "any", ""), sym("k", "ratio", "any", ""),
                                            sym("q", "no_such_kind", "any", "")};
  // Only R has a display text, so a message about R repeats what the caller typed, while one about
  // w has to format the number with the kind's unit.
  TextMap<std::string> shown{{"R", "-5 \xCE\xA9"}};
  using F = RelationFailure;
  const std::string closing = "These inputs cannot all hold at once: check each value and its unit.";
  struct Case {
    RelationFailure f;
    std::string want;
  };
  // Orders are rounded down to a whole exponent: -320.4 gives 1e-321 and 412.7 gives 1e412. A
  // negative order is reported as too small; others, NaN included, as too large. An unknown symbol
  // or an empty list of values gives an empty text, so the caller has to cope with having no
  // message. Where the kind is not in the model, its name with spaces for underscores is still
  // used and the unit is left out.
  const std::vector<Case> cases = {
      {F::sign_violated(-5, "R"),
       "resistance (R) must be greater than zero, but it was given as -5 \xCE\xA9. Check this input."},
      {F::sign_violated(-0.0001234, "w"),
       "angular frequency (w) must be zero or more, but it was given as -0.0001234 rad/s. Check this input."},
      {F::all_rejected("k", {0.0, 5}), "with these inputs, ratio (k) would come out as 0, which is impossible: it "
                                       "must be valid. " + closing},
      {F::all_rejected("k", {}), ""},
      {F::no_value("x"), "with these inputs, no real value of length (x) satisfies the formula (it would need, for "
                         "example, the square root or logarithm of a negative number, or a division by zero). " +
                             closing},
      {F::several_values("x", {2, -3}), "these inputs allow 2 values of length (x): 2 m, -3 m. The formula alone "
                                        "cannot choose between them; use a capability or a condition that tells "
                                        "them apart."},
      {F::several_values("x", {}), ""},
      {F::out_of_range(-400, "x"), "with these inputs, length (x) comes out at about 1e-400 m, smaller than the "
                                   "smallest number this program can represent (about 1e-308): it is effectively "
                                   "zero."},
      {F::out_of_range(-320.4, "k"), "with these inputs, ratio (k) comes out at about 1e-321, smaller than the "
                                     "smallest number this program can represent (about 1e-308): it is effectively "
                                     "zero."},
      {F::out_of_range(310.2, "x"), "with these inputs, length (x) comes out at about 1e310 m, larger than the "
                                    "largest number this program can represent (about 1e308)."},
      {F::out_of_range(NAN, "q"), "with these inputs, no such kind (q) comes out at about 1enan, larger than the "
                                  "largest number this program can represent (about 1e308)."},
      {F::unreliable("x"), "with these inputs length (x) cannot be computed reliably: nearly equal quantities "
                           "cancel in the formula and no digit of the result survives in double precision. Check "
                           "each value and its unit."},
      {F::impossible_sign(-1, 350, "R"), "with these inputs, resistance (R) would come out at about -1e350 \xCE\xA9, "
                                         "which is impossible: it must be greater than zero. " + closing},
      {F::impossible_sign(1, 412.7, "w"), "with these inputs, angular frequency (w) would come out at about "
                                          "1e412 rad/s, which is impossible: it must be zero or more. " + closing},
      {F::no_value("nobody"), ""},
  };
  // The expected text doubles as the label, since a failure kind and its numbers are hard to
  // recognise in test output.
  for (const Case& c : cases) EXPECT_EQ(diagnose_domain(c.f, syms, m, shown), c.want) << c.want;

  TextMap<std::string> defaulted{{"R", "default: typical value"}};
  // The display text is inserted as it stands, so a defaulted input is described by its default
  // and not by the number -5.
  EXPECT_EQ(diagnose_domain(F::sign_violated(-5, "R"), syms, m, defaulted),
            "resistance (R) must be greater than zero, but it was given as default: typical value. Check this input.");
  EXPECT_EQ(format_quantity(0.0001234, "s"), "0.0001234 s");
  // An empty unit leaves no trailing space after the number.
  EXPECT_EQ(format_quantity(2, ""), "2");
}

}  // namespace
}  // namespace formula_test
}  // namespace qv
