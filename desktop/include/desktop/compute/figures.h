#pragma once
// A solved answer's figures: the figure builder's records for a figures
// request, each rasterised for the light or the dark theme.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/compute/rasterize.h"
#include "qv_engine/engine/model/model.h"
#include "qv_engine/engine/solve/given.h"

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
// A figures request as the figure builder takes it. Members that are
// missing or of another kind count as not given: "key" a text (else empty),
// "inputs" an object or an array of [name, value] pairs (at most the first
// 64; a name that is not a text is empty, a missing value null), "target" a
// text, "budget" plain decimal digits within 64 bits (400.0, 4e2 and -1 are
// not), "ms" a finite number above 0.
struct FiguresRequest {
  std::string key;
  std::vector<qv::GivenInput> inputs;
  std::optional<std::string> target;
  std::optional<uint64_t> budget;
  std::optional<double> ms;
  std::string cache_key;  // request_cache_key of the parsed request
};
inline constexpr size_t kMaxFigureInputs = 64;
// None when the text is not JSON.
std::optional<FiguresRequest> read_figures_request(std::string_view text);

std::vector<FigureImage> render_figures(const qv::Model& (*model)(), std::string_view figures_request, bool dark,
                                        float scale);

}  // namespace desktop
