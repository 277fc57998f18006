/*
 * Turns JSON text into formula layouts that tests can measure. lay() parses a tree and lays it out
 * with the fonts of a GUI shared by the whole suite, and shapes_of() then picks shapes out of the
 * result by type. run() skips the tree and lays out one piece of text, giving a reference width or
 * baseline to compare with.
 */
#pragma once
// A window-less GUI with the program's fonts for the formula tests, and
// small readers of laid-out shapes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/app/theme.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/math/formula_layout.h"

namespace desktop_test {

inline qv::Json parse_tree(const std::string& text) {
  auto r = qv::json_parse(text);
  // A failed parse is recorded but does not stop the test, since the fatal ASSERT macros need a
  // void function; r.value is still returned.
  EXPECT_TRUE(r.ok) << text;
  return r.value;
}

class MathGuiTest : public ::testing::Test {
 protected:
  // Runs once per suite, before its first test, so fonts() is usable only between this and
  // TearDownTestSuite().
  static void SetUpTestSuite() { gui_ = std::make_unique<desktop::WindowlessGui>(); }
  static void TearDownTestSuite() { gui_.reset(); }

  const desktop::FontFamilies* fonts() const { return desktop::font_families(gui_->context()); }
  desktop::FormulaContext ctx() const { return {fonts(), white_, white_}; }

  desktop::FormulaLayout lay(const std::string& tree, float size, bool display = true) const {
    // The size is also passed as the base size, so a tree laid out at 14.2 does not count as a
    // script of a 20 formula; tests of reduced row gaps build their own FormulaStyle.
    return desktop::layout_formula(ctx(), parse_tree(tree), desktop::FormulaStyle{size, size, display});
  }
  desktop::FormulaLayout run(const std::string& text, std::string_view family, float size) const {
    return desktop::layout_text_run(fonts(), text, family, size, white_);
  }
  // Copies of the shapes of one kind, in drawing order.
  template <class T>
  static std::vector<T> shapes_of(const desktop::FormulaLayout& l) {
    std::vector<T> out;
    for (const auto& s : l.shapes)
      if (const auto* t = std::get_if<T>(&s)) out.push_back(*t);
    return out;
  }
  static std::vector<desktop::TextShape> texts(const desktop::FormulaLayout& l) {
    return shapes_of<desktop::TextShape>(l);
  }

  static inline std::unique_ptr<desktop::WindowlessGui> gui_;
  desktop::Rgba white_{255, 255, 255, 255};
};

}  // namespace desktop_test
