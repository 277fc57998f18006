// Sweeps, bars over choices, complex-plane roots and series figures drawn
// from the embedded model: each gives a well-formed SVG document.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "signal_processing/registration/registered_model.h"

namespace varied_figures_test {
namespace {

using namespace qv::figures;

// Elements nest properly, attributes are quoted, and no coordinate is a NaN
// or an infinity.
::testing::AssertionResult well_formed_svg(const std::string& svg) {
  // Names of the elements still open, innermost last. A closing tag has to match the back of this
  // stack, and it must be empty once the text is used up.
  std::vector<std::string> open;
  std::size_t i = 0;
  while ((i = svg.find('<', i)) != std::string::npos) {
    const std::size_t end = svg.find('>', i);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "unclosed tag at " << i;
    std::string tag = svg.substr(i + 1, end - i - 1);
    // Moved past the tag before the branches below, since several of them continue, and the loop
    // would otherwise find the same '<' again for ever.
    i = end + 1;
    if (tag.empty()) return ::testing::AssertionFailure() << "empty tag";
    // A prolog such as <?xml ...?> or a <!...> declaration has no closing tag, so it must not
    // reach the stack.
    if (tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      // The name must match exactly: with g inside svg open, </g> pops g, while </svg> at that
      // point is reported as a mismatch. The test for an empty stack comes first because back() on
      // an empty vector is undefined.
      if (open.empty() || open.back() != tag.substr(1)) {
        return ::testing::AssertionFailure() << "mismatched </" << tag.substr(1) << ">";
      }
      open.pop_back();
      continue;
    }
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0) {
      return ::testing::AssertionFailure() << "unbalanced quotes in <" << tag << ">";
    }
    // The first three patterns catch an attribute whose whole value is not finite. The last two
    // catch a coordinate in front of a comma inside a longer list, and "inf," also matches
    // "-inf,".
    for (const char* bad : {"=\"NaN\"", "=\"inf\"", "=\"-inf\"", "NaN,", "inf,"}) {
      if (tag.find(bad) != std::string::npos) return ::testing::AssertionFailure() << "non-finite in <" << tag << ">";
    }
    const bool self_closing = tag.back() == '/';
    // The name stops at the first space or slash, so <g class="a"> gives g and <path/> gives path.
    // Without a space or slash find_first_of returns npos and substr takes the whole tag.
    const std::string name = tag.substr(0, tag.find_first_of(" /"));
    if (!self_closing) open.push_back(name);
  }
  if (!open.empty()) return ::testing::AssertionFailure() << "unclosed <" << open.back() << ">";
  // Empty text holds no tags and passes every check above, so this is where it fails. That matters
  // because wrap returns an empty string when no record was pushed.
  if (svg.rfind("<svg", 0) != 0 && svg.find("<svg") == std::string::npos) {
    return ::testing::AssertionFailure() << "no svg element";
  }
  return ::testing::AssertionSuccess();
}

// The figure clock is held while a setup lives: these tests look at whole
// figures, which a busy machine could otherwise cut short.
struct Setup {
  // Declared first so that it is built before the other members and destroyed after them. In start
  // the clock is therefore already held when the budget is made.
  FigureClockHold hold;
  std::vector<qv::GivenInput> given;
  FigureBudget budget;
  // Stays empty when the model gives no answer or no context can be built, so each test asserts it
  // before reading through it.
  std::optional<FigureContext> ctx;
};

// Follows the steps from inputs to a drawable context: keep the inputs, make a budget for the key,
// solve, then build the context from the answer. The pointer returned is not null even on failure;
// an empty ctx is the sign of that. Solving and drawing share the one budget in the setup.
std::unique_ptr<Setup> start(const std::string& key, std::vector<qv::GivenInput> given) {
  const qv::Model& m = sp::registered_model();
  auto s = std::make_unique<Setup>();
  // Moved in before solving, because the calls below read the inputs from the setup and the
  // parameter is empty of use after the move.
  s->given = std::move(given);
  s->budget = make_figure_budget(m, key, std::nullopt, std::nullopt, std::nullopt);
  const auto answer = solve_for_figures(s->budget, s->given);
  if (answer) s->ctx = figure_context(m, key, *answer, s->given);
  return s;
}

qv::GivenInput text(std::string name, std::string value) {
  return {std::move(name), qv::InputValue::text(std::move(value))};
}

// Turns a draft into a full record, since a draft has a body but the svg text is read from the
// record. The result is empty if push_figure adds nothing.
std::string wrap(const FigureDraft& d) {
  std::vector<FigureRecord> list;
  push_figure("", "test", list, d);
  return list.empty() ? std::string() : list[0].svg;
}

TEST(VariedFigures, SweepOfAliasFrequencyOverSamplingRate) {
  auto s = start("alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")});
  ASSERT_TRUE(s->ctx);
  auto cands = sweep_candidates(s->given, s->ctx->inputs, remaining_evaluations(s->budget));
  std::vector<SweepCandidate> fs;
  // Other inputs may be offered as candidates too, so the list is cut down to fs. The probing
  // below then sees that one input, and ranked[0] can only be about it.
  for (auto& c : cands) {
    if (c.name == "fs") fs.push_back(c);
  }
  ASSERT_EQ(fs.size(), 1u);
  // The value stays in the unit the user typed: "10 kHz" gives 10 with unit kHz, not 10000.
  EXPECT_EQ(fs[0].value, 10);
  EXPECT_EQ(fs[0].typed_unit, "kHz");
  const auto ranked = candidate_probing(s->budget, *s->ctx, fs);
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_FALSE(ranked[0].plot_outputs.empty());
  const auto d = sweep_figure(s->budget, *s->ctx, ranked[0], 21);
  ASSERT_TRUE(d);
  EXPECT_NE(d->title.find(" varies"), std::string::npos) << d->title;
  EXPECT_NE(d->caption.find("as fs runs from"), std::string::npos) << d->caption;
  EXPECT_NE(d->body.find("<path class=\"qvp-c\""), std::string::npos);
  EXPECT_NE(d->body.find("qvp-m"), std::string::npos);  // the user's point
  EXPECT_TRUE(well_formed_svg(wrap(*d)));
}

TEST(VariedFigures, BarsOverWindowChoices) {
  auto s = start("window_coefficients", {qv::GivenInput{"N", qv::InputValue::integer(4)}, text("window", "hann")});
  ASSERT_TRUE(s->ctx);
  const auto d = bars_over_choices(s->budget, *s->ctx);
  ASSERT_TRUE(d);
  EXPECT_NE(d->title.find(" for each choice of "), std::string::npos) << d->title;
  EXPECT_NE(d->caption.find("hann: "), std::string::npos) << d->caption;
  // The closing quote is part of the search text. Without it "qvp-b" would also be found inside
  // "qvp-b4", and this check could pass with no bar marked as the user's choice.
  EXPECT_NE(d->body.find("class=\"qvp-b\""), std::string::npos);   // the user's choice
  EXPECT_NE(d->body.find("class=\"qvp-b4\""), std::string::npos);  // the others
  EXPECT_TRUE(well_formed_svg(wrap(*d)));
}

TEST(VariedFigures, RootsOfPolesZerosExample) {
  // Read as coefficients in falling powers, a gives z - 0.9 with its root at 0.9, and b gives z -
  // 1 with its root at 1. The outputs named p1 and z1 further down carry the same two values.
  auto s = start("poles_zeros", {text("a", "1, -0.9"), text("b", "1, -1")});
  ASSERT_TRUE(s->ctx);
  // The example answers its roots as lists, not as single complex outputs:
  // the roots figure names only complex outputs, so it draws nothing here,
  // and the plane-points figure shows the lists instead.
  bool named_complex = false;
  // Looks for an output that is an object with both re and im. The expectation below is tied to
  // this result, so a figure must appear exactly when such an output exists.
  for (const auto& o : s->ctx->outputs) {
    named_complex = named_complex || (o.value.is_object() && o.value.find("re") && o.value.find("im"));
  }
  const auto alone = root_locus_figure(s->budget, *s->ctx, nullptr);
  EXPECT_EQ(alone.has_value(), named_complex);
  if (alone) {
    EXPECT_TRUE(well_formed_svg(wrap(*alone)));
  }
  if (auto plane = plane_points_figure(*s->ctx)) {
    EXPECT_TRUE(well_formed_svg(wrap(*plane)));
  }

  // The same roots handed over as named complex outputs, with the pole
  // radius: markers, the unit circle and a trace over the first input.
  FigureContext ctx = *s->ctx;
  // Both parts are passed as number text. With an imaginary part of 0 the caption checked below
  // shows the bare real number, as in p1 = 0.9.
  auto complex_json = [](const char* re, const char* im) {
    return qv::Json::object({{"re", qv::Json::number(re)}, {"im", qv::Json::number(im)}});
  };
  ctx.outputs.push_back(OutputEntry{"p1", "", "pole", complex_json("0.9", "0")});
  ctx.outputs.push_back(OutputEntry{"z1", "", "zero", complex_json("1", "0")});
  auto cands = sweep_candidates(s->given, ctx.inputs, remaining_evaluations(s->budget));
  // The pointer leads into cands, so that vector has to outlive the call. With no candidate a null
  // pointer is passed, as in the call above.
  const auto d = root_locus_figure(s->budget, ctx, cands.empty() ? nullptr : &cands[0]);
  ASSERT_TRUE(d);
  // rfind with position 0 can match only at the start, so this requires the caption to begin with
  // the sentence, with the outputs in the order they were pushed.
  EXPECT_EQ(d->caption.rfind("Your inputs give p1 = 0.9, z1 = 1.", 0), 0u) << d->caption;
  EXPECT_NE(d->caption.find(" Dashed: the unit circle."), std::string::npos) << d->caption;
  EXPECT_NE(d->body.find("stroke-dasharray=\"5 4\""), std::string::npos);
  EXPECT_TRUE(well_formed_svg(wrap(*d)));
}

TEST(VariedFigures, SeriesOfDftSpectrum) {
  auto s = start("dft_spectrum", {text("x", "1, 2, 3, 4")});
  ASSERT_TRUE(s->ctx);
  const auto d = series_figure(*s->ctx);
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->title.empty());
  EXPECT_FALSE(d->caption.empty());
  EXPECT_TRUE(well_formed_svg(wrap(*d)));
}

TEST(VariedFigures, WholeRequestGivesWellFormedFigures) {
  struct Case {
    std::string key;
    std::vector<qv::GivenInput> given;
  };
  std::vector<Case> cases;
  cases.push_back({"alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}});
  cases.push_back({"window_coefficients", {qv::GivenInput{"N", qv::InputValue::integer(8)}, text("window", "hamming")}});
  // In falling powers these are z^2 + 0.81, with roots at plus and minus 0.9i, and z^2 - 1, with
  // roots at plus and minus 1. This case therefore covers roots off the real axis.
  cases.push_back({"poles_zeros", {text("a", "1, 0, 0.81"), text("b", "1, 0, -1")}});
  // Two full cycles of a cosine over eight samples, so the spectrum is zero except for bins 2 and
  // 6.
  cases.push_back({"dft_spectrum", {text("x", "1, 0, -1, 0, 1, 0, -1, 0")}});
  const qv::Model& m = sp::registered_model();
  for (const auto& c : cases) {
    // A fresh setup for each case, so evaluations spent on one model key do not reduce what the
    // next one may use.
    auto s = start(c.key, c.given);
    ASSERT_TRUE(s->ctx) << c.key;
    std::vector<FigureDraft> drafts;
    // Each kind may decline by returning nothing, as not every answer suits every figure. The case
    // needs at least one draft in the end, and each draft that does appear must be well formed.
    if (auto d = series_figure(*s->ctx)) drafts.push_back(*d);
    if (auto d = side_by_side_figure(*s->ctx, 1)) drafts.push_back(*d);
    if (auto d = root_locus_figure(s->budget, *s->ctx, nullptr)) drafts.push_back(*d);
    if (auto d = bars_over_choices(s->budget, *s->ctx)) drafts.push_back(*d);
    auto cands = candidate_probing(s->budget, *s->ctx,
                                   sweep_candidates(s->given, s->ctx->inputs, remaining_evaluations(s->budget)));
    // Probing may leave no candidate, and cands[0] would then be out of range.
    if (!cands.empty()) {
      if (auto d = sweep_figure(s->budget, *s->ctx, cands[0], 15)) drafts.push_back(*d);
    }
    EXPECT_FALSE(drafts.empty()) << c.key;
    for (const auto& d : drafts) EXPECT_TRUE(well_formed_svg(wrap(d))) << c.key << ": " << d.title;
    (void)m;
  }
}

TEST(VariedFigures, BuilderFiguresAreWellFormed) {
  struct Case {
    std::string key;
    std::vector<qv::GivenInput> given;
    // The key with its underscores turned into hyphens, as in alias_frequency and alias-frequency.
    // It needs to appear somewhere in the slug, not to be all of it.
    std::string slug_part;
  };
  std::vector<Case> cases;
  cases.push_back({"alias_frequency", {text("f", "7 kHz"), text("fs", "10 kHz")}, "alias-frequency"});
  cases.push_back({"window_coefficients", {qv::GivenInput{"N", qv::InputValue::integer(4)}, text("window", "hann")},
                   "window-coefficients"});
  cases.push_back({"poles_zeros", {text("a", "1, -0.9"), text("b", "1, -1")}, "poles-zeros"});
  cases.push_back({"dft_spectrum", {text("x", "1, 2, 3, 4")}, "dft-spectrum"});
  // The figure clock held: a busy machine cuts no figure short.
  const FigureClockHold hold;
  for (const auto& c : cases) {
    // Goes through the builder from key and inputs to finished records, so neither start nor wrap
    // is used and f.svg is checked as it stands.
    const auto figs = figures_for_answer(sp::registered_model(), c.key, c.given, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt);
    EXPECT_FALSE(figs.empty()) << c.key;
    EXPECT_LE(figs.size(), 4u);
    for (const auto& f : figs) {
      EXPECT_NE(f.slug.find(c.slug_part), std::string::npos) << f.slug;
      EXPECT_TRUE(well_formed_svg(f.svg)) << c.key << ": " << f.title;
    }
  }
}

}  // namespace
}  // namespace varied_figures_test
