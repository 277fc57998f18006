// Constants at a precision: pi as a value, memoised per thread, and ln 2 and
// pi/2 in fixed point, cached per thread. Both lists are emptied whole when
// full.
#include <vector>

#include "modules/mpmath/mp_detail.h"
#include "qv_engine/bigfloat/bigfloat.h"

namespace qv {
namespace {

constexpr size_t kPiMemoLimit = 32;
constexpr size_t kFixedCacheLimit = 64;

struct FixedEntry {
  FixedKind kind;
  uint64_t bits;
  BigInt value;
};

struct PiEntry {
  uint64_t bits;
  PyValue value;
};

thread_local std::vector<FixedEntry> t_fixed_cache;
thread_local std::vector<PiEntry> t_pi_memo;

std::optional<BigInt> compute_fixed(FixedKind kind, uint64_t bits) {
  // The package caches its constants per thread; touching the precision
  // slot ties their release to this thread's end.
  (void)mp_precision();
  const uint64_t l = bits + (kind == FixedKind::HalfPiWide ? 96 : 32);
  BigFloat c(mp_detail::prec_bits(l));
  if (kind == FixedKind::Ln2)
    mpfr_const_log2(c.get(), MPFR_RNDN);
  else
    mpfr_const_pi(c.get(), MPFR_RNDN);
  std::optional<BigInt> v = bigfloat_to_fixed(c, l);
  if (!v) return std::nullopt;
  if (kind != FixedKind::Ln2) mpz_fdiv_q_2exp(v->get_mpz_t(), v->get_mpz_t(), 1);  // pi/2
  return v;
}

}  // namespace

const BigInt* mp_detail::fixed_constant_ref(FixedKind kind, uint64_t bits) {
  for (const FixedEntry& e : t_fixed_cache)
    if (e.kind == kind && e.bits == bits) return &e.value;
  std::optional<BigInt> v = compute_fixed(kind, bits);
  if (!v) return nullptr;
  if (t_fixed_cache.size() >= kFixedCacheLimit) t_fixed_cache.clear();
  t_fixed_cache.push_back(FixedEntry{kind, bits, std::move(*v)});
  return &t_fixed_cache.back().value;
}

std::optional<BigInt> fixed_constant(FixedKind kind, uint64_t bits) {
  const BigInt* v = mp_detail::fixed_constant_ref(kind, bits);
  if (!v) return std::nullopt;
  return *v;
}

size_t fixed_constant_cache_size() { return t_fixed_cache.size(); }

PyValue mp_pi() {
  const uint64_t p = mp_precision();
  if (p <= 53) return PyValue::from_float(3.141592653589793);
  for (const PiEntry& e : t_pi_memo)
    if (e.bits == p) return e.value;
  BigFloat pi(mp_detail::prec_bits(p));
  mpfr_const_pi(pi.get(), MPFR_RNDN);
  PyValue v = bigfloat_to_value(std::move(pi));
  if (t_pi_memo.size() >= kPiMemoLimit) t_pi_memo.clear();
  t_pi_memo.push_back(PiEntry{p, v});
  return v;
}

size_t mp_pi_memo_size() { return t_pi_memo.size(); }

}  // namespace qv
