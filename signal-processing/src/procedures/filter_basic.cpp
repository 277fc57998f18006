// The moving average and the DC gain of a digital filter.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "procedures/exact_sum.h"
#include "procedures/filter_private.h"
#include "procedures/plain_vectors.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/constants.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

PyResult<PyValue> proc_moving_average(ProcArgs args) {
  QV_TRY(auto in, take_args<2>(args, "moving_average"));
  QV_TRY(PyValue x, require_number_list(std::move(in[0]), "signal x", 1, 100000));
  QV_TRY(PyValue m, require_whole(std::move(in[1]), "window length M", 1, 100000));
  QV_TRY(int64_t count, qv::value_to_i64(m));
  if (plain::enabled() && m.is(qv::PyKind::Int)) {
    if (std::optional<std::vector<double>> samples = plain::floats_of(x)) {
      // Per output: a subtraction and a comparison per window position,
      // then the division; charged output by output, so that a raised
      // cancellation flag is seen during a long run.
      const uint64_t per_output = 2 * static_cast<uint64_t>(count) + 1;
      const double md = static_cast<double>(count);
      std::vector<double> y(samples->size());
      for (size_t n = 0; n < samples->size(); ++n) {
        QV_CHECK(plain::charge(per_output));
        const size_t first = n + 1 > static_cast<size_t>(count) ? n + 1 - static_cast<size_t>(count) : 0;
        y[n] = plain::exact_sum(std::span<const double>(samples->data() + first, n + 1 - first)) / md;
      }
      return qv::dict_from_pairs({out("y", plain::float_list(y))});
    }
  }
  const std::vector<PyValue>& xs = items(x);
  const int64_t nx = static_cast<int64_t>(xs.size());
  std::vector<PyValue> y;
  y.reserve(xs.size());
  std::vector<PyValue> window;
  // Each output is the exact sum of its own window, never a running sum;
  // positions before x[0] count as zero samples.
  for (int64_t n = 0; n < nx; ++n) {
    const PyValue nv = I(n);
    window.clear();
    for (int64_t j = 0; j < count; ++j) {
      QV_TRY(PyValue idx, qv::py_sub(nv, I(j)));
      QV_TRY(bool inside, qv::py_le(I(0), idx));
      if (inside) push_value(window, xs[static_cast<size_t>(n - j)]);
    }
    QV_TRY(PyValue sum, qv::py_fsum(qv::list_from_vec(window)));
    QV_TRY(PyValue yn, qv::py_truediv(sum, m));
    push_value(y, std::move(yn));
  }
  return qv::dict_from_pairs({out("y", qv::list_from_vec(std::move(y)))});
}

PyResult<PyValue> proc_dc_gain(ProcArgs args) {
  QV_TRY(auto in, take_args<2>(args, "dc_gain"));
  QV_TRY(PyValue b, require_number_list(std::move(in[0]), "b", 1, 10000));
  PyValue a;
  if (in[1].is(qv::PyKind::None)) {
    a = qv::list_from_vec({F(1.0)});
  } else {
    QV_TRY(PyValue checked, require_number_list(std::move(in[1]), "a", 1, 10000));
    a = std::move(checked);
  }
  QV_TRY(PyValue den, qv::py_fsum(a));
  if (is_zero(den))
    return PyError::value(
        "the sum of the denominator coefficients is 0 (a pole at z = 1): the DC gain is infinite");
  QV_TRY(PyValue num, qv::py_fsum(b));
  QV_TRY(PyValue gain, qv::py_truediv(num, den));
  PyValue gain_db;
  if (below_normal(gain) && !is_zero(num)) {
    // A quotient among the subnormals (or below them) has lost its digits:
    // the level is the difference of the levels of the sums.
    QV_TRY(PyValue num_magnitude, qv::py_abs(num));
    QV_TRY(PyValue num_db, amplitude_db(std::move(num_magnitude)));
    QV_TRY(PyValue den_magnitude, qv::py_abs(den));
    QV_TRY(PyValue den_db, amplitude_db(std::move(den_magnitude)));
    QV_TRY(PyValue db, qv::py_sub(num_db, den_db));
    gain_db = std::move(db);
  } else if (!is_zero(gain)) {
    QV_TRY(PyValue magnitude, qv::py_abs(gain));
    QV_TRY(PyValue db, amplitude_db(std::move(magnitude)));
    gain_db = std::move(db);
  } else {
    QV_TRY(PyValue inf, const_inf());
    QV_TRY(PyValue neg_inf, qv::py_unary_neg(inf));
    gain_db = std::move(neg_inf);
  }
  return qv::dict_from_pairs({out("gain", std::move(gain)), out("gain_db", std::move(gain_db))});
}

}  // namespace sp
