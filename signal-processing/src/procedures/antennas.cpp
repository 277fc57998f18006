// Free-space links and antennas: path loss, the Friis link budget and the
// gain of a parabolic dish.
#include <utility>

#include "procedures/basic_common.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

constexpr const char* kFarField = "the distance must be at least one wavelength (far field)";

// The free-space path loss as a power ratio, (4 pi d f / c)^2, strictly left
// to right. The callers have validated d and f.
PyResult<PyValue> fspl_ratio(PyValue d, PyValue f) {
  QV_TRY(PyValue c, const_speed_of_light());
  QV_TRY(PyValue four_pi, qv::py_mul(I(4), F(kPi)));
  QV_TRY(PyValue b, qv::py_mul(four_pi, d));
  QV_TRY(PyValue bf, qv::py_mul(b, f));
  QV_TRY(PyValue q, qv::py_truediv(bf, c));
  return qv::py_pow(q, I(2));
}

// c / f, the wavelength.
PyResult<PyValue> wavelength_of(const PyValue& f) {
  QV_TRY(PyValue c, const_speed_of_light());
  return qv::py_truediv(c, f);
}

}  // namespace

PyResult<PyValue> proc_free_space_path_loss(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "free_space_path_loss"));
  QV_TRY(PyValue d, require_positive(std::move(a[0]), "distance"));
  QV_TRY(PyValue f, require_positive(std::move(a[1]), "frequency"));
  QV_TRY(PyValue lambda, wavelength_of(f));
  QV_TRY(bool near, qv::py_lt(d, lambda));
  if (near) return PyError::value(kFarField);
  QV_TRY(PyValue loss, fspl_ratio(d, f));
  QV_TRY(PyValue loss_db, power_db(loss));
  QV_TRY(PyValue wavelength, wavelength_of(f));
  return result_dict(out("loss_db", std::move(loss_db)), out("loss", std::move(loss)),
                     out("wavelength", std::move(wavelength)));
}

PyResult<PyValue> proc_friis_received_power(ProcArgs args) {
  QV_TRY(auto a, take_args<5>(args, "friis_received_power"));
  QV_TRY(PyValue pt, require_positive(std::move(a[0]), "transmit power"));
  QV_TRY(PyValue f, require_positive(std::move(a[3]), "frequency"));
  QV_TRY(PyValue d, require_positive(std::move(a[4]), "distance"));
  QV_TRY(PyValue gt, require_real(std::move(a[1]), "transmit antenna gain"));
  QV_TRY(PyValue gr, require_real(std::move(a[2]), "receive antenna gain"));
  QV_TRY(PyValue lambda, wavelength_of(f));
  QV_TRY(bool near, qv::py_lt(d, lambda));
  if (near) return PyError::value(kFarField);
  // The budget in dBm: transmit level, plus both gains, minus the path loss.
  QV_TRY(PyValue mw, qv::py_truediv(pt, F(0.001)));
  QV_TRY(PyValue p0, power_db(std::move(mw)));
  QV_TRY(PyValue p1, qv::py_add(p0, gt));
  QV_TRY(PyValue p2, qv::py_add(p1, gr));
  QV_TRY(PyValue loss, fspl_ratio(d, f));
  QV_TRY(PyValue loss_db, power_db(std::move(loss)));
  QV_TRY(PyValue pr_dbm, qv::py_sub(p2, loss_db));
  // The watt figure follows from the dBm figure.
  QV_TRY(PyValue q, qv::py_truediv(pr_dbm, I(10)));
  QV_TRY(PyValue ratio, qv::py_pow(I(10), q));
  QV_TRY(PyValue pr, qv::py_mul(F(0.001), ratio));
  return result_dict(out("Pr_dbm", std::move(pr_dbm)), out("Pr", std::move(pr)));
}

PyResult<PyValue> proc_dish_antenna_gain(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "dish_antenna_gain"));
  QV_TRY(PyValue dia, require_positive(std::move(a[0]), "dish diameter"));
  QV_TRY(PyValue f, require_positive(std::move(a[1]), "frequency"));
  QV_TRY(PyValue eta, require_positive(std::move(a[2]), "aperture efficiency"));
  QV_TRY(bool over_one, qv::py_lt(I(1), eta));
  if (over_one) return PyError::value("the aperture efficiency must be at most 1 (100 %)");
  QV_TRY(PyValue lambda, wavelength_of(f));
  QV_TRY(bool small, qv::py_lt(dia, lambda));
  if (small) return PyError::value("the aperture must be at least one wavelength across");
  // G = eta (pi D / lambda)^2.
  QV_TRY(PyValue pi_d, qv::py_mul(F(kPi), dia));
  QV_TRY(PyValue q, qv::py_truediv(pi_d, lambda));
  QV_TRY(PyValue sq, qv::py_pow(q, I(2)));
  QV_TRY(PyValue g, qv::py_mul(eta, sq));
  PyValue g_dbi;
  if (below_normal(g)) {
    // A gain among the subnormals has lost digits: its level is the sum of
    // the levels of its factors.
    QV_TRY(PyValue eta_db, power_db(eta));
    QV_TRY(PyValue sq_db, power_db(sq));
    QV_TRY(PyValue sum_db, qv::py_add(eta_db, sq_db));
    g_dbi = std::move(sum_db);
  } else {
    QV_TRY(PyValue g_db, power_db(g));
    g_dbi = std::move(g_db);
  }
  // Ae = eta pi D^2 / 4, left to right.
  QV_TRY(PyValue ae0, qv::py_mul(eta, F(kPi)));
  QV_TRY(PyValue ae1, qv::py_mul(ae0, dia));
  QV_TRY(PyValue ae2, qv::py_mul(ae1, dia));
  QV_TRY(PyValue ae, qv::py_truediv(ae2, I(4)));
  return result_dict(out("G_dbi", std::move(g_dbi)), out("G", std::move(g)),
                     out("Ae", std::move(ae)));
}

}  // namespace sp
