// The process-wide cache of question indexes: at most 64 models, keyed by
// the model's address and a fingerprint of its names, keys and counts. The
// lock is held for the lookup and the insertion only, never while an index
// is built. The cache lives to the end of the process (it is never
// destroyed), as threads that use it may still run then.
#include <bit>
#include <cstring>
#include <mutex>

#include "qv_engine/ask/index.h"

namespace qv::ask {

namespace {

constexpr size_t kCacheEntries = 64;

// SipHash-1-3 with both keys zero, fed in pieces.
class SipHash13 {
 public:
  void write(const void* data, size_t len) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    // Eight little-endian bytes at a time, behind the bytes held from
    // before; the last few one at a time.
    for (; i + 8 <= len; i += 8) {
      uint64_t x = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&x, p + i, 8);
      } else {
        for (int k = 0; k < 8; ++k) x |= static_cast<uint64_t>(p[i + k]) << (8 * k);
      }
      if (ntail_ == 0) {
        block(x);
      } else {
        block(tail_ | (x << (8 * ntail_)));
        tail_ = x >> (64 - 8 * ntail_);
      }
      total_ += 8;
    }
    for (; i < len; ++i) add_byte(p[i]);
  }
  void write_text(std::string_view s) {
    write(s.data(), s.size());
    const unsigned char ff = 0xFF;
    write(&ff, 1);
  }
  void write_u64(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    write(b, 8);
  }
  uint64_t finish() {
    uint64_t b = (static_cast<uint64_t>(total_) << 56) | tail_;
    block(b);
    v2_ ^= 0xFF;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  void add_byte(unsigned char b) {
    tail_ |= static_cast<uint64_t>(b) << (8 * ntail_);
    ++total_;
    if (++ntail_ == 8) {
      block(tail_);
      tail_ = 0;
      ntail_ = 0;
    }
  }
  void round() {
    v0_ += v1_;
    v1_ = rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = rotl(v0_, 32);
    v2_ += v3_;
    v3_ = rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = rotl(v2_, 32);
  }
  void block(uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }
  uint64_t v0_ = 0x736f6d6570736575ULL;
  uint64_t v1_ = 0x646f72616e646f6dULL;
  uint64_t v2_ = 0x6c7967656e657261ULL;
  uint64_t v3_ = 0x7465646279746573ULL;
  uint64_t tail_ = 0;
  size_t ntail_ = 0;
  uint64_t total_ = 0;
};

struct CacheEntry {
  const Model* model;
  uint64_t fingerprint;
  std::shared_ptr<const QuestionIndex> index;
};

// The entries and their lock. Built once and never destroyed: detached
// threads (the window's warm-up and workers) fill and read the cache, and
// one may still hold it while the process ends and its static objects are
// torn down.
struct IndexCache {
  std::mutex mutex;
  std::vector<CacheEntry> entries;
};

IndexCache& index_cache() {
  static IndexCache* const cache = new IndexCache;
  return *cache;
}

}  // namespace

uint64_t siphash13_zero_key(std::string_view bytes) {
  SipHash13 h;
  h.write(bytes.data(), bytes.size());
  return h.finish();
}

uint64_t model_fingerprint(const Model& model) {
  SipHash13 h;
  h.write_text(model.model);
  h.write_text(model.version);
  h.write_u64(model.forms.size());
  for (const Relation& r : model.relations) h.write_text(r.key);
  for (const Procedure& p : model.procedures) {
    h.write_text(p.key);
    h.write_text(p.name);
    h.write_u64(p.templates.size());
    h.write_u64(p.inputs.size());
  }
  return h.finish();
}

std::shared_ptr<const QuestionIndex> question_index(const Model& model) {
  const uint64_t fingerprint = model_fingerprint(model);
  IndexCache& cache = index_cache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (const CacheEntry& e : cache.entries)
      if (e.model == &model && e.fingerprint == fingerprint) return e.index;
  }
  auto built = std::make_shared<const QuestionIndex>(build_question_index(model));
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.entries.size() >= kCacheEntries) cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({&model, fingerprint, built});
  }
  return built;
}

}  // namespace qv::ask
