// Layout of formula trees: boxes, text runs, rows, spaces, fractions, roots,
// scripts, big operators, accents, delimiters and matrices, measured with the
// program's fonts on a window-less GUI context.
#include <cmath>

#include "math_fixture.h"

namespace math_layout_test {
namespace {

using desktop::FormulaLayout;
using desktop::PolylineShape;
using desktop::RectShape;
using desktop_test::MathGuiTest;
using desktop_test::parse_tree;

constexpr float kEps = 1e-3f;

class MathLayout : public MathGuiTest {};

TEST_F(MathLayout, TextRunHeightAndDepthByCharacterClass) {
  struct Case {
    const char* tree;
    float height, depth;
    bool single_italic;
  };
  const Case cases[] = {
      {R"j(["i","x"])j", 10.8f, 0.4f, true},   {R"j(["i","fc"])j", 14.8f, 0.4f, false},
      {R"j(["r","y"])j", 10.8f, 4.4f, false},  {R"j(["n","10"])j", 14.8f, 0.4f, false},
      {R"j(["i","Ω"])j", 14.8f, 0.4f, true},   {R"j(["i","ρ"])j", 10.8f, 4.4f, true},
      {R"j(["r",""])j", 10.8f, 0.4f, false},   {R"j(["k","∫"])j", 14.8f, 4.4f, false},
      {R"j(["o","+"])j", 10.8f, 0.4f, false},
  };
  for (const Case& c : cases) {
    FormulaLayout l = lay(c.tree, 20.0f);
    EXPECT_NEAR(l.height, c.height, kEps) << c.tree;
    EXPECT_NEAR(l.depth, c.depth, kEps) << c.tree;
    EXPECT_EQ(l.single_italic, c.single_italic) << c.tree;
    ASSERT_EQ(texts(l).size(), 1u) << c.tree;
  }
}

TEST_F(MathLayout, TextRunSitsOnTheBaselineAndMeasuresWithTheFont) {
  FormulaLayout x = lay(R"j(["i","x"])j", 20.0f);
  const auto t = texts(x)[0];
  ASSERT_NE(t.font, nullptr);
  EXPECT_NEAR(t.draw_size, 20.0f * desktop::kDrawSizePerEm, kEps);
  // The run's top lies one ascent above the baseline (about 0.93 em).
  EXPECT_NEAR(-t.pos.y, 0.93f * 20.0f, 0.6f);
  EXPECT_NEAR(x.width, t.font->CalcTextSizeA(t.draw_size, FLT_MAX, 0.0f, "x").x, kEps);
  EXPECT_GT(x.width, 5.0f);
  // Widths scale with the size across baked sizes.
  EXPECT_NEAR(lay(R"j(["n","1234567890"])j", 10.5f).width * 2.0f, lay(R"j(["n","1234567890"])j", 21.0f).width, 0.01f);
  // No glyph: the top sits 0.93 em up.
  EXPECT_NEAR(texts(lay(R"j(["r",""])j", 20.0f))[0].pos.y, -0.93f * 20.0f, kEps);
}

TEST_F(MathLayout, ProseIsTheProportionalFaceAtReducedSize) {
  FormulaLayout l = lay(R"j(["t","far field ("])j", 20.0f);
  const auto t = texts(l)[0];
  EXPECT_NEAR(t.draw_size, 18.8f * desktop::kDrawSizePerEm, kEps);
  EXPECT_NEAR(l.height, 13.912f, kEps);
  EXPECT_NEAR(l.depth, 4.136f, kEps);
  EXPECT_NEAR(l.width, run("far field (", "prose", 18.8f).width, kEps);
  // The serif math face is another font.
  EXPECT_NE(texts(run("far field (", "math", 18.8f))[0].font, t.font);
}

TEST_F(MathLayout, SpacesAndEmptyBoxes) {
  EXPECT_NEAR(lay(R"j(["s",1.0])j", 21.0f).width, 21.0f, kEps);
  EXPECT_NEAR(lay(R"j(["s",-0.5])j", 20.0f).width, -10.0f, kEps);
  for (const char* tree : {R"j(["s","x"])j", R"j(["s",1e400])j", R"j(["s"])j", R"j(["zz",1])j", "5", "[]",
                           R"j(["g",[]])j", R"j(["g",5])j"}) {
    FormulaLayout l = lay(tree, 21.0f);
    EXPECT_EQ(l.width, 0.0f) << tree;
    EXPECT_EQ(l.height, 0.0f) << tree;
    EXPECT_EQ(l.depth, 0.0f) << tree;
    EXPECT_TRUE(l.shapes.empty()) << tree;
  }
  // A huge finite em overflows single precision: the width is not finite
  // and the self-test's check catches it.
  EXPECT_TRUE(std::isinf(lay(R"j(["s",1e300])j", 21.0f).width));
}

TEST_F(MathLayout, RowOperatorGaps) {
  const float s = 20.0f;
  const float w1 = run("1", "math", s).width, w2 = run("2", "math", s).width;
  const float wx = run("x", "math-it", s).width, wy = run("y", "math-it", s).width;
  struct Case {
    const char* tree;
    float width;
  };
  const Case cases[] = {
      // a binary operator gets 0.22 s each side, none in prefix position
      {R"j(["g",[["n","2"],["i","x"],["o","+"],["i","y"]]])j", w2 + wx + 0.44f * s + run("+", "math", s).width + wy},
      {R"j(["g",[["o","−"],["n","1"]]])j", run("−", "math", s).width + w1},
      {R"j(["g",[["n","1"],["o","("],["o","−"],["n","1"]]])j",
       w1 + 0.56f * s + run("(", "math", s).width + run("−", "math", s).width + w1},
      // relations, the ASCII hyphen and words get 0.28 s everywhere
      {R"j(["g",[["n","1"],["o","-"],["n","1"]]])j", w1 + 0.56f * s + run("-", "math", s).width + w1},
      {R"j(["g",[["o","="],["n","1"]]])j", 0.56f * s + run("=", "math", s).width + w1},
      {R"j(["g",[["n","1"],["o","mod"],["n","2"]]])j", w1 + 0.56f * s + run("mod", "math", s).width + w2},
      // non-nodes take no space and leave the marker alone
      {R"j(["g",[5,["n","1"]]])j", w1},
      {R"j(["g",[["o","−"],null,["n","1"]]])j", run("−", "math", s).width + w1},
      // punctuation is followed by 0.17 s
      {R"j(["g",[["n","1"],["p",","],["n","2"]]])j", w1 + run(",", "math", s).width + 0.17f * s + w2},
      // words are set off from identifiers, numbers and closing brackets
      {R"j(["g",[["r","log"],["i","x"]]])j", run("log", "math", s).width + 0.2f * s + wx},
      {R"j(["g",[["i","x"],["r","dB"]]])j", wx + 0.2f * s + run("dB", "math", s).width},
      {R"j(["g",[["r",")"],["r","cos"]]])j", run(")", "math", s).width + 0.2f * s + run("cos", "math", s).width},
      {R"j(["g",[["r","(" ],["r","cos"]]])j", run("(", "math", s).width + run("cos", "math", s).width},
      {R"j(["g",[["r","cos"],5]])j", run("cos", "math", s).width},
      {R"j(["g",[["r","x1"],["i","x"]]])j", run("x1", "math", s).width + wx},
  };
  for (const Case& c : cases) EXPECT_NEAR(lay(c.tree, s).width, c.width, kEps) << c.tree;
}

TEST_F(MathLayout, RowGapsShrinkOnlyInScriptSizes) {
  const char* tree = R"j(["g",[["n","1"],["o","="],["n","1"]]])j";
  auto row_width = [&](float size, float base, bool display) {
    return desktop::layout_formula(ctx(), parse_tree(tree), desktop::FormulaStyle{size, base, display}).width;
  };
  const float glyphs14 = 2.0f * run("1", "math", 14.2f).width + run("=", "math", 14.2f).width;
  EXPECT_NEAR(row_width(14.2f, 20.0f, false), glyphs14 + 2.0f * 0.6f * 0.28f * 14.2f, kEps);
  EXPECT_NEAR(row_width(14.2f, 20.0f, true), glyphs14 + 2.0f * 0.28f * 14.2f, kEps);
  const float glyphs15 = 2.0f * run("1", "math", 15.5f).width + run("=", "math", 15.5f).width;
  EXPECT_NEAR(row_width(15.5f, 15.5f, false), glyphs15 + 2.0f * 0.28f * 15.5f, kEps);
  // Word and punctuation spaces are not reduced.
  const char* punct = R"j(["g",[["n","1"],["p",","],["n","1"]]])j";
  const float p = desktop::layout_formula(ctx(), parse_tree(punct), desktop::FormulaStyle{14.2f, 20.0f, false}).width;
  EXPECT_NEAR(p, 2.0f * run("1", "math", 14.2f).width + run(",", "math", 14.2f).width + 0.17f * 14.2f, kEps);
}

TEST_F(MathLayout, FractionPlacesPartsAroundTheAxis) {
  const float s = 20.0f;
  FormulaLayout with = lay(R"j(["f",["n","1"],["n","2"]])j", s);
  FormulaLayout without = lay(R"j(["f",["n","1"],["n","2"],0])j", s);
  const float wmax = std::max(run("1", "math", s).width, run("2", "math", s).width);
  EXPECT_NEAR(with.width, 0.24f * s + wmax, kEps);
  auto rules = shapes_of<RectShape>(with);
  ASSERT_EQ(rules.size(), 1u);
  const float r = 0.5f * 1.1f;  // 0.5 max(0.055 s, 1)
  EXPECT_NEAR(rules[0].min.x, 0.06f * s, kEps);
  EXPECT_NEAR(rules[0].min.y, -0.3f * s - r, kEps);
  EXPECT_NEAR(rules[0].max.x, with.width - 0.06f * s, kEps);
  EXPECT_NEAR(rules[0].max.y, -0.3f * s + r, kEps);
  // Numerator bottom 0.16 s above the rule with display: the "1" (depth
  // 0.02 s) has its baseline at -(m + r + q + depth).
  const float a1 = -texts(run("1", "math", s))[0].pos.y;
  EXPECT_NEAR(texts(with)[0].pos.y, -(0.3f * s + r + 0.16f * s + 0.02f * s) - a1, kEps);
  EXPECT_NEAR(texts(with)[1].pos.y, -0.3f * s + r + 0.16f * s + 0.74f * s - a1, kEps);
  EXPECT_NEAR(with.height, 0.3f * s + r + 0.16f * s + 0.02f * s + 0.74f * s, kEps);
  // The flag 0 only drops the rule; a text or 0.0 or false keeps it.
  EXPECT_TRUE(shapes_of<RectShape>(without).empty());
  EXPECT_EQ(texts(without)[0].pos.y, texts(with)[0].pos.y);
  EXPECT_EQ(texts(without)[1].pos.x, texts(with)[1].pos.x);
  EXPECT_EQ(without.width, with.width);
  for (const char* keep : {R"j(["f",["n","1"],["n","2"],"0"])j", R"j(["f",["n","1"],["n","2"],0.0])j",
                           R"j(["f",["n","1"],["n","2"],false])j"})
    EXPECT_EQ(shapes_of<RectShape>(lay(keep, s)).size(), 1u) << keep;
  // In text style the parts shrink to the script size and the gap to 0.1 s.
  FormulaLayout text = lay(R"j(["f",["n","1"],["n","2"]])j", s, false);
  EXPECT_NEAR(texts(text)[0].draw_size, 14.2f * desktop::kDrawSizePerEm, kEps);
  EXPECT_NEAR(text.height, 0.3f * s + r + 0.1f * s + 0.02f * 14.2f + 0.74f * 14.2f, kEps);
}

// Where each part of a structure lands, across and down: a part's first
// run sits where the part laid out alone puts it, moved by the part's
// offset in the structure.
class MathPlacement : public MathLayout {
 protected:
  // The offset of a part's first run inside the structure's layout, where
  // the part's own first run is `first` of the structure's runs.
  ImVec2 offset_of(const FormulaLayout& structure, size_t first, const FormulaLayout& part) const {
    const auto all = texts(structure);
    const auto own = texts(part);
    EXPECT_LT(first, all.size());
    EXPECT_FALSE(own.empty());
    if (first >= all.size() || own.empty()) return ImVec2(NAN, NAN);
    EXPECT_EQ(all[first].text, own[0].text);
    return ImVec2(all[first].pos.x - own[0].pos.x, all[first].pos.y - own[0].pos.y);
  }
};

TEST_F(MathPlacement, FractionPartsAreEachCentredOnTheFractionsWidth) {
  const float s = 20.0f;
  const std::string wide = R"j(["g",[["n","4"],["i","π"],["i","d"],["i","f"]]])j";
  const std::string narrow = R"j(["i","c"])j";
  struct Case {
    std::string numerator, denominator;
    bool display;
  };
  const Case cases[] = {
      {wide, narrow, true},   // the free-space loss: 4πdf over c
      {narrow, wide, true},   // the wide part below
      {wide, narrow, false},  // parts at the script size
      {R"j(["n","1"])j", R"j(["g",[["n","1"],["o","+"],["i","x"]]])j", true},
  };
  for (const Case& c : cases) {
    const std::string tree = R"j(["f",)j" + c.numerator + "," + c.denominator + "]";
    SCOPED_TRACE(tree);
    const float part_size = c.display ? s : 14.2f;
    const FormulaLayout f = lay(tree, s, c.display);
    const FormulaLayout n = lay(c.numerator, part_size, false);
    const FormulaLayout d = lay(c.denominator, part_size, false);
    const size_t n_runs = texts(n).size();
    EXPECT_NEAR(f.width, 0.24f * s + std::max(n.width, d.width), kEps);
    const ImVec2 no = offset_of(f, 0, n), dof = offset_of(f, n_runs, d);
    // Across: each part's middle is the fraction's middle.
    EXPECT_NEAR(no.x + n.width / 2.0f, f.width / 2.0f, kEps);
    EXPECT_NEAR(dof.x + d.width / 2.0f, f.width / 2.0f, kEps);
    // Down: the numerator above the rule, the denominator below it.
    const auto rule = shapes_of<RectShape>(f);
    ASSERT_EQ(rule.size(), 1u);
    EXPECT_LT(no.y + n.depth, rule[0].min.y);
    EXPECT_GT(dof.y - d.height, rule[0].max.y);
    EXPECT_NEAR(rule[0].min.x, 0.06f * s, kEps);
    EXPECT_NEAR(rule[0].max.x, f.width - 0.06f * s, kEps);
  }
}

TEST_F(MathPlacement, RadicandFollowsTheRadicalSign) {
  const float s = 20.0f;
  const float e = 0.62f * s;
  const char* radicands[] = {R"j(["i","x"])j", R"j(["g",[["i","x"],["o","+"],["n","1"]]])j",
                             R"j(["f",["i","T"],["i","μ"]])j"};
  for (const char* radicand : radicands) {
    for (const char* index : {"", R"j(["n","3"])j", R"j(["n","123"])j"}) {
      const std::string tree =
          std::string(R"j(["q",)j") + radicand + (*index != '\0' ? std::string(",") + index : std::string()) + "]";
      SCOPED_TRACE(tree);
      const FormulaLayout q = lay(tree, s);
      const FormulaLayout b = lay(radicand, s);
      const auto sign = shapes_of<PolylineShape>(q);
      ASSERT_FALSE(sign.empty());
      const auto& pts = sign.back().points;
      ASSERT_EQ(pts.size(), 5u);
      const float j = pts[0].x;  // the index pushes the sign right
      const ImVec2 at = offset_of(q, *index != '\0' ? 1 : 0, b);
      // Across: just after the sign's top corner, under its bar, which
      // reaches 0.1 s past the radicand.
      EXPECT_NEAR(at.x, j + e + 0.05f * s, kEps);
      EXPECT_NEAR(pts[3].x, j + e, kEps);
      EXPECT_NEAR(pts[4].x, at.x + b.width + 0.05f * s, kEps);
      EXPECT_NEAR(q.width, j + e + b.width + 0.16f * s, kEps);
      // Down: on the baseline, below the bar.
      EXPECT_NEAR(at.y, 0.0f, kEps);
      EXPECT_GT(-b.height, pts[4].y);
      if (*index != '\0') {
        const FormulaLayout i = lay(index, std::max(0.71f * 14.2f, 10.0f), false);
        EXPECT_NEAR(offset_of(q, 0, i).x, 0.0f, kEps);
        EXPECT_NEAR(j, std::max(i.width - 0.35f * e, 0.0f), kEps);
      }
    }
  }
}

TEST_F(MathPlacement, ScriptsFollowTheBase) {
  const float s = 20.0f;
  struct Case {
    std::string base;
    float gap;  // between the base and the superscript
  };
  const Case cases[] = {
      {R"j(["i","x"])j", 0.06f * s},
      {R"j(["n","10"])j", 0.02f * s},
      {R"j(["d","(",")",["f",["g",[["n","4"],["i","π"],["i","d"],["i","f"]]],["i","c"]]])j", 0.02f * s},
  };
  for (const Case& c : cases) {
    const std::string sup_tree = R"j(["^",)j" + c.base + R"j(,["n","2"]])j";
    const std::string both_tree = R"j(["^_",)j" + c.base + R"j(,["i","k"],["n","2"]])j";
    SCOPED_TRACE(c.base);
    const FormulaLayout b = lay(c.base, s);
    const size_t b_runs = texts(b).size();
    const FormulaLayout two = lay(R"j(["n","2"])j", 14.2f, false);
    const FormulaLayout k = lay(R"j(["i","k"])j", 14.2f, false);
    const FormulaLayout sup = lay(sup_tree, s);
    // Across: the base at the origin, the script after it.
    EXPECT_NEAR(offset_of(sup, 0, b).x, 0.0f, kEps);
    EXPECT_NEAR(offset_of(sup, 0, b).y, 0.0f, kEps);
    const ImVec2 up = offset_of(sup, b_runs, two);
    EXPECT_NEAR(up.x, b.width + c.gap, kEps);
    EXPECT_NEAR(sup.width, b.width + c.gap + two.width + 0.04f * s, kEps);
    // Down: raised above the baseline.
    EXPECT_LT(up.y, 0.0f);
    const FormulaLayout both = lay(both_tree, s);
    EXPECT_NEAR(offset_of(both, 0, b).x, 0.0f, kEps);
    // The superscript's runs come before the subscript's.
    const ImVec2 raised = offset_of(both, b_runs, two);
    const ImVec2 down = offset_of(both, b_runs + 1, k);
    EXPECT_NEAR(down.x, b.width + 0.02f * s, kEps);
    EXPECT_NEAR(raised.x, b.width + c.gap, kEps);
    EXPECT_GT(down.y, 0.0f);
    EXPECT_LT(raised.y, 0.0f);
  }
}

TEST_F(MathLayout, RootSignAndIndex) {
  const float s = 20.0f;
  FormulaLayout plain = lay(R"j(["q",["i","x"]])j", s);
  FormulaLayout indexed = lay(R"j(["q",["i","x"],["n","3"]])j", s);
  const float wx = run("x", "math-it", s).width;
  const float e = 0.62f * s, g = 10.8f + 0.16f * s;
  EXPECT_NEAR(plain.width, e + wx + 0.16f * s, kEps);
  EXPECT_NEAR(plain.height, g + 0.06f * s, kEps);
  EXPECT_NEAR(plain.depth, 0.4f + 0.04f * s, kEps);
  auto sign = shapes_of<PolylineShape>(plain);
  ASSERT_EQ(sign.size(), 1u);
  ASSERT_EQ(sign[0].points.size(), 5u);
  EXPECT_NEAR(sign[0].points[0].x, 0.0f, kEps);
  EXPECT_NEAR(sign[0].points[0].y, -0.3f * g, kEps);
  EXPECT_NEAR(sign[0].points[3].y, -g, kEps);
  EXPECT_NEAR(sign[0].points[4].x, e + wx + 0.1f * s, kEps);
  EXPECT_NEAR(texts(plain)[0].pos.x, e + 0.05f * s, kEps);
  // The index is set at max(0.71 x 14.2, 10) and pushes the sign right by
  // max(index width - 0.217 s, 0).
  const float isize = std::max(0.71f * 14.2f, 10.0f);
  const float j = std::max(run("3", "math", isize).width - 0.217f * s, 0.0f);
  auto isign = shapes_of<PolylineShape>(indexed);
  EXPECT_NEAR(isign[0].points[0].x, j, kEps);
  EXPECT_NEAR(indexed.width, plain.width + j, kEps);
  EXPECT_NEAR(texts(indexed)[0].draw_size, isize * desktop::kDrawSizePerEm, kEps);
  const float a3 = -texts(run("3", "math", isize))[0].pos.y;
  EXPECT_NEAR(texts(indexed)[0].pos.y, -(0.1f * s + 0.15f * g + 0.02f * isize) - a3, kEps);
}

TEST_F(MathLayout, SuperscriptAndSubscriptShifts) {
  const float s = 20.0f;
  const float wx = run("x", "math-it", s).width, w2 = run("2", "math", 14.2f).width;
  const float a2 = -texts(run("2", "math", 14.2f))[0].pos.y;
  FormulaLayout sup = lay(R"j(["^",["i","x"],["n","2"]])j", s);
  auto t = texts(sup);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NEAR(t[1].pos.x, wx + 1.2f, kEps);
  EXPECT_NEAR(t[1].pos.y, -8.4f - a2, kEps);
  EXPECT_NEAR(sup.width, wx + 1.2f + w2 + 0.8f, kEps);
  EXPECT_FALSE(sup.single_italic);
  // Not a single italic letter: 0.02 s.
  FormulaLayout sup2 = lay(R"j(["^",["n","10"],["n","2"]])j", s);
  EXPECT_NEAR(texts(sup2)[1].pos.x, run("10", "math", s).width + 0.4f, kEps);
  EXPECT_NEAR(texts(sup2)[1].pos.y, -(14.8f - 6.0f) - a2, kEps);  // B.height - 0.3 s wins
  // Subscript: v = max(3.6, 0.4 + 1.2, 7.668 - 11).
  FormulaLayout sub = lay(R"j(["_",["i","f"],["g",[["i","c"]]]])j", s);
  const float ac = -texts(run("c", "math-it", 14.2f))[0].pos.y;
  EXPECT_NEAR(texts(sub)[1].pos.y, 3.6f - ac, kEps);
  EXPECT_NEAR(texts(sub)[1].pos.x, run("f", "math-it", s).width + 0.4f, kEps);
  // Both scripts: the subscript goes down until 0.12 s separate them.
  FormulaLayout both = lay(R"j(["^_",["i","x"],["n","1"],["n","2"]])j", s);
  const float u = 8.4f, v0 = std::max(3.6f, 5.0f);
  const float clearance = (u - 0.284f) - (0.74f * 14.2f - v0);
  const float v = clearance < 2.4f ? v0 + 2.4f - clearance : v0;
  EXPECT_NEAR(texts(both)[2].pos.y, v - a2, kEps);
}

TEST_F(MathLayout, PrimesSitBesideTheBase) {
  const float s = 20.0f;
  const float wf = run("f", "math-it", s).width;
  FormulaLayout p = lay(R"j(["^",["i","f"],["r","′"]])j", s);
  auto t = texts(p);
  ASSERT_EQ(t.size(), 2u);
  FormulaLayout prime = run("′", "math", 18.4f);
  EXPECT_NEAR(t[1].draw_size, 18.4f * desktop::kDrawSizePerEm, kEps);
  EXPECT_NEAR(t[1].pos.x, wf + 3.4f, kEps);
  EXPECT_NEAR(t[1].pos.y, -1.2f + texts(prime)[0].pos.y, kEps);
  EXPECT_NEAR(p.width, wf + 3.4f + prime.width, kEps);
  EXPECT_FALSE(p.single_italic);
  // A prime after a base that is not a single italic letter: 0.04 s.
  EXPECT_NEAR(texts(lay(R"j(["^",["n","10"],["r","′"]])j", s))[1].pos.x, run("10", "math", s).width + 0.8f, kEps);
  // A row starting with a double prime: the rest is an ordinary superscript
  // after it, with the 0.02 s offset.
  FormulaLayout dp = lay(R"j(["^",["i","f"],["g",[["r","″"],["n","2"]]]])j", s);
  auto dt = texts(dp);
  ASSERT_EQ(dt.size(), 3u);
  const float w2prime = run("″", "math", 18.4f).width;
  EXPECT_NEAR(dt[2].pos.x, wf + 3.4f + w2prime + 0.4f, kEps);
  EXPECT_NEAR(dp.width, wf + 3.4f + w2prime + 0.4f + run("2", "math", 14.2f).width + 0.8f, kEps);
  // Prime and subscript together.
  FormulaLayout ps = lay(R"j(["^_",["i","f"],["n","0"],["r","‴"]])j", s);
  ASSERT_EQ(texts(ps).size(), 3u);
  EXPECT_NEAR(texts(ps)[2].pos.x, wf + 3.4f + run("‴", "math", 18.4f).width + 0.4f, kEps);
}

TEST_F(MathLayout, BigOperatorsInDisplayAndTextStyle) {
  const float s = 20.0f;
  const char* sum = R"j(["L","∑",["g",[["i","k"]]],null])j";
  // Display: k = 1.45, limit centred below.
  FormulaLayout d = lay(sum, s, true);
  const float k = 1.45f, a = 0.77f * s * k, dd = 0.25f * s * k, t = (a - dd) / 2.0f - 0.3f * s;
  const float ow = run("∑", "math", s * k).width, kw = run("k", "math-it", 14.2f).width;
  const float w = std::max(ow, kw);
  EXPECT_NEAR(d.width, w + 0.1f * s, kEps);
  auto dt = texts(d);
  ASSERT_EQ(dt.size(), 2u);
  EXPECT_NEAR(dt[0].draw_size, s * k * desktop::kDrawSizePerEm, kEps);
  EXPECT_NEAR(dt[0].pos.y, t + texts(run("∑", "math", s * k))[0].pos.y, kEps);
  EXPECT_NEAR(dt[1].pos.x, (w - kw) / 2.0f, kEps);
  const float ak = -texts(run("k", "math-it", 14.2f))[0].pos.y;
  EXPECT_NEAR(dt[1].pos.y, 0.12f * s + (dd + t) + 0.74f * 14.2f - ak, kEps);
  EXPECT_NEAR(d.height, a - t, kEps);
  // Text style: k = 1.1, limit to the right at the operator's width.
  FormulaLayout x = lay(sum, s, false);
  const float ow2 = run("∑", "math", s * 1.1f).width;
  EXPECT_NEAR(texts(x)[1].pos.x, ow2, kEps);
  EXPECT_NEAR(x.width, ow2 + kw + 0.12f * s, kEps);
  // A word operator is a plain run with limits above and below.
  FormulaLayout m = lay(R"j(["L","min",null,null])j", s, false);
  ASSERT_EQ(texts(m).size(), 1u);
  EXPECT_NEAR(m.width, run("min", "math", s).width + 0.1f * s, kEps);
  EXPECT_NEAR(texts(m)[0].pos.y, texts(run("min", "math", s))[0].pos.y, kEps);
  // Integrals put their limits right, the lower one tucked 0.18 s left.
  for (bool display : {true, false}) {
    FormulaLayout in = lay(R"j(["L","∫",["n","0"],["n","1"]])j", s, display);
    const float iw = run("∫", "math", s * (display ? 1.75f : 1.25f)).width;
    auto it = texts(in);
    ASSERT_EQ(it.size(), 3u);
    EXPECT_NEAR(it[1].pos.x, iw, kEps);          // upper
    EXPECT_NEAR(it[2].pos.x, iw - 0.18f * s, kEps);  // lower
    EXPECT_NEAR(in.width, iw + run("1", "math", 14.2f).width + 0.12f * s, kEps);
  }
  // Scripts on an "L" base become its limits.
  FormulaLayout via_scripts = lay(R"j(["^_",["L","∫",null,null],["n","0"],["n","1"]])j", s);
  FormulaLayout direct = lay(R"j(["L","∫",["n","0"],["n","1"]])j", s);
  EXPECT_EQ(via_scripts.width, direct.width);
  EXPECT_EQ(texts(via_scripts)[2].pos.y, texts(direct)[2].pos.y);
}

TEST_F(MathLayout, DelimitersAsGlyphsOrStretched) {
  const float s = 20.0f;
  const float w1 = run("1", "math", s).width;
  FormulaLayout glyph = lay(R"j(["d","(",")",["n","1"]])j", s);
  EXPECT_EQ(texts(glyph).size(), 3u);
  EXPECT_TRUE(shapes_of<PolylineShape>(glyph).empty());
  EXPECT_NEAR(glyph.width, run("(", "math", s).width + 0.08f * s + w1 + run(")", "math", s).width, kEps);
  // Around a display fraction the parentheses are 17-point strokes.
  FormulaLayout frac = lay(R"j(["f",["n","1"],["n","2"]])j", s);
  FormulaLayout big = lay(R"j(["d","(",")",["f",["n","1"],["n","2"]]])j", s);
  auto strokes = shapes_of<PolylineShape>(big);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].points.size(), 17u);
  EXPECT_NEAR(strokes[0].width, 1.5f, kEps);  // max(0.075 s, 1.3)
  EXPECT_NEAR(big.width, 2.0f * 0.45f * s + 0.2f * s + frac.width, kEps);
  EXPECT_NEAR(big.height, std::max(frac.height, 0.74f * s) + 0.08f * s, kEps);
  EXPECT_NEAR(strokes[1].points[0].x, 0.45f * s + 0.1f * s + frac.width + 0.1f * s + 0.3f * 0.45f * s, kEps);
  // An empty side is a shapeless box 0.05 s wide.
  FormulaLayout open_less = lay(R"j(["d","",")",["n","1"]])j", s);
  EXPECT_EQ(texts(open_less).size(), 2u);
  EXPECT_NEAR(open_less.width, 0.05f * s + 0.08f * s + w1 + run(")", "math", s).width, kEps);
  EXPECT_NEAR(texts(open_less)[0].pos.x, 0.05f * s + 0.04f * s, kEps);
}

TEST_F(MathLayout, StretchedDelimiterShapes) {
  const float s = 20.0f, h = 30.0f, d = 10.0f, w = 0.45f * s;
  struct Case {
    const char* text;
    size_t lines, points;
    float first_x;
  };
  const Case cases[] = {
      {"(", 1, 17, 0.7f * w},  {")", 1, 17, 0.3f * w},   {"[", 1, 4, 0.8f * w},  {"]", 1, 4, 0.2f * w},
      {"⌈", 1, 3, 0.8f * w},   {"⌊", 1, 3, 0.35f * w},   {"⌉", 1, 3, 0.2f * w},  {"⌋", 1, 3, 0.65f * w},
      {"|", 1, 2, 0.5f * w},   {"‖", 2, 2, 0.35f * w},   {"⟨", 1, 3, 0.8f * w},  {"⟩", 1, 3, 0.2f * w},
      {"{", 1, 49, 0.82f * w}, {"}", 1, 49, 0.18f * w},
  };
  for (const Case& c : cases) {
    FormulaLayout l = desktop::stretched_delimiter(fonts(), white_, c.text, h, d, s);
    auto lines = shapes_of<PolylineShape>(l);
    ASSERT_EQ(lines.size(), c.lines) << c.text;
    EXPECT_EQ(lines[0].points.size(), c.points) << c.text;
    EXPECT_NEAR(lines[0].points.front().x, c.first_x, kEps) << c.text;
    EXPECT_NEAR(lines[0].points.front().y, -h, kEps) << c.text;
    EXPECT_NEAR(lines.back().points.back().y, d, kEps) << c.text;
    EXPECT_EQ(l.width, w);
    EXPECT_EQ(l.height, h);
    EXPECT_EQ(l.depth, d);
  }
  // The angle and the brace reach their point halfway between top and bottom.
  auto angle = shapes_of<PolylineShape>(desktop::stretched_delimiter(fonts(), white_, "⟨", h, d, s));
  EXPECT_NEAR(angle[0].points[1].y, (d - h) / 2.0f, kEps);
  EXPECT_NEAR(angle[0].points[1].x, 0.25f * w, kEps);
  auto brace = shapes_of<PolylineShape>(desktop::stretched_delimiter(fonts(), white_, "{", h, d, s));
  EXPECT_NEAR(brace[0].points[24].x, 0.08f * w, kEps);
  EXPECT_NEAR(brace[0].points[12].x, 0.45f * w, kEps);
  // Any other text is an ordinary run.
  FormulaLayout other = desktop::stretched_delimiter(fonts(), white_, "/", h, d, s);
  EXPECT_EQ(texts(other).size(), 1u);
  EXPECT_NEAR(other.width, run("/", "math", s).width, kEps);
  // The parenthesis bulges outwards in the middle.
  auto pts = desktop::paren_points(-h, d, w, false);
  ASSERT_EQ(pts.size(), 17u);
  EXPECT_NEAR(pts[8].x, 0.25f * w, kEps);
  EXPECT_NEAR(pts[8].y, -h + 0.5f * (h + d), kEps);
  EXPECT_NEAR(desktop::paren_points(-h, d, w, true)[8].x, 0.75f * w, kEps);
}

TEST_F(MathLayout, AccentsOverTheBody) {
  const float s = 20.0f;
  const float wx = run("x", "math-it", s).width;
  const float o = 10.8f + 0.1f * s, u = 0.08f * s;
  FormulaLayout tilde = lay(R"j(["a","tilde",["i","x"]])j", s);
  auto wave = shapes_of<PolylineShape>(tilde);
  ASSERT_EQ(wave.size(), 1u);
  ASSERT_EQ(wave[0].points.size(), 13u);
  const float v = 0.5f * wx + u;  // single italic letter: centre moved right
  const float h = std::clamp(0.45f * wx, 0.18f * s, 2.0f * s);
  EXPECT_NEAR(wave[0].points[0].x, v - h, kEps);
  EXPECT_NEAR(wave[0].points[12].x, v + h, kEps);
  EXPECT_NEAR(wave[0].points[3].y, -o - u - 0.06f * s, kEps);
  EXPECT_NEAR(tilde.height, o + 0.22f * s, kEps);
  EXPECT_EQ(tilde.width, wx);
  EXPECT_FALSE(tilde.single_italic);
  // Unknown and empty names draw the tilde too.
  EXPECT_EQ(shapes_of<PolylineShape>(lay(R"j(["a","",["i","x"]])j", s))[0].points.size(), 13u);
  // The arrow's shaft lies 0.08 s above the line on which the bar rests.
  auto vec = shapes_of<PolylineShape>(lay(R"j(["a","vec",["i","v"]])j", s));
  auto bar = shapes_of<RectShape>(lay(R"j(["a","bar",["i","v"]])j", s));
  ASSERT_EQ(vec.size(), 2u);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_NEAR(vec[0].points[0].y, bar[0].max.y - 0.08f * s, kEps);
  EXPECT_NEAR(bar[0].max.y - bar[0].min.y, 1.0f, kEps);  // max(0.05 s, 1)
  // Dots and the ring.
  EXPECT_EQ(shapes_of<desktop::DotShape>(lay(R"j(["a","dot",["i","x"]])j", s)).size(), 1u);
  auto dd = shapes_of<desktop::DotShape>(lay(R"j(["a","ddot",["i","x"]])j", s));
  ASSERT_EQ(dd.size(), 2u);
  EXPECT_NEAR(dd[1].centre.x - dd[0].centre.x, 0.24f * s, kEps);
  EXPECT_NEAR(dd[0].radius, 0.055f * s, kEps);
  auto ring = shapes_of<desktop::RingShape>(lay(R"j(["a","ring",["g",[["i","x"]]]])j", s));
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_NEAR(ring[0].centre.x, 0.5f * wx, kEps);  // a row is not a single letter
  EXPECT_NEAR(ring[0].radius, u, kEps);
  // The hat over a wide body is at most 2 s wide on each side.
  auto hat = shapes_of<PolylineShape>(lay(R"j(["a","hat",["s",10]])j", s));
  EXPECT_NEAR(hat[0].points[2].x - hat[0].points[0].x, 4.0f * s, kEps);
}

TEST_F(MathLayout, Matrices) {
  const float s = 20.0f;
  FormulaLayout empty = lay(R"j(["m",[],"",""])j", s);
  EXPECT_EQ(empty.width, 0.0f);
  EXPECT_NEAR(empty.height, 0.3f * s, kEps);
  EXPECT_EQ(empty.depth, 0.0f);
  EXPECT_TRUE(empty.shapes.empty());

  FormulaLayout m = lay(R"j(["m",[[["n","1"],["n","2"]],[["n","3"]]],"(",")","c"])j", s);
  auto t = texts(m);
  ASSERT_EQ(t.size(), 3u);
  auto parens = shapes_of<PolylineShape>(m);
  ASSERT_EQ(parens.size(), 2u);  // stretched at any height
  const float w0 = std::max(run("1", "math", s).width, run("3", "math", s).width);
  const float w1 = run("2", "math", s).width;
  const float table_w = w0 + 0.8f * s + w1;
  EXPECT_NEAR(m.width, 2.0f * 0.45f * s + 0.36f * s + table_w, kEps);
  // Rows: height 0.74 s, depth 0.2 s; T = 2 x 0.94 s + 0.28 s; A = T/2 + 0.3 s.
  const float total = 2.0f * 0.94f * s + 0.28f * s, a = 0.5f * total + 0.3f * s;
  const float a1 = -texts(run("1", "math", s))[0].pos.y;
  EXPECT_NEAR(t[0].pos.y, -a + 0.74f * s - a1, kEps);
  EXPECT_NEAR(t[2].pos.y, -a + 0.94f * s + 0.28f * s + 0.74f * s - a1, kEps);
  EXPECT_NEAR(t[1].pos.x, 0.45f * s + 0.18f * s + w0 + 0.8f * s, kEps);
  EXPECT_NEAR(m.height, a + 0.06f * s, kEps);
  EXPECT_NEAR(m.depth, total - a + 0.06f * s, kEps);

  // Column modes: "l" gaps of s; "rl" right then left, gap s after even columns.
  const char* cells = R"j([[["n","10"],["n","1"],["n","10"]],[["n","1"],["n","10"],["n","1"]]])j";
  const float w10 = run("10", "math", s).width, wone = run("1", "math", s).width;
  FormulaLayout left = lay(std::string(R"j(["m",)j") + cells + R"j(,"","","l"])j", s);
  EXPECT_NEAR(left.width, 3.0f * w10 + 2.0f * s, kEps);
  EXPECT_NEAR(texts(left)[3].pos.x, 0.0f, kEps);
  FormulaLayout rl = lay(std::string(R"j(["m",)j") + cells + R"j(,"","","rl"])j", s);
  EXPECT_NEAR(rl.width, 3.0f * w10 + s, kEps);
  EXPECT_NEAR(texts(rl)[3].pos.x, w10 - wone, kEps);               // right in column 0
  EXPECT_NEAR(texts(rl)[1].pos.x, w10 + s, kEps);                  // left in column 1
  EXPECT_NEAR(texts(rl)[5].pos.x, 2.0f * w10 + s + w10 - wone, kEps);  // right in column 2
  // Rows that are not lists have no cells; rows that are not a list give none.
  EXPECT_NEAR(lay(R"j(["m",[5],"",""])j", s).height, 0.5f * 0.9f * s + 0.3f * s, kEps);
  EXPECT_NEAR(lay(R"j(["m",5,"",""])j", s).height, 0.3f * s, kEps);
}

TEST_F(MathLayout, DeepTreesLayOutEmptyInsteadOfOverflowing) {
  qv::Json tree = parse_tree(R"j(["i","x"])j");
  for (int i = 0; i < 5000; ++i) {
    qv::Json list = qv::Json::array();
    list.push_back(std::move(tree));
    qv::Json row = qv::Json::array();
    row.push_back(qv::Json::string("g"));
    row.push_back(std::move(list));
    tree = std::move(row);
  }
  FormulaLayout l = desktop::layout_formula(ctx(), tree, desktop::FormulaStyle{20.0f, 20.0f, true});
  EXPECT_EQ(l.width, 0.0f);
  while (tree.is_array() && tree.items().size() == 2 && tree.items()[1].is_array() &&
         !tree.items()[1].items().empty()) {
    qv::Json inner = std::move(tree.items()[1].items()[0]);
    tree = std::move(inner);
  }
}

TEST_F(MathLayout, PlaceLayoutNeverDrivesAFreshParentBelowZero) {
  FormulaLayout parent;
  FormulaLayout child;
  child.height = 5.0f;
  child.depth = 1.0f;
  desktop::place_layout(parent, std::move(child), 3.0f, -10.0f);  // raised above the baseline
  EXPECT_EQ(parent.height, 15.0f);
  EXPECT_EQ(parent.depth, 0.0f);
  EXPECT_EQ(parent.width, 0.0f);
  FormulaLayout nan_child;
  nan_child.height = NAN;
  desktop::place_layout(parent, std::move(nan_child), 0.0f, 0.0f);
  EXPECT_EQ(parent.height, 15.0f);  // NaN is ignored
}

}  // namespace
}  // namespace math_layout_test
