// Points in the plane: the points matrix, labels and legend, squares, stars,
// the separating line; vectors as arrows with the unit filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kind_fixtures.h"
#include "qv_engine/figures/kinds.h"
#include "support/figure_text.h"

namespace qv::figures {
namespace plane_points_test {
namespace {

using namespace qv::figures::testing;

// Checks the figure of points and vectors in the plane through one function, plane_points_figure,
// which picks its form from the declared kinds of the inputs and the shape of the outputs. A
// matrix of two columns gives points, with labels, squares, stars and a line added from the other
// values; without one, vectors of two entries are drawn as arrows from the origin. Each test
// declares inputs, supplies their texts and outputs, and reads the result from the caption and
// from counts of SVG classes. Inputs are matched by name, so a given value needs a declaration of
// the same name.
std::string many_rows(int n) {
  std::string s;
  // The second column cycles through 0, 1 and 2: many_rows(4) is "0 0; 1 1; 2 2; 3 0".
  for (int i = 0; i < n; ++i) s += (i ? "; " : "") + std::to_string(i) + " " + std::to_string(i % 3);
  return s;
}

TEST(PlanePointsFigure, PointsMatrix) {
  // Both ends of the row limit are tested from each side: 3 and 400 rows are drawn, 2 and 401 are
  // not. A third column refuses the matrix even when the row count fits.
  const struct {
    const char* name;
    std::string matrix;
    bool drawn;
  } cases[] = {
      {"three rows", "0 0; 1 1; 2 0", true},
      {"two rows", "0 0; 1 1", false},
      {"400 rows", many_rows(400), true},
      {"401 rows", many_rows(401), false},
      {"three columns", "0 0 0; 1 1 1; 2 0 2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GivenInput> g = {given("X", c.matrix)};
    FigureContext ctx;
    ctx.inputs = {declared("X", "matrix")};
    ctx.given = g;
    ctx.outputs = {output("n", "3")};
    auto d = plane_points_figure(ctx);
    ASSERT_EQ(d.has_value(), c.drawn);
    if (!d) continue;
    EXPECT_EQ(d->title, "The points of X in the plane");
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(PlanePointsFigure, LabelsColourThePoints) {
  const std::vector<GivenInput> g = {given("X", "0 0; 1 1; 2 0")};
  FigureContext ctx;
  ctx.inputs = {declared("X", "matrix")};
  ctx.given = g;
  // One label for each row of X, in row order: rows one and three share label 1 and so the first
  // dot class, and row two gets the second.
  ctx.outputs = {output("cls", "[1, -1, 1]")};
  auto d = plane_points_figure(ctx);
  ASSERT_TRUE(d);
  EXPECT_EQ(count_of(d->body, "<circle class=\"qvp-d\""), 2u);
  EXPECT_EQ(count_of(d->body, "<circle class=\"qvp-d2\""), 1u);
  EXPECT_EQ(d->caption, "The 3 rows of X as points (first column across, second up), coloured by cls.");
  EXPECT_NE(d->body.find(">cls 1</text>"), std::string::npos);
  EXPECT_NE(d->body.find(">cls -1</text>"), std::string::npos);
  EXPECT_TRUE(well_formed_svg(d->body));

  // Five distinct labels: four classes cycle, no legend.
  const std::vector<GivenInput> g5 = {given("X", "0 0; 1 1; 2 0; 3 1; 4 4")};
  // The context is used again with five rows and five labels, so that points and labels still
  // match in number.
  ctx.given = g5;
  ctx.outputs = {output("cls", R"(["a","b","c","d","e"])")};
  d = plane_points_figure(ctx);
  ASSERT_TRUE(d);
  // With four classes the fifth label, e, comes back to the class of a, which makes two dots of
  // the first class.
  EXPECT_EQ(count_of(d->body, "<circle class=\"qvp-d\""), 2u);
  EXPECT_EQ(d->body.find("qvp-lt"), std::string::npos);
}

TEST(PlanePointsFigure, Line) {
  // expect is searched from the dashed line onwards, so that an equal coordinate in the axes or
  // grid before it cannot satisfy the check.
  const struct {
    const char* name;
    const char* w;
    const char* expect;  // in the body
    bool line;
  } cases[] = {
      // y = 2 across the plot: both ends at one height.
      {"horizontal", "0, 1", "x1=\"96.0\"", true},
      {"vertical", "1, 0", "y1=\"278.0\"", true},
      {"zero w draws nothing", "0, 0", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With b = -2 the line w.x + b = 0 is y = 2 for w = (0, 1) and x = 2 for w = (1, 0); for w =
    // (0, 0) there is no such line.
    const std::vector<GivenInput> g = {given("X", "0 0; 4 4; 0 4"), given("w", c.w), given("b", "-2")};
    FigureContext ctx;
    ctx.inputs = {declared("X", "matrix"), declared("w", "vector"), declared("b", "number")};
    ctx.given = g;
    ctx.outputs = {output("n", "3")};
    auto d = plane_points_figure(ctx);
    ASSERT_TRUE(d);
    // The dash pattern serves as the mark of the separating line, so nothing else in these plots
    // may be dashed.
    const std::size_t at = d->body.find("stroke-dasharray");
    EXPECT_EQ(at != std::string::npos, c.line);
    if (at != std::string::npos) {
      EXPECT_NE(d->body.find(c.expect, at), std::string::npos) << d->body.substr(at, 120);
      if (std::string(c.name) == "horizontal") {
        // y of 2 is the middle of the range 0 to 4.
        EXPECT_NE(d->body.find("y1=\"161.0\" x2=\"504.0\" y2=\"161.0\"", at), std::string::npos);
      }
    }
    // The sentence on the line closes the caption in all three rows, also for the zero w that
    // draws nothing.
    const std::string end = " Line: where w.x + b = 0.";
    EXPECT_EQ(d->caption.substr(d->caption.size() - end.size()), end);
    // A w that is used for the line must not be drawn a second time as a star, although it is a
    // vector of two entries.
    EXPECT_EQ(d->caption.find("Star: w"), std::string::npos);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(PlanePointsFigure, SquaresAndStars) {
  // X comes first and gives the points; the second matrix, C, becomes squares, and the vector q
  // becomes a star.
  const std::vector<GivenInput> g = {given("X", "0 0; 4 4; 0 4"), given("C", "1 1; 2 2"), given("q", "3, 1")};
  FigureContext ctx;
  ctx.inputs = {declared("X", "matrix"), declared("C", "matrix"), declared("q", "vector")};
  ctx.given = g;
  ctx.outputs = {output("centres", "[[1,2],[3,4],[0,0]]")};
  auto d = plane_points_figure(ctx);
  ASSERT_TRUE(d);
  // The 3 rows of centres and the 2 rows of C make 5 squares; the caption names the output before
  // the input.
  EXPECT_EQ(count_of(d->body, "<rect class=\"qvp-k\""), 5u);
  EXPECT_EQ(count_of(d->body, "<path class=\"qvp-m\""), 1u);
  EXPECT_EQ(d->caption,
            "The 3 rows of X as points (first column across, second up). Squares: centres (3 points). Squares: C "
            "(2 points). Star: q = (3, 1).");
  EXPECT_TRUE(well_formed_svg(d->body));
}

TEST(PlanePointsFigure, Vectors) {
  // A null caption means that no figure is expected. At least two non-zero vectors must remain,
  // one of them an answer: z and v leave only one arrow, and u with u2 has no answer. A zero
  // vector in the right unit is named in the caption as not drawn, while p, in m instead of V, is
  // dropped without a word.
  const struct {
    const char* name;
    std::vector<GivenInput> given;
    std::vector<OutputEntry> outputs;
    const char* caption;
  } cases[] = {
      {"answer, given and zero",
       {given("u", "1, 2"), given("z", "0, 0")},
       {output("v", "[3, 4]", "V")},
       "Each vector drawn from the origin: u = (1, 2), v = (3, 4) (answers drawn bold). Zero (not drawn): z."},
      {"one non-zero vector left", {given("z", "0, 0")}, {output("v", "[3, 4]", "V")}, nullptr},
      {"another unit is dropped",
       {given("u", "1, 2"), given("p", "5, 5")},
       {output("v", "[3, 4]", "V")},
       "Each vector drawn from the origin: u = (1, 2), v = (3, 4) (answers drawn bold)."},
      {"no answer vector", {given("u", "1, 2"), given("u2", "2, 1")}, {output("n", "1")}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureContext ctx;
    // All four names are declared for each row, though a row gives values for two at most; a
    // declared vector without a value adds nothing to the figure.
    ctx.inputs = {declared("u", "vector", "V"), declared("z", "vector", "V"), declared("p", "vector", "m"),
                  declared("u2", "vector", "V")};
    ctx.given = c.given;
    ctx.outputs = c.outputs;
    auto d = plane_points_figure(ctx);
    ASSERT_EQ(d.has_value(), c.caption != nullptr);
    if (!d) continue;
    EXPECT_EQ(d->title, "The vectors in the plane");
    EXPECT_EQ(d->caption, c.caption);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

// The labels of the vectors stay inside the picture, off each other and off
// every tip: the vectors of poles_zeros answers whose labels ran out on the
// right or lay on each other.
TEST(PlanePointsFigure, VectorLabelsStayInsideThePictureAndApart) {
  const struct {
    const char* name;
    std::vector<GivenInput> given;
    std::vector<OutputEntry> outputs;
  } cases[] = {
      {"b = -0.18, -0.34 with the poles 0.3683 and 1.032", {given("b", "-0.18, -0.34")}, {output("poles", "[0.3683, 1.032]")}},
      {"b = 0.88, -0.59, -0.14 with a = 1, 1.42, -1.1",
       {given("a", "1.0, 1.42")},
       {output("zeros", "[-0.1858, 0.8563]"), output("poles", "[-1.932, 0.5694]")}},
      {"a = 1, -0.08 with the pole 0.08", {given("a", "1, -0.08")}, {output("poles", "[0, 0.08]")}},
      {"b = -0.63, -0 with the poles -1.428 and -0.04202",
       {given("b", "-0.63, -0.0")},
       {output("poles", "[-1.428, -0.04202]")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureContext ctx;
    ctx.inputs = {declared("a", "vector"), declared("b", "vector")};
    ctx.given = c.given;
    ctx.outputs = c.outputs;
    auto d = plane_points_figure(ctx);
    ASSERT_TRUE(d);
    // One label for each vector shows that the layout did not gain room by leaving a label out.
    EXPECT_EQ(count_of(d->body, "class=\"qvp-bt\""), c.given.size() + c.outputs.size());
    // Each problem is added as a failure of its own, so one run reports them all for each row.
    for (const std::string& p : figure_text::text_rule_problems(d->body)) ADD_FAILURE() << p;
  }
}

TEST(PlanePointsFigure, ArrowClassesAndFiveArrows) {
  // Two given vectors and four answers make six, one more than the five that are drawn.
  const std::vector<GivenInput> g = {given("u", "1, 2"), given("u2", "2, 1")};
  FigureContext ctx;
  ctx.inputs = {declared("u", "vector"), declared("u2", "vector")};
  ctx.given = g;
  ctx.outputs = {output("a", "[1, 1]"), output("b", "[2, 3]"), output("c", "[3, 1]"), output("d", "[4, 4]")};
  auto d = plane_points_figure(ctx);
  ASSERT_TRUE(d);
  // Both given vectors share one class, while the class of an answer follows its position in the
  // whole list, counted from 0 with the given vectors first.
  EXPECT_EQ(count_of(d->body, "<line class=\"qvp-c4\""), 2u);
  EXPECT_EQ(count_of(d->body, "<line class=\"qvp-c3\""), 1u);  // a at position 2
  EXPECT_EQ(count_of(d->body, "<line class=\"qvp-c\""), 1u);   // b at position 3
  EXPECT_EQ(count_of(d->body, "<line class=\"qvp-c2\""), 1u);  // c at position 4; d is the sixth
  // The vector left out of the drawing must not be named in the caption either.
  EXPECT_EQ(d->caption.find("d = "), std::string::npos);
  EXPECT_TRUE(well_formed_svg(d->body));
}

TEST(PlanePointsFigure, EdgeInputsGiveNoPlane) {
  // The same X with the same output gives a figure on its own, so the edges input is what prevents
  // it here.
  const std::vector<GivenInput> g = {given("X", "0 0; 1 1; 2 0"), given("g", "A-B")};
  FigureContext ctx;
  ctx.inputs = {declared("X", "matrix"), declared("g", "edges")};
  ctx.given = g;
  ctx.outputs = {output("n", "3")};
  EXPECT_FALSE(plane_points_figure(ctx));
}

}  // namespace
}  // namespace plane_points_test
}  // namespace qv::figures
