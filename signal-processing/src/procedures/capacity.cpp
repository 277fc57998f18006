// Channel capacity by the Shannon-Hartley theorem C = B log2(1 + SNR), and
// its inverse, the least SNR for a data rate.
#include <utility>

#include "procedures/basic_common.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {
// The greatest spectral efficiency accepted, in bit/s per Hz.
constexpr int64_t kMaxEfficiency = 200;

// Below this SNR, 1 + snr keeps fewer than 33 of the SNR's bits, so that
// log2(1 + snr) would be off by more than 1e-10 of itself.
constexpr double kSnrLostInSum = 0x1p-20;

// C = B log2(1 + snr) for an SNR that 1 + snr would lose: log1p(snr) / ln 2,
// and for an SNR below the doubles (10^(q), q = snr_db / 10) the same on a
// wide exponent range, where log1p(snr) is snr. The efficiency is log2(1 +
// snr) itself wherever C / B would take it from a C below the doubles.
PyResult<PyValue> low_snr_capacity(const PyValue& b, const PyValue& q, const PyValue& snr) {
  QV_TRY(PyValue ln2, qv::math_call("log", I(2)));
  if (!below_normal(snr.as_float())) {
    QV_TRY(PyValue ln_sum, qv::math_call("log1p", snr));
    QV_TRY(PyValue bits, qv::py_truediv(ln_sum, ln2));
    QV_TRY(PyValue c, qv::py_mul(b, bits));
    if (below_normal(c.as_float()))
      return result_dict(out("C", std::move(c)), out("efficiency", std::move(bits)));
    QV_TRY(PyValue efficiency, qv::py_truediv(c, b));
    return result_dict(out("C", std::move(c)), out("efficiency", std::move(efficiency)));
  }
  QV_TRY(WideReal wide_snr, wide_pow10(q.as_float()));
  QV_TRY(WideReal bits, wide_div(wide_snr, wide_real(ln2.as_float())));
  QV_TRY(WideReal c, wide_mul(bits, wide_real(b.as_float())));
  return result_dict(out("C", F(wide_to_double(c))), out("efficiency", F(wide_to_double(bits))));
}

// The least SNR for an efficiency r = C / B below the normal doubles: 2^r - 1
// is r ln 2 there (to within r^2), taken with r on a wide exponent range;
// Eb/N0 = SNR / r is ln 2 itself.
PyResult<PyValue> tiny_efficiency_min_snr(const PyValue& c, const PyValue& b) {
  QV_TRY(PyValue ln2, qv::math_call("log", I(2)));
  QV_TRY(WideReal r, wide_div(wide_real(c.as_float()), wide_real(b.as_float())));
  QV_TRY(WideReal snr, wide_mul(r, wide_real(ln2.as_float())));
  QV_TRY(double log_snr, wide_log10(snr));
  QV_TRY(PyValue snr_db, qv::py_mul(F(10.0), F(log_snr)));
  QV_TRY(PyValue ebn0_db, power_db(ln2));
  return result_dict(out("snr_db", std::move(snr_db)), out("snr", F(wide_to_double(snr))),
                     out("ebn0_min_db", std::move(ebn0_db)));
}

}  // namespace

PyResult<PyValue> proc_shannon_capacity(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "shannon_capacity"));
  QV_TRY(PyValue b, require_positive(std::move(a[0]), "bandwidth"));
  QV_TRY(PyValue snr_db, require_real(std::move(a[1]), "SNR in dB"));
  QV_TRY(PyValue q, qv::py_truediv(snr_db, I(10)));
  QV_TRY(PyValue snr, qv::py_pow(I(10), q));
  if (snr.as_float() < kSnrLostInSum) return low_snr_capacity(b, q, snr);
  QV_TRY(PyValue one_plus, qv::py_add(I(1), snr));
  QV_TRY(PyValue bits, qv::math_call("log2", one_plus));
  QV_TRY(PyValue c, qv::py_mul(b, bits));
  // A capacity below the normal doubles (a bandwidth of 1e-320 Hz) has lost
  // digits that C / B would not get back.
  if (below_normal(c.as_float())) return result_dict(out("C", std::move(c)), out("efficiency", std::move(bits)));
  QV_TRY(PyValue efficiency, qv::py_truediv(c, b));
  return result_dict(out("C", std::move(c)), out("efficiency", std::move(efficiency)));
}

PyResult<PyValue> proc_shannon_min_snr(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "shannon_min_snr"));
  QV_TRY(PyValue c, require_positive(std::move(a[0]), "data rate"));
  QV_TRY(PyValue b, require_positive(std::move(a[1]), "bandwidth"));
  QV_TRY(PyValue r, qv::py_truediv(c, b));
  QV_TRY(bool too_high, qv::py_lt(I(kMaxEfficiency), r));
  if (too_high) return PyError::value("the spectral efficiency C/B must be at most 200 bit/s/Hz");
  if (below_normal(r.as_float())) return tiny_efficiency_min_snr(c, b);
  // 2^r - 1 through expm1, so that a small r keeps its precision.
  QV_TRY(PyValue ln2, qv::math_call("log", I(2)));
  QV_TRY(PyValue exponent, qv::py_mul(r, ln2));
  QV_TRY(PyValue snr, qv::math_call("expm1", exponent));
  QV_TRY(PyValue snr_db, power_db(snr));
  QV_TRY(PyValue per_bit, qv::py_truediv(snr, r));
  QV_TRY(PyValue ebn0_db, power_db(std::move(per_bit)));
  return result_dict(out("snr_db", std::move(snr_db)), out("snr", std::move(snr)),
                     out("ebn0_min_db", std::move(ebn0_db)));
}

}  // namespace sp
