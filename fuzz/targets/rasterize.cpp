// rasterize_figure on arbitrary SVG text, for both themes: either no image
// or an image of 1 to 4096 pixels a side whose buffer holds exactly its
// pixels.
#include <cmath>
#include <string>

#include "desktop/compute/rasterize.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  desktop::figure_font_db();
  return 0;
}

FUZZ_TARGET(text) {
  for (const bool dark : {false, true}) {
    const std::optional<desktop::FigurePixels> image = desktop::rasterize_figure(text, dark, dark ? 0.5f : 1.0f);
    if (!image) continue;
    FUZZ_REQUIRE(image->width >= 1 && image->width <= desktop::kMaxCanvasSide, fuzz::shown(text));
    FUZZ_REQUIRE(image->height >= 1 && image->height <= desktop::kMaxCanvasSide, fuzz::shown(text));
    FUZZ_REQUIRE(image->pixels.size() == size_t{image->width} * image->height * 4, fuzz::shown(text));
  }
}
