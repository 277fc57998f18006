/*
 * Checks that load_model turns a JSON document into a Model or an error text. The helpers build
 * documents around the part under test: doc supplies the required kinds and relations, relation a
 * complete relation with one default, and load and failure run the loader for the good and the bad
 * outcome. The tests fix three things: which faults reject a document, which odd values are
 * quietly dropped or replaced by defaults, and the order of reading, which decides the error
 * reported when a document has several faults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qv_engine/engine/model/model.h"

namespace qv {
namespace model_test {
namespace {

// On an error this records a failure and returns an empty Model, and the test goes on. Callers
// therefore assert the size of a list before they index into it.
Model load(const std::string& doc) {
  ModelLoad m = load_model(doc);
  if (!m.ok()) {
    ADD_FAILURE() << m.error() << "\n" << doc;
    return Model{};
  }
  return std::move(m).value();
}

// A document that loads against expectation gives "(loaded)", so the comparison with the wanted
// message fails and shows why.
std::string failure(const std::string& doc) {
  ModelLoad m = load_model(doc);
  return m.ok() ? "(loaded)" : m.error();
}

// A document with the two required members and the given extra members.
std::string doc(const std::string& extra, const std::string& kinds = "{}", const std::string& relations = "[]") {
  // The parts are pasted in as raw JSON, unchecked, so a test can pass "5" for the relations or
  // leave them at their empty defaults. An extra part needs its member name but no leading comma.
  std::string d = R"({"kinds":)" + kinds + R"(,"relations":)" + relations;
  if (!extra.empty()) d += "," + extra;
  return d + "}";
}

// A relation with the required members whose one symbol x has the given
// default object.
std::string relation(const std::string& x_default) {
  // The default is pasted as written and must be a JSON value itself, such as {"value":"1e"}. The
  // other members are there so that nothing but the default can fail.
  return R"({"key":"rk","symbols":{"x":{"default":)" + x_default +
         R"(}},"order":["x"],"forms":{},"residual_terms":[],"residual_bounded":[]})";
}

// If the load fails, the kind is not found and the result is a plain Dim{}, which some tests
// expect; the failure recorded by load still makes such a test fail.
Dim dim_of(const std::string& dim_json) {
  Model m = load(doc("", R"({"k":{"unit":"m","dim":)" + dim_json + "}}"));
  auto it = m.kinds.find("k");
  return it == m.kinds.end() ? Dim{} : it->second.dim;
}

// Empty kinds and relations are enough. Every other member is optional and leaves an empty text,
// an empty list, a null or false.
TEST(LoadModel, MinimalDocument) {
  Model m = load(R"({"kinds":{},"relations":[]})");
  EXPECT_TRUE(m.procedures.empty());
  EXPECT_TRUE(m.relations.empty());
  EXPECT_EQ(m.model, "");
  EXPECT_EQ(m.distribution, "");
  EXPECT_EQ(m.version, "");
  EXPECT_TRUE(m.terms.is_null());
  EXPECT_TRUE(m.forms.empty());
  EXPECT_TRUE(m.labels.empty());
  EXPECT_TRUE(m.kinds.empty());
  EXPECT_FALSE(m.native);
}

// Messages are compared whole. Rows with two faults pin the order of reading: kinds, relations,
// then procedures, and within a relation the symbols before the forms.
TEST(LoadModel, Failures) {
  // Used twice: alone it gives the expression error, and beside the relation [{}] it must give way
  // to "no symbols".
  const std::string expr_number = R"("procedures":[{"outputs":[{"expr":5}]}])";
  // An empty list is not the same as a missing one: a form with "terms" but no "bounded_terms"
  // gives "expected a list", and so does a relation without its residual lists. An order entry
  // must name a member of symbols, so "y" with empty symbols fails. A bad default that is no
  // number or text is reported after the relation's key, which gives ": bad default" when there is
  // no key; a text that does not read as a float gives the bare float error.
  const struct {
    std::string doc;
    std::string message;
  } cases[] = {
      {R"({"relations":[]})", "no kinds"},
      {R"({"kinds":[],"relations":[]})", "no kinds"},
      {R"({"kinds":{}})", "no relations"},
      {R"({"kinds":{},"relations":{}})", "no relations"},
      // Without relations even a valid rest fails.
      {R"({"kinds":{"length":{"unit":"m","dim":["0","1"]}},"procedures":[],"model":"x"})", "no relations"},
      {doc("", R"({"length":{"dim":["x"]}})"), "bad dimension of length"},
      {doc("", R"({"length":{"dim":["1/0"]}})"), "bad dimension of length"},
      {doc("", R"({"length":{"dim":["0","0","0","0","0","0","0","1e3"]}})"), "bad dimension of length"},
      // Kinds are read before relations.
      {doc("", R"({"length":{"dim":["x"]}})", "5"), "bad dimension of length"},
      {doc("", "{}", "[{}]"), "no symbols"},
      {doc("", "{}", R"([{"symbols":[]}])"), "no symbols"},
      {doc("", "{}", R"([{"symbols":{},"order":["y"]}])"), "no entry found for key"},
      {doc("", "{}", R"([{"symbols":{},"order":[]}])"), "no forms"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{"x":{}}}])"), "bad forms"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{"x":[{"form":{"n":1},"bounded_terms":[]}]}}])"),
       "expected a list"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{"x":[{"form":{"n":1},"terms":[]}]}}])"),
       "expected a list"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{"x":[{"terms":[],"bounded_terms":[]}]}}])"),
       "an expression node must be an object"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{"x":[{"alt":{"k":"tau"},"form":{"n":1}}]}}])"),
       "unknown constant tau"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{"x":[{"variants":[{"s":1}],"form":{"n":1}}]}}])"),
       "bad symbol"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{}}])"), "expected a list"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{},"residual_terms":[]}])"), "expected a list"},
      {doc("", "{}", R"([{"symbols":{},"order":[],"forms":{},"residual_terms":[{"q":[1]}]}])"), "bad ratio"},
      {doc("", "{}", "[" + relation(R"({"value":true})") + "]"), "rk: bad default"},
      {doc("", "{}", R"([{"symbols":{"x":{"default":{}}},"order":["x"]}])"), ": bad default"},
      {doc("", "{}", "[" + relation(R"({"value":"abc"})") + "]"), "invalid float literal"},
      {doc("", "{}", "[" + relation(R"({"value":" \t"})") + "]"),
       "cannot parse float from empty string"},
      // Symbols are read before forms.
      {doc("", "{}", R"([{"symbols":{"x":{"default":{"value":"1e"}}},"order":["x"],"forms":5}])"),
       "invalid float literal"},
      {doc(expr_number), "an expression node must be an object"},
      {doc(R"("procedures":[{"conditions":[{"text":"x > 0","op":">"}]}])"), "an expression node must be an object"},
      {doc(R"("procedures":[{"equations":[{"lhs":{"n":1},"rhs":{"f":"gamma","a":[{"n":1}]}}]}])"),
       "unsupported function gamma"},
      // Outputs are read before conditions.
      {doc(R"("procedures":[{"conditions":[{}],"outputs":[{"expr":{"s":2}}]}])"), "bad symbol"},
      // Relations are read before procedures.
      {doc(expr_number, "{}", "[{}]"), "no symbols"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.doc), c.message) << c.doc;
}

// The wanted text is built from the parser's own error, so this checks that the loader passes
// message, line and column on in a fixed layout, not what the parser says.
TEST(LoadModel, JsonErrorsCarryTheirPosition) {
  for (const std::string& text : {std::string("{\"kinds\": {},\n  \"relations\": [}"), std::string(""),
                                 std::string("{} x"), std::string("[1,\n\n  2,,]")}) {
    // The error fields mean something only after a failed parse, so a text that parses ends the
    // test here.
    JsonParse p = json_parse(text);
    ASSERT_FALSE(p.ok);
    std::string want = p.error.message + " at line " + std::to_string(p.error.line) + " column " +
                       std::to_string(p.error.column);
    EXPECT_EQ(failure(text), want);
  }
  EXPECT_NE(failure("{\n\n  ]").find(" at line 3 column "), std::string::npos);
}

// A dimension holds eight exponents as reduced fractions. Texts may be written as "1/2", "2/4" or
// "0.5", all giving 1/2, and missing trailing entries stay 0.
TEST(LoadModel, Dimensions) {
  // Each pair is numerator and denominator. They are stored as given, without reducing, so the
  // expected values must be written in lowest terms.
  auto d = [](std::array<std::pair<int64_t, int64_t>, 8> e) {
    Dim out;
    for (size_t i = 0; i < 8; ++i) out.exp[i] = Ratio{e[i].first, e[i].second};
    return out;
  };
  // A zero exponent is 0/1; the denominator must be 1 for the comparison to hold.
  const std::pair<int64_t, int64_t> z{0, 1};
  EXPECT_EQ(dim_of(R"(["1/2"])"), d({{{1, 2}, z, z, z, z, z, z, z}}));
  EXPECT_EQ(dim_of(R"(["0","1","-2"])"), d({{z, {1, 1}, {-2, 1}, z, z, z, z, z}}));
  EXPECT_EQ(dim_of(R"(["2/4"])"), d({{{1, 2}, z, z, z, z, z, z, z}}));
  EXPECT_EQ(dim_of(R"(["0.5"])"), d({{{1, 2}, z, z, z, z, z, z, z}}));
  EXPECT_EQ(dim_of(R"([" 3 "])"), d({{{3, 1}, z, z, z, z, z, z, z}}));
  EXPECT_EQ(dim_of(R"([0,1,-2])"), Dim{});  // numbers are not texts: skipped
  // A skipped entry does not hold its place: the texts "0" and "1" move up to positions 0 and 1.
  EXPECT_EQ(dim_of(R"([1,"0","1"])"), d({{z, {1, 1}, z, z, z, z, z, z}}));
  // Reading stops after eight exponents, so the ninth text "x" is no error here, though it is one
  // in first place.
  EXPECT_EQ(dim_of(R"(["0","0","0","0","0","0","0","1","x"])"), d({{z, z, z, z, z, z, z, {1, 1}}}));
  EXPECT_EQ(dim_of("null"), Dim{});

  // A kind takes its name from its member key. One that is not an object, like "plain", is still
  // kept, with an empty unit and no dimension.
  Model m = load(doc("", R"({"temperature_difference":{"unit":"K","dim":["0","0","0","0","1"],"difference":true},
                          "plain":5})"));
  const Kind& t = m.kinds.at("temperature_difference");
  EXPECT_EQ(t.name, "temperature_difference");
  EXPECT_EQ(t.unit, "K");
  EXPECT_TRUE(t.difference);
  EXPECT_EQ(t.dim.exp[4], (Ratio{1, 1}));
  const Kind& p = m.kinds.at("plain");
  EXPECT_EQ(p.unit, "");
  EXPECT_TRUE(p.dim.dimensionless());
  EXPECT_FALSE(p.difference);
}

// One full procedure, one entry that is not an object and one with only a key. Wrongly typed
// optional members are dropped one by one instead of failing the load.
TEST(LoadModel, Procedures) {
  Model m = load(doc(R"("procedures":[
    {"key":"p","name":"P","method":"m","primary":"y","native":true,"assumptions":["a",1,"b"],
     "structured_example":"ex","topic":"t","keywords":["k"],"templates":["tp"],"questions":["q"],
     "inputs":[
       {"symbol":"a","kind":"frequency","meaning":"A","type":"number","min":1,"max":1.5,"min_length":2,"max_length":2.0},
       {"symbol":"b","required":false,"min":1e400,"max":"3","min_length":-1,"max_length":"+4","choices":["x",2,"y"]},
       {"min":-7,"max":0.1,"min_length":"2","max_length":1e3},
       "not an object"],
     "outputs":[{"symbol":"y","kind":"k","meaning":"Y","expr":null},{"symbol":"z"},
                {"symbol":"w","expr":{"+":[{"s":"a"},{"n":1}]}}],
     "conditions":[{"text":"a > 0","diff":{"s":"a"},"op":">"}],
     "equations":[{"lhs":{"s":"y"},"rhs":{"n":2}}]},
    7,
    {"key":"q"}])"));
  // The bare 7 still takes a place in the list, so "q" is at index 2.
  ASSERT_EQ(m.procedures.size(), 3u);
  const Procedure& p = m.procedures[0];
  EXPECT_EQ(p.key, "p");
  EXPECT_EQ(p.name, "P");
  EXPECT_EQ(p.method, "m");
  EXPECT_EQ(p.primary, "y");
  EXPECT_TRUE(p.native);
  // Entries that are not texts are left out of a text list and the rest close up, so ["a",1,"b"]
  // gives two entries.
  EXPECT_EQ(p.assumptions, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.structured_example, "ex");
  EXPECT_EQ(p.topic, "t");
  EXPECT_EQ(p.keywords, std::vector<std::string>{"k"});
  EXPECT_EQ(p.templates, std::vector<std::string>{"tp"});
  EXPECT_EQ(p.questions, std::vector<std::string>{"q"});

  ASSERT_EQ(p.inputs.size(), 4u);
  const InputSpec& a = p.inputs[0];
  EXPECT_EQ(a.symbol, "a");
  EXPECT_EQ(a.kind, "frequency");
  EXPECT_EQ(a.meaning, "A");
  EXPECT_EQ(a.type, "number");
  EXPECT_TRUE(a.required);
  // A bound keeps its number together with its text: 1 stays "1" and does not become "1.0".
  EXPECT_EQ(a.min, (InputBound{1.0, "1"}));
  EXPECT_EQ(a.max, (InputBound{1.5, "1.5"}));
  // A length limit must be a JSON integer that is not negative. The input's other spellings, -1,
  // "+4", "2", 2.0 and 1e3, all leave the limit unset.
  EXPECT_EQ(a.min_length, 2u);
  EXPECT_FALSE(a.max_length);  // 2.0 is not a count
  const InputSpec& b = p.inputs[1];
  EXPECT_FALSE(b.required);
  EXPECT_FALSE(b.min);  // 1e400 is beyond the float range
  EXPECT_FALSE(b.max);  // a string gives no bound
  EXPECT_FALSE(b.min_length);
  EXPECT_FALSE(b.max_length);
  EXPECT_EQ(b.choices, (std::vector<std::string>{"x", "y"}));
  const InputSpec& c = p.inputs[2];
  EXPECT_EQ(c.min, (InputBound{-7.0, "-7"}));
  EXPECT_EQ(c.max, (InputBound{0.1, "0.1"}));
  EXPECT_FALSE(c.min_length);
  EXPECT_FALSE(c.max_length);
  // An input is required unless it says otherwise, and this holds even for the entry that is a
  // plain text.
  EXPECT_TRUE(p.inputs[3].required);
  EXPECT_EQ(p.inputs[3].symbol, "");

  ASSERT_EQ(p.outputs.size(), 3u);
  EXPECT_EQ(p.outputs[0].symbol, "y");
  EXPECT_EQ(p.outputs[0].kind, "k");
  EXPECT_EQ(p.outputs[0].meaning, "Y");
  // A null expression counts as a missing one, as in the next output. A number in its place would
  // fail the whole load.
  EXPECT_FALSE(p.outputs[0].expr);
  EXPECT_FALSE(p.outputs[1].expr);
  ASSERT_TRUE(p.outputs[2].expr);
  EXPECT_EQ(p.outputs[2].expr->kind, expr::NodeKind::Sum);
  ASSERT_EQ(p.conditions.size(), 1u);
  EXPECT_EQ(p.conditions[0].text, "a > 0");
  EXPECT_EQ(p.conditions[0].op, ">");
  // The expression fields are compared with trees built by hand, so the structure must match and
  // not just the kind of node.
  EXPECT_EQ(p.conditions[0].diff, expr::ExprTree::symbol("a"));
  ASSERT_EQ(p.equations.size(), 1u);
  EXPECT_EQ(p.equations[0].rhs, expr::ExprTree::number(2));

  EXPECT_EQ(m.procedures[1].key, "");  // not an object: every field at its default
  EXPECT_FALSE(m.procedures[1].native);
  EXPECT_FALSE(m.procedures[2].native);
  // The lookup gives the address of the element inside the model, not of a copy, so the result
  // lasts only as long as the model and its list stay put.
  EXPECT_EQ(m.find_procedure("q"), &m.procedures[2]);
  EXPECT_EQ(m.find_procedure("nope"), nullptr);
}

// The other names of an input: a text list, as "keywords" and "choices"
// are, empty when the member is missing or not an array.
TEST(LoadModel, InputWords) {
  struct Case {
    const char* member;  // the input's "words" member as written, or "" for none
    std::vector<std::string> words;
  };
  // The first row needs the longer raw string delimiter, because the text B(z)" holds the two
  // characters that would end a plain raw string.
  const Case cases[] = {
      {R"j("words":["sample rate","fs","B(z)","Im{X}"])j", {"sample rate", "fs", "B(z)", "Im{X}"}},
      {R"("words":["corner",3,null,["x"],"edge"])", {"corner", "edge"}},
      {R"("words":[])", {}},
      {"", {}},
      {R"("words":"sample rate")", {}},
      {R"("words":{"a":"b"})", {}},
      {R"("words":null)", {}},
      {R"("words":7)", {}},
  };
  for (const Case& c : cases) {
    std::string input = R"({"symbol":"fs","meaning":"sampling rate")";
    // The comma is added only together with a member; a trailing one would make the JSON invalid
    // and hide the case of a missing member.
    if (*c.member != '\0') input += std::string(",") + c.member;
    input += "}";
    Model m = load(doc(R"("procedures":[{"key":"p","inputs":[)" + input + "]}]"));
    ASSERT_EQ(m.procedures.size(), 1u) << c.member;
    ASSERT_EQ(m.procedures[0].inputs.size(), 1u) << c.member;
    const InputSpec& in = m.procedures[0].inputs[0];
    EXPECT_EQ(in.words, c.words) << c.member;
    // The neighbouring field must survive whatever form "words" takes.
    EXPECT_EQ(in.meaning, "sampling rate") << c.member;
  }
}

// Optional top-level members of the wrong type fall back to empty, and the unknown member
// "skipped" is ignored.
TEST(LoadModel, LabelsTermsFormsAndIds) {
  Model m = load(doc(R"("labels":{"sampling rate":["frequency","plain"],"one":["frequency"],
                     "mixed":["kind",3],"three":["a","b","c"],"obj":{}},
                     "model":"signal_processing","distribution":7,"version":"1.0.3",
                     "terms":{"context":[]},"forms":[{"q":"what?"},3],"skipped":[])"));
  // Only lists of exactly two entries become labels, so "one", "three" and "obj" drop out. In
  // "mixed" the 3 is not a text and leaves an empty second part.
  ASSERT_EQ(m.labels.size(), 2u);
  EXPECT_EQ(m.labels.at("sampling rate"), (Label{"frequency", "plain"}));
  EXPECT_EQ(m.labels.at("mixed"), (Label{"kind", ""}));
  EXPECT_EQ(m.model, "signal_processing");
  EXPECT_EQ(m.distribution, "");
  EXPECT_EQ(m.version, "1.0.3");
  ASSERT_TRUE(m.terms.is_object());
  EXPECT_NE(m.terms.find("context"), nullptr);
  // Forms are kept as raw JSON without a look at their type, so the 3 counts as the second one.
  ASSERT_EQ(m.forms.size(), 2u);
  EXPECT_TRUE(m.forms[0].is_object());
  EXPECT_TRUE(load(doc(R"("forms":{})")).forms.empty());
}

// A relation using each member, with some optional parts of the wrong type to show what is
// tolerated beside the strictly required lists.
TEST(LoadModel, Relations) {
  Model m = load(doc("", "{}", R"([{
    "key":"ohm","name":"Ohm's law","equation":"V = I R","lhs":"V",
    "symbols":{"V":{"role":"","kind":"voltage","desc":"voltage"},
               "I":{"sign":"positive","default":{"value":"  2.5 ","unit":"A","assumption":"typical","unless":["R"]}},
               "R":{"default":{"value":1e400,"assumption":5}},
               "unused":{}},
    "order":["V","I","R"],
    "forms":{"V":[{"form":{"*":[{"s":"I"},{"s":"R"}]},"terms":[],"bounded_terms":[],"alt":5,"variants":7}],
             "I":[{"form":{"*":[{"s":"V"},{"^":[{"s":"R"},{"n":-1}]}]},"terms":[{"s":"V"}],"bounded_terms":[],
                   "alt":{"s":"V"},"variants":[{"n":1},{"n":2}]}]},
    "assumptions":["linear"],"requires":["r"],"excludes":["e"],"dimensions_consistent":true,
    "residual_terms":[{"s":"V"}],"residual_bounded":[],"family":"circuits","examples":["V for I=2"]}])"));
  ASSERT_EQ(m.relations.size(), 1u);
  const Relation& r = m.relations[0];
  EXPECT_EQ(r.key, "ohm");
  EXPECT_EQ(r.name, "Ohm's law");
  EXPECT_EQ(r.equation, "V = I R");
  EXPECT_EQ(r.lhs, "V");
  ASSERT_EQ(r.symbols.size(), 3u);
  EXPECT_EQ(r.symbols[0].name, "V");
  // An empty role is replaced by "plain", and a missing sign becomes "any".
  EXPECT_EQ(r.symbols[0].role, "plain");
  EXPECT_EQ(r.symbols[0].sign, "any");
  EXPECT_EQ(r.symbols[0].kind, "voltage");
  EXPECT_EQ(r.symbols[0].desc, "voltage");
  EXPECT_FALSE(r.symbols[0].default_value);
  ASSERT_TRUE(r.symbols[1].default_value);
  EXPECT_EQ(r.symbols[1].sign, "positive");
  // A default may be a text with spaces around it; "  2.5 " reads as 2.5.
  EXPECT_EQ(r.symbols[1].default_value->value, 2.5);
  EXPECT_EQ(r.symbols[1].default_value->unit, "A");
  EXPECT_EQ(r.symbols[1].default_value->assumption, "typical");
  EXPECT_EQ(r.symbols[1].default_value->unless, std::vector<std::string>{"R"});
  ASSERT_TRUE(r.symbols[2].default_value);
  EXPECT_EQ(r.symbols[2].default_value->value, 0.0);  // 1e400 is not a finite float
  // The assumption 5 is not a text, so it is dropped while the default itself remains.
  EXPECT_FALSE(r.symbols[2].default_value->assumption);
  ASSERT_EQ(r.forms.size(), 2u);
  const RelationForm& fv = r.forms.at("V").at(0);
  // An "alt" of 5 and "variants" of 7 count as absent. An object in their place is read as an
  // expression and can fail the load.
  EXPECT_FALSE(fv.alt);
  EXPECT_TRUE(fv.variants.empty());
  const RelationForm& fi = r.forms.at("I").at(0);
  EXPECT_EQ(fi.alt, expr::ExprTree::symbol("V"));
  EXPECT_EQ(fi.variants.size(), 2u);
  EXPECT_EQ(fi.terms.size(), 1u);
  EXPECT_EQ(r.assumptions, std::vector<std::string>{"linear"});
  EXPECT_EQ(r.requires_, std::vector<std::string>{"r"});
  EXPECT_EQ(r.excludes, std::vector<std::string>{"e"});
  EXPECT_TRUE(r.dimensions_consistent);
  EXPECT_EQ(r.residual_terms.size(), 1u);
  EXPECT_TRUE(r.residual_bounded.empty());
  EXPECT_EQ(r.family, "circuits");
  EXPECT_EQ(r.examples, std::vector<std::string>{"V for I=2"});
  // As with procedures, the lookup returns the stored element itself.
  EXPECT_EQ(m.find_relation("ohm"), &r);

  // Float texts of defaults: signs, points, exponents and the named values.
  for (const auto& [text, want] : std::vector<std::pair<std::string, double>>{
           {"-1.5e3", -1500}, {"+.5", 0.5}, {"5.", 5}, {"INF", INFINITY}, {"-infinity", -INFINITY}}) {
    // The value is put in quotes here so that it goes through the text reader. That matters for
    // infinity: the text "INF" is kept as infinite, while the JSON number 1e400 above became 0.
    Model d = load(doc("", "{}", "[" + relation(R"({"value":")" + text + R"("})") + "]"));
    ASSERT_EQ(d.relations.size(), 1u);
    EXPECT_EQ(d.relations[0].symbols[0].default_value->value, want) << text;
  }
  Model n = load(doc("", "{}", "[" + relation(R"({"value":"NaN"})") + "]"));
  // NaN is unequal to itself, so it cannot join the table above.
  EXPECT_TRUE(std::isnan(n.relations[0].symbols[0].default_value->value));
  // Spaces are accepted only at the ends, so "1 2" fails, and so do hexadecimal, underscores, a
  // double sign, a bare point and an exponent without digits on both sides.
  for (std::string bad : {"1_0", "0x10", "1e", ".", "e3", "1 2", "--1"})
    EXPECT_EQ(failure(doc("", "{}", "[" + relation(R"({"value":")" + bad + R"("})") + "]")),
              "invalid float literal")
        << bad;
}

}  // namespace
}  // namespace model_test
}  // namespace qv
