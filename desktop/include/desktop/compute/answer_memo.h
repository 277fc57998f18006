#pragma once
// The thread's memo of its last solved answer: written by answer_request,
// read by the figure renderer on the same thread, so that a computation
// with figures solves its request once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qv_engine/engine/solve/answer.h"
#include "qv_engine/figures/builder.h"

namespace desktop {

struct AnswerMemoEntry {
  qv::Answer answer;      // a SOLVED answer
  std::string cache_key;  // request_cache_key of the request that produced it
  uint64_t cost = 0;      // work steps the solve took
};

// This thread's entry, or nullptr when the memo is empty.
const AnswerMemoEntry* answer_memo();
// A copy of this thread's answer and cost when the memo's key equals the
// given cache key; the memo is not changed.
std::optional<qv::figures::CachedAnswer> memo_answer_for(std::string_view cache_key);

// Written by answer_request only: a SOLVED answer replaces the entry, any
// other outcome empties the memo.
void set_answer_memo(AnswerMemoEntry entry);
void clear_answer_memo();

}  // namespace desktop
