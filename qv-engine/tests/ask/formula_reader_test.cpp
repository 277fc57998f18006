// Reading a question against formula capabilities of a small model written
// here: the target from the asked label, stated values placed by dimension
// and words, implied values, defaults and notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/documented.h"

namespace qv::ask {
namespace formula_reader_test {
namespace {

// These helpers build the model's expression trees as JSON text: s("v") gives {"s":"v"}. There is
// no helper for division or subtraction; x/t is mul(s("x"), inv(s("t"))), a power of -1, and neg()
// multiplies by -1.
std::string s(const char* name) { return std::string(R"({"s":")") + name + "\"}"; }
std::string mul(const std::string& a, const std::string& b) { return R"({"*":[)" + a + "," + b + "]}"; }
std::string add(const std::string& a, const std::string& b) { return R"({"+":[)" + a + "," + b + "]}"; }
std::string inv(const std::string& a) { return R"({"^":[)" + a + R"(,{"n":-1}]})"; }
std::string neg(const std::string& a) { return mul(R"({"n":-1})", a); }
std::string form(const std::string& f) { return R"({"form":)" + f + R"(,"terms":[],"bounded_terms":[]})"; }

// residual_terms lists the summands that add up to zero when the equation holds, here x and
// -(v·t). They and the forms are written by hand, so a changed equation has to be changed in both.
std::string document() {
  const std::string motion = R"({"key":"motion","name":"Uniform motion","equation":"x = v·t","lhs":"x",
    "symbols":{"x":{"kind":"length","desc":"distance travelled"},"v":{"kind":"speed","desc":"speed"},
               "t":{"kind":"time","desc":"travel time"}},"order":["x","v","t"],"dimensions_consistent":true,
    "forms":{"x":[)" + form(mul(s("v"), s("t"))) + R"(],"v":[)" + form(mul(s("x"), inv(s("t")))) +
                             R"(],"t":[)" + form(mul(s("x"), inv(s("v")))) + R"(]},
    "residual_terms":[)" + s("x") + "," + neg(mul(s("v"), s("t"))) + R"(],"residual_bounded":[]})";
  // Solvable for v only. The initial speed defaults to 0 unless the tag "moving" is present,
  // "accelerated" is expected, and "orbiting" rules the relation out. The tags come from the
  // context phrases below.
  const std::string kin = R"({"key":"kin","name":"Speed under acceleration","equation":"v = u + a·t","lhs":"v",
    "symbols":{"v":{"kind":"speed","role":"final","desc":"final speed"},
               "u":{"kind":"speed","role":"initial","desc":"initial speed",
                    "default":{"value":0,"unit":"m/s","unless":["moving"]}},
               "a":{"kind":"acceleration","desc":"acceleration"},"t":{"kind":"time","desc":"elapsed time"}},
    "order":["v","u","a","t"],"requires":["accelerated"],"excludes":["orbiting"],"dimensions_consistent":true,
    "forms":{"v":[)" + form(add(s("u"), mul(s("a"), s("t")))) + R"(]},
    "residual_terms":[)" + s("v") + "," + neg(s("u")) + "," + neg(mul(s("a"), s("t"))) +
                          R"(],"residual_bounded":[]})";
  return R"({"kinds":{"length":{"unit":"m","dim":["0","1"]},"speed":{"unit":"m/s","dim":["0","1","-1"]},
    "time":{"unit":"s","dim":["0","0","1"]},"acceleration":{"unit":"m/s^2","dim":["0","1","-2"]}},
   "labels":{"distance":["length","plain"],"final speed":["speed","final"],"speed":["speed","plain"],
             "time":["time","plain"]},
   "terms":{"context":[{"phrase":"accelerates","tag":"accelerated"},{"phrase":"cruising","tag":"moving"},
                       {"phrase":"orbit","tag":"orbiting"}],
            "implied":[{"phrase":"from rest","kind":"speed","role":"initial","unit":"m/s","value":0}]},
   "procedures":[],
   "relations":[)" + motion + "," + kin + "]}";
}

// Loaded once and shared by the tests. A load error is reported as a failure, and an empty model
// keeps the reference valid.
const Model& model() {
  static const Model m = [] {
    ModelLoad l = load_model(document());
    if (!l.ok()) ADD_FAILURE() << l.error();
    return l.ok() ? std::move(l).value() : Model{};
  }();
  return m;
}

// Inputs are written in the order of r.values, so the expected strings check the order as well as
// the values.
std::string values_json(const Reading& r) {
  Json o = Json::object();
  for (const GivenInput& g : r.values) o.set(g.name, input_to_json(g.value));
  return json_write(o);
}

// Hands both relations to the reader directly, with made-up scores, so the results do not depend
// on how a search would rank them.
FormulaReadings read_all(const char* question) {
  const auto index = question_index(model());
  const std::vector<QuestionToken> t = tokenize_question(question);
  // Both relations as candidates, in model order.
  const std::vector<ScoredCapability> candidates = {{0, 5.0f}, {1, 4.0f}};
  return read_formula_candidates(*index, model(), t, candidates);
}

TEST(AskFormulaReader, Readings) {
  // Values find their symbols by dimension: 20 m/s goes to v and 5 s to t, while "distance" picks
  // x as the target. Two times for the single t, or a question such as "How long?" that names no
  // known label, give no reading at all.
  const struct {
    const char* question;
    const char* key;     // the first reading's key, "" for no reading
    const char* target;
    const char* values;
    // A missing value does not prevent a reading; it is listed here. The initial speed is absent
    // from both values and needs while its default holds, but "cruising" sets "moving", which
    // cancels the default, so u is needed.
    std::vector<std::string> needs;
    // "From rest" supplies u as 0.0 m/s, but "speeds at" does not give the tag "accelerated". The
    // reading stays, with a doubt. An excluded tag is stricter: "orbit" removes the reading.
    std::vector<std::string> doubt;
  } cases[] = {
      {"A car moves at 20 m/s for 5 s. What is the distance?", "motion", "x", R"({"v":"20 m/s","t":"5 s"})", {}, {}},
      {"What is the distance?", "motion", "x", "{}", {"v", "t"}, {}},
      {"A car accelerates at 2 m/s^2 for 5 s. What is the final speed?", "kin", "v",
       R"({"a":"2 m/s^2","t":"5 s"})", {}, {}},
      {"A car starts from rest and speeds at 2 m/s^2 for 5 s. What is the final speed?", "kin", "v",
       R"({"u":"0.0 m/s","a":"2 m/s^2","t":"5 s"})", {}, {"the situation 'accelerated' is not stated"}},
      {"A cruising car accelerates at 2 m/s^2 for 5 s. What is the final speed?", "kin", "v",
       R"({"a":"2 m/s^2","t":"5 s"})", {"u"}, {}},
      {"In orbit it accelerates at 2 m/s^2 for 5 s. What is the final speed?", "", "", "", {}, {}},
      {"A car moves at 20 m/s for 5 s and 7 s. What is the distance?", "", "", "", {}, {}},
      {"A car moves at 20 m/s. How long?", "", "", "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const FormulaReadings fr = read_all(c.question);
    if (c.key[0] == '\0') {
      // The streamed message is evaluated only when the check fails, so readings[0] is not touched
      // on an empty list.
      EXPECT_TRUE(fr.readings.empty()) << fr.readings[0].key;
      continue;
    }
    ASSERT_FALSE(fr.readings.empty());
    const Reading& r = fr.readings[0];
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.target.value_or(""), c.target);
    EXPECT_EQ(values_json(r), c.values);
    EXPECT_EQ(r.needs, c.needs);
    EXPECT_EQ(r.doubt, c.doubt);
    // Holds for every case that yields a reading, including the ones with needs or a doubt.
    EXPECT_EQ(r.unread, 0u);
    EXPECT_EQ(r.adjustment, 0.0f);
  }
  // Read again because the loop leaves a case without readings before looking at its notes. The
  // last note gives the reason, which the out-of-scope message below repeats.
  const FormulaReadings none = read_all("A car moves at 20 m/s. How long?");
  ASSERT_FALSE(none.notes.empty());
  EXPECT_EQ(none.notes.back(), "the asked quantity is not named");
}

TEST(AskFormulaReader, EntrySolvesTheFormulaReading) {
  // Goes through the public entry, so the relation is found by search here instead of being passed
  // in as a candidate.
  const Json a = ask_question(model(), "A car moves at 20 m/s for 5 s. What is the distance?");
  ASSERT_NE(a.find("outcome"), nullptr);
  EXPECT_EQ(a.find("outcome")->as_string(), "SOLVED") << json_write(a);
  EXPECT_EQ(a.find("capability")->as_string(), "motion");
  EXPECT_EQ(a.find("kind")->as_string(), "formula");
  // A formula reading hands its target to the engine and the request.
  EXPECT_EQ(json_write(*a.find("request")->find("target")), "\"x\"");
  // 20 m/s times 5 s gives 100, written as a real in the unit of length.
  EXPECT_EQ(json_write(*a.find("answer")->find("value")), "100.0");
}

TEST(AskFormulaReader, NoReadingIsOutOfScope) {
  // The words "uniform motion" name the first relation, so it can be offered as an alternative
  // even though "How long?" gives no target to solve for.
  const Json a = ask_question(model(), "A car in uniform motion moves at 20 m/s. How long?");
  EXPECT_EQ(a.find("outcome")->as_string(), "OUT_OF_SCOPE");
  EXPECT_EQ(a.find("message")->as_string(),
            "No capability of this model reads this question (the asked quantity is not named). Search the "
            "capabilities, or use a documented example.");
  const Json* alts = a.find("alternatives");
  ASSERT_NE(alts, nullptr);
  ASSERT_FALSE(alts->items().empty());
  // The list of alternatives is never empty here and holds at most four entries, with the relation
  // named in the question first.
  EXPECT_LE(alts->items().size(), 4u);
  EXPECT_EQ(alts->items()[0].find("capability")->as_string(), "motion");
}

}  // namespace
}  // namespace formula_reader_test
}  // namespace qv::ask
