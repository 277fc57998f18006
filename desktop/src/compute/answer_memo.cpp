// One memo slot per thread.
#include "desktop/compute/answer_memo.h"

#include <utility>

namespace desktop {

namespace {

std::optional<AnswerMemoEntry>& slot() {
  // Each thread gets its own memo, empty at first, so no lock is taken and an answer set on one
  // thread is not found from another.
  thread_local std::optional<AnswerMemoEntry> memo;
  return memo;
}

}  // namespace

// The pointer reaches into this thread's slot: a later set changes what it shows, and a clear ends
// it.
const AnswerMemoEntry* answer_memo() {
  const std::optional<AnswerMemoEntry>& m = slot();
  return m ? &*m : nullptr;
}

std::optional<qv::figures::CachedAnswer> memo_answer_for(std::string_view cache_key) {
  const std::optional<AnswerMemoEntry>& m = slot();
  if (!m || m->cache_key != cache_key) return std::nullopt;
  return qv::figures::CachedAnswer{m->answer, m->cost};
}

void set_answer_memo(AnswerMemoEntry entry) { slot() = std::move(entry); }

void clear_answer_memo() { slot().reset(); }

}  // namespace desktop
