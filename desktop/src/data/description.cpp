// The model description reader, the description cells of the model entries
// and the lookups by capability key.
#include "desktop/data/description.h"

#include "data/doc_reader.h"
#include "desktop/data/catalog.h"
#include "desktop/data/model_entry.h"
#include "qv_engine/engine/solve/given.h"

namespace desktop {

namespace {

// Reads the model description document into a ModelDescription and finds its records by capability
// key. parse_model_description parses the JSON, then read_description walks the root object and
// hands each capability to read_cap and each explanation to read_explain, all sharing one Reader
// that holds the first fault. A fault discards the partly filled description:
// parse_model_description reports its text, while description_from_text gives an empty
// description. The lookups use the description held for the model entry and return pointers into
// it.
bool read_output(doc::Reader& r, const qv::Json& v, const std::string& path, Output& out) {
  std::vector<const qv::Json*> m;
  return r.pick(v, path, {"symbol", "meaning", "unit"}, m) && r.text(m[0], path, "symbol", false, out.symbol) &&
         r.text(m[1], path, "meaning", false, out.meaning) && r.text(m[2], path, "unit", false, out.unit);
}

// Each run is a pair of a text and a style number, and runs keep their document order. The type
// and size tests come first because the lines below index items 0 and 1.
bool read_eq(doc::Reader& r, const std::vector<qv::Json>& runs, const std::string& path, std::vector<EqRun>& out) {
  out.reserve(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const qv::Json& run = runs[i];
    const std::string at = doc::index_path(path, i);
    if (!run.is_array() || run.items().size() != 2 || !run.items()[0].is_string())
      return r.fail(at, "expected a text and a style");
    const qv::Json& style = run.items()[1];
    std::optional<int64_t> n;
    // The range is checked on the 64-bit value, before the cast to uint8_t; without that check 256
    // would wrap to 0. A style that is not a number leaves n empty and ends in the same fault.
    if (style.is_number()) n = qv::read_i64_text(style.number_text());
    if (!n || *n < 0 || *n > 255) return r.fail(at, "expected a style that is an integer from 0 to 255");
    out.push_back({run.items()[0].as_string(), static_cast<uint8_t>(*n)});
  }
  return true;
}

// The values stay text: a bare number such as 5 in place of the pair, or inside it, is a fault.
// The entries' names are symbols, so they are not checked against a fixed list.
bool read_example(doc::Reader& r, const std::vector<qv::JsonMember>& entries, const std::string& path,
                  std::unordered_map<std::string, ExampleValue>& out) {
  for (const qv::JsonMember& e : entries) {
    const qv::Json& v = e.second;
    if (!v.is_array() || v.items().size() != 2 || !v.items()[0].is_string() || !v.items()[1].is_string())
      return r.fail(doc::key_path(path, e.first), "expected an array of exactly two strings");
    // A symbol given again keeps the later value.
    out.insert_or_assign(e.first, ExampleValue{v.items()[0].as_string(), v.items()[1].as_string()});
  }
  return true;
}

// Only the name is required. Other absent members leave their field in out as it was, so the
// caller passes a fresh CapData.
bool read_cap(doc::Reader& r, const qv::Json& v, const std::string& path, CapData& out) {
  std::vector<const qv::Json*> m;
  // Slots follow the order of this list, and the code below picks them by number: m[3] is eq, m[7]
  // is math, m[10] is target. A name added in the middle shifts every later index.
  if (!r.pick(v, path,
              {"name", "kind", "purpose", "eq", "conditions", "outputs", "question", "math", "cond_math", "example",
               "target"},
              m))
    return false;
  const std::vector<qv::Json>* eq = nullptr;
  const std::vector<qv::Json>* conditions = nullptr;
  const std::vector<qv::Json>* outputs = nullptr;
  const std::vector<qv::Json>* cond_math = nullptr;
  const std::vector<qv::JsonMember>* example = nullptr;
  // Slot 7, the formula, is left out of this chain because it may be of any JSON type. Absent
  // optional arrays and objects leave their pointer null, hence the null tests that follow.
  if (!r.text(m[0], path, "name", true, out.name) || !r.text(m[1], path, "kind", false, out.kind) ||
      !r.text(m[2], path, "purpose", false, out.purpose) || !r.array(m[3], path, "eq", false, eq) ||
      !r.array(m[4], path, "conditions", false, conditions) || !r.array(m[5], path, "outputs", false, outputs) ||
      !r.text(m[6], path, "question", false, out.question) ||
      !r.array(m[8], path, "cond_math", false, cond_math) || !r.object(m[9], path, "example", false, example) ||
      !r.optional_text(m[10], path, "target", out.target))
    return false;
  if (eq != nullptr && !read_eq(r, *eq, doc::member_path(path, "eq"), out.eq)) return false;
  // The elements are copied without a look at their types, so whoever reads a condition has to
  // check its type.
  if (conditions != nullptr) out.conditions = *conditions;
  if (outputs != nullptr) {
    const std::string outputs_path = doc::member_path(path, "outputs");
    out.outputs.resize(outputs->size());
    for (size_t i = 0; i < outputs->size(); ++i)
      if (!read_output(r, (*outputs)[i], doc::index_path(outputs_path, i), out.outputs[i])) return false;
  }
  // Formula trees are kept as the reader's generic values; null means none.
  if (m[7] != nullptr && !m[7]->is_null()) out.math = *m[7];
  if (cond_math != nullptr) {
    out.cond_math.reserve(cond_math->size());
    // A null tree keeps its place as an empty entry, so positions match the document: null
    // followed by a tree gives two entries with only the second set. The length is not compared
    // with that of conditions.
    for (const qv::Json& tree : *cond_math)
      out.cond_math.push_back(tree.is_null() ? std::nullopt : std::optional<qv::Json>(tree));
  }
  if (example != nullptr && !read_example(r, *example, doc::member_path(path, "example"), out.example))
    return false;
  return true;
}

// Absent and null both mean no text here, so an empty object is a valid explanation. The field is
// short_ because short is a C++ keyword.
bool read_explain(doc::Reader& r, const qv::Json& v, const std::string& path, Explain& out) {
  std::vector<const qv::Json*> m;
  return r.pick(v, path, {"short", "standard"}, m) && r.optional_text(m[0], path, "short", out.short_) &&
         r.optional_text(m[1], path, "standard", out.standard);
}

// The id, the display text and caps are required; a document without explain leaves that map
// empty. The id is only read here, not compared with kModelId.
bool read_description(doc::Reader& r, const qv::Json& v, ModelDescription& out) {
  const std::string path = "$";
  std::vector<const qv::Json*> m;
  if (!r.pick(v, path, {"id", "dist", "display", "version", "caps", "explain"}, m)) return false;
  const std::vector<qv::JsonMember>* caps = nullptr;
  const std::vector<qv::JsonMember>* explain = nullptr;
  if (!r.text(m[0], path, "id", true, out.id) || !r.text(m[1], path, "dist", false, out.dist) ||
      !r.text(m[2], path, "display", true, out.display) || !r.text(m[3], path, "version", false, out.version) ||
      !r.object(m[4], path, "caps", true, caps) || !r.object(m[5], path, "explain", false, explain))
    return false;
  const std::string caps_path = doc::member_path(path, "caps");
  for (const qv::JsonMember& e : *caps) {
    // A new record for each key matters: Reader::text leaves the target unchanged for an absent
    // member, so a reused record would carry the previous capability's texts over.
    CapData cap;
    if (!read_cap(r, e.second, doc::key_path(caps_path, e.first), cap)) return false;
    out.caps.insert_or_assign(e.first, std::move(cap));  // a repeated key keeps the later record
  }
  if (explain != nullptr) {
    const std::string explain_path = doc::member_path(path, "explain");
    for (const qv::JsonMember& e : *explain) {
      Explain x;
      if (!read_explain(r, e.second, doc::key_path(explain_path, e.first), x)) return false;
      out.explain.insert_or_assign(e.first, std::move(x));
    }
  }
  return true;
}

}  // namespace

// The description is filled in a local and moved out only on success, so a fault never comes with
// half-read data.
DescriptionParse parse_model_description(std::string_view text) {
  DescriptionParse out;
  qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok) {
    out.fault = doc::parse_fault(parsed.error);
    return out;
  }
  doc::Reader r;
  ModelDescription d;
  if (!read_description(r, parsed.value, d)) {
    out.fault = r.fault();
    return out;
  }
  out.description = std::move(d);
  return out;
}

// The fault text is lost here. Callers that need the reason use parse_model_description; with the
// empty description the lookups below simply find nothing.
ModelDescription description_from_text(std::string_view text) {
  DescriptionParse parsed = parse_model_description(text);
  return parsed.ok() ? std::move(*parsed.description) : ModelDescription{};
}

const ModelDescription& load_model_description() { return entry_description(signal_processing_entry()); }

// Null has three causes: another model id, an unknown key, or a description that did not parse and
// is therefore empty.
const CapData* capability_data(std::string_view model_id, std::string_view key) {
  if (model_id != kModelId) return nullptr;
  const ModelDescription& d = load_model_description();
  // The key is copied because a string_view does not convert to std::string implicitly.
  auto it = d.caps.find(std::string(key));
  return it == d.caps.end() ? nullptr : &it->second;
}

// Searched apart from the capability records: read_description does not tie the two maps together,
// so a key may have one without the other.
const Explain* capability_explain(std::string_view model_id, std::string_view key) {
  if (model_id != kModelId) return nullptr;
  const ModelDescription& d = load_model_description();
  auto it = d.explain.find(std::string(key));
  return it == d.explain.end() ? nullptr : &it->second;
}

}  // namespace desktop
