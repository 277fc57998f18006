// Result rows, the engine's search text read into rows, and the memo.
#include "desktop/search/search.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "desktop/data/model_entry.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/num/parse_float.h"

namespace desktop {

namespace {

// A finite double to the nearest float; beyond the float range (past the
// point where rounding would still give the largest float) an infinity, as
// IEEE narrowing does, without the undefined conversion.
float narrow_to_float(double x) {
  // The midpoint between FLT_MAX, which is 2^128 - 2^104, and 2^128. A tie rounds to even, here
  // upwards to infinity, hence the inclusive comparisons below.
  const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
  if (x >= limit) return std::numeric_limits<float>::infinity();
  if (x <= -limit) return -std::numeric_limits<float>::infinity();
  // Values between FLT_MAX and the midpoint round down to FLT_MAX; this is done by hand because
  // the cast is defined only within the float range.
  if (x > static_cast<double>(FLT_MAX)) return FLT_MAX;
  if (x < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
  return static_cast<float>(x);
}

// The query without leading white space; empty when it is blank.
std::string_view without_leading_blanks(std::string_view query) {
  const std::string_view trimmed = qv::trim_white_space(query);
  if (trimmed.empty()) return {};
  // The trimmed view points into the query, so the pointer difference is the number of leading
  // bytes to drop. Trailing blanks stay: "  ab " gives "ab ".
  return query.substr(static_cast<size_t>(trimmed.data() - query.data()));
}

}  // namespace

// Name, topic and score play no part, so the same capability found with two scores counts as one.
bool same_capability(const SearchHit& a, const SearchHit& b) { return a.model_id == b.model_id && a.key == b.key; }

// The catalog's description and topic win over those passed in. For a capability it does not list,
// the given name is used, or the key when that name is empty, and a model without a row shows its
// id.
SearchHit make_search_hit_in(const Catalog& catalog, std::string_view model_id, std::string_view key,
                             std::string_view name, std::string_view topic, float score) {
  SearchHit hit;
  hit.model_id = std::string(model_id);
  hit.key = std::string(key);
  hit.score = score;
  const IndexModel* row = catalog_row_in(catalog, model_id);
  std::optional<CapabilityTopic> listed;
  if (row != nullptr) listed = capability_topic(*row, key);
  if (listed) {
    hit.name = std::move(listed->description);
    hit.topic = std::move(listed->topic);
  } else {
    hit.name = std::string(name.empty() ? key : name);
    hit.topic = std::string(topic);
  }
  hit.model_name = row != nullptr ? row->display : std::string(model_id);
  return hit;
}

SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score) {
  return make_search_hit_in(load_catalog(), model_id, key, name, topic, score);
}

void sort_search_hits(std::vector<SearchHit>& hits) {
  // Best score first, then model id and key, so equal scores come out in the same order on each
  // run. The comparison needs scores that are not NaN, which read_score guarantees for the values
  // it returns.
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.model_id != b.model_id) return a.model_id < b.model_id;
    return a.key < b.key;
  });
}

float read_score(const qv::Json* score) {
  if (score == nullptr || !score->is_number()) return 0.0f;
  std::optional<double> x = qv::read_f64_text(score->number_text());
  // Text that reads as infinity or NaN scores 0, but a finite double too large for a float, such
  // as 1e39, still comes back as infinity.
  if (!x || !std::isfinite(*x)) return 0.0f;
  return narrow_to_float(*x);
}

// Text that is not a JSON array gives no rows, and an item without a string key is skipped.
std::vector<SearchHit> hits_from_search_text(std::string_view text, uint64_t limit) {
  std::vector<SearchHit> hits;
  qv::JsonParse parsed = qv::json_parse(text);
  if (!parsed.ok || !parsed.value.is_array()) return hits;
  const Catalog& catalog = load_catalog();
  for (const qv::Json& item : parsed.value.items()) {
    if (!item.is_object()) continue;
    const qv::Json* key = item.find("key");
    if (key == nullptr || !key->is_string()) continue;
    const qv::Json* name = item.find("name");
    const qv::Json* topic = item.find("topic");
    hits.push_back(make_search_hit_in(catalog, kModelId, key->as_string(),
                                      name != nullptr && name->is_string() ? name->as_string() : std::string(),
                                      topic != nullptr && topic->is_string() ? topic->as_string() : std::string(),
                                      read_score(item.find("score"))));
  }
  sort_search_hits(hits);
  // Cut only after sorting, so the best rows survive. The comparison is made in 64 bits, which
  // leaves the cast only values that fit.
  if (hits.size() > limit) hits.resize(static_cast<size_t>(limit));
  return hits;
}

// Remembers just the latest search, keyed by text and limit. The engine is not part of the key, so
// one memo must be used with engines that give equal answers.
std::vector<SearchHit> SearchMemo::search(std::string_view query, uint64_t limit, const Engine& engine) {
  const std::string_view text = without_leading_blanks(query);
  if (text.empty()) return {};
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (entry_ && entry_->text == text && entry_->limit == limit) return entry_->rows;
  }
  // The engine runs without the lock, so a slow search does not hold up other threads. Two threads
  // may therefore compute the same query, and the later one's entry stays. If the engine throws,
  // the old entry is untouched.
  std::vector<SearchHit> rows = hits_from_search_text(engine(text, limit), limit);
  // The new entry is built before the lock is taken; under the lock only
  // non-throwing moves happen.
  std::optional<Entry> fresh(Entry{std::string(text), limit, rows});
  {
    std::lock_guard<std::mutex> guard(lock_);
    // After the swap the old entry sits in fresh, which outlives the guard, so its rows are freed
    // with the lock already released.
    entry_.swap(fresh);
  }
  return rows;
}

std::optional<std::pair<std::string, uint64_t>> SearchMemo::entry() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!entry_) return std::nullopt;
  return std::make_pair(entry_->text, entry_->limit);
}

namespace {

SearchMemo& process_memo() {
  // Never deleted, so the memo stays usable while other static objects are destroyed at exit. The
  // language makes this first initialisation thread-safe.
  static SearchMemo* memo = new SearchMemo();
  return *memo;
}

}  // namespace

const SearchMemo& search_memo() { return process_memo(); }

std::vector<SearchHit> search_capabilities(std::string_view query, uint64_t limit) {
  return process_memo().search(query, limit, [](std::string_view text, uint64_t n) {
    // Reached only when the memo has no matching entry, so a repeated query does not ask for the
    // model.
    const qv::Model& model = signal_processing_entry().model();
    return qv::ask::search_capability_index(model, text, n);
  });
}

std::vector<std::string> json_string_items(const qv::Json* value) {
  std::vector<std::string> out;
  if (value == nullptr || !value->is_array()) return out;
  // Items that are not strings are dropped, so positions in the result may differ from those in
  // the array.
  for (const qv::Json& item : value->items())
    if (item.is_string()) out.push_back(item.as_string());
  return out;
}

}  // namespace desktop
