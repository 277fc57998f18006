// The roots of an answer in the complex plane, without a swept input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_engine/figures/kinds.h"
#include "qv_engine/num/float_text.h"
#include "support/figure_text.h"

namespace qv::figures {
namespace root_locus_test {
namespace {

Json complex(const char* re, const char* im) {
  return Json::object({{"re", Json::number(re)}, {"im", Json::number(im)}});
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

std::optional<FigureDraft> roots(std::vector<OutputEntry> outs) {
  FigureContext ctx;
  ctx.outputs = std::move(outs);
  FigureBudget unused;
  return root_locus_figure(unused, ctx, nullptr);
}

TEST(RootLocus, WhichOutputsAreRoots) {
  struct Case {
    std::string what;
    std::vector<OutputEntry> outs;
    size_t markers;  // 0: no figure
    bool circle;
  };
  const std::vector<Case> cases = {
      {"plain numbers and lists", {{"x", "", "", Json::number("1")}, {"l", "", "", Json::array({complex("1", "2")})}}, 0, false},
      {"re alone", {{"x", "", "", Json::object({{"re", Json::number("1")}})}}, 0, false},
      {"two poles", {{"p1", "", "", complex("0.5", "0.5")}, {"p2", "", "", complex("0.5", "-0.5")}}, 2, false},
      {"five roots", {{"a", "", "", complex("1", "0")}, {"b", "", "", complex("2", "0")}, {"c", "", "", complex("3", "0")},
                      {"d", "", "", complex("4", "0")}, {"e", "", "", complex("5", "0")}}, 4, false},
      {"radius output", {{"p", "", "", complex("0.5", "0")}, {"radius", "", "", Json::number("0.5")}}, 1, true},
      {"radius meaning", {{"p", "", "", complex("0.5", "0")}, {"r", "", "largest pole radius", Json::number("0.5")}}, 1, true},
      {"unreadable root", {{"p", "", "", Json::object({{"re", Json::string("x")}, {"im", Json::number("1")}})}}, 0, false},
  };
  for (const auto& c : cases) {
    const auto d = roots(c.outs);
    if (c.what == "unreadable root") {
      // Named but unreadable: the plane is drawn without markers.
      ASSERT_TRUE(d);
      EXPECT_EQ(count(d->body, "class=\"qvp-m\""), 0u);
      continue;
    }
    ASSERT_EQ(d.has_value(), c.markers > 0) << c.what;
    if (!d) continue;
    EXPECT_EQ(d->title, "The roots in the complex plane");
    EXPECT_EQ(count(d->body, "class=\"qvp-m\""), c.markers) << c.what;
    EXPECT_EQ(d->body.find("stroke-dasharray") != std::string::npos, c.circle) << c.what;
    EXPECT_EQ(d->caption.find(" Dashed: the unit circle.") != std::string::npos, c.circle) << c.what;
    EXPECT_EQ(d->body.find("NaN"), std::string::npos);
  }
}

TEST(RootLocus, LabelsAndCaption) {
  const auto d = roots({{"p1", "", "", complex("0.5", "0")}, {"p2", "", "", complex("0.5", "0")}});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->caption, "Your inputs give p1 = 0.5, p2 = 0.5.");
  // Coinciding roots: two markers at one place, labels 16 apart.
  const size_t first = d->body.find("<text class=\"qvp-mt\"");
  const size_t second = d->body.find("<text class=\"qvp-mt\"", first + 1);
  ASSERT_NE(second, std::string::npos);
  auto y_of = [&](size_t at) {
    const size_t y = d->body.find(" y=\"", at) + 4;
    return std::stod(d->body.substr(y, d->body.find('"', y) - y));
  };
  EXPECT_DOUBLE_EQ(y_of(second) - y_of(first), 16);
  EXPECT_NE(d->body.find("<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>"),
            std::string::npos);
}

// Root labels stay inside the picture, off each other and off every root's
// dot: a label that would leave the picture on the right ends left of its
// point instead, and the label of a root close to another takes the nearest
// free height.
TEST(RootLocus, LabelsStayInsideThePictureApartAndOffTheDots) {
  struct Case {
    const char* what;
    std::vector<OutputEntry> outs;
    std::vector<const char*> anchors;  // of each label, in output order ("" for the start)
  };
  const std::vector<Case> cases = {
      {"complex poles right of the middle, with the unit circle",
       {{"p1", "", "", complex("0.5", "0.7394")},
        {"p2", "", "", complex("0.5", "-0.7394")},
        {"radius", "", "", Json::number("0.8926")}},
       {"end", "end"}},
      {"a long name at the right edge",
       {{"pole_of_the_section", "", "", complex("0.93", "0.2")}, {"z", "", "", complex("-0.5", "0")}},
       {"end", ""}},
      {"three roots close together",
       {{"a", "", "", complex("0.5", "0.5")}, {"b", "", "", complex("0.52", "0.5")}, {"c", "", "", complex("0.5", "0.47")},
        {"d", "", "", complex("-1", "-1")}},
       {}},
      {"room on the right: the first place", {{"p", "", "", complex("-0.9", "0.3")}, {"q", "", "", complex("1", "0")}},
       {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = roots(c.outs);
    ASSERT_TRUE(d);
    for (const std::string& p : figure_text::text_rule_problems(d->body)) ADD_FAILURE() << p;
    std::vector<figure_text::DrawnText> labels;
    for (figure_text::DrawnText& t : figure_text::drawn_texts(d->body))
      if (t.cls == "qvp-mt" && t.baseline != 20) labels.push_back(std::move(t));
    EXPECT_EQ(labels.size(), count(d->body, "class=\"qvp-m\""));
    for (size_t i = 0; i < c.anchors.size() && i < labels.size(); ++i) EXPECT_EQ(labels[i].anchor, c.anchors[i]) << i;
  }
}

// Root labels keep clear of every other root's dot, of the labels placed
// before them and of the axes' tick labels, wherever they are pushed: cases
// alike but for where the roots stand.
TEST(RootLocus, LabelsKeepClearOfDotsOtherLabelsAndTickLabels) {
  struct Case {
    std::string what;
    std::vector<OutputEntry> outs;
    bool pushed_left = false;  // the first label starts left of its point, at the height of the y tick 0
  };
  std::vector<Case> cases;
  // A root right beside another, its real part swept from 0.24 to 0.30: the
  // first label, up and right of its dot, would cover the second dot.
  for (int k = 0; k <= 12; ++k) {
    const std::string re = format_sig(0.24 + 0.005 * k, 4);
    cases.push_back({"p2 at " + re + " + 0.3i",
                     {{"p1", "", "", complex("0.2", "0.3")}, {"p2", "", "", complex(re.c_str(), "0.3")}}});
  }
  // A conjugate pair listed lower root first: the second label's first
  // place, a line below its dot's, comes near the first label's.
  for (const std::string im : {"0.01", "0.02", "0.03", "0.04", "0.05"}) {
    cases.push_back({"conjugate pair 0.5 -+ " + im + "i",
                     {{"p1", "", "", complex("0.5", ("-" + im).c_str())}, {"p2", "", "", complex("0.5", im.c_str())}}});
  }
  // A label too long for the room right of its point, on the real axis:
  // ending left of the point it would run over the y tick label 0.
  cases.push_back({"a long label on the real axis near the right edge",
                   {{"pole_of_the_second_order_section", "", "", complex("0.93", "0")},
                    {"z", "", "", complex("-0.5", "0.4")}},
                   true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = roots(c.outs);
    ASSERT_TRUE(d);
    for (const std::string& p : figure_text::text_rule_problems(d->body)) ADD_FAILURE() << p;
    if (!c.pushed_left) continue;
    const std::vector<figure_text::Box> dots = figure_text::mark_boxes(d->body);
    std::vector<figure_text::DrawnText> labels;
    for (figure_text::DrawnText& t : figure_text::drawn_texts(d->body))
      if (figure_text::is_marker_text(t)) labels.push_back(std::move(t));
    ASSERT_FALSE(dots.empty());
    ASSERT_FALSE(labels.empty());
    EXPECT_LT(labels[0].box.x0, dots[0].x0);
    const std::vector<std::string> y_labels = figure_text::axis_ticks_of(d->body).y_labels;
    EXPECT_NE(std::find(y_labels.begin(), y_labels.end(), "0"), y_labels.end());
  }
}

TEST(RootLocus, HugeRootsStayFinite) {
  const auto d = roots({{"p", "", "", complex("1e308", "-1e308")}, {"q", "", "", complex("-1e308", "1e308")}});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->body.find("NaN"), std::string::npos) << d->body;
  EXPECT_EQ(d->body.find("\"inf"), std::string::npos);
  EXPECT_EQ(d->body.find("\"-inf"), std::string::npos);
}

}  // namespace
}  // namespace root_locus_test
}  // namespace qv::figures
