// The noise figure of cascaded stages by the Friis formula for noise:
// F = F1 + (F2 - 1)/G1 + (F3 - 1)/(G1 G2) + ...
#include <cmath>
#include <utility>
#include <vector>

#include "procedures/basic_common.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/methods.h"
#include "registration/constants.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

// Most stages in a cascade.
constexpr int64_t kMaxStages = 100;

// 10 ** (db / 10): a level in dB as a power ratio.
PyResult<PyValue> ratio_of_db(const PyValue& db) {
  QV_TRY(PyValue q, qv::py_truediv(db, I(10)));
  return qv::py_pow(I(10), q);
}

// ln(10) / 10: 10 ** (db / 10) is exp(db times this).
constexpr double kNeperPerDb = 0.23025850929940456;

// The results where F - 1 is small (F = 1 + x loses the digits of x, and
// all of them once x is below the rounding of 1): F - 1 as the exact sum of
// expm1(nf_i ln(10) / 10) over the gain product of the stages before, and
// nf_db from log1p. Noise figures all below 2^-900 dB, whose products with
// ln(10) / 10 may fall among the subnormals, are lifted by a power of two
// first (expm1 is then the identity to far below the rounding) and the
// sum, level and temperature scaled back.
PyResult<PyValue> small_excess_results(const PyValue& nf, const PyValue& gains, const PyValue& gain_db) {
  const std::vector<PyValue>& figures = nf.seq().items;
  double largest = 0.0;
  for (const PyValue& v : figures) largest = std::fmax(largest, v.as_float());
  const int lift = largest != 0.0 && std::ilogb(largest) < -900 ? -std::ilogb(largest) : 0;
  std::vector<PyValue> terms;
  terms.reserve(figures.size());
  PyValue g = I(1);
  for (size_t i = 0; i < figures.size(); ++i) {
    QV_TRY(PyValue x, qv::py_mul(F(std::ldexp(figures[i].as_float(), lift)), F(kNeperPerDb)));
    if (lift == 0) {
      QV_TRY(PyValue excess, qv::math_call("expm1", x));
      x = std::move(excess);
    }
    QV_TRY(PyValue term, qv::py_truediv(x, g));
    terms.push_back(std::move(term));
    QV_TRY(PyValue gi, qv::py_getitem(gains, I(static_cast<int64_t>(i))));
    QV_TRY(PyValue gi_ratio, ratio_of_db(gi));
    QV_TRY(PyValue next_g, qv::py_mul(g, gi_ratio));
    g = std::move(next_g);
  }
  QV_TRY(PyValue lifted_excess, qv::py_fsum(qv::list_from_vec(std::move(terms))));
  PyValue level;
  if (lift == 0) {
    QV_TRY(PyValue nepers, qv::math_call("log1p", lifted_excess));
    QV_TRY(PyValue db, qv::py_mul(F(kDbPerNeper), nepers));
    level = std::move(db);
  } else {
    QV_TRY(PyValue db, qv::py_mul(F(kDbPerNeper), lifted_excess));
    level = F(std::ldexp(db.as_float(), -lift));
  }
  const PyValue excess_f = F(std::ldexp(lifted_excess.as_float(), -lift));
  QV_TRY(PyValue total_f, qv::py_add(I(1), excess_f));
  QV_TRY(PyValue t0, const_t0());
  QV_TRY(PyValue lifted_te, qv::py_mul(t0, lifted_excess));
  return result_dict(out("nf_db", std::move(level)), out("F", std::move(total_f)),
                     out("Te", F(std::ldexp(lifted_te.as_float(), -lift))), out("gain_db", gain_db));
}

}  // namespace

PyResult<PyValue> proc_noise_figure_cascade(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "noise_figure_cascade"));
  QV_TRY(PyValue nf, require_number_list(std::move(a[0]), "noise figures in dB", 1, kMaxStages));
  QV_TRY(PyValue gains, require_number_list(std::move(a[1]), "gains in dB", 1, kMaxStages));
  QV_TRY(PyValue n_nf, qv::py_len(nf));
  QV_TRY(PyValue n_gain, qv::py_len(gains));
  if (n_nf.as_int() != n_gain.as_int())
    return PyError::value("give one noise figure and one gain per stage");
  {
    QV_TRY(qv::PyIter it, qv::py_iter(nf));
    while (std::optional<PyValue> v = qv::py_iter_next(it)) {
      QV_TRY(bool negative, qv::py_lt(*v, I(0)));
      if (negative) return PyError::value("a noise figure in dB is never negative");
    }
  }
  QV_TRY(PyValue nf0, qv::py_getitem(nf, I(0)));
  QV_TRY(PyValue g0, qv::py_getitem(gains, I(0)));
  QV_TRY(PyValue f1, ratio_of_db(nf0));
  QV_TRY(PyValue g, ratio_of_db(g0));
  PyValue terms = qv::list_from_vec({f1});
  // Stage i contributes (Fi - 1) over the gain product of the stages before.
  QV_TRY(PyValue nf_rest, qv::py_slice(nf, 1, std::nullopt, std::nullopt));
  QV_TRY(PyValue gain_rest, qv::py_slice(gains, 1, std::nullopt, std::nullopt));
  QV_TRY(PyValue stages, qv::py_zip(nf_rest, gain_rest));
  QV_TRY(qv::PyIter it, qv::py_iter(stages));
  while (std::optional<PyValue> stage = qv::py_iter_next(it)) {
    QV_TRY(PyValue n, qv::py_getitem(*stage, I(0)));
    QV_TRY(PyValue gi, qv::py_getitem(*stage, I(1)));
    QV_TRY(PyValue fi, ratio_of_db(n));
    QV_TRY(PyValue excess, qv::py_sub(fi, I(1)));
    QV_TRY(PyValue term, qv::py_truediv(excess, g));
    const PyValue append_args[1] = {std::move(term)};
    QV_CHECK(qv::py_call_method(terms, "append", append_args));
    QV_TRY(PyValue gi_ratio, ratio_of_db(gi));
    QV_TRY(PyValue next_g, qv::py_mul(g, gi_ratio));
    g = std::move(next_g);
  }
  QV_TRY(PyValue total_f, qv::py_fsum(terms));
  QV_TRY(PyValue nf_db, power_db(total_f));
  QV_TRY(PyValue t0, const_t0());
  QV_TRY(PyValue excess_f, qv::py_sub(total_f, I(1)));
  QV_TRY(PyValue te, qv::py_mul(t0, excess_f));
  QV_TRY(PyValue gain_db, qv::py_fsum(gains));
  // F - 1 below 2^-12 keeps at most 41 of its bits here.
  if (excess_f.as_float() < 0x1p-12) return small_excess_results(nf, gains, gain_db);
  return result_dict(out("nf_db", std::move(nf_db)), out("F", std::move(total_f)),
                     out("Te", std::move(te)), out("gain_db", std::move(gain_db)));
}

}  // namespace sp
