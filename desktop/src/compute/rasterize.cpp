// Figures to straight RGBA pixels with librsvg over cairo.
#include "desktop/compute/rasterize.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "desktop/compute/svg_guard.h"
#include "qv_engine/fault.h"
#include "qv_engine/figures/figure.h"

namespace desktop {

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

struct HandleUnref {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// The picture's own size in user units: the root element's width and height
// in pixels; where they are relative (or missing), the viewBox size; else 0.
std::pair<double, double> picture_size(RsvgHandle* handle) {
  double w = 0, h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return {w, h};
  gboolean has_viewbox = FALSE;
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &has_viewbox, &viewbox);
  if (has_viewbox) return {viewbox.width, viewbox.height};
  return {0.0, 0.0};
}

}  // namespace

std::string recolour_for_dark(std::string_view svg) {
  std::string out(svg);
  replace_all(out, "#85828f", "#b4b1bf");
  replace_all(out, "#7f7c8a", "#b9b6c4");
  replace_all(out, "#8a8794", "#a19eac");
  // Shapes in the colour the figure is shown on take the dark card's.
  replace_all(out, qv::figures::kBackgroundFill, kDarkBackgroundFill);
  return out;
}

std::optional<FigurePixels> rasterize_figure(std::string_view svg, bool dark, float scale) {
  if (svg.empty()) return std::nullopt;
  std::string guarded = guard_figure_svg(svg);
  if (dark) guarded = recolour_for_dark(guarded);
  return rasterize_svg(guarded, scale);
}

uint32_t canvas_side(double picture_size, float scale) {
  const double scaled = std::ceil(picture_size * static_cast<double>(scale));
  uint32_t side = 0;
  if (!(scaled > 0)) {
    side = 0;  // NaN and negative sizes
  } else if (scaled >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    side = std::numeric_limits<uint32_t>::max();
  } else {
    side = static_cast<uint32_t>(scaled);
  }
  return std::clamp<uint32_t>(side, 1, kMaxCanvasSide);
}

namespace {

// Every straight channel value by alpha and premultiplied value: alpha 0
// gives 0, otherwise c / (a / 255) + 1/2, truncated, at most 255, in exact
// integer arithmetic (alpha 255 keeps c). Built once; a lookup per channel
// replaces a division, which dominated the conversion of a large canvas.
using UnpremultiplyTable = std::array<std::array<uint8_t, 256>, 256>;
const UnpremultiplyTable& unpremultiply_table() {
  static const UnpremultiplyTable table = [] {
    UnpremultiplyTable t{};
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t c = 0; c < 256; ++c) t[a][c] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 510 + a) / (2 * a)));
    return t;
  }();
  return table;
}

}  // namespace

void straight_rgba_in_place(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, size_t stride) {
  if (stride < size_t(width) * 4 || pixels.size() < stride * height) throw qv::ProgramFault("pixel rows out of range");
  const UnpremultiplyTable& table = unpremultiply_table();
  uint8_t* out = pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    // Rows move forward only (the packed row starts at or before the
    // stride-apart one), so working left to right never overwrites a pixel
    // before it is read.
    const uint8_t* row = pixels.data() + size_t(y) * stride;
    // Where the row stays in place, a transparent pixel is already all
    // zeros: runs of them are passed over without a write, so the untouched
    // parts of a large canvas cost one read.
    const bool in_place = row == out;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      uint32_t v;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      if (v == 0 && in_place) continue;
      const uint32_t a = v >> 24;
      const std::array<uint8_t, 256>& to_straight = table[a];
      out[0] = to_straight[(v >> 16) & 0xff];
      out[1] = to_straight[(v >> 8) & 0xff];
      out[2] = to_straight[v & 0xff];
      out[3] = static_cast<uint8_t>(a);
    }
  }
  pixels.resize(size_t(width) * height * 4);
}

std::optional<FigurePixels> rasterize_svg(std::string_view svg, float scale) {
  if (svg.empty() || !std::isfinite(scale) || !(scale > 0)) return std::nullopt;
  if (!figure_font_db()) return std::nullopt;

  // Parsed from memory with no base file: librsvg then refuses every
  // reference to another file or URL (images, XInclude, external entities);
  // only data: URLs inside the text itself can be read. The XML parser keeps
  // its safety limits.
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleUnref> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (error != nullptr) {
    g_error_free(error);
    error = nullptr;
  }
  if (!handle) return std::nullopt;

  const auto [picture_w, picture_h] = picture_size(handle.get());
  const uint32_t width = canvas_side(picture_w, scale);
  const uint32_t height = canvas_side(picture_h, scale);

  // Rendered straight into the buffer that becomes the figure's pixels,
  // which starts fully transparent (every byte 0).
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width));
  if (stride < 0 || size_t(stride) < size_t(width) * 4) return std::nullopt;
  std::vector<uint8_t> pixels(size_t(stride) * height);
  {
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create_for_data(
        pixels.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo_scale(cr.get(), scale, scale);
    // The picture fills a viewport of its own size; one without a usable
    // size fills the canvas.
    const double view_w = picture_w > 0 && std::isfinite(picture_w) ? picture_w : width / double(scale);
    const double view_h = picture_h > 0 && std::isfinite(picture_h) ? picture_h : height / double(scale);
    const RsvgRectangle viewport{0.0, 0.0, view_w, view_h};
    const gboolean drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    if (error != nullptr) g_error_free(error);
    if (!drawn || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo_surface_flush(surface.get());
  }
  straight_rgba_in_place(pixels, width, height, size_t(stride));
  return FigurePixels{std::move(pixels), width, height};
}

}  // namespace desktop
