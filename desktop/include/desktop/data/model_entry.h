#pragma once
// The models this program carries (one): the id, the accessor of the engine
// model and the model description text, each beside a description cell that
// holds the parsed description once it has been read.
#include <span>
#include <string_view>

#include "desktop/data/description.h"
#include "qv_engine/engine/model/model.h"

namespace desktop {

struct ModelEntry {
  std::string_view id;
  // The engine model, built once on first use (throws the fatal model error
  // when the bundled document does not load).
  const qv::Model& (*model)();
  std::string_view description;  // the model description document
};

// The table, in its fixed order.
std::span<const ModelEntry> model_entries();
// The entry of that id, or nullptr.
const ModelEntry* find_model_entry(std::string_view id);
// The entry "signal_processing".
const ModelEntry& signal_processing_entry();

// The entry's description, parsed on first use (the empty description when
// the text does not parse). The entry must come from model_entries(); any
// other entry gives the empty description.
const ModelDescription& entry_description(const ModelEntry& entry);

}  // namespace desktop
