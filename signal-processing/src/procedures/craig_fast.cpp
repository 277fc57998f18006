// Craig's integrand exp(b / sin(t)^2) in double-double arithmetic, with the
// test that tells when its nearest double is certain.
//
// A double-double is an unevaluated sum hi + lo of two doubles with
// |lo| <= ulp(hi) / 2, about 106 significant bits. The products split their
// factors (Dekker), so that no fused multiply-add is needed; the build keeps
// the compiler from contracting the operations.
#include "procedures/craig_fast.h"

#include <mpfr.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace sp {

namespace craig_dd {

#define CRAIG_DD_INLINE [[gnu::always_inline]] inline

struct Dd {
  double hi = 0.0;
  double lo = 0.0;
};

// a + b exactly, for any a and b.
CRAIG_DD_INLINE Dd two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, for |a| >= |b| (or a == 0).
CRAIG_DD_INLINE Dd quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo with each part of 26 bits or fewer; |a| well below 2^996.
CRAIG_DD_INLINE Dd split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// a * b exactly, away from overflow and underflow.
CRAIG_DD_INLINE Dd two_prod(double a, double b) {
  const double p = a * b;
  const Dd as = split(a);
  const Dd bs = split(b);
  const double err = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, err};
}

// The sums and products below are within a few units of 2^-106 of
// |a| + |b| and |a b|: the sums lose the low part only where they cancel,
// which here costs at most the 2^-96 of exp's reduction.
CRAIG_DD_INLINE Dd add(Dd a, Dd b) {
  Dd s = two_sum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return quick_two_sum(s.hi, s.lo);
}

CRAIG_DD_INLINE Dd add(Dd a, double b) {
  Dd s = two_sum(a.hi, b);
  s.lo += a.lo;
  return quick_two_sum(s.hi, s.lo);
}

CRAIG_DD_INLINE Dd neg(Dd a) { return {-a.hi, -a.lo}; }

CRAIG_DD_INLINE Dd mul(Dd a, Dd b) {
  Dd p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quick_two_sum(p.hi, p.lo);
}

CRAIG_DD_INLINE Dd mul(Dd a, double b) {
  Dd p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return quick_two_sum(p.hi, p.lo);
}

// a / b by two quotient digits, within about 2^-103 of it.
CRAIG_DD_INLINE Dd div(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  const Dd r = add(a, neg(mul(b, q1)));
  return quick_two_sum(q1, r.hi / b.hi);
}

#undef CRAIG_DD_INLINE

// pi and pi / 2 as three doubles each.
constexpr std::array<double, 3> kPi = {3.141592653589793, 1.2246467991473532e-16, -2.9947698097183397e-33};
constexpr std::array<double, 3> kHalfPi = {1.5707963267948966, 6.123233995736766e-17, -1.4973849048591698e-33};
// ln 2 / 32 as three doubles, and its inverse.
constexpr std::array<double, 3> kLn2By32 = {0.02166084939249829, 7.247021293269686e-19, 1.7836588870050663e-35};
constexpr double kInvLn2By32 = 46.16624130844683;

// 2^(j / 32) as a double-double, j = 0 to 31.
constexpr std::array<Dd, 32> kTwoToJBy32 = {{
    {1.0, 0.0},
    {1.0218971486541166, 5.109225028973444e-17},
    {1.0442737824274138, 8.551889705537965e-17},
    {1.0671404006768237, -7.899853966841582e-17},
    {1.0905077326652577, -3.046782079812471e-17},
    {1.1143867425958924, 1.0410278456845571e-16},
    {1.1387886347566916, 8.912812676025408e-17},
    {1.1637248587775775, 3.8292048369240935e-17},
    {1.189207115002721, 3.982015231465646e-17},
    {1.215247359980469, -7.712630692681488e-17},
    {1.241857812073484, 4.658027591836937e-17},
    {1.2690509571917332, 2.667932131342186e-18},
    {1.2968395546510096, 2.5382502794888315e-17},
    {1.3252366431597413, -2.8587312100388614e-17},
    {1.3542555469368927, 7.70094837980299e-17},
    {1.383909881963832, -6.770511658794786e-17},
    {1.4142135623730951, -9.667293313452913e-17},
    {1.4451808069770467, -3.0237581349939873e-17},
    {1.4768261459394993, -3.483994556892796e-17},
    {1.5091644275934228, -1.016455327754295e-16},
    {1.5422108254079407, 7.949834809697621e-17},
    {1.5759808451078865, -1.0136916471278304e-17},
    {1.6104903319492543, 2.4707192569797888e-17},
    {1.645755478153965, -1.0125679913674773e-16},
    {1.681792830507429, 8.199010020581497e-17},
    {1.718619298122478, -1.851380418263111e-17},
    {1.7562521603732995, 2.960140695448873e-17},
    {1.7947090750031072, 1.8227458427912087e-17},
    {1.8340080864093424, 3.283107224245627e-17},
    {1.8741676341103, -6.122763413004143e-17},
    {1.9152065613971474, -1.0619946056195963e-16},
    {1.9571441241754002, 8.960767791036668e-17},
}};

// 1 / n! as a double-double, n = 0 to 28.
constexpr std::array<Dd, 29> kInvFactorial = {{
    {1.0, 0.0},
    {1.0, 0.0},
    {0.5, 0.0},
    {0.16666666666666666, 9.25185853854297e-18},
    {0.041666666666666664, 2.3129646346357427e-18},
    {0.008333333333333333, 1.1564823173178714e-19},
    {0.001388888888888889, -5.300543954373577e-20},
    {0.0001984126984126984, 1.7209558293420705e-22},
    {2.48015873015873e-05, 2.1511947866775882e-23},
    {2.7557319223985893e-06, -1.858393274046472e-22},
    {2.755731922398589e-07, 2.3767714622250297e-23},
    {2.505210838544172e-08, -1.448814070935912e-24},
    {2.08767569878681e-09, -1.20734505911326e-25},
    {1.6059043836821613e-10, 1.2585294588752098e-26},
    {1.1470745597729725e-11, 2.0655512752830745e-28},
    {7.647163731819816e-13, 7.03872877733453e-30},
    {4.779477332387385e-14, 4.399205485834081e-31},
    {2.8114572543455206e-15, 1.6508842730861433e-31},
    {1.5619206968586225e-16, 1.1910679660273754e-32},
    {8.22063524662433e-18, 2.2141894119604265e-34},
    {4.110317623312165e-19, 1.4412973378659527e-36},
    {1.9572941063391263e-20, -1.3643503830087908e-36},
    {8.896791392450574e-22, -7.911402614872376e-38},
    {3.868170170630684e-23, -8.843177655482344e-40},
    {1.6117375710961184e-24, -3.6846573564509766e-41},
    {6.446950284384474e-26, -1.9330404233703465e-42},
    {2.4795962632247976e-27, -1.2953730964765229e-43},
    {9.183689863795546e-29, 1.4303150396787322e-45},
    {3.279889237069838e-30, 1.5117542744029879e-46},
}};

// The coefficients c_k of a power series in y: 1 / factorial(step k +
// offset), with the sign (-1)^k when `alternate`.
template <size_t N>
constexpr std::array<Dd, N> series_coefficients(int step, int offset, bool alternate) {
  std::array<Dd, N> c{};
  for (size_t k = 0; k < N; ++k) {
    const Dd f = kInvFactorial[step * static_cast<int>(k) + offset];
    c[k] = alternate && k % 2 == 1 ? Dd{-f.hi, -f.lo} : f;
  }
  return c;
}

// floor(log2 |x|) of a nonzero double.
constexpr int floor_log2(double x) {
  if (x < 0) x = -x;
  int e = 0;
  for (; x >= 2.0; x /= 2.0) ++e;
  for (; x < 1.0; x *= 2.0) --e;
  return e;
}

// A power series sum of c[k] y^k with floor(log2 |c[k]|) beside each c[k].
// Its terms shrink with k for every y it is summed at.
template <size_t N>
struct Series {
  std::array<Dd, N> c;
  std::array<int, N> exponent;
};

template <size_t N>
constexpr Series<N> series(const std::array<Dd, N>& c) {
  Series<N> s{c, {}};
  for (size_t k = 0; k < N; ++k) s.exponent[k] = floor_log2(c[k].hi);
  return s;
}

// For |x| <= 0.8 and y = x^2: sin x = x (sum of kSin[k] y^k) and cos x =
// the sum of kCos[k] y^k; all the terms up to y^13 / 27! and y^14 / 28!,
// the first ones below 2^-110 of the sum at x = 0.8.
constexpr Series<14> kSin = series(series_coefficients<14>(2, 1, true));
constexpr Series<15> kCos = series(series_coefficients<15>(2, 0, true));
// For |r| <= 0.011: exp(r) - 1 = r (sum of kExpm1[k] r^k); all the terms
// up to r^10 / 11!, the first one below 2^-100 of the sum at r = 0.011.
constexpr Series<11> kExpm1 = series(series_coefficients<11>(1, 1, false));

// |y| < 2^e: e from the exponent bits of y (-1022 for 0 and subnormals).
int exponent_bound(double y) {
  const uint64_t bits = std::bit_cast<uint64_t>(y) & ~(uint64_t{1} << 63);
  return static_cast<int>(bits >> 52) - 1022;
}

// The series at y (|y| < 1, the sum near 1) by Horner's rule, in as few
// terms as it needs: the terms below 2^-110 are left out, those below
// 2^-44 summed in doubles (within 2^-97 of the sum) and the others in
// double-doubles. So a small y, near the ends of the quadrature's
// intervals, takes a few terms only.
template <size_t N>
Dd horner(const Series<N>& s, Dd y) {
  const int e = exponent_bound(y.hi);
  auto bound = [&](size_t k) { return s.exponent[k] + 1 + static_cast<int>(k) * e; };  // |c[k] y^k| < 2^bound
  size_t last = N - 1;
  while (last > 0 && bound(last) < -110) --last;
  size_t double_from = 1;
  while (double_from <= last && bound(double_from) >= -44) ++double_from;
  Dd p;
  size_t k = 0;
  if (double_from <= last) {
    double tail = s.c[last].hi;
    for (size_t j = last; j-- > double_from;) tail = tail * y.hi + s.c[j].hi;
    p = {tail, 0.0};
    k = double_from;
  } else {
    p = s.c[last];
    k = last;
  }
  while (k-- > 0) p = add(mul(p, y), s.c[k]);
  return p;
}

Dd sin_series(Dd x) { return mul(horner(kSin, mul(x, x)), x); }
Dd cos_series(Dd x) { return horner(kCos, mul(x, x)); }

// sin t for a double t in (0, 3.1]: the series on t itself, on t - pi/2
// (cosine) or on pi - t, so that the series argument stays below 0.8. The
// first differences are exact (Sterbenz), and the reduced argument keeps
// nearly all its bits since it is never near zero where it matters.
Dd sin_of(double t) {
  if (t <= 0.8) return sin_series({t, 0.0});
  if (t < 2.35) return cos_series(add(two_sum(t - kHalfPi[0], -kHalfPi[1]), -kHalfPi[2]));
  return sin_series(add(two_sum(kPi[0] - t, kPi[1]), kPi[2]));
}

// exp q = y 2^k for -709 < q <= 0, with y in [0.98, 1.98]: q = (32 k + j)
// ln 2 / 32 + r with |r| <= ln 2 / 64, so y = 2^(j / 32) exp(r).
struct Scaled {
  Dd y;
  int k = 0;
};

Scaled exp_of(Dd q) {
  const double n = std::nearbyint(q.hi * kInvLn2By32);
  Dd r = add(q, neg(two_prod(n, kLn2By32[0])));
  r = add(r, neg(two_prod(n, kLn2By32[1])));
  r = add(r, -(n * kLn2By32[2]));
  const Dd expm1 = mul(horner(kExpm1, r), r);
  const int whole = static_cast<int>(n);
  const int j = whole & 31;
  return {mul(kTwoToJBy32[static_cast<size_t>(j)], add(expm1, 1.0)), (whole - j) / 32};
}

}  // namespace craig_dd

std::optional<CraigFastIntegrand> CraigFastIntegrand::make(const qv::BigFloat& b) {
  mpfr_srcptr x = b.get();
  if (!mpfr_number_p(x) || mpfr_sgn(x) > 0) return std::nullopt;
  if (mpfr_zero_p(x)) return CraigFastIntegrand(0.0, 0.0);
  // Far from both ends of the double range, so that the lower part is exact.
  if (mpfr_get_exp(x) > 600 || mpfr_get_exp(x) < -600) return std::nullopt;
  const double hi = mpfr_get_d(x, MPFR_RNDN);
  qv::BigFloat rest(mpfr_get_prec(x) + 64);
  mpfr_sub_d(rest.get(), x, hi, MPFR_RNDN);
  const double lo = mpfr_get_d(rest.get(), MPFR_RNDN);
  if (mpfr_cmp_d(rest.get(), lo) != 0) return std::nullopt;
  return CraigFastIntegrand(hi, lo);
}

std::optional<double> CraigFastIntegrand::value(double t) const {
  using namespace craig_dd;
  if (!(t > 0.0 && t <= 3.1)) return std::nullopt;
  if (b_hi_ == 0.0) return 1.0;
  // q = b / sin(t)^2 <= b / t^2: far below -746, exp(q) < 2^-1076, which
  // both ways of computing it give as 0. Most of the nodes next to t = 0
  // end here.
  if (b_hi_ / (t * t) < -800.0) return 0.0;
  const Dd s = sin_of(t);
  if (b_hi_ / (s.hi * s.hi) < -800.0) return 0.0;
  const Dd q = div({b_hi_, b_lo_}, mul(s, s));
  if (q.hi < -746.0) return 0.0;
  // Subnormal results, which the conversion of a big float rounds twice,
  // are left to the big floats.
  if (q.hi < -708.0) return std::nullopt;
  const Scaled e = exp_of(q);
  if (e.k < -1021) return std::nullopt;  // y 2^k may be subnormal
  // The value differs from hi + lo by far less than `tol`; hi is its nearest
  // double when hi + lo +- tol stays within half an ulp either side (below a
  // power of two, the ulp is half as wide).
  const double hi = e.y.hi;
  const double lo = e.y.lo;
  const double tol = hi * 0x1p-72;
  const uint64_t bits = std::bit_cast<uint64_t>(hi);
  const double up = std::bit_cast<double>(bits + 1) - hi;
  const double down = hi - std::bit_cast<double>(bits - 1);
  if (!(lo + tol < up / 2 && lo - tol > -down / 2)) return std::nullopt;
  // 2^k is a normal double, and so is the product, which is exact.
  return hi * std::bit_cast<double>(static_cast<uint64_t>(e.k + 1023) << 52);
}

}  // namespace sp
