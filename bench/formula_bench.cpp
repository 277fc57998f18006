// Laying out and painting a long equation on the window-less GUI context,
// as the equation view does every frame.
#include <benchmark/benchmark.h>

#include "desktop/app/windowless_gui.h"
#include "desktop/math/formula_view.h"

namespace {

// A sum with limits, fractions, scripts, a root and a stretched delimiter:
// about forty nodes.
constexpr const char* kEquation =
    R"j(["g",[["_",["i","y"],["i","n"]],["o","="],["L","∑",["g",[["i","k"],["o","="],["n","0"]]],["g",[["i","N"],["o","−"],["n","1"]]]],["_",["i","b"],["i","k"]],["d","(",")",["g",[["f",["g",[["i","x"],["r","["],["i","n"],["o","−"],["i","k"],["r","]"]]],["q",["g",[["n","2"],["i","π"],["^",["i","f"],["n","2"]]]]]],["o","+"],["^_",["i","w"],["i","k"],["r","′"]]]]],["p",","],["s",1.0],["^",["i","e"],["g",[["o","−"],["i","j"],["i","ω"],["i","t"]]]],["o","≈"],["n","0.5"]]])j";

void BM_FormulaLayoutAndPaint(benchmark::State& state) {
  desktop::WindowlessGui gui;
  const qv::Json tree = qv::json_parse(kEquation).value;
  const desktop::FontFamilies* fonts = desktop::font_families(gui.context());
  const desktop::Rgba colour{30, 27, 38, 255};
  ImDrawList dl(ImGui::GetDrawListSharedData());
  for (auto _ : state) {
    desktop::FormulaLayout l = desktop::typeset_formula(fonts, tree, 21.0f, colour);
    dl._ResetForNewFrame();
    dl.PushClipRectFullScreen();
    desktop::paint_formula(&dl, ImVec2(0, 0), ImVec2(1320, 860), ImVec2(20, 60), l.shapes, colour);
    dl.PopClipRect();
    benchmark::DoNotOptimize(l.width);
    benchmark::DoNotOptimize(dl.VtxBuffer.Size);
  }
}
BENCHMARK(BM_FormulaLayoutAndPaint)->Unit(benchmark::kMicrosecond);

// The same equation through the equation view in a column too narrow for it
// (laid out whole, per piece and per line, then painted).
void BM_EquationViewNarrow(benchmark::State& state) {
  desktop::WindowlessGui gui;
  const qv::Json tree = qv::json_parse(kEquation).value;
  const desktop::Rgba colour{30, 27, 38, 255};
  for (auto _ : state) {
    gui.next_frame();
    ImGui::SetNextWindowSize(ImVec2(300, 600));
    ImGui::Begin("bench");
    desktop::show_equation({}, &tree, colour);
    ImGui::End();
  }
}
BENCHMARK(BM_EquationViewNarrow)->Unit(benchmark::kMicrosecond);

}  // namespace
