// Per-thread cache of small blocks for value boxes.
//
// Every block comes from the global allocator and may go back to it at any
// time, so a block freed on another thread, or after this thread's cache has
// been torn down, is simply returned to the global allocator.
#include <cstddef>
#include <new>

#include "qv_engine/runtime/value.h"

namespace qv {

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kClasses = 8;          // blocks of 16 .. 128 bytes
constexpr size_t kMaxCachedPerClass = 4096;

struct FreeBlock {
  FreeBlock* next;
};

// Plain per-thread data (constant-initialised, so reaching it costs no
// guard); a separate object registers the flush at thread exit.
struct BoxCache {
  FreeBlock* head[kClasses];
  size_t count[kClasses];
  bool flusher_registered;
  bool gone;
};
thread_local constinit BoxCache cache = {};

struct BoxCacheFlusher {
  ~BoxCacheFlusher() {
    cache.gone = true;
    for (size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* b = cache.head[c]) {
        cache.head[c] = b->next;
        ::operator delete(b);
      }
      cache.count[c] = 0;
    }
  }
};

void register_flusher() {
  thread_local BoxCacheFlusher flusher;
  (void)flusher;
  cache.flusher_registered = true;
}

size_t size_class(size_t bytes) { return (bytes + kGranule - 1) / kGranule - 1; }

}  // namespace

void* BoxBase::operator new(size_t bytes) {
  size_t c = size_class(bytes);
  if (c < kClasses && !cache.gone) {
    if (FreeBlock* b = cache.head[c]) {
      cache.head[c] = b->next;
      --cache.count[c];
      return b;
    }
    if (!cache.flusher_registered) register_flusher();
    return ::operator new((c + 1) * kGranule);
  }
  return ::operator new(bytes);
}

void BoxBase::operator delete(void* p, size_t bytes) noexcept {
  size_t c = size_class(bytes);
  if (c < kClasses && !cache.gone && cache.flusher_registered &&
      cache.count[c] < kMaxCachedPerClass) {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = cache.head[c];
    cache.head[c] = b;
    ++cache.count[c];
    return;
  }
  ::operator delete(p);
}

}  // namespace qv
