// Sweep candidates, their ranges, values, order, labels and the inputs they
// write back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/figures/sweep.h"

namespace qv::figures {
namespace sweep_test {
namespace {

// These tests pin how typed inputs become sweeps: text is parsed into candidates, a candidate gets
// a range and a list of values, an order is chosen for visiting them, and a value is written back
// into a copy of the inputs. The helpers here build the declared inputs and the typed ones, which
// sweep_candidates pairs by name. Later tests fill a SweepCandidate by hand, so ranges, values and
// write-back are checked apart from parsing. The tests share no state and can run in any order.
FigureInput input(std::string symbol, std::string type, std::string unit = "", std::string meaning = "") {
  FigureInput fi;
  // Copied rather than moved, because the spec below reads symbol and type again.
  fi.symbol = symbol;
  fi.type = type;
  fi.unit = std::move(unit);
  fi.meaning = std::move(meaning);
  if (type == "vector" || type == "matrix" || type == "edges") {
    InputSpec spec;
    spec.symbol = symbol;
    spec.type = type;
    spec.kind = "number";
    fi.spec = spec;
  }
  return fi;
}

// Wraps the value as text even for numeric inputs, so the number and its unit have to be parsed
// out of it.
GivenInput given(std::string name, std::string text) { return {std::move(name), InputValue::text(std::move(text))}; }

TEST(Sweep, LeadingNumber) {
  struct Case {
    std::string text;
    bool ok;
    double value;
    std::string unit;
  };
  // What follows the number decides the case: a word is taken as its unit, even the lone "e" of
  // "2e", while an operator, a bracket or a second decimal point rejects the whole text. A number
  // too large for a double, such as 1e999, is rejected too.
  const std::vector<Case> cases = {
      {"5 kHz", true, 5, "kHz"},   {"  -2.5e3 m ", true, -2500, "m"}, {"\u22123 V", true, -3, "V"},
      {"+.5", true, 0.5, ""},      {"3 * 4", false, 0, ""},           {"3 (x)", false, 0, ""},
      {"2e", true, 2, "e"},        {"1e999", false, 0, ""},           {"kHz", false, 0, ""},
      {".", false, 0, ""},         {"1.2.3", false, 0, ""},           {"7 items", true, 7, "items"},
  };
  for (const auto& c : cases) {
    const auto got = leading_number(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    // The assertion above has matched got to c.ok, so this skips just the rejected texts, whose
    // empty optional must not be dereferenced.
    if (!got) continue;
    EXPECT_EQ(got->value, c.value) << c.text;
    EXPECT_EQ(got->unit, c.unit) << c.text;
  }
}

TEST(Sweep, CandidatesFromInputs) {
  const std::vector<FigureInput> inputs = {
      input("f", "number", "Hz", "tone frequency"), input("n", "integer"), input("x", "vector", "V"),
      input("t", "text"), input("g", "text")};
  const std::vector<GivenInput> req = {given("f", "5 kHz"), given("n", "7"),
                                       given("x", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10"),
                                       given("t", "ab1.5 x 12 and 3456789 and 7"), given("g", "a and b or 1")};
  const auto c = sweep_candidates(req, inputs, 400);
  // One from f, one from n, the first six of the ten entries of x, and two from t. In t, 1.5 is
  // attached to letters and 3456789 is passed over, leaving 12 and 7; the 1 in the formula-like g
  // gives nothing.
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(c[0].name, "f");
  EXPECT_EQ(c[0].typed_unit, "kHz");
  // The typed unit wins over the declared Hz.
  EXPECT_EQ(c[0].unit, "kHz");
  EXPECT_EQ(c[0].label, "tone frequency");
  EXPECT_TRUE(c[1].whole);
  EXPECT_EQ(sweep_range(c[1]), std::make_pair(1.0, 13.0));
  EXPECT_EQ(c[2].label, "x, entry 1");
  EXPECT_EQ(c[7].label, "x, entry 6");
  // The long label counts entries from 1, the short one from 0.
  EXPECT_EQ(sweep_label(c[7]), "x[5]");
  EXPECT_EQ(c[8].value, 12);
  EXPECT_EQ(c[8].label, "the number 12 in t (ab1.5 x 12 and 345678...)");
  EXPECT_EQ(c[9].value, 7);
  EXPECT_EQ(sweep_label(c[9]), "the number in t");
  // Cut to a tenth of the remaining evaluations.
  EXPECT_EQ(sweep_candidates(req, inputs, 35).size(), 3u);
  // A tenth of 5 rounds down to 0, yet one candidate is still kept.
  EXPECT_EQ(sweep_candidates(req, inputs, 5).size(), 1u);
}

TEST(Sweep, InputsThatGiveNoCandidate) {
  const std::vector<FigureInput> inputs = {input("a", "number"), input("b", "integer"), input("v", "vector"),
                                           input("m", "matrix"), input("s", "text")};
  std::string long_vector = "1";
  // Makes 65 entries, one "1" plus 64 more.
  for (int i = 0; i < 64; ++i) long_vector += ", 1";
  const std::vector<GivenInput> req = {given("a", "3 * 4"), given("b", "7 items"), given("v", long_vector),
                                       given("s", "a=1, b=0"), given("zz", "5")};
  EXPECT_TRUE(sweep_candidates(req, inputs, 400).empty());
}

TEST(Sweep, MatrixCellsOnlyWithoutOtherCandidates) {
  const std::vector<FigureInput> inputs = {input("m", "matrix"), input("a", "number")};
  const std::vector<GivenInput> only_matrix = {given("m", "1 2 3; 4 5 6; 7 8 9")};
  const auto c = sweep_candidates(only_matrix, inputs, 400);
  ASSERT_EQ(c.size(), 4u);
  // Cells are taken row by row: with three columns, index 3 is the first cell of the second row.
  EXPECT_EQ(c[3].label, "m, row 2 column 1");
  EXPECT_EQ(sweep_label(c[3]), "m[1,0]");
  const auto with_value = inputs_with_value(only_matrix, c[1], 2.5);
  EXPECT_EQ(with_value[0].value.as_text(), "1.0 2.5 3.0; 4.0 5.0 6.0; 7.0 8.0 9.0");
  const std::vector<GivenInput> both = {given("m", "1 2; 3 4"), given("a", "2")};
  const auto d = sweep_candidates(both, inputs, 400);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].name, "a");
}

// The whole number 3 is also a node in the edge list, so it is treated as a name and not as a
// quantity. 3.5 cannot be a node and stays a candidate.
TEST(Sweep, NodeNumbersAreNotSwept) {
  const std::vector<FigureInput> inputs = {input("edges", "edges"), input("src", "number")};
  const auto kept = sweep_candidates({{given("edges", "1-3, 3-4"), given("src", "3")}}, inputs, 400);
  EXPECT_TRUE(kept.empty());
  const auto fractional = sweep_candidates({{given("edges", "1-3, 3-4"), given("src", "3.5")}}, inputs, 400);
  EXPECT_EQ(fractional.size(), 1u);
}

TEST(Sweep, Ranges) {
  struct Case {
    double v;
    bool whole;
    std::optional<double> step, min, max;
    bool log, wide;
    double lo, hi;
  };
  // A plain value spans three quarters of its size each way, so 2 gives 0.5 to 3.5, and 0 falls
  // back to 1 each way. A step of 0.5 spans eight steps each way, and log runs from a tenth to ten
  // times the value. In the last two rows max lies below the low end, and the expected range still
  // runs upward.
  const std::vector<Case> cases = {
      {2, false, {}, {}, {}, false, false, 0.5, 3.5},   {0, false, {}, {}, {}, false, false, -1, 1},
      {-4, false, {}, {}, {}, false, false, -7, -1},    {7, true, {}, {}, {}, false, false, 1, 13},
      {100, true, {}, {}, {}, false, false, 80, 120},   {-3, true, {}, {}, {}, false, false, -7, 1},
      {3, false, 0.5, {}, {}, false, false, -1, 7},     {5, false, {}, {}, {}, true, false, 0.5, 50},
      {0, false, {}, {}, {}, false, true, -3, 3},       {2, false, {}, {}, 0.1, false, false, 0.5, 1.5},
      {2, true, {}, {}, -1.0, false, false, 0, 4},
  };
  for (const auto& c : cases) {
    SweepCandidate s;
    s.value = c.v;
    s.whole = c.whole;
    s.step = c.step;
    s.min = c.min;
    s.max = c.max;
    s.log = c.log;
    s.wide = c.wide;
    EXPECT_EQ(sweep_range(s), std::make_pair(c.lo, c.hi)) << c.v;
  }
}

TEST(Sweep, Values) {
  SweepCandidate n;
  n.value = 2;
  EXPECT_EQ(sweep_values(n, 9), (std::vector<double>{0.5, 0.875, 1.25, 1.625, 2, 2.375, 2.75, 3.125, 3.5}));
  SweepCandidate w;
  w.value = 100;
  w.whole = true;
  EXPECT_EQ(sweep_values(w, 9), (std::vector<double>{80, 85, 90, 95, 100, 105, 110, 115, 120}));
  SweepCandidate st;
  st.value = 3;
  st.step = 0.5;
  // The step sets the spacing: -1 to 7 by 0.5 is 17 values, fewer than the 41 allowed. A min of 0
  // then removes -1 and -0.5.
  EXPECT_EQ(sweep_values(st, 41).size(), 17u);
  st.min = 0.0;
  const auto clamped = sweep_values(st, 41);
  EXPECT_EQ(clamped.size(), 15u);
  EXPECT_EQ(clamped.front(), 0);
  EXPECT_EQ(clamped.back(), 7);
  SweepCandidate off;
  off.value = 2.1;
  const auto with_user = sweep_values(off, 4);
  // Four even points over 0.525 to 3.675 miss 2.1, so the user's own value is added as a fifth, in
  // sorted place.
  EXPECT_EQ(with_user.size(), 5u);
  EXPECT_TRUE(std::is_sorted(with_user.begin(), with_user.end()));
  SweepCandidate ex;
  ex.value = 4;
  ex.explicit_values = std::vector<double>{2.8, std::nan(""), 5.2};
  // The NaN is dropped and the user's 4 is merged in.
  EXPECT_EQ(sweep_values(ex, 9), (std::vector<double>{2.8, 4, 5.2}));
  SweepCandidate lg;
  lg.value = 1;
  lg.log = true;
  const auto lv = sweep_values(lg, 3);
  ASSERT_EQ(lv.size(), 3u);
  EXPECT_DOUBLE_EQ(lv[0], 0.1);
  EXPECT_DOUBLE_EQ(lv[1], 1);
  EXPECT_DOUBLE_EQ(lv[2], 10);
  EXPECT_EQ(sweep_values(n, 0), (std::vector<double>{2}));
}

TEST(Sweep, CoarseToFineOrder) {
  EXPECT_EQ(coarse_to_fine_order(0), (std::vector<size_t>{}));
  EXPECT_EQ(coarse_to_fine_order(1), (std::vector<size_t>{0}));
  EXPECT_EQ(coarse_to_fine_order(2), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(coarse_to_fine_order(4), (std::vector<size_t>{0, 3, 1, 2}));
  EXPECT_EQ(coarse_to_fine_order(5), (std::vector<size_t>{0, 4, 2, 1, 3}));
  // Both ends come first, then the middle, then the midpoints of the remaining gaps, so a sweep
  // stopped early still covers the full range.
  EXPECT_EQ(coarse_to_fine_order(9), (std::vector<size_t>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
  auto o = coarse_to_fine_order(41);
  std::sort(o.begin(), o.end());
  for (size_t i = 0; i < o.size(); ++i) EXPECT_EQ(o[i], i);
}

TEST(Sweep, InputsWithValue) {
  const std::vector<GivenInput> req = {given("f", "5 kHz"), {"n", InputValue::integer(3)}, given("t", "take 12 of 40")};
  SweepCandidate num;
  num.name = "f";
  num.typed_unit = "kHz";
  auto out = inputs_with_value(req, num, 2.5);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].value.as_text(), "2.5 kHz");
  EXPECT_TRUE(out[1].value.is_integer());
  SweepCandidate whole;
  whole.name = "n";
  whole.whole = true;
  // Halves round away from zero; rounding to even would give 2 here.
  EXPECT_EQ(inputs_with_value(req, whole, 2.5)[1].value.as_text(), "3");
  EXPECT_EQ(inputs_with_value(req, whole, -2.5)[1].value.as_text(), "-3");
  // Clamped to the largest 64-bit integer, since converting an out-of-range double is undefined.
  EXPECT_EQ(inputs_with_value(req, whole, 1e300)[1].value.as_text(), "9223372036854775807");
  EXPECT_EQ(inputs_with_value(req, whole, std::nan(""))[1].value.as_text(), "0");
  SweepCandidate tn;
  tn.name = "t";
  tn.whole = true;
  // The offsets are half-open: characters 5 and 6 hold "12", and the later 40 must survive.
  tn.text_number = TextNumber{"take 12 of 40", 5, 7};
  EXPECT_EQ(inputs_with_value(req, tn, 9)[2].value.as_text(), "take 9 of 40");
  SweepCandidate vec;
  vec.name = "f";
  vec.entry = 1;
  vec.values = {1, 2, 3};
  // The text is rebuilt from values with entry 1, counted from 0, replaced; the old "5 kHz" plays
  // no part.
  EXPECT_EQ(inputs_with_value(req, vec, 0.1)[0].value.as_text(), "1.0, 0.1, 3.0");
  EXPECT_EQ(inputs_with_text(req, "zz", "x")[0].value.as_text(), "5 kHz");
}

TEST(Sweep, Labels) {
  SweepCandidate c;
  c.name = "fs";
  c.label = "sampling rate";
  c.unit = "Hz";
  EXPECT_EQ(sweep_axis_label(c), "Sampling rate (Hz)");
  // A unit of "1" is left off the axis label.
  c.unit = "1";
  EXPECT_EQ(sweep_axis_label(c), "Sampling rate");
  const std::vector<OutputEntry> outs = {{"a", "", "", Json::string("yes")}, {"b", "", "the b", Json::number("2")}};
  // An empty meaning falls back to the symbol, and an unknown symbol is returned as given.
  EXPECT_EQ(output_label(outs, "a"), "a");
  EXPECT_EQ(output_label(outs, "b"), "the b");
  EXPECT_EQ(output_label(outs, "c"), "c");
  EXPECT_EQ(named_short_text(outs, std::string("a")), std::optional<std::string>("yes"));
  EXPECT_EQ(named_short_text(outs, std::nullopt), std::nullopt);
  EXPECT_EQ(named_short_text(outs, std::string("c")), std::nullopt);
}

}  // namespace
}  // namespace sweep_test
}  // namespace qv::figures
