// Typeset formulas drawn with the OpenGL backend in a hidden window, read
// back and written as PNG files into the build tree, one per theme, so that
// the typesetting can be looked at. Runs itself under Xvfb when there is no
// display.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/app/theme.h"
#include "gui/private_display.h"
#include "gui/window_driver.h"
#include "desktop/math/formula_tree.h"
#include "desktop/math/formula_view.h"

namespace math_png_test {
namespace {

// One size serves the window, the renderbuffer, the page and the PNG, so a pixel of the page is a
// pixel of the file. At 1100 by 900, with four bytes a pixel, a row is 4,400 bytes and a picture
// 3,960,000.
constexpr int kWidth = 1100, kHeight = 900;

// Each entry is a JSON tree whose arrays begin with a tag for the kind of node. draw_page requires
// each one to parse and to pass check_formula_tree. The first entry is drawn a second time in the
// narrow column, so it has to stay a formula with a comma to break after.
const char* const kFormulas[] = {
    // fraction, and two equations on one line
    R"j(["g",[["i","T"],["o","="],["f",["g",[["n","1"]]],["g",[["i","f"]]]],["p",","],["s",1.0],["i","ω"],["o","="],["n","2"],["i","π"],["i","f"]]])j",
    // roots
    R"j(["g",[["i","v"],["o","="],["q",["f",["i","T"],["i","μ"]]],["p",","],["s",1.0],["i","r"],["o","="],["q",["g",[["i","x"],["o","+"],["n","1"]]],["n","3"]]]])j",
    // a sum with limits
    R"j(["g",[["i","s"],["r","["],["i","n"],["r","]"],["o","="],["L","∑",["g",[["i","m"],["o","="],["n","0"]]],["g",[["i","n"]]]],["i","h"],["r","["],["i","m"],["r","]"],["i","x"],["r","["],["i","n"],["o","−"],["i","m"],["r","]"]]])j",
    // a stretched parenthesis, squared
    R"j(["g",[["i","L"],["o","="],["^",["d","(",")",["g",[["f",["g",[["n","4"],["i","π"],["i","d"],["i","f"]]],["g",[["i","c"]]]]]]],["g",[["n","2"]]]],["s",1.0],["r","log"],["_",["i","P"],["n","0"]]]])j",
    // an integral with limits, and a product
    R"j(["g",[["i","E"],["o","="],["^_",["L","∫",null,null],["n","0"],["i","T"]],["^",["d","|","|",["g",[["i","x"],["d","(",")",["i","t"]]]]],["n","2"]],["s",0.17],["i","d"],["i","t"],["s",1.0],["i","P"],["o","="],["L","∏",["g",[["i","k"],["o","="],["n","1"]]],["i","N"]],["_",["i","p"],["i","k"]]]])j",
    // a matrix
    R"j(["g",[["k","H"],["o","="],["m",[[["n","1"],["n","0"],["g",[["o","−"],["i","a"]]]],[["n","0"],["f",["n","1"],["n","2"]],["n","0"]],[["i","b"],["n","0"],["n","1"]]],"[","]","c"],["s",1.0],["m",[[["n","1"],["n","2"]],[["n","3"]]],"(",")","c"]]])j",
    // accents
    R"j(["g",[["a","hat",["i","x"]],["s",0.5],["a","bar",["i","v"]],["s",0.5],["a","vec",["i","v"]],["s",0.5],["a","dot",["i","x"]],["s",0.5],["a","ddot",["i","x"]],["s",0.5],["a","ring",["i","A"]],["s",0.5],["a","tilde",["i","x"]],["s",0.5],["a","hat",["g",[["i","H"],["p",","],["i","y"]]]]]])j",
    // primes and scripts
    R"j(["g",[["^",["i","f"],["r","′"]],["d","(",")",["i","x"]],["o","+"],["^",["i","f"],["g",[["r","″"],["n","2"]]]],["o","≤"],["^_",["i","x"],["i","n"],["n","2"]],["o","≈"],["_",["i","f"],["g",[["i","s"],["p",","],["L","min",null,null]]]],["o","±"],["^",["n","10"],["g",[["o","−"],["n","3"]]]]]])j",
    // stretched delimiters of every kind
    R"j(["g",[["d","[","]",["f",["n","1"],["n","2"]]],["d","{","}",["f",["n","1"],["n","2"]]],["d","⟨","⟩",["f",["n","1"],["n","2"]]],["d","⌊","⌋",["f",["n","1"],["n","2"]]],["d","⌈","⌉",["f",["n","1"],["n","2"]]],["d","|","|",["f",["n","1"],["n","2"]]],["d","‖","‖",["f",["n","1"],["n","2"]]],["d","","}",["f",["n","1"],["n","2"]]]]])j",
};

// Trees for show_condition. Unlike kFormulas they are drawn without a check of the parse or of the
// tree.
const char* const kConditions[] = {
    R"j(["g",[["t","far field ("],["i","d"],["o","≥"],["i","one"],["t"," wavelength)"]]])j",
    R"j(["g",[["i","f"],["o","≥"],["n","0"],["p",","],["_",["i","f"],["i","s"]],["o",">"],["n","0"],["p",","],["i","ℓ"],["o","→"],["r","∞"],["p",","],["r","☀"],["r","☾"]]])j",
};

std::filesystem::path output_dir() {
  auto dir = std::filesystem::path(QV_FIXTURE_DIR).parent_path() / "gui-output";
  // Does nothing when the directory is already there, so repeated runs overwrite their own
  // pictures.
  std::filesystem::create_directories(dir);
  return dir;
}

// Draws every formula in one window of the current frame.
void draw_page(bool dark) {
  const desktop::Palette& p = desktop::palette_for(dark);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight)));
  // Without decoration there is no title bar or scroll bar. A formula added beyond the 900 pixels
  // of height is clipped and missing from the PNG.
  ImGui::Begin("formulas", nullptr, ImGuiWindowFlags_NoDecoration);
  for (const char* text : kFormulas) {
    auto tree = qv::json_parse(text);
    ASSERT_TRUE(tree.ok) << text;
    // A value here is the checker's complaint, so an empty optional means the tree is well formed.
    ASSERT_FALSE(desktop::check_formula_tree(tree.value).has_value()) << text;
    desktop::show_equation({}, &tree.value, p.text);
  }
  // The text form of an equation, and a tree that does not check.
  const std::vector<desktop::EquationRun> runs = {{"f", 0}, {"a", 2}, {" = | f - f", 0}, {"s", 2},
                                                  {" round(f/f", 0}, {"s", 2}, {") |  x", 0}, {"2", 1}};
  const qv::Json bad = qv::json_parse(R"j(["i"])j").value;
  desktop::show_equation(runs, &bad, p.text);
  for (const char* text : kConditions) {
    auto tree = qv::json_parse(text);
    desktop::show_condition(&tree.value, qv::Json(), p.text, p.accent);
  }
  // No tree at all: only the plain string is there to draw from.
  desktop::show_condition(nullptr, qv::Json::string("fs > 0"), p.text, p.accent);
  // The same equation in a narrow column: broken after the comma.
  ImGui::BeginChild("narrow", ImVec2(150, 130), true);
  auto period = qv::json_parse(kFormulas[0]);
  desktop::show_equation({}, &period.value, p.text);
  ImGui::EndChild();
  ImGui::End();
}

TEST(MathGui, TypesetFormulasAsPng) {
  // The string names this very test and has to change with it. Any result but kHere means that
  // this process has nothing left to draw.
  if (gui_test::rerun_with_private_display("MathGui.TypesetFormulasAsPng") != gui_test::Rerun::kHere) return;
  ASSERT_TRUE(glfwInit());
  // Hints affect only windows created after them, so this comes before glfwCreateWindow.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "formulas", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The GL calls and the OpenGL backend below work on the current context, so this precedes them
  // all.
  glfwMakeContextCurrent(window);
  gui_test::keep_gl_driver_loaded();

  ImGuiContext* ctx = ImGui::CreateContext();
  // No settings file is read or written, so a window layout left by an earlier run cannot change
  // the picture.
  ImGui::GetIO().IniFilename = nullptr;
  desktop::install_math_fonts(ctx);
  // False leaves GLFW's input callbacks alone; the page is drawn without any input.
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  ImGui_ImplOpenGL3_Init("#version 130");

  // Render into an offscreen framebuffer: a hidden window's own may be
  // undefined when read.
  GLuint fbo = 0, colour = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  // Drawing to or reading from an incomplete framebuffer is a GL error, which would otherwise
  // surface only as wrong pixels.
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

  for (bool dark : {false, true}) {
    // Set before NewFrame, so that the whole frame is drawn in one theme.
    desktop::apply_theme(ctx, dark);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // The GLFW backend's NewFrame has just filled in both values from the real window. Overriding
    // them after it and before ImGui::NewFrame keeps the layout at 1100 by 900 even where the
    // display scales windows.
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();
    draw_page(dark);
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    // Both themes share the framebuffer, so this removes the light page before the dark one is
    // drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // Rows are packed without padding, as the flip below assumes when it steps by the row length.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL rows run bottom-up.
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = static_cast<size_t>(kWidth) * 4;
    // Row 0 of the picture comes from row 899 of the buffer, and row 899 from row 0.
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(&pixels[static_cast<size_t>(kHeight - 1 - y) * row], row, &flipped[static_cast<size_t>(y) * row]);
    const auto path = output_dir() / (dark ? "formulas_dark.png" : "formulas_light.png");
    // stb returns 0 on failure. The file is written before the colour counts, so a picture that
    // fails them can still be looked at.
    ASSERT_NE(stbi_write_png(path.c_str(), kWidth, kHeight, 4, flipped.data(), static_cast<int>(row)), 0);

    // The page background fills the window and text-coloured pixels show
    // up: the formulas were drawn.
    const desktop::Rgba bg = desktop::palette_for(dark).background, fg = desktop::palette_for(dark).text;
    size_t background = 0, ink = 0;
    for (size_t i = 0; i < flipped.size(); i += 4) {
      // A channel may be off by at most 7: for 200, 193 matches and 192 does not. Alpha is
      // ignored, and blended glyph edges further from the text colour are not counted as ink.
      auto near = [&](desktop::Rgba c) {
        return std::abs(flipped[i] - c.r) < 8 && std::abs(flipped[i + 1] - c.g) < 8 && std::abs(flipped[i + 2] - c.b) < 8;
      };
      background += near(bg);
      ink += near(fg);
    }
    const size_t total = flipped.size() / 4;
    // Of 990,000 pixels, more than 495,000 must be background.
    EXPECT_GT(background, total / 2) << path;
    EXPECT_GT(ink, 2000u) << path;
  }
  // Teardown runs backwards: GL objects and backends go while the GL context is current, then the
  // ImGui context, then the window and GLFW.
  glDeleteRenderbuffers(1, &colour);
  glDeleteFramebuffers(1, &fbo);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  desktop::forget_gui_context(ctx);
  ImGui::DestroyContext(ctx);
  glfwDestroyWindow(window);
  glfwTerminate();
}

}  // namespace
}  // namespace math_png_test

#undef GL_GLEXT_PROTOTYPES
