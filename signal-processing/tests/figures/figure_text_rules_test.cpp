// The text of every worked example's figures: no summary line, tick label,
// axis label, legend, marker text or bar value label leaves the picture, runs
// into another text, or (a bar label) covers a bar; and no value label is
// left out for want of room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../qv-engine/tests/support/figure_text.h"
#include "qv_engine/figures/builder.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace figure_text_rules_test {
namespace {

TEST(FigureTextRules, EveryWorkedExampleFigureKeepsItsTextApartAndInside) {
  const qv::Model& m = sp::registered_model();
  size_t figures = 0, texts = 0, bar_labels = 0;
  for (const qv::Procedure& p : m.procedures) {
    std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    ASSERT_TRUE(ex) << p.key;
    for (const qv::figures::FigureRecord& f : qv::figures::figures_for_answer(
             m, ex->key, ex->inputs, std::nullopt, std::nullopt, std::nullopt, std::nullopt)) {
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
  }
  // The examples draw some 160 figures, with their summary lines, ticks and
  // the value labels of many bar charts.
  EXPECT_GT(figures, 140u);
  EXPECT_GT(texts, 2000u);
  EXPECT_GT(bar_labels, 100u);
}

}  // namespace
}  // namespace figure_text_rules_test
