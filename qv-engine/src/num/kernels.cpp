// Double-precision exp, log, pow (table-driven, 128-entry tables) and expm1,
// sinh, cosh, tanh (the classic argument-reduction algorithms).
//
// Every fused step below is written as fma(); products and sums written with
// * and + are rounded separately (the build forbids contraction). The bodies
// are compiled twice: once for processors with an fma instruction (fma then
// becomes that instruction) and once generic (fma is the library call). Both
// compute the same correctly rounded fma, so the results are identical.
#include "qv_engine/num/kernels.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {
namespace {

using std::uint32_t;
using std::uint64_t;
using std::int64_t;
using kernel_tables::exp_table;
using kernel_tables::log_table;
using kernel_tables::pow_log_table;

// Computes each function by shrinking its argument to a narrow range, evaluating a short
// polynomial there, and rebuilding the result through exponent-field arithmetic on the raw bits.
// exp_body and pow_body meet in exp_core. sinh_body and cosh_body are built on expm1_body and
// exp_body, and tanh_body on expm1_body alone. The fm_ functions choose between two compilations
// of each body according to has_fma, the one piece of run-time state. The forced inlining here
// matters: a body takes on the instruction set of the function it is expanded into.
#define QV_KERNEL inline __attribute__((always_inline))

constexpr double kInf = std::numeric_limits<double>::infinity();

QV_KERNEL uint64_t bits_of(double x) { return std::bit_cast<uint64_t>(x); }
QV_KERNEL double from_bits(uint64_t u) { return std::bit_cast<double>(u); }
QV_KERNEL uint32_t high_word(double x) { return static_cast<uint32_t>(bits_of(x) >> 32); }
QV_KERNEL uint32_t low_word(double x) { return static_cast<uint32_t>(bits_of(x)); }
QV_KERNEL uint32_t biased_exponent(double x) {
    return static_cast<uint32_t>(bits_of(x) >> 52) & 0x7ff;
}
// Multiplies a normal double by 2^k by adding k to its exponent field (the
// high word gets k*2^20 added with 32-bit wrap-around).
QV_KERNEL double add_to_exponent(double y, int k) {
    // The cast through int64_t sign-extends, so k = -1 subtracts 2^52 from the bits. There is no
    // range check: the caller must keep the resulting exponent field between 1 and 0x7fe.
    return from_bits(bits_of(y) + (static_cast<uint64_t>(static_cast<int64_t>(k)) << 52));
}
QV_KERNEL double fused(double a, double b, double c) { return __builtin_fma(a, b, c); }

// exp and pow share these constants.
constexpr int kExpTableBits = 7;
constexpr uint64_t kExpTableMask = 127;
// This is 128/ln2, so x times it counts steps of ln2/128.
constexpr double kInvLn2N = 0x1.71547652b82fep7;
// At 1.5*2^52 adjacent doubles are 1 apart, so adding this rounds to an integer and leaves that
// integer, in two's complement, in the low bits of the sum.
constexpr double kShift = 0x1.8p52;
// Together with kNegLn2loN this is -ln2/128 in two pieces, which gives the reduction more
// precision than one double holds.
constexpr double kNegLn2hiN = -0x1.62e42fefa0000p-8;
constexpr double kNegLn2loN = -0x1.cf79abc9e3b3ap-47;
// kC2 to kC5 lie close to 1/2, 1/6, 1/24 and 1/120, the series terms of e^r - 1 after r itself.
constexpr double kC2 = 0x1.ffffffffffdbdp-2;
constexpr double kC3 = 0x1.555555555543cp-3;
constexpr double kC4 = 0x1.55555cf172b91p-5;
constexpr double kC5 = 0x1.1111167a4d017p-7;

// log and pow.
constexpr double kLn2hi = 0x1.62e42fefa3800p-1;
// The partner kLn2hi ends in 11 zero bits, so k*kLn2hi is exact for the exponents that occur (|k|
// at most 1074); this constant supplies the rest of ln2.
constexpr double kLn2lo = 0x1.ef35793c76730p-45;

// log polynomial (table range) and near-1 polynomial.
constexpr double kLogA[5] = {-0x1.0000000000001p-1, 0x1.555555551305bp-2, -0x1.fffffffeb459p-3,
                             0x1.999b324f10111p-3, -0x1.55575e506c89fp-3};
constexpr double kLogB[11] = {-0x1p-1,
                              0x1.5555555555577p-2,
                              -0x1.ffffffffffdcbp-3,
                              0x1.999999995dd0cp-3,
                              -0x1.55555556745a7p-3,
                              0x1.24924a344de3p-3,
                              -0x1.fffffa4423d65p-4,
                              0x1.c7184282ad6cap-4,
                              -0x1.999eb43b068ffp-4,
                              0x1.78182f7afd085p-4,
                              -0x1.5521375d145cdp-4};

// pow's log polynomial, coefficients pre-scaled for the evaluation scheme.
constexpr double kPowA[7] = {-0x1p-1,
                             -0x1.555555555556p-1,
                             0x1.0000000000006p-1,
                             0x1.999999959554ep-1,
                             -0x1.555555529a47ap-1,
                             -0x1.2495b9b4845e9p0,
                             0x1.0002b8b263fc3p0};

// expm1.
constexpr double kO_threshold = 0x1.62e42fefa39efp9;
constexpr double kLn2_hi = 0x1.62e42feep-1;
constexpr double kLn2_lo = 0x1.a39ef35793c76p-33;
constexpr double kInvln2 = 0x1.71547652b82fep0;
constexpr double kQ1 = -0x1.11111111110f4p-5;
constexpr double kQ2 = 0x1.a01a019fe5585p-10;
constexpr double kQ3 = -0x1.4ce199eaadbb7p-14;
constexpr double kQ4 = 0x1.0cfca86e65239p-18;
constexpr double kQ5 = -0x1.afdb76e09c32dp-23;
constexpr double kHugeExpm1 = 1e300;
constexpr double kHugeSinh = 1e307;

// Sign bias of pow: added to ki, it flips the sign bit of the scale (bit 63
// once shifted left by 45).
constexpr uint64_t kSignBias = 0x800ULL << kExpTableBits;

// The shared tail of exp and pow: e^(x + xtail) * (-1 when sign_bias is set),
// for 2^-54 <= |x| < 1024; `large` selects the scaling for |x| >= 512.
QV_KERNEL double exp_core(double x, double xtail, uint64_t sign_bias, bool large, bool is_pow) {
    // Writes x as n*ln2/128 + r. For x = 1, 184.66 rounds to n = 185, which is 1*128 + 57: the
    // result is 2^1 * 2^(57/128) * e^r with r about -0.0018.
    double kd = fused(x, kInvLn2N, kShift);
    const uint64_t ki = bits_of(kd);
    kd = kd - kShift;
    double r = fused(kd, kNegLn2loN, fused(kd, kNegLn2hiN, x));
    // The tail of pow's logarithm joins after the reduction, when r is small; added to x itself it
    // would mostly be rounded away.
    if (is_pow) r = xtail + r;
    const uint64_t idx = ki & kExpTableMask;
    const double tail = from_bits(exp_table[idx].tail);
    // ki is shifted whole, so its low 7 bits land in mantissa bits 45 to 51, and the table's bits
    // must already have that amount taken off. The exponent bits that kShift left in ki fall off
    // the top.
    const uint64_t sbits = exp_table[idx].bits + ((ki + sign_bias) << (52 - kExpTableBits));
    const double r2 = r * r;
    const double r4 = r2 * r2;
    // Approximates e^(r + tail) - 1. Leaving out the 1 keeps the small part accurate until the
    // last fused step forms scale + scale*tmp with one rounding.
    const double tmp = fused(r4, fused(r, kC5, kC4), fused(r2, fused(r, kC3, kC2), r + tail));
    if (!large) {
        const double scale = from_bits(sbits);
        return fused(scale, tmp, scale);
    }
    // Bit 31 of ki is the sign of the rounded integer, whose magnitude stays far below 2^31.
    if ((ki & 0x80000000ULL) == 0) {
        // k >= 0: the result may overflow; scale down first, then up.
        const double scale = from_bits(sbits - (1009ULL << 52));
        // Lowering the exponent by 1009 also undoes any carry into the sign bit, since the
        // arithmetic is modulo 2^64. The final multiplication then gives the finite value or
        // overflows to infinity.
        return fused(scale, tmp, scale) * 0x1p1009;
    }
    // k < 0: the result may be subnormal; round once in the subnormal range.
    const uint64_t scale_bits = sbits + (1022ULL << 52);
    // Raised by 1022, the scale is a normal number even for x near -1024, so y is computed at full
    // precision before being scaled down.
    const double scale = from_bits(scale_bits);
    double y = scale * tmp + scale;
    if (is_pow) {
        // Below 1 in magnitude, y becomes subnormal after the final scaling. Adding one moves it
        // to where doubles are 2^-52 apart, which 2^-1022 turns into the subnormal spacing
        // 2^-1074. The rounding therefore happens here, with lo holding the error of y, and the
        // last multiplication is exact.
        if (std::fabs(y) < 1.0) {
            const double one = y < 0.0 ? -1.0 : 1.0;
            const double lo = scale * tmp + (scale - y);
            const double hi = y + one;
            y = ((((one - hi) + y) + lo) + hi) - one;
            // The cancellation above yields +0 even for a negative result, so the sign is taken
            // back from the scale.
            if (y == 0.0) y = from_bits(scale_bits & 0x8000000000000000ULL);
        }
    } else if (y < 1.0) {
        const double lo = scale * tmp + (scale - y);
        const double hi = y + 1.0;
        y = ((((1.0 - hi) + y) + lo) + hi) - 1.0;
        if (y == 0.0) y = 0.0;  // never -0
    }
    return y * 0x1p-1022;
}

QV_KERNEL double exp_body(double x) {
    const uint32_t a = biased_exponent(x);
    bool large = false;
    // Below 2^-54 in magnitude, 1 + x is already the rounded answer, and exp_core's lower limit on
    // |x| is kept.
    if (a < 0x3c9) return 1.0 + x;
    if (a >= 0x408) {
        if (a >= 0x409) {
            // Minus infinity has to be tested before the next line, where 1 + x would return it
            // unchanged; that line is right for NaN and plus infinity.
            if (bits_of(x) == bits_of(-kInf)) return 0.0;
            if (a == 0x7ff) return 1.0 + x;
            return x > 0.0 ? kInf : 0.0;
        }
        // From 512 up to 1024 the result may leave the normal range, so exp_core must scale in two
        // steps.
        large = true;
    }
    return exp_core(x, 0.0, 0, large, false);
}

QV_KERNEL double log_body(double x) {
    uint64_t ix = bits_of(x);
    // One unsigned comparison selects x from 0.9375 to about 1.0647; smaller bit patterns wrap to
    // huge values. Near 1 the logarithm approaches 0, and the table path's sum of larger terms
    // would lose relative accuracy.
    if (ix - 0x3fee000000000000ULL < 0x3ff1090000000000ULL - 0x3fee000000000000ULL) {
        if (ix == 0x3ff0000000000000ULL) return 0.0;
        const double r = x - 1.0;
        const double r2 = r * r;
        const double r3 = r * r2;
        const double* B = kLogB;
        const double p = fused(
            r3,
            fused(r3, fused(r3, B[10], fused(r2, B[9], fused(r, B[8], B[7]))),
                  fused(r2, B[6], fused(r, B[5], B[4]))),
            fused(r2, B[3], fused(r, B[2], B[1])));
        // r*r*B0 split so that the leading term is exact.
        double w = r * 0x1p27;
        // Adding and subtracting w rounds r to roughly its upper half of bits, so rhi*rhi is
        // exact.
        const double rhi = (r + w) - w;
        const double rlo = r - rhi;
        w = (rhi * rhi) * B[0];
        const double hi = r + w;
        double lo = (r - hi) + w;
        // Adds the part of -r*r/2 that rhi missed, using r*r - rhi*rhi = rlo*(rhi + r).
        lo = fused(B[0] * rlo, rhi + r, lo);
        return hi + fused(r3, p, lo);
    }
    const uint32_t top = static_cast<uint32_t>(ix >> 48);
    // The wrapped subtraction catches zeros, subnormals, negatives, infinities and NaN in a single
    // test, leaving positive normal numbers to the main path.
    if (top - 0x0010U >= 0x7ff0U - 0x0010U) {
        if ((ix << 1) == 0) return -kInf;
        if (ix == bits_of(kInf)) return x;
        // For a negative number this is 0/0, and infinity or NaN also gives NaN. Both zeros and
        // plus infinity have returned by now.
        if ((top & 0x8000U) != 0 || (top & 0x7ff0U) == 0x7ff0U) return (x - x) / (x - x);
        // Subnormal: normalise.
        ix = bits_of(x * 0x1p52) - (52ULL << 52);
    }
    // Splits x into 2^k * z with z from 0.6875 up to 1.375. For x = 10, tmp is 0x003e000000000000,
    // so k = 3, i = 112 and z = 1.25. The signed shift for k also handles a normalised subnormal,
    // whose exponent field has gone below zero.
    const uint64_t tmp = ix - 0x3fe6000000000000ULL;
    const uint64_t i = (tmp >> (52 - 7)) & 127;
    const int64_t k = static_cast<int64_t>(tmp) >> 52;
    const double z = from_bits(ix - (tmp & (0xfffULL << 52)));
    const double invc = log_table[i].invc;
    const double logc = log_table[i].logc;
    const double kd = static_cast<double>(k);
    // invc approximates 1/z, so r is small; the fused form keeps the product's low bits, which a
    // separate multiplication would lose just before the cancellation.
    const double r = fused(z, invc, -1.0);
    const double w = fused(kd, kLn2hi, logc);
    const double hi = w + r;
    // Recovers what rounding w + r into hi dropped, and adds the low part of k*ln2.
    const double lo = fused(kd, kLn2lo, (w - hi) + r);
    const double r2 = r * r;
    const double r3 = r * r2;
    const double* A = kLogA;
    const double q = fused(r2, fused(r, A[4], A[3]), fused(r, A[2], A[1]));
    return hi + fused(r3, q, fused(r2, A[0], lo));
}

// 0: not an integer, 1: odd integer, 2: even integer.
QV_KERNEL int integer_kind(uint64_t iy) {
    const int e = static_cast<int>((iy >> 52) & 0x7ff);
    if (e < 0x3ff) return 0;
    if (e > 0x3ff + 52) return 2;
    // This is the bit of weight 1. For 3.0 it is bit 51, which is set, so 3 is odd. For 1.0 it is
    // bit 52, the lowest exponent bit, set in 0x3ff, so 1 also comes out odd.
    const uint64_t unit = 1ULL << (0x3ff + 52 - e);
    if ((iy & (unit - 1)) != 0) return 0;
    if ((iy & unit) != 0) return 1;
    return 2;
}

// True for +-0, +-infinity and NaN.
QV_KERNEL bool zero_inf_nan(uint64_t i) { return 2 * i - 1 >= 2 * bits_of(kInf) - 1; }

// Computes exp(y*log(x)) with the logarithm and the product each held as a pair of doubles. Near
// ehi = 700 a single rounding is about 2^-44, an error that would pass straight into the result
// and cost roughly nine bits.
QV_KERNEL double pow_body(double x, double y) {
    uint64_t ix = bits_of(x);
    const uint64_t iy = bits_of(y);
    uint64_t sign_bias = 0;
    const uint32_t ey = static_cast<uint32_t>(iy >> 52) & 0x7ff;
    // True when |y| is below 2^-65 or at least 2^63, which includes zero, infinity and NaN.
    const bool y_extreme = ey - 0x3beU >= 0x43eU - 0x3beU;
    if (ix - 0x0010000000000000ULL >= 0x7fe0000000000000ULL || y_extreme) {
        constexpr uint64_t kOne = 0x3ff0000000000000ULL;
        if (zero_inf_nan(iy)) {
            // The order of these tests matters: a zero y, and then x equal to 1, give 1 even when
            // the other argument is NaN, so both come before the NaN test.
            if ((iy << 1) == 0) return 1.0;
            if (ix == kOne) return 1.0;
            if ((ix << 1) > (bits_of(kInf) << 1) || (iy << 1) > (bits_of(kInf) << 1)) return x + y;
            if ((ix << 1) == (kOne << 1)) return 1.0;
            // Here y is infinite and |x| is not 1. The result is infinite when |x| < 1 with
            // negative y or |x| > 1 with positive y, and 0 otherwise.
            if (((ix << 1) < (kOne << 1)) == ((iy >> 63) != 0)) return y * y;
            return 0.0;
        }
        if (zero_inf_nan(ix)) {
            // Squaring maps zero, infinity and NaN to themselves without a sign; an odd y puts the
            // sign back, and a negative y takes the reciprocal.
            double x2 = x * x;
            if ((ix >> 63) != 0 && integer_kind(iy) == 1) x2 = -x2;
            return (iy >> 63) != 0 ? 1.0 / x2 : x2;
        }
        if ((ix >> 63) != 0) {
            const int kind = integer_kind(iy);
            // A negative finite x has no real power for a non-integer y, so the result is NaN.
            // Otherwise the work continues on |x|, with an odd y remembered in sign_bias.
            if (kind == 0) return (x - x) / (x - x);
            if (kind == 1) sign_bias = kSignBias;
            ix &= 0x7fffffffffffffffULL;
        }
        if (y_extreme) {
            if (ix == kOne) return 1.0;
            if (ey < 0x3be) return ix > kOne ? 1.0 + y : 1.0 - y;
            // The double nearest 1 has a logarithm of about 2^-53 in magnitude, so with |y| >=
            // 2^63 the product reaches about 1024, beyond exp's range. No sign is needed, because
            // a y this large is an even integer.
            return (ix > kOne) == ((iy >> 63) == 0) ? kInf : 0.0;
        }
        if ((ix >> 52) == 0) {
            // Subnormal x: normalise.
            ix = bits_of(from_bits(ix) * 0x1p52) - (52ULL << 52);
        }
    }

    // log(x) as L + Ltail.
    const uint64_t tmp = ix - 0x3fe6955500000000ULL;
    const uint64_t i = (tmp >> (52 - 7)) & 127;
    const int64_t k = static_cast<int64_t>(tmp) >> 52;
    const double z = from_bits(ix - (tmp & (0xfffULL << 52)));
    const double kd = static_cast<double>(k);
    const double invc = pow_log_table[i].invc;
    const double logc = pow_log_table[i].logc;
    const double logctail = pow_log_table[i].logctail;
    const double* A = kPowA;
    const double r = fused(z, invc, -1.0);
    const double t1 = fused(kd, kLn2hi, logc);
    const double t2 = t1 + r;
    const double lo1 = fused(kd, kLn2lo, logctail);
    const double lo2 = (t1 - t2) + r;
    // A[0] is -1/2, so ar2 is -r^2/2 and ar3 is -r^3/2. The other coefficients allow for this:
    // A[1], about -2/3, times ar3 gives r^3/3.
    const double ar = A[0] * r;
    const double ar2 = r * ar;
    const double ar3 = r * ar2;
    const double hi = t2 + ar2;
    // The fused step yields exactly what rounding lost in ar2.
    const double lo3 = fused(ar, r, -ar2);
    const double lo4 = (t2 - hi) + ar2;
    const double p = fused(ar2, fused(ar2, fused(r, A[6], A[5]), fused(r, A[4], A[3])),
                           fused(r, A[2], A[1]));
    const double lo = fused(ar3, p, ((lo2 + lo1) + lo3) + lo4);
    const double L = hi + lo;
    // Keeps what L could not hold, so that L + Ltail carries the logarithm beyond double
    // precision.
    const double Ltail = (hi - L) + lo;

    // y*log(x) as ehi + elo.
    const double ehi = y * L;
    // The inner fused step is the exact rounding error of y*L; y*Ltail is added to it.
    const double elo = fused(y, Ltail, fused(y, L, -ehi));

    // exp(ehi + elo), negated under the sign bias.
    const uint32_t a = biased_exponent(ehi);
    bool large = false;
    if (a < 0x3c9) {
        const double one = 1.0 + ehi;
        return sign_bias != 0 ? -one : one;
    }
    if (a >= 0x408) {
        if (a >= 0x409) {
            // From 1024 upwards in magnitude, overflow or underflow is certain, and the sign of
            // ehi tells which.
            const double v = (bits_of(ehi) >> 63) != 0 ? 0.0 : kInf;
            return sign_bias != 0 ? -v : v;
        }
        large = true;
    }
    return exp_core(ehi, elo, sign_bias, large, true);
}

// Computes e^x - 1 without the cancellation that subtracting 1 from e^x suffers near 0. It writes
// x as k*ln2 plus a remainder, finds expm1 of the remainder, and rebuilds by a formula chosen by
// k.
QV_KERNEL double expm1_body(double x) {
    const uint32_t hx_signed = high_word(x);
    const bool negative = (hx_signed & 0x80000000U) != 0;
    const uint32_t h = hx_signed & 0x7fffffffU;

    if (h >= 0x4043687aU) {  // |x| >= 56*ln2
        if (h >= 0x40862e42U) {
            if (h >= 0x7ff00000U) {
                if (((h & 0xfffffU) | low_word(x)) != 0) return x + x;
                return negative ? -1.0 : x;
            }
            if (x > kO_threshold) return kInf;
        }
        // Here e^x is below 2^-56, so -1 is the rounded result.
        if (negative) return -1.0;
    }

    int k = 0;
    double c = 0.0;
    if (h > 0x3fd62e42U) {  // |x| > ln2/2
        double hi;
        if (h < 0x3ff0a2b2U) {  // |x| < 1.5*ln2
            double lo;
            if (!negative) {
                hi = x - kLn2_hi;
                lo = kLn2_lo;
                k = 1;
            } else {
                hi = x + kLn2_hi;
                lo = -kLn2_lo;
                k = -1;
            }
            x = hi - lo;
            // c is the rounding error of the reduced x; it is folded into e further down.
            c = (hi - x) - lo;
        } else {
            // Rounds x/ln2 to the nearest integer. For x = 10, 14.43 + 0.5 truncates to 14,
            // leaving a remainder of about 0.296.
            const double kf = std::trunc(fused(x, kInvln2, negative ? -0.5 : 0.5));
            // |x| <= o_threshold here, so |kf| <= 1024; saturate all the same.
            k = kf >= 2147483647.0 ? 2147483647 : kf <= -2147483648.0 ? (-2147483647 - 1)
                                                                         : static_cast<int>(kf);
            const double t = k;
            hi = fused(t, -kLn2_hi, x);
            x = fused(-t, kLn2_lo, hi);
            c = fused(-t, kLn2_lo, hi - x);
        }
    } else if (h < 0x3c900000U) {  // |x| < 2^-54
        // The bracketed difference is zero for such an x, so x itself is returned, with the sign
        // of a zero kept.
        return x - ((kHugeExpm1 + x) - (kHugeExpm1 + x));
    }

    const double hfx = 0.5 * x;
    const double hxs = x * hfx;
    const double hxs2 = hxs * hxs;
    const double r1 = fused(hxs2 * hxs2, fused(hxs, kQ5, kQ4),
                            fused(hxs2, fused(hxs, kQ3, kQ2), fused(hxs, kQ1, 1.0)));
    const double t = fused(-r1, hfx, 3.0);
    double e = ((r1 - t) / fused(-x, t, 6.0)) * hxs;
    if (k == 0) return x - fused(x, e, -hxs);
    // From here x - e is expm1 of the reduced argument, called E below; the result wanted is
    // 2^k*(E + 1) - 1.
    e = fused(x, e - c, -c) - hxs;
    if (k == -1) return fused(x - e, 0.5, -0.5);
    if (k == 1) {
        // Both arms equal 2E + 1; for x below -0.25 the sum x + 0.5 is exact, so grouping it first
        // loses nothing.
        if (x < -0.25) return (e - (x + 0.5)) * -2.0;
        return fused(x - e, 2.0, 1.0);
    }
    if (k <= -2 || k > 56) {
        double y = (x - e) + 1.0;
        // k = 1024 still fits the exponent field: the overflow test above leaves a negative
        // remainder there, so y is below 1.
        y = add_to_exponent(y, k);
        return y - 1.0;
    }
    if (k < 20) {
        // Builds 1 - 2^-k in the high word alone. For k = 3 it is 0x3ff00000 - 0x40000 =
        // 0x3fec0000, which is 0.875.
        const double tk = from_bits(static_cast<uint64_t>(0x3ff00000U - (0x200000U >> k)) << 32);
        const double y = (x - e) + tk;
        return add_to_exponent(y, k);
    }
    // Builds 2^-k, which is subtracted along with e so that the scaled sum already contains the
    // final -1.
    const double tk = from_bits(static_cast<uint64_t>(0x3ff00000U - (static_cast<uint32_t>(k) << 20))
                                << 32);
    const double y = (x - (e + tk)) + 1.0;
    return add_to_exponent(y, k);
}

QV_KERNEL double sinh_body(double x) {
    const uint32_t h = high_word(x) & 0x7fffffffU;
    if (h >= 0x7ff00000U) return x + x;
    // Carries both the factor 1/2 and the sign of x, so the rest works on |x| and the function is
    // exactly odd.
    const double s = std::signbit(x) ? -0.5 : 0.5;
    const double ax = std::fabs(x);
    if (h < 0x40360000U) {  // |x| < 22
        if (h < 0x3e300000U && kHugeSinh + x > 1.0) return x;
        const double t = expm1_body(ax);
        // With t = e^|x| - 1, both forms are t + t/(t+1), halved by s. For |x| = ln2, t = 1 and 2
        // - 1/2 = 1.5 gives 0.75.
        if (h < 0x3ff00000U) return s * ((t + t) - t * t / (t + 1.0));
        return s * (t / (t + 1.0) + t);
    }
    if (h < 0x40862e42U) return s * exp_body(ax);
    if (h < 0x408633ceU || (h == 0x408633ceU && low_word(x) <= 0x8fb9f87dU)) {
        const double w = exp_body(0.5 * ax);
        // e^|x| would overflow here although half of it is still finite. Multiplying by s before
        // the second w keeps the intermediate value in range.
        return (s * w) * w;
    }
    // Past the limit this product overflows to an infinity with the sign of x.
    return x * kHugeSinh;
}

QV_KERNEL double cosh_body(double x) {
    const uint32_t h = high_word(x) & 0x7fffffffU;
    const double ax = std::fabs(x);
    if (h < 0x3fd62e43U) {  // |x| < ln2/2
        if (h < 0x3c800000U) return 1.0;
        const double t = expm1_body(ax);
        // Uses cosh x = 1 + t^2/(2(t+1)) with t = e^|x| - 1, so the small part is computed apart
        // from the 1.
        return 1.0 + t * t / ((t + 1.0) + (t + 1.0));
    }
    if (h < 0x40360000U) {  // |x| < 22
        const double t = exp_body(ax);
        return 0.5 / t + 0.5 * t;
    }
    if (h < 0x40862e42U) return exp_body(ax) * 0.5;
    if (bits_of(ax) < 0x408633ce8fb9f87eULL) {
        const double w = exp_body(0.5 * ax);
        return (0.5 * w) * w;
    }
    // Squaring turns either infinity into plus infinity and passes NaN on.
    if (h >= 0x7ff00000U) return x * x;
    return kInf;
}

QV_KERNEL double tanh_body(double x) {
    const bool negative = std::signbit(x);
    const uint32_t h = high_word(x) & 0x7fffffffU;
    // For an infinity 1/x is zero, which leaves 1 or -1; NaN stays NaN.
    if (h >= 0x7ff00000U) return negative ? 1.0 / x - 1.0 : 1.0 / x + 1.0;
    double z;
    if (h < 0x40360000U) {  // |x| < 22
        if ((h | low_word(x)) == 0) return x;
        if (h < 0x3c800000U) return x * (1.0 + x);
        const double ax = std::fabs(x);
        if (h >= 0x3ff00000U) {
            const double t = expm1_body(ax + ax);
            // t + 2 is e^(2|x|) + 1, so this is 1 - 2/(e^(2|x|) + 1). Below 1 the other branch
            // uses a negative argument and has no subtraction from 1, which would cancel for small
            // x.
            z = 1.0 - 2.0 / (t + 2.0);
        } else {
            const double t = expm1_body(-2.0 * ax);
            z = -t / (t + 2.0);
        }
    } else {
        // From 22 on, tanh differs from 1 by about 2e^-44 or less, too little to change the
        // double.
        z = 1.0;
    }
    return negative ? -z : z;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QV_FMA_DISPATCH 1
#define QV_FMA_TARGET __attribute__((target("fma")))
// These wrappers give the inlined bodies a target that has the fma instruction; they may run only
// on a processor that supports it.
QV_FMA_TARGET double exp_hw(double x) { return exp_body(x); }
QV_FMA_TARGET double log_hw(double x) { return log_body(x); }
QV_FMA_TARGET double pow_hw(double x, double y) { return pow_body(x, y); }
QV_FMA_TARGET double expm1_hw(double x) { return expm1_body(x); }
QV_FMA_TARGET double sinh_hw(double x) { return sinh_body(x); }
QV_FMA_TARGET double cosh_hw(double x) { return cosh_body(x); }
QV_FMA_TARGET double tanh_hw(double x) { return tanh_body(x); }

bool detect_fma() {
    // Needed because this runs during static initialisation, possibly before the runtime has
    // filled in the processor data that the next call reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}
// Zero-initialised before any dynamic initialiser runs, so a kernel called
// from another file's initialiser takes the generic path (same results).
const bool has_fma = detect_fma();
#endif

}  // namespace

#ifdef QV_FMA_DISPATCH
// The macro contains the return itself, and the conditional evaluates just the chosen call.
#define QV_DISPATCH(hw, generic) return has_fma ? hw : generic
#else
#define QV_DISPATCH(hw, generic) return generic
#endif

double fm_exp(double x) { QV_DISPATCH(exp_hw(x), exp_body(x)); }
double fm_log(double x) { QV_DISPATCH(log_hw(x), log_body(x)); }
double fm_pow(double x, double y) { QV_DISPATCH(pow_hw(x, y), pow_body(x, y)); }
double fm_expm1(double x) { QV_DISPATCH(expm1_hw(x), expm1_body(x)); }
double fm_sinh(double x) { QV_DISPATCH(sinh_hw(x), sinh_body(x)); }
double fm_cosh(double x) { QV_DISPATCH(cosh_hw(x), cosh_body(x)); }
double fm_tanh(double x) { QV_DISPATCH(tanh_hw(x), tanh_body(x)); }

bool fm_uses_hardware_fma() {
#ifdef QV_FMA_DISPATCH
    return has_fma;
#else
    return false;
#endif
}

// Ignores has_fma, so the generic set can be compared with the hardware set on one machine. The
// entries are positional and must keep the order exp, log, pow, expm1, sinh, cosh, tanh used in
// fm_hardware_bodies.
KernelBodies fm_generic_bodies() {
    return {[](double x) { return exp_body(x); },   [](double x) { return log_body(x); },
            [](double x, double y) { return pow_body(x, y); }, [](double x) { return expm1_body(x); },
            [](double x) { return sinh_body(x); },  [](double x) { return cosh_body(x); },
            [](double x) { return tanh_body(x); }};
}

std::optional<KernelBodies> fm_hardware_bodies() {
#ifdef QV_FMA_DISPATCH
    // Handed out only after detection succeeds, since calling these on a processor without fma
    // would hit an illegal instruction.
    if (has_fma) return KernelBodies{exp_hw, log_hw, pow_hw, expm1_hw, sinh_hw, cosh_hw, tanh_hw};
#endif
    return std::nullopt;
}

}  // namespace qv

// File-local macros end here (the file may share a translation unit).
#undef QV_KERNEL
#undef QV_FMA_DISPATCH
#undef QV_FMA_TARGET
#undef QV_DISPATCH
