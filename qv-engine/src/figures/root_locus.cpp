// The complex-valued outputs of an answer as points in the complex plane,
// with the path each root takes while one input is swept.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {
namespace {

struct RootPoint {
  std::string name;
  double re = 0;
  double im = 0;
};

// One solved value of the swept input. The slot roots[j] belongs to the j-th output name and is
// empty where that answer held no complex number, which keeps the slots in step with the traces.
struct RootSample {
  double x = 0;
  std::vector<std::optional<std::pair<double, double>>> roots;
};

// Opens an empty or non-finite range so that the axis mapping has a width to divide by: 5 to 5
// becomes 4.5 to 5.5, and 0 to 0 becomes -1 to 1.
void guard(double& lo, double& hi) {
  if (lo >= hi || !std::isfinite(hi - lo)) {
    const double pad = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    lo -= pad;
    hi += pad;
  }
}

}  // namespace

// Gives nothing when no output has both a real and an imaginary part. The candidate may be null,
// or be set to null below, and then the roots are drawn without traces.
std::optional<FigureDraft> root_locus_figure(FigureBudget& budget, const FigureContext& ctx,
                                             const SweepCandidate* candidate) {
  std::vector<std::string> names;
  for (const auto& o : ctx.outputs) {
    if (names.size() >= 4) break;
    if (o.value.is_object() && o.value.find("re") && o.value.find("im")) names.push_back(o.name);
  }
  if (names.empty()) return std::nullopt;
  std::vector<RootPoint> roots;
  for (const auto& n : names) {
    const OutputEntry* o = find_output(ctx.outputs, n);
    if (!o) continue;
    // An output that does not convert is left out, so roots can be shorter than names and must not
    // be indexed by a name's position.
    if (auto z = complex_from_json(o->value)) roots.push_back(RootPoint{n, z->first, z->second});
  }
  std::vector<std::vector<LinePoint>> traces(names.size());

  // A range that reaches past the largest double (an input near it, swept
  // to 1.75 times itself) is no range to trace the roots over: the roots
  // are drawn alone.
  if (candidate) {
    const auto [lo, hi] = sweep_range(*candidate);
    if (!std::isfinite(lo) || !std::isfinite(hi)) candidate = nullptr;
  }
  if (candidate) {
    const uint64_t r = remaining_evaluations(budget);
    // Takes three tenths of the remaining evaluations, but at least nine where that many are left,
    // and at most 31 values: 100 left gives 30, 20 left gives 9, and 5 left gives 5.
    uint64_t inner = std::max<uint64_t>(std::min<uint64_t>(r, 9), static_cast<uint64_t>(0.3 * static_cast<double>(r)));
    if (inner < 3) inner = 2;
    const std::size_t n = std::min<uint64_t>(inner, 31);
    const auto values = sweep_values(*candidate, n);
    std::vector<RootSample> samples;
    for (std::size_t i : coarse_to_fine_order(values.size())) {
      if (!evaluation_allowed(budget)) break;
      const auto answer = solve_for_figures(budget, inputs_with_value(ctx.given, *candidate, values[i]));
      // A value without an answer adds no sample and no gap marker to the traces.
      if (!answer) continue;
      const auto outs = answer_outputs(*budget.model, budget.key, *answer);
      RootSample s{values[i], {}};
      for (const auto& nm : names) {
        const OutputEntry* o = find_output(outs, nm);
        s.roots.push_back(o ? complex_from_json(o->value) : std::nullopt);
      }
      samples.push_back(std::move(s));
    }
    // The values were solved in another order than along the range; without this sort the paths
    // would jump back and forth between them.
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    for (const auto& s : samples) {
      for (std::size_t j = 0; j < names.size(); ++j) {
        if (s.roots[j]) traces[j].push_back(LinePoint::at(s.roots[j]->first, s.roots[j]->second));
      }
    }
  }

  bool unit_circle = false;
  for (const auto& o : ctx.outputs) {
    if (o.name == "radius" || o.meaning.find("radius") != std::string::npos) unit_circle = true;
  }
  std::vector<double> res, ims;
  for (const auto& t : traces) {
    for (const auto& p : t) {
      res.push_back(p.x);
      ims.push_back(p.y);
    }
  }
  for (const auto& p : roots) {
    res.push_back(p.re);
    ims.push_back(p.im);
  }
  // The origin is put in the range, so it is in view wherever the roots lie, and neither list is
  // empty when the spans are taken.
  res.push_back(0);
  ims.push_back(0);
  if (unit_circle) {
    // Adding 1 and -1 to both lists makes room for the whole circle.
    for (double v : {1.0, -1.0}) {
      res.push_back(v);
      ims.push_back(v);
    }
  }
  auto span_of = [](const std::vector<double>& v, double& lo, double& hi) {
    bool any = false;
    for (double x : v) {
      if (std::isnan(x)) continue;
      if (!any) { lo = hi = x; any = true; }
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  };
  double rlo = 0, rhi = 0, ilo = 0, ihi = 0;
  span_of(res, rlo, rhi);
  span_of(ims, ilo, ihi);
  const double cx = (rhi + rlo) / 2, cy = (ihi + ilo) / 2;
  const double rspan = rhi - rlo, ispan = ihi - ilo;
  // h is half the height of the view. Half the larger span would be 0.5, so 0.58 leaves a margin
  // of 8 percent of it on each side: a span of 2 gives h = 1.16.
  double h = std::isnan(ispan) ? rspan : std::max(rspan, ispan);
  h = std::max(h, 1e-300) * 0.58;
  // The plot is 408 wide and 234 high, so this gives both axes the same units per pixel. Changing
  // one side alone would turn the unit circle into an ellipse.
  const double dx = 408 * h / 234;
  double xlo = cx - dx, xhi = cx + dx, ylo = cy - h, yhi = cy + h;
  guard(xlo, xhi);
  guard(ylo, yhi);
  if (!std::isfinite(xlo) || !std::isfinite(xhi) || !std::isfinite(ylo) || !std::isfinite(yhi)) {
    // Roots too large to place: keep a finite plane around the origin.
    xlo = -1.7435897435897436;
    // The half width is 408 / 234 of the half height of 1, which keeps the scales equal here too.
    xhi = -xlo;
    ylo = -1;
    yhi = 1;
  }
  const PlotAxis xa = x_axis(xlo, xhi), ya = y_axis(ylo, yhi);
  auto X = [&](double v) { return (v - xlo) / (xhi - xlo) * 408 + 96; };
  // The picture's y grows downwards, so the factor is negative: ylo lands at 278 and yhi at 44,
  // the edges of the clip rectangle below.
  auto Y = [&](double v) { return (v - ylo) / (yhi - ylo) * (-234) + 278; };

  FigureDraft d;
  std::vector<TextBox> texts;  // the texts drawn so far
  draw_axes(d.body, xa, ya, "Real part", "Imaginary part", ctx.summary, &texts);
  d.body += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath>"
            "<g clip-path=\"url(#CLIPID)\">";
  if (unit_circle) {
    // The radius is measured along x alone, which is enough because the two scales are equal.
    d.body += "<circle class=\"qvp-c4\" stroke-dasharray=\"5 4\" cx=\"" + svg_f1(X(0)) + "\" cy=\"" + svg_f1(Y(0)) +
              "\" r=\"" + svg_f1(std::fabs(X(1) - X(0))) + "\"/>";
  }
  for (std::size_t j = 0; j < traces.size(); ++j) {
    const std::string path = path_data(traces[j], xa, ya);
    if (!path.empty()) d.body += "<path class=\"" + std::string(curve_class(j)) + "\" d=\"" + path + "\"/>";
  }
  // The clip group ends before the dots and labels, so those near the edge of the plot are not cut
  // off.
  d.body += "</g>";
  // Each root's dot; a label covers none of them.
  std::vector<TextBox> dots;
  for (const RootPoint& p : roots) {
    const double x = X(p.re), y = Y(p.im);
    if (std::isfinite(x) && std::isfinite(y)) dots.push_back({x - 6, x + 6, y - 6, y + 6});
  }
  std::string listed;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const double x = X(roots[i].re), y = Y(roots[i].im);
    const std::string text = roots[i].name + " = " + complex_text(roots[i].re, roots[i].im);
    if (std::isfinite(x) && std::isfinite(y)) {
      // Up and right of the dot, the labels of coinciding roots a line
      // apart (as lines of text, nearer than the gap across); elsewhere
      // where that place is taken or leaves the picture.
      const double w = text_width(text, text_style::kNote);
      const TextPlace at =
          place_point_label(x, x + 9, y - 8 + 16 * static_cast<double>(i), w, text_style::kNote, 0, texts, dots);
      texts.push_back(text_box(at.x, at.baseline, at.anchor, w, text_style::kNote));
      d.body += "<circle class=\"qvp-m\" cx=\"" + svg_f1(x) + "\" cy=\"" + svg_f1(y) + "\" r=\"6\"/>" +
                text_element_start("qvp-mt", at) + xml_escape(text) + "</text>";
    }
    // A root that could not be placed is still named in the caption.
    listed += (i ? ", " : "") + text;
  }
  d.title = candidate ? "The roots in the complex plane as " + sweep_label(*candidate) + " varies"
                      : std::string("The roots in the complex plane");
  d.caption = "Your inputs give " + listed + ".";
  // Tests the pointer again because a range that was not finite has cleared it; the caption then
  // speaks of no sweep.
  if (candidate) {
    const auto [lo, hi] = sweep_range(*candidate);
    d.caption += " The lines trace each root as " + sweep_label(*candidate) + " runs from " + format_sig(lo, 4) +
                 " to " + format_sig(hi, 4) + " (the other inputs as entered).";
  }
  if (unit_circle) d.caption += " Dashed: the unit circle.";
  return d;
}

}  // namespace qv::figures
