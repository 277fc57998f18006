#pragma once
// The names the program shows itself by: the application title, the
// program name and the program version, the same in the window title, the
// About window, the version line and the self-test header.
#include <string>
#include <string_view>

#include "desktop/data/catalog.h"

namespace desktop {

// The program's own version (not the model's).
inline constexpr std::string_view kProgramVersion = "1.2.0";

// "ZENTHO " and the display name of the model's catalog row, or "ZENTHO".
// Reads the catalog (a catalog that does not parse is the fatal
// IndexDataError).
std::string app_title();
// The same for a given catalog.
std::string app_title_for(const Catalog& catalog);

// "zentho-signal-processing".
std::string program_name();

}  // namespace desktop
