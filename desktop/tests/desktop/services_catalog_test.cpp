// The catalog reader's rules, the fatal catalog error and its once-gate, the
// lookups in the kept row, and the program's title, name and version.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "desktop/app/identity.h"
#include "desktop/data/catalog.h"
#include "desktop/data/once_gate.h"

namespace desktop {
namespace services_catalog_test {
namespace {

// A catalog of two rows, this model's second, with the members in another
// order than the records name them and one member no record names.
constexpr std::string_view kTwoRows = R"([
  {"id": "other_model", "display": "Other", "field": "F", "summary": "S", "version": "2.0",
   "topics": [{"name": "T", "caps": [["alias_frequency", "Other alias", "formula"]]}]},
  {"topics": [{"caps": [["alias_frequency", "Alias (apparent) frequency after sampling", "procedure"],
                        ["nyquist_rate", "Nyquist rate", "procedure"]], "name": "Sampling"},
              {"name": "Decibels", "caps": [["nyquist_rate", "Listed twice", "procedure"],
                                            ["watts_to_dbm", "Watts to dBm", "procedure"]]}],
   "version": "1.0.3", "summary": "sampling to radar", "field": "Engineering",
   "display": "Signal Processing", "id": "signal_processing", "icon": {"any": [1, null]}}
])";

// The kept row comes second in kTwoRows, so finding it at index 0 shows that rows are chosen by id
// and not by position. Its shuffled members and the unnamed "icon" must not disturb the reading.
TEST(ServicesCatalog, KeepsOnlyThisModelsRowWithItsTopicsInOrder) {
  const Catalog rows = catalog_from_text(kTwoRows);
  // An ASSERT, because rows[0] below would be out of range on an empty catalog.
  ASSERT_EQ(rows.size(), 1u);
  const IndexModel& row = rows[0];
  EXPECT_EQ(row.id, "signal_processing");
  EXPECT_EQ(row.display, "Signal Processing");
  EXPECT_EQ(row.field, "Engineering");
  EXPECT_EQ(row.summary, "sampling to radar");
  EXPECT_EQ(row.version, "1.0.3");
  ASSERT_EQ(row.topics.size(), 2u);
  EXPECT_EQ(row.topics[0].name, "Sampling");
  EXPECT_EQ(row.topics[0].caps[1], (IndexCap{"nyquist_rate", "Nyquist rate", "procedure"}));
  // "nyquist_rate" stays listed under Decibels although Sampling has it too: repeats across topics
  // are kept, which is why the lookup below needs a rule for choosing.
  EXPECT_EQ(row.topics[1].caps.size(), 2u);

  // Another model's row never reaches the kept catalog.
  EXPECT_EQ(catalog_row_in(rows, "other_model"), nullptr);
  // Compares addresses: the lookup points into the catalog it was given, so the result is usable
  // only while rows lives.
  EXPECT_EQ(catalog_row_in(rows, "signal_processing"), &rows[0]);
  // Differs only in the case of one letter, so ids must match exactly.
  EXPECT_EQ(catalog_row_in(rows, "Signal_processing"), nullptr);

  // The first topic in row order that lists the key.
  EXPECT_EQ(capability_topic(row, "nyquist_rate"), (CapabilityTopic{"Sampling", "Nyquist rate"}));
  // Only the second topic has this key, so the search must go on past a topic without it.
  EXPECT_EQ(capability_topic(row, "watts_to_dbm"), (CapabilityTopic{"Decibels", "Watts to dBm"}));
  EXPECT_EQ(capability_topic(row, "no_such_key"), std::nullopt);
}

TEST(ServicesCatalog, ReaderRules) {
  // The inside of a complete row without its braces, so that a case can append members before
  // closing the object.
  const std::string row =
      R"("id":"signal_processing","display":"D","field":"F","summary":"S","version":"1","topics":[])";
  struct Case {
    const char* label;
    std::string text;
    const char* fault;  // nullptr: the text loads
  };
  // Paths count from 0, but lines and columns from 1: "[{" ends after two characters, so its fault
  // is at column 3. A known member given twice is a fault even with an equal value, while an
  // unknown one may repeat. Rows with other ids still have to be well formed, because checking
  // does not depend on whether a row is kept.
  const Case cases[] = {
      {"empty catalog", "[]", nullptr},
      {"unknown member of any value", "[{" + row + R"(,"extra":{"x":[null,{"y":1}]}}])", nullptr},
      {"unknown member twice", "[{" + row + R"(,"extra":1,"extra":2}])", nullptr},
      {"white space after the value", "[{" + row + "}]  \n\t", nullptr},
      {"missing summary",
       R"([{"id":"signal_processing","display":"D","field":"F","version":"1","topics":[]}])",
       "missing member \"summary\" at $[0]"},
      {"id twice", "[{" + row + R"(,"id":"signal_processing"}])", "member \"id\" given twice at $[0]"},
      {"display of another type", R"([{"id":"a","display":7,"field":"F","summary":"S","version":"1","topics":[]}])",
       "expected a string, found a number at $[0].display"},
      {"null field", R"([{"id":"a","display":"D","field":null,"summary":"S","version":"1","topics":[]}])",
       "expected a string, found null at $[0].field"},
      {"topic without caps",
       R"([{"id":"a","display":"D","field":"F","summary":"S","version":"1","topics":[{"name":"T"}]}])",
       "missing member \"caps\" at $[0].topics[0]"},
      {"caps entry of two strings",
       R"([{"id":"a","display":"D","field":"F","summary":"S","version":"1","topics":[{"name":"T","caps":[["k","d"]]}]}])",
       "expected an array of exactly three strings at $[0].topics[0].caps[0]"},
      {"caps entry with a number",
       R"([{"id":"a","display":"D","field":"F","summary":"S","version":"1","topics":[{"name":"T","caps":[["k","d",1]]}]}])",
       "expected an array of exactly three strings at $[0].topics[0].caps[0]"},
      {"a row of another model is checked too", R"([{"id":"other"}])", "missing member \"display\" at $[0]"},
      {"root not an array", "{" + row + "}", "expected an array of model rows at $"},
      {"trailing garbage", "[{" + row + "}] x", "at line 1 column"},
      {"not JSON", "[{", "at line 1 column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CatalogParse parsed = parse_catalog(c.text);
    if (c.fault == nullptr) {
      EXPECT_TRUE(parsed.ok()) << parsed.fault;
      continue;
    }
    // An EXPECT, so one wrong case does not stop the cases after it.
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.fault.find(c.fault), std::string::npos) << parsed.fault;
    // Loading the same text is the fatal error with the reader's fault text.
    try {
      catalog_from_text(c.text);
      ADD_FAILURE() << "no fatal error";
    } catch (const IndexDataError& e) {
      // Compares the whole message, so both entry points must report the same fault for the same
      // text.
      EXPECT_EQ(std::string(e.what()), "the bundled index is valid: " + parsed.fault);
    }
  }
}

TEST(ServicesCatalog, OnceGateStaysOpenAfterAFailedBuildAndKeepsTheFirstRecord) {
  OnceGate<Catalog> gate;
  int builds = 0;
  auto failing = [&]() -> Catalog {
    // Counted before the throw, so failed builds show in the total as well.
    ++builds;
    return catalog_from_text("[{\"id\": 1}]");
  };
  EXPECT_THROW(gate.get(failing), IndexDataError);
  // A failed build leaves no record behind, not even an empty catalog.
  EXPECT_EQ(gate.peek(), nullptr);
  EXPECT_THROW(gate.get(failing), IndexDataError);
  EXPECT_EQ(builds, 2);

  const Catalog& first = gate.get([&] {
    ++builds;
    return catalog_from_text(kTwoRows);
  });
  EXPECT_EQ(first.size(), 1u);
  // Built once: later callers get the same record without building.
  EXPECT_EQ(&gate.get(failing), &first);
  // Two failed builds and one good one make 3. The last call passed the failing builder, which
  // would have thrown and raised the count had it run.
  EXPECT_EQ(builds, 3);
}

TEST(ServicesCatalog, TitleNameAndVersion) {
  EXPECT_EQ(app_title_for(catalog_from_text(kTwoRows)), "ZENTHO Signal Processing");
  EXPECT_EQ(app_title_for(Catalog{}), "ZENTHO");
  // A valid row of another model is dropped on loading, so the title sees an empty catalog, as in
  // the check before.
  EXPECT_EQ(app_title_for(catalog_from_text(
                R"([{"id":"other_model","display":"Other","field":"","summary":"","version":"","topics":[]}])")),
            "ZENTHO");
  // The display is used unchanged, even when empty.
  EXPECT_EQ(app_title_for(catalog_from_text(
                R"([{"id":"signal_processing","display":"","field":"","summary":"","version":"","topics":[]}])")),
            "ZENTHO ");
  EXPECT_EQ(program_name(), "zentho-signal-processing");
  // The program's version is separate from the row's, which is 1.0.3 in kTwoRows.
  EXPECT_EQ(kProgramVersion, "1.2.0");
}

TEST(ServicesCatalog, EmbeddedCatalogLoads) {
  const Catalog& catalog = load_catalog();
  // Equal addresses show that repeated calls share one catalog.
  EXPECT_EQ(&load_catalog(), &catalog);
  for (const IndexModel& row : catalog) EXPECT_EQ(row.id, "signal_processing");
  EXPECT_EQ(catalog_row("other_model"), nullptr);
  // The checks above also hold for an empty catalog, where the loop has nothing to visit. Those
  // below need a row, so the test ends here without one.
  if (catalog.empty()) GTEST_SKIP() << "the embedded catalog has no row yet";
  ASSERT_EQ(catalog.size(), 1u);
  EXPECT_EQ(app_title(), "ZENTHO Signal Processing");
  // This count and the one below are tied to the embedded data and must change with it.
  EXPECT_EQ(catalog[0].topics.size(), 18u);
  size_t caps = 0;
  for (const IndexTopic& t : catalog[0].topics) caps += t.caps.size();
  // Counts entries, not distinct keys: the kept row of kTwoRows would give 2 + 2 = 4 with only
  // three different keys.
  EXPECT_EQ(caps, 74u);
}

}  // namespace
}  // namespace services_catalog_test
}  // namespace desktop
