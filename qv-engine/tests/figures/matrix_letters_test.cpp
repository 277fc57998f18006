// The matrix output and letter shift figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figures/letter_shift.h"
#include "kind_fixtures.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace matrix_letters_test {
namespace {

using namespace qv::figures::testing;

// Checks when the matrix output and letter shift figures are drawn and what their titles, captions
// and SVG bodies say. The table tests fill a FigureContext for each row, call the figure function
// and first compare whether a figure came back; a null title or caption end in the row means that
// none is expected. Rows that do expect one go on to the text checks and to well_formed_svg.
std::string rows_json(int rows) {
  std::string s = "[";
  // The comma goes before each row but the first, so rows_json(2) gives [[1,2],[1,2]].
  for (int i = 0; i < rows; ++i) s += std::string(i ? "," : "") + "[1,2]";
  return s + "]";
}

TEST(MatrixOutputFigure, WhichOutputIsDrawn) {
  const struct {
    const char* name;
    std::vector<OutputEntry> outputs;
    const char* title;
  } cases[] = {
      {"edge outputs are graphs", {output("edge_weights", "[[1,2,3],[4,5,6],[7,8,9]]")}, nullptr},
      {"a 2 by 2 output", {output("H", "[[1,2],[3,4]]")}, "The computed H (2 x 2)"},
      {"one cell is skipped", {output("a", "[[5]]"), output("B", "[[1,2,3]]", "", "the gains")},
       "The gains, as computed (1 x 3)"},
      {"41 rows are no matrix", {output("M", rows_json(41))}, nullptr},
      {"40 rows are", {output("M", rows_json(40))}, "The computed M (40 x 2)"},
      {"ragged rows", {output("M", "[[1,2],[3]]")}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureContext ctx;
    ctx.outputs = c.outputs;
    auto d = matrix_output_figure(ctx);
    // ASSERT leaves the whole test function, so the rows after a mismatch do not run.
    ASSERT_EQ(d.has_value(), c.title != nullptr);
    if (!d) continue;
    EXPECT_EQ(d->title, c.title);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
  FigureContext ctx;
  ctx.outputs = {output("H", "[[1,2],[3,4]]")};
  EXPECT_EQ(matrix_output_figure(ctx)->caption,
            "Each cell is one entry of H for your inputs (row by row; shade by size and sign).");
}

TEST(LetterShiftFigure, LettersAndShifts) {
  EXPECT_EQ(ascii_letters("a-b c\xC3\xA9"), "abc");
  // Letters count from 0 whatever their case, and the shift runs forward round 26: a to Z is 25 -
  // 0 = 25, and z to a is 0 - 25 + 26 = 1.
  EXPECT_EQ(letter_shift('a', 'Z'), 25);
  EXPECT_EQ(letter_shift('H', 'k'), 3);
  EXPECT_EQ(letter_shift('z', 'a'), 1);
  EXPECT_EQ(letter_shift('q', 'q'), 0);
}

TEST(LetterShiftFigure, Pairs) {
  const std::string fifty(50, 'a');
  const std::string fifty_out(50, 'b');
  const struct {
    const char* name;
    std::string in;
    std::vector<OutputEntry> outputs;
    std::vector<std::string> labels;
    const char* caption_end;
  } cases[] = {
      {"Hello to Khoor", "Hello", {output("c", "\"Khoor\"")}, {">HK<", ">eh<", ">lo<", ">or<"}, "it moved."},
      {"abc to ZAB", "abc", {output("c", "\"ZAB\"")}, {">aZ<", ">25<"}, "it moved."},
      {"blanks and signs", "a-b c", {output("c", "\"x y z\"")}, {">ax<", ">by<", ">cz<"}, "it moved."},
      {"fifty letters", fifty, {output("c", "\"" + fifty_out + "\"")}, {">ab<"}, "it moved (first 40 letters)."},
      {"one letter", "a", {output("c", "\"b\"")}, {}, nullptr},
      {"five letters and six, then five", "abcde", {output("c", "\"abcdef\""), output("d", "\"bcdef\"")},
       {">ab<", "the same position of d"}, "it moved."},
      {"numbers are no texts", "abc", {output("c", "3")}, {}, nullptr},
  };
  // In the row with two outputs, c has six letters against the five of the input and is passed
  // over; the labels expect d, whose first pair is a to b.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GivenInput> g = {given("msg", c.in)};
    FigureContext ctx;
    ctx.inputs = {declared("msg", "text")};
    ctx.given = g;
    ctx.outputs = c.outputs;
    auto d = letter_shift_figure(ctx);
    ASSERT_EQ(d.has_value(), c.caption_end != nullptr);
    if (!d) continue;
    EXPECT_EQ(d->title, "How far each letter of msg moves");
    const std::string end = c.caption_end;
    EXPECT_EQ(d->caption.substr(d->caption.size() - end.size()), end);
    // A label counts whether it stands in the drawing or in the caption, so a row can list both
    // kinds together.
    for (const auto& l : c.labels) {
      EXPECT_TRUE(d->body.find(l) != std::string::npos || d->caption.find(l) != std::string::npos) << l;
    }
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(LetterShiftFigure, OnlyTextInputs) {
  const std::vector<GivenInput> g = {given("msg", "Hello")};
  FigureContext ctx;
  // The same Hello and Khoor give a figure when msg is declared as text, so the declared kind is
  // what refuses it here.
  ctx.inputs = {declared("msg", "choice")};
  ctx.given = g;
  ctx.outputs = {output("c", "\"Khoor\"")};
  EXPECT_FALSE(letter_shift_figure(ctx));
}

}  // namespace
}  // namespace matrix_letters_test
}  // namespace qv::figures
