#pragma once
// Test-only: a rasterised figure written to a PNG file with cairo's PNG
// writer, to look at by eye. With a background colour the figure is laid
// over it (as the window shows it); without one the PNG keeps the alpha.
#include <cairo.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "desktop/compute/rasterize.h"

namespace raster_test {

inline bool write_figure_png(const desktop::FigurePixels& figure, const std::string& path,
                             std::optional<std::array<uint8_t, 3>> background = std::nullopt) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(figure.width),
                                                        static_cast<int>(figure.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  for (uint32_t y = 0; y < figure.height; ++y) {
    for (uint32_t x = 0; x < figure.width; ++x) {
      const uint8_t* p = &figure.pixels[(size_t(y) * figure.width + x) * 4];
      uint32_t a = p[3];
      uint32_t c[3];
      for (int i = 0; i < 3; ++i) {
        c[i] = (p[i] * a + 127) / 255;  // premultiplied
        if (background) c[i] += ((*background)[i] * (255 - a) + 127) / 255;
      }
      if (background) a = 255;
      const uint32_t v = (a << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
      std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &v, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace raster_test
