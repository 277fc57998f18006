// The bar chart body shared by the bar figures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "figures/chart.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/text_width.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

namespace {

// One drawn bar.
struct DrawnBar {
  size_t category = 0;
  size_t series = 0;
  double value = 0;
  double x = 0;  // left edge
  double width = 0;
  double top = 0;
  double height = 0;
  double middle = 0;        // where its value label is centred
  bool label_above = true;  // else under a bar that hangs below zero
};

// A value label as written: its text, its drawn width and the place of
// its edge nearest its bar (its middle is its bar's). A vertical label
// reads upward, its middle over its bar's middle, its side a line high.
struct BarLabel {
  std::string text;
  double width = 0;
  double near = 0;
  bool vertical = false;
};

constexpr double kBarLabelAscent = kTextAscent * text_style::kBarValue.size;
constexpr double kBarLabelDescent = kTextDescent * text_style::kBarValue.size;
constexpr double kBarLabelHeight = kBarLabelAscent + kBarLabelDescent;
// A value label stands 4 above its bar, or 13 below the baseline of a bar
// hanging below zero; it keeps half a unit from every bar and a unit inside
// the plot's height.
constexpr double kBarLabelRise = 4;
constexpr double kBarLabelDrop = 13;
constexpr double kBarClearance = 0.5;
constexpr double kPlotInset = 1;
// The height of one more line of value labels.
constexpr double kBarLabelRow = kBarLabelHeight + kTextGap;
// Room a label needs between its bar and the plot's edge.
constexpr double kRoomAbove = kBarLabelRise + kBarLabelAscent + kPlotInset;
constexpr double kRoomBelow = kBarLabelDrop + kBarLabelDescent + kPlotInset;
// The significant digits of a value label: four, or three where four find
// no place, or two where three find none; a label of a bar a reader looks
// for first may be cut to one where two find none either. Cut so, it is
// written in exponent form where that is narrower.
constexpr unsigned kLabelDigits = 4;
constexpr unsigned kShorterLabelDigits = 3;
constexpr unsigned kFewerLabelDigits = 2;
constexpr unsigned kFewestLabelDigits = 1;

// The texts of a value to that many significant digits: as format_sig
// writes it, and, where `also_exponent`, in exponent form where that is
// another text ("-2e-04" for "-0.0002").
std::vector<std::string> value_texts(double v, unsigned digits, bool also_exponent) {
  std::vector<std::string> out = {format_sig(v, digits)};
  if (!also_exponent || !std::isfinite(v) || out[0].find('e') != std::string::npos) return out;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", static_cast<int>(digits) - 1, v);
  std::string text = buf;
  // Without the trailing zeros of the digits, as %g writes them.
  const size_t e = text.find('e');
  size_t end = e;
  if (text.find('.') < e) {
    while (end > 0 && text[end - 1] == '0') --end;
    if (end > 0 && text[end - 1] == '.') --end;
  }
  text.erase(end, e - end);
  if (text != out[0]) out.push_back(std::move(text));
  return out;
}

// The box of a label of that width over a bar, its edge nearest the bar at
// `near`.
TextBox bar_label_box(const DrawnBar& b, double width, double near, bool vertical) {
  const double across = vertical ? kBarLabelHeight : width;
  const double along = vertical ? width : kBarLabelHeight;
  const double y0 = b.label_above ? near - along : near;
  return {b.middle - across / 2, b.middle + across / 2, y0, y0 + along};
}

TextBox bar_label_box(const DrawnBar& b, const BarLabel& l) { return bar_label_box(b, l.width, l.near, l.vertical); }

// The SVG text of a label: a horizontal one anchored at its middle on its
// baseline; a vertical one turned to read upward from its bar's end (or to
// end at the end of a bar that hangs below zero), its baseline placed so
// that its line's height stands centred over the bar.
std::string bar_label_element(const DrawnBar& b, const BarLabel& l) {
  const std::string text = xml_escape(l.text);
  if (!l.vertical) {
    const double baseline = b.label_above ? l.near - kBarLabelDescent : l.near + kBarLabelAscent;
    return "<text class=\"qvp-bt\" x=\"" + svg_f1(b.middle) + "\" y=\"" + svg_f1(baseline) +
           "\" text-anchor=\"middle\">" + text + "</text>";
  }
  const double x = b.middle + (kBarLabelAscent - kBarLabelDescent) / 2;
  return "<text class=\"qvp-bt\" transform=\"translate(" + svg_f1(x) + "," + svg_f1(l.near) +
         ") rotate(-90)\" text-anchor=\"" + (b.label_above ? "start" : "end") + "\">" + text + "</text>";
}

// The most steps the walks of one chart's labels take together, so that a
// chart is drawn within a bound however its bars stand.
constexpr size_t kPlacementSteps = 20000;

// How far the label of a bar a reader looks for first may go to find a
// place: down to that many digits, and written upright only where
// `vertical` (after every horizontal text failed).
struct LabelReach {
  unsigned fewest_digits = kLabelDigits;
  bool vertical = false;
};

// The value labels of a bar chart. A label stands centred over its own bar,
// beyond the bar's end (above it, or below a bar that hangs under zero): on
// the first line there, or moved past what is in the way no further than
// the second; inside the plot's height and the picture's width (the margin
// beside the plot included), clear of every bar, of the axes' texts and of
// the labels placed before it. A label with no such place is left out, so
// that none stands where it could be taken for another bar's: it never
// rises past the second line, where it would stand beside a neighbour's.
class BarLabelPlacer {
 public:
  // The axes' texts are kept clear of; the y tick labels too, except by a
  // label placed over them.
  BarLabelPlacer(std::span<const DrawnBar> bars, std::span<const TextBox> axis_texts,
                 std::span<const TextBox> tick_labels)
      : bars_(bars), axis_texts_(axis_texts), tick_labels_(tick_labels), labels_(bars.size()) {
    for (const DrawnBar& b : bars) bar_boxes_.push_back({b.x, b.x + b.width, b.top, b.top + b.height});
  }

  // Places the i-th label with as many digits as find a place, as far as
  // `reach` lets it go: horizontal texts first, from four digits down, then
  // vertical ones the same; over y tick labels, which then are left out,
  // where `over_ticks` allows and two of them stay. The label of a bar a
  // reader looks for first (`required`) stands only where it reads as its
  // own bar's.
  bool place(size_t i, LabelReach reach, bool over_ticks, bool required) {
    for (const bool vertical : {false, true}) {
      if (vertical && !reach.vertical) break;
      double narrowest = std::numeric_limits<double>::infinity();
      for (unsigned digits = kLabelDigits; digits >= reach.fewest_digits && !labels_[i]; --digits) {
        for (std::string& text : value_texts(bars_[i].value, digits, reach.fewest_digits < kLabelDigits)) {
          const double width = text_width(text, text_style::kBarValue);
          // Fewer digits that write no narrower a text are no help.
          if (!(width < narrowest)) continue;
          narrowest = width;
          const std::optional<double> at = near_edge(i, width, vertical, over_ticks, required);
          if (!at || (over_ticks && !ticks_stay_readable(bar_label_box(bars_[i], width, *at, vertical))))
            continue;
          labels_[i] = BarLabel{std::move(text), width, *at, vertical};
          placed_.push_back(bar_label_box(bars_[i], *labels_[i]));
          break;
        }
      }
      if (labels_[i]) return true;
    }
    return false;
  }

  bool has_label(size_t i) const { return labels_[i].has_value(); }

  std::vector<std::optional<BarLabel>> finish() { return std::move(labels_); }

 private:
  // Two y tick labels at least (or all there are) stay clear of the labels
  // placed and of this box.
  bool ticks_stay_readable(const TextBox& box) const {
    size_t clear = 0;
    for (const TextBox& tick : tick_labels_) {
      bool met = boxes_meet(widened(box, kTextGap), tick);
      for (const TextBox& other : placed_) met = met || boxes_meet(widened(other, kTextGap), tick);
      clear += !met;
    }
    return clear >= std::min<size_t>(2, tick_labels_.size());
  }

  // The first obstacle a label's box meets, with the room it keeps from it.
  std::pair<const TextBox*, double> obstacle(const TextBox& box, bool over_ticks) const {
    for (std::span<const TextBox> texts :
         {std::span<const TextBox>(placed_), axis_texts_, over_ticks ? std::span<const TextBox>() : tick_labels_})
      for (const TextBox& other : texts)
        if (boxes_meet(widened(box, kTextGap), other)) return {&other, kTextGap};
    for (const TextBox& other : bar_boxes_)
      if (boxes_meet(widened(box, kBarClearance), other)) return {&other, kBarClearance};
    return {nullptr, 0};
  }

  // A label reads as its own bar's where no other bar it stands over has
  // its end between the label and the label's own bar: beyond a taller
  // neighbour it would be read as that neighbour's, and further out it
  // would stay so.
  bool reads_as_own(size_t i, const TextBox& box) const {
    const DrawnBar& b = bars_[i];
    const double own = b.label_above ? bar_boxes_[i].y0 : bar_boxes_[i].y1;
    for (size_t j = 0; j < bars_.size(); ++j) {
      if (j == i || bars_[j].label_above != b.label_above) continue;
      if (!(box.x0 < bar_boxes_[j].x1 && bar_boxes_[j].x0 < box.x1)) continue;
      const double end = b.label_above ? bar_boxes_[j].y0 : bar_boxes_[j].y1;
      if (b.label_above ? end < own : end > own) return false;
    }
    return true;
  }

  // Where the edge nearest its bar of a label of that width over the i-th
  // bar stands, if it has a place.
  std::optional<double> near_edge(size_t i, double width, bool vertical, bool over_ticks, bool own_only) {
    const DrawnBar& b = bars_[i];
    const double across = vertical ? kBarLabelHeight : width;
    if (!(b.middle - across / 2 >= kTextEdge && b.middle + across / 2 <= surface::kWidth - kTextEdge))
      return std::nullopt;
    // The first line's edge, that of the second, and a little for the
    // rounding of the steps that reach it and of the room the range leaves.
    const double first = b.label_above ? b.top - kBarLabelRise + kBarLabelDescent
                                       : b.top + b.height + kBarLabelDrop - kBarLabelAscent;
    const double second = b.label_above ? first - kBarLabelRow : first + kBarLabelRow;
    constexpr double kLineSlack = 1e-9;
    double at = first;
    // Each step moves the label past one obstacle, away from its bar, so
    // the walk ends.
    const size_t most_steps = 2 * (axis_texts_.size() + tick_labels_.size() + 2 * bars_.size()) + 1;
    for (size_t steps = 0; steps <= most_steps && steps_left_ > 0; ++steps, --steps_left_) {
      if (b.label_above ? at < second - kLineSlack : at > second + kLineSlack) return std::nullopt;
      const TextBox box = bar_label_box(b, width, at, vertical);
      if (box.y0 < surface::kPlotTop + kPlotInset - kLineSlack ||
          box.y1 > surface::kPlotBottom - kPlotInset + kLineSlack)
        return std::nullopt;
      const auto [hit, clearance] = obstacle(box, over_ticks);
      if (hit == nullptr) return !own_only || reads_as_own(i, box) ? std::optional<double>(at) : std::nullopt;
      at = b.label_above ? std::min(at - 0.1, hit->y0 - clearance) : std::max(at + 0.1, hit->y1 + clearance);
    }
    return std::nullopt;
  }

  std::span<const DrawnBar> bars_;
  std::span<const TextBox> axis_texts_;
  std::span<const TextBox> tick_labels_;
  std::vector<TextBox> bar_boxes_;
  std::vector<std::optional<BarLabel>> labels_;
  std::vector<TextBox> placed_;
  size_t steps_left_ = kPlacementSteps;
};

// How far the labels of the bars a reader looks for first may go, each
// step after the one before: four digits; fewer (in exponent form where
// that is narrower); written upright, a line wide over their bars; one
// digit. Where such a label has no place clear of the y tick labels, it
// may stand over them, which then give way.
constexpr LabelReach kLabelReaches[] = {{kLabelDigits, false},
                                        {kFewerLabelDigits, false},
                                        {kFewerLabelDigits, true},
                                        {kFewestLabelDigits, true}};

// The value labels of the bars: those of the `required` bars, the ones a
// reader looks for first, before the others, as far as `reach` lets them
// go. The other labels take three digits where four find no place near
// their bar, then two, and are left out where two find none either.
std::vector<std::optional<BarLabel>> place_bar_labels(std::span<const DrawnBar> bars,
                                                      std::span<const size_t> required, LabelReach reach,
                                                      std::span<const TextBox> axis_texts,
                                                      std::span<const TextBox> tick_labels) {
  BarLabelPlacer placer(bars, axis_texts, tick_labels);
  for (const bool over_ticks : {false, true})
    for (const size_t i : required)
      if (!placer.has_label(i)) placer.place(i, reach, over_ticks, true);
  for (const unsigned fewest : {kLabelDigits, kShorterLabelDigits, kFewerLabelDigits})
    for (size_t i = 0; i < bars.size(); ++i)
      if (!placer.has_label(i)) placer.place(i, {fewest, false}, false, false);
  return placer.finish();
}

// The range widened, where it must be, so that the highest bar labelled
// above it keeps room_above units below the plot's top and the lowest bar
// labelled below it room_below units above the plot's bottom (on a
// logarithmic axis in the logarithms of the values).
void widen_for_labels(double& lo, double& hi, bool log, std::optional<double> top_value,
                      std::optional<double> bottom_value, double room_above, double room_below) {
  auto to = [&](double v) { return log ? std::log10(v) : v; };
  auto from = [&](double v) { return log ? std::pow(10.0, v) : v; };
  double a = to(lo), b = to(hi);
  const double up = room_above / surface::kPlotHeight;
  const double down = room_below / surface::kPlotHeight;
  // Each step meets one end's need exactly and moves the other's a little;
  // with both needs together under 60% of the plot the steps soon settle.
  for (int k = 0; k < 32; ++k) {
    bool changed = false;
    if (top_value && (to(*top_value) - a) / (b - a) > 1 - up) {
      b = (to(*top_value) - up * a) / (1 - up);
      changed = true;
    }
    if (bottom_value && (to(*bottom_value) - a) / (b - a) < down) {
      a = (to(*bottom_value) - down * b) / (1 - down);
      changed = true;
    }
    if (!changed) break;
  }
  if (std::isfinite(from(a)) && std::isfinite(from(b)) && from(b) > from(a)) {
    lo = from(a);
    hi = from(b);
  }
}

}  // namespace

void bar_chart(std::string& body, std::span<const std::string> categories, std::span<const BarSeries> series,
               std::span<const uint64_t> highlights, std::string_view x_label, std::string_view y_label,
               std::string_view note) {
  const size_t c = categories.size();
  if (c == 0) return;
  bool any = false;
  double lo = 0, hi = 0;
  bool have_range = false;
  for (const auto& s : series) {
    for (size_t i = 0; i < s.values.size() && i < c; ++i) {
      if (!s.values[i]) continue;
      any = true;
      const double v = *s.values[i];
      if (std::isnan(v)) continue;
      if (!have_range) { lo = hi = v; have_range = true; }
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (!any) return;
  bool log = false;
  if (have_range && lo > 0 && hi / lo > 10000 && std::isfinite(hi)) {
    log = true;
    lo = lo / 1.3;
    hi = hi * 1.3;
  } else {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (!(hi > lo)) {
      const double w = lo == 0 ? 1.0 : 0.1 * std::fabs(lo);
      lo -= w;
      hi += w;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
      // Infinite values: keep a finite frame; such bars fall outside it.
      lo = -1;
      hi = 1;
    }
    if (std::isfinite(hi - lo)) {
      const double m = 0.06 * (hi - lo);
      lo -= m;
      hi += m;
    } else {
      // Finite values whose range is past the largest double (the axis
      // measures it in halves): the margin up to the largest double.
      const double half_margin = 0.06 * (hi / 2 - lo / 2);
      lo = std::max(lo - 2 * half_margin, std::numeric_limits<double>::lowest());
      hi = std::min(hi + 2 * half_margin, std::numeric_limits<double>::max());
    }
  }

  const size_t s = std::max<size_t>(series.size(), 1);
  const double slot = 408.0 / static_cast<double>(c);
  const double M = std::min(0.78 * slot / static_cast<double>(s), 60.0);
  const double drawn = std::max(M - 1, 1.0);
  const size_t N = std::max<size_t>((c + 13) / 14, 1);
  const size_t cut = c < 9 ? 12 : 6;
  const bool value_labels = s * c <= 16;
  const bool use_highlights = series.size() == 1 && !highlights.empty();

  // The bars on an axis from lo to hi.
  auto lay_out = [&](const PlotAxis& y) {
    std::vector<DrawnBar> bars;
    const double O = log ? 278.0 : axis_position(y, 0.0);
    for (size_t r = 0; r < c; ++r) {
      const double cx = (static_cast<double>(r) + 0.5) * slot + 96;
      for (size_t u = 0; u < series.size(); ++u) {
        const auto& vals = series[u].values;
        if (r >= vals.size() || !vals[r]) continue;
        const double v = *vals[r];
        if (log && !(v > 0)) continue;
        const double V = axis_position(y, v);
        if (!std::isfinite(V)) continue;  // keeps every SVG number finite
        DrawnBar b;
        b.category = r;
        b.series = u;
        b.value = v;
        b.x = cx - static_cast<double>(s) * M / 2 + static_cast<double>(u) * M;
        b.width = drawn;
        b.top = std::min(V, O);
        b.height = std::max(std::fabs(V - O), 0.5);
        b.middle = b.x + M / 2;
        b.label_above = log || v >= 0;
        bars.push_back(b);
      }
    }
    return bars;
  };

  PlotAxis y = readable_y_axis(y_axis(lo, hi, log), y_label);
  std::vector<DrawnBar> bars = lay_out(y);
  std::vector<std::optional<BarLabel>> labels(bars.size());
  if (value_labels && !bars.empty()) {
    // The values whose labels need room at the plot's top and bottom.
    std::optional<double> top_value, bottom_value;
    for (const DrawnBar& b : bars) {
      if (b.label_above && (!top_value || b.value > *top_value)) top_value = b.value;
      if (!b.label_above && (!bottom_value || b.value < *bottom_value)) bottom_value = b.value;
    }
    // The bars a reader looks for first, whose labels are placed before the
    // others: the tallest (the first of equals), the first and the last.
    // Heights keep their order on every range the axis may take.
    size_t tallest = 0;
    for (size_t i = 1; i < bars.size(); ++i)
      if (bars[i].height > bars[tallest].height) tallest = i;
    std::vector<size_t> required;
    for (const size_t i : {size_t{0}, bars.size() - 1, tallest})
      if (std::find(required.begin(), required.end(), i) == required.end()) required.push_back(i);
    // For each reach of those labels in turn, the range grows a line of
    // labels at a time (above the bars before below them) while one of them
    // has no place and the bars keep at least half the plot's height. The
    // first layout that writes all of them stands, else the first that
    // writes the most.
    struct Layout {
      PlotAxis y;
      std::vector<DrawnBar> bars;
      std::vector<std::optional<BarLabel>> labels;
      size_t looked_for = 0;  // labels written of those bars
    };
    std::optional<Layout> best;
    const double base_lo = lo, base_hi = hi;
    // A layout with that many more lines of room above the bars and below
    // them; none where the bars would keep less than half the plot's height.
    auto layout = [&](int rows_above, int rows_below, LabelReach reach) -> std::optional<Layout> {
      const double above = top_value ? kRoomAbove + rows_above * kBarLabelRow : 0;
      const double below = bottom_value ? kRoomBelow + rows_below * kBarLabelRow : 0;
      if (above + below > 0.6 * surface::kPlotHeight) return std::nullopt;
      double a = base_lo, b = base_hi;
      widen_for_labels(a, b, log, top_value, bottom_value, above, below);
      Layout laid{readable_y_axis(y_axis(a, b, log), y_label), {}, {}};
      laid.bars = lay_out(laid.y);
      if (laid.bars.size() != bars.size()) return std::nullopt;
      double top = surface::kPlotBottom, bottom = surface::kPlotTop;
      for (const DrawnBar& d : laid.bars) {
        top = std::min(top, d.top);
        bottom = std::max(bottom, d.top + d.height);
      }
      if (rows_above + rows_below > 0 && bottom - top < surface::kPlotHeight / 2) return std::nullopt;
      std::string scratch;
      std::vector<TextBox> axis_texts;
      draw_axes(scratch, std::nullopt, laid.y, x_label, y_label, note, &axis_texts);
      const std::vector<TextBox> tick_labels = y_tick_label_boxes(laid.y, y_label);
      std::erase_if(axis_texts, [&](const TextBox& t) {
        return std::any_of(tick_labels.begin(), tick_labels.end(), [&](const TextBox& u) {
          return t.x0 == u.x0 && t.x1 == u.x1 && t.y0 == u.y0 && t.y1 == u.y1;
        });
      });
      laid.labels = place_bar_labels(laid.bars, required, reach, axis_texts, tick_labels);
      for (const size_t i : required) laid.looked_for += laid.labels[i].has_value();
      return laid;
    };
    for (const LabelReach reach : kLabelReaches) {
      // The fewest lines added first, above the bars before below them.
      for (int rows = 0; !best || best->looked_for < required.size(); ++rows) {
        bool any_room = false;
        for (int rows_above = rows; rows_above >= 0; --rows_above) {
          const int rows_below = rows - rows_above;
          if ((rows_above > 0 && !top_value) || (rows_below > 0 && !bottom_value)) continue;
          std::optional<Layout> laid = layout(rows_above, rows_below, reach);
          if (!laid) continue;
          any_room = true;
          if (!best || laid->looked_for > best->looked_for) best = std::move(laid);
          if (best->looked_for == required.size()) break;
        }
        if (!any_room) break;
      }
      if (best && best->looked_for == required.size()) break;
    }
    if (best) {
      y = best->y;
      bars = std::move(best->bars);
      labels = std::move(best->labels);
    }
  }
  // The y tick labels give way to the value labels that stand over them.
  std::vector<TextBox> label_boxes;
  for (size_t i = 0; i < bars.size(); ++i)
    if (labels[i]) label_boxes.push_back(bar_label_box(bars[i], *labels[i]));
  draw_axes(body, std::nullopt, y, x_label, y_label, note, nullptr, label_boxes);

  size_t next = 0;
  for (size_t r = 0; r < c; ++r) {
    const double cx = (static_cast<double>(r) + 0.5) * slot + 96;
    for (; next < bars.size() && bars[next].category == r; ++next) {
      const DrawnBar& b = bars[next];
      std::string_view cls = bar_class(b.series);
      if (use_highlights) {
        const bool hl = std::find(highlights.begin(), highlights.end(), r) != highlights.end();
        cls = hl ? "qvp-b" : "qvp-b4";
      }
      body += "<rect class=\"";
      body += cls;
      body += "\" x=\"" + svg_f1(b.x) + "\" y=\"" + svg_f1(b.top) + "\" width=\"" + svg_f1(drawn) + "\" height=\"" +
              svg_f1(b.height) + "\"/>";
      // A label with no place over its bar clear of the others is not written.
      if (labels[next]) body += bar_label_element(b, *labels[next]);
    }
    if (r % N == 0) {
      // Cut to the width of the label's share of the row as well.
      const double room = slot * static_cast<double>(N) - kTextGap;
      body += "<text class=\"qvp-t\" x=\"" + svg_f1(cx) + "\" y=\"298\" text-anchor=\"middle\">" +
              xml_escape(fit_text(shorten_text(categories[r], cut), room, text_style::kTick)) + "</text>";
    }
  }
  if (series.size() >= 2) {
    std::vector<LegendEntry> entries;
    for (size_t u = 0; u < series.size(); ++u) {
      entries.push_back(LegendEntry{series[u].label, std::string(bar_class(u))});
    }
    draw_legend(body, entries);
  }
}

std::string choice_bars_body(std::span<const std::string> choices, std::span<const std::optional<double>> values,
                             std::optional<uint64_t> highlighted, std::string_view x_label,
                             std::string_view y_label, std::string_view note) {
  std::string body;
  BarSeries s{"", std::vector<std::optional<double>>(values.begin(), values.end())};
  std::vector<uint64_t> hl;
  if (highlighted) hl.push_back(*highlighted);
  bar_chart(body, choices, std::span<const BarSeries>(&s, 1), hl, x_label, y_label, note);
  return body;
}

std::vector<std::string> choice_value_labels(std::span<const std::string> choices,
                                             std::span<const std::optional<double>> values) {
  std::vector<std::string> out;
  const size_t n = std::min(choices.size(), values.size());
  for (size_t i = 0; i < n; ++i) {
    out.push_back(choices[i] + ": " + (values[i] ? format_sig(*values[i], 4) : std::string("no answer")));
  }
  return out;
}

}  // namespace qv::figures
