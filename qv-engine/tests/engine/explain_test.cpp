// Explanation templates and the text of answer values.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qv_engine/engine/explain/explain.h"

namespace qv {
namespace explain_test {
namespace {

Json parse(const std::string& text) {
  JsonParse p = json_parse(text);
  if (!p.ok) ADD_FAILURE() << text << ": " << p.error.message;
  return p.value;
}

// An answer object with the input f and the given value and unit texts
// (JSON), plus an output x and an input x.
Json answer(const std::string& f_value, const std::string& f_unit) {
  return parse(R"({"inputs":{"f":{"value":)" + f_value + R"(,"unit":)" + f_unit +
               R"(},"x":{"value":"input x","unit":"m"},"e":{"value":1,"unit":""}},)"
               R"("outputs":{"x":{"value":"output x","unit":null},"n":{"value":null},"bad":5}})");
}

TEST(FillExplanation, Templates) {
  const Json a = answer("7000", "\"Hz\"");
  struct Case {
    const char* templ;
    Json answer;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"No placeholder here.", a, "No placeholder here."},
      {"", a, ""},
      {"f is {in:f}.", a, "f is 7000 Hz."},
      {"f is {in:f}.", answer("7000", "\"1\""), "f is 7000."},
      {"f is {in:f}.", answer("7000", "\"\""), "f is 7000."},
      {"f is {in:f}.", answer("7000.0", "\"Hz\""), "f is 7000 Hz."},
      {"f is {in:f}.", answer("7000", "null"), "f is 7000."},
      {"f is {in:f}.", answer("-1e999", "\"dB\""), "f is \u2212\u221e dB."},
      {"f is {in:f}.", answer("7000", "2"), "f is 7000 2."},  // a unit that is not a string: its JSON text
      {"f is {in:f}.", answer("7000", "{\"a\":1}"), "f is 7000 {\"a\":1}."},
      {"{val:x}", a, "output x"},
      {"{in:x}", a, "input x m"},
      {"{out:x}", a, "output x"},
      {"{unit:x}", a, std::nullopt},  // the output x has no unit
      {"{unit:f}", a, "Hz"},
      {"{unit:e}", a, std::nullopt},
      {"{unit:f}", answer("1", "\"1\""), std::nullopt},
      {"ok {in:missing} ok", a, std::nullopt},
      {"{out:n}", a, std::nullopt},    // a null value has no text
      {"{out:bad}", a, std::nullopt},  // an entry that is not an object
      {"{x}, {in:f, {in:2f}, {IN:f}, {in:}", a, "{x}, {in:f, {in:2f}, {IN:f}, {in:}"},
      {"{{in:f}}", a, "{7000 Hz}"},
      {"{note} ratio: {in:f}", a, "{note} ratio: 7000 Hz"},
      {"{in:f_2}", parse(R"({"inputs":{"f_2":{"value":true}}})"), "yes"},
      {"{in:f}", parse(R"({"inputs":[1]})"), std::nullopt},  // inputs that are not an object count as empty
      {"{in:f}", parse("5"), std::nullopt},
      {"{in:f} {bad", a, "7000 Hz {bad"},
      {"{in:missing} {in:f", a, std::nullopt},  // scanned to the end, still no text
  };
  for (const Case& c : cases) EXPECT_EQ(fill_explanation(c.templ, c.answer), c.want) << c.templ;
}

// An answer object with the inputs r and x, each given as the JSON texts of
// its value and unit; a value of "" leaves the input out.
Json complex_answer(const std::string& r_value, const std::string& r_unit, const std::string& x_value,
                    const std::string& x_unit) {
  std::string inputs = R"("r":{"value":)" + r_value + R"(,"unit":)" + r_unit + "}";
  if (!x_value.empty()) inputs += R"(,"x":{"value":)" + x_value + R"(,"unit":)" + x_unit + "}";
  return parse(R"({"inputs":{)" + inputs + R"(},"outputs":{"y":{"value":2.5,"unit":"1"},"z":{"value":-4}}})");
}

// {cx:r,x} states the two parts as one complex value: the sign between
// them, the real part alone when there is no imaginary one, the unit once
// when both parts share it.
TEST(FillExplanation, ComplexValues) {
  const std::string ohm = "\"ohm\"";
  struct Case {
    const char* what;
    Json answer;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"positive", complex_answer("30", ohm, "40", ohm), "Z = 30 + j40 ohm."},
      {"negative", complex_answer("20", ohm, "-35", ohm), "Z = 20 \u2212 j35 ohm."},
      {"negative float", complex_answer("20.0", ohm, "-35.25", ohm), "Z = 20 \u2212 j35.25 ohm."},
      // Every minus sign of the value is of one kind: with the U+2212
      // between the parts, the exponents' and the real part's too.
      {"tiny", complex_answer("1e-9", ohm, "-5e-7", ohm), "Z = 1e\u221209 \u2212 j5e\u221207 ohm."},
      {"tiny, positive", complex_answer("1e-9", ohm, "5e-7", ohm), "Z = 1e-09 + j5e-07 ohm."},
      {"six digits", complex_answer("1.23456789", ohm, "98765.4321", ohm), "Z = 1.23457 + j98765.4 ohm."},
      {"zero", complex_answer("30", ohm, "0", ohm), "Z = 30 ohm."},
      {"zero float", complex_answer("30", ohm, "0.0", ohm), "Z = 30 ohm."},
      {"negative zero", complex_answer("30", ohm, "-0.0", ohm), "Z = 30 ohm."},
      {"negative integer zero", complex_answer("30", ohm, "-0", ohm), "Z = 30 ohm."},
      {"absent", complex_answer("30", ohm, "", ""), "Z = 30 ohm."},
      {"negative real part", complex_answer("-20", ohm, "35", ohm), "Z = -20 + j35 ohm."},
      {"both negative", complex_answer("-2.5", ohm, "-1", ohm), "Z = \u22122.5 \u2212 j1 ohm."},
      {"both negative floats", complex_answer("-2.6909830056250525", ohm, "-9.008536623235993", ohm),
       "Z = \u22122.69098 \u2212 j9.00854 ohm."},
      {"negative real part, other units", complex_answer("-30", ohm, "-0.04", "\"kohm\""),
       "Z = \u221230 ohm \u2212 j0.04 kohm."},
      {"minus infinite real part", complex_answer("-1e999", ohm, "40", ohm), "Z = \u2212\u221e + j40 ohm."},
      {"zero real part", complex_answer("0", ohm, "-50", ohm), "Z = 0 \u2212 j50 ohm."},
      {"infinite", complex_answer("30", ohm, "1e999", ohm), "Z = 30 + j\u221e ohm."},
      {"minus infinite", complex_answer("30", ohm, "-1e999", ohm), "Z = 30 \u2212 j\u221e ohm."},
      {"infinite real part", complex_answer("1e999", ohm, "40", ohm), "Z = \u221e + j40 ohm."},
      {"null imaginary part", complex_answer("30", ohm, "null", ohm), std::nullopt},
      {"null real part", complex_answer("null", ohm, "40", ohm), std::nullopt},
      {"absent real part", parse(R"({"inputs":{"x":{"value":40,"unit":"ohm"}}})"), std::nullopt},
      {"no units", complex_answer("3", "\"\"", "4", "null"), "Z = 3 + j4."},
      {"unit 1", complex_answer("3", "\"1\"", "-4", "\"\""), "Z = 3 \u2212 j4."},
      {"other units", complex_answer("30", ohm, "0.04", "\"kohm\""), "Z = 30 ohm + j0.04 kohm."},
      {"one unit", complex_answer("30", "\"\"", "-40", ohm), "Z = 30 \u2212 j40 ohm."},
      {"zero of another unit", complex_answer("30", ohm, "0", "\"kohm\""), "Z = 30 ohm."},
      {"texts", complex_answer("\"1,000\"", ohm, "\"\u221235\"", ohm), "Z = 1,000 + j(\u221235) ohm."},
      {"a text and a negative part", complex_answer("\"-1/2\"", ohm, "-3", ohm), "Z = \u22121/2 \u2212 j3 ohm."},
      {"empty text", complex_answer("30", ohm, "\"\"", ohm), std::nullopt},
      {"boolean", complex_answer("30", ohm, "true", ohm), std::nullopt},
      {"list", complex_answer("[30]", ohm, "40", ohm), std::nullopt},
      {"complex part", complex_answer("30", ohm, R"({"re":1,"im":2})", ohm), std::nullopt},
      // A unit beside a part without one stays with its own part.
      {"unit on the real part only", complex_answer("30", ohm, "40", "\"\""), "Z = 30 ohm + j40."},
      {"unit on the real part only, negative", complex_answer("30", ohm, "-40", "null"), "Z = 30 ohm \u2212 j40."},
      // An exponent written in capitals is still a float: written as
      // explanations write floats, not as typed.
      {"capital exponent", complex_answer("1E-9", ohm, "-5E-7", ohm), "Z = 1e\u221209 \u2212 j5e\u221207 ohm."},
      {"capital exponent, positive", complex_answer("2.5E3", ohm, "4E+2", ohm), "Z = 2500 + j400 ohm."},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_explanation("Z = {cx:r,x}.", c.answer), c.want) << c.what;

  // Each part is looked up as {val:...} is: an output before an input, also
  // when an input has the same name.
  const Json both = parse(R"({"inputs":{"r":{"value":30,"unit":"ohm"},"x":{"value":40,"unit":"ohm"}},)"
                          R"("outputs":{"r":{"value":7.5,"unit":"ohm"},"x":{"value":-8,"unit":"ohm"}}})");
  EXPECT_EQ(fill_explanation("{cx:r,x}", both), "7.5 \u2212 j8 ohm");
  EXPECT_EQ(fill_explanation("{cx:x,r}", both), "-8 + j7.5 ohm");
  EXPECT_EQ(fill_explanation("{cx:x,x}", both), "\u22128 \u2212 j8 ohm");
  const Json a = complex_answer("30", ohm, "40", ohm);
  EXPECT_EQ(fill_explanation("{cx:y,z}", a), "2.5 \u2212 j4");
  EXPECT_EQ(fill_explanation("{cx:y,x}", a), "2.5 + j40 ohm");  // no unit, then ohm
  EXPECT_EQ(fill_explanation("{cx:x,r} and {in:r}", a), "40 + j30 ohm and 30 ohm");
  EXPECT_EQ(fill_explanation("{cx:missing,x}", a), std::nullopt);
  // A value that is not an entry spoils the text too.
  EXPECT_EQ(fill_explanation("{cx:r,x}", parse(R"({"inputs":{"r":{"value":1},"x":5}})")), std::nullopt);
  EXPECT_EQ(fill_explanation("{cx:r,x}", parse(R"({"inputs":{"r":{"value":1},"x":{"unit":"ohm"}}})")),
            std::nullopt);
  // A part that is NaN has no value to state (answers write NaN as null;
  // a number written in place may still read as NaN).
  for (const char* nan_part : {"r", "x"}) {
    Json nan_answer = complex_answer("30", ohm, "40", ohm);
    auto write_nan = [](char* at) {
      std::memcpy(at, "nan", 3);
      return at + 3;
    };
    nan_answer.find("inputs")->find(nan_part)->set("value",
                                                   Json(Json::NumberWrittenInPlace<decltype(write_nan)>{write_nan}));
    EXPECT_EQ(fill_explanation("{cx:r,x}", nan_answer), std::nullopt) << nan_part;
  }
  // Not well formed: copied as text.
  EXPECT_EQ(fill_explanation("{cx:r} {cx:r,} {cx:,x} {cx:r,x,y} {cx:r x} {CX:r,x} {in:r,x}", a),
            "{cx:r} {cx:r,} {cx:,x} {cx:r,x,y} {cx:r x} {CX:r,x} {in:r,x}");
}

// An answer object with the input and output n, each given as the JSON text
// of its entry; "" leaves it out.
Json count_answer(const std::string& input, const std::string& output = "") {
  std::string text = R"({"inputs":{)";
  if (!input.empty()) text += R"("n":)" + input;
  text += R"(},"outputs":{)";
  if (!output.empty()) text += R"("n":)" + output;
  return parse(text + "}}");
}

// "?text" stands for an absent value; "|one|other" counts the value with
// the noun that agrees with it as written.
TEST(FillExplanation, DefaultsAndCounts) {
  struct Case {
    const char* templ;
    Json answer;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"sideband {in:n?1}", count_answer(""), "sideband 1"},
      {"sideband {in:n?1}", count_answer(R"({"value":3})"), "sideband 3"},
      {"sideband {in:n?1}", count_answer(R"({"value":3,"unit":"Hz"})"), "sideband 3 Hz"},
      {"the {in:n?symmetric form}", count_answer(""), "the symmetric form"},
      // A value that is there but has no text is no absent value.
      {"sideband {in:n?1}", count_answer(R"({"value":null})"), std::nullopt},
      {"sideband {in:n?1}", count_answer(R"(5)"), std::nullopt},
      {"{out:n?none}", count_answer(R"({"value":3})"), "none"},
      {"{out:n?none}", count_answer("", R"({"value":4})"), "4"},
      {"{val:n?none}", count_answer(R"({"value":3})"), "3"},
      {"{val:n?none}", count_answer(R"({"value":3})", R"({"value":4})"), "4"},
      {"{in:n}", count_answer(""), std::nullopt},
      // One, as written: the singular.
      {"for {in:n|bit|bits}", count_answer(R"({"value":1})"), "for 1 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":1.0})"), "for 1 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":0.99999999})"), "for 1 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":"1"})"), "for 1 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":-1})"), "for -1 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":"\u22121"})"), "for \u22121 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":"+1"})"), "for +1 bit"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":12})"), "for 12 bits"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":0})"), "for 0 bits"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":1.5})"), "for 1.5 bits"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":11})"), "for 11 bits"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":-1.25})"), "for -1.25 bits"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":"10"})"), "for 10 bits"},
      {"for {in:n|bit|bits}", count_answer(R"({"value":1,"unit":"1"})"), "for 1 bit"},
      // A count has no unit, and is one number or text.
      {"for {in:n|bit|bits}", count_answer(R"({"value":1,"unit":"Hz"})"), std::nullopt},
      {"for {in:n|bit|bits}", count_answer(R"({"value":true})"), std::nullopt},
      {"for {in:n|bit|bits}", count_answer(R"({"value":[1]})"), std::nullopt},
      {"for {in:n|bit|bits}", count_answer(R"({"value":null})"), std::nullopt},
      {"for {in:n|bit|bits}", count_answer(""), std::nullopt},
      {"by {out:n|sample|samples}", count_answer("", R"({"value":1.0,"unit":""})"), "by 1 sample"},
      {"by {out:n|sample|samples}", count_answer("", R"({"value":2.0,"unit":""})"), "by 2 samples"},
      // An absent value's default is counted too.
      {"after {in:n?1|level|levels}", count_answer(""), "after 1 level"},
      {"after {in:n?2|level|levels}", count_answer(""), "after 2 levels"},
      {"after {in:n?1|level|levels}", count_answer(R"({"value":3})"), "after 3 levels"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_explanation(c.templ, c.answer), c.want) << c.templ;
}

// An answer object of a spectrum value X at a null: X, the height A (an
// input) and the first null (an output in Hz), each as the JSON text of its
// entry.
Json null_answer(const std::string& x, const std::string& a,
                 const std::string& first_null = R"({"value":1000.0,"unit":"Hz"})") {
  return parse(R"({"inputs":{"A":)" + a + R"(},"outputs":{"X":)" + x + R"(,"first_null":)" + first_null + "}}");
}

// "~a/b": a number at most 1e-13 of its scale is rounding residue of an
// exact zero, written as such; any other value as usual.
TEST(FillExplanation, RoundingResidue) {
  const std::string one = R"({"value":1,"unit":""})";
  struct Case {
    const char* what;
    const char* templ;
    Json answer;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"residue", "it is {out:X~A/first_null}", null_answer(R"({"value":3.898171832519376e-20,"unit":""})", one),
       "it is 0 within rounding"},
      {"negative residue", "it is {out:X~A/first_null}", null_answer(R"({"value":-9e-17})", one),
       "it is 0 within rounding"},
      {"just below the bound", "{out:X~A/first_null}", null_answer(R"({"value":0.99e-16})", one), "0 within rounding"},
      {"just above the bound", "{out:X~A/first_null}", null_answer(R"({"value":1.01e-16})", one), "1.01e-16"},
      {"a small value", "{out:X~A/first_null}", null_answer(R"({"value":1e-10})", one), "1e-10"},
      {"exactly zero", "{out:X~A/first_null}", null_answer(R"({"value":0.0})", one), "0"},
      {"an ordinary value", "{out:X~A/first_null}", null_answer(R"({"value":0.0018006326323142122})", one),
       "0.00180063"},
      {"with a unit", "{out:X~A/first_null}", null_answer(R"({"value":1e-20,"unit":"V"})", one),
       "0 V within rounding"},
      // The scale sets the bound: a larger height makes more residue.
      {"a larger scale", "{out:X~A/first_null}", null_answer(R"({"value":2e-13})", R"({"value":2000})"),
       "0 within rounding"},
      {"a product", "{out:X~A*first_null}", null_answer(R"({"value":1e-20})", R"({"value":1e-9})"),
       "0 within rounding"},
      {"a quotient", "{out:X~A/first_null}", null_answer(R"({"value":1e-20})", R"({"value":1e-9})"), "1e-20"},
      {"an integer scale", "{out:X~A}", null_answer(R"({"value":1e-14})", R"({"value":1000})"), "0 within rounding"},
      // Without a scale to judge by, the value as it is.
      {"a scale with a unit", "{out:X~A/first_null}", null_answer(R"({"value":1e-20})", R"({"value":1,"unit":"V"})"),
       "1e-20"},
      {"a scale given as text", "{out:X~A/first_null}", null_answer(R"({"value":1e-20})", R"({"value":"1/2"})"),
       "1e-20"},
      {"a missing scale", "{out:X~B/first_null}", null_answer(R"({"value":1e-20})", one), "1e-20"},
      {"a zero scale", "{out:X~A/first_null}", null_answer(R"({"value":1e-20})", R"({"value":0})"), "1e-20"},
      {"an infinite scale", "{out:X~A/first_null}", null_answer(R"({"value":1e-20})", R"({"value":1e999})"), "1e-20"},
      {"a null scale", "{out:X~A/first_null}", null_answer(R"({"value":1e-20})", one, R"({"value":null})"), "1e-20"},
      {"a text value", "{out:X~A/first_null}", null_answer(R"({"value":"n/a"})", one), "n/a"},
      {"a null value", "{out:X~A/first_null}", null_answer(R"({"value":null})", one), std::nullopt},
      {"counted", "{out:X|sample|samples~A}", null_answer(R"({"value":1e-20})", one), "0 samples within rounding"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_explanation(c.templ, c.answer), c.want) << c.what;
}

// An answer object from the JSON texts of its inputs' and outputs' members.
Json clause_answer(const std::string& inputs, const std::string& outputs) {
  return parse(R"({"inputs":{)" + inputs + R"(},"outputs":{)" + outputs + "}}");
}

// {if:a=b}...{else}...{end}: the clause that stands, by whether a and b
// read the same in SI units with six significant digits.
TEST(FillExplanation, Clauses) {
  const std::string light = "at {if:vf=1}the speed of light{else}{out:vf} of the speed of light{end}";
  const std::string alias =
      "{if:f_alias=f}{in:f} keeps its frequency{else}{in:f} looks like {out:f_alias}{end}";
  struct Case {
    const char* what;
    std::string templ;
    Json answer;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"one", light, clause_answer("", R"("vf":{"value":1.0,"unit":"1"})"), "at the speed of light"},
      {"an integer one", light, clause_answer("", R"("vf":{"value":1})"), "at the speed of light"},
      {"written as one", light, clause_answer("", R"("vf":{"value":0.99999999})"), "at the speed of light"},
      {"not one", light, clause_answer("", R"("vf":{"value":0.6666666666666666})"),
       "at 0.666667 of the speed of light"},
      {"just not one", light, clause_answer("", R"("vf":{"value":0.999998})"), "at 0.999998 of the speed of light"},
      {"minus one", light, clause_answer("", R"("vf":{"value":-1})"), "at -1 of the speed of light"},
      // A value that is not there, or no number, agrees with nothing.
      {"absent", "{if:vf=1}one{else}other{end}", clause_answer("", ""), "other"},
      {"a text", "{if:vf=1}one{else}other{end}", clause_answer("", R"("vf":{"value":"1"})"), "other"},
      {"null", "{if:vf=1}one{else}other{end}", clause_answer("", R"("vf":{"value":null})"), "other"},
      {"a list", "{if:vf=1}one{else}other{end}", clause_answer("", R"("vf":{"value":[1]})"), "other"},
      {"not an entry", "{if:vf=1}one{else}other{end}", clause_answer("", R"("vf":1)"), "other"},
      {"a unit that does not read", "{if:vf=1}one{else}other{end}",
       clause_answer("", R"("vf":{"value":1,"unit":"furlong"})"), "other"},
      // Zero, of either sign.
      {"zero", "{if:n=0}carrier{else}sideband {in:n}{end}", clause_answer(R"("n":{"value":0})", ""), "carrier"},
      {"minus zero", "{if:n=0}carrier{else}sideband {in:n}{end}", clause_answer(R"("n":{"value":-0.0})", ""),
       "carrier"},
      {"a literal minus zero", "{if:n=-0}carrier{else}sideband {in:n}{end}", clause_answer(R"("n":{"value":0})", ""),
       "carrier"},
      {"three", "{if:n=0}carrier{else}sideband {in:n}{end}", clause_answer(R"("n":{"value":3})", ""), "sideband 3"},
      {"a tiny value is no zero", "{if:x=0}zero{else}{out:x}{end}", clause_answer("", R"("x":{"value":1e-300})"),
       "1e-300"},
      {"a literal with an exponent", "{if:x=2.5e3}yes{else}no{end}", clause_answer("", R"("x":{"value":2500})"),
       "yes"},
      // Two values compare in SI units: 3 kHz is 3000 Hz.
      {"the same in other units", alias,
       clause_answer(R"("f":{"value":3,"unit":"kHz"})", R"("f_alias":{"value":3000.0,"unit":"Hz"})"),
       "3 kHz keeps its frequency"},
      {"the same", alias,
       clause_answer(R"("f":{"value":3000,"unit":"Hz"})", R"("f_alias":{"value":3000.0,"unit":"Hz"})"),
       "3000 Hz keeps its frequency"},
      {"without units", alias, clause_answer(R"("f":{"value":3000})", R"("f_alias":{"value":3000.0,"unit":"Hz"})"),
       "3000 keeps its frequency"},
      {"different", alias,
       clause_answer(R"("f":{"value":7,"unit":"kHz"})", R"("f_alias":{"value":3000.0,"unit":"Hz"})"),
       "7 kHz looks like 3000 Hz"},
      {"rounding of a unit's scale", alias,
       clause_answer(R"("f":{"value":1.1,"unit":"kHz"})", R"("f_alias":{"value":1100.0,"unit":"Hz"})"),
       "1.1 kHz keeps its frequency"},
      {"different kinds", "{if:a=b}same{else}different{end}",
       clause_answer(R"("a":{"value":1,"unit":"s"},"b":{"value":1,"unit":"Hz"})", ""), "different"},
      {"an output before an input", "{if:x=2}output{else}input{end}",
       clause_answer(R"("x":{"value":2})", R"("x":{"value":3})"), "input"},
      // Only the clause that stands is filled: a value missing from the
      // other spoils nothing.
      {"the other clause names a missing value", "{if:n=0}the carrier{else}{out:missing}{end}.",
       clause_answer(R"("n":{"value":0})", ""), "the carrier."},
      {"the standing clause names a missing value", "{if:n=0}{out:missing}{else}the rest{end}.",
       clause_answer(R"("n":{"value":0})", ""), std::nullopt},
      {"no else", "a{if:n=0} b{end} c", clause_answer(R"("n":{"value":0})", ""), "a b c"},
      {"no else, not standing", "a{if:n=0} b{end} c", clause_answer(R"("n":{"value":1})", ""), "a c"},
      {"empty first clause", "a{if:n=0}{else} b{end} c", clause_answer(R"("n":{"value":1})", ""), "a b c"},
      // Clauses within clauses.
      {"nested, both", "{if:a=0}{if:b=1}zero, one{else}zero{end}{else}other{end}",
       clause_answer(R"("a":{"value":0},"b":{"value":1})", ""), "zero, one"},
      {"nested, outer only", "{if:a=0}{if:b=1}zero, one{else}zero{end}{else}other{end}",
       clause_answer(R"("a":{"value":0},"b":{"value":2})", ""), "zero"},
      {"nested, outer not", "{if:a=0}{if:b=1}zero, one{else}zero{end}{else}other{end}",
       clause_answer(R"("a":{"value":1},"b":{"value":1})", ""), "other"},
      {"nested in else", "{if:a=0}none{else}{if:a=1}all{else}{in:a}{end}{end} of it",
       clause_answer(R"("a":{"value":1})", ""), "all of it"},
      {"nested in else, neither", "{if:a=0}none{else}{if:a=1}all{else}{in:a}{end}{end} of it",
       clause_answer(R"("a":{"value":0.5})", ""), "0.5 of it"},
      // A clause left open, or with two {else}, gives no text; {else} and
      // {end} outside a clause are text, as any brace that begins nothing.
      {"left open", "{if:a=0}zero", clause_answer(R"("a":{"value":0})", ""), std::nullopt},
      {"left open, not standing", "{if:a=0}zero{else}other", clause_answer(R"("a":{"value":1})", ""), std::nullopt},
      {"two else", "{if:a=0}x{else}y{else}z{end}", clause_answer(R"("a":{"value":0})", ""), std::nullopt},
      {"outside", "{else} and {end}", clause_answer("", ""), "{else} and {end}"},
      {"after a clause", "{if:a=0}x{end}{end}", clause_answer(R"("a":{"value":0})", ""), "x{end}"},
      {"not a condition", "{if:a}x{end}", clause_answer(R"("a":{"value":0})", ""), "{if:a}x{end}"},
      // {if:a>b} and {if:a<b}: above or below, and not reading the same
      // with six digits; what agrees with nothing is neither.
      {"above", "{if:r>0}like{else}unlike{end}", clause_answer("", R"("r":{"value":0.5})"), "like"},
      {"below", "{if:r>0}like{else}unlike{end}", clause_answer("", R"("r":{"value":-2})"), "unlike"},
      {"equal is not above", "{if:r>0}like{else}unlike{end}", clause_answer("", R"("r":{"value":0})"), "unlike"},
      {"a tiny value is above zero", "{if:r>0}like{else}unlike{end}",
       clause_answer("", R"("r":{"value":1e-300})"), "like"},
      {"below a name", "{if:a<b}less{else}not less{end}",
       clause_answer(R"("a":{"value":900,"unit":"Hz"},"b":{"value":1,"unit":"kHz"})", ""), "less"},
      {"reads the same as a name", "{if:a<b}less{else}not less{end}",
       clause_answer(R"("a":{"value":999.9999999,"unit":"Hz"},"b":{"value":1,"unit":"kHz"})", ""), "not less"},
      {"another dimension", "{if:a<b}less{else}not less{end}",
       clause_answer(R"("a":{"value":1,"unit":"s"},"b":{"value":2,"unit":"Hz"})", ""), "not less"},
      {"absent", "{if:a>0}above{else}other{end}", clause_answer("", ""), "other"},
      {"a text", "{if:a>0}above{else}other{end}", clause_answer("", R"("a":{"value":"1"})"), "other"},
      {"a list holds no relation", "{all:a>0}above{end}", clause_answer("", R"("a":{"value":[1]})"),
       "{all:a>0}above{end}"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_explanation(c.templ, c.answer), c.want) << c.what;
}

// {all:a=b}...{else}...{end}: the clause stands when a is a list of one or
// more numbers, each agreeing with b as {if:...} has it; a caller's
// shortened value leaves the whole list in "whole".
TEST(FillExplanation, ClausesOverEveryValueOfAList) {
  const std::string lags = "{all:r=0}every lag gives 0{else}the peak is at {out:lag}{end}.";
  struct Case {
    const char* what;
    std::string templ;
    Json answer;
    std::optional<std::string> want;
  } cases[] = {
      {"all zeros", lags, clause_answer("", R"("r":{"value":[0,0.0,-0.0]},"lag":{"value":-1})"), "every lag gives 0."},
      {"one zero", lags, clause_answer("", R"("r":{"value":[0]},"lag":{"value":0})"), "every lag gives 0."},
      {"a value that is not zero", lags, clause_answer("", R"("r":{"value":[0,0,3]},"lag":{"value":2})"),
       "the peak is at 2."},
      {"a tiny value is no zero", lags, clause_answer("", R"("r":{"value":[0,1e-300]},"lag":{"value":1})"),
       "the peak is at 1."},
      {"written with six digits", "{all:r=1}ones{else}other{end}",
       clause_answer("", R"("r":{"value":[1,0.9999999,1.0000001]})"), "ones"},
      {"an empty list", lags, clause_answer("", R"("r":{"value":[]},"lag":{"value":0})"), "the peak is at 0."},
      {"a number, not a list", lags, clause_answer("", R"("r":{"value":0},"lag":{"value":0})"), "the peak is at 0."},
      {"a text among the numbers", lags, clause_answer("", R"("r":{"value":[0,"0"]},"lag":{"value":0})"),
       "the peak is at 0."},
      {"a null among the numbers", lags, clause_answer("", R"("r":{"value":[0,null]},"lag":{"value":0})"),
       "the peak is at 0."},
      {"a list of lists", lags, clause_answer("", R"("r":{"value":[[0]]},"lag":{"value":0})"), "the peak is at 0."},
      {"absent", lags, clause_answer("", R"("lag":{"value":0})"), "the peak is at 0."},
      {"a text cut for the text, whole zeros", lags,
       clause_answer("", R"j("r":{"value":"[0, 0, 0… (97 more values)","whole":[0,0,0,0]},"lag":{"value":-3})j"),
       "every lag gives 0."},
      {"a text cut for the text, whole not zeros", lags,
       clause_answer("", R"j("r":{"value":"[0, 0, 0… (97 more values)","whole":[0,0,0,4]},"lag":{"value":3})j"),
       "the peak is at 3."},
      {"a cut text alone", lags, clause_answer("", R"j("r":{"value":"[0, 0, 0… (97 more values)"},"lag":{"value":3})j"),
       "the peak is at 3."},
      // Each value in SI units with the list's unit, against a named value.
      {"with units", "{all:f=f0}all at f0{else}spread{end}",
       clause_answer(R"("f0":{"value":2,"unit":"kHz"})", R"("f":{"value":[2000,2000],"unit":"Hz"})"), "all at f0"},
      {"with units, one apart", "{all:f=f0}all at f0{else}spread{end}",
       clause_answer(R"("f0":{"value":2,"unit":"kHz"})", R"("f":{"value":[2000,2001],"unit":"Hz"})"), "spread"},
      {"of another kind", "{all:f=f0}all at f0{else}spread{end}",
       clause_answer(R"("f0":{"value":2,"unit":"kHz"})", R"("f":{"value":[2000],"unit":"m"})"), "spread"},
      {"nested in an if", "{if:n=0}{all:r=0}silent{else}loud{end}{else}other{end}",
       clause_answer(R"("n":{"value":0})", R"("r":{"value":[0,0]})"), "silent"},
      {"an if nested in it", "{all:r=0}{if:n=0}silent{else}still{end}{else}loud{end}",
       clause_answer(R"("n":{"value":1})", R"("r":{"value":[0,0]})"), "still"},
      // Only the clause that stands is filled.
      {"the other clause names a missing value", lags, clause_answer("", R"("r":{"value":[0]})"),
       "every lag gives 0."},
      {"left open", "{all:r=0}zero", clause_answer("", R"("r":{"value":[0]})"), std::nullopt},
      {"not a condition", "{all:r}x{end}", clause_answer("", R"("r":{"value":[0]})"), "{all:r}x{end}"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_explanation(c.templ, c.answer), c.want) << c.what;
}

TEST(ParsePlaceholder, Forms) {
  std::optional<Placeholder> p = parse_placeholder("val:_a1} rest");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "val");
  EXPECT_EQ(p->name, "_a1");
  EXPECT_EQ(p->imag_name, "");
  EXPECT_EQ(p->length, 8u);
  p = parse_placeholder("cx:RL,X_2} rest");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "cx");
  EXPECT_EQ(p->name, "RL");
  EXPECT_EQ(p->imag_name, "X_2");
  EXPECT_EQ(p->length, 10u);
  p = parse_placeholder("in:levels?1|level|levels} rest");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "levels");
  EXPECT_EQ(p->absent, "1");
  EXPECT_EQ(p->one, "level");
  EXPECT_EQ(p->other, "levels");
  EXPECT_TRUE(p->scale.empty());
  EXPECT_EQ(p->length, 25u);
  p = parse_placeholder("out:X~A/f_1*B}");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "X");
  EXPECT_FALSE(p->absent);
  EXPECT_EQ(p->one, "");
  ASSERT_EQ(p->scale.size(), 3u);
  EXPECT_EQ(p->scale[0].name, "A");
  EXPECT_FALSE(p->scale[0].divides);
  EXPECT_EQ(p->scale[1].name, "f_1");
  EXPECT_TRUE(p->scale[1].divides);
  EXPECT_EQ(p->scale[2].name, "B");
  EXPECT_FALSE(p->scale[2].divides);
  p = parse_placeholder("if:vf=1}the speed");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "if");
  EXPECT_EQ(p->name, "vf");
  EXPECT_EQ(p->equals, "1");
  EXPECT_EQ(p->length, 8u);
  p = parse_placeholder("all:psd=0} rest");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "all");
  EXPECT_EQ(p->name, "psd");
  EXPECT_EQ(p->equals, "0");
  EXPECT_EQ(p->length, 10u);
  p = parse_placeholder("if:f_alias=f}");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "f_alias");
  EXPECT_EQ(p->equals, "f");
  for (const char* equals : {"-0.5", "+2", ".5", "1e-3", "2.5E+3"}) {
    p = parse_placeholder(std::string("if:x=") + equals + "}");
    ASSERT_TRUE(p) << equals;
    EXPECT_EQ(p->equals, equals);
  }
  p = parse_placeholder("val:n?the first one|x|y~s}");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->absent, "the first one");
  EXPECT_EQ(p->other, "y");
  ASSERT_EQ(p->scale.size(), 1u);
  for (const char* rest : {"x}", "in:f", "in:2f}", "IN:f}", "in:}", "in:a b}", "", "unit", "in :f}", "in:a,b}",
                           "cx:a}", "cx:a,}", "cx:,b}", "cx:a,b,c}", "cx:a,2b}", "cx:a, b}", "cx:a,b",
                           // Forms: each once, in order, with texts and names.
                           "in:n?}", "in:n|a}", "in:n|a|}", "in:n||b}", "in:n|a|b|c}", "in:n~}", "in:n~a*}",
                           "in:n~*a}", "in:n~a b}", "in:n~2a}", "in:n?a?b}", "in:n|a|b?c}", "in:n~a|b|c}",
                           "in:n~a?b}", "in:n?a{b}", "in:?1}", "in:|a|b}", "unit:n?1}", "unit:n|a|b}",
                           "cx:a,b?1}", "cx:a?1,b}", "in:n?1",
                           // A condition: a name, "=", and a name or a number.
                           "if:a}", "if:=1}", "if:a=}", "if:a=b c}", "if:a=1x}", "if:a=--1}", "if:2a=1}",
                           "if:a=1=2}", "if:a=5e}", "if:a=1?b}", "if:a==1}", "else}", "end}"})
    EXPECT_FALSE(parse_placeholder(rest)) << rest;
}

TEST(FormatAnswerValue, Values) {
  struct Case {
    const char* json;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"true", "yes"},
      {"false", "no"},
      {"null", std::nullopt},
      {"-0", "0"},
      {"-0.0", "-0"},
      {"2.50", "2.5"},
      {"123456789", "123456789"},
      {"1234567.0", "1.23457e+06"},
      {"1e400", "\u221e"},  // an infinity reads as the window writes it
      {"-1E+999", "\u2212\u221e"},
      {"1e308", "1e+308"},
      {"-1.7976931348623157e308", "-1.79769e+308"},
      {"5e-324", "4.94066e-324"},
      {"-1e-400", "-0"},
      {"0.0001", "0.0001"},
      {"\"text\"", "text"},
      {"[1, \"a\", true]", "[1, a, yes]"},
      {"[1, null]", std::nullopt},
      {"[]", "[]"},
      {R"({"re":1,"im":-2})", "1 - 2i"},
      {R"({"re":1,"im":0})", "1 + 0i"},
      {R"({"re":1,"im":-0.0})", "1 - 0i"},
      {R"({"im":2.5,"re":-1})", "-1 + 2.5i"},
      {R"({"re":1,"im":1e999})", "1 + \u221ei"},
      {R"({"re":1,"im":-1e999})", "1 - \u221ei"},
      {R"({"re":-1e999,"im":0.0})", "\u2212\u221e + 0i"},
      // A complex value writes its minus signs alike.
      {R"({"re":-1e999,"im":-2})", "\u2212\u221e \u2212 2i"},
      {R"({"re":-1e999,"im":-2e-7})", "\u2212\u221e \u2212 2e\u221207i"},
      {R"({"re":-1,"im":-2e-7})", "-1 - 2e-07i"},
      {"[1e999, -1e999, 2.5, 1e308]", "[\u221e, \u2212\u221e, 2.5, 1e+308]"},
      {R"({"db":-1e999})", "{db: \u2212\u221e}"},
      {R"({"re":"1","im":2})", std::nullopt},
      {R"({"re":1,"im":null})", std::nullopt},
      {R"({"a":1})", "{a: 1}"},
      {R"({"re":1,"im":2,"z":3})", "{re: 1, im: 2, z: 3}"},
      {R"({"re":1,"re":2})", "{re: 1, re: 2}"},
      {R"({"a":null})", std::nullopt},
      {R"({})", "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_answer_value(parse(c.json)), c.want) << c.json;

  // Nesting deeper than any JSON text can carry gives no text, without
  // running out of stack.
  Json deep = Json::number("1");
  for (size_t i = 0; i < kJsonMaxDepth + 10; ++i) deep = Json::array({deep});
  EXPECT_FALSE(format_answer_value(deep));
}

}  // namespace
}  // namespace explain_test
}  // namespace qv
