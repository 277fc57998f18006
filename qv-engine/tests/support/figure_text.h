#pragma once
// Test-only: where the texts, bars, marks and ticks of a figure's SVG stand,
// read from the elements' positions and the figure builder's own text width
// measure, and the rules every figure keeps: each text inside the 520 x 340
// picture, no text over another, over a legend entry or over a marked point
// (the marker's dot, a root, a vector's tip), no bar value label over a bar,
// no two ticks of an axis at one place or with one label, two labelled grid
// lines at least on an axis of two or more, each bar value label centred
// over its own bar and near its end, the first, the last and the tallest bar
// of a chart that writes values labelled, the bars of a chart over half the
// plot's height, and the gap kept between neighbouring x-axis labels,
// between bar value labels, and between a marker's text and a legend inside
// the plot.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/figures/text_width.h"

namespace figure_text {

struct Box {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

struct DrawnText {
  std::string cls;
  std::string text;  // with the entities read back
  Box box;
  double baseline = std::nan("");  // the y attribute of a text not rotated
  double x = std::nan("");         // the x attribute of a text not rotated
  std::string anchor;              // the text-anchor attribute ("" for the start)
};

// The value of an attribute of a tag's text ("" when absent).
inline std::string attribute(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const size_t start = at + key.size();
  const size_t end = tag.find('"', start);
  return std::string(tag.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

inline double number(const std::string& s) { return s.empty() ? std::nan("") : std::stod(s); }

inline std::string unescape(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    bool entity = false;
    for (const auto& [name, ch] : kEntities) {
      if (s.substr(i, name.size()) == name) {
        out += ch;
        i += name.size();
        entity = true;
        break;
      }
    }
    if (!entity) out += s[i++];
  }
  return out;
}

// Every <text> element with the box its characters take: the width the
// figure builder measures, the ascent and descent it reserves, the anchor,
// and the rotation of the y-axis label.
inline std::vector<DrawnText> drawn_texts(std::string_view svg) {
  using namespace qv::figures;
  std::vector<DrawnText> out;
  size_t pos = 0;
  while ((pos = svg.find("<text", pos)) != std::string_view::npos) {
    const size_t tag_end = svg.find('>', pos);
    const size_t close = svg.find("</text>", tag_end);
    if (tag_end == std::string_view::npos || close == std::string_view::npos) break;
    const std::string_view tag = svg.substr(pos, tag_end - pos);
    DrawnText t;
    t.cls = attribute(tag, "class");
    t.text = unescape(svg.substr(tag_end + 1, close - tag_end - 1));
    TextStyle style = class_text_style(t.cls);
    if (const std::string size = attribute(tag, "font-size"); !size.empty()) style.size = number(size);
    const double w = text_width(t.text, style);
    const double up = kTextAscent * style.size, down = kTextDescent * style.size;
    const std::string anchor = attribute(tag, "text-anchor");
    t.anchor = anchor;
    const double shift = anchor == "middle" ? w / 2 : anchor == "end" ? w : 0;
    if (const std::string transform = attribute(tag, "transform"); !transform.empty()) {
      // translate(X,Y) rotate(-90): the text runs upward from (X, Y).
      const size_t open = transform.find('(');
      const size_t comma = transform.find(',', open);
      const double x = number(transform.substr(open + 1, comma - open - 1));
      const double y = number(transform.substr(comma + 1, transform.find(')', comma) - comma - 1));
      t.box = {x - up, x + down, y - (w - shift), y + shift};
    } else {
      const double x = number(attribute(tag, "x")), y = number(attribute(tag, "y"));
      t.box = {x - shift, x - shift + w, y - up, y + down};
      t.baseline = y;
      t.x = x;
    }
    out.push_back(std::move(t));
    pos = close;
  }
  return out;
}

// Calls each_tag with every tag that starts with `start`, up to its ">".
template <typename EachTag>
void for_each_tag(std::string_view svg, std::string_view start, EachTag each_tag) {
  for (size_t pos = svg.find(start); pos != std::string_view::npos; pos = svg.find(start, pos + 1))
    each_tag(svg.substr(pos, svg.find('>', pos) - pos));
}

// The box of a <rect> tag.
inline Box rect_box(std::string_view tag) {
  const double x = number(attribute(tag, "x")), y = number(attribute(tag, "y"));
  return {x, x + number(attribute(tag, "width")), y, y + number(attribute(tag, "height"))};
}

// The bars (and legend swatches) of a bar chart: <rect class="qvp-b...">.
inline std::vector<Box> bar_boxes(std::string_view svg) {
  std::vector<Box> out;
  for_each_tag(svg, "<rect class=\"qvp-b", [&](std::string_view tag) { out.push_back(rect_box(tag)); });
  return out;
}

inline bool meet(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// One legend entry: its swatch (<rect ... width="12" height="10"/>) and the
// label written 16 units to the right of the swatch's left side, with the
// box that holds both.
struct LegendEntry {
  std::string text;
  Box swatch;
  Box box;
};

inline std::vector<LegendEntry> legend_entries(std::string_view svg) {
  const std::vector<DrawnText> texts = drawn_texts(svg);
  std::vector<LegendEntry> out;
  for_each_tag(svg, "<rect ", [&](std::string_view tag) {
    // The swatch itself (a backing under it has no class, an outline over
    // it the frame's).
    const std::string cls = attribute(tag, "class");
    if (attribute(tag, "width") != "12" || attribute(tag, "height") != "10" || cls.rfind("qvp-", 0) != 0 ||
        cls == "qvp-f")
      return;
    const double x = number(attribute(tag, "x")), y = number(attribute(tag, "y"));
    LegendEntry e;
    e.swatch = rect_box(tag);
    e.box = e.swatch;
    for (const DrawnText& t : texts) {
      if (t.cls != "qvp-lt" || std::fabs(t.box.x0 - (x + 16)) > 0.05 || std::fabs(t.baseline - (y + 9)) > 0.05)
        continue;
      e.text = t.text;
      e.box = {std::min(e.box.x0, t.box.x0), std::max(e.box.x1, t.box.x1), std::min(e.box.y0, t.box.y0),
               std::max(e.box.y1, t.box.y1)};
      break;
    }
    out.push_back(std::move(e));
  });
  return out;
}

// The texts of the markers: the marker class, less the note line at the top.
inline bool is_marker_text(const DrawnText& t) { return t.cls == "qvp-mt" && !(t.baseline == 20); }

// The user's own point of a line chart and its text: the first dot of the
// marker class of radius 6 and the text written right after it.
struct ChartMarker {
  double cx = 0, cy = 0;
  DrawnText text;
};

inline std::optional<ChartMarker> chart_marker(std::string_view svg) {
  const size_t at = svg.find("<circle class=\"qvp-m\"");
  if (at == std::string_view::npos) return std::nullopt;
  const size_t end = svg.find('>', at);
  const std::string_view tag = svg.substr(at, end - at);
  if (attribute(tag, "r") != "6") return std::nullopt;
  std::vector<DrawnText> texts = drawn_texts(svg.substr(end + 1));
  if (texts.empty() || svg.substr(end + 1, 5) != "<text") return std::nullopt;
  return ChartMarker{number(attribute(tag, "cx")), number(attribute(tag, "cy")), std::move(texts.front())};
}

// A line chart's marker text stands above its point or below it: its first
// height is 10 above the point (22 below where the point is near the top),
// its second the other one, and where neither is free it moves further
// away from the point, never to a height between those two.
inline std::vector<std::string> marker_height_problems(std::string_view svg) {
  constexpr double kWritten = 0.05;
  const std::optional<ChartMarker> m = chart_marker(svg);
  if (!m) return {};
  const double b = m->text.baseline;
  if (b > m->cy - 10 + kWritten && b < m->cy + 22 - kWritten)
    return {"marker text '" + m->text.text + "' stands at " + std::to_string(b - m->cy) + " from its point's height"};
  return {};
}

// The vertices of the curves of a chart's clipped plot (<path class="qvp-c...">
// inside the clip group), in drawing units.
// With `values_only`, the two ends of a staircase's riser (a vertical stretch
// between two vertices of one x, reached and left level) are left out: they
// repeat the heights of the values beside the jump.
inline std::vector<std::pair<double, double>> curve_vertices(std::string_view svg, bool values_only = false) {
  std::vector<std::pair<double, double>> out;
  const size_t group = svg.find("<g clip-path=");
  if (group == std::string_view::npos) return out;
  const size_t group_end = svg.find("</g>", group);
  for (size_t pos = svg.find("<path class=\"qvp-c", group); pos < group_end;
       pos = svg.find("<path class=\"qvp-c", pos + 1)) {
    const std::string d = attribute(svg.substr(pos, svg.find('>', pos) - pos), "d");
    struct Vertex {
      double x, y;
      bool move;
    };
    std::vector<Vertex> path;
    size_t i = 0;
    while (i < d.size()) {
      const size_t end = std::min(d.find(' ', i), d.size());
      const std::string point = d.substr(i + 1, end - i - 1);  // past the M or L
      const size_t comma = point.find(',');
      if (comma != std::string::npos)
        path.push_back({number(point.substr(0, comma)), number(point.substr(comma + 1)), d[i] == 'M'});
      i = end + 1;
    }
    // Read from each value on: a riser follows a value as two vertices of
    // one x, the first level with the value, the second at another height
    // and level with the value after them. Values a fraction of a unit
    // apart may share a written x with the riser between them, so the
    // vertices are read in order rather than by their x alone.
    bool value_next = true;  // the first vertex after a move is a value
    for (size_t k = 0; k < path.size(); ++k) {
      if (path[k].move) value_next = true;
      const bool riser = !value_next && k + 2 < path.size() && !path[k + 1].move && !path[k + 2].move &&
                         path[k].x == path[k + 1].x && path[k - 1].y == path[k].y && path[k + 1].y != path[k].y &&
                         path[k + 1].y == path[k + 2].y;
      if (riser) {
        if (!values_only) {
          out.emplace_back(path[k].x, path[k].y);
          out.emplace_back(path[k + 1].x, path[k + 1].y);
        }
        ++k;  // the riser's second vertex; a value follows
        value_next = true;
        continue;
      }
      out.emplace_back(path[k].x, path[k].y);
      value_next = false;
    }
  }
  return out;
}

// A line chart keeps its values in view: every vertex of its curves (apart
// from its risers) lies inside the plot's height, except those the trim of
// far outliers may cut, beyond the deciles of the curves' heights (and the
// marker's) by more than their spread. Heights map linearly onto values, larger values higher,
// so the test is the same in drawing units with the order turned round; a
// unit of slack covers the tenth the positions are written to. A staircase
// (a chart whose curves have risers) weighs each value by half the x
// distance to its neighbours, and may cut what stands above the value
// below which nine tenths of that weight lie (a pole's run-off leaving
// through the top).
inline std::vector<std::string> curve_view_problems(std::string_view svg) {
  const std::vector<std::pair<double, double>> vertices = curve_vertices(svg, true);
  const bool staircase = curve_vertices(svg, false).size() > vertices.size();
  std::vector<double> heights;
  for (const auto& v : vertices) heights.push_back(v.second);
  if (const std::optional<ChartMarker> m = chart_marker(svg)) heights.push_back(m->cy);
  if (heights.empty()) return {};
  std::sort(heights.begin(), heights.end());
  const size_t n = heights.size();
  double keep_lo = heights.front() - 1, keep_hi = heights.back() + 1;
  if (staircase) {
    // (drawing height, weight), the values in order of x.
    std::vector<std::pair<double, double>> by_x = vertices;
    std::stable_sort(by_x.begin(), by_x.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<double, double>> weighed;
    double total = 0;
    for (size_t i = 0; i < by_x.size(); ++i) {
      const double w = ((i > 0 ? by_x[i].first - by_x[i - 1].first : 0) +
                        (i + 1 < by_x.size() ? by_x[i + 1].first - by_x[i].first : 0)) / 2;
      weighed.emplace_back(by_x[i].second, w);
      total += w;
    }
    // Lowest values first: the greatest drawing heights.
    std::sort(weighed.begin(), weighed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (total > 0) {
      double seen = 0, low = heights.back(), high = heights.front();
      bool low_found = false;
      for (const auto& [h, w] : weighed) {
        seen += w;
        if (!low_found && seen >= 0.1 * total) {
          low = h;
          low_found = true;
        }
        if (seen >= 0.9 * total) {
          high = h;
          break;
        }
      }
      if (low > high && heights.back() - heights.front() > 8 * (low - high)) {
        keep_lo = std::max(keep_lo, high - 1);
        keep_hi = std::min(keep_hi, low + (low - high) + 1);
      }
    }
  } else if (n > 9) {
    const double lo = heights[n - 1 - 9 * n / 10], hi = heights[n - 1 - n / 10];
    keep_lo = std::max(keep_lo, lo - (hi - lo) - 1);
    keep_hi = std::min(keep_hi, hi + (hi - lo) + 1);
  }
  std::vector<std::string> out;
  for (const auto& [x, y] : vertices)
    if (y >= keep_lo && y <= keep_hi && (y < 44 - 0.05 || y > 278 + 0.05))
      out.push_back("the curve's point at x " + std::to_string(x) + " stands at y " + std::to_string(y) +
                    ", outside the plot");
  return out;
}

// The boxes of the points a figure marks and labels: the marker's dot of a
// sweep and the roots in the complex plane (<circle class="qvp-m">), and the
// tips of vectors in the plane (circles of radius 4.5).
inline std::vector<Box> mark_boxes(std::string_view svg) {
  std::vector<Box> out;
  for_each_tag(svg, "<circle ", [&](std::string_view tag) {
    const std::string r = attribute(tag, "r");
    if (attribute(tag, "class") != "qvp-m" && r != "4.5") return;
    const double cx = number(attribute(tag, "cx")), cy = number(attribute(tag, "cy")), radius = number(r);
    out.push_back({cx - radius, cx + radius, cy - radius, cy + radius});
  });
  return out;
}

// The ticks of a figure's two axes: where each grid line stands (x for the
// lines across the plot's full height, y for those across its full width),
// and the tick labels (the y-axis labels end at x 90; the x-axis labels
// stand on the baseline 298 of a figure that has an x axis, where bar
// charts write their category labels instead).
struct AxisTicks {
  std::vector<std::string> x_lines, y_lines;  // positions as written
  std::vector<std::string> x_labels, y_labels;
};

inline AxisTicks axis_ticks_of(std::string_view svg) {
  AxisTicks out;
  for_each_tag(svg, "<line class=\"qvp-g\"", [&](std::string_view tag) {
    if (attribute(tag, "y1") == "44" && attribute(tag, "y2") == "278" && attribute(tag, "x1") == attribute(tag, "x2"))
      out.x_lines.push_back(attribute(tag, "x1"));
    if (attribute(tag, "x1") == "96" && attribute(tag, "x2") == "504" && attribute(tag, "y1") == attribute(tag, "y2"))
      out.y_lines.push_back(attribute(tag, "y1"));
  });
  for (const DrawnText& t : drawn_texts(svg)) {
    if (t.cls != "qvp-t") continue;
    if (t.anchor == "end" && t.x == 90) out.y_labels.push_back(t.text);
    if (t.baseline == 298 && !out.x_lines.empty()) out.x_labels.push_back(t.text);
  }
  return out;
}

// What breaks the text rules, one line each; empty when nothing does.
inline std::vector<std::string> text_rule_problems(std::string_view svg) {
  std::vector<std::string> out;
  const std::vector<DrawnText> texts = drawn_texts(svg);
  for (const DrawnText& t : texts) {
    const Box& b = t.box;
    if (!(b.x0 >= 0 && b.x1 <= 520 && b.y0 >= 0 && b.y1 <= 340))
      out.push_back("'" + t.text + "' (" + t.cls + ") leaves the picture");
  }
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (meet(texts[i].box, texts[j].box))
        out.push_back("'" + texts[i].text + "' (" + texts[i].cls + ") meets '" + texts[j].text + "' (" +
                      texts[j].cls + ")");
  for (const DrawnText& t : texts) {
    if (t.cls != "qvp-bt") continue;
    for (const Box& bar : bar_boxes(svg))
      if (meet(t.box, bar)) out.push_back("bar label '" + t.text + "' meets a bar");
  }
  // No text covers a marked point.
  for (const Box& mark : mark_boxes(svg))
    for (const DrawnText& t : texts)
      if (meet(t.box, mark)) out.push_back("'" + t.text + "' (" + t.cls + ") covers a marked point");
  // Each tick of an axis stands at its own place and reads as its own value.
  const AxisTicks ticks = axis_ticks_of(svg);
  auto once_each = [&](const std::vector<std::string>& items, const char* what) {
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t j = i + 1; j < items.size(); ++j)
        if (items[i] == items[j]) out.push_back(std::string(what) + " '" + items[i] + "' twice");
  };
  // A y axis reads as a scale: two ticks at least (a range of a few units
  // in the last place of its values would get one).
  if (ticks.y_lines.size() == 1) out.push_back("the y axis has one tick, at " + ticks.y_lines[0]);
  once_each(ticks.x_lines, "x-axis grid line at");
  once_each(ticks.y_lines, "y-axis grid line at");
  once_each(ticks.x_labels, "x-axis tick label");
  once_each(ticks.y_labels, "y-axis tick label");
  // No text covers a legend's swatch, and none but an entry's own label
  // runs into the entry.
  for (const LegendEntry& e : legend_entries(svg))
    for (const DrawnText& t : texts) {
      const bool own = t.cls == "qvp-lt" && t.text == e.text && t.box.x0 >= e.swatch.x1;
      if (meet(t.box, own ? e.swatch : e.box))
        out.push_back("'" + t.text + "' (" + t.cls + ") meets the legend entry '" + e.text + "'");
    }
  return out;
}

// A chart's axes read as scales: an axis of two grid lines or more has two
// of them labelled at least (a y-axis label stands 5 below its line's
// height; x-axis labels may move inward at the picture's edges, so those of
// the row are counted). That no two labels of an axis are one is a text
// rule of its own.
inline std::vector<std::string> axis_scale_problems(std::string_view svg) {
  const AxisTicks ticks = axis_ticks_of(svg);
  std::vector<double> baselines;
  for (const DrawnText& t : drawn_texts(svg))
    if (t.cls == "qvp-t" && t.anchor == "end" && t.x == 90) baselines.push_back(t.baseline);
  size_t labelled = 0;
  for (const std::string& line : ticks.y_lines)
    labelled += std::any_of(baselines.begin(), baselines.end(),
                            [&](double b) { return std::fabs(b - (number(line) + 5)) < 0.05; });
  std::vector<std::string> out;
  if (ticks.y_lines.size() >= 2 && labelled < 2)
    out.push_back("the y axis has " + std::to_string(ticks.y_lines.size()) + " grid lines and " +
                  std::to_string(labelled) + " of them labelled");
  if (ticks.x_lines.size() >= 2 && ticks.x_labels.size() < 2)
    out.push_back("the x axis has " + std::to_string(ticks.x_lines.size()) + " grid lines and " +
                  std::to_string(ticks.x_labels.size()) + " labels");
  return out;
}

// The value labels of a bar chart, each written right after its own bar
// (<rect class="qvp-b..."/> then <text class="qvp-bt">), with that bar.
struct BarValueLabel {
  DrawnText text;
  Box bar;
};

inline std::vector<BarValueLabel> bar_value_labels(std::string_view svg) {
  std::vector<BarValueLabel> out;
  const std::string_view start = "<text class=\"qvp-bt\"";
  for (size_t pos = svg.find(start); pos != std::string_view::npos; pos = svg.find(start, pos + 1)) {
    const size_t before = pos == 0 ? std::string_view::npos : svg.rfind('<', pos - 1);
    if (before == std::string_view::npos) continue;
    const std::string_view tag = svg.substr(before, pos - before);
    if (tag.rfind("<rect class=\"qvp-b", 0) != 0) continue;
    const size_t close = svg.find("</text>", pos);
    if (close == std::string_view::npos) break;
    const std::vector<DrawnText> texts = drawn_texts(svg.substr(pos, close + 7 - pos));
    if (!texts.empty()) out.push_back({texts.front(), rect_box(tag)});
  }
  return out;
}

// The bars of a bar chart (a plot frame without x grid lines, its bars
// <rect class="qvp-b..."> below the legend row), left to right; none for
// another figure.
inline std::vector<Box> bar_chart_bars(std::string_view svg) {
  std::vector<Box> out;
  if (svg.find("<rect class=\"qvp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>") == std::string_view::npos ||
      !axis_ticks_of(svg).x_lines.empty())
    return out;
  for (const Box& b : bar_boxes(svg))
    if (b.y0 >= 44) out.push_back(b);
  return out;
}

// Every bar value label stands over its own bar, so that no reader takes it
// for another bar's value: its middle (the anchor of a horizontal label,
// the middle of the line a vertical one takes) lies within half a unit of
// the middle of the bar's width (where a bar of a one-series chart has its
// label), and its box lies beyond the bar's end (above the top of a bar
// that rises, below the end of one that hangs under zero), by no more than
// two lines of value text. In a bar chart of at most 16 bars that writes
// values, the first bar, the last and a tallest one each carry their
// label. That a label meets no other text and no bar is a text rule of its
// own. Positions are written to a tenth of a unit, so two of them may stand
// a tenth (and the rounding of its sum) apart from where they were laid
// out.
inline std::vector<std::string> bar_value_label_problems(std::string_view svg) {
  using namespace qv::figures;
  constexpr double kWritten = 0.1 + 1e-9;
  const double two_lines = 2 * (text_style::kBarValue.size * (kTextAscent + kTextDescent) + kTextGap);
  const std::vector<BarValueLabel> labels = bar_value_labels(svg);
  auto labelled = [&](const Box& bar) {
    return std::any_of(labels.begin(), labels.end(), [&](const BarValueLabel& l) {
      return l.bar.x0 == bar.x0 && l.bar.x1 == bar.x1 && l.bar.y0 == bar.y0 && l.bar.y1 == bar.y1;
    });
  };
  const std::vector<Box> bars = bar_chart_bars(svg);
  std::vector<std::string> out;
  for (const BarValueLabel& l : labels) {
    const Box& t = l.text.box;
    const std::string what = "bar value label '" + l.text.text + "'";
    const double middle = (l.bar.x0 + l.bar.x1) / 2;
    const bool vertical = std::isnan(l.text.x);
    const double label_middle = vertical ? (t.x0 + t.x1) / 2 : l.text.x;
    if ((!vertical && l.text.anchor != "middle") || !(std::fabs(label_middle - middle) <= 0.5 + kWritten))
      out.push_back(what + " has its middle at x " + std::to_string(label_middle) +
                    ", off the middle of its bar from " + std::to_string(l.bar.x0) + " to " +
                    std::to_string(l.bar.x1));
    const bool above = t.y1 <= l.bar.y0 + kWritten, below = t.y0 >= l.bar.y1 - kWritten;
    if (!above && !below) {
      out.push_back(what + " stands from y " + std::to_string(t.y0) + " to " + std::to_string(t.y1) +
                    ", not beyond its bar's end (the bar from y " + std::to_string(l.bar.y0) + " to " +
                    std::to_string(l.bar.y1) + ")");
      continue;
    }
    // The edge nearest the bar within two lines of its end.
    const double gap = above ? l.bar.y0 - t.y1 : t.y0 - l.bar.y1;
    if (gap > two_lines + kWritten)
      out.push_back(what + " stands " + std::to_string(gap) + " beyond its bar's end, more than two lines");
  }
  if (!labels.empty() && !bars.empty() && bars.size() <= 16) {
    const Box* first = &bars.front();
    const Box* last = &bars.front();
    double tallest = 0;
    for (const Box& b : bars) {
      if (b.x0 < first->x0) first = &b;
      if (b.x0 > last->x0) last = &b;
      tallest = std::max(tallest, b.y1 - b.y0);
    }
    if (!labelled(*first)) out.push_back("the first bar carries no value label");
    if (!labelled(*last)) out.push_back("the last bar carries no value label");
    // Heights are written to a tenth: bars within that of the tallest are
    // the tallest too.
    if (std::none_of(bars.begin(), bars.end(),
                     [&](const Box& b) { return b.y1 - b.y0 >= tallest - kWritten && labelled(b); }))
      out.push_back("no tallest bar carries its value label");
  }
  return out;
}

// A bar chart uses the plot's height: its bars, from the highest end to the
// lowest, take half of it at least, unless every bar stands for 0 (drawn
// half a unit high).
inline std::vector<std::string> bar_height_problems(std::string_view svg) {
  const std::vector<Box> bars = bar_chart_bars(svg);
  if (bars.empty()) return {};
  double top = 340, bottom = 0, tallest = 0;
  for (const Box& b : bars) {
    top = std::min(top, b.y0);
    bottom = std::max(bottom, b.y1);
    tallest = std::max(tallest, b.y1 - b.y0);
  }
  // Ends are written to a tenth, so the height as written may fall short of
  // the height laid out by a tenth.
  if (tallest <= 0.5 + 1e-9 || bottom - top >= 234.0 / 2 - 0.1 - 1e-6) return {};
  return {"the bars take " + std::to_string(bottom - top) + " of the plot's height of 234"};
}

// How far apart two boxes stand: the larger of their horizontal and
// vertical distances (negative when they overlap).
inline double separation(const Box& a, const Box& b) {
  return std::max(std::max(b.x0 - a.x1, a.x0 - b.x1), std::max(b.y0 - a.y1, a.y0 - b.y1));
}

// Texts closer than `gap`, one line each: neighbouring labels of the x-axis
// row (tick and category labels on the baseline 298), any two bar value
// labels, and a marker's text and an entry of a legend drawn inside the plot
// (the band legend of a sweep). Positions are written to a tenth of a unit,
// so two texts laid out exactly `gap` apart may stand up to a tenth closer;
// that is allowed.
inline std::vector<std::string> text_gap_problems(std::string_view svg, double gap) {
  constexpr double kWritten = 0.1;
  std::vector<std::string> out;
  std::vector<DrawnText> row, values;
  for (DrawnText& t : drawn_texts(svg)) {
    if (t.cls == "qvp-t" && t.baseline == 298) row.push_back(std::move(t));
    else if (t.cls == "qvp-bt") values.push_back(std::move(t));
  }
  std::sort(row.begin(), row.end(), [](const DrawnText& a, const DrawnText& b) { return a.box.x0 < b.box.x0; });
  auto report = [&](const DrawnText& a, const DrawnText& b, const char* what) {
    const double d = separation(a.box, b.box);
    if (d < gap - kWritten)
      out.push_back(std::string(what) + " '" + a.text + "' and '" + b.text + "' stand " + std::to_string(d) +
                    " apart");
  };
  for (size_t i = 1; i < row.size(); ++i) report(row[i - 1], row[i], "x-axis labels");
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t j = i + 1; j < values.size(); ++j) report(values[i], values[j], "bar value labels");
  const std::vector<LegendEntry> legend = legend_entries(svg);
  for (const DrawnText& t : drawn_texts(svg)) {
    if (!is_marker_text(t)) continue;
    for (const LegendEntry& e : legend) {
      if (e.box.y0 < 44) continue;  // the legend row above the plot
      const double d = separation(t.box, e.box);
      if (d < gap - kWritten)
        out.push_back("marker text '" + t.text + "' and legend entry '" + e.text + "' stand " + std::to_string(d) +
                      " apart");
    }
  }
  return out;
}

}  // namespace figure_text
