// Modulation: the power budget of full-carrier AM, the AM modulation index
// from the envelope, and the spectrum of a sinusoidally modulated FM signal
// through Bessel functions of integer order.
#include <array>
#include <utility>
#include <vector>

#include "procedures/basic_common.h"
#include "procedures/comm_private.h"
#include "procedures/transform_helpers.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/convert.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

// Evaluates the Bessel function at raised precision and hands back an ordinary float, so the
// callers' arithmetic stays in doubles. The argument is computed by the caller beforehand and
// carries only double precision.
PyResult<PyValue> bessel_j(PyValue order, PyValue x) {
  // Thirty digits for the call, restored on every way out of this scope.
  QV_TRY(uint64_t previous, qv::mp_set_precision("workdps", I(30)));
  // Must directly follow the precision change: an early return between the two would leave the
  // thirty digits in force for later work.
  qv::PrecisionGuard restore(previous);
  std::array<PyValue, 2> call_args{std::move(order), std::move(x)};
  QV_TRY(PyValue r, qv::mpmath_call("besselj", call_args));
  return qv::py_float(r);
}

// Splits the power of a tone-modulated carrier. With Pc = 100 and m = 0.5 the total is 112.5, both
// sidebands carry 12.5, one carries 6.25, and the efficiency is 0.25 / 2.25 = 0.111, the same as
// 12.5 / 112.5.
PyResult<PyValue> proc_am_power(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "am_power"));
  QV_TRY(PyValue pc, require_positive(std::move(a[0]), "carrier power"));
  QV_TRY(PyValue m, require_positive(std::move(a[1]), "modulation index"));
  // m = 1 itself is allowed and gives the highest efficiency this procedure can return, 1/3.
  QV_TRY(bool over, qv::py_lt(I(1), m));
  if (over) return PyError::value("the modulation index must be at most 1 (no overmodulation)");
  // Pt = Pc (1 + m^2 / 2).
  QV_TRY(PyValue mm, qv::py_mul(m, m));
  QV_TRY(PyValue half_mm, qv::py_truediv(mm, I(2)));
  QV_TRY(PyValue factor, qv::py_add(I(1), half_mm));
  QV_TRY(PyValue pt, qv::py_mul(pc, factor));
  // Both sidebands Pc m^2 / 2, one sideband Pc m^2 / 4.
  QV_TRY(PyValue pcm, qv::py_mul(pc, m));
  QV_TRY(PyValue pcmm, qv::py_mul(pcm, m));
  QV_TRY(PyValue psb, qv::py_truediv(pcmm, I(2)));
  QV_TRY(PyValue pcm2, qv::py_mul(pc, m));
  QV_TRY(PyValue pcmm2, qv::py_mul(pcm2, m));
  QV_TRY(PyValue pusb, qv::py_truediv(pcmm2, I(4)));
  // Efficiency m^2 / (2 + m^2).
  QV_TRY(PyValue num, qv::py_mul(m, m));
  QV_TRY(PyValue mm2, qv::py_mul(m, m));
  QV_TRY(PyValue den, qv::py_add(I(2), mm2));
  QV_TRY(PyValue eff, qv::py_truediv(num, den));
  return result_dict(out("Pt", std::move(pt)), out("Psb", std::move(psb)),
                     out("Pusb", std::move(pusb)), out("efficiency", std::move(eff)));
}

// Recovers the index and the carrier amplitude from the envelope's extremes Ac (1 + m) and Ac (1 -
// m). Extremes of 3 and 1 give m = 2/4 = 0.5 and Ac = 2.
PyResult<PyValue> proc_am_modulation_index(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "am_modulation_index"));
  QV_TRY(PyValue vmax, require_positive(std::move(a[0]), "maximum envelope"));
  QV_TRY(PyValue vmin, require_nonnegative(std::move(a[1]), "minimum envelope"));
  // With a minimum of at least 0 and a strictly larger maximum, the sum below is positive and m
  // cannot exceed 1; a minimum of 0 gives m = 1.
  QV_TRY(bool crossed, qv::py_le(vmax, vmin));
  if (crossed) return PyError::value("the maximum of the envelope must exceed its minimum");
  QV_TRY(PyValue diff, qv::py_sub(vmax, vmin));
  QV_TRY(PyValue sum, qv::py_add(vmax, vmin));
  QV_TRY(PyValue m, qv::py_truediv(diff, sum));
  QV_TRY(PyValue sum2, qv::py_add(vmax, vmin));
  QV_TRY(PyValue ac, qv::py_truediv(sum2, I(2)));
  return result_dict(out("m", std::move(m)), out("Ac", std::move(ac)));
}

// Reports one chosen sideband and the share of power inside Carson's bandwidth; the sideband
// number does not affect that share. For df = 5000 and fm = 1000, beta is 5, the bandwidth 12000,
// and K = 6 pairs are summed.
PyResult<PyValue> proc_fm_spectrum(ProcArgs args) {
  QV_TRY(auto a, take_args<3>(args, "fm_spectrum"));
  QV_TRY(PyValue df, require_positive(std::move(a[0]), "peak frequency deviation"));
  QV_TRY(PyValue fm, require_positive(std::move(a[1]), "modulating frequency"));
  QV_TRY(PyValue n, require_whole(std::move(a[2]), "sideband number", 0, 100));
  QV_TRY(PyValue beta, qv::py_truediv(df, fm));
  // Also bounds the work below: at beta = 100 K is 101, so the loop makes at most 101 Bessel
  // calls.
  QV_TRY(bool too_wide, qv::py_lt(I(100), beta));
  if (too_wide) return PyError::value("the modulation index df/fm must be at most 100");
  QV_TRY(PyValue jn, bessel_j(n, beta));
  // Sidebands within Carson's bandwidth: K = floor(beta + 1 + 1e-9), the
  // small lift keeping a beta a hair below a whole number from losing one.
  QV_TRY(PyValue b1, qv::py_add(beta, I(1)));
  // For a beta of 2.9999999999 the sum is 3.9999999999, which would floor to 3; the lift takes it
  // past 4.
  QV_TRY(PyValue b1e, qv::py_add(b1, F(1e-9)));
  QV_TRY(PyValue fl, qv::math_call("floor", b1e));
  QV_TRY(PyValue k_val, qv::py_int(fl));
  QV_TRY(PyValue j0, bessel_j(I(0), beta));
  QV_TRY(PyValue c2, qv::py_pow(j0, I(2)));
  // The loop's end is exclusive, hence K + 1. As beta is positive, K is at least 1 and the loop
  // runs at least once.
  QV_TRY(PyValue k_end_val, qv::py_add(k_val, I(1)));
  QV_TRY(int64_t k_begin, qv::value_to_i64(I(1)));
  QV_TRY(int64_t k_end, qv::value_to_i64(k_end_val));
  std::vector<PyValue> squares;
  for (int64_t k = k_begin; k < k_end; ++k) {
    QV_TRY(PyValue jk, bessel_j(I(k), beta));
    QV_TRY(PyValue jk2, qv::py_pow(jk, I(2)));
    push_value(squares, std::move(jk2));
  }
  QV_TRY(PyValue s, qv::py_fsum(qv::list_from_vec(std::move(squares))));
  QV_TRY(PyValue two_s, qv::py_mul(I(2), s));
  // Orders k and -k have equal squares, so each is summed once and doubled, while the carrier
  // counts once. The squares over all orders add up to 1, which makes this a fraction of the total
  // power.
  QV_TRY(PyValue power_in_carson, qv::py_add(c2, two_s));
  QV_TRY(PyValue dsum, qv::py_add(df, fm));
  QV_TRY(PyValue carson, qv::py_mul(I(2), dsum));
  // Keeps its sign, as Jn does: at beta = 3 the carrier is about -0.26, a phase reversal.
  QV_TRY(PyValue carrier, bessel_j(I(0), beta));
  // The carrier is a single line; every other order has a pair of sidebands.
  PyValue pair_factor = qv::value_eq(n, I(0)) ? I(1) : I(2);
  QV_TRY(PyValue jn2, qv::py_mul(jn, jn));
  QV_TRY(PyValue pair_power, qv::py_mul(jn2, pair_factor));
  return result_dict(out("carson_bandwidth", std::move(carson)), out("beta", std::move(beta)),
                     out("carrier", std::move(carrier)), out("Jn", std::move(jn)),
                     out("pair_power", std::move(pair_power)),
                     out("power_in_carson", std::move(power_in_carson)));
}

}  // namespace sp
