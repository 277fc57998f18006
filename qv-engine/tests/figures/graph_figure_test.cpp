// The graph figure: edges from inputs or outputs, node limits, coordinates,
// filled, ringed and labelled nodes, weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kind_fixtures.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {
namespace graph_figure_test {
namespace {

using namespace qv::figures::testing;

// A chain of count pairs runs through count + 1 different nodes, so 31 pairs make 32 nodes.
// Without chain the pair A, B is repeated, which raises the number of edges while the nodes stay
// at two. That way each limit can be tested without touching the other.
std::string pairs_json(int count, bool chain = false) {
  std::string s = "[";
  for (int i = 0; i < count; ++i) {
    if (i) s += ",";
    if (chain) {
      s += "[\"n" + std::to_string(i) + "\",\"n" + std::to_string(i + 1) + "\"]";
    } else {
      s += "[\"A\",\"B\"]";
    }
  }
  return s + "]";
}

// The names cycle through N0 to N4 and M0 to M6, so there are never more than 12 nodes, and a pair
// repeats only after 35 edges. Weights count up from 1: with two edges the text is "N0-M0 1, N1-M1
// 2".
std::string edge_text(int count, bool weights) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ", ";
    s += "N" + std::to_string(i % 5) + "-M" + std::to_string(i % 7);
    if (weights) s += " " + std::to_string(i + 1);
  }
  return s;
}

TEST(GraphFigure, TriangleFromAnOutput) {
  FigureContext ctx;
  ctx.outputs = {output("edges", R"([["A","B"],["B","C"],["C","A"]])")};
  auto d = graph_figure(ctx);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "The computed edges as a graph");
  EXPECT_EQ(d->caption, "The 3 edges as given, drawn with the nodes on a circle.");
  EXPECT_NE(d->body.find("cx=\"300.0\" cy=\"56.0\" r=\"13\""), std::string::npos);  // A at the top
  // The needle takes in the tag name, so other elements with this class are not counted as edges.
  EXPECT_EQ(count_of(d->body, "<line class=\"qvp-k\""), 3u);
  EXPECT_TRUE(well_formed_svg(d->body));
}

TEST(GraphFigure, EdgeAndNodeLimits) {
  const struct {
    const char* name;
    // One bad element makes the whole output unusable; the good pairs beside it are not drawn. Too
    // many pairs are cut to the first 60, but too many nodes give no figure: 32 are drawn and 33
    // are not. The radius drops from 13 to 9 between 16 and 17 nodes.
    std::string edges;
    bool drawn;
    // Looked for in the body and in the caption, since the cases aim at one or the other. Where
    // nothing is drawn it is never read.
    const char* expect;
  } cases[] = {
      {"an element of one node spoils the output", R"([["A","B"],["B","C"],["C","A"],["D"]])", false, ""},
      {"an element that is no list", R"([["A","B"],"C"])", false, ""},
      {"61 pairs: the first 60 drawn", pairs_json(61), true, "The 60 edges as given"},
      {"33 nodes", pairs_json(32, true), false, ""},
      {"32 nodes, radius 9", pairs_json(31, true), true, "r=\"9\""},
      {"17 nodes, radius 9", pairs_json(16, true), true, "r=\"9\""},
      {"16 nodes, radius 13", pairs_json(15, true), true, "r=\"13\""},
      {"numbers as node texts", R"([[1,2],[2.5,true]])", true, ">2.5</text>"},
      {"empty list", "[]", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FigureContext ctx;
    ctx.outputs = {output("edge_list", c.edges)};
    auto d = graph_figure(ctx);
    ASSERT_EQ(d.has_value(), c.drawn);
    if (!d) continue;
    EXPECT_TRUE(d->body.find(c.expect) != std::string::npos || d->caption.find(c.expect) != std::string::npos);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(GraphFigure, EdgeListInput) {
  const struct {
    const char* name;
    // An edge-list input of 61 edges gives no figure at all, unlike an output of 61 pairs, which
    // is cut to 60.
    int edges;
    bool weights;
    bool drawn;
    // Weights are written for up to 30 edges. With 31 the graph is still drawn, but neither the
    // numbers nor the note in the caption appear.
    bool weights_written;
  } cases[] = {
      {"61 edges", 61, false, false, false},
      {"30 weighted edges", 30, true, true, true},
      {"31 weighted edges", 31, true, true, false},
      {"unweighted", 4, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GivenInput> g = {given("g", edge_text(c.edges, c.weights))};
    FigureContext ctx;
    ctx.inputs = {declared("g", "edges")};
    ctx.given = g;
    // This output holds no edges, so the graph can only come from the input g.
    ctx.outputs = {output("total", "1")};
    auto d = graph_figure(ctx);
    ASSERT_EQ(d.has_value(), c.drawn);
    if (!d) continue;
    // rfind with position 0 can match at the very start only, which makes this a starts-with
    // check.
    EXPECT_EQ(d->title.rfind("The network of g (", 0), 0u) << d->title;
    EXPECT_EQ(d->caption.find(" (weights written on them)") != std::string::npos, c.weights_written);
    EXPECT_EQ(d->body.find("qvp-vt") != std::string::npos, c.weights_written);
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(GraphFigure, CoordinatesFromAMatrixInput) {
  const struct {
    const char* name;
    const char* matrix;
    // False does not mean that there is no figure: the graph is drawn in every case, just not at
    // the given coordinates.
    bool placed;
  } cases[] = {
      {"rows 1 to 3 of four", "0 0; 1 0; 0 1; 1 1", true},
      {"too few rows for node 3", "0 0; 1 0; 0 1", false},
      {"three columns", "0 0 0; 1 0 0; 0 1 0; 1 1 0", false},
      {"all at one point", "2 2; 2 2; 2 2; 2 2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GivenInput> g = {given("xy", c.matrix)};
    FigureContext ctx;
    ctx.inputs = {declared("xy", "matrix")};
    ctx.given = g;
    // A node's number is its row counted from 0, so nodes 1, 2 and 3 need four rows and row 0 goes
    // unused. Three rows end at row 2, which leaves node 3 without a place.
    ctx.outputs = {output("edges", "[[1,2],[2,3]]")};
    auto d = graph_figure(ctx);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption.find("at the given coordinates.") != std::string::npos, c.placed) << d->caption;
    EXPECT_TRUE(well_formed_svg(d->body));
  }
  // Nodes that share one point sit in the middle of the plot.
  const std::vector<GivenInput> g = {given("xy", "2 2; 2 2; 2 2; 2 2")};
  FigureContext ctx;
  ctx.inputs = {declared("xy", "matrix")};
  ctx.given = g;
  ctx.outputs = {output("edges", "[[1,2],[2,3]]")};
  auto d = graph_figure(ctx);
  ASSERT_TRUE(d);
  // The points have no spread in either direction, so there is no range to scale by. All three
  // circles must land on the same centre.
  EXPECT_EQ(count_of(d->body, "cx=\"300.0\" cy=\"161.0\""), 3u);
}

TEST(GraphFigure, FilledRingedAndLabelledNodes) {
  const std::string square = R"([["A","B"],["B","C"],["C","D"],["D","A"]])";
  const struct {
    const char* name;
    std::vector<OutputEntry> extra;
    // Null means that the case has no input at all; otherwise the text is given as the input
    // start.
    const char* ring_text;
    // Only the end of the caption is compared. Where it is "on a circle." no sentence about
    // filled, ringed or labelled nodes may follow. That covers answers and inputs that name every
    // node, as these single out none, and the output called result, which fills nothing although
    // it names B.
    const char* caption_end;
  } cases[] = {
      {"best_node fills", {output("best_node", "\"B\"")}, nullptr, " Filled: nodes named by the answer (B)."},
      {"result fills nothing", {output("result", "\"B\"")}, nullptr, "on a circle."},
      {"a list naming two of four", {output("path", R"(["A","C"])")}, nullptr, " Filled: nodes named by the answer (A, C)."},
      {"a list naming all four", {output("path", R"(["A","B","C","D"])")}, nullptr, "on a circle."},
      {"values under the nodes", {output("load", "[0.5, 1.25, 2, 3]")}, nullptr, " Under each node: its load."},
      {"a text input rings two", {}, "A, C", " Ringed: nodes named in the inputs (A, C)."},
      {"a text input naming no node", {}, "Z", "on a circle."},
      {"pieces lose their white space", {}, "B\xC2\xA0,\tC", " Ringed: nodes named in the inputs (B, C)."},
      {"as many pieces as nodes ring nothing", {}, "A B C D", "on a circle."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GivenInput> g;
    FigureContext ctx;
    if (c.ring_text) {
      g.push_back(given("start", c.ring_text));
      ctx.inputs = {declared("start", "text")};
    }
    ctx.given = g;
    ctx.outputs = {output("edges", square)};
    for (const auto& e : c.extra) ctx.outputs.push_back(e);
    auto d = graph_figure(ctx);
    ASSERT_TRUE(d);
    const std::string end = c.caption_end;
    // Without this the subtraction below could wrap around for a short caption, and substr would
    // throw.
    ASSERT_GE(d->caption.size(), end.size());
    EXPECT_EQ(d->caption.substr(d->caption.size() - end.size()), end) << d->caption;
    EXPECT_TRUE(well_formed_svg(d->body));
  }
}

TEST(GraphFigure, LongNodeNamesAreCut) {
  FigureContext ctx;
  ctx.outputs = {output("edges", R"([["Alpha","Bob"]])")};
  auto d = graph_figure(ctx);
  ASSERT_TRUE(d);
  // Alpha is cut to one letter and three dots, four characters in all, while the three letters of
  // Bob stay whole.
  EXPECT_NE(d->body.find(">A...</text>"), std::string::npos);
  EXPECT_NE(d->body.find(">Bob</text>"), std::string::npos);
}

}  // namespace
}  // namespace graph_figure_test
}  // namespace qv::figures

namespace qv::figures {
namespace graph_figure_test {
namespace {

using namespace qv::figures::testing;

TEST(GraphFigure, ValueAndWeightTexts) {
  FigureContext ctx;
  // 1e400 is beyond the range of a double, so load has just two usable numbers for three nodes.
  ctx.outputs = {output("edges", R"([["A","B"],["B","C"]])"), output("load", "[0.12345, 2, 1e400]"),
                 output("rank", "[1234.5, 2, 3]")};
  auto d = graph_figure(ctx);
  ASSERT_TRUE(d);
  // 1e400 is no finite number, so the next list gives the values.
  EXPECT_NE(d->body.find(">1.23e+03</text>"), std::string::npos) << d->body;
  // 27 is the length of the expected sentence with its leading space; it has to change along with
  // the text.
  EXPECT_EQ(d->caption.substr(d->caption.size() - 27), " Under each node: its rank.");

  const std::vector<GivenInput> g = {given("g", "A-B 4.25, B-C 1e-7")};
  ctx.inputs = {declared("g", "edges")};
  ctx.given = g;
  // Replacing the outputs takes away the edges, load and rank of the first half, so the second
  // graph is built from g.
  ctx.outputs = {output("total", "1")};
  d = graph_figure(ctx);
  ASSERT_TRUE(d);
  EXPECT_NE(d->body.find("text-anchor=\"middle\">4.25</text>"), std::string::npos);
  // The weight typed as 1e-7 comes out as 1e-07, in the form that %g prints. The attribute in the
  // needle ties the match to a centred text.
  EXPECT_NE(d->body.find("text-anchor=\"middle\">1e-07</text>"), std::string::npos);
  EXPECT_EQ(d->caption, "The 2 edges as given (weights written on them), drawn with the nodes on a circle.");
  EXPECT_TRUE(well_formed_svg(d->body));
}

}  // namespace
}  // namespace graph_figure_test
}  // namespace qv::figures
