#pragma once
// The capability search behind the search box: the engine's word search
// turned into result rows with the catalog's texts, behind a process-wide
// memo of the last search.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/catalog.h"
#include "qv_engine/json/json.h"

namespace desktop {

// One capability as a result row.
struct SearchHit {
  std::string model_id;
  std::string model_name;  // the catalog row's display, else the model id
  std::string key;
  std::string name;   // the catalog's description of the key, else as handed in
  std::string topic;  // the catalog topic listing the key, else as handed in
  float score = 0.0f;
  bool operator==(const SearchHit&) const = default;
};

// Same capability: same model id and key.
bool same_capability(const SearchHit& a, const SearchHit& b);

// A row with the catalog's texts where the catalog lists the key.
SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name,
                          std::string_view topic, float score);
// The same against a given catalog.
SearchHit make_search_hit_in(const Catalog& catalog, std::string_view model_id, std::string_view key,
                             std::string_view name, std::string_view topic, float score);

// Best first: score descending, then model id, then key (bytes); stable.
void sort_search_hits(std::vector<SearchHit>& hits);

// The rows of the engine's search text (a JSON array of {"key", "name",
// "topic", "score", ...}), sorted and cut to `limit`. Text that is no JSON
// array gives no rows.
std::vector<SearchHit> hits_from_search_text(std::string_view text, uint64_t limit);

// A score as JSON carries it, narrowed to a float; 0 when it is missing, not
// a number, unreadable or not finite.
float read_score(const qv::Json* score);

// The last search (text and limit) with its rows. Its lock is held only to
// compare and copy an entry, and to swap in a new one built beforehand;
// neither step can leave the memo half-written (a copy that throws leaves
// it as it was, and the lock guard releases the lock), so the memo never
// needs a broken state. The engine search runs without the lock.
class SearchMemo {
 public:
  // The engine's search: the search text and limit to a JSON text.
  using Engine = std::function<std::string(std::string_view text, uint64_t limit)>;

  // The rows of a query: leading white space is removed (trailing white
  // space stays, the engine reads the last word as a prefix unless the text
  // ends in white space); a blank query gives no rows and leaves the memo
  // alone.
  std::vector<SearchHit> search(std::string_view query, uint64_t limit, const Engine& engine);

  // The memo's search text and limit, for inspection.
  std::optional<std::pair<std::string, uint64_t>> entry() const;

 private:
  struct Entry {
    std::string text;
    uint64_t limit = 0;
    std::vector<SearchHit> rows;
  };
  mutable std::mutex lock_;
  std::optional<Entry> entry_;
};

// The search box's search over the registered model, through the
// process-wide memo.
std::vector<SearchHit> search_capabilities(std::string_view query, uint64_t limit);
// The process-wide memo (for inspection).
const SearchMemo& search_memo();

// The text items of a JSON array, in order; other items are skipped, and a
// missing value or one that is not an array gives none.
std::vector<std::string> json_string_items(const qv::Json* value);

}  // namespace desktop
