// The equation and condition views: breaking and shrinking to the column,
// the text-run fallback, and painting onto a draw list.
#include <cmath>

#include <imgui_internal.h>

#include "desktop/math/formula_view.h"
#include "math_fixture.h"

namespace math_view_test {
namespace {

using desktop::FormulaLayout;
using desktop_test::MathGuiTest;
using desktop_test::parse_tree;

constexpr float kEps = 1e-3f;

class MathView : public MathGuiTest {
 protected:
  std::vector<desktop::EquationLine> lines(const std::string& tree, float available) const {
    return desktop::break_equation_lines(fonts(), parse_tree(tree), available, white_);
  }
  // A block exactly w points wide at 21 that never breaks.
  static std::string block(float w) { return R"j(["g",[["s",)j" + std::to_string(w / 21.0) + "]]]"; }
};

TEST_F(MathView, PiecesSplitAtWideSpacesOnly) {
  struct Case {
    const char* tree;
    std::vector<const char*> pieces;
  };
  const Case cases[] = {
      {R"j(["g",[["i","x"],["s",1.0],["i","y"]]])j", {R"j(["g",[["i","x"]]])j", R"j(["g",[["i","y"]]])j"}},
      {R"j(["g",[["s",1.0],["i","x"],["s",0.99],["i","y"],["s",1]]])j",
       {R"j(["g",[["s",1.0],["i","x"]]])j", R"j(["g",[["i","y"]]])j"}},
      {R"j(["g",[["i","x"],["s",0.25],["s",0.17],["s",0.98],["i","y"]]])j",
       {R"j(["g",[["i","x"],["s",0.25],["s",0.17],["s",0.98],["i","y"]]])j"}},
      {R"j(["g",[["i","x"],["s",2],["s",1.5],["i","y"]]])j", {R"j(["g",[["i","x"]]])j", R"j(["g",[["s",1.5],["i","y"]]])j"}},
      {R"j(["f",["n","1"],["n","2"]])j", {R"j(["f",["n","1"],["n","2"]])j"}},
      {R"j(["g",[]])j", {}},
  };
  for (const Case& c : cases) {
    auto got = desktop::equation_pieces(parse_tree(c.tree));
    ASSERT_EQ(got.size(), c.pieces.size()) << c.tree;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(qv::json_write(got[i]), c.pieces[i]) << c.tree;
  }
}

TEST_F(MathView, WideEquationBreaksAtItsSpacesAndShrinksWhatIsLeft) {
  // 240 + 21 + 239 = 500 wide in a column of 400: two lines at full size.
  const std::string eq = R"j(["g",[)j" + block(240) + R"j(,["s",1.0],)j" + block(239) + "]]";
  auto two = lines(eq, 400.0f);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].layout.width, 240.0f, 0.01f);
  EXPECT_NEAR(two[1].layout.width, 239.0f, 0.01f);
  EXPECT_EQ(two[0].size, 21.0f);
  // It fits whole in a column of 500.
  auto one = lines(eq, 500.0f);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].layout.width, 500.0f, 0.01f);
  // Pieces that fit together share a line, joined by a one-em space.
  const std::string three = R"j(["g",[)j" + block(100) + R"j(,["s",1.0],)j" + block(100) + R"j(,["s",1.0],)j" +
                            block(300) + "]]";
  auto packed = lines(three, 400.0f);
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_NEAR(packed[0].layout.width, 221.0f, 0.01f);
  EXPECT_NEAR(packed[1].layout.width, 300.0f, 0.01f);
  // A row without wide spaces is one line shrunk to 21 x 400/500.
  auto shrunk = lines(R"j(["g",[)j" + block(500) + "]]", 400.0f);
  ASSERT_EQ(shrunk.size(), 1u);
  EXPECT_NEAR(shrunk[0].size, 16.8f, kEps);
  EXPECT_NEAR(shrunk[0].layout.width, 400.0f, 0.01f);
  // Not a row, far too wide: one line at 14.7, never smaller.
  auto floor = lines(R"j(["f",)j" + block(1000) + R"j(,["n","1"]])j", 400.0f);
  ASSERT_EQ(floor.size(), 1u);
  EXPECT_NEAR(floor[0].size, 14.7f, kEps);
  EXPECT_GT(floor[0].layout.width, 400.0f);
  // A column narrower than 80 is taken as 80.
  auto narrow = lines(R"j(["g",[)j" + block(100) + "]]", 10.0f);
  EXPECT_NEAR(narrow[0].size, 21.0f * 0.8f, kEps);
  // A leading wide space stays in the first piece and is laid out.
  auto lead = lines(R"j(["g",[["s",1.0],)j" + block(300) + R"j(,["s",1.0],)j" + block(300) + "]]", 400.0f);
  ASSERT_EQ(lead.size(), 2u);
  EXPECT_NEAR(lead[0].layout.width, 321.0f, 0.01f);
}

TEST_F(MathView, PeriodEquationBreaksAfterTheComma) {
  const char* period =
      R"j(["g",[["i","T"],["o","="],["f",["g",[["n","1"]]],["g",[["i","f"]]]],["p",","],["s",1.0],["i","ω"],["o","="],["n","2"],["i","π"],["i","f"]]])j";
  const float whole = desktop::typeset_formula(fonts(), parse_tree(period), 21.0f, white_).width;
  ASSERT_EQ(lines(period, whole + 1.0f).size(), 1u);
  auto two = lines(period, whole - 1.0f);
  ASSERT_EQ(two.size(), 2u);
  const auto first = desktop::typeset_formula(
      fonts(), parse_tree(R"j(["g",[["g",[["i","T"],["o","="],["f",["g",[["n","1"]]],["g",[["i","f"]]]],["p",","]]]]])j"),
      21.0f, white_);
  EXPECT_NEAR(two[0].layout.width, first.width, kEps);
  EXPECT_EQ(two[0].size, 21.0f);
}

TEST_F(MathView, ConditionShrinksToFitButNotBelowThreeQuarters) {
  const qv::Json wide = parse_tree(R"j(["g",[["s",10]]])j");  // 155 wide at 15.5
  EXPECT_NEAR(desktop::condition_layout(fonts(), wide, 200.0f, white_).width, 155.0f, kEps);
  EXPECT_NEAR(desktop::condition_layout(fonts(), wide, 120.0f, white_).width, 120.0f, kEps);
  EXPECT_NEAR(desktop::condition_layout(fonts(), wide, 90.0f, white_).width, 116.25f, kEps);  // 11.625
  EXPECT_NEAR(desktop::condition_layout(fonts(), wide, 5.0f, white_).width, 116.25f, kEps);
  // Conditions are set in text style: a sum keeps its limits at the side.
  const qv::Json sum = parse_tree(R"j(["L","∑",["i","k"],null])j");
  auto cond = desktop::condition_layout(fonts(), sum, 400.0f, white_);
  auto eq = desktop::typeset_formula(fonts(), sum, 15.5f, white_);
  EXPECT_LT(cond.height + cond.depth, eq.height + eq.depth);
}

// Draws into a window of the window-less context and counts what the
// views put on its draw list.
class MathViewFrame : public MathView {
 protected:
  void SetUp() override {
    gui_->next_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(500, 800));
    ImGui::Begin("views", nullptr, ImGuiWindowFlags_NoDecoration);
  }
  void TearDown() override {
    ImGui::End();
    gui_->render();
  }
  int vertices() const { return ImGui::GetWindowDrawList()->VtxBuffer.Size; }
};

TEST_F(MathViewFrame, EquationFallsBackToItsTextRuns) {
  const std::vector<desktop::EquationRun> runs = {{"f", 0}, {"a", 2}, {" = | f - f", 0}, {"s", 2}, {"2", 1}};
  const qv::Json bad = parse_tree(R"j(["i"])j");
  const float y0 = ImGui::GetCursorPosY();
  const int v0 = vertices();
  desktop::show_equation(runs, &bad, desktop::kLightPalette.text);
  // One wrapped line at 20 followed by item spacing; glyphs drawn.
  EXPECT_EQ(ImGui::GetCursorPosY() - y0, std::floor(20.0f * desktop::kDrawSizePerEm + 7.0f));
  EXPECT_GT(vertices(), v0 + 4 * 8);
  // No tree at all: the runs too; long runs wrap onto more lines.
  const std::vector<desktop::EquationRun> long_runs = {
      {std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z'), 0}};
  const float y1 = ImGui::GetCursorPosY();
  desktop::show_equation(long_runs, nullptr, desktop::kLightPalette.text);
  EXPECT_GE(ImGui::GetCursorPosY() - y1, 3.0f * 20.0f * desktop::kDrawSizePerEm);
}

TEST_F(MathViewFrame, EquationReservesOneRectanglePerLine) {
  const qv::Json tree = parse_tree(R"j(["g",[["i","x"],["o","="],["n","1"]]])j");
  const float y0 = ImGui::GetCursorPosY();
  const int v0 = vertices();
  desktop::show_equation({}, &tree, desktop::kLightPalette.text);
  const auto l = desktop::typeset_formula(fonts(), tree, 21.0f, white_);
  EXPECT_EQ(ImGui::GetCursorPosY() - y0, std::floor(l.height + l.depth + 4.0f + 7.0f));
  EXPECT_GT(vertices(), v0);
  // The view claims the whole width of the column.
  EXPECT_GE(ImGui::GetCurrentWindow()->DC.CursorMaxPos.x, ImGui::GetWindowPos().x + 480.0f);
}

TEST_F(MathViewFrame, ConditionWithAndWithoutFormula) {
  const qv::Json tree = parse_tree(R"j(["g",[["i","d"],["o","<"],["i","D"]]])j");
  const int v0 = vertices();
  desktop::show_condition(&tree, qv::Json::string("d < D"), desktop::kLightPalette.text,
                          desktop::kLightPalette.accent);
  EXPECT_GT(vertices(), v0);
  const int v1 = vertices();
  desktop::show_condition(nullptr, parse_tree(R"j({"f":[1,2]})j"), desktop::kLightPalette.text,
                          desktop::kLightPalette.accent);
  EXPECT_GT(vertices(), v1);
}

TEST_F(MathViewFrame, PaintingSkipsShapesTheToolkitCannotDraw) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 lo(0, 0), hi(500, 800);
  const float inf = INFINITY, nan = NAN;
  std::vector<desktop::FormulaShape> bad = {
      desktop::RectShape{ImVec2(0, 0), ImVec2(inf, 5)},
      desktop::RectShape{ImVec2(nan, 0), ImVec2(1, 5)},
      desktop::PolylineShape{{ImVec2(0, 0), ImVec2(1e30f, 5)}, 1.0f},
      desktop::PolylineShape{{ImVec2(0, 0), ImVec2(10, 5)}, nan},
      desktop::PolylineShape{{ImVec2(0, 0), ImVec2(10, 5)}, 0.0f},
      desktop::PolylineShape{{ImVec2(0, 0)}, 1.0f},
      desktop::DotShape{ImVec2(5, 5), inf},
      desktop::DotShape{ImVec2(5, 5), nan},
      desktop::RingShape{ImVec2(5, 5), 3.0f, nan},
      desktop::RingShape{ImVec2(-1e20f, 5), 3.0f, 1.0f},
  };
  const auto good = desktop::typeset_formula(fonts(), parse_tree(R"j(["i","x"])j"), 21.0f, white_);
  desktop::TextShape huge = std::get<desktop::TextShape>(good.shapes[0]);
  huge.draw_size = inf;
  bad.push_back(huge);
  huge.draw_size = 20.0f;
  huge.pos = ImVec2(nan, 0.0f);
  bad.push_back(huge);
  const int v0 = vertices();
  desktop::paint_formula(dl, lo, hi, ImVec2(10, 10), bad, white_);
  EXPECT_EQ(vertices(), v0);
  desktop::paint_formula(dl, lo, hi, ImVec2(inf, 10), good.shapes, white_);
  EXPECT_EQ(vertices(), v0);
  // The same shapes with usable numbers are drawn.
  desktop::paint_formula(dl, lo, hi, ImVec2(10, 40), good.shapes, white_);
  EXPECT_GT(vertices(), v0);
  // A formula whose width overflows is still shown without harm.
  const qv::Json overflow = parse_tree(R"j(["g",[["s",1e300],["i","x"]]])j");
  desktop::show_equation({}, &overflow, desktop::kLightPalette.text);
  desktop::show_condition(&overflow, qv::Json(), desktop::kLightPalette.text, desktop::kLightPalette.accent);
  EXPECT_TRUE(std::isfinite(ImGui::GetCursorPosY()));
}

}  // namespace
}  // namespace math_view_test
