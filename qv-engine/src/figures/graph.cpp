// The graph figure: an edge list of an input or of a computed output drawn
// as a network, nodes on an ellipse or at the coordinates a two-column
// matrix input gives them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/chart.h"
#include "figures/labels.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/json/json.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/text.h"

namespace qv::figures {
namespace {

// Draws a network from a list of edges, taken from an edge input or, failing that, from outputs
// whose name contains "edge". Nodes are collected in order of first appearance, and that order is
// the index shared by positions, coordinates and node labels. Later steps look through the outputs
// for nodes to fill and values to print, and through the other inputs for nodes to ring. Layout
// comes after that, then edges are written before nodes. Too many edges or nodes, or none at all,
// give no figure.
constexpr std::size_t kMaxEdges = 60;
constexpr std::size_t kMaxNodes = 32;
// Above this many edges the lines are still drawn but their weights are not.
constexpr std::size_t kMaxWeightLabels = 30;
constexpr std::size_t kMaxNodeList = 64;

// A JSON string gives its text; any other value its compact JSON text.
std::string node_text(const Json& v) {
  if (v.is_string()) return v.as_string();
  return json_write(v);
}

// A JSON string its text; a number written as a whole number within the
// signed 64-bit range its plain decimal; anything else nothing.
std::optional<std::string> entry_text(const Json& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_number()) {
    if (auto i = read_i64_text(v.number_text())) return std::to_string(*i);
  }
  return std::nullopt;
}

// An optional "+", digits only, within 64 bits unsigned, below `rows`.
std::optional<std::size_t> row_index(std::string_view text, std::size_t rows) {
  auto v = read_u64_text(text);
  // The range test comes before the cast, so a huge number cannot be cut down to a valid row.
  if (!v || *v >= rows) return std::nullopt;
  return static_cast<std::size_t>(*v);
}

bool contains_text(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

void trim_white(std::string& s) { s = std::string(trim_white_space(s)); }

// Nodes named by the pieces of an input's text, or none.
std::vector<std::string> input_pieces(std::string_view text, std::string_view type) {
  std::vector<std::string> pieces;
  // A number input is one piece, never split.
  if (type == "number") {
    std::string s(text);
    trim_white(s);
    if (!s.empty()) pieces.push_back(s);
    return pieces;
  }
  std::string cur;
  auto flush = [&] {
    trim_white(cur);
    if (!cur.empty()) pieces.push_back(cur);
    cur.clear();
  };
  for (char c : text) {
    // Runs of separators give no empty pieces, because flush drops blanks: "3, 5;7" gives 3, 5 and
    // 7.
    if (c == ',' || c == ';' || c == ' ') {
      flush();
    } else {
      cur += c;
    }
  }
  flush();
  return pieces;
}

}  // namespace

std::optional<FigureDraft> graph_figure(const FigureContext& ctx) {
  std::vector<Edge> edges;
  std::string source;
  bool from_input = false;

  // Edges from the first edge-list input that holds any.
  bool input_search_done = false;
  for (const auto& g : ctx.given) {
    if (input_search_done) break;
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi || !fi->spec || fi->type != "edges") continue;
    CoerceOutcome c = coerce_input(*fi->spec, g.value);
    // A value that does not fit its declared type is passed over, and a later edge input may still
    // serve.
    if (!c.ok()) continue;
    const auto* list = std::get_if<std::vector<Edge>>(&c.value.v);
    if (!list) continue;
    // An empty list ends the search among the inputs, so the edges are then looked for in the
    // outputs.
    if (list->empty()) {
      input_search_done = true;
      break;
    }
    // Copied because the list belongs to the coercion result, which ends with this pass of the
    // loop.
    edges = *list;
    source = g.name;
    from_input = true;
    input_search_done = true;
  }

  if (!from_input) {
    for (const auto& o : ctx.outputs) {
      if (o.name.find("edge") == std::string::npos || !o.value.is_array()) continue;
      const auto& items = o.value.items();
      // A computed list is cut to its first 60 entries, whereas an input list longer than that is
      // refused by the size test below.
      const std::size_t n = std::min(items.size(), kMaxEdges);
      for (std::size_t i = 0; i < n; ++i) {
        const Json& e = items[i];
        // One entry that is not at least a pair means this is no edge list, and the whole figure
        // is given up. Items after the second are ignored, so computed edges carry no weight.
        if (!e.is_array() || e.items().size() < 2) return std::nullopt;
        edges.push_back(Edge{node_text(e.items()[0]), node_text(e.items()[1]), std::nullopt});
      }
      source = o.name;
    }
  }
  if (edges.empty() || edges.size() > kMaxEdges) return std::nullopt;

  // Nodes in order of first appearance.
  std::vector<std::string> nodes;
  for (const auto& e : edges) {
    // Edges b-a and a-c give the nodes b, a, c.
    for (const std::string* t : {&e.u, &e.v}) {
      if (!contains_text(nodes, *t)) {
        nodes.push_back(*t);
        if (nodes.size() > kMaxNodes) return std::nullopt;
      }
    }
  }
  const std::size_t n = nodes.size();
  // Would return n for an unknown text; it is called only with edge ends, which are all in the
  // list.
  auto node_index = [&](std::string_view t) -> std::size_t {
    return static_cast<std::size_t>(std::find(nodes.begin(), nodes.end(), t) - nodes.begin());
  };

  // Coordinates from the last qualifying two-column matrix input.
  std::optional<std::vector<std::pair<double, double>>> coords;
  for (const auto& g : ctx.given) {
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi || !fi->spec || fi->type != "matrix") continue;
    CoerceOutcome c = coerce_input(*fi->spec, g.value);
    if (!c.ok()) continue;
    const auto* m = std::get_if<ArgValue::Matrix>(&c.value.v);
    if (!m || m->empty() || (*m)[0].size() != 2) continue;
    std::vector<std::pair<double, double>> xy;
    bool ok = true;
    for (const auto& t : nodes) {
      // Node names must be row numbers counted from 0: node "2" takes the third row, and a node
      // called "A" rules the matrix out.
      auto idx = row_index(t, m->size());
      // Only the first row's width was checked above, so each row is checked before its second
      // column is read.
      if (!idx || (*m)[*idx].size() < 2) {
        ok = false;
        break;
      }
      xy.emplace_back((*m)[*idx][0], (*m)[*idx][1]);
    }
    if (ok) coords = std::move(xy);
  }

  // Filled nodes and per-node values from the outputs.
  std::vector<std::string> filled;
  std::optional<std::string> values_name;
  std::vector<std::string> value_texts;
  for (const auto& o : ctx.outputs) {
    if (o.value.is_array()) {
      const auto& items = o.value.items();
      if (items.empty() || items.size() > kMaxNodeList) continue;
      std::vector<std::optional<std::string>> texts;
      for (const auto& it : items) texts.push_back(entry_text(it));
      bool all_numbers = true;
      std::vector<double> nums;
      for (const auto& it : items) {
        auto x = finite_number(it);
        if (!x) {
          all_numbers = false;
          break;
        }
        nums.push_back(*x);
      }
      bool all_name_nodes = true;
      for (const auto& t : texts) {
        if (!t || !contains_text(nodes, *t)) {
          all_name_nodes = false;
          break;
        }
      }
      // Whole numbers that all name nodes are more likely an order of nodes than values. With
      // nodes 0, 1, 2 the output [2, 0, 1] is neither printed nor filled, while [0.5, 1.2, 3] is
      // taken as values.
      bool whole_naming = all_numbers && all_name_nodes;
      // Only the first such output is used. Its size equals n, so value_texts has an entry for
      // every index the drawing loop reads.
      if (items.size() == n && all_numbers && !values_name && !whole_naming) {
        values_name = o.name;
        for (double x : nums) value_texts.push_back(format_sig(x, 3));
      } else if (all_name_nodes && items.size() < n) {
        for (const auto& t : texts) {
          if (!contains_text(filled, *t)) filled.push_back(*t);
        }
      }
    } else if (o.value.is_string() || o.value.is_number()) {
      auto t = entry_text(o.value);
      if (!t || !contains_text(nodes, *t)) continue;
      // A lone number may match a node by chance, such as a count of 3 beside a node "3", so the
      // output's name must also contain one of these words.
      static constexpr std::string_view kWords[] = {"best", "most", "node", "nearest", "farthest"};
      bool named = false;
      for (auto w : kWords) named = named || o.name.find(w) != std::string::npos;
      if (named) filled.push_back(*t);
    }
  }

  // Ringed nodes from the other inputs.
  std::vector<std::string> ringed;
  for (const auto& g : ctx.given) {
    if (g.name == source) continue;
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi) continue;
    if (fi->type != "text" && fi->type != "integer" && fi->type != "vector" && fi->type != "number") continue;
    std::string text = value_as_text(g.value).value_or("");
    auto pieces = input_pieces(text, fi->type);
    // As with the filled nodes, an input with as many pieces as there are nodes would not set any
    // apart.
    if (pieces.size() >= n) continue;
    bool all = true;
    for (const auto& p : pieces) all = all && contains_text(nodes, p);
    if (!all) continue;
    for (const auto& p : pieces) {
      if (!contains_text(ringed, p)) ringed.push_back(p);
    }
  }

  // Layout.
  std::vector<std::pair<double, double>> pos(n);
  if (!coords) {
    for (std::size_t i = 0; i < n; ++i) {
      // Starts at the top and runs clockwise, since y grows downward in SVG. With 4 nodes the
      // first lies at (300, 56) and the second at (436.25, 165).
      double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n) - std::numbers::pi / 2;
      pos[i] = {300 + 136.25 * std::cos(t), 165 + 109 * std::sin(t)};
    }
  } else {
    // NaN stands for "nothing seen yet"; NaN coordinates are skipped so that they do not spoil the
    // range of the others.
    double xmin = NAN, xmax = NAN, ymin = NAN, ymax = NAN;
    for (const auto& [x, y] : *coords) {
      if (!std::isnan(x)) {
        xmin = std::isnan(xmin) ? x : std::min(xmin, x);
        xmax = std::isnan(xmax) ? x : std::max(xmax, x);
      }
      if (!std::isnan(y)) {
        ymin = std::isnan(ymin) ? y : std::min(ymin, y);
        ymax = std::isnan(ymax) ? y : std::max(ymax, y);
      }
    }
    double sx = xmax - xmin, sy = ymax - ymin;
    double span = std::isnan(sy) ? sx : std::max(sx, sy);
    // Catches a NaN span as well as a zero one, which arises when all nodes share one point.
    if (!(span >= 1e-300)) span = 1e-300;
    double h = 0.58 * span;
    // The plot is 408 by 234, and this ratio gives both axes the same scale, so shapes are not
    // stretched. A span of 10 gives h = 5.8 and w of about 10.11, or about 20.17 pixels per unit
    // each way.
    double w = 408 * h / 234;
    double cx = (xmin + xmax) / 2, cy = (ymin + ymax) / 2;
    double xlo = cx - w, xhi = cx + w, ylo = cy - h, yhi = cy + h;
    // Widens a range that has no usable width. With all nodes at (5, 5) the tiny margin is lost in
    // rounding, so 5 to 5 becomes 4.5 to 5.5 and the nodes land in the middle.
    auto guard = [](double& lo, double& hi) {
      if (lo >= hi || !std::isfinite(hi - lo)) {
        double pad = lo == 0 ? 1 : 0.1 * std::fabs(lo);
        lo -= pad;
        hi += pad;
      }
    };
    guard(xlo, xhi);
    guard(ylo, yhi);
    for (std::size_t i = 0; i < n; ++i) {
      auto [x, y] = (*coords)[i];
      // The y axis is turned over: ylo lands at 278 near the bottom and yhi at 44 near the top.
      pos[i] = {96 + 408 * (x - xlo) / (xhi - xlo), 278 - 234 * (y - ylo) / (yhi - ylo)};
    }
  }
  // Coordinates that cannot be placed (NaN data, extreme ranges) sit in the
  // middle of the plot so that every number written is finite.
  for (auto& [x, y] : pos) {
    // The middle is 96 + 408 / 2 = 300 across and 278 - 234 / 2 = 161 down.
    if (!std::isfinite(x)) x = 300;
    if (!std::isfinite(y)) y = 161;
  }

  const double r = n <= 16 ? 13 : 9;
  std::string body;
  draw_note(body, ctx.summary);
  bool weights_drawn = false;
  // SVG paints in document order, so the lines go first and the node circles cover their ends.
  for (const auto& e : edges) {
    auto [x1, y1] = pos[node_index(e.u)];
    auto [x2, y2] = pos[node_index(e.v)];
    body += "<line class=\"qvp-k\" x1=\"" + svg_f1(x1) + "\" y1=\"" + svg_f1(y1) + "\" x2=\"" + svg_f1(x2) +
            "\" y2=\"" + svg_f1(y2) + "\"/>";
    if (edges.size() <= kMaxWeightLabels && e.weight) {
      // Set only when a weight is really written, as the caption mentions weights on that ground.
      weights_drawn = true;
      body += "<text class=\"qvp-vt\" x=\"" + svg_f1((x1 + x2) / 2 + 4) + "\" y=\"" + svg_f1((y1 + y2) / 2 - 4) +
              "\" text-anchor=\"middle\">" + xml_escape(format_sig(*e.weight, 4)) + "</text>";
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    auto [x, y] = pos[i];
    // The ring is 5 wider than the node and does not affect its fill, so a node can be both ringed
    // and filled.
    if (contains_text(ringed, nodes[i])) {
      body += "<circle class=\"qvp-k\" cx=\"" + svg_f1(x) + "\" cy=\"" + svg_f1(y) + "\" r=\"" + svg_f1(r + 5) +
              "\"/>";
    }
    std::string cls = contains_text(filled, nodes[i]) ? "qvp-d" : "qvp-d4";
    body += "<circle class=\"" + cls + "\" cx=\"" + svg_f1(x) + "\" cy=\"" + svg_f1(y) + "\" r=\"" + svg_num(r) +
            "\"/><text class=\"qvp-bt\" x=\"" + svg_f1(x) + "\" y=\"" + svg_f1(y + 4.5) +
            "\" text-anchor=\"middle\">" + xml_escape(shorten_text(nodes[i], 4)) + "</text>";
    if (values_name) {
      body += "<text class=\"qvp-vt\" x=\"" + svg_f1(x) + "\" y=\"" + svg_f1(y + r + 15) +
              "\" text-anchor=\"middle\">" + xml_escape(value_texts[i]) + "</text>";
    }
  }

  FigureDraft d;
  if (from_input) {
    d.title = "The network of " + source + " (" + std::to_string(n) + " nodes, " + std::to_string(edges.size()) +
              " edges)";
  } else {
    d.title = "The computed " + source + " as a graph";
  }
  d.caption = "The " + std::to_string(edges.size()) + " edges as given" +
              (weights_drawn ? " (weights written on them)" : "") + ", drawn " +
              (coords ? "at the given coordinates" : "with the nodes on a circle") + ".";
  if (!filled.empty()) d.caption += " Filled: nodes named by the answer (" + join_texts(filled, ", ") + ").";
  if (!ringed.empty()) d.caption += " Ringed: nodes named in the inputs (" + join_texts(ringed, ", ") + ").";
  if (values_name) d.caption += " Under each node: its " + *values_name + ".";
  d.body = std::move(body);
  return d;
}

}  // namespace qv::figures
