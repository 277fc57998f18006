#pragma once
// Figures to pixels: a figure's SVG text, guarded and recoloured for the
// theme, rendered with the program's own fonts into straight RGBA.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// A rendered figure: straight (not premultiplied) RGBA, 4 bytes a pixel, rows
// from top to bottom; width and height each from 1 to 4096. Immutable once
// made; holders share it (std::shared_ptr<const FigurePixels>).
struct FigurePixels {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The largest canvas side in pixels.
inline constexpr uint32_t kMaxCanvasSide = 4096;

// A figure for the light or the dark theme: guard_figure_svg, the dark
// recolouring, then rasterize_svg. nullopt for an empty text, a text that is
// not an SVG document, or a scale that is not a positive finite number.
std::optional<FigurePixels> rasterize_figure(std::string_view svg, bool dark, float scale);

// The greys of the figure style sheet replaced by their dark-theme forms
// ("#85828f", "#7f7c8a", "#8a8794", in that order; alpha suffixes stay), and
// the fill of shapes drawn in the colour a figure is shown on
// (qv::figures::kBackgroundFill, the light theme's card) by the dark
// theme's card colour.
std::string recolour_for_dark(std::string_view svg);
inline constexpr std::string_view kDarkBackgroundFill = "fill=\"#1d1c25\"";

// The one rasteriser interface: an SVG document rendered at the scale onto a
// transparent canvas of ceil(size * scale) pixels a side (1 to 4096), with the
// fonts of the figure font database only. Loads nothing from outside the
// text: no images or documents by reference, no external entities. nullopt
// when the text is not an SVG document, the scale is not a positive finite
// number, or rendering fails. Safe to call from several threads at once.
std::optional<FigurePixels> rasterize_svg(std::string_view svg, float scale);

// One canvas side: the ceiling of picture size times scale, with NaN and
// negative values giving 0 and huge ones the largest 32-bit value, then
// kept within 1..4096.
uint32_t canvas_side(double picture_size, float scale);

// Cairo's premultiplied native-endian ARGB32 rows (stride bytes apart, at
// least width * 4) turned into packed straight RGBA in the same buffer, which
// ends up width * height * 4 bytes long: alpha 255 stays, alpha 0 becomes
// all zeros, otherwise each channel becomes c / (alpha / 255) rounded half
// up, at most 255.
void straight_rgba_in_place(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, size_t stride);

// The fonts figures are drawn with, as fontconfig sees them after
// figure_font_db(): an empty configuration (no system configuration file,
// font directory or cache) holding DejaVu Sans, DejaVu Sans Bold and DejaVu
// Sans Mono from the program's data, with serif and sans-serif aliased to
// "DejaVu Sans", monospace to "DejaVu Sans Mono", and "DejaVu Sans" as the
// family of last resort. Built once per process before the first render and
// made fontconfig's current configuration; false when it could not be built
// (then no figure is rendered, and the next call tries again).
bool figure_font_db();

}  // namespace desktop
