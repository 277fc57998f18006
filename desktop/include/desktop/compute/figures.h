#pragma once
// A solved answer's figures: the figure builder's records for a figures
// request, each rasterised for the light or the dark theme.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/compute/rasterize.h"
#include "qv_engine/engine/model/model.h"

namespace desktop {

// One figure as the desktop keeps it: the builder's texts, its SVG exactly
// as the builder wrote it (so it can be rasterised again for the other
// theme), and its pixels, shared by every holder; no pixels when
// rasterising failed.
struct FigureImage {
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  std::shared_ptr<const FigurePixels> image;
};

// The figures of a figures request ({"key", "inputs", "target"} and the
// optional "budget" and "ms"), at most four, in the builder's order. Takes
// the answer from this thread's answer memo when its cache key matches the
// request's, so a computation with figures solves once. An unreadable
// request gives none.
std::vector<FigureImage> render_figures(const qv::Model& (*model)(), std::string_view figures_request, bool dark,
                                        float scale);

}  // namespace desktop
