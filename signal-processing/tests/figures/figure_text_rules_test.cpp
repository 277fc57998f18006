// The text of every figure of the worked examples, of the documented
// questions and of inputs varied from the examples: no summary line, tick
// label, axis label, legend, marker text or bar value label leaves the
// picture, runs into another text or a legend entry, or (a bar label) covers
// a bar; no value label of a worked example is left out for want of room;
// each bar value label stands over its own bar, near its end; an axis of
// two grid lines or more has two labelled; and the x-axis labels, the bar
// value labels and a marker's text beside a legend in the plot keep the gap
// the layout promises between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../../qv-engine/tests/support/figure_text.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/text_width.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"
#include "support/varied_inputs.h"

namespace figure_text_rules_test {
namespace {

std::vector<qv::figures::FigureRecord> figures_of(const std::string& key, const std::vector<qv::GivenInput>& inputs) {
  // The figure clock held: a busy machine cuts no figure short.
  const qv::figures::FigureClockHold hold;
  return qv::figures::figures_for_answer(sp::registered_model(), key, inputs, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt);
}

void append(std::vector<qv::figures::FigureRecord>& to, std::vector<qv::figures::FigureRecord> from) {
  for (qv::figures::FigureRecord& f : from) to.push_back(std::move(f));
}

qv::GivenInput text_input(std::string name, std::string value) {
  return {std::move(name), qv::InputValue::text(std::move(value))};
}

// The figures of every documented question (each capability's questions
// and question templates, and the model's documented forms) that is
// answered.
std::vector<qv::figures::FigureRecord> documented_question_figures() {
  const qv::Model& m = sp::registered_model();
  std::vector<std::string> questions;
  for (const qv::Procedure& p : m.procedures) {
    questions.insert(questions.end(), p.questions.begin(), p.questions.end());
    questions.insert(questions.end(), p.templates.begin(), p.templates.end());
  }
  for (const qv::Json& form : m.forms)
    if (const qv::Json* q = form.find("q"); q != nullptr && q->is_string()) questions.push_back(q->as_string());
  std::vector<qv::figures::FigureRecord> out;
  for (const std::string& q : questions) {
    const qv::Json o = qv::ask::ask_question(m, q);
    const qv::Json* outcome = o.find("outcome");
    const qv::Json* request = o.find("request");
    if (outcome == nullptr || !outcome->is_string() || outcome->as_string() != "SOLVED" || request == nullptr)
      continue;
    std::vector<qv::GivenInput> inputs;
    for (const auto& [name, v] : request->find("inputs")->members()) inputs.push_back({name, qv::json_to_input(v)});
    append(out, figures_of(request->find("key")->as_string(), inputs));
  }
  return out;
}

using sp_test::scaled_inputs;

// The figures of inputs varied from every worked example (every number
// scaled by one factor, or each by its own), and of filters whose poles lie
// near the unit circle, where the shading of a sweep changes near the
// user's point and its marker meets the band legend's corner.
std::vector<qv::figures::FigureRecord> varied_input_figures() {
  const qv::Model& m = sp::registered_model();
  std::vector<qv::figures::FigureRecord> out;
  for (const qv::Procedure& p : m.procedures) {
    const std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex) continue;
    for (double f : {0.1, 0.5, 2.0, 10.0})
      append(out, figures_of(ex->key, scaled_inputs(ex->inputs, [f](size_t, double x) { return f * x; })));
    append(out, figures_of(ex->key, scaled_inputs(ex->inputs, [](size_t i, double x) {
                             return x * (1 + 0.15 * (static_cast<double>(i % 5) - 2));
                           })));
  }
  const char* const kDenominators[] = {"1, -1.6, 0.8",  "1, -1.8, 0.99", "1, 0, 0.98",   "1, -1.9, 0.95",
                                       "1, 1.6, 0.8",   "1, -0.999",     "1, -1.2, 0.5", "1, -2.5, 2.2, -0.68",
                                       "1, -1.99, 0.995"};
  for (const char* a : kDenominators) {
    for (const char* b : {"1, 0, -1", "1", "1, 1"})
      append(out, figures_of("poles_zeros", {text_input("b", b), text_input("a", a)}));
    append(out, figures_of("iir_filter_output", {text_input("b", "1"), text_input("a", a), text_input("x", "1, 0, 0, 0")}));
    append(out, figures_of("frequency_response", {text_input("b", "1, 1"), text_input("f", "1000 Hz"),
                                                  text_input("fs", "8000 Hz"), text_input("a", a)}));
  }
  const std::pair<double, double> kSecondOrder[] = {{-1.6, 0.8}, {-1.8, 0.99},  {0, 0.98},   {-1.99, 0.999},
                                                    {1.9, 0.95}, {-2, 1},       {-0.5, 0.999}, {-1.2, 0.5},
                                                    {1.2, 0.5},  {-1.95, 0.96}};
  for (const auto& [a1, a2] : kSecondOrder)
    append(out, figures_of("second_order_poles", {{"a1", qv::InputValue::number(a1)}, {"a2", qv::InputValue::number(a2)}}));
  return out;
}

// The figure rules over one set of figures; the count of figures, of
// marker texts and of those standing in a plot with a band legend, and of
// the labels of roots and of vectors.
struct Checked {
  size_t figures = 0, markers = 0, markers_by_band_legend = 0, root_labels = 0, vector_labels = 0;
};

bool roots_figure(const qv::figures::FigureRecord& f) {
  return f.title.rfind("The roots in the complex plane", 0) == 0;
}

// What breaks a rule in one figure: its texts, and in a line chart its
// marker's height and the curves in view.
std::vector<std::string> figure_problems(const qv::figures::FigureRecord& f) {
  std::vector<std::string> out = figure_text::text_rule_problems(f.svg);
  for (std::string& p : figure_text::text_gap_problems(f.svg, qv::figures::kTextGap)) out.push_back(std::move(p));
  for (std::string& p : figure_text::axis_scale_problems(f.svg)) out.push_back(std::move(p));
  for (std::string& p : figure_text::bar_value_label_problems(f.svg)) out.push_back(std::move(p));
  for (std::string& p : figure_text::bar_height_problems(f.svg)) out.push_back(std::move(p));
  if (!roots_figure(f)) {
    for (std::string& p : figure_text::marker_height_problems(f.svg)) out.push_back(std::move(p));
    for (std::string& p : figure_text::curve_view_problems(f.svg)) out.push_back(std::move(p));
  }
  return out;
}

Checked check_text_rules(const std::vector<qv::figures::FigureRecord>& figures) {
  Checked c;
  for (const qv::figures::FigureRecord& f : figures) {
    ++c.figures;
    for (const std::string& problem : figure_problems(f)) ADD_FAILURE() << f.slug << " (" << f.caption << "): " << problem;
    for (const figure_text::DrawnText& t : figure_text::drawn_texts(f.svg)) {
      c.root_labels += roots_figure(f) && figure_text::is_marker_text(t);
      c.vector_labels += t.cls == "qvp-bt" && f.title == "The vectors in the plane";
    }
    bool band_legend = false;
    for (const figure_text::LegendEntry& e : figure_text::legend_entries(f.svg)) band_legend |= e.box.y0 >= 44;
    for (const figure_text::DrawnText& t : figure_text::drawn_texts(f.svg)) {
      if (!figure_text::is_marker_text(t)) continue;
      ++c.markers;
      c.markers_by_band_legend += band_legend;
    }
  }
  return c;
}

// The figures of every capability's worked example.
std::vector<qv::figures::FigureRecord> worked_example_figures() {
  // The figure clock held: a busy machine cuts no figure short.
  const qv::figures::FigureClockHold hold;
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
    for (const std::string& problem : figure_text::axis_scale_problems(f.svg)) ADD_FAILURE() << f.slug << ": " << problem;
    for (const std::string& problem : figure_text::bar_value_label_problems(f.svg))
      ADD_FAILURE() << f.slug << ": " << problem;
    for (const std::string& problem : figure_text::bar_height_problems(f.svg)) ADD_FAILURE() << f.slug << ": " << problem;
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

// The figures of the documented questions, as a user asking them sees them.
TEST(FigureTextRules, DocumentedQuestionFiguresKeepTheirTextApartAndInside) {
  const Checked c = check_text_rules(documented_question_figures());
  // Some 730 figures, two dozen of them with a marker in a shaded sweep.
  EXPECT_GT(c.figures, 500u);
  EXPECT_GT(c.markers_by_band_legend, 15u);
}

// The figures of inputs a user might type instead: the examples' numbers
// scaled, and filters with poles close to the unit circle, whose sweeps
// shade stable and unstable ranges behind the marker.
TEST(FigureTextRules, VariedInputFiguresKeepTheirTextApartAndInside) {
  const Checked c = check_text_rules(varied_input_figures());
  // Some 890 figures with 690 markers, 80 of them in a shaded sweep.
  EXPECT_GT(c.figures, 600u);
  EXPECT_GT(c.markers, 400u);
  EXPECT_GT(c.markers_by_band_legend, 40u);
}

qv::GivenInput number_input(std::string name, double value) { return {std::move(name), qv::InputValue::number(value)}; }

// Filters whose figures broke the rules: rounding drawn as a curve over the
// whole plot with its ticks stacked on one place, root and vector labels
// cut at the picture's right edge or laid on each other.
TEST(FigureTextRules, FiltersThatOnceBrokeTheRulesKeepThem) {
  struct Case {
    const char* key;
    std::vector<qv::GivenInput> inputs;
  };
  const Case cases[] = {
      {"second_order_poles", {number_input("a1", 0.23), number_input("a2", 0.56)}},
      {"poles_zeros", {text_input("b", "1"), text_input("a", "1, -0.58, 0.64")}},
      {"poles_zeros", {text_input("b", "-0.18, -0.34"), text_input("a", "1.0, -1.4, 0.38")}},
      {"poles_zeros", {text_input("b", "0.88, -0.59, -0.14"), text_input("a", "1.0, 1.42, -1.1")}},
      {"poles_zeros", {text_input("b", "-0.05, -0.76, 0.83"), text_input("a", "1.0, -0.08")}},
      {"poles_zeros", {text_input("b", "-0.63, -0.0"), text_input("a", "1.0, 1.47, 0.06")}},
      {"poles_zeros", {text_input("b", "1"), text_input("a", "1, 0, 0.98")}},
      {"poles_zeros", {text_input("b", "1, 0, -1"), text_input("a", "1, -1.6, 0.8")}},
      {"frequency_response",
       {text_input("b", "1, 1"), text_input("f", "0 Hz"), text_input("fs", "8000 Hz"), text_input("a", "1, -0.5")}},
  };
  size_t figures = 0;
  for (const Case& c : cases) {
    for (const qv::figures::FigureRecord& f : figures_of(c.key, c.inputs)) {
      ++figures;
      for (const std::string& problem : figure_problems(f)) ADD_FAILURE() << f.slug << " (" << f.caption << "): " << problem;
    }
  }
  EXPECT_GE(figures, 20u);

  // The pole radius of z^2 + 0.23 z + 0.56 as a1 varies: sqrt(0.56) while
  // the poles are complex, drawn flat (its values one rounding apart), then
  // the rise to 2.02 of the real poles, in view to the top of the range.
  const std::vector<qv::figures::FigureRecord> radius =
      figures_of("second_order_poles", {number_input("a1", 0.23), number_input("a2", 0.56)});
  ASSERT_FALSE(radius.empty());
  ASSERT_NE(radius[0].title.find("pole radius"), std::string::npos) << radius[0].title;
  const std::vector<std::pair<double, double>> curve = figure_text::curve_vertices(radius[0].svg);
  ASSERT_GE(curve.size(), 9u);
  size_t flat = 0;
  double top = 278;
  for (const auto& [x, y] : curve) {
    EXPECT_GE(y, 44) << x;
    EXPECT_LE(y, 278) << x;
    flat += y == curve.front().second;
    top = std::min(top, y);
  }
  EXPECT_GE(flat, curve.size() * 3 / 4);
  EXPECT_LT(top, 60);  // the rise fills the plot's height
}

// The y labels of a figure, top to bottom, and the heights its curves take.
struct YScaleOf {
  std::vector<std::string> labels;
  double curve_top = 340, curve_bottom = 0;
};

YScaleOf y_scale_of(const qv::figures::FigureRecord& f) {
  YScaleOf out;
  out.labels = figure_text::axis_ticks_of(f.svg).y_labels;
  std::reverse(out.labels.begin(), out.labels.end());
  for (const auto& [x, y] : figure_text::curve_vertices(f.svg)) {
    out.curve_top = std::min(out.curve_top, y);
    out.curve_bottom = std::max(out.curve_bottom, y);
  }
  return out;
}

const qv::figures::FigureRecord* figure_titled(const std::vector<qv::figures::FigureRecord>& figures,
                                                std::string_view title) {
  for (const qv::figures::FigureRecord& f : figures)
    if (f.title == title) return &f;
  return nullptr;
}

// Figures that once misled: a spectrum at DC whose sweep changes by a few
// parts in ten million, drawn from the plot's top to its bottom with one
// labelled grid line (the labels that would tell the ticks apart too wide
// to write); and bar charts of 16 entries whose value labels stood over a
// neighbour's bar or lines above their own. Each keeps every rule now: the
// near-flat curve draws level over a range whose labels can be read, and
// each value label stands over its own bar or is left out.
TEST(FigureTextRules, FiguresThatOnceMisledKeepTheRules) {
  struct Case {
    const char* key;
    std::vector<qv::GivenInput> inputs;
  };
  const Case cases[] = {
      {"exponential_pulse_spectrum", {text_input("A", "1"), text_input("tau", "0.1 ms"), text_input("f", "0 Hz")}},
      {"exponential_pulse_spectrum", {text_input("A", "10"), text_input("tau", "0.1 ms"), text_input("f", "0 Hz")}},
      {"exponential_pulse_spectrum", {text_input("A", "1"), text_input("tau", "50 us"), text_input("f", "0 Hz")}},
      {"exponential_pulse_spectrum", {text_input("A", "1"), text_input("tau", "0.3 ms"), text_input("f", "0 Hz")}},
      {"analytic_envelope",
       {text_input("x", "-0.64, -0.76, -0.3, -0.33, -0.46, -1.45, -0.92, 0.75, -0.79, 0.29, 0.14, 0.62, 1.36, "
                        "-1.28, 1.27, 1.17")}},
      // A raised cosine typed to four decimals: magnitudes 8 and 4 among
      // rounding residues of 4e-05 to 3e-04 and zeros.
      {"dft_spectrum",
       {text_input("x", "1.0, 0.9619, 0.8536, 0.6913, 0.5, 0.3087, 0.1464, 0.0381, 0.0, 0.0381, 0.1464, 0.3087, "
                        "0.5, 0.6913, 0.8536, 0.9619")}},
  };
  size_t spectra = 0, bar_labels = 0;
  for (const Case& c : cases) {
    const std::vector<qv::figures::FigureRecord> figures = figures_of(c.key, c.inputs);
    EXPECT_FALSE(figures.empty()) << c.key;
    for (const qv::figures::FigureRecord& f : figures) {
      for (const std::string& problem : figure_problems(f)) ADD_FAILURE() << f.slug << " (" << f.caption << "): " << problem;
      bar_labels += figure_text::bar_value_labels(f.svg).size();
    }
    // The spectrum over 0 to 1 Hz: level, its labels each its own.
    if (const qv::figures::FigureRecord* f = figure_titled(figures, "|X(f)| as frequency varies")) {
      ++spectra;
      const YScaleOf scale = y_scale_of(*f);
      EXPECT_GE(scale.labels.size(), 2u) << f->caption;
      EXPECT_LT(scale.curve_bottom - scale.curve_top, 5) << f->caption;
    }
  }
  EXPECT_EQ(spectra, 4u);
  // The bar charts keep some labels: those over bars that stand clear.
  EXPECT_GE(bar_labels, 12u);

  // A droop of 4e-07 whose labels of seven digits fit: its own range, its
  // labels kept (the one beside the axis label left out).
  const std::vector<qv::figures::FigureRecord> droop = figures_of(
      "butterworth_magnitude", {text_input("N", "4"), text_input("fc", "1 kHz"), text_input("f", "100 Hz")});
  const qv::figures::FigureRecord* f = figure_titled(droop, "|H(f)| as frequency varies");
  ASSERT_NE(f, nullptr);
  for (const std::string& problem : figure_problems(*f)) ADD_FAILURE() << problem;
  const YScaleOf scale = y_scale_of(*f);
  EXPECT_EQ(scale.labels, (std::vector<std::string>{"1", "0.9999999", "0.9999997", "0.9999996"}));
  EXPECT_GT(scale.curve_bottom - scale.curve_top, 150);
}

// The value label written over the i-th bar of a bar chart (left to
// right), or null.
const figure_text::BarValueLabel* label_of_bar(const std::vector<figure_text::BarValueLabel>& labels,
                                               const std::vector<figure_text::Box>& bars, size_t i) {
  if (i >= bars.size()) return nullptr;
  for (const figure_text::BarValueLabel& l : labels)
    if (l.bar.x0 == bars[i].x0 && l.bar.y0 == bars[i].y0) return &l;
  return nullptr;
}

// Bar charts that left out the values a reader looks for, or shrank their
// bars: the spectrum of two impulses whose peak is the first bin (its bar
// bare, and the last bar's), an envelope whose peak stood bare between
// labels at the edges of its neighbours, and charts whose bars took less
// than half the plot's height (filter taps, a spectrum of 16 bins). Each
// keeps every rule now, the peak's value over its bar.
TEST(FigureTextRules, BarChartsWriteTheValuesAReaderLooksFor) {
  struct Peak {
    size_t bar;
    const char* label;
  };
  struct Case {
    const char* key;
    std::vector<qv::GivenInput> inputs;
    const char* title;  // of the bar chart
    std::optional<Peak> peak;
  };
  const Case cases[] = {
      {"dft_spectrum",
       {text_input("x", "-21515, 0, 0.00702, -0.7783, 0, -1.37, 37, -50978, 0, 0, 0.15, -32")},
       "The computed |X[k]| for every bin",
       Peak{0, "7.249e+04"}},
      {"analytic_envelope",
       {text_input("x", "-0.559, 0, 0, 0.02, 0, 0, 59585, 0.00333, -0.00469, 1.6")},
       "The computed envelope |x_a[n]|",
       Peak{6, "5.959e+04"}},
      {"fir_window_design",
       {text_input("N", "8"), text_input("fc", "1331 Hz"), text_input("fs", "2.236e+04 Hz"),
        text_input("window", "hamming")},
       "The computed filter taps h[0..N-1]",
       std::nullopt},
      {"dft_spectrum",
       {text_input("x", "0.12, 7.7, 0.0059, 0.0073, 0, -8.8e+03, 8e+02, 0, 0, 8.5e+04, 0, 1.9, -6e+03, -2.1e+03, 0, 0")},
       "The computed |X[k]| for every bin",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<qv::figures::FigureRecord> figures = figures_of(c.key, c.inputs);
    for (const qv::figures::FigureRecord& f : figures)
      for (const std::string& problem : figure_problems(f)) ADD_FAILURE() << f.slug << " (" << f.caption << "): " << problem;
    const qv::figures::FigureRecord* chart = figure_titled(figures, c.title);
    ASSERT_NE(chart, nullptr) << c.key;
    if (!c.peak) continue;
    const std::vector<figure_text::BarValueLabel> labels = figure_text::bar_value_labels(chart->svg);
    const figure_text::BarValueLabel* peak =
        label_of_bar(labels, figure_text::bar_chart_bars(chart->svg), c.peak->bar);
    ASSERT_NE(peak, nullptr) << chart->svg;
    EXPECT_EQ(peak->text.text, c.peak->label);
  }
}

// A list of n numbers written with `digits` significant digits, in one of
// the shapes a user types: small whole numbers, values of one size and
// both signs, a few impulses of every size among zeros, a raised cosine,
// positive values of one size.
std::string seeded_list(std::mt19937& random, int n, int shape, int digits) {
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const double size = std::pow(10.0, uniform(-3, 5));
  std::string out;
  for (int i = 0; i < n; ++i) {
    double v = 0;
    switch (shape) {
      case 0: v = whole(-9, 9); break;
      case 1: v = size * uniform(-1, 1); break;
      case 2: v = whole(0, 2) == 0 ? 0 : std::pow(10.0, uniform(-3, 5)) * (whole(0, 1) ? 1 : -1); break;
      case 3: v = size * (0.5 + 0.5 * std::cos(2 * 3.141592653589793 * i / n)); break;
      default: v = size * uniform(0.5, 1.5); break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    out += (i ? ", " : "") + std::string(text);
  }
  return out;
}

// Lists a user might type, from a seeded generator, into every capability
// that takes a list (a filter's a starting with 1 and stable or not, the
// lists of a circular convolution or of one transform of the same length),
// with the example's other numbers each scaled by a factor of 0.1 to 10:
// every figure keeps the rules, and the bar charts of at most 16 bars that
// write values carry those of the first bar, the last and the tallest,
// centred over them, and keep over half the plot's height.
TEST(FigureTextRules, SeededListFiguresKeepTheRules) {
  std::mt19937 random(2024059);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const qv::Model& m = sp::registered_model();
  std::vector<qv::figures::FigureRecord> figures;
  for (const qv::Procedure& p : m.procedures) {
    const std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex || std::none_of(ex->inputs.begin(), ex->inputs.end(), [](const qv::GivenInput& g) {
          return g.value.is_text() && g.value.as_text().find(',') != std::string::npos;
        }))
      continue;
    for (int round = 0; round < 25; ++round) {
      const int n = whole(2, 16);
      std::vector<qv::GivenInput> inputs;
      for (const qv::GivenInput& g : ex->inputs) {
        if (g.value.is_text() && g.value.as_text().find(',') != std::string::npos) {
          const bool filter_a = g.name == "a";
          std::string list = filter_a ? "1" : "";
          const int length = filter_a ? whole(1, 5) : g.name == "h" || g.name == "b" ? whole(1, 6) : n;
          const std::string rest = seeded_list(random, length, filter_a ? 1 : whole(0, 4), whole(2, 5));
          inputs.push_back(text_input(g.name, filter_a ? list + ", " + rest : rest));
        } else {
          inputs.push_back(scaled_inputs({g}, [&](size_t, double x) { return x * std::pow(10.0, uniform(-1, 1)); })[0]);
        }
      }
      // The lists of one transform or product that must be as long as each
      // other take the length of the first.
      if (ex->key == "circular_convolution" || ex->key == "inverse_dft" || ex->key == "noise_figure_cascade")
        for (qv::GivenInput& g : inputs)
          if (g.value.is_text() && g.value.as_text().find(',') != std::string::npos)
            g = text_input(g.name, seeded_list(random, n, whole(0, 4), whole(2, 5)));
      append(figures, figures_of(ex->key, inputs));
    }
  }
  const Checked c = check_text_rules(figures);
  // The bar charts of at most 16 bars that write values.
  size_t charts = 0, bars = 0;
  for (const qv::figures::FigureRecord& f : figures) {
    const std::vector<figure_text::Box> drawn = figure_text::bar_chart_bars(f.svg);
    if (drawn.empty() || drawn.size() > 16 || figure_text::bar_value_labels(f.svg).empty()) continue;
    ++charts;
    bars += drawn.size();
  }
  // Some 950 figures, 260 of them such bar charts with 2,100 bars.
  EXPECT_GT(c.figures, 700u);
  EXPECT_GT(charts, 200u);
  EXPECT_GT(bars, 1600u);
}

// The bar charts of at most 16 bars that write values, with what breaks a
// bar label rule in them: a label further than two lines from its bar's
// end, off its bar's middle, a first, last or tallest bar without its
// value, a label leaving the picture or meeting another text or a bar.
struct BarLabelCount {
  size_t figures = 0, charts = 0, labels = 0, far = 0, off_middle = 0, missing = 0, other = 0;
};

BarLabelCount count_bar_label_problems(const std::vector<qv::figures::FigureRecord>& figures) {
  BarLabelCount c;
  for (const qv::figures::FigureRecord& f : figures) {
    ++c.figures;
    const std::vector<figure_text::Box> drawn = figure_text::bar_chart_bars(f.svg);
    const std::vector<figure_text::BarValueLabel> labels = figure_text::bar_value_labels(f.svg);
    if (drawn.empty() || drawn.size() > 16 || labels.empty()) continue;
    ++c.charts;
    c.labels += labels.size();
    std::vector<std::string> problems = figure_text::bar_value_label_problems(f.svg);
    for (std::string& p : figure_text::text_rule_problems(f.svg)) problems.push_back(std::move(p));
    for (std::string& p : figure_text::text_gap_problems(f.svg, qv::figures::kTextGap)) problems.push_back(std::move(p));
    for (const std::string& p : problems) {
      if (p.find("more than two lines") != std::string::npos || p.find("which carries no label") != std::string::npos)
        ++c.far;
      else if (p.find("off the middle") != std::string::npos)
        ++c.off_middle;
      else if (p.find("carries no value label") != std::string::npos || p.find("carries its value label") != std::string::npos)
        ++c.missing;
      else
        ++c.other;
      ADD_FAILURE() << f.slug << " (" << f.caption << "): " << p;
    }
  }
  return c;
}

// Bar charts whose first, last or tallest bar has little room beside it:
// an impulse response of 16 values swinging between -1.3 and 0.34, the
// DFT of a sampled tone whose last bin is 3.5e-4 beside 7.001, and a
// sixth-order high-pass Butterworth design whose b[0] of 0.013 stands
// beside a[0] of 1. Every value label stands within two lines of its own
// bar's end, centred over it, clear of the other texts; the first, the
// last and the tallest bars carry theirs (with fewer digits, or written
// upright, where that is what fits), none standing beyond a taller
// neighbour's end where it would read as the neighbour's; the others keep
// theirs where they find a place near their bars.
TEST(FigureTextRules, CrowdedBarChartsKeepTheirLabelsByTheirBars) {
  struct Case {
    const char* key;
    std::vector<qv::GivenInput> inputs;
    size_t fewest_labels;  // in the chart with the most bars
  };
  const Case cases[] = {
      {"impulse_response",
       {text_input("b", "-0.57, -0.68, -0.36, 0.08"), text_input("a", "1, -1.08, -0.22, 0.51"),
        {"n", qv::InputValue::integer(16)}},
       6},
      {"dft_spectrum",
       {text_input("x", "0.9561, 0.3650, -0.5004, -0.9889, -0.7316, 0.0757, 0.8268, 0.9562, 0.3655, -0.5003, "
                        "-0.9887, -0.7321, 0.0757, 0.8274")},
       3},
      {"butterworth_design",
       {{"N", qv::InputValue::integer(6)}, text_input("fc", "290 Hz"), text_input("fs", "1 kHz"),
        text_input("btype", "highpass")},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::vector<qv::figures::FigureRecord> figures = figures_of(c.key, c.inputs);
    const BarLabelCount count = count_bar_label_problems(figures);
    EXPECT_GE(count.charts, 1u);
    // The first and the last bars' labels stand beyond no taller bar.
    for (const qv::figures::FigureRecord& f : figures) {
      const std::vector<figure_text::Box> bars = figure_text::bar_chart_bars(f.svg);
      if (bars.empty()) continue;
      for (const figure_text::BarValueLabel& l : figure_text::bar_value_labels(f.svg)) {
        if (l.bar.x0 != bars.front().x0 && l.bar.x0 != bars.back().x0) continue;
        const bool above = l.text.box.y1 <= l.bar.y0 + 0.1;
        for (const figure_text::Box& other : bars) {
          if (other.x0 == l.bar.x0 || !(l.text.box.x0 < other.x1 && other.x0 < l.text.box.x1)) continue;
          EXPECT_FALSE(above ? other.y0 < l.bar.y0 && other.y0 > l.text.box.y1 - 0.1
                             : other.y1 > l.bar.y1 && other.y1 < l.text.box.y0 + 0.1)
              << f.slug << ": '" << l.text.text << "' stands beyond the end of the bar from x " << other.x0;
        }
      }
    }
    size_t most_bars = 0, labels = 0;
    for (const qv::figures::FigureRecord& f : figures) {
      const size_t bars = figure_text::bar_chart_bars(f.svg).size();
      if (bars <= most_bars || bars > 16) continue;
      most_bars = bars;
      labels = figure_text::bar_value_labels(f.svg).size();
    }
    EXPECT_GE(labels, c.fewest_labels);
  }
}

// A seeded varied set of bar charts: ordinary lists and numbers typed into
// the capabilities that draw bars (responses, spectra, filter designs,
// windows, convolutions, wavelet coefficients, moving averages). Every
// value label keeps the rules.
TEST(FigureTextRules, SeededBarChartsKeepTheirLabelsByTheirBars) {
  std::mt19937 random(20240664);
  auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto list = [&](int n) {
    const int decimals = whole(1, 4);
    const double size = std::pow(10.0, whole(-2, 2));
    std::string out;
    for (int i = 0; i < n; ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "%.*f", decimals, size * uniform(-1, 1));
      out += (i ? ", " : "") + std::string(text);
    }
    return out;
  };
  auto frequency = [&](double lo, double hi) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f Hz", uniform(lo, hi));
    return std::string(text);
  };
  auto integer = [](const char* name, int v) { return qv::GivenInput{name, qv::InputValue::integer(v)}; };
  const char* const kWindows[] = {"rectangular", "hann", "hamming", "blackman"};
  std::vector<qv::figures::FigureRecord> figures;
  for (int round = 0; round < 60; ++round) {
    const int n = whole(2, 16);
    append(figures, figures_of("impulse_response", {text_input("b", list(whole(1, 4))),
                                                    text_input("a", "1, " + list(whole(1, 3))), integer("n", n)}));
    append(figures, figures_of("dft_spectrum", {text_input("x", list(n))}));
    const int order = whole(1, 7);
    append(figures, figures_of("butterworth_design", {integer("N", order), text_input("fc", frequency(50, 400)),
                                                      text_input("fs", "1000 Hz"),
                                                      text_input("btype", whole(0, 1) ? "lowpass" : "highpass")}));
    append(figures, figures_of("fir_window_design", {integer("N", whole(3, 16)), text_input("fc", frequency(100, 3000)),
                                                     text_input("fs", "8000 Hz"),
                                                     text_input("window", kWindows[whole(0, 3)])}));
    append(figures, figures_of("window_coefficients", {text_input("window", kWindows[whole(0, 3)]), integer("N", n),
                                                       text_input("form", whole(0, 1) ? "periodic" : "symmetric")}));
    append(figures, figures_of("linear_convolution", {text_input("x", list(whole(1, 10))), text_input("h", list(whole(1, 6)))}));
    append(figures, figures_of("haar_dwt", {text_input("x", list(1 << whole(1, 4))), integer("levels", 1)}));
    append(figures, figures_of("circular_convolution", {text_input("x", list(n)), text_input("h", list(n))}));
    append(figures, figures_of("cross_correlation", {text_input("x", list(whole(1, 8))), text_input("y", list(whole(1, 8)))}));
    append(figures, figures_of("moving_average", {text_input("x", list(n)), integer("M", whole(1, 4))}));
  }
  const BarLabelCount c = count_bar_label_problems(figures);
  RecordProperty("figures", static_cast<int>(c.figures));
  RecordProperty("charts", static_cast<int>(c.charts));
  RecordProperty("labels", static_cast<int>(c.labels));
  // Some 1,500 figures, 600 of them bar charts that write values.
  EXPECT_GT(c.figures, 1000u);
  EXPECT_GT(c.charts, 400u) << c.labels;
  EXPECT_EQ(c.far + c.off_middle + c.missing + c.other, 0u)
      << c.charts << " charts, " << c.labels << " labels: " << c.far << " far from their bars, " << c.off_middle
      << " off their bars' middles, " << c.missing << " required labels missing, " << c.other << " other";
}

// The significant digits of a tick label ("0.0001002" has four, "1e-07"
// one).
size_t significant_digits(std::string_view label) {
  size_t digits = 0;
  bool leading = true;
  for (const char ch : label.substr(0, label.find('e'))) {
    if (ch < '0' || ch > '9' || (leading && ch == '0')) continue;
    leading = false;
    ++digits;
  }
  return digits;
}

// Inputs where a capability's answer barely changes over its sweeps, from a
// seeded generator: each number of every worked example in turn set to 0 (a
// spectrum at DC, a signal at rest) or to a small part of itself (three
// draws of a tenth down to 1e-10), the others as the example has them; and
// each number set to 0 with another made a tenth or a hundredth of itself.
// Some of these sweeps change by a part in a million or less (a bit error
// rate at 3e-8 dB, a pole radius as a2 runs over 1e-7): every axis still
// reads as a scale, and every other rule holds.
TEST(FigureTextRules, NearlyFlatSweepsKeepAReadableScale) {
  std::mt19937 random(20240654);
  auto power_of_ten = [&](int lo, int hi) { return std::pow(10.0, -std::uniform_int_distribution<int>(lo, hi)(random)); };
  const qv::Model& m = sp::registered_model();
  std::vector<qv::figures::FigureRecord> figures;
  size_t inputs = 0;
  for (const qv::Procedure& p : m.procedures) {
    const std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex) continue;
    size_t numbers = 0;
    scaled_inputs(ex->inputs, [&](size_t, double x) { return ++numbers, x; });
    auto add = [&](auto scale) {
      append(figures, figures_of(ex->key, scaled_inputs(ex->inputs, scale)));
      ++inputs;
    };
    for (size_t j = 0; j < numbers; ++j) {
      for (const double factor : {0.0, power_of_ten(1, 10), power_of_ten(1, 10), power_of_ten(1, 10)})
        add([j, factor](size_t i, double x) { return i == j ? factor * x : x; });
      if (numbers < 2) continue;
      const size_t k = (j + std::uniform_int_distribution<size_t>(1, numbers - 1)(random)) % numbers;
      const double small = power_of_ten(1, 2);
      add([j, k, small](size_t i, double x) { return i == j ? 0 : i == k ? small * x : x; });
    }
  }
  const Checked c = check_text_rules(figures);
  // Near-flat sweeps: a y axis whose labels take seven digits or more.
  size_t near_flat = 0;
  for (const qv::figures::FigureRecord& f : figures) {
    const std::vector<std::string> labels = figure_text::axis_ticks_of(f.svg).y_labels;
    near_flat += std::any_of(labels.begin(), labels.end(),
                             [](const std::string& l) { return significant_digits(l) >= 7; });
  }
  // Some 2,400 figures of 1,180 inputs, 14 of them near-flat sweeps.
  EXPECT_GT(inputs, 1000u);
  EXPECT_GT(c.figures, 2000u);
  EXPECT_GT(near_flat, 10u);
}

// Filters a user builds in a minute, from a seeded generator: second-order
// sections with two-decimal coefficients, and polynomials b and a of degree
// 1 to 4 with rounded coefficients through the poles and zeros, the
// frequency response (at 0 Hz too), the DC gain and the filter's output.
// Every figure keeps the rules: texts inside the picture, on no other text,
// legend or marked point; ticks each at its own place with its own label;
// a marker's text above or below its point; the curves' values in view
// unless cut as far outliers.
TEST(FigureTextRules, SeededFilterFiguresKeepTheRules) {
  std::mt19937 random(20240649);
  auto coefficient = [&](double magnitude) {
    const int hundredths = static_cast<int>(std::lround(magnitude * 100));
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", std::uniform_int_distribution<int>(-hundredths, hundredths)(random) / 100.0);
    return std::string(text);
  };
  auto polynomial = [&](int degree, double magnitude, bool monic) {
    std::string out = monic ? "1.00" : coefficient(magnitude);
    for (int i = 0; i < degree; ++i) out += ", " + coefficient(magnitude);
    return out;
  };
  auto degree = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<qv::figures::FigureRecord> figures;
  size_t inputs = 0;
  for (int round = 0; round < 120; ++round) {
    const std::string a1 = coefficient(2), a2 = coefficient(1);
    append(figures, figures_of("second_order_poles", {number_input("a1", std::stod(a1)), number_input("a2", std::stod(a2))}));
    const std::string b = polynomial(degree(0, 3), 1, false), a = polynomial(degree(1, 4), 1.5, true);
    append(figures, figures_of("poles_zeros", {text_input("b", b), text_input("a", a)}));
    append(figures, figures_of("iir_filter_output", {text_input("b", b), text_input("a", a), text_input("x", "1, 0, 0, 0")}));
    const std::string b2 = polynomial(degree(0, 3), 1, false), a_2 = polynomial(degree(1, 4), 1.5, true);
    const std::string f = std::to_string(500 * degree(0, 8)) + " Hz";
    append(figures, figures_of("frequency_response", {text_input("b", b2), text_input("f", f), text_input("fs", "8000 Hz"),
                                                      text_input("a", a_2)}));
    append(figures, figures_of("dc_gain", {text_input("b", b2), text_input("a", a_2)}));
    inputs += 5;
  }
  const Checked c = check_text_rules(figures);
  // Some 1,700 figures of 600 inputs, with some 70 root and 50 vector
  // labels and 700 marker texts.
  EXPECT_EQ(inputs, 600u);
  EXPECT_GT(c.figures, 1200u);
  EXPECT_GT(c.root_labels, 50u);
  EXPECT_GT(c.vector_labels, 35u);
  EXPECT_GT(c.markers, 400u);
}

}  // namespace
}  // namespace figure_text_rules_test
