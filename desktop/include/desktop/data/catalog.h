#pragma once
// The embedded catalog: a JSON array of model rows, each with its topics and
// their capabilities. Only this program's own row ("signal_processing") is
// kept after loading; every count, lookup and listing sees that row alone.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The model id of the one model this program carries.
inline constexpr std::string_view kModelId = "signal_processing";

// One capability as a topic lists it.
struct IndexCap {
  std::string id;           // the capability key
  std::string description;  // its one-line name
  std::string kind;         // "procedure" or "formula"
  bool operator==(const IndexCap&) const = default;
};

struct IndexTopic {
  std::string name;
  std::vector<IndexCap> caps;
  bool operator==(const IndexTopic&) const = default;
};

// One catalog row.
struct IndexModel {
  std::string id;
  std::string display;
  std::string field;
  std::string summary;
  std::string version;
  std::vector<IndexTopic> topics;  // in display order
  bool operator==(const IndexModel&) const = default;
};

using Catalog = std::vector<IndexModel>;

// The bundled catalog does not load: a defect of the build. Its message is
// "the bundled index is valid: " followed by the reader's fault text.
class IndexDataError : public std::runtime_error {
 public:
  explicit IndexDataError(const std::string& what) : std::runtime_error(what) {}
};
inline constexpr std::string_view kIndexValidMessage = "the bundled index is valid";

// Every row of a catalog text, in document order, or the first fault found.
struct CatalogParse {
  std::optional<Catalog> rows;
  std::string fault;
  bool ok() const { return rows.has_value(); }
};
CatalogParse parse_catalog(std::string_view text);

// The rows of a catalog text whose id is this program's model; throws
// IndexDataError when the text does not parse.
Catalog catalog_from_text(std::string_view text);

// The embedded catalog, read on the first call from any thread (others
// wait). A catalog that does not parse throws IndexDataError and leaves the
// gate open, so a later call reads it again.
const Catalog& load_catalog();

// The first row of the loaded catalog with exactly this id, or nullptr.
const IndexModel* catalog_row(std::string_view model_id);
// The same lookup in a given catalog.
const IndexModel* catalog_row_in(const Catalog& catalog, std::string_view model_id);

// The topic that lists a capability: its name and the entry's description.
struct CapabilityTopic {
  std::string topic;
  std::string description;
  bool operator==(const CapabilityTopic&) const = default;
};
// The first topic in row order whose caps list that key, or none.
std::optional<CapabilityTopic> capability_topic(const IndexModel& row, std::string_view key);

}  // namespace desktop
