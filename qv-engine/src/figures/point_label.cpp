// The labels of points: beside their point, inside the picture, clear of
// the texts and dots already drawn.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "qv_engine/figures/figure.h"

namespace qv::figures {

// Tries three placements on first_baseline, then on baselines 1, 2, 3 and more units above and
// below it, and returns the first that is free. The chosen box is not added to texts here, so a
// caller placing several labels has to append each one before asking for the next.
TextPlace place_point_label(double px, double first_x, double first_baseline, double width, TextStyle style,
                            double line_gap, std::span<const TextBox> texts, std::span<const TextBox> marks) {
  const double left_most = kTextEdge, right_most = surface::kWidth - kTextEdge - width;
  // A text wider than the picture puts right_most below left_most, and std::clamp is undefined for
  // reversed bounds, so the left edge is used instead.
  const double inward = right_most < left_most ? left_most : std::clamp(first_x, left_most, right_most);
  const double offset = first_x - px;
  // The second choice mirrors the first about the point: with px 100 and first_x 109 the offset is
  // 9, so the text ends at 91.
  const TextPlace across[] = {{first_x, 0, TextAnchor::Start},
                              {px - offset, 0, TextAnchor::End},
                              {inward, 0, TextAnchor::Start}};
  auto free_at = [&](TextPlace place) {
    const TextBox box = text_box(place.x, place.baseline, place.anchor, width, style);
    // Written as a negated conjunction so that a NaN coordinate counts as not free.
    if (!(box.x0 >= kTextEdge && box.x1 <= surface::kWidth - kTextEdge && box.y0 >= kTextEdge &&
          box.y1 <= surface::kHeight - kTextEdge))
      return false;
    const TextBox spaced{box.x0 - kTextGap, box.x1 + kTextGap, box.y0 - line_gap, box.y1 + line_gap};
    return std::none_of(texts.begin(), texts.end(), [&](const TextBox& t) { return boxes_meet(spaced, t); }) &&
           std::none_of(marks.begin(), marks.end(), [&](const TextBox& m) { return boxes_meet(box, m); });
  };
  auto first_free = [&](double baseline) -> std::optional<TextPlace> {
    for (TextPlace place : across) {
      place.baseline = baseline;
      if (free_at(place)) return place;
    }
    return std::nullopt;
  };
  if (auto p = first_free(first_baseline)) return *p;
  // A unit at a time up and down, over the whole picture's height.
  for (double k = 1; k <= surface::kHeight; ++k)
    for (double baseline : {first_baseline - k, first_baseline + k})
      if (auto p = first_free(baseline)) return *p;
  // With no free place the label is still given one, which may overlap other texts or dots.
  return {inward, first_baseline, TextAnchor::Start};
}

std::string text_element_start(std::string_view cls, const TextPlace& place) {
  std::string out = "<text class=\"" + std::string(cls) + "\" x=\"" + svg_f1(place.x) + "\" y=\"" +
                    svg_f1(place.baseline) + "\"";
  if (place.anchor == TextAnchor::Middle) out += " text-anchor=\"middle\"";
  if (place.anchor == TextAnchor::End) out += " text-anchor=\"end\"";
  return out + ">";
}

}  // namespace qv::figures
