// Stands in for the figure rendering until it is built: no figures.
#include "desktop/compute/figures.h"

namespace desktop {

std::vector<FigureImage> render_figures(const qv::Model& (*)(), std::string_view, bool, float) { return {}; }

}  // namespace desktop
