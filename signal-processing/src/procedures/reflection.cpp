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
#include "qv_engine/runtime/containers.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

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

// Mismatch loss -10 log10(1 - g g); -0.0 for a matched load.
PyResult<PyValue> mismatch_loss(const PyValue& g) {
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

}  // namespace

PyResult<PyValue> load_reflection(PyValue rl, PyValue xl, PyValue z0) {
  QV_TRY(PyValue r, require_positive(std::move(rl), "load resistance"));
  QV_TRY(PyValue x, require_real(std::move(xl), "load reactance"));
  QV_TRY(PyValue z, require_positive(std::move(z0), "characteristic impedance"));
  PyResult<PyValue> gamma = load_gamma(r, x, z);
  // A load far from 1 ohm overflows or underflows the squares: the same
  // quotients again on parts scaled toward 1.
  const bool out_of_range = gamma.ok() ? !finite_complex(gamma.value())
                                       : gamma.error().kind == qv::PyErrorKind::Overflow ||
                                             gamma.error().kind == qv::PyErrorKind::ZeroDivision;
  if (out_of_range) {
    const std::array<PyValue, 3> s = load_scaled(r, x, z);
    gamma = load_gamma(s[0], s[1], s[2]);
  }
  if (!gamma.ok()) return std::move(gamma).take_error();
  return qv::tuple_from_vec({std::move(gamma).value(), std::move(z), std::move(r), std::move(x)});
}

// The input impedance of a line whose load reflects nearly all of the wave,
// from the load itself on a wide exponent range.
namespace mismatched_line {
namespace {

// Below this 1 - |Gamma_L|^2 (|Gamma_L| above about 0.992) the input
// impedance is formed from the load rather than from Gamma_in, whose
// 1 - Gamma_in would carry the rounding of Gamma_L magnified by up to
// 1 / (1 - |Gamma_L|).
constexpr double kNearTotalReflection = 1.0 / 64.0;

struct LineImpedance {
  double re;
  double im;
};

struct SinCos {
  WideReal s;
  WideReal c;
};

// sin(pi w) and cos(pi w) for 0 <= w < 2: w - n/2 about the nearest
// multiple n of 1/2 is exact and at most 1/4 in size, so the quarter-turn
// points give exact zeros and ones and every other value keeps the accuracy
// of sin and cos near 0.
SinCos sin_cos_pi(double w) {
  const double n = std::nearbyint(2.0 * w);
  const double f = w - n / 2.0;
  WideReal s, c;
  if (std::fabs(f) < 0x1p-30) {
    // sin x = x and cos x = 1 to the last bit; pi f may lie below the
    // normal doubles.
    s = wide_signed(kPi) * wide_signed(f);
    c = wide_signed(1.0);
  } else {
    const double x = kPi * f;
    s = wide_signed(std::sin(x));
    c = wide_signed(std::cos(x));
  }
  switch (static_cast<int>(n) % 4) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

// Zin = Z0 (ZL cos bl + j Z0 sin bl) / (Z0 cos bl + j ZL sin bl) for the
// load r + jx on the line z, bl = 2 pi L with L reduced exactly modulo half
// a wavelength. Multiplied through by the conjugate of the denominator:
//   Rin = g r,  Xin = g (x cos 2bl + (sin 2bl / 2)(z^2 - r^2 - x^2) / z),
//   g = z^2 / ((z cos bl - x sin bl)^2 + (r sin bl)^2),
// where no two terms of opposite sign meet except where Zin itself passes
// through a resonance or a zero of Xin.
LineImpedance impedance(double r, double x, double z, double length) {
  const double u = std::fmod(length, 0.5);
  const SinCos one = sin_cos_pi(2.0 * u);
  const SinCos two = sin_cos_pi(4.0 * u);
  const WideReal wr = wide_signed(r), wx = wide_signed(x), wz = wide_signed(z);
  const WideReal d1 = wz * one.c - wx * one.s;
  const WideReal d2 = wr * one.s;
  const WideReal g = wz * wz / (d1 * d1 + d2 * d2);
  const WideReal ax = wide_abs(wx);
  const WideReal spread = (wz - ax) * (wz + ax) - wr * wr;
  const WideReal half_s2 = two.s * wide_signed(0.5);
  const WideReal xin = g * (wx * two.c + half_s2 * (spread / wz));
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
  QV_TRY(PyValue den, qv::py_sub(I(1), m));
  PyValue vswr, ml;
  if (qv::value_eq(den, I(0))) {
    // |Gamma| rounds to 1: VSWR = (1 + |Gamma|)^2 / (1 - |Gamma|^2) and the
    // mismatch loss from 1 - |Gamma|^2 of the load itself.
    QV_TRY(PyValue r, qv::py_getitem(pair, I(2)));
    QV_TRY(PyValue x, qv::py_getitem(pair, I(3)));
    QV_TRY(PyValue z, qv::py_getitem(pair, I(1)));
    QV_TRY(PyValue t, load_transmission(r, x, z));
    QV_TRY(PyValue num2, qv::py_mul(num, num));
    QV_TRY(PyValue v, qv::py_truediv(num2, t));
    QV_TRY(PyValue db, power_db(t));
    QV_TRY(PyValue loss, qv::py_unary_neg(db));
    vswr = std::move(v);
    ml = std::move(loss);
  } else {
    QV_TRY(PyValue v, qv::py_truediv(num, den));
    QV_TRY(PyValue loss, mismatch_loss(m));
    vswr = std::move(v);
    ml = std::move(loss);
  }
  QV_TRY(PyValue rl, return_loss(m));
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
  if (transmitted.as_float() < mismatched_line::kNearTotalReflection) {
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
