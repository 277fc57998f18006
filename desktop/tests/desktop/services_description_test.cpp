// The model description reader: the record table, the reader's rules, the
// empty description for a text that does not load, and the lookups.
#include <gtest/gtest.h>

#include <string>

#include "desktop/data/description.h"
#include "desktop/data/model_entry.h"

namespace desktop {
namespace services_description_test {
namespace {

// A description document around the given caps and explain members.
std::string document(const std::string& caps, const std::string& explain = "{}") {
  // The caps and explain texts are spliced in as they are, without quoting, so a caller passes a
  // complete JSON value and may pass one of the wrong type: document("{}", "null") ends in
  // "explain":null. The members around them are well formed, so a fault reported for the result
  // comes from the spliced part or from text the caller appends.
  return R"({"id":"signal_processing","dist":"signal-processing-zentho","display":"Signal Processing",)"
         R"("version":"1.0.3","field":"Engineering","summary":"s","topics":[{"name":"T","keys":["k"]}],)"
         R"("caps":)" +
         caps + R"(,"explain":)" + explain + "}";
}

// The record of alias_frequency, with a formula tree and two condition trees.
const std::string kAlias = R"({"name":"Alias (apparent) frequency after sampling","kind":"procedure",
  "purpose":"The frequency in [0, fs/2] at which a sinusoid of frequency f appears after sampling at rate fs.",
  "eq":[["f",0],["a",2],[" = | f - f",0],["s",2],[" round(f/f",0],["s",2],[") |",0]],
  "conditions":["f >= 0","fs > 0"],
  "outputs":[{"symbol":"f_alias","meaning":"apparent (principal alias) frequency","unit":"Hz"}],
  "question":"A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?",
  "math":["g",[["i","f"]]],
  "cond_math":[["g",[["i","f"]]],["g",[["i","fs"]]]],
  "example":{"f":["7000",""],"fs":["10000",""]}})";

// Follows one full record from text to typed fields. The record goes in under its capability key,
// and the explain member carries an entry under the same key, because the two maps are read and
// looked up separately.
TEST(ServicesDescription, ReadsTheRecords) {
  const DescriptionParse parsed = parse_model_description(
      document(R"({"alias_frequency":)" + kAlias + "}",
               R"({"alias_frequency":{"short":"The apparent frequency is {out:f_alias}.","standard":null}})"));
  ASSERT_TRUE(parsed.ok()) << parsed.fault;
  const ModelDescription& d = *parsed.description;
  EXPECT_EQ(d.id, "signal_processing");
  EXPECT_EQ(d.dist, "signal-processing-zentho");
  EXPECT_EQ(d.display, "Signal Processing");
  EXPECT_EQ(d.version, "1.0.3");
  ASSERT_EQ(d.caps.count("alias_frequency"), 1u);
  const CapData& c = d.caps.at("alias_frequency");
  EXPECT_EQ(c.name, "Alias (apparent) frequency after sampling");
  EXPECT_EQ(c.kind, "procedure");
  ASSERT_EQ(c.eq.size(), 7u);
  // An equation is a list of [text, style] pairs. The second pair of kAlias is ["a",2] and
  // compares equal to a Subscript run, while the third has style 0, is Normal, and keeps the
  // spaces inside its text.
  EXPECT_EQ(c.eq[1], (EqRun{"a", EqRun::Subscript}));
  EXPECT_EQ(c.eq[2], (EqRun{" = | f - f", EqRun::Normal}));
  ASSERT_EQ(c.conditions.size(), 2u);
  // Conditions stay JSON values instead of becoming plain strings, so the comparison needs a JSON
  // string. AbsentAndNullMembers relies on the same rule when it puts an object, a number and a
  // null in the list.
  EXPECT_EQ(c.conditions[0], qv::Json::string("f >= 0"));
  ASSERT_EQ(c.outputs.size(), 1u);
  EXPECT_EQ(c.outputs[0], (Output{"f_alias", "apparent (principal alias) frequency", "Hz"}));
  // The formula trees are optional values. The test checks their presence and leaves their
  // structure alone.
  EXPECT_TRUE(c.math.has_value());
  ASSERT_EQ(c.cond_math.size(), 2u);
  EXPECT_TRUE(c.cond_math[1].has_value());
  EXPECT_EQ(c.example.at("f"), (ExampleValue{"7000", ""}));
  EXPECT_EQ(c.example.at("fs"), (ExampleValue{"10000", ""}));
  EXPECT_FALSE(c.target.has_value());
  const Explain& x = d.explain.at("alias_frequency");
  // The {out:f_alias} marker comes back unexpanded, so reading the description does not fill in
  // results.
  EXPECT_EQ(x.short_, "The apparent frequency is {out:f_alias}.");
  EXPECT_FALSE(x.standard.has_value());
}

// The text is written out whole because document() supplies dist, version and an explain member,
// and this test needs them missing. It fixes which members may be left out and what a reader of
// the fields finds in their place.
TEST(ServicesDescription, AbsentAndNullMembers) {
  const DescriptionParse parsed = parse_model_description(
      R"({"display":"D","id":"x","caps":{
          "bare":{"name":"Bare"},
          "nulls":{"name":"N","math":null,"cond_math":[null,["g",[]]],"target":null},
          "aimed":{"name":"A","target":"y","eq":[["x",255]],"conditions":[{"op":">"},7,null]},
          "extra":{"name":"E","outputs":[{"symbol":"y","choices":["a","b"],"extra":null}]}}})");
  ASSERT_TRUE(parsed.ok()) << parsed.fault;
  const ModelDescription& d = *parsed.description;
  // A missing text member reads as the empty string and a missing explain member as an empty map,
  // neither of which is a fault. A missing id, display or caps is treated differently, as the
  // fault table below shows for display and caps.
  EXPECT_EQ(d.dist, "");
  EXPECT_EQ(d.version, "");
  EXPECT_TRUE(d.explain.empty());

  const CapData& bare = d.caps.at("bare");
  EXPECT_EQ(bare.kind, "");
  EXPECT_EQ(bare.purpose, "");
  EXPECT_EQ(bare.question, "");
  EXPECT_TRUE(bare.eq.empty() && bare.conditions.empty() && bare.outputs.empty() && bare.cond_math.empty() &&
              bare.example.empty());
  EXPECT_FALSE(bare.math.has_value());
  EXPECT_FALSE(bare.target.has_value());

  const CapData& nulls = d.caps.at("nulls");
  // An explicit null reads like an absent formula tree.
  EXPECT_FALSE(nulls.math.has_value());
  // A null inside cond_math keeps its place as an empty element. The list [null, tree] therefore
  // has two elements and the tree stays at index 1; dropping the null would shift the trees after
  // it.
  ASSERT_EQ(nulls.cond_math.size(), 2u);
  EXPECT_FALSE(nulls.cond_math[0].has_value());
  EXPECT_TRUE(nulls.cond_math[1].has_value());
  EXPECT_FALSE(nulls.target.has_value());

  const CapData& aimed = d.caps.at("aimed");
  EXPECT_EQ(aimed.target, "y");
  // 255 is the upper end of the accepted style range, and the value is kept as given. The fault
  // table covers 256 and -1, just outside the range.
  EXPECT_EQ(aimed.eq[0].style, 255);
  EXPECT_EQ(aimed.conditions.size(), 3u);  // any JSON values, null included

  // Members an Output does not name are skipped.
  EXPECT_EQ(d.caps.at("extra").outputs[0], (Output{"y", "", ""}));
}

// Repetition is allowed where the keys are data: capability keys in caps and explain, and symbols
// in an example. A record's own member is stricter, since a second "name" in one record is a fault
// in the table below.
TEST(ServicesDescription, RepeatedKeysKeepTheLaterValue) {
  const DescriptionParse parsed = parse_model_description(
      document(R"({"k":{"name":"First"},"k":{"name":"Second","example":{"x":["1","m"],"x":["2",""]}}})",
               R"({"k":{"short":"one"},"k":{"short":"two"}})"));
  ASSERT_TRUE(parsed.ok()) << parsed.fault;
  const CapData& c = parsed.description->caps.at("k");
  EXPECT_EQ(c.name, "Second");
  // The later pair replaces the earlier one whole. From ["1","m"] and then ["2",""] comes the
  // value 2 with an empty unit, and the m is not carried over.
  EXPECT_EQ(c.example.at("x"), (ExampleValue{"2", ""}));
  EXPECT_EQ(parsed.description->explain.at("k").short_, "two");
}

// Runs each bad text through both entry points. parse_model_description reports what is wrong and
// where, while description_from_text returns an empty description and gives its caller no reason.
TEST(ServicesDescription, FaultsGiveTheEmptyDescription) {
  struct Case {
    const char* label;
    std::string text;
    const char* fault;
  };
  // The expected fault is a fragment of the message, so a row can pin down as much as it needs.
  // The first row includes the path $.caps["k"], and the rows on unparsable text expect a line and
  // column instead.
  const Case cases[] = {
      {"record without name", document(R"({"k":{"kind":"procedure"}})"), "missing member \"name\" at $.caps[\"k\"]"},
      {"name twice", document(R"({"k":{"name":"a","name":"b"}})"), "member \"name\" given twice"},
      {"style 256", document(R"({"k":{"name":"a","eq":[["x",256]]}})"), "integer from 0 to 255"},
      {"style -1", document(R"({"k":{"name":"a","eq":[["x",-1]]}})"), "integer from 0 to 255"},
      {"style 1.0", document(R"({"k":{"name":"a","eq":[["x",1.0]]}})"), "integer from 0 to 255"},
      {"style as text", document(R"({"k":{"name":"a","eq":[["x","1"]]}})"), "integer from 0 to 255"},
      {"run of three", document(R"({"k":{"name":"a","eq":[["x",1,2]]}})"), "expected a text and a style"},
      {"example of one string", document(R"({"k":{"name":"a","example":{"f":["7000"]}}})"),
       "exactly two strings at $.caps[\"k\"].example[\"f\"]"},
      {"example of a number", document(R"({"k":{"name":"a","example":{"f":["7000",1]}}})"), "exactly two strings"},
      {"null kind", document(R"({"k":{"name":"a","kind":null}})"), "expected a string, found null"},
      {"null conditions", document(R"({"k":{"name":"a","conditions":null}})"), "expected an array, found null"},
      {"cond_math not an array", document(R"({"k":{"name":"a","cond_math":{}}})"), "expected an array"},
      {"target of another type", document(R"({"k":{"name":"a","target":1}})"), "expected a string or null"},
      {"output not an object", document(R"({"k":{"name":"a","outputs":["y"]}})"), "expected an object"},
      {"explain not an object", document("{}", R"({"k":"text"})"), "expected an object"},
      {"null explain", document("{}", "null"), "expected an object, found null"},
      {"short of another type", document("{}", R"({"k":{"short":1}})"), "expected a string or null"},
      {"an earlier record under a repeated key is still read", document(R"({"k":{},"k":{"name":"a"}})"),
       "missing member \"name\""},
      {"missing caps", R"({"id":"x","display":"D"})", "missing member \"caps\" at $"},
      {"missing display", R"({"id":"x","caps":{}})", "missing member \"display\" at $"},
      {"root an array", "[]", "expected an object"},
      {"trailing garbage", document("{}") + "}", "at line 1 column"},
      {"empty text", "", "at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const DescriptionParse parsed = parse_model_description(c.text);
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.fault.find(c.fault), std::string::npos) << parsed.fault;
    // Most of these texts carry a valid id and display around the fault, yet both come back empty.
    // One bad record therefore discards the whole description, and a half-read one does not reach
    // the caller.
    const ModelDescription d = description_from_text(c.text);
    EXPECT_TRUE(d.id.empty() && d.display.empty() && d.caps.empty() && d.explain.empty());
  }
}

// Works on the description built into the program. The checks before the skip hold even when it
// has no records; the counts and named keys after it need the real content.
TEST(ServicesDescription, LookupsInTheEmbeddedDescription) {
  const ModelDescription& d = load_model_description();
  // Addresses are compared, not contents: repeated calls must return the same object. The lookups
  // below hand out pointers into it, so a fresh copy per call would break those comparisons.
  EXPECT_EQ(&load_model_description(), &d);
  EXPECT_EQ(&entry_description(signal_processing_entry()), &d);
  // Another model id has no description, whatever the key.
  for (const auto& [key, cap] : d.caps) {
    EXPECT_EQ(capability_data("signal_processing", key), &cap);
    // The key exists here and the result is still null, so the model id has to match as well as
    // the key.
    EXPECT_EQ(capability_data("other_model", key), nullptr);
  }
  EXPECT_EQ(capability_data("signal_processing", "no_such_key"), nullptr);
  EXPECT_EQ(capability_explain("signal_processing", "no_such_key"), nullptr);
  // GTEST_SKIP leaves the test at this point. With no records the loop above has run zero times,
  // and the counts below would fail.
  if (d.caps.empty()) GTEST_SKIP() << "the embedded description has no records yet";
  EXPECT_EQ(d.caps.size(), 74u);
  // There is one explanation fewer than there are records, so a caller must be ready for a record
  // whose capability_explain result is null. The next line checks a key with no explanation.
  EXPECT_EQ(d.explain.size(), 73u);
  EXPECT_EQ(capability_explain("signal_processing", "radar_received_power"), nullptr);
  EXPECT_NE(capability_explain("signal_processing", "alias_frequency"), nullptr);
  EXPECT_EQ(capability_explain("other_model", "alias_frequency"), nullptr);
}

TEST(ServicesDescription, ModelEntryTable) {
  ASSERT_EQ(model_entries().size(), 1u);
  const ModelEntry& e = model_entries()[0];
  // The table and the accessor must give the same object, not equal copies, because
  // entry_description tells entries apart by more than their id, as the end of this test shows.
  EXPECT_EQ(&e, &signal_processing_entry());
  EXPECT_EQ(e.id, "signal_processing");
  EXPECT_EQ(find_model_entry("signal_processing"), &e);
  EXPECT_EQ(find_model_entry("other_model"), nullptr);
  EXPECT_FALSE(e.model().procedures.empty());
  // An entry that is not in the table has no description cell.
  const ModelEntry stranger{"signal_processing", e.model, e.description};
  // The stranger carries the same id, model and description members as the table's entry and
  // differs in being a separate object. It still gets the empty description, so code that copies a
  // ModelEntry and passes the copy on loses its description.
  EXPECT_TRUE(entry_description(stranger).caps.empty());
  EXPECT_TRUE(entry_description(stranger).id.empty());
}

}  // namespace
}  // namespace services_description_test
}  // namespace desktop
