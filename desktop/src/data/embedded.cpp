// Accessors of the blobs that embedded.S links in.
#include "desktop/data/embedded.h"

// Gives views of data linked into the program: the two documents as text, the fonts and the icon
// as byte spans. The macro declares a byte array and a 64-bit size for each blob, and the
// accessors pair the two through text or blob. The views point at the linked data itself, without
// a copy.
#define DESKTOP_BLOB(name)                   \
  extern "C" const unsigned char name##_bytes[]; \
  extern "C" const uint64_t name##_size;

// This line declares desktop_catalog_bytes and desktop_catalog_size. With C linkage the names must
// match the assembly symbols exactly, or linking fails.
DESKTOP_BLOB(desktop_catalog)
DESKTOP_BLOB(desktop_model_description)
DESKTOP_BLOB(desktop_font_sans)
DESKTOP_BLOB(desktop_font_bold)
DESKTOP_BLOB(desktop_font_mono)
DESKTOP_BLOB(desktop_font_mono_bold)
DESKTOP_BLOB(desktop_font_serif)
DESKTOP_BLOB(desktop_font_serif_italic)
DESKTOP_BLOB(desktop_font_serif_bold)
DESKTOP_BLOB(desktop_icon_png)

namespace desktop {
namespace {

std::span<const unsigned char> blob(const unsigned char* bytes, uint64_t size) {
  return {bytes, static_cast<size_t>(size)};
}

// The length comes from the size symbol, as the array is declared without a bound. Do not count on
// a terminating zero after the text.
std::string_view text(const unsigned char* bytes, uint64_t size) {
  return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)};
}

}  // namespace

std::string_view embedded_catalog() { return text(desktop_catalog_bytes, desktop_catalog_size); }

std::string_view embedded_model_description() {
  return text(desktop_model_description_bytes, desktop_model_description_size);
}

std::span<const unsigned char> embedded_font(Face face) {
  switch (face) {
    case Face::Sans: return blob(desktop_font_sans_bytes, desktop_font_sans_size);
    case Face::Bold: return blob(desktop_font_bold_bytes, desktop_font_bold_size);
    case Face::Mono: return blob(desktop_font_mono_bytes, desktop_font_mono_size);
    case Face::Serif: return blob(desktop_font_serif_bytes, desktop_font_serif_size);
    case Face::SerifItalic: return blob(desktop_font_serif_italic_bytes, desktop_font_serif_italic_size);
    case Face::SerifBold: return blob(desktop_font_serif_bold_bytes, desktop_font_serif_bold_size);
    case Face::MonoBold: return blob(desktop_font_mono_bold_bytes, desktop_font_mono_bold_size);
  }
  // Reached only by a value outside the listed faces; it gives an empty span.
  return {};
}

std::span<const unsigned char> embedded_icon_png() { return blob(desktop_icon_png_bytes, desktop_icon_png_size); }

}  // namespace desktop

// File-local macros end here (the file may share a translation unit).
#undef DESKTOP_BLOB
