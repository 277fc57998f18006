// Sweeps of curves that swing many times over their range, drawn from the
// capabilities themselves: between any two neighbouring values of a sweep
// the curve stays close to the straight line the chart draws between them,
// and a sweep that had to be narrowed still shows the curve turning. The truth is the capability
// solved again at twelve places inside every gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/runtime/arith.h"
#include "../../../qv-engine/src/figures/chart.h"
#include "qv_engine/figures/figure.h"
#include "signal_processing/registration/registered_model.h"
#include "../../../qv-engine/tests/support/fast_figure_clock.h"

namespace sweep_follow_test {
namespace {

using qv::GivenInput;
using qv::InputValue;
using namespace qv::figures;

struct Case {
  std::string key;
  std::vector<GivenInput> inputs;
  std::string swept;
};

std::vector<GivenInput> texts(std::initializer_list<std::pair<const char*, std::string>> list) {
  std::vector<GivenInput> out;
  for (const auto& [n, v] : list) out.push_back({n, InputValue::text(v)});
  return out;
}

std::string ones(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? ", 1" : "1";
  return s;
}

// What a check found: the farthest the curve stood from the line, in the
// units the chart draws (pixels of its y axis, a null of a logarithmic plot
// at its bottom), as a share of the plot's height; the local turns of the drawn line on
// each side of the user's value; whether the sweep was narrowed.
struct Found {
  double worst = 0;
  bool log = false;
  int turns_below = 0;
  int turns_above = 0;
  bool narrowed = false;
  std::size_t values = 0;
};

// The sweep of one candidate with the points the first sweep asks for,
// checked against the capability solved inside every gap.
Found check(const Case& c, std::size_t points) {
  const qv::Model& m = sp::registered_model();
  Found f;
  const qv::Answer a = qv::solve(m, c.key, c.inputs);
  EXPECT_EQ(a.outcome, qv::Outcome::Solved) << c.key;
  FigureBudget b = make_figure_budget(m, c.key, std::nullopt, std::nullopt, std::nullopt);
  set_cached_base(b, 2000);
  const auto ctx = figure_context(m, c.key, a, c.inputs);
  EXPECT_TRUE(ctx.has_value());
  if (!ctx) return f;
  auto ranked = candidate_probing(b, *ctx, sweep_candidates(c.inputs, ctx->inputs, remaining_evaluations(b)));
  auto it = std::find_if(ranked.begin(), ranked.end(), [&](const SweepCandidate& s) { return s.name == c.swept; });
  EXPECT_NE(it, ranked.end()) << c.key << " " << c.swept;
  if (it == ranked.end()) return f;
  const SweepCandidate& cand = *it;
  const SweepSamples s = sweep_samples(b, *ctx, cand, points);
  f.narrowed = s.narrowed_from.has_value();
  f.values = s.points.size();

  auto value_at = [&](double x) -> std::optional<double> {
    const qv::Answer r = qv::solve(m, c.key, inputs_with_value(c.inputs, cand, x));
    if (r.outcome != qv::Outcome::Solved) return std::nullopt;
    return output_number(answer_outputs(m, c.key, r), cand.plot_outputs[0]);
  };
  std::vector<std::pair<double, double>> line;
  for (const auto& p : s.points)
    if (!p.ys.empty() && p.ys[0] && std::isfinite(*p.ys[0])) line.emplace_back(p.x, *p.ys[0]);
  EXPECT_GE(line.size(), 3u);
  if (line.size() < 3) return f;
  // The y axis the line chart gives these values; a place on it, clipped
  // to the plot.
  std::vector<LineSeries> series(1);
  for (const auto& [x, y] : line) series[0].points.push_back(LinePoint::at(x, y));
  const std::optional<PlotAxis> axis = line_chart_y_axis(series, LinePoint::gap(), "y");
  EXPECT_TRUE(axis.has_value());
  if (!axis) return f;
  f.log = axis->log;
  auto place = [&](double y) {
    const double p = axis->log && !(y > 0) ? surface::kPlotBottom : axis_position(*axis, y);
    return std::clamp(p, surface::kPlotTop, surface::kPlotBottom);
  };
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto [x0, y0] = line[i];
    const auto [x1, y1] = line[i + 1];
    for (int k = 1; k < 12; ++k) {
      const double t = k / 12.0;
      const auto y = value_at(x0 + t * (x1 - x0));
      if (!y) continue;
      const double drawn = place(y0) + t * (place(y1) - place(y0));
      f.worst = std::max(f.worst, std::fabs(place(*y) - drawn) / surface::kPlotHeight);
    }
  }
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    const double d0 = line[i].second - line[i - 1].second, d1 = line[i + 1].second - line[i].second;
    if (d0 * d1 < 0) (line[i].first < cand.value ? f.turns_below : f.turns_above) += 1;
  }
  return f;
}

// The reproducers: sinc spectra tens to thousands of lobes wide over the
// swept range, and the ripples of long moving averages.
const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"rect_pulse_spectrum", texts({{"A", "1"}, {"tau", "1 ms"}, {"f", "20 kHz"}}), "f"},
      {"rect_pulse_spectrum", texts({{"A", "1"}, {"tau", "1 ms"}, {"f", "20 kHz"}}), "tau"},
      {"rect_pulse_spectrum", texts({{"A", "1"}, {"tau", "1 ms"}, {"f", "10 kHz"}}), "tau"},
      {"rect_pulse_spectrum", texts({{"A", "1"}, {"tau", "1 ms"}, {"f", "8 kHz"}}), "f"},
      {"rect_pulse_spectrum", texts({{"A", "2"}, {"tau", "0.1 s"}, {"f", "100 kHz"}}), "f"},
      {"rect_pulse_spectrum", texts({{"A", "2"}, {"tau", "0.1 s"}, {"f", "100 kHz"}}), "tau"},
      {"rect_pulse_spectrum", texts({{"A", "5"}, {"tau", "10 ms"}, {"f", "75 kHz"}}), "tau"},
      {"rect_pulse_spectrum", texts({{"A", "10"}, {"tau", "100 ms"}, {"f", "40 kHz"}}), "f"},
      {"rect_pulse_spectrum", texts({{"A", "10"}, {"tau", "100 ms"}, {"f", "40 kHz"}}), "tau"},
      {"frequency_response", texts({{"b", ones(11)}, {"f", "1 kHz"}, {"fs", "8 kHz"}}), "fs"},
      {"frequency_response", texts({{"b", ones(11)}, {"f", "1 kHz"}, {"fs", "8 kHz"}}), "f"},
      {"frequency_response", texts({{"b", ones(64)}, {"f", "3 kHz"}, {"fs", "8 kHz"}}), "f"},
      {"frequency_response", texts({{"b", ones(64)}, {"f", "3 kHz"}, {"fs", "8 kHz"}}), "fs"},
      // Exact nulls of |H|, which a logarithmic plot draws at its bottom, and
      // a fold of the alias frequency near one value of the sweep.
      {"frequency_response", texts({{"b", ones(5)}, {"f", "8.1 kHz"}, {"fs", "48 kHz"}}), "fs"},
      {"frequency_response", texts({{"b", ones(31)}, {"a", "1, -1.2, 0.5"}, {"f", "21 kHz"}, {"fs", "44.1 kHz"}}),
       "f"},
      {"frequency_response", texts({{"b", ones(31)}, {"a", "1, -1.2, 0.5"}, {"f", "21 kHz"}, {"fs", "44.1 kHz"}}),
       "fs"},
      {"alias_frequency", texts({{"f", "7 kHz"}, {"fs", "10 kHz"}}), "f"},
      // Moving averages whose |H| meets zero in a V between two values, on
      // a linear plot: a low turn of a magnitude is no rounded minimum.
      {"frequency_response", texts({{"b", ones(24)}, {"f", "670 Hz"}, {"fs", "2 kHz"}}), "f"},
      {"frequency_response", texts({{"b", ones(22)}, {"f", "48 Hz"}, {"fs", "100 Hz"}}), "f"},
      {"frequency_response", texts({{"b", ones(21)}, {"f", "17 kHz"}, {"fs", "44.1 kHz"}}), "fs"},
  };
  return list;
}

TEST(SweepFollow, TheLineStaysWithTheCurveBetweenEveryTwoValues) {
  const FigureClockHold hold;
  for (std::size_t points : {std::size_t{41}, std::size_t{29}}) {
    for (const Case& c : cases()) {
      const Found f = check(c, points);
      // 6.7 % of the plot is under 16 of its 234 pixels.
      EXPECT_LE(f.worst, 0.067) << (f.log ? "logarithmic " : "linear ") << c.key << " over " << c.swept << " with " << points << " values (" << f.values
                               << " drawn)";
      // A narrowed sweep still shows the curve turning.
      if (f.narrowed) {
        EXPECT_GE(f.turns_below + f.turns_above, 2) << c.key << " over " << c.swept;
      }
    }
  }
}

// The folding triangle of the alias frequency keeps its linear axis though
// one of its values falls near the fold, where the alias is nearly zero.
TEST(SweepFollow, AValueNearAZeroLeavesTheAxisLinear) {
  const FigureClockHold hold;
  const Found f = check({"alias_frequency", texts({{"f", "7 kHz"}, {"fs", "10 kHz"}}), "f"}, 41);
  EXPECT_FALSE(f.log);
}

// The figures of the whole answer, as the builder makes them.
std::vector<qv::figures::FigureRecord> figures_of(const std::string& key, const std::vector<GivenInput>& inputs) {
  return figures_for_answer(sp::registered_model(), key, inputs, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt);
}

// A pulse spectrum whose range swings too fast to follow is drawn against
// frequency all the same, first, as the main sweep (X is written as a
// function of f), narrowed around the user's value, and the width sweep
// follows it; the alias frequency keeps both of its sweeps, its folds
// followed against the sampling rate.
TEST(SweepFollow, TheMainSweepsOfFastSwingingAnswersAreDrawn) {
  const FigureClockHold hold;
  const struct {
    std::string key;
    std::vector<GivenInput> inputs;
    std::vector<std::string> titles;
  } cases[] = {
      {"rect_pulse_spectrum", texts({{"A", "2"}, {"tau", "1 ms"}, {"f", "13 kHz"}}),
       {"X(f) as frequency varies", "X(f) as pulse width varies"}},
      {"rect_pulse_spectrum", texts({{"A", "5"}, {"tau", "5 \u00b5s"}, {"f", "3.6 MHz"}}),
       {"X(f) as frequency varies", "X(f) as pulse width varies"}},
      {"alias_frequency", texts({{"f", "73 kHz"}, {"fs", "16 kHz"}}),
       {"Apparent (principal alias) frequency as sampling rate varies",
        "Apparent (principal alias) frequency as frequency of the sampled sinusoid varies"}},
      // Folds of straight pieces are no swing too fast to follow: found where
      // the pieces meet, they leave evaluations for the second sweep.
      {"alias_frequency", texts({{"f", "59 kHz"}, {"fs", "22.1 kHz"}}),
       {"Apparent (principal alias) frequency as sampling rate varies",
        "Apparent (principal alias) frequency as frequency of the sampled sinusoid varies"}},
      {"alias_frequency", texts({{"f", "66844 Hz"}, {"fs", "3269 Hz"}}),
       {"Apparent (principal alias) frequency as sampling rate varies",
        "Apparent (principal alias) frequency as frequency of the sampled sinusoid varies"}},
  };
  for (const auto& c : cases) {
    const auto figs = figures_of(c.key, c.inputs);
    std::vector<std::string> titles;
    for (const auto& fig : figs) titles.push_back(fig.title);
    ASSERT_GE(titles.size(), c.titles.size()) << c.key;
    for (std::size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(titles[i], c.titles[i]) << c.key;
  }
}

// The figure budget, context and ranked candidates of an answer, as the
// figures see them with a cached answer; and the candidate that varies
// `name`, or none. The context reads the inputs, which must outlive it.
struct Ranked {
  FigureBudget budget;
  std::optional<FigureContext> ctx;
  std::vector<SweepCandidate> candidates;
  const SweepCandidate* find(const std::string& name) const {
    auto it = std::find_if(candidates.begin(), candidates.end(), [&](const SweepCandidate& s) { return s.name == name; });
    return it == candidates.end() ? nullptr : &*it;
  }
};

Ranked ranked_of(const std::string& key, const std::vector<GivenInput>& inputs) {
  const qv::Model& m = sp::registered_model();
  const qv::Answer a = qv::solve(m, key, inputs);
  EXPECT_EQ(a.outcome, qv::Outcome::Solved) << key;
  Ranked r{make_figure_budget(m, key, std::nullopt, std::nullopt, std::nullopt), std::nullopt, {}};
  set_cached_base(r.budget, 2000);
  r.ctx = figure_context(m, key, a, inputs);
  if (r.ctx) r.candidates = candidate_probing(r.budget, *r.ctx, sweep_candidates(inputs, r.ctx->inputs, remaining_evaluations(r.budget)));
  return r;
}

// At an exact null of the pulse spectrum (f tau a whole number) the spectrum
// against the amplitude is the rounding residue of zero at every value: no
// figure draws it.
TEST(SweepFollow, NoFigureDrawsTheResidueOfAnExactZero) {
  const FigureClockHold hold;
  const auto inputs = texts({{"A", "2"}, {"tau", "1 ms"}, {"f", "13 kHz"}});
  Ranked r = ranked_of("rect_pulse_spectrum", inputs);
  ASSERT_TRUE(r.ctx.has_value());
  const SweepCandidate* amplitude = r.find("A");
  ASSERT_NE(amplitude, nullptr);
  EXPECT_GT(amplitude->probed_magnitude, 1e-6);
  EXPECT_FALSE(sweep_figure(r.budget, *r.ctx, *amplitude, 29).has_value());
  for (const auto& fig : figures_of("rect_pulse_spectrum", inputs)) EXPECT_NE(fig.title, "X(f) as pulse amplitude varies");
}


// The alias frequency against the frequency is made of straight pieces that
// fold at every half of the sampling rate. With several values on every
// piece, a round of checks places the check of a gap that holds a fold where
// the lines beside the gap meet, read from the values as they stand sorted
// before the round: the folds of the range are computed exactly, a top at
// half the sampling rate, a bottom at zero (all but those a grid value
// already stands within a few percent of a gap from). A check computed in
// the round joins the list unsorted until the round's end; lines read from
// such a list run through values that are not beside the gap, which the
// follow refuses as a program fault, and this sweep with it.
TEST(SweepFollow, EveryFoldOfARoundIsCheckedWhereThePiecesBesideItMeet) {
  const FigureClockHold hold;
  const struct {
    const char* f;
    const char* fs;
    double rate;  // the sampling rate in kilohertz, the unit the sweep's values are written in
  } cases[] = {{"21 kHz", "8 kHz", 8}, {"30 kHz", "11 kHz", 11}};
  for (const auto& c : cases) {
    const auto inputs = texts({{"f", c.f}, {"fs", c.fs}});
    Ranked r = ranked_of("alias_frequency", inputs);
    ASSERT_TRUE(r.ctx.has_value());
    const SweepCandidate* frequency = r.find("f");
    ASSERT_NE(frequency, nullptr);
    const SweepSamples s = sweep_samples(r.budget, *r.ctx, *frequency, 41);
    ASSERT_TRUE(s.followed) << c.f;
    ASSERT_FALSE(s.narrowed_from.has_value()) << c.f;
    std::vector<std::pair<double, double>> line;
    for (const auto& p : s.points)
      if (!p.ys.empty() && p.ys[0]) line.emplace_back(p.x, *p.ys[0]);
    ASSERT_GE(line.size(), 3u);
    // Each fold inside the range, at a whole number of half sampling rates:
    // a value stands on it, at half the sampling rate (the alias in hertz)
    // or at zero.
    std::size_t folds = 0, exact = 0;
    for (double k = 1; k * c.rate / 2 < line.back().first; ++k) {
      const double fold = k * c.rate / 2;
      if (fold <= line.front().first) continue;
      ++folds;
      const double top = static_cast<long>(k) % 2 == 1 ? 500 * c.rate : 0;
      const bool reached = std::any_of(line.begin(), line.end(), [&](const auto& p) {
        return std::fabs(p.first - fold) <= 1e-9 * fold && std::fabs(p.second - top) <= 1e-6 * c.rate;
      });
      exact += reached;
    }
    EXPECT_GE(folds, 5u) << c.f;
    EXPECT_GE(4 * exact, 3 * folds) << c.f << ": " << exact << " of " << folds << " folds computed exactly";
  }
}

// The figures of an answer as the desktop draws them: from the answer it
// computed and the work that took.
std::vector<qv::figures::FigureRecord> desktop_figures(const std::string& key, const std::vector<GivenInput>& inputs) {
  const qv::Model& m = sp::registered_model();
  const uint64_t before = qv::work_budget().count;
  qv::Answer answer = qv::solve(m, key, inputs);
  const uint64_t cost = qv::work_budget().count - before;
  return figures_for_answer(m, key, inputs, std::nullopt, std::nullopt, std::nullopt,
                            qv::figures::CachedAnswer{std::move(answer), cost});
}

// The range a sweep's caption says it draws ("runs from A to B"), and
// whether it says the sweep is narrowed.
struct Drawn {
  double from = 0, to = 0;
  bool narrowed = false, hedged = false;
  std::string caption;
};
std::optional<Drawn> drawn_range(const std::string& caption) {
  const std::size_t at = caption.find(" runs from ");
  if (at == std::string::npos) return std::nullopt;
  Drawn d;
  const std::string rest = caption.substr(at + 11);
  d.from = std::stod(rest);
  d.to = std::stod(rest.substr(rest.find(" to ") + 4));
  d.narrowed = caption.find("so the sweep is narrowed") != std::string::npos;
  d.hedged = caption.find("may swing further") != std::string::npos;
  d.caption = caption;
  return d;
}

// The range the sweep titled `title` among an answer's figures, as the
// desktop draws them, says it draws; none (a failure) where no such sweep
// stands or its caption names no range.
std::optional<Drawn> drawn_sweep(const std::string& key, const std::vector<GivenInput>& inputs,
                                 const std::string& title) {
  const auto figs = desktop_figures(key, inputs);
  const auto it = std::find_if(figs.begin(), figs.end(), [&](const auto& f) { return f.title == title; });
  if (it == figs.end()) {
    ADD_FAILURE() << "no figure titled " << title;
    return std::nullopt;
  }
  const std::optional<Drawn> d = drawn_range(it->caption);
  if (!d) ADD_FAILURE() << it->caption;
  return d;
}

// The sweep titled `title` among the answer's figures, where it is drawn
// whole: neither narrowed nor hedged.
std::optional<Drawn> drawn_whole(const std::string& key, const std::vector<GivenInput>& inputs,
                                 const std::string& title) {
  std::optional<Drawn> d = drawn_sweep(key, inputs, title);
  if (d) {
    EXPECT_FALSE(d->narrowed) << d->caption;
    EXPECT_FALSE(d->hedged) << d->caption;
  }
  return d;
}

// What a sweep's follow leaves of its allowance is spent on the range it
// draws: a window around the user's value that its follow drew for less
// than foreseen is widened by what the allowance has left (the spectrum of
// a pulse against frequency: some 1.3 kHz drawn of the whole, where the
// window alone draws under 1 kHz), and a follow whose rounds close its open
// gaps steadily goes on into the evaluations kept for narrowing and draws
// the whole range (the folds of an alias against the sampling rate, where
// the evaluations before narrowing alone would narrow it to a fifth). A
// sweep narrowed for want of evaluations draws as much around the user's
// value as they follow: a window's values stand only where the values
// computed before leave room, a window they cannot pay for gives way to
// its gaps nearest the user's value, and a stretch followed with
// evaluations to spare grows by them.
TEST(SweepFollow, WhatTheFollowLeavesIsSpentOnTheRangeDrawn) {
  const FigureClockHold hold;
  const struct {
    const char* what;
    std::string key;
    std::vector<GivenInput> inputs;
    std::string title;
    double least_width;  // in the unit of the caption's values
    bool whole;          // the whole range drawn, not narrowed
  } cases[] = {
      {"a range of some 25 turns drawn whole", "rect_pulse_spectrum",
       texts({{"A", "5"}, {"tau", "10 ms"}, {"f", "1.7 kHz"}}), "X(f) as frequency varies", 2.5, true},
      {"a follow into the evaluations kept", "alias_frequency", texts({{"f", "2.9 kHz"}, {"fs", "1 kHz"}}),
       "Apparent (principal alias) frequency as sampling rate varies", 1.4, true},
      // Pulse widths after a first sweep that took most of the evaluations,
      // each range swinging 33 to 40 times: what is left is spent around the
      // user's value, not on a window packed with values at once.
      {"a window's values beside those already there", "rect_pulse_spectrum",
       texts({{"A", "1"}, {"tau", "100 ms"}, {"f", "260 Hz"}}), "X(f) as pulse width varies", 30, false},
      {"the gaps nearest the value where a window cannot be paid for", "rect_pulse_spectrum",
       texts({{"A", "3"}, {"tau", "1 ms"}, {"f", "22.5 kHz"}}), "X(f) as pulse width varies", 0.5, false},
      {"what a narrowed stretch leaves spent beside it", "rect_pulse_spectrum",
       texts({{"A", "5"}, {"tau", "25 us"}, {"f", "1.08 MHz"}}), "X(f) as pulse width varies", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Drawn> d = drawn_sweep(c.key, c.inputs, c.title);
    if (!d) continue;
    EXPECT_FALSE(d->hedged) << d->caption;
    EXPECT_EQ(d->narrowed, !c.whole) << d->caption;
    EXPECT_GE(d->to - d->from, c.least_width) << d->caption;
  }
}

// Sweeps whose whole range the allowance follows are drawn whole, followed,
// with no word of a curve that swings too fast: a filter's order against
// its passband edge on both sides of the pole; the folds of an alias
// against the sampling rate, which cost more than the allowance leaves
// besides what it keeps for narrowing (a follow that goes on into those),
// and more than half the allowance as judged from the values (a trial); a
// moving average's response and a windowed lowpass's against the sampling
// rate, whose scale changes as the follow finds their nulls and peaks (the
// gaps a check proved on one scale judged again by that check on the
// next).
TEST(SweepFollow, SweepsTheAllowanceFollowsAreDrawnWhole) {
  const FigureClockHold hold;
  const struct {
    std::string key;
    std::vector<GivenInput> inputs;
    std::string title;
    double from, to;  // the whole range, in the unit of the caption's values
  } cases[] = {
      {"butterworth_order_analog", texts({{"fp", "500 Hz"}, {"fstop", "800 Hz"}, {"Rp", "3"}, {"As", "60"}}),
       "Minimum filter order as passband edge frequency varies", 125, 875},
      {"alias_frequency", texts({{"f", "28 kHz"}, {"fs", "8 kHz"}}),
       "Apparent (principal alias) frequency as sampling rate varies", 2, 14},
      {"alias_frequency", texts({{"f", "143.3 kHz"}, {"fs", "44.1 kHz"}}),
       "Apparent (principal alias) frequency as sampling rate varies", 11.03, 77.17},
      {"frequency_response", texts({{"b", ones(30)}, {"f", "2.86 kHz"}, {"fs", "11 kHz"}}),
       "|H| as sampling rate varies", 6.286, 19.25},
      {"frequency_response",
       texts({{"b", "-0.00045, 0.00562, -0.0153, 0.0128, 0.0328, -0.129, 0.234, 0.72, 0.234, -0.129, 0.0328, 0.0128, "
                    "-0.0153, 0.00562, -0.00045"},
              {"f", "2.49 kHz"},
              {"fs", "15.3 kHz"}}),
       "|H| as sampling rate varies", 5.464, 26.78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.title);
    const std::optional<Drawn> d = drawn_whole(c.key, c.inputs, c.title);
    if (!d) continue;
    EXPECT_NEAR(d->from, c.from, 1e-3 * (c.to - c.from)) << d->caption;
    EXPECT_NEAR(d->to, c.to, 1e-3 * (c.to - c.from)) << d->caption;
  }
}

// The most turns a sweep's chart can show across its width: a turn every 10
// of its 408 units.
constexpr int kMostTurnsShown = 40;

// How many times the curve of the candidate over `name` changes direction
// over [from, to], solved again at 4001 places spread evenly along the
// sweep's axis: what its sweep would have to show to be drawn whole.
int turns_over(const std::string& key, const std::vector<GivenInput>& inputs, const std::string& name, double from,
               double to) {
  const qv::Model& m = sp::registered_model();
  const Ranked r = ranked_of(key, inputs);
  const SweepCandidate* cand = r.find(name);
  EXPECT_NE(cand, nullptr) << key << " " << name;
  if (cand == nullptr) return -1;
  int turns = 0, way = 0;
  std::optional<double> last;
  constexpr int kPlaces = 4000;
  for (int i = 0; i <= kPlaces; ++i) {
    const double t = static_cast<double>(i) / kPlaces;
    const double x = cand->log ? from * std::pow(to / from, t) : from + (to - from) * t;
    const qv::Answer a = qv::solve(m, key, inputs_with_value(inputs, *cand, x));
    if (a.outcome != qv::Outcome::Solved) continue;
    const std::optional<double> y = output_number(answer_outputs(m, key, a), cand->plot_outputs[0]);
    if (!y || !std::isfinite(*y)) continue;
    if (last && *y != *last) {
      const int now = *y > *last ? 1 : -1;
      if (way != 0 && now != way) ++turns;
      way = now;
    }
    last = y;
  }
  return turns;
}

// A range whose curve turns no more often than a chart's width can show (40
// times, a turn every 10 units) is drawn whole, followed, within the
// request's evaluations: triangles of folds, the lobes of moving averages,
// a pulse spectrum of some thirty lobes as the main sweep and one against
// its width, two of some twenty-five lobes against their width after a
// main sweep of as many (their peaks rounded without a check beside every
// turn where another would move the line by two pixels or less),
// and filter orders on both sides of their pole (their risers
// placed, their run-offs taken to the top, and one climbing as a logarithm
// does towards half the sampling rate, where no halving takes it to the
// top), the second sweep of each as well.
TEST(SweepFollow, RangesOfAFewDozenTurnsAreDrawnWhole) {
  const FigureClockHold hold;
  const auto alias = texts({{"f", "168 kHz"}, {"fs", "48 kHz"}});
  const auto average16 = texts({{"b", ones(16)}, {"f", "12.2 kHz"}, {"fs", "48 kHz"}});
  const auto lowpass = texts({{"fp", "2 kHz"}, {"fstop", "2.6 kHz"}, {"fs", "8 kHz"}, {"Rp", "1"}, {"As", "60"}});
  const auto highpass =
      texts({{"fp", "14.4 kHz"}, {"fstop", "10.08 kHz"}, {"fs", "48 kHz"}, {"Rp", "1"}, {"As", "60"}});
  const struct {
    std::string key;
    std::vector<GivenInput> inputs;
    std::string title, name;  // the sweep, and the input it varies
    bool staircase;
  } cases[] = {
      {"alias_frequency", alias,
       "Apparent (principal alias) frequency as frequency of the sampled sinusoid varies", "f", false},
      {"alias_frequency", alias, "Apparent (principal alias) frequency as sampling rate varies", "fs", false},
      // A triangle of 17 folds after a first sweep of 38: each fold proved
      // by the check that found it where the straight pieces beside it meet.
      {"alias_frequency", texts({{"f", "540 kHz"}, {"fs", "96 kHz"}}),
       "Apparent (principal alias) frequency as frequency of the sampled sinusoid varies", "f", false},
      // Some 20 folds after a first sweep narrowed for its many: the
      // stretch its follow drew around the user's value grows by what that
      // left, to the whole range.
      {"alias_frequency", texts({{"f", "689.9 kHz"}, {"fs", "96 kHz"}}),
       "Apparent (principal alias) frequency as frequency of the sampled sinusoid varies", "f", false},
      {"frequency_response", average16, "|H| as frequency varies", "f", false},
      {"frequency_response", average16, "|H| as sampling rate varies", "fs", false},
      {"frequency_response", texts({{"b", ones(25)}, {"f", "11 kHz"}, {"fs", "22.1 kHz"}}),
       "|H| as sampling rate varies", "fs", false},
      {"rect_pulse_spectrum", texts({{"A", "-3"}, {"tau", "10 ms"}, {"f", "760 Hz"}}),
       "X(f) as pulse width varies", "tau", false},
      {"rect_pulse_spectrum", texts({{"A", "5"}, {"tau", "1 ms"}, {"f", "20 kHz"}}), "X(f) as frequency varies", "f",
       false},
      {"rect_pulse_spectrum", texts({{"A", "5"}, {"tau", "10 ms"}, {"f", "1.7 kHz"}}), "X(f) as pulse width varies",
       "tau", false},
      {"rect_pulse_spectrum", texts({{"A", "5"}, {"tau", "1 ms"}, {"f", "19 kHz"}}), "X(f) as pulse width varies",
       "tau", false},
      {"butterworth_order_digital", lowpass, "Minimum filter order as passband edge frequency varies", "fp", true},
      {"butterworth_order_digital", lowpass, "Minimum filter order as stopband edge frequency varies", "fstop", true},
      {"butterworth_order_digital", highpass, "Minimum filter order as passband edge frequency varies", "fp", true},
      {"butterworth_order_digital", highpass, "Minimum filter order as stopband edge frequency varies", "fstop", true},
      {"butterworth_order_digital",
       texts({{"fp", "3.2 kHz"}, {"fstop", "2.24 kHz"}, {"fs", "8 kHz"}, {"Rp", "1"}, {"As", "60"}}),
       "Minimum filter order as stopband edge frequency varies", "fstop", true},
      {"butterworth_order_digital",
       texts({{"fp", "3.3 kHz"}, {"fstop", "4.3 kHz"}, {"fs", "11.025 kHz"}, {"Rp", "1"}, {"As", "60"}}),
       "Minimum filter order as stopband edge frequency varies", "fstop", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.title);
    const std::optional<Drawn> d = drawn_whole(c.key, c.inputs, c.title);
    if (!d) continue;
    if (!c.staircase) {
      EXPECT_LE(turns_over(c.key, c.inputs, c.name, d->from, d->to), kMostTurnsShown);
    }
  }
}

// A range whose curve turns more often than the chart's width can show is
// narrowed around the user's value, and its caption says so only where it
// does: the curve solved again over the whole range the caption names turns
// more than 40 times. A later sweep the evaluations left cannot follow whole
// says that instead, and never speaks of turns its curve does not make.
TEST(SweepFollow, ANarrowedSweepSaysWhyInWordsThatAreTrue) {
  const FigureClockHold hold;
  const struct {
    std::string key;
    std::vector<GivenInput> inputs;
    std::string title, name;
    bool many_turns;  // more than 40 over the whole range
  } cases[] = {
      {"rect_pulse_spectrum", texts({{"A", "3"}, {"tau", "5 ms"}, {"f", "35.4 kHz"}}), "X(f) as frequency varies", "f",
       true},
      {"rect_pulse_spectrum", texts({{"A", "3"}, {"tau", "5 ms"}, {"f", "35.4 kHz"}}),
       "X(f) as pulse width varies", "tau", true},
      {"rect_pulse_spectrum", texts({{"A", "2"}, {"tau", "0.1 s"}, {"f", "100 kHz"}}), "X(f) as frequency varies", "f",
       true},
      {"rect_pulse_spectrum", texts({{"A", "5"}, {"tau", "1 ms"}, {"f", "20 kHz"}}),
       "X(f) as pulse width varies", "tau", false},
      {"rect_pulse_spectrum", texts({{"A", "1"}, {"tau", "100 ms"}, {"f", "260 Hz"}}),
       "X(f) as pulse width varies", "tau", false},
  };
  constexpr std::string_view kTurnsText = "the curve turns more often than this chart's width can show";
  constexpr std::string_view kEvaluationsText =
      "the curve swings faster than the evaluations left for this figure can follow";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.title);
    const auto figs = desktop_figures(c.key, c.inputs);
    const auto it = std::find_if(figs.begin(), figs.end(), [&](const auto& f) { return f.title == c.title; });
    ASSERT_NE(it, figs.end());
    const std::string& caption = it->caption;
    const std::size_t at = caption.find("Over the whole range, ");
    ASSERT_NE(at, std::string::npos) << caption;
    const std::string rest = caption.substr(at + 22);
    const double from = std::stod(rest), to = std::stod(rest.substr(rest.find(" to ") + 4));
    // The range in the candidate's own unit: the caption's values are in
    // the unit its sweep names, the candidate's own too.
    const int turns = turns_over(c.key, c.inputs, c.name, from, to);
    EXPECT_EQ(turns > kMostTurnsShown, c.many_turns) << turns << " turns: " << caption;
    EXPECT_EQ(caption.find(kTurnsText) != std::string::npos, turns > kMostTurnsShown) << turns << " turns: " << caption;
    EXPECT_EQ(caption.find(kEvaluationsText) != std::string::npos, turns <= kMostTurnsShown) << caption;
  }
}

}  // namespace
}  // namespace sweep_follow_test
