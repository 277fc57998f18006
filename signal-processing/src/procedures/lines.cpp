// Line matching and coaxial lines: the quarter-wave transformer and the
// characteristic impedance of a coaxial line.
#include <cmath>
#include <limits>
#include <utility>

#include "procedures/basic_common.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

// A product of two positive doubles that is a normal double, rounded once.
bool product_in_range(const PyValue& product) {
  const double p = product.as_float();
  return std::isfinite(p) && p >= std::numeric_limits<double>::min();
}

}  // namespace

PyResult<PyValue> proc_quarter_wave_transformer(ProcArgs args) {
  QV_TRY(auto a, take_args<4>(args, "quarter_wave_transformer"));
  QV_TRY(PyValue r, require_positive(std::move(a[0]), "load resistance"));
  QV_TRY(PyValue z, require_positive(std::move(a[1]), "line impedance to match"));
  QV_TRY(PyValue v, require_positive(std::move(a[3]), "velocity factor"));
  QV_TRY(bool too_fast, qv::py_lt(I(1), v));
  if (too_fast) return PyError::value("the velocity factor must be at most 1");
  // Zt^2 / RL = Z0: the section's impedance is the geometric mean.
  QV_TRY(PyValue rz, qv::py_mul(r, z));
  PyValue zt;
  if (product_in_range(rz)) {
    QV_TRY(PyValue root, qv::math_call("sqrt", rz));
    zt = std::move(root);
  } else {
    // RL Z0 overflows or falls below the normal doubles although its root
    // is a double: the product of the two roots instead.
    QV_TRY(PyValue root_r, qv::math_call("sqrt", r));
    QV_TRY(PyValue root_z, qv::math_call("sqrt", z));
    QV_TRY(PyValue root, qv::py_mul(root_r, root_z));
    zt = std::move(root);
  }
  PyValue result = result_dict(out("Zt", std::move(zt)));
  // The length, a quarter of the guided wavelength, only for a given f.
  if (!qv::py_is(a[2], PyValue::none())) {
    QV_TRY(PyValue c, const_speed_of_light());
    QV_TRY(PyValue vc, qv::py_mul(v, c));
    QV_TRY(PyValue f, require_positive(std::move(a[2]), "frequency"));
    QV_TRY(PyValue four_f, qv::py_mul(I(4), f));
    PyValue length;
    if (std::isfinite(four_f.as_float()) && product_in_range(vc)) {
      QV_TRY(PyValue q, qv::py_truediv(vc, four_f));
      length = std::move(q);
    } else {
      // 4 f overflows (f above about 4.5e307 Hz) or v c falls below the
      // normal doubles (v below about 7e-317): the quotient on a wide
      // exponent range, rounded once.
      QV_TRY(WideReal wide_vc, wide_mul(wide_real(v.as_float()), wide_real(c.as_float())));
      QV_TRY(WideReal wide_four_f, wide_mul(wide_real(4.0), wide_real(f.as_float())));
      QV_TRY(WideReal q, wide_div(wide_vc, wide_four_f));
      length = F(wide_to_double(q));
    }
    QV_CHECK(qv::py_setitem(result, qv::value_from_str("length"), std::move(length)));
  }
  return result;
}

PyResult<PyValue> proc_coax_impedance(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "coax_impedance"));
  QV_TRY(PyValue outer, require_positive(std::move(a[0]), "outer conductor diameter"));
  QV_TRY(PyValue inner, require_positive(std::move(a[1]), "inner conductor diameter"));
  QV_TRY(PyValue e, require_positive(std::move(a[2]), "relative permittivity"));
  QV_TRY(bool crossed, qv::py_le(outer, inner));
  if (crossed) return PyError::value("the inner diameter must be smaller than the outer diameter");
  QV_TRY(bool below_vacuum, qv::py_lt(e, I(1)));
  if (below_vacuum) return PyError::value("the relative permittivity is at least 1");
  // The wave impedance of free space, sqrt(mu0 / eps0).
  QV_TRY(PyValue mu0, const_mu0());
  QV_TRY(PyValue eps0, const_eps0());
  QV_TRY(PyValue ratio, qv::py_truediv(mu0, eps0));
  QV_TRY(PyValue eta, qv::math_call("sqrt", ratio));
  // Z0 = (eta / (2 pi sqrt(er))) ln(D/d).
  QV_TRY(PyValue two_pi, qv::py_mul(I(2), F(kPi)));
  QV_TRY(PyValue root_e, qv::math_call("sqrt", e));
  QV_TRY(PyValue denom, qv::py_mul(two_pi, root_e));
  QV_TRY(PyValue scale, qv::py_truediv(eta, denom));
  QV_TRY(PyValue d_ratio, qv::py_truediv(outer, inner));
  QV_TRY(PyValue ln_ratio, qv::math_call("log", d_ratio));
  QV_TRY(PyValue z0, qv::py_mul(scale, ln_ratio));
  QV_TRY(PyValue root_e2, qv::math_call("sqrt", e));
  QV_TRY(PyValue vf, qv::py_truediv(I(1), root_e2));
  return result_dict(out("Z0", std::move(z0)), out("vf", std::move(vf)));
}

}  // namespace sp
