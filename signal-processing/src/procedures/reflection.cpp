// Reflection and standing waves: VSWR and reflection magnitude in both
// directions, the reflection coefficient of a complex load, and the input
// impedance of a terminated lossless line.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "procedures/basic_common.h"
#include "procedures/comm_private.h"
#include "procedures/transform_helpers.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/bignum.h"
#include "qv_engine/runtime/containers.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

// Below this 1 - |Gamma|^2 (|Gamma| above about 0.992) a load reflects
// nearly all of the wave: the VSWR and the losses of a reflection formed as
// |Gamma| would carry its rounding magnified by up to 1 / (1 - |Gamma|), and
// the input impedance formed from Gamma_in likewise, so both are formed
// from the load itself.
constexpr double kNearTotalReflection = 1.0 / 64.0;

// complex(re, im) with the parts set as they are.
PyResult<PyValue> make_complex(PyValue re, PyValue im) {
  std::array<PyValue, 2> parts{std::move(re), std::move(im)};
  return qv::py_complex(parts);
}

// Return loss -20 log10(g); +infinity for a reflection of exactly zero.
PyResult<PyValue> return_loss(const PyValue& g) {
  if (!qv::value_truthy(g)) return const_inf();
  QV_TRY(PyValue db, amplitude_db(g));
  return qv::py_unary_neg(db);
}

// Below this |Gamma| (g^2 below 2^-14) the mismatch loss is taken through
// log1p. 1 - g g rounds to a multiple of 2^-53, which puts an error of up to
// 2^-54 / g^2 of its size into the loss (about 5e-11 at g = 1e-3, every
// digit by g = 1e-8); at and above 2^-7 that is within 2^-40 (1e-12), and
// those losses keep the bits they have always had.
constexpr double kNearMatch = 0x1p-7;

// Mismatch loss -10 log10(1 - g g); -0.0 for a matched load. Of a nearly
// matched load (0 < g < 2^-7) it is -(10 / ln 10) log1p(-g g), a few units
// of rounding from the true loss; below 2^-511, where g g would fall among
// the subnormals and log1p(-g g) is -g g to far more digits than a double
// keeps, it is (10 / ln 10) g g with the constant taken first, so that the
// loss is rounded once where it lies below the normal doubles.
PyResult<PyValue> mismatch_loss(const PyValue& g) {
  const double gd = g.as_float();
  if (gd > 0.0 && gd < kNearMatch) {
    if (gd < kSquareFloor) {
      QV_TRY(PyValue kg, qv::py_mul(F(kDbPerNeper), g));
      return qv::py_mul(kg, g);
    }
    QV_TRY(PyValue gg, qv::py_mul(g, g));
    QV_TRY(PyValue minus_gg, qv::py_unary_neg(gg));
    QV_TRY(PyValue lp, qv::math_call("log1p", minus_gg));
    QV_TRY(PyValue db, qv::py_mul(F(kDbPerNeper), lp));
    return qv::py_unary_neg(db);
  }
  QV_TRY(PyValue gg, qv::py_mul(g, g));
  QV_TRY(PyValue d, qv::py_sub(I(1), gg));
  QV_TRY(PyValue db, power_db(std::move(d)));
  return qv::py_unary_neg(db);
}

}  // namespace

namespace {

// (ZL - Z0)/(ZL + Z0) multiplied through by the conjugate of ZL + Z0, for
// the load r + jx on z.
PyResult<PyValue> load_gamma(const PyValue& r, const PyValue& x, const PyValue& z) {
  QV_TRY(PyValue rz, qv::py_add(r, z));
  QV_TRY(PyValue rz2, qv::py_pow(rz, I(2)));
  QV_TRY(PyValue xx, qv::py_mul(x, x));
  QV_TRY(PyValue den, qv::py_add(rz2, xx));
  QV_TRY(PyValue diff, qv::py_sub(r, z));
  QV_TRY(PyValue sum, qv::py_add(r, z));
  QV_TRY(PyValue prod, qv::py_mul(diff, sum));
  QV_TRY(PyValue xx2, qv::py_mul(x, x));
  QV_TRY(PyValue re_num, qv::py_add(prod, xx2));
  QV_TRY(PyValue re_q, qv::py_truediv(re_num, den));
  QV_TRY(PyValue re, qv::py_add(re_q, F(0.0)));
  QV_TRY(PyValue two_z, qv::py_mul(I(2), z));
  QV_TRY(PyValue im_num, qv::py_mul(two_z, x));
  QV_TRY(PyValue im_q, qv::py_truediv(im_num, den));
  QV_TRY(PyValue im, qv::py_add(im_q, F(0.0)));
  return make_complex(std::move(re), std::move(im));
}

// The validated Floats r, x and z divided by the power of two nearest the
// largest of them: exact (unless a part falls into the subnormals), and the
// quotients of the load's formulas are unchanged by it, but their squares
// neither overflow nor underflow.
std::array<PyValue, 3> load_scaled(const PyValue& r, const PyValue& x, const PyValue& z) {
  const double largest = std::fmax(std::fmax(r.as_float(), z.as_float()), std::fabs(x.as_float()));
  const int e = std::ilogb(largest);
  return {F(std::ldexp(r.as_float(), -e)), F(std::ldexp(x.as_float(), -e)), F(std::ldexp(z.as_float(), -e))};
}

bool finite_complex(const PyValue& v) {
  return v.is(qv::PyKind::Complex) && std::isfinite(v.re()) && std::isfinite(v.im());
}

// 1 - |Gamma|^2 of the load, from the load itself: 4 r z / ((r + z)^2 + x^2)
// on the scaled parts. The VSWR and the mismatch loss take it where |Gamma|
// rounds to 1 and 1 - |Gamma| cancels to zero.
PyResult<PyValue> load_transmission(const PyValue& r, const PyValue& x, const PyValue& z) {
  const std::array<PyValue, 3> s = load_scaled(r, x, z);
  QV_TRY(PyValue rz, qv::py_add(s[0], s[2]));
  QV_TRY(PyValue rz2, qv::py_mul(rz, rz));
  QV_TRY(PyValue xx, qv::py_mul(s[1], s[1]));
  QV_TRY(PyValue den, qv::py_add(rz2, xx));
  QV_TRY(PyValue four_r, qv::py_mul(I(4), s[0]));
  QV_TRY(PyValue num, qv::py_mul(four_r, s[2]));
  return qv::py_truediv(num, den);
}

// 4 r z / ((r + z)^2 + x^2), 1 - |Gamma|^2 of the load, on a wide exponent
// range: all its digits for every load, however far from Z0 or from 1 ohm.
// One work step per operation.
PyResult<WideReal> wide_transmission(const PyValue& r, const PyValue& x, const PyValue& z) {
  QV_CHECK(qv::work_steps(7));
  const WideReal wr = wide_real(r.as_float()), wx = wide_real(x.as_float()), wz = wide_real(z.as_float());
  const WideReal sum = wr + wz;
  return wide_signed(4.0) * wr * wz / (sum * sum + wx * wx);
}

}  // namespace

PyResult<PyValue> load_reflection(PyValue rl, PyValue xl, PyValue z0) {
  QV_TRY(PyValue r, require_positive(std::move(rl), "load resistance"));
  QV_TRY(PyValue x, require_real(std::move(xl), "load reactance"));
  QV_TRY(PyValue z, require_positive(std::move(z0), "characteristic impedance"));
  // Parts all below 2^-256 leave the products of the formulas (and of the
  // parts' differences) among the subnormals, with fewer digits: such a load
  // is scaled toward 1 from the start.
  const double largest = std::fmax(std::fmax(r.as_float(), z.as_float()), std::fabs(x.as_float()));
  const auto scaled_gamma = [&]() {
    const std::array<PyValue, 3> s = load_scaled(r, x, z);
    return load_gamma(s[0], s[1], s[2]);
  };
  if (largest < 0x1p-256) {
    PyResult<PyValue> gamma = scaled_gamma();
    if (!gamma.ok()) return std::move(gamma).take_error();
    return qv::tuple_from_vec({std::move(gamma).value(), std::move(z), std::move(r), std::move(x)});
  }
  PyResult<PyValue> gamma = load_gamma(r, x, z);
  // A load far from 1 ohm overflows or underflows the squares: the same
  // quotients again on parts scaled toward 1.
  const bool out_of_range = gamma.ok() ? !finite_complex(gamma.value())
                                       : gamma.error().kind == qv::PyErrorKind::Overflow ||
                                             gamma.error().kind == qv::PyErrorKind::ZeroDivision;
  if (out_of_range) gamma = scaled_gamma();
  if (!gamma.ok()) return std::move(gamma).take_error();
  return qv::tuple_from_vec({std::move(gamma).value(), std::move(z), std::move(r), std::move(x)});
}

// The input impedance of a line whose load reflects nearly all of the wave,
// from the load itself on a wide exponent range.
namespace mismatched_line {
namespace {

struct LineImpedance {
  double re;
  double im;
};

struct SinCos {
  WideReal s;
  WideReal c;
  // At an odd eighth of a turn s and c are +-1 and stand for +-sqrt(1/2),
  // so that sin = +-cos holds exactly and the factor can be applied exactly
  // where it meets itself (as 1/2 in a square).
  bool half_root2 = false;
};

// sin(pi w) and cos(pi w) for 0 <= w < 2: w - n/2 about the nearest
// multiple n of 1/2 is exact and at most 1/4 in size, so the quarter-turn
// points give exact zeros and ones, the odd eighths of a turn (when asked
// for) sin = +-cos exactly, and every other value keeps the accuracy of sin
// and cos near 0 (each within 2^-51 of its own size).
SinCos sin_cos_pi(double w, bool exact_eighths) {
  const double n = std::nearbyint(2.0 * w);
  const double f = w - n / 2.0;
  WideReal s, c;
  bool half_root2 = false;
  if (std::fabs(f) < 0x1p-30) {
    // sin x = x and cos x = 1 to the last bit; pi f may lie below the
    // normal doubles.
    s = wide_signed(kPi) * wide_signed(f);
    c = wide_signed(1.0);
  } else if (exact_eighths && std::fabs(f) == 0.25) {
    s = wide_signed(std::copysign(1.0, f));
    c = wide_signed(1.0);
    half_root2 = true;
  } else {
    const double x = kPi * f;
    s = wide_signed(std::sin(x));
    c = wide_signed(std::cos(x));
  }
  switch (static_cast<int>(n) % 4) {
    case 0:
      return {s, c, half_root2};
    case 1:
      return {c, -s, half_root2};
    case 2:
      return {-s, -c, half_root2};
    default:
      return {-c, s, half_root2};
  }
}

// a <= 2^-k b for non-negative a and b.
bool within(const WideReal& a, int k, const WideReal& b) { return !wide_less(wide_scaled(b, -k), a); }

// A double exactly.
qv::BigFloat exact_float(double v) {
  qv::BigFloat out(53);
  mpfr_set_d(out.get(), v, MPFR_RNDN);
  return out;
}

// |a| 2^-bits + |b| 2^-bits ..., rounded up: a bound on the rounding of a
// sum whose terms are each within 2^-bits of their own size.
void add_bound(qv::BigFloat& bound, const qv::BigFloat& term, mpfr_prec_t bits) {
  qv::BigFloat t(32);
  mpfr_abs(t.get(), term.get(), MPFR_RNDU);
  mpfr_mul_2si(t.get(), t.get(), -static_cast<long>(bits), MPFR_RNDU);
  mpfr_add(bound.get(), bound.get(), t.get(), MPFR_RNDU);
}

// Whether err <= 2^-64 |v|.
bool known(const qv::BigFloat& err, const qv::BigFloat& v) {
  if (mpfr_zero_p(err.get())) return true;
  qv::BigFloat t(32);
  mpfr_abs(t.get(), v.get(), MPFR_RNDD);
  mpfr_mul_2si(t.get(), t.get(), -64, MPFR_RNDD);
  return mpfr_cmp(err.get(), t.get()) <= 0;
}

// The input impedance again with sin and cos of the phase to as many binary
// places as the cancellation in the two places where terms of opposite sign
// meet needs (MPFR; every other step exact or correctly rounded):
//   d1 = z cos bl - x sin bl,
//   B = x z cos 2bl + (sin 2bl / 2)(z^2 - x^2 - r^2),
//   Rin = z^2 r / (d1^2 + d2^2),  Xin = z B / (d1^2 + d2^2),  d2 = r sin bl.
// The places double from 128 until each of d1 and B is known to 2^-64 of
// its own size (of the size of the denominator for d1), or exactly. At an
// odd eighth of a wave sin bl = +-cos bl, and at an odd sixteenth
// sin 2bl = +-cos 2bl, so d1 = cos bl (z -+ x) and B =
// cos 2bl (x z +- (z^2 - x^2 - r^2) / 2) there: an exact resonance or an
// exact zero of Xin comes out exactly. Elsewhere neither can vanish (a
// rational tangent of a rational multiple of pi is 0 or +-1), so the places
// needed are bounded by how closely the load meets the resonance; beyond
// 2^14 places the answer is given as found.
LineImpedance precise_impedance(double r, double x, double z, double u) {
  constexpr mpfr_prec_t kMostBits = 1 << 14;
  // Odd multiples of 1/16 and 1/8 of a wave.
  const double eighths = 8.0 * u;
  const bool odd_eighth = eighths == std::floor(eighths) && std::fmod(eighths, 2.0) == 1.0;
  const double sixteenths = 16.0 * u;
  const bool odd_sixteenth = sixteenths == std::floor(sixteenths) && std::fmod(sixteenths, 2.0) == 1.0;
  LineImpedance out{0.0, 0.0};
  for (mpfr_prec_t bits = 128;; bits *= 2) {
    const qv::BigFloat mr = exact_float(r), mx = exact_float(x), mz = exact_float(z);
    const qv::BigFloat w2 = exact_float(2.0 * u), w4 = exact_float(4.0 * u);
    qv::BigFloat s(bits), c(bits), s2(bits), c2(bits);
    const bool s_exact = mpfr_sinpi(s.get(), w2.get(), MPFR_RNDN) == 0;
    const bool c_exact = mpfr_cospi(c.get(), w2.get(), MPFR_RNDN) == 0;
    const bool s2_exact = mpfr_sinpi(s2.get(), w4.get(), MPFR_RNDN) == 0;
    const bool c2_exact = mpfr_cospi(c2.get(), w4.get(), MPFR_RNDN) == 0;
    // Exact products of two doubles.
    qv::BigFloat zz(106), xx(106), rr(106), xz(106);
    mpfr_sqr(zz.get(), mz.get(), MPFR_RNDN);
    mpfr_sqr(xx.get(), mx.get(), MPFR_RNDN);
    mpfr_sqr(rr.get(), mr.get(), MPFR_RNDN);
    mpfr_mul(xz.get(), mx.get(), mz.get(), MPFR_RNDN);

    qv::BigFloat d1(bits), d1_err(32);
    mpfr_set_zero(d1_err.get(), 1);
    if (odd_eighth) {
      // sin bl = +-cos bl: d1 = cos bl (z -+ x), one rounding of the
      // exact difference and one of the product.
      qv::BigFloat diff(bits);
      if (mpfr_sgn(s.get()) == mpfr_sgn(c.get())) mpfr_sub(diff.get(), mz.get(), mx.get(), MPFR_RNDN);
      else mpfr_add(diff.get(), mz.get(), mx.get(), MPFR_RNDN);
      mpfr_mul(d1.get(), c.get(), diff.get(), MPFR_RNDN);
      add_bound(d1_err, d1, bits - 2);
    } else {
      mpfr_fmms(d1.get(), mz.get(), c.get(), mx.get(), s.get(), MPFR_RNDN);
      qv::BigFloat term(bits);
      if (!c_exact) {
        mpfr_mul(term.get(), mz.get(), c.get(), MPFR_RNDN);
        add_bound(d1_err, term, bits - 1);
      }
      if (!s_exact) {
        mpfr_mul(term.get(), mx.get(), s.get(), MPFR_RNDN);
        add_bound(d1_err, term, bits - 1);
      }
      add_bound(d1_err, d1, bits);
    }
    qv::BigFloat d2(bits), den(bits);
    mpfr_mul(d2.get(), mr.get(), s.get(), MPFR_RNDN);
    mpfr_fmma(den.get(), d1.get(), d1.get(), d2.get(), d2.get(), MPFR_RNDN);

    // z^2 - x^2 - r^2, correctly rounded.
    qv::BigFloat spread(bits), b(bits), b_err(32);
    mpfr_set_zero(b_err.get(), 1);
    qv::BigFloat nxx = xx, nrr = rr;
    mpfr_neg(nxx.get(), nxx.get(), MPFR_RNDN);
    mpfr_neg(nrr.get(), nrr.get(), MPFR_RNDN);
    if (odd_sixteenth) {
      // sin 2bl = +-cos 2bl: B = cos 2bl (x z +- (z^2 - x^2 - r^2) / 2).
      qv::BigFloat hzz = zz, hxx = nxx, hrr = nrr;
      const long sign = mpfr_sgn(s2.get()) == mpfr_sgn(c2.get()) ? 1 : -1;
      for (qv::BigFloat* t : {&hzz, &hxx, &hrr}) {
        mpfr_div_2ui(t->get(), t->get(), 1, MPFR_RNDN);
        if (sign < 0) mpfr_neg(t->get(), t->get(), MPFR_RNDN);
      }
      mpfr_ptr terms[] = {xz.get(), hzz.get(), hxx.get(), hrr.get()};
      qv::BigFloat sum(bits);
      mpfr_sum(sum.get(), terms, 4, MPFR_RNDN);
      mpfr_mul(b.get(), c2.get(), sum.get(), MPFR_RNDN);
      add_bound(b_err, b, bits - 2);
    } else {
      mpfr_ptr terms[] = {zz.get(), nxx.get(), nrr.get()};
      const bool spread_exact = mpfr_sum(spread.get(), terms, 3, MPFR_RNDN) == 0;
      qv::BigFloat half_s2 = s2;
      mpfr_div_2ui(half_s2.get(), half_s2.get(), 1, MPFR_RNDN);
      mpfr_fmma(b.get(), xz.get(), c2.get(), half_s2.get(), spread.get(), MPFR_RNDN);
      qv::BigFloat term(bits);
      if (!c2_exact) {
        mpfr_mul(term.get(), xz.get(), c2.get(), MPFR_RNDN);
        add_bound(b_err, term, bits - 1);
      }
      const int inexact_parts = (s2_exact ? 0 : 1) + (spread_exact ? 0 : 1);
      if (inexact_parts > 0) {
        mpfr_mul(term.get(), half_s2.get(), spread.get(), MPFR_RNDN);
        add_bound(b_err, term, bits - inexact_parts);
      }
      add_bound(b_err, b, bits);
    }

    qv::BigFloat rin(bits), xin(bits);
    mpfr_mul(rin.get(), zz.get(), mr.get(), MPFR_RNDN);
    mpfr_div(rin.get(), rin.get(), den.get(), MPFR_RNDN);
    mpfr_mul(xin.get(), mz.get(), b.get(), MPFR_RNDN);
    mpfr_div(xin.get(), xin.get(), den.get(), MPFR_RNDN);
    out = {mpfr_get_d(rin.get(), MPFR_RNDN), mpfr_get_d(xin.get(), MPFR_RNDN)};

    // d1 within 2^-64 of sqrt(den): err^2 <= 2^-128 den.
    qv::BigFloat err2(32);
    mpfr_sqr(err2.get(), d1_err.get(), MPFR_RNDU);
    mpfr_mul_2si(err2.get(), err2.get(), 64, MPFR_RNDU);
    const bool d1_known = known(err2, den);
    if ((d1_known && known(b_err, b)) || bits >= kMostBits) return out;
  }
}

// Zin = Z0 (ZL cos bl + j Z0 sin bl) / (Z0 cos bl + j ZL sin bl) for the
// load r + jx on the line z, bl = 2 pi L with L reduced exactly modulo half
// a wavelength. Multiplied through by the conjugate of the denominator:
//   Rin = g r,  Xin = g (x cos 2bl + (sin 2bl / 2)(z^2 - r^2 - x^2) / z),
//   g = z^2 / ((z cos bl - x sin bl)^2 + (r sin bl)^2),
// where no two terms of opposite sign meet except where Zin itself passes
// through a resonance (in d1 = z cos bl - x sin bl, and then in the bracket
// of Xin) or a zero of Xin. There the rounding of sin and cos (each within
// 2^-51 of its size) and of the steps is weighed against what is left: where
// it may reach 2^-43 of d1's share of the denominator or of the bracket, the
// answer is taken from precise_impedance instead.
LineImpedance impedance(double r, double x, double z, double length) {
  const double u = std::fmod(length, 0.5);
  const SinCos one = sin_cos_pi(2.0 * u, true);
  const SinCos two = sin_cos_pi(4.0 * u, false);
  const WideReal wr = wide_signed(r), wx = wide_signed(x), wz = wide_signed(z);
  const WideReal zc = wz * one.c, xs = wx * one.s;
  const WideReal d1 = zc - xs;
  const WideReal d2 = wr * one.s;
  // sqrt(1/2)^2 of an odd eighth is exact.
  const WideReal den = wide_scaled(d1 * d1 + d2 * d2, one.half_root2 ? -1 : 0);
  const WideReal g = wz * wz / den;
  const WideReal ax = wide_abs(wx);
  const WideReal diff_sum = (wz - ax) * (wz + ax);
  const WideReal rr = wr * wr;
  const WideReal spread = diff_sum - rr;
  const WideReal half_s2 = two.s * wide_signed(0.5);
  const WideReal xc2 = wx * two.c;
  const WideReal bracket = xc2 + half_s2 * (spread / wz);
  // d1 is within 2^-50 of |z cos| + |x sin|, the bracket within 2^-49 of
  // |x cos 2bl| + |sin 2bl / 2| (|z^2 - x^2| + r^2) / z.
  const WideReal size1 = wide_abs(zc) + wide_abs(xs);
  const WideReal size2 = wide_abs(xc2) + wide_abs(half_s2) * ((wide_abs(diff_sum) + rr) / wz);
  const bool d1_kept = within(size1 * size1, -12, den);
  const bool bracket_kept = within(size2, -6, wide_abs(bracket)) || size2.m == 0.0;
  if (!d1_kept || !bracket_kept) return precise_impedance(r, x, z, u);
  const WideReal xin = g * bracket;
  return {wide_to_double(g * wr), wide_to_double(xin)};
}

}  // namespace
}  // namespace mismatched_line

PyResult<PyValue> proc_vswr_from_reflection(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "vswr_from_reflection"));
  QV_TRY(PyValue g, require_nonnegative(std::move(a[0]), "reflection coefficient magnitude"));
  QV_TRY(bool total, qv::py_le(I(1), g));
  if (total) return PyError::value("|Gamma| must be below 1");
  QV_TRY(PyValue num, qv::py_add(I(1), g));
  QV_TRY(PyValue den, qv::py_sub(I(1), g));
  QV_TRY(PyValue vswr, qv::py_truediv(num, den));
  QV_TRY(PyValue rl, return_loss(g));
  QV_TRY(PyValue ml, mismatch_loss(g));
  return result_dict(out("vswr", std::move(vswr)), out("return_loss_db", std::move(rl)),
                     out("mismatch_loss_db", std::move(ml)));
}

PyResult<PyValue> proc_reflection_from_vswr(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "reflection_from_vswr"));
  QV_TRY(PyValue s, require_positive(std::move(a[0]), "VSWR"));
  QV_TRY(bool below, qv::py_lt(s, I(1)));
  if (below) return PyError::value("the VSWR is at least 1");
  QV_TRY(PyValue num, qv::py_sub(s, I(1)));
  QV_TRY(PyValue den, qv::py_add(s, I(1)));
  QV_TRY(PyValue gamma, qv::py_truediv(num, den));
  QV_TRY(PyValue rl, return_loss(gamma));
  PyValue ml;
  if (qv::value_eq(gamma, I(1))) {
    // Gamma rounds to 1 (a VSWR beyond 2^53): 1 - Gamma^2 = 4 S / (S + 1)^2,
    // divided in two steps so that (S + 1)^2 cannot overflow.
    QV_TRY(PyValue ratio, qv::py_truediv(s, den));
    QV_TRY(PyValue four_ratio, qv::py_mul(I(4), ratio));
    QV_TRY(PyValue t, qv::py_truediv(four_ratio, den));
    QV_TRY(PyValue db, power_db(t));
    QV_TRY(PyValue loss, qv::py_unary_neg(db));
    ml = std::move(loss);
  } else {
    QV_TRY(PyValue loss, mismatch_loss(gamma));
    ml = std::move(loss);
  }
  return result_dict(out("gamma", std::move(gamma)), out("return_loss_db", std::move(rl)),
                     out("mismatch_loss_db", std::move(ml)));
}

PyResult<PyValue> proc_reflection_coefficient(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "reflection_coefficient"));
  QV_TRY(PyValue pair, load_reflection(std::move(a[0]), std::move(a[2]), std::move(a[1])));
  QV_TRY(PyValue gamma, qv::py_getitem(pair, I(0)));
  QV_TRY(PyValue m, qv::py_abs(gamma));
  PyValue angle = F(0.0);
  if (qv::value_truthy(m)) {
    QV_TRY(PyValue im, qv::py_imag(gamma));
    QV_TRY(PyValue re, qv::py_real(gamma));
    QV_TRY(PyValue rad, qv::math_atan2(im, re));
    QV_TRY(PyValue deg, qv::math_call("degrees", rad));
    QV_TRY(PyValue normal, qv::py_add(deg, F(0.0)));
    angle = std::move(normal);
  }
  QV_TRY(PyValue re, qv::py_real(gamma));
  QV_TRY(PyValue im, qv::py_imag(gamma));
  QV_TRY(PyValue num, qv::py_add(I(1), m));
  PyValue vswr, rl, ml;
  const double g = m.as_float();
  if (1.0 - g * g < kNearTotalReflection) {
    // Nearly total reflection: t = 1 - |Gamma|^2 of the load itself, and
    // from it VSWR = (1 + |Gamma|)^2 / t (1 - |Gamma| = t / (1 + |Gamma|)),
    // return loss -10 log10(1 - t) through log1p, and mismatch loss
    // -10 log10(t).
    QV_TRY(PyValue r, qv::py_getitem(pair, I(2)));
    QV_TRY(PyValue x, qv::py_getitem(pair, I(3)));
    QV_TRY(PyValue z, qv::py_getitem(pair, I(1)));
    QV_TRY(WideReal t, wide_transmission(r, x, z));
    QV_TRY(PyValue num2, qv::py_mul(num, num));
    QV_TRY(WideReal v, wide_div(wide_real(num2.as_float()), t));
    vswr = F(wide_to_double(v));
    const double td = wide_to_double(t);
    QV_TRY(PyValue lp, qv::math_call("log1p", F(-td)));
    QV_TRY(PyValue r_db, qv::py_mul(F(kDbPerNeper), lp));
    QV_TRY(PyValue r_loss, qv::py_unary_neg(r_db));
    rl = std::move(r_loss);
    if (full_precision(td)) {
      QV_TRY(PyValue db, power_db(F(td)));
      QV_TRY(PyValue loss, qv::py_unary_neg(db));
      ml = std::move(loss);
    } else {
      // t below the normal doubles: its level from its mantissa and exponent.
      QV_TRY(double level, wide_log10(t));
      ml = F(-10.0 * level);
    }
  } else {
    QV_TRY(PyValue den, qv::py_sub(I(1), m));
    QV_TRY(PyValue v, qv::py_truediv(num, den));
    QV_TRY(PyValue loss, mismatch_loss(m));
    QV_TRY(PyValue r_loss, return_loss(m));
    vswr = std::move(v);
    ml = std::move(loss);
    rl = std::move(r_loss);
  }
  return result_dict(out("gamma_mag", std::move(m)), out("gamma_angle_deg", std::move(angle)),
                     out("gamma_re", std::move(re)), out("gamma_im", std::move(im)),
                     out("vswr", std::move(vswr)), out("return_loss_db", std::move(rl)),
                     out("mismatch_loss_db", std::move(ml)));
}

PyResult<PyValue> proc_input_impedance(ProcArgs args) {
  QV_TRY(auto a, take_args<4>(args, "input_impedance"));
  QV_TRY(PyValue pair, load_reflection(std::move(a[0]), std::move(a[3]), std::move(a[1])));
  QV_TRY(PyValue gamma_load, qv::py_getitem(pair, I(0)));
  QV_TRY(PyValue z, qv::py_getitem(pair, I(1)));
  QV_TRY(PyValue len, require_nonnegative(std::move(a[2]), "line length in wavelengths"));
  QV_TRY(PyValue r, qv::py_getitem(pair, I(2)));
  QV_TRY(PyValue x, qv::py_getitem(pair, I(3)));
  QV_TRY(PyValue transmitted, load_transmission(r, x, z));
  PyValue zc;
  if (transmitted.as_float() < kNearTotalReflection) {
    // |Gamma_L| near 1 (a near-open or near-short end, or a nearly pure
    // reactance): moving Gamma along the line loses the load in the
    // rounding of 1 - Gamma_in, so Zin comes from the load itself.
    const mismatched_line::LineImpedance zin =
        mismatched_line::impedance(r.as_float(), x.as_float(), z.as_float(), len.as_float());
    QV_TRY(PyValue v, make_complex(F(zin.re), F(zin.im)));
    zc = std::move(v);
  } else {
    // The two-way phase of the line: Gamma_in = Gamma_L exp(-j 4 pi L), on
    // L reduced exactly modulo half a wavelength (the phase's period), so
    // that a long line keeps its phase to the last bits; below half a
    // wavelength L is unchanged.
    const PyValue reduced = F(std::fmod(len.as_float(), 0.5));
    QV_TRY(PyValue minus4, qv::py_unary_neg(I(4)));
    QV_TRY(PyValue minus4pi, qv::py_mul(minus4, F(kPi)));
    QV_TRY(PyValue theta, qv::py_mul(minus4pi, reduced));
    QV_TRY(PyValue jtheta, make_complex(I(0), std::move(theta)));
    QV_TRY(PyValue phase, qv::cmath_call("exp", jtheta));
    QV_TRY(PyValue gamma_in, qv::py_mul(gamma_load, phase));
    // Zin = Z0 (1 + Gamma_in) / (1 - Gamma_in).
    QV_TRY(PyValue one_plus, qv::py_add(I(1), gamma_in));
    QV_TRY(PyValue num, qv::py_mul(z, one_plus));
    QV_TRY(PyValue one_minus, qv::py_sub(I(1), gamma_in));
    QV_TRY(PyValue zin, qv::py_truediv(num, one_minus));
    // Rounding residue below 1e-11 Z0 (a purely resistive input) becomes 0.0.
    QV_TRY(PyValue chopped, chop_complex(zin, z));
    zc = std::move(chopped);
  }
  QV_TRY(PyValue re, qv::py_real(zc));
  QV_TRY(PyValue rin, qv::py_add(re, F(0.0)));
  QV_TRY(PyValue im, qv::py_imag(zc));
  QV_TRY(PyValue xin, qv::py_add(im, F(0.0)));
  QV_TRY(PyValue abs_zin, qv::py_abs(zc));
  return result_dict(out("Rin", std::move(rin)), out("Xin", std::move(xin)), out("abs_zin", std::move(abs_zin)));
}

}  // namespace sp
