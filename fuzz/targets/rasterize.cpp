// rasterize_figure on arbitrary SVG text, for both themes: either no image
// or an image of 1 to 4096 pixels a side whose buffer holds exactly its
// pixels.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/compute/rasterize.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  desktop::figure_font_db();
  return 0;
}

namespace {

// Each theme's rasterisation is one call, timed on its own.
void check(std::string_view text, bool dark) {
  const std::optional<desktop::FigurePixels> image = desktop::rasterize_figure(text, dark, dark ? 0.5f : 1.0f);
  if (!image) return;
  FUZZ_REQUIRE(image->width >= 1 && image->width <= desktop::kMaxCanvasSide, fuzz::shown(text));
  FUZZ_REQUIRE(image->height >= 1 && image->height <= desktop::kMaxCanvasSide, fuzz::shown(text));
  FUZZ_REQUIRE(image->pixels.size() == size_t{image->width} * image->height * 4, fuzz::shown(text));
}

void check_light(std::string_view text) { check(text, false); }
void check_dark(std::string_view text) { check(text, true); }

}  // namespace

// A picture may ask for the largest canvas (4096 by 4096, a 64 MiB result):
// producing it touches every page of the result once, which under the
// sanitizers on a virtual machine alone takes about half a second. Such a
// call gets a second more than the other targets' calls.
constexpr double kMaxRasterSeconds = fuzz::kMaxWorkSeconds + 1.0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::run_within_work(fuzz::text_of(data, size), check_light, kMaxRasterSeconds);
  fuzz::run_within_work(fuzz::text_of(data, size), check_dark, kMaxRasterSeconds);
  return 0;
}
