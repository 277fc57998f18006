// The desktop's document loaders on arbitrary text: the catalog and the
// model description each either read or give the first fault found, never
// an exception other than the catalog's documented one.
#include <string>

#include "desktop/data/catalog.h"
#include "desktop/data/description.h"
#include "fuzz_support.h"

FUZZ_TARGET(text) {

  const desktop::CatalogParse catalog = desktop::parse_catalog(text);
  FUZZ_REQUIRE(catalog.ok() || !catalog.fault.empty(), fuzz::shown(text));
  try {
    const desktop::Catalog rows = desktop::catalog_from_text(text);
    FUZZ_REQUIRE(catalog.ok(), fuzz::shown(text));
    for (const desktop::IndexModel& row : rows) FUZZ_REQUIRE(row.id == desktop::kModelId, fuzz::shown(text));
    if (const desktop::IndexModel* row = desktop::catalog_row_in(rows, desktop::kModelId))
      for (const desktop::IndexTopic& topic : row->topics)
        for (const desktop::IndexCap& cap : topic.caps) (void)desktop::capability_topic(*row, cap.id);
  } catch (const desktop::IndexDataError& e) {
    FUZZ_REQUIRE(!catalog.ok(), fuzz::shown(text));
    FUZZ_REQUIRE(std::string(e.what()).find(desktop::kIndexValidMessage) == 0, e.what());
  }

  const desktop::DescriptionParse description = desktop::parse_model_description(text);
  FUZZ_REQUIRE(description.ok() || !description.fault.empty(), fuzz::shown(text));
  const desktop::ModelDescription d = desktop::description_from_text(text);
  if (!description.ok()) FUZZ_REQUIRE(d.caps.empty() && d.id.empty(), fuzz::shown(text));
}
