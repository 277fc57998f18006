// Documented questions of fixture forms: the core range, the value places
// that checks confirm, matching asked questions and the value comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/ask/documented.h"
#include "qv_engine/json/json.h"

namespace documented_test {
namespace {

using qv::Json;
using qv::ask::DocumentedQuestion;
using qv::ask::PlaceKind;

// Uses EXPECT because ASSERT macros cannot sit in a function that returns a value. After a failed
// parse the test goes on with whatever p.value holds.
Json parse(std::string_view text) {
  auto p = qv::json_parse(text);
  EXPECT_TRUE(p.ok) << text;
  return p.value;
}

// Joins the tokens with one space, so the expected strings also show where tokens split: the inner
// full stop of "A tone. What is it?" comes out as " . ", while the closing "?" is gone.
std::string core(std::string_view q) {
  std::string out;
  for (const auto& t : qv::ask::core_tokens(q)) out += (out.empty() ? "" : " ") + t.text;
  return out;
}

TEST(AskDocumentedForms, CoreRange) {
  // Leading question words go only while something remains: "please" is dropped before "tell me
  // the gain" but survives alone, and "the the" keeps its last word. Closing punctuation has no
  // such guard, so "?!" ends up empty.
  const std::pair<const char*, const char*> cases[] = {
      {"What is the alias frequency of a 7 kHz tone sampled at 10 kHz?",
       "alias frequency of a 7 kHz tone sampled at 10 kHz"},
      {"please", "please"},
      {"the the", "the"},
      {"Find it!?", "it"},
      {"A tone. What is it?", "A tone . What is it"},
      {"Can you please tell me the gain.", "gain"},
      {"What's the gain", "gain"},
      {"", ""},
      {"?!", ""},
  };
  for (const auto& [q, want] : cases) EXPECT_EQ(core(q), want) << q;
}

// For forms whose key needs no relation. The static keeps the returned reference valid for the
// whole run.
const qv::Model& empty_model() {
  static const qv::Model m;
  return m;
}

// A refused form is recorded as a failure and replaced by an empty question, so callers never
// dereference an empty optional.
DocumentedQuestion index(std::string_view form) {
  auto dq = qv::ask::index_documented_question(empty_model(), parse(form));
  EXPECT_TRUE(dq.has_value()) << form;
  return dq.value_or(DocumentedQuestion{});
}

// The result points into dq.values, so dq has to be a named object that outlives it; a temporary
// from index() would leave it dangling. An unknown name fails the test and yields a static empty
// value instead.
const qv::ask::DocumentedValue& value(const DocumentedQuestion& dq, std::string_view name) {
  for (const auto& v : dq.values)
    if (v.name == name) return v;
  static const qv::ask::DocumentedValue none;
  ADD_FAILURE() << "no value " << name;
  return none;
}

TEST(AskDocumentedForms, PlacesConfirmedByChecks) {
  // Each check changes one input and keeps the other: the first moves f from 7 to 8 kHz, the
  // second moves fs from 10 to 11 kHz. Together they confirm both places.
  DocumentedQuestion alias = index(R"({"q": "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?",
    "key": "alias_frequency", "outcome": "SOLVED", "inputs": {"f": "7 kHz", "fs": "10 kHz"},
    "checks": [{"q": "A 8 kHz tone is sampled at 10 kHz. What is the alias frequency?", "inputs": {"f": "8 kHz", "fs": "10 kHz"}},
               {"q": "A 7 kHz tone is sampled at 11 kHz. What is the alias frequency?", "inputs": {"f": "7 kHz", "fs": "11 kHz"}}]})");
  EXPECT_EQ(alias.key, "alias_frequency");
  const auto& f = value(alias, "f");
  const auto& fs = value(alias, "fs");
  EXPECT_TRUE(f.placed);
  EXPECT_TRUE(fs.placed);
  // A position indexes the core tokens and points at the number; the unit is the token after it.
  EXPECT_EQ(alias.tokens.at(f.position).text, "7");
  EXPECT_EQ(alias.tokens.at(fs.position).text, "10");
  EXPECT_EQ(f.reading.kind, PlaceKind::UnitText);
  EXPECT_EQ(f.reading.unit, "kHz");
  // One flag per token, set only for the two "kHz" tokens that follow the placed numbers. The
  // whole vector is compared, so a stray mark anywhere else fails too.
  std::vector<bool> marks(alias.tokens.size(), false);
  marks[f.position + 1] = marks[fs.position + 1] = true;
  EXPECT_EQ(alias.unit_marks, marks);

  // Matching takes the numbers from the asked question and returns the inputs in the form's order,
  // f before fs, as text with the unit attached.
  auto read = qv::ask::match_documented_question(
      alias, qv::ask::core_tokens("A 5 kHz tone is sampled at 12 kHz. What is the alias frequency?"));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].name, "f");
  EXPECT_EQ((*read)[0].value.as_text(), "5 kHz");
  EXPECT_EQ((*read)[1].value.as_text(), "12 kHz");
  // Unit case counts, so "khz" is not "kHz". The next call shows that one extra word at the end is
  // enough to refuse the match.
  EXPECT_FALSE(qv::ask::match_documented_question(
      alias, qv::ask::core_tokens("A 5 khz tone is sampled at 12 kHz. What is the alias frequency?")));
  EXPECT_FALSE(qv::ask::match_documented_question(
      alias, qv::ask::core_tokens("A 5 kHz tone is sampled at 12 kHz. What is the alias frequency now?")));

  // Without checks the unique candidates stay; an empty checks list drops them.
  DocumentedQuestion unchecked = index(R"({"q": "A 7 kHz tone is sampled at 10 kHz.", "key": "k",
    "outcome": "SOLVED", "inputs": {"f": "7 kHz", "fs": "10 kHz"}})");
  EXPECT_TRUE(value(unchecked, "f").placed);
  DocumentedQuestion dropped = index(R"({"q": "A 7 kHz tone is sampled at 10 kHz.", "key": "k",
    "outcome": "SOLVED", "inputs": {"f": "7 kHz", "fs": "10 kHz"}, "checks": []})");
  EXPECT_FALSE(value(dropped, "f").placed);
  // An input without a place keeps its documented value in fixed, in the JSON form it was written
  // in.
  EXPECT_EQ(value(dropped, "f").fixed, Json::string("7 kHz"));
}

TEST(AskDocumentedForms, PercentAndFixedValues) {
  // The percent sign scales the written number by 1/100: 100% stands for the documented 1.0, and
  // the check confirms it with 101% against 1.01.
  DocumentedQuestion am = index(R"({"q": "An AM signal has a carrier power of 50 W and 100% modulation. Find the total power and the efficiency.",
    "key": "am_power", "outcome": "SOLVED", "inputs": {"Pc": 50, "m": 1.0},
    "checks": [{"q": "An AM signal has a carrier power of 50 W and 101% modulation. Find the total power and the efficiency.",
                "inputs": {"Pc": 50, "m": 1.01}}]})");
  EXPECT_EQ(value(am, "m").reading.kind, PlaceKind::Percent);
  EXPECT_TRUE(value(am, "m").placed);
  EXPECT_FALSE(value(am, "Pc").placed);  // no check confirms it
  auto read = qv::ask::match_documented_question(am, qv::ask::core_tokens(
      "An AM signal has a carrier power of 50 W and 50% modulation. Find the total power and the efficiency."));
  ASSERT_TRUE(read.has_value());
  // Pc has no place, yet it is still returned, with its documented 50, ahead of m. The asked 50%
  // is read as 0.5.
  EXPECT_EQ((*read)[0].value.as_integer(), 50);
  EXPECT_EQ((*read)[1].value.as_number(), 0.5);

  DocumentedQuestion tx = index(R"({"q": "An AM transmitter has a carrier power of 1000 W and a modulation index of 0.8. What is the total transmitted power?",
    "key": "am_power", "outcome": "SOLVED", "inputs": {"Pc": 1000, "m": 0.8},
    "checks": [{"q": "An AM transmitter has a carrier power of 2000 W and a modulation index of 0.8. What is the total transmitted power?",
                "inputs": {"Pc": 2000, "m": 0.8}}]})");
  EXPECT_TRUE(value(tx, "Pc").placed);
  EXPECT_EQ(value(tx, "Pc").reading.kind, PlaceKind::Plain);
  // The integer flag follows the documented 1000, which has no fraction; MatchingPlainValues shows
  // what it restricts. The modulation index is 0.8 in both form and check, so nothing confirms a
  // place for m.
  EXPECT_TRUE(value(tx, "Pc").reading.integer);
  EXPECT_FALSE(value(tx, "m").placed);

  // A value written twice, or one value on two tokens, stays fixed.
  DocumentedQuestion snr = index(R"({"q": "What is the signal-to-noise ratio for a signal power of 1 W and a noise power of 1 mW?",
    "key": "snr", "outcome": "SOLVED", "inputs": {"S": "1 W", "N": "1 mW"}})");
  EXPECT_FALSE(value(snr, "S").placed);
  EXPECT_FALSE(value(snr, "N").placed);
  // The 1 of k is also the first item of the list for x, and neither input gets a place.
  DocumentedQuestion dft = index(R"({"q": "Compute the DFT of x = [1, 2, 3, 4] at bin k = 1.",
    "key": "dft", "outcome": "SOLVED", "inputs": {"x": "1, 2, 3, 4", "k": 1}})");
  EXPECT_FALSE(value(dft, "x").placed);
  EXPECT_FALSE(value(dft, "k").placed);

  // A number after "^" is never a place.
  DocumentedQuestion pow = index(R"({"q": "An area of 2 m^2 and 3 units.", "key": "a", "outcome": "SOLVED", "inputs": {"n": 2}})");
  EXPECT_TRUE(value(pow, "n").placed);
  EXPECT_EQ(pow.tokens.at(value(pow, "n").position).text, "2");
  EXPECT_EQ(value(pow, "n").position, 3u);
}

TEST(AskDocumentedForms, ListsAndOutcomes) {
  // The documented value is a string without brackets although the question writes them, so
  // bracketed is false and matched text comes back without them. The list may change length: four
  // items here, three in the asked question.
  DocumentedQuestion hilbert = index(R"({"q": "Find the Hilbert transform and envelope of x = [1, 0, -1, 0].",
    "key": "hilbert", "outcome": "SOLVED", "inputs": {"x": "1, 0, -1, 0"}})");
  EXPECT_EQ(value(hilbert, "x").reading.kind, PlaceKind::ListText);
  EXPECT_FALSE(value(hilbert, "x").reading.bracketed);
  auto read = qv::ask::match_documented_question(
      hilbert, qv::ask::core_tokens("Find the Hilbert transform and envelope of x = [3, 1, 4]."));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].value.as_text(), "3, 1, 4");
  // A nested list is not accepted where the form has a flat one.
  EXPECT_FALSE(qv::ask::match_documented_question(
      hilbert, qv::ask::core_tokens("Find the Hilbert transform and envelope of x = [[1, 2]].")));

  // With brackets in the documented string, the answer keeps them too. The spacing is that of the
  // asked question, so "[2,3]" gains no space.
  DocumentedQuestion bracketed = index(R"({"q": "Envelope of x = [1, 0, -1, 0].", "key": "h", "outcome": "SOLVED",
    "inputs": {"x": "[1, 0, -1, 0]"}})");
  EXPECT_TRUE(value(bracketed, "x").reading.bracketed);
  read = qv::ask::match_documented_question(bracketed, qv::ask::core_tokens("Envelope of x = [2,3]."));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].value.as_text(), "[2,3]");

  // Here the input is a JSON array, not a string, so the place is a WholeList and the matched
  // value is JSON rather than text.
  DocumentedQuestion whole = index(R"({"q": "Sum of [1, 2, 3] and more", "key": "s", "outcome": "SOLVED", "inputs": {"x": [1, 2, 3]}})");
  EXPECT_EQ(value(whole, "x").reading.kind, PlaceKind::WholeList);
  read = qv::ask::match_documented_question(whole, qv::ask::core_tokens("Sum of [4, 5] and more"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(qv::json_write((*read)[0].value.as_json()), "[4,5]");

  // The value 2 occurs only inside the list, so the place is a single item, with a zero-based
  // index: 1 means the second item. The 7 outside the list is ordinary text to match.
  DocumentedQuestion item = index(R"({"q": "Delay of 7 in [1, 2, 3]", "key": "s", "outcome": "SOLVED", "inputs": {"k": 2}})");
  EXPECT_EQ(value(item, "k").reading.kind, PlaceKind::ListItem);
  EXPECT_EQ(value(item, "k").reading.index, 1u);
  read = qv::ask::match_documented_question(item, qv::ask::core_tokens("Delay of 7 in [1, 9, 3]"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].value.as_integer(), 9);
  // Items that are not placed must stay the same.
  EXPECT_FALSE(qv::ask::match_documented_question(item, qv::ask::core_tokens("Delay of 7 in [5, 9, 3]")));

  // For an outcome other than SOLVED the key and inputs are left out even though the form gives
  // them. The single token is "gain", the core of the question.
  auto needs = qv::ask::index_documented_question(empty_model(), parse(R"({"q": "What is the gain?",
    "key": "g", "inputs": {"a": 1}, "outcome": "NEEDS_INPUT"})"));
  ASSERT_TRUE(needs.has_value());
  EXPECT_EQ(needs->outcome, qv::Outcome::NeedsInput);
  EXPECT_TRUE(needs->key.empty());
  EXPECT_TRUE(needs->values.empty());
  EXPECT_EQ(needs->tokens.size(), 1u);
  // A code the system does not know is not kept.
  auto unknown = qv::ask::index_documented_question(empty_model(), parse(R"({"q": "What is the gain?",
    "outcome": "MAYBE"})"));
  // The form is still indexed; only its outcome stays unset.
  ASSERT_TRUE(unknown.has_value());
  EXPECT_FALSE(unknown->outcome);

  // All four are valid JSON, so it is the indexing that refuses them: a question that is not a
  // string, SOLVED without a key, SOLVED without inputs, and a top level that is not an object.
  for (const char* form : {R"({"q": 5})", R"({"q": "x", "outcome": "SOLVED", "inputs": {}})",
                           R"({"q": "x", "outcome": "SOLVED", "key": "k"})", R"([1])"})
    EXPECT_FALSE(qv::ask::index_documented_question(empty_model(), parse(form))) << form;
}

TEST(AskDocumentedForms, MatchingPlainValues) {
  // The two forms differ only in 8 against 8.0, and that alone decides whether the place accepts
  // integers only.
  DocumentedQuestion order = index(R"({"q": "Order 8 filter", "key": "o", "outcome": "SOLVED", "inputs": {"n": 8}})");
  DocumentedQuestion real = index(R"({"q": "Order 8.0 filter", "key": "o", "outcome": "SOLVED", "inputs": {"n": 8.0}})");
  ASSERT_TRUE(order.values[0].reading.integer);
  ASSERT_FALSE(real.values[0].reading.integer);
  struct Case {
    const DocumentedQuestion* dq;
    const char* asked;
    const char* want;  // input_to_json text, or "" for no match
  };
  // An integer place refuses 4.5 and also 1e16, while -9e15 passes and is written out in full, so
  // the size limit lies between those magnitudes. 1e999 overflows a double and gives no match. A
  // real place turns 10 into "10.0". Case is ignored in plain words such as "order" and "Filter".
  const Case cases[] = {
      {&order, "Order 4 filter", "4"},           {&order, "Order 4.5 filter", ""},
      {&order, "Order 1e16 filter", ""},         {&order, "order 4 Filter", "4"},
      {&order, "Order 4 filter now", ""},        {&order, "Order -9e15 filter", "-9000000000000000"},
      {&real, "Order 10 filter", "10.0"},        {&order, "Order 1e999 filter", ""},
  };
  for (const Case& c : cases) {
    auto read = qv::ask::match_documented_question(*c.dq, qv::ask::core_tokens(c.asked));
    // front() is enough because both forms have one input. The empty string marks no match, which
    // no written JSON value can equal.
    std::string got = read ? qv::json_write(qv::ask::input_to_json(read->front().value)) : "";
    EXPECT_EQ(got, c.want) << c.asked;
  }
}

// Names tie the parts together: the key "fall" has to equal the key in the forms below, and the
// kind of h has to equal the map key "length", from which the unit "m" is reached.
qv::Model formula_model() {
  qv::Model m;
  qv::Kind length;
  length.name = "length";
  length.unit = "m";
  length.dim.exp[1] = {1, 1};
  m.kinds.emplace("length", length);
  qv::Relation r;
  r.key = "fall";
  qv::RelationSymbol h;
  h.name = "h";
  h.kind = "length";
  r.symbols = {h};
  m.relations = {r};
  return m;
}

TEST(AskDocumentedForms, FormulaForms) {
  // Formula inputs are documented as {"si": number}, in the unit of the symbol's kind. The written
  // "5 m" agrees with si 5, so h is placed and later values come back as text with their unit.
  qv::Model m = formula_model();
  auto dq = qv::ask::index_documented_question(m, parse(R"({"q": "A stone falls 5 m. How long?", "key": "fall",
    "outcome": "SOLVED", "inputs": {"h": {"si": 5}},
    "checks": [{"q": "A stone falls 6 m. How long?", "inputs": {"h": {"si": 6.0}}}]})"));
  ASSERT_TRUE(dq.has_value());
  ASSERT_TRUE(dq->values[0].placed);
  EXPECT_EQ(dq->values[0].reading.unit, "m");
  auto read = qv::ask::match_documented_question(*dq, qv::ask::core_tokens("A stone falls 7 m. How long?"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].value.as_text(), "7 m");

  // The question says +5 while the documented value is -5, so the place remembers a flipped sign
  // and applies it to each asked number: +7 becomes "-7 m" and -7 becomes "7 m".
  auto neg = qv::ask::index_documented_question(m, parse(R"({"q": "It sinks +5 m.", "key": "fall",
    "outcome": "SOLVED", "inputs": {"h": {"si": -5}}})"));
  ASSERT_TRUE(neg.has_value());
  EXPECT_TRUE(neg->values[0].reading.negated);
  read = qv::ask::match_documented_question(*neg, qv::ask::core_tokens("It sinks +7 m."));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].value.as_text(), "-7 m");
  read = qv::ask::match_documented_question(*neg, qv::ask::core_tokens("It sinks -7 m."));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].value.as_text(), "7 m");

  // An unplaced formula input needs a finite "si".
  auto fixed = qv::ask::index_documented_question(m, parse(R"({"q": "It falls far.", "key": "fall",
    "outcome": "SOLVED", "inputs": {"h": {"si": 3}}})"));
  ASSERT_TRUE(fixed.has_value());
  // Only the number inside "si" is kept, as a real, hence "3.0" for 3. In the next form "far" is
  // no number, and the whole form is refused.
  EXPECT_EQ(qv::json_write(fixed->values[0].fixed), "3.0");
  EXPECT_FALSE(qv::ask::index_documented_question(m, parse(R"({"q": "It falls far.", "key": "fall",
    "outcome": "SOLVED", "inputs": {"h": {"si": "far"}}})")));
}

TEST(AskDocumentedForms, ValueComparisons) {
  struct Case {
    const char* a;
    const char* b;
    bool formula;
    bool match;
  };
  // The raw literals hold JSON, so inner quotes make a string. White space and outer brackets in
  // list strings do not count, and "1, 2" equals [1, 2], but 5 never equals "5". Numbers match
  // within a small tolerance: a difference of 1e-7 passes and 1e-5 does not. 1e400 overflows and
  // does not match even itself. With formula set, an object with "si" does not match a bare 5.
  const Case cases[] = {
      {R"("1, 0, -1, 0")", R"("[1, 0, -1, 0]")", false, true},
      {R"("8 kHz")", R"("8 kHz ")", false, true},
      {R"("8 kHz")", R"("8 Hz")", false, false},
      {R"(1.0)", R"(1.0000001)", false, true},
      {R"(1.0)", R"(1.00001)", false, false},
      {R"(1e400)", R"(1e400)", false, false},
      {R"("1, 2")", R"([1, 2])", false, true},
      {R"([1, 2])", R"("x")", false, false},
      {R"([1, [2]])", R"([1, [2.0000000001]])", false, true},
      {R"(true)", R"(true)", false, true},
      {R"(null)", R"(false)", false, false},
      {R"({"si": 5})", R"({"si": 5.000001})", true, true},
      {R"({"si": 5})", R"(5)", true, false},
      {R"(5)", R"("5")", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::ask::json_values_match(parse(c.a), parse(c.b), c.formula), c.match) << c.a << " ~ " << c.b;

  // JSON has no NaN, so it becomes null. Below, 1000.0 keeps its ".0", which tells a real from an
  // integer in the text.
  EXPECT_TRUE(qv::ask::input_to_json(qv::InputValue::number(std::nan(""))).is_null());
  EXPECT_EQ(qv::json_write(qv::ask::input_to_json(qv::InputValue::integer(-3))), "-3");
  EXPECT_EQ(qv::json_write(qv::ask::input_to_json(qv::InputValue::number(1000.0))), "1000.0");
  EXPECT_EQ(qv::json_write(qv::ask::input_to_json(qv::InputValue::text("a"))), "\"a\"");

  // Numbers in token lists are compared by value with a tolerance, so 1.0 and 1.0000000001 agree
  // while 1.1 differs. The capital in "Gain" makes no difference.
  auto a = qv::ask::tokenize_question("gain 1.0 x");
  auto b = qv::ask::tokenize_question("Gain 1.0000000001 x");
  auto c = qv::ask::tokenize_question("gain 1.1 x");
  EXPECT_FALSE(qv::ask::token_lists_differ(a, b));
  EXPECT_TRUE(qv::ask::token_lists_differ(a, c));
}

TEST(AskDocumentedForms, CaseAndWhiteSpace) {
  // Case counts for the short symbols "f" and "fs" and for words with a capital after the first
  // letter, including non-ASCII ones. A capital only at the start, as in "Find", may just open a
  // sentence and does not count.
  const std::pair<const char*, bool> cases[] = {{"f", true},     {"fs", true},   {"dB", true},     {"kHz", true},
                                                {"BPSK", true},  {"alias", false}, {"Find", false}, {"Tone", false},
                                                {"The", false},  {"\u00C9t\u00C9", true}, {"5", false}};
  for (const auto& [text, significant] : cases) {
    auto t = qv::ask::tokenize_question(text);
    // Each text has to be one token, since only t[0] is examined.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(qv::ask::is_case_significant(t[0]), significant) << text;
  }
  EXPECT_EQ(qv::ask::strip_white_space(" [1,\t2,\u00A03]\u3000\n"), "[1,2,3]");
}

}  // namespace
}  // namespace documented_test
