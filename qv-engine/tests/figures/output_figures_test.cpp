// Figures drawn from the answer alone: series, record bars, outputs side by
// side, and the choice bar texts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace output_figures_test {
namespace {

// Checks the figures that need nothing but the outputs of an answer: series, bars of a record,
// values side by side, and the bars and labels of a choice. The small helpers turn number and text
// literals into Json lists and wrap them in a FigureContext without inputs. What was drawn is then
// judged from the returned strings, by counting SVG class markup in the body and by comparing the
// title and caption. A changed class name or attribute order in the drawing code therefore changes
// these counts.
Json list(const std::vector<std::string>& nums) {
  std::vector<Json> items;
  for (const auto& n : nums) items.push_back(Json::number(n));
  return Json::array(items);
}

Json texts(const std::vector<std::string>& ts) {
  std::vector<Json> items;
  for (const auto& t : ts) items.push_back(Json::string(t));
  return Json::array(items);
}

// Inputs and given values stay at their defaults, so a figure made from this context can rest only
// on the outputs and the summary.
FigureContext context(std::vector<OutputEntry> outs) {
  FigureContext c;
  c.outputs = std::move(outs);
  c.summary = "summary";
  return c;
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Stems follow the curves; the grid lines of the axes come before them.
size_t stems(const std::string& body) {
  // Without a curve there are no stems, and the result must be 0; counting the whole body would
  // take the grid lines of a bar chart for stems.
  const size_t first = body.find("<path");
  return first == std::string::npos ? 0 : count(body.substr(first), "<line class=\"qvp-g\"");
}

std::vector<std::string> numbers(size_t n, double scale, double offset = 0) {
  std::vector<std::string> out;
  // std::to_string writes six decimals, so numbers(2, 0.5, 0.25) gives 0.250000 and 0.750000.
  for (size_t i = 0; i < n; ++i) out.push_back(std::to_string(offset + scale * static_cast<double>(i)));
  return out;
}

TEST(SeriesFigure, Forms) {
  // An empty title means that the title is not checked, not that it must be empty.
  struct Case {
    std::string what;
    std::vector<OutputEntry> outs;
    bool figure;
    std::string title;
    std::string caption_start;
    size_t bars;   // value-bar rects
    size_t paths;  // curves
    size_t stems;
  };
  // Four increasing entries can serve as the x list, three are too few and fall back to bars. A
  // partner made of whole numbers, such as k, is not plotted against f either. With two partners
  // the stems are 2 curves times 4 points = 8.
  const std::vector<Case> cases = {
      {"one number", {{"x", "", "", list({"1"})}}, false, "", "", 0, 0, 0},
      {"two numbers", {{"x", "", "", list({"1", "2"})}}, true, "", "Every entry of x as computed for your inputs (2 entries: 1, 2).", 2, 0, 0},
      {"three increasing, no x list", {{"f", "Hz", "", list({"1", "2", "3"})}, {"p", "", "", list({"0.5", "0.25", "0.5"})}}, true, "", "Every entry of f", 3, 0, 0},
      {"against", {{"f", "Hz", "frequency", list({"0", "1", "2", "3"})}, {"P", "", "power", list({"0.5", "0.25", "0.5", "1.5"})}}, true,
       "Power against frequency", "The computed P plotted against f (4 points, from your inputs).", 0, 1, 4},
      {"whole partner", {{"f", "Hz", "", list({"0", "1", "2", "3"})}, {"k", "", "", list({"1", "2", "3", "4"})}}, true, "", "Every entry of f", 4, 0, 0},
      {"two partners", {{"f", "Hz", "", list({"0", "1", "2", "3"})}, {"a", "", "", list({"0.5", "1", "2", "3"})}, {"b", "", "", list({"0.5", "1", "2", "4"})}}, true,
       "Value against F", "The computed a and b plotted against f", 1, 2, 8},  // one legend swatch
  };
  for (const auto& c : cases) {
    const auto d = series_figure(context(c.outs));
    ASSERT_EQ(d.has_value(), c.figure) << c.what;
    if (!d) continue;
    if (!c.title.empty()) {
      EXPECT_EQ(d->title, c.title) << c.what;
    }
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(d->caption.rfind(c.caption_start, 0), 0u) << c.what << ": " << d->caption;
    EXPECT_EQ(count(d->body, "<rect class=\"qvp-b\""), c.bars) << c.what;
    EXPECT_EQ(count(d->body, "<path class=\"qvp-c"), c.paths) << c.what;
    EXPECT_EQ(stems(d->body), c.stems) << c.what;
  }
}

TEST(SeriesFigure, Sizes) {
  // 40 entries: bars; 41: lines; a 250-point x list: dots on 200 only.
  auto forty = series_figure(context({{"v", "", "", list(numbers(40, 1))}}));
  ASSERT_TRUE(forty);
  EXPECT_EQ(count(forty->body, "<rect class=\"qvp-b\""), 40u);
  auto forty_one = series_figure(context({{"v", "", "", list(numbers(41, 1))}}));
  ASSERT_TRUE(forty_one);
  EXPECT_EQ(count(forty_one->body, "<path"), 1u);
  // y runs 0.25, 0.75, 1.25 and so on and never hits a whole number, which keeps it from being
  // refused as a whole partner.
  auto many = series_figure(context({{"f", "", "", list(numbers(250, 1))}, {"y", "", "", list(numbers(250, 0.5, 0.25))}}));
  ASSERT_TRUE(many);
  // The radius marks the dots: 200 of them stand for 250 points, and at this size the stems are
  // gone as well.
  EXPECT_EQ(count(many->body, "r=\"3.5\""), 200u);
  EXPECT_EQ(stems(many->body), 0u);
  auto nine = series_figure(context({{"v", "", "", list(numbers(9, 1))}}));
  ASSERT_TRUE(nine);
  // Nine entries are cut short in the caption, while eight are still listed in full.
  EXPECT_NE(nine->caption.find(", ...)."), std::string::npos) << nine->caption;
  auto eight = series_figure(context({{"v", "", "", list(numbers(8, 1))}}));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->caption.find(", ..."), std::string::npos);
}

TEST(SeriesFigure, RelatedListsAndCategories) {
  // H_re holds the same values as mag_lin and is still left out of the title, so the values are
  // not what relates two lists; mag_db and mag_lin share the start of their names. The text list
  // names the entries, and its 11 characters are cut to 7 plus three dots.
  auto related = series_figure(context({{"mag_db", "", "", list({"1.5", "2"})}, {"mag_lin", "", "", list({"0.5", "3"})},
                                        {"H_re", "", "", list({"0.5", "3"})}, {"names", "", "", texts({"abcdefghijk", "b"})}}));
  ASSERT_TRUE(related);
  EXPECT_EQ(related->title, "The computed mag_db, mag_lin");
  EXPECT_NE(related->caption.find("(2 entries, mag_db first: 1.5, 2)"), std::string::npos) << related->caption;
  EXPECT_NE(related->body.find(">abcdefg...<"), std::string::npos);
  auto unrelated = series_figure(context({{"alpha", "", "", list({"1.5", "2"})}, {"gamma", "", "", list({"0.5", "3"})}}));
  ASSERT_TRUE(unrelated);
  EXPECT_EQ(unrelated->caption.find("gamma"), std::string::npos);
}

TEST(RecordBars, WhichRecordIsDrawn) {
  auto rec = [](std::vector<std::pair<std::string, Json>> m) { return Json::object(m); };
  // min is the least number of numeric fields that the record must have for a figure.
  struct Case {
    std::string what;
    Json value;
    size_t min;
    bool figure;
  };
  std::vector<std::pair<std::string, Json>> thirty, thirty_one;
  for (int i = 0; i < 30; ++i) thirty.emplace_back("m" + std::to_string(i), Json::number("1"));
  thirty_one = thirty;
  // The added field is a text, so the numeric fields stay at 30; the refusal comes from the total
  // of 31 fields.
  thirty_one.emplace_back("extra", Json::string("x"));
  // A record with both re and im is taken as a complex number and refused even with a third
  // numeric field, whereas re alone is an ordinary record.
  const std::vector<Case> cases = {
      {"complex", rec({{"re", Json::number("1")}, {"im", Json::number("2")}, {"c", Json::number("3")}}), 1, false},
      {"re alone", rec({{"re", Json::number("1")}}), 1, true},
      {"thirty", rec(thirty), 2, true},
      {"thirty-one", rec(thirty_one), 2, false},
      {"one numeric of three, min 2", rec({{"a", Json::number("1")}, {"b", Json::string("t")}, {"c", Json::array()}}), 2, false},
      {"one numeric of three, min 1", rec({{"a", Json::number("1")}, {"b", Json::string("t")}, {"c", Json::array()}}), 1, true},
  };
  for (const auto& c : cases) {
    const auto d = record_bars_figure(context({{"r", "V", "levels", c.value}}), c.min);
    EXPECT_EQ(d.has_value(), c.figure) << c.what;
  }
  const auto d = record_bars_figure(
      context({{"r", "V", "levels", rec({{"low", Json::number("1.5"), }, {"tag", Json::string("t")}, {"high", Json::number("3")}})}}), 2);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->caption, "Levels for your inputs: low 1.5, high 3.");
  // The text field tag gets neither a bar nor a place in the caption, which leaves low and high.
  EXPECT_EQ(count(d->body, "<rect class=\"qvp-b\""), 2u);
}

TEST(SideBySide, UnitGroups) {
  auto num = [](const char* t) { return Json::number(t); };
  struct Case {
    std::vector<OutputEntry> outs;
    size_t min;
    bool figure;
    std::string title;
    std::string caption;
    // The size the sweeps drew each output at, by name.
    std::map<std::string, double> drawn{};
  };
  // The unit with enough values is drawn even when another unit comes first: a in s is passed over
  // for b and c in Hz. The caption puts the description in brackets, or the name again when there
  // is none. A size recorded for X alone is enough to leave out both V*s values near 3e-18, while
  // without a recorded size the same two are drawn.
  const std::vector<Case> cases = {
      {{{"a", "Hz", "", num("1")}, {"b", "Hz", "", num("2")}, {"c", "s", "", num("3")}}, 2, true,
       "The computed values side by side", "Every answer of one unit for your inputs: a (a) = 1; b (b) = 2."},
      {{{"a", "s", "", num("1")}, {"b", "Hz", "bee", num("2")}, {"c", "Hz", "", num("3")}}, 2, true,
       "The computed values side by side", "Every answer of one unit for your inputs: b (bee) = 2; c (c) = 3."},
      {{{"a", "s", "", num("1")}, {"b", "Hz", "", num("2")}}, 2, false, "", ""},
      {{{"x", "", "", num("5")}}, 1, true, "", "The answer for your inputs: x (x) = 5."},
      {{{"x", "", "", Json::string("t")}}, 1, false, "", ""},
      // A spectrum at an exact null beside its sweep: the rounding residue
      // of a zero is no bar; an exact zero is one.
      {{{"X", "V*s", "", num("-3.092e-18")}, {"magnitude", "V*s", "", num("3.092e-18")}, {"null", "Hz", "", num("10")}},
       2, false, "", "", {{"X", 6.4e-6}}},
      {{{"X", "V*s", "", num("-3.092e-18")}, {"magnitude", "V*s", "", num("3.092e-18")}, {"null", "Hz", "", num("10")}},
       1, true, "", "The answer for your inputs: null (null) = 10.", {{"X", 6.4e-6}}},
      {{{"X", "V*s", "", num("-3.092e-18")}, {"magnitude", "V*s", "", num("3.092e-18")}}, 2, true,
       "The computed values side by side",
       "Every answer of one unit for your inputs: X (X) = -3.092e-18; magnitude (magnitude) = 3.092e-18."},
      {{{"gamma", "", "", num("0")}, {"loss", "", "", num("3")}}, 2, true, "The computed values side by side",
       "Every answer of one unit for your inputs: gamma (gamma) = 0; loss (loss) = 3.", {{"gamma", 0.27}}},
  };
  for (const auto& c : cases) {
    // A new budget for each row keeps the recorded sizes of one row from hiding values in the
    // next.
    FigureBudget budget;
    for (const auto& [name, size] : c.drawn) budget.plotted_magnitudes[name] = size;
    const auto d = side_by_side_figure(context(c.outs), c.min, &budget);
    ASSERT_EQ(d.has_value(), c.figure) << c.caption;
    if (!d) continue;
    if (!c.title.empty()) {
      EXPECT_EQ(d->title, c.title);
    }
    EXPECT_EQ(d->caption, c.caption);
  }
  // Thirteen values of one unit exceed the limit of 12 bars; the caption follows the same cut,
  // since 12 entries have 11 separators.
  std::vector<OutputEntry> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back({"o" + std::to_string(i), "1", "", num("1")});
  const auto d = side_by_side_figure(context(thirteen), 2);
  ASSERT_TRUE(d);
  EXPECT_EQ(count(d->body, "<rect class=\"qvp-b\""), 12u);
  EXPECT_EQ(count(d->caption, "; "), 11u);
  EXPECT_NE(d->body.find(">Value<"), std::string::npos);
}

TEST(ChoiceBars, Labels) {
  const std::vector<std::string> choices = {"hann", "hamming", "blackman"};
  // A missing value still gets a label, "no answer", but no bar; 0.123456 is rounded to four
  // significant digits, 0.1235.
  const std::vector<std::optional<double>> values = {0.5, std::nullopt, 0.123456};
  EXPECT_EQ(choice_value_labels(choices, values),
            (std::vector<std::string>{"hann: 0.5", "hamming: no answer", "blackman: 0.1235"}));
  const std::string body = choice_bars_body(choices, values, 0, "Window", "Gain", "");
  // The closing quote in the pattern keeps qvp-b from matching qvp-b4, so the two counts add up to
  // the two choices that have a value.
  EXPECT_EQ(count(body, "class=\"qvp-b\""), 1u);
  EXPECT_EQ(count(body, "class=\"qvp-b4\""), 1u);
}

}  // namespace
}  // namespace output_figures_test
}  // namespace qv::figures
