#pragma once
// The files built into the program: the catalog and the model description
// (JSON), the seven DejaVu faces and the window icon (PNG). Each lives as long
// as the program; none is copied.
#include <cstdint>
#include <span>
#include <string_view>

namespace desktop {

std::string_view embedded_catalog();
std::string_view embedded_model_description();

// The fonts, each a whole TrueType file.
enum class Face : uint8_t { Sans, Bold, Mono, Serif, SerifItalic, SerifBold, MonoBold };
std::span<const unsigned char> embedded_font(Face face);

std::span<const unsigned char> embedded_icon_png();

}  // namespace desktop
