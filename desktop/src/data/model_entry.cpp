// The table of model entries and their description cells.
#include "desktop/data/model_entry.h"

#include <array>

#include "desktop/data/catalog.h"
#include "desktop/data/embedded.h"
#include "desktop/data/once_gate.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {

namespace {

constexpr size_t kEntryCount = 1;

struct Table {
  std::array<ModelEntry, kEntryCount> entries;
  // One cell per entry, in the same order; parsing never throws a fault
  // (a text that does not parse gives the empty description).
  std::array<OnceGate<ModelDescription>, kEntryCount> cells;
};

Table& table() {
  // Built on first use, never destroyed: the records stay valid while other
  // threads finish after main returns.
  static Table* t = [] {
    auto* made = new Table{};
    made->entries[0] = ModelEntry{kModelId, &sp::registered_model, embedded_model_description()};
    return made;
  }();
  return *t;
}

}  // namespace

std::span<const ModelEntry> model_entries() { return table().entries; }

const ModelEntry* find_model_entry(std::string_view id) {
  for (const ModelEntry& e : model_entries())
    if (e.id == id) return &e;
  return nullptr;
}

const ModelEntry& signal_processing_entry() { return table().entries[0]; }

const ModelDescription& entry_description(const ModelEntry& entry) {
  Table& t = table();
  for (size_t i = 0; i < kEntryCount; ++i)
    if (&t.entries[i] == &entry)
      return t.cells[i].get([&] { return description_from_text(entry.description); });
  static const ModelDescription* empty = new ModelDescription{};
  return *empty;
}

}  // namespace desktop
