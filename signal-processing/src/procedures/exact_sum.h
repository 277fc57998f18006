#pragma once
// Exact sums of doubles that give the bits of the runtime's fsum.
//
// fsum returns the correctly rounded value of the exact sum of finite items
// (+0.0 for an exact zero) as long as no partial sum overflows. Any other
// exact method rounded once to nearest-even gives the same bits, so the
// plain paths use faster ones: a compensated sum whose own error terms are
// checked to have been added without rounding, and otherwise a wide
// fixed-point accumulator. Items that are not finite, or so large that a
// partial sum could overflow, go to the runtime's fsum kernel itself.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sp::plain {

// Magnitudes from 2^1000 up (and infinities and NaNs) are left to the
// runtime's kernel: below that no partial sum of 2^20 items can overflow.
inline constexpr uint32_t kWideExponentLimit = 1023 + 1000;

// An exact running sum of finite doubles below 2^1000 in magnitude, kept as
// signed 32-bit digits in 64-bit cells (room for 1024 additions between
// carries). Any other item marks the sum as not representable here.
class WideAccumulator {
 public:
  WideAccumulator() = default;

  void add(double x) {
    const uint64_t u = std::bit_cast<uint64_t>(x);
    const uint32_t e = static_cast<uint32_t>(u >> 52) & 0x7ffu;
    uint64_t m = u & kFraction;
    uint32_t pos = 0;  // the bit position of the mantissa's last bit, in units of 2^-1074
    if (e == 0) {
      if (m == 0) return;  // a zero adds nothing
    } else {
      if (e >= kWideExponentLimit) {
        outside_ = true;
        return;
      }
      m |= kHidden;
      pos = e - 1;
    }
    const int i = static_cast<int>(pos >> 5);
    const uint32_t r = pos & 31u;
    const int64_t low = static_cast<int64_t>((m << r) & kDigitMask);
    const int64_t high = static_cast<int64_t>(m >> (32u - r));
    const int64_t neg = -static_cast<int64_t>(u >> 63);
    cell_[i] += (low ^ neg) - neg;
    cell_[i + 1] += (high ^ neg) - neg;
    lo_ = i < lo_ ? i : lo_;
    hi_ = i + 1 > hi_ ? i + 1 : hi_;
    if (++adds_ == kAddsBetweenCarries) carry();
  }

  // Whether an item outside the representable range was added.
  bool outside() const { return outside_; }

  // The exact sum rounded to nearest-even (+0.0 for zero); the accumulator
  // is empty afterwards. Meaningless when outside() holds.
  double take();

  // Empties the accumulator.
  void clear();

  // Adds the sum held by other to this one and empties other.
  void absorb(WideAccumulator& other);

 private:
  static constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;
  static constexpr uint64_t kHidden = uint64_t{1} << 52;
  static constexpr uint64_t kDigitMask = 0xffffffffu;
  static constexpr int kAddsBetweenCarries = 1024;
  static constexpr int kCells = 72;

  // Brings every touched cell but the top one into [0, 2^32) and the top one
  // into (-2^32, 2^32), moving the excess upwards.
  void carry();

  int64_t cell_[kCells] = {};
  int lo_ = kCells;  // lowest touched cell
  int hi_ = -1;      // highest touched cell
  int adds_ = 0;
  bool outside_ = false;
};

// One step of the compensated sum below: adds x to (s, c) and gives the
// error of adding the first level's error term to c.
inline double compensated_step(double& s, double& c, double x) {
  const double s1 = s + x;
  const double sb = s1 - s;
  const double e = (s - (s1 - sb)) + (x - sb);
  const double c1 = c + e;
  const double cb = c1 - c;
  const double e2 = (c - (c1 - cb)) + (e - cb);
  s = s1;
  c = c1;
  return e2;
}

// The two-level compensated sum over a few terms, continuing from (s, c):
// s + c + the terms equals the new s + c exactly as long as every error of
// adding an error term to c was zero. lost sums those errors' magnitudes,
// so it stays zero exactly then (and is NaN or infinite, never zero, after
// anything not finite).
struct Compensated {
  double s = 0.0;
  double c = 0.0;
  double lost = 0.0;

  void add(double x) { lost += std::fabs(compensated_step(s, c, x)); }
  bool exact() const { return lost == 0.0; }
};

inline bool within_wide_range(double x) { return std::fabs(x) < 0x1p1000; }

// A short sum is settled inline when its terms' magnitudes sum below this
// (anything else goes to the general method, which gives the same bits).
inline constexpr double kShortSumLimit = 0x1p1000;

// The fsum of the items: the correctly rounded exact sum for finite items
// below 2^1000, the runtime's fsum kernel for any other.
double exact_sum_general(std::span<const double> items);

// exact_sum with short sums (the difference filters' few terms per output)
// settled inline: one compensated sum whose error terms must all have been
// added exactly, else the general method.
inline double exact_sum(std::span<const double> items) {
  const size_t n = items.size();
  if (n == 0) return 0.0;
  if (n >= 8) return exact_sum_general(items);
  Compensated total;
  double size = 0.0;  // the terms' magnitudes summed: below 2^1000, no partial sum overflows
  for (const double x : items) {
    size += std::fabs(x);
    total.add(x);
  }
  // s + c is then the exact sum, so its one rounding is fsum's.
  return size < kShortSumLimit && total.exact() ? total.s + total.c : exact_sum_general(items);
}

}  // namespace sp::plain
