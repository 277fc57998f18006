// The application title, program name and version.
#include "desktop/app/identity.h"

namespace desktop {

std::string app_title_for(const Catalog& catalog) {
  const IndexModel* row = catalog_row_in(catalog, kModelId);
  if (row == nullptr) return "ZENTHO";
  return "ZENTHO " + row->display;
}

std::string app_title() { return app_title_for(load_catalog()); }

std::string program_name() {
  // The part after the hyphen is fixed text, not the model id (whose words
  // are joined by an underscore).
  return "zentho-" + std::string("signal-processing");
}

}  // namespace desktop
