// The text of every worked example's figures: no summary line, tick label,
// axis label, legend, marker text or bar value label leaves the picture, runs
// into another text, or (a bar label) covers a bar; no value label is left
// out for want of room; and the x-axis labels and the bar value labels keep
// the gap the layout promises between them.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../../qv-engine/tests/support/figure_text.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/text_width.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace figure_text_rules_test {
namespace {

// The figures of every capability's worked example.
std::vector<qv::figures::FigureRecord> worked_example_figures() {
  const qv::Model& m = sp::registered_model();
  std::vector<qv::figures::FigureRecord> out;
  for (const qv::Procedure& p : m.procedures) {
    std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex) {
      ADD_FAILURE() << p.key << ": the worked example does not read";
      continue;
    }
    for (qv::figures::FigureRecord& f : qv::figures::figures_for_answer(m, ex->key, ex->inputs, std::nullopt,
                                                                        std::nullopt, std::nullopt, std::nullopt))
      out.push_back(std::move(f));
  }
  return out;
}

TEST(FigureTextRules, EveryWorkedExampleFigureKeepsItsTextApartAndInside) {
  size_t figures = 0, texts = 0, bar_labels = 0;
  for (const qv::figures::FigureRecord& f : worked_example_figures()) {
    ++figures;
    size_t labels = 0;
    for (const figure_text::DrawnText& t : figure_text::drawn_texts(f.svg)) {
      ++texts;
      labels += t.cls == "qvp-bt";
    }
    for (const std::string& problem : figure_text::text_rule_problems(f.svg)) ADD_FAILURE() << f.slug << ": " << problem;
    // A bar chart that labels its values finds a place for every label
    // (legend swatches stand in the row above the plot).
    size_t bars = 0;
    for (const figure_text::Box& b : figure_text::bar_boxes(f.svg)) bars += b.y0 >= 44;
    if (labels > 0) {
      EXPECT_EQ(labels, bars) << f.slug;
    }
    bar_labels += labels;
  }
  // The examples draw some 160 figures, with their summary lines, ticks and
  // the value labels of many bar charts.
  EXPECT_GT(figures, 140u);
  EXPECT_GT(texts, 2000u);
  EXPECT_GT(bar_labels, 100u);
}

// Neighbouring x-axis labels (ticks of the line charts, categories of the
// bar charts) and bar value labels stand at least the text gap apart, so
// that two numbers never read as one. The figures in the table are those
// whose labels stand closest, with the labels they must show.
TEST(FigureTextRules, AxisAndBarValueLabelsKeepTheirGap) {
  struct Tight {
    const char* slug;
    size_t axis_labels;   // at least this many labels on its x-axis row
    size_t value_labels;  // at least this many bar value labels
  };
  static const Tight kTight[] = {
      {"shannon-min-snr-live-1", 4, 0},
      {"notch-filter-design-live-2", 0, 6},
  };
  size_t figures = 0, axis_pairs = 0, value_labels = 0, tight = 0;
  for (const qv::figures::FigureRecord& f : worked_example_figures()) {
    ++figures;
    size_t row = 0, values = 0;
    for (const figure_text::DrawnText& t : figure_text::drawn_texts(f.svg)) {
      row += t.cls == "qvp-t" && t.baseline == 298;
      values += t.cls == "qvp-bt";
    }
    axis_pairs += row > 0 ? row - 1 : 0;
    value_labels += values;
    for (const std::string& problem : figure_text::text_gap_problems(f.svg, qv::figures::kTextGap))
      ADD_FAILURE() << f.slug << ": " << problem;
    for (const Tight& t : kTight) {
      if (f.slug != t.slug) continue;
      ++tight;
      EXPECT_GE(row, t.axis_labels) << f.slug;
      EXPECT_GE(values, t.value_labels) << f.slug;
    }
  }
  EXPECT_EQ(tight, std::size(kTight));
  EXPECT_GT(figures, 140u);
  EXPECT_GT(axis_pairs, 500u);
  EXPECT_GT(value_labels, 100u);
}

}  // namespace
}  // namespace figure_text_rules_test
