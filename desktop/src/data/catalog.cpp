// The catalog reader, its once-gate and the lookups in the kept row.
#include "desktop/data/catalog.h"

#include "data/doc_reader.h"
#include "desktop/data/embedded.h"
#include "desktop/data/once_gate.h"

namespace desktop {

namespace {

// Turns a JSON array of model rows into a Catalog and answers lookups in it. parse_catalog checks
// the whole text with one doc::Reader, row by row and topic by topic, and gives either the rows or
// the first fault as text. catalog_from_text turns a fault into an exception and keeps only the
// rows whose id is kModelId. load_catalog does this for the embedded text behind a gate, and
// catalog_row searches the result.
bool read_topic(doc::Reader& r, const qv::Json& v, const std::string& path, IndexTopic& out) {
  std::vector<const qv::Json*> m;
  if (!r.pick(v, path, {"name", "caps"}, m)) return false;
  const std::vector<qv::Json>* caps = nullptr;
  if (!r.text(m[0], path, "name", true, out.name) || !r.array(m[1], path, "caps", true, caps)) return false;
  const std::string caps_path = doc::member_path(path, "caps");
  out.caps.reserve(caps->size());
  for (size_t i = 0; i < caps->size(); ++i) {
    const qv::Json& e = (*caps)[i];
    // The size test comes before the indexing, so a shorter array ends the && chain instead of
    // being read past its end. An entry with two strings, or with a number as its third item, is a
    // fault.
    const bool three_texts = e.is_array() && e.items().size() == 3 && e.items()[0].is_string() &&
                             e.items()[1].is_string() && e.items()[2].is_string();
    if (!three_texts) return r.fail(doc::index_path(caps_path, i), "expected an array of exactly three strings");
    out.caps.push_back({e.items()[0].as_string(), e.items()[1].as_string(), e.items()[2].as_string()});
  }
  return true;
}

bool read_row(doc::Reader& r, const qv::Json& v, const std::string& path, IndexModel& out) {
  std::vector<const qv::Json*> m;
  if (!r.pick(v, path, {"id", "display", "field", "summary", "version", "topics"}, m)) return false;
  const std::vector<qv::Json>* topics = nullptr;
  if (!r.text(m[0], path, "id", true, out.id) || !r.text(m[1], path, "display", true, out.display) ||
      !r.text(m[2], path, "field", true, out.field) || !r.text(m[3], path, "summary", true, out.summary) ||
      !r.text(m[4], path, "version", true, out.version) || !r.array(m[5], path, "topics", true, topics))
    return false;
  const std::string topics_path = doc::member_path(path, "topics");
  // Sized up front so each topic is filled in place. After a fault the later topics stay default,
  // but parse_catalog then drops all rows.
  out.topics.resize(topics->size());
  for (size_t i = 0; i < topics->size(); ++i)
    if (!read_topic(r, (*topics)[i], doc::index_path(topics_path, i), out.topics[i])) return false;
  return true;
}

}  // namespace

// The rows are set only after the last one has read, so a caller sees a complete catalog or a
// fault, never a part. An empty array is valid and gives no rows.
CatalogParse parse_catalog(std::string_view text) {
  CatalogParse out;
  qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok) {
    out.fault = doc::parse_fault(parsed.error);
    return out;
  }
  doc::Reader r;
  if (!parsed.value.is_array()) {
    r.fail("$", "expected an array of model rows");
    out.fault = r.fault();
    return out;
  }
  Catalog rows(parsed.value.items().size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!read_row(r, parsed.value.items()[i], doc::index_path("$", i), rows[i])) {
      out.fault = r.fault();
      return out;
    }
  }
  out.rows = std::move(rows);
  return out;
}

// Rows of other models are dropped only after the full parse, so a fault in one of them still
// throws. Rows that share the kept id all stay, in document order.
Catalog catalog_from_text(std::string_view text) {
  CatalogParse parsed = parse_catalog(text);
  if (!parsed.ok()) throw IndexDataError(std::string(kIndexValidMessage) + ": " + parsed.fault);
  Catalog kept;
  for (IndexModel& row : *parsed.rows)
    if (row.id == kModelId) kept.push_back(std::move(row));
  return kept;
}

const Catalog& load_catalog() {
  // Never destroyed: references handed out stay valid while other threads
  // finish after main returns.
  static OnceGate<Catalog>* gate = new OnceGate<Catalog>();
  return gate->get([] { return catalog_from_text(embedded_catalog()); });
}

// The first match wins. The pointer leads into the catalog passed in, so that catalog must outlive
// it and must not be changed meanwhile.
const IndexModel* catalog_row_in(const Catalog& catalog, std::string_view model_id) {
  for (const IndexModel& row : catalog)
    if (row.id == model_id) return &row;
  return nullptr;
}

const IndexModel* catalog_row(std::string_view model_id) { return catalog_row_in(load_catalog(), model_id); }

// Topics are searched in document order, so a key listed under two topics gives the first one.
std::optional<CapabilityTopic> capability_topic(const IndexModel& row, std::string_view key) {
  for (const IndexTopic& topic : row.topics)
    for (const IndexCap& cap : topic.caps)
      if (cap.id == key) return CapabilityTopic{topic.name, cap.description};
  return std::nullopt;
}

}  // namespace desktop
