#pragma once
// Internals shared by the re module's sources.
#include <cstdint>
#include <optional>
#include <string_view>

#include "qv_engine/modules/re/re.h"
#include "qv_engine/text/utf8.h"

namespace qv::re_detail {

// The step past an empty match at byte offset at: the length of the
// character there, or 1 at the end of the text.
inline uint64_t empty_match_step(std::string_view text, uint64_t at) {
  if (at >= text.size()) return 1;
  return utf8::lead_length(text, static_cast<size_t>(at));
}

// One matcher over one text: the first run checks the text's UTF-8, later
// runs on the same text skip that check.
class Matcher {
 public:
  Matcher(const RePattern& pattern, std::string_view text) : pattern_(pattern), text_(text) {}
  // The leftmost match of form at or after byte offset start, its captures
  // for groups 0 .. group_count; nullopt for no match; Other "re.error: ..."
  // for a run-time failure (the match limit among them).
  PyResult<std::optional<ReCaptures>> find(const ReCode& form, uint64_t start);

 private:
  const RePattern& pattern_;
  std::string_view text_;
  bool checked_ = false;
};

}  // namespace qv::re_detail
