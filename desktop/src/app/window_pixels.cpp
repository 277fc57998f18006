// Pixels for the window: the icon decoded from PNG, and figure pixels
// premultiplied the way the window's textures are blended.
#include <array>
#include <cmath>

#include "desktop/app/window_shell.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace desktop {

// Turns PNG bytes into four-channel pixels and, separately, scales straight-alpha sRGB colours by
// their alpha in linear light. Decoding copies the result out of the decoder's buffer and yields
// nullopt on empty, oversized or undecodable input. Premultiplying works on a copy, taking each
// colour byte through a lookup table, the alpha product, sRGB encoding and rounding.
std::optional<RgbaImage> decode_png_rgba(std::span<const unsigned char> png) {
  if (png.empty() || png.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // The final 4 forces RGBA output whatever the file holds; channels receives the file's own
  // count.
  stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
  if (data == nullptr) return std::nullopt;
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return image;
}

namespace {

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linear_to_srgb(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }

// Linear light of every 8-bit sRGB value.
const std::array<double, 256>& linear_table() {
  // Built once, on the first call, so later pixels cost a lookup instead of a pow.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = srgb_to_linear(i / 255.0);
    return t;
  }();
  return table;
}

uint8_t to_byte(double srgb) {
  const double v = std::round(srgb * 255.0);
  return static_cast<uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v);
}

}  // namespace

std::vector<uint8_t> premultiply_srgba(std::span<const uint8_t> straight) {
  std::vector<uint8_t> out(straight.begin(), straight.end());
  const auto& linear = linear_table();
  // Trailing bytes short of a whole pixel stay as copied.
  for (size_t i = 0; i + 4 <= out.size(); i += 4) {
    const uint8_t a = out[i + 3];
    if (a == 255) continue;
    if (a == 0) {
      out[i] = out[i + 1] = out[i + 2] = 0;
      continue;
    }
    const double alpha = a / 255.0;
    // Alpha scales light, not the encoded byte: 255 at alpha 128 gives 188, where a plain product
    // would give 128.
    for (size_t c = 0; c < 3; ++c) out[i + c] = to_byte(linear_to_srgb(linear[out[i + c]] * alpha));
  }
  return out;
}

}  // namespace desktop

// File-local macros end here (the file may share a translation unit).
#undef STB_IMAGE_STATIC
#undef STB_IMAGE_IMPLEMENTATION
#undef STBI_ONLY_PNG
#undef STBI_NO_STDIO
