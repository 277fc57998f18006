#pragma once
// Test-only: where the texts and bars of a figure's SVG stand, read from the
// elements' positions and the figure builder's own text width measure, and
// the rules every figure keeps: each text inside the 520 x 340 picture, no
// text over another or over a legend entry, no bar value label over a bar,
// and the gap kept between neighbouring x-axis labels, between bar value
// labels, and between a marker's text and a legend inside the plot.
#include <algorithm>
#include <cmath>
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
    }
    out.push_back(std::move(t));
    pos = close;
  }
  return out;
}

// The bars (and legend swatches) of a bar chart: <rect class="qvp-b...">.
inline std::vector<Box> bar_boxes(std::string_view svg) {
  std::vector<Box> out;
  size_t pos = 0;
  while ((pos = svg.find("<rect class=\"qvp-b", pos)) != std::string_view::npos) {
    const std::string_view tag = svg.substr(pos, svg.find('>', pos) - pos);
    const double x = number(attribute(tag, "x")), y = number(attribute(tag, "y"));
    out.push_back({x, x + number(attribute(tag, "width")), y, y + number(attribute(tag, "height"))});
    ++pos;
  }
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
  size_t pos = 0;
  while ((pos = svg.find("<rect ", pos)) != std::string_view::npos) {
    const std::string_view tag = svg.substr(pos, svg.find('>', pos) - pos);
    ++pos;
    if (attribute(tag, "width") != "12" || attribute(tag, "height") != "10") continue;
    const double x = number(attribute(tag, "x")), y = number(attribute(tag, "y"));
    LegendEntry e;
    e.swatch = {x, x + 12, y, y + 10};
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
  }
  return out;
}

// The texts of the markers: the marker class, less the note line at the top.
inline bool is_marker_text(const DrawnText& t) { return t.cls == "qvp-mt" && !(t.baseline == 20); }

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
