// The plain-number DFT: twiddle tables, the iterative radix-2 transform that
// repeats the recursion's arithmetic, and the exactly summed direct one.
#include "procedures/plain_transforms.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "procedures/exact_sum.h"
#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/builtins.h"

namespace sp::plain {

namespace {

// Separate calls, as the math module makes them: a compiler could otherwise
// fuse a cosine and a sine of the same angle into one sincos call.
[[gnu::noinline]] double cosine(double a) { return std::cos(a); }
[[gnu::noinline]] double sine(double a) { return std::sin(a); }

Cplx twiddle_entry(int64_t r, int64_t n, int sign) {
  const int64_t k4 = 4 * r;
  if (k4 % n == 0) {
    const double s = static_cast<double>(sign);
    switch (k4 / n) {
      case 0: return Cplx{1.0 + 0.0, 0.0 + 0.0};
      case 1: return Cplx{0.0, s};
      case 2: return Cplx{-1.0 + 0.0, 0.0 + 0.0};
      default: return Cplx{0.0, -s};
    }
  }
  // ((sign * 2.0) * pi) * r, then / n, each operation rounded on its own.
  const double a1 = static_cast<double>(sign) * 2.0;
  const double a2 = a1 * transform::kPi;
  const double a3 = a2 * static_cast<double>(r);
  const double angle = a3 / static_cast<double>(n);
  return Cplx{cosine(angle), sine(angle)};
}

struct CachedTable {
  int64_t n = 0;
  int sign = 0;
  size_t count = 0;
  std::shared_ptr<const std::vector<Cplx>> table;
};

// The entries r = 0 .. count - 1 of the twiddles of length n, from a small
// per-thread cache (most recent first).
std::shared_ptr<const std::vector<Cplx>> cached_table(int64_t n, int sign, size_t count) {
  constexpr size_t kKept = 4;
  thread_local std::vector<CachedTable> cache;
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].n == n && cache[i].sign == sign && cache[i].count == count) {
      if (i != 0) std::rotate(cache.begin(), cache.begin() + static_cast<ptrdiff_t>(i),
                              cache.begin() + static_cast<ptrdiff_t>(i) + 1);
      return cache.front().table;
    }
  }
  auto table = std::make_shared<std::vector<Cplx>>(count);
  for (size_t r = 0; r < count; ++r) (*table)[r] = twiddle_entry(static_cast<int64_t>(r), n, sign);
  if (cache.size() == kKept) cache.pop_back();
  cache.insert(cache.begin(), CachedTable{n, sign, count, table});
  return table;
}

inline Cplx mul(const Cplx& a, const Cplx& b) {
  return Cplx{a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

bool power_of_two_or_less(size_t n) { return (n & (n - 1)) == 0; }

// Room for the real and imaginary parts of one direct bin's terms, reused
// from bin to bin.
struct BinTerms {
  std::vector<double> re, im;
};

// Bin k of the direct transform, with a table of the n twiddles of length n:
// the terms' real and imaginary parts, each summed exactly as fsum sums them.
Cplx direct_bin_with(std::span<const Cplx> x, const std::vector<Cplx>& w, int64_t k, BinTerms& terms) {
  const size_t n = x.size();
  const int64_t r = k % static_cast<int64_t>(n);
  const size_t step = static_cast<size_t>(r < 0 ? r + static_cast<int64_t>(n) : r);
  terms.re.resize(n);
  terms.im.resize(n);
  double* re = terms.re.data();
  double* im = terms.im.data();
  size_t idx = 0;
  for (size_t i = 0; i < n; ++i) {
    const Cplx t = mul(x[i], w[idx]);
    re[i] = t.re;
    im[i] = t.im;
    idx += step;
    if (idx >= n) idx -= n;
  }
  return Cplx{exact_sum(terms.re), exact_sum(terms.im)};
}

}  // namespace

std::shared_ptr<const std::vector<Cplx>> twiddle_table(int64_t n, int sign) {
  return cached_table(n, sign, static_cast<size_t>(n));
}

uint64_t direct_bin_steps(int64_t k, int64_t n) {
  const int64_t quarter_turns = std::gcd(n, 4 * (k % n));
  return 7 * static_cast<uint64_t>(n) - 2 * static_cast<uint64_t>(quarter_turns);
}

uint64_t fft_steps(int64_t n) {
  uint64_t steps = 0;
  for (int64_t len = 2; len <= n; len *= 2) {
    // Per block: the output list (one step), then per butterfly a twiddle
    // (3 steps at k = 0 and k = len / 4, else 5) and four operators.
    const uint64_t half = static_cast<uint64_t>(len / 2);
    const uint64_t quarter_turns = len == 2 ? 1 : 2;
    const uint64_t block = 1 + 9 * half - 2 * quarter_turns;
    steps += static_cast<uint64_t>(n / len) * block;
  }
  return steps;
}

void fft_in_place(std::vector<Cplx>& a, int sign) {
  const size_t n = a.size();
  if (n <= 1) return;
  // The recursion's leaves, in the order its even/odd splits put them.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  const std::shared_ptr<const std::vector<Cplx>> table = cached_table(static_cast<int64_t>(n), sign, n / 2);
  const Cplx* w = table->data();
  // twiddle(k, len) equals twiddle(k * n / len, n) bit for bit: the angle's
  // product and quotient are both scaled by the same power of two.
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t half = len / 2;
    const size_t stride = n / len;
    for (size_t start = 0; start < n; start += len) {
      Cplx* e = a.data() + start;
      Cplx* o = e + half;
      for (size_t k = 0; k < half; ++k) {
        const Cplx t = mul(w[k * stride], o[k]);
        const Cplx ek = e[k];
        e[k] = Cplx{ek.re + t.re, ek.im + t.im};
        o[k] = Cplx{ek.re - t.re, ek.im - t.im};
      }
    }
  }
}

qv::PyResult<std::vector<Cplx>> transform(std::vector<Cplx> x, int sign) {
  QV_CHECK(charge(1));
  const int64_t n = static_cast<int64_t>(x.size());
  if (power_of_two_or_less(x.size())) {
    QV_CHECK(charge(fft_steps(n)));
    fft_in_place(x, sign);
    return x;
  }
  const std::shared_ptr<const std::vector<Cplx>> table = twiddle_table(n, sign);
  std::vector<Cplx> out(x.size());
  BinTerms terms;
  for (int64_t k = 0; k < n; ++k) {
    QV_CHECK(charge(direct_bin_steps(k, n)));
    out[static_cast<size_t>(k)] = direct_bin_with(x, *table, k, terms);
  }
  return out;
}

qv::PyResult<Cplx> direct_bin(std::span<const Cplx> x, int64_t k, int sign) {
  const int64_t n = static_cast<int64_t>(x.size());
  QV_CHECK(charge(direct_bin_steps(k, n)));
  const std::shared_ptr<const std::vector<Cplx>> table = twiddle_table(n, sign);
  BinTerms terms;
  return direct_bin_with(x, *table, k, terms);
}

}  // namespace sp::plain
