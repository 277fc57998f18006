// Radar: the echo power from the radar range equation, the greatest
// detection range and the Doppler shift of a moving target.
#include <cmath>
#include <utility>

#include "procedures/basic_common.h"
#include "procedures/wide_real.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

// The inputs the two range-equation bodies share, validated.
struct RadarInputs {
  PyValue pt, g_db, f, sigma;
};

PyResult<RadarInputs> check_radar_inputs(PyValue pt_in, PyValue g_db_in, PyValue f_in, PyValue sigma_in) {
  QV_TRY(PyValue pt, require_positive(std::move(pt_in), "peak transmit power"));
  QV_TRY(PyValue f, require_positive(std::move(f_in), "frequency"));
  QV_TRY(PyValue sigma, require_positive(std::move(sigma_in), "radar cross-section"));
  QV_TRY(PyValue g_db, require_real(std::move(g_db_in), "antenna gain in dBi"));
  return RadarInputs{std::move(pt), std::move(g_db), std::move(f), std::move(sigma)};
}

// The numerator Pt G^2 lambda^2 sigma / (4 pi)^3, left to right.
PyResult<PyValue> radar_numerator(const RadarInputs& in) {
  QV_TRY(PyValue q, qv::py_truediv(in.g_db, I(10)));
  QV_TRY(PyValue g, qv::py_pow(I(10), q));
  QV_TRY(PyValue c, const_speed_of_light());
  QV_TRY(PyValue lambda, qv::py_truediv(c, in.f));
  QV_TRY(PyValue k1, qv::py_mul(in.pt, g));
  QV_TRY(PyValue k2, qv::py_mul(k1, g));
  QV_TRY(PyValue k3, qv::py_mul(k2, lambda));
  QV_TRY(PyValue k4, qv::py_mul(k3, lambda));
  QV_TRY(PyValue k5, qv::py_mul(k4, in.sigma));
  QV_TRY(PyValue four_pi, qv::py_mul(I(4), F(kPi)));
  QV_TRY(PyValue cube, qv::py_pow(four_pi, I(3)));
  return qv::py_truediv(k5, cube);
}

// The same numerator on a wide exponent range, for inputs whose products
// fall below the doubles (a wavelength of 3e-300 m squared).
PyResult<WideReal> wide_radar_numerator(const RadarInputs& in) {
  QV_TRY(PyValue q, qv::py_truediv(in.g_db, I(10)));
  QV_TRY(PyValue g_value, qv::py_pow(I(10), q));
  WideReal g = wide_real(g_value.as_float());
  if (!std::isnormal(g_value.as_float())) {
    QV_TRY(WideReal g_wide, wide_pow10(q.as_float()));
    g = g_wide;
  }
  QV_TRY(PyValue c, const_speed_of_light());
  QV_TRY(WideReal lambda, wide_div(wide_real(c.as_float()), wide_real(in.f.as_float())));
  QV_TRY(WideReal k1, wide_mul(wide_real(in.pt.as_float()), g));
  QV_TRY(WideReal k2, wide_mul(k1, g));
  QV_TRY(WideReal k3, wide_mul(k2, lambda));
  QV_TRY(WideReal k4, wide_mul(k3, lambda));
  QV_TRY(WideReal k5, wide_mul(k4, wide_real(in.sigma.as_float())));
  QV_TRY(PyValue four_pi, qv::py_mul(I(4), F(kPi)));
  QV_TRY(PyValue cube, qv::py_pow(four_pi, I(3)));
  return wide_div(k5, wide_real(cube.as_float()));
}

}  // namespace

PyResult<PyValue> proc_radar_received_power(ProcArgs args) {
  QV_TRY(auto a, take_args<5>(args, "radar_received_power"));
  QV_TRY(PyValue r, require_positive(std::move(a[4]), "range"));
  QV_TRY(RadarInputs in, check_radar_inputs(std::move(a[0]), std::move(a[1]), std::move(a[2]),
                                            std::move(a[3])));
  QV_TRY(PyValue k, radar_numerator(in));
  QV_TRY(PyValue r4, qv::py_pow(r, I(4)));
  // R^4 may have vanished below the doubles (R under 1.5e-81 m): no division.
  bool lost = below_normal(k.as_float()) || below_normal(r4.as_float());
  PyValue pr;
  if (!lost) {
    QV_TRY(PyValue quotient, qv::py_truediv(k, r4));
    lost = below_normal(quotient.as_float());
    pr = std::move(quotient);
  }
  if (lost) {
    // The echo from the numerator and R^4 on a wide exponent range: its
    // decibels from that value, the watts rounded once (to zero for an echo
    // below the doubles, whose level in dBm is still an ordinary number).
    QV_TRY(WideReal k_wide, wide_radar_numerator(in));
    const WideReal r_wide = wide_real(r.as_float());
    QV_TRY(WideReal r2, wide_mul(r_wide, r_wide));
    QV_TRY(WideReal r4_wide, wide_mul(r2, r2));
    QV_TRY(WideReal pr_wide, wide_div(k_wide, r4_wide));
    const double watts = wide_to_double(pr_wide);
    if (std::isfinite(watts)) {
      QV_TRY(WideReal mw, wide_div(pr_wide, wide_real(0.001)));
      QV_TRY(double log_mw, wide_log10(mw));
      QV_TRY(PyValue dbm, qv::py_mul(F(10.0), F(log_mw)));
      return result_dict(out("Pr", F(watts)), out("Pr_dbm", std::move(dbm)));
    }
    pr = F(watts);
  }
  QV_TRY(PyValue mw, qv::py_truediv(pr, F(0.001)));
  QV_TRY(PyValue pr_dbm, power_db(std::move(mw)));
  return result_dict(out("Pr", std::move(pr)), out("Pr_dbm", std::move(pr_dbm)));
}

PyResult<PyValue> proc_radar_max_range(ProcArgs args) {
  QV_TRY(auto a, take_args<5>(args, "radar_max_range"));
  QV_TRY(PyValue pmin, require_positive(std::move(a[4]), "minimum detectable signal"));
  QV_TRY(RadarInputs in, check_radar_inputs(std::move(a[0]), std::move(a[1]), std::move(a[2]),
                                            std::move(a[3])));
  QV_TRY(PyValue k, radar_numerator(in));
  QV_TRY(PyValue q, qv::py_truediv(k, pmin));
  if (below_normal(k.as_float()) || below_normal(q.as_float())) {
    // (K / Pmin)^(1/4) on a wide exponent range, rounded once.
    QV_TRY(WideReal k_wide, wide_radar_numerator(in));
    QV_TRY(WideReal q_wide, wide_div(k_wide, wide_real(pmin.as_float())));
    QV_TRY(WideReal root, wide_root(q_wide, 4));
    return result_dict(out("Rmax", F(wide_to_double(root))));
  }
  QV_TRY(PyValue rmax, qv::py_pow(q, F(0.25)));
  return result_dict(out("Rmax", std::move(rmax)));
}

PyResult<PyValue> proc_radar_doppler(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "radar_doppler"));
  QV_TRY(PyValue v, require_real(std::move(a[0]), "radial velocity"));
  QV_TRY(PyValue f, require_positive(std::move(a[1]), "frequency"));
  QV_TRY(PyValue c, const_speed_of_light());
  QV_TRY(PyValue limit, qv::py_truediv(c, I(10)));
  QV_TRY(PyValue speed, qv::py_abs(v));
  QV_TRY(bool too_fast, qv::py_le(limit, speed));
  if (too_fast) return PyError::value("the radial velocity must be far below the speed of light");
  // The exact two-way shift of a moving reflector, 2 v f / (c - v).
  QV_TRY(PyValue two_v, qv::py_mul(I(2), v));
  QV_TRY(PyValue num, qv::py_mul(two_v, f));
  QV_TRY(PyValue gap, qv::py_sub(c, v));
  QV_TRY(PyValue fd, qv::py_truediv(num, gap));
  QV_TRY(PyValue wavelength, qv::py_truediv(c, f));
  return result_dict(out("fd", std::move(fd)), out("wavelength", std::move(wavelength)));
}

}  // namespace sp
