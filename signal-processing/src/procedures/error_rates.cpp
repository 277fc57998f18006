// Digital communication error rates over an AWGN channel from Eb/N0 in dB:
// BPSK and coherent BFSK, QPSK, DPSK and noncoherent BFSK, square M-QAM in
// closed form, and M-PSK by Craig's integral at 30 digits.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "procedures/basic_common.h"
#include "procedures/comm_private.h"
#include "procedures/craig_fast.h"
#include "qv_engine/bigfloat/bigfloat.h"
#include "qv_engine/modules/format/format.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/text.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

namespace {

PyValue str_list(std::initializer_list<std::string_view> texts) {
  std::vector<PyValue> items;
  items.reserve(texts.size());
  for (std::string_view t : texts) items.push_back(qv::value_from_str(t));
  return qv::list_from_vec(std::move(items));
}

PyResult<PyValue> init_mpsk_orders() { return str_list({"2", "4", "8", "16", "32", "64"}); }
PyResult<PyValue> init_mqam_orders() { return str_list({"4", "16", "64", "256", "1024"}); }

// The linear Eb/N0, 10 ** (e / 10), of the validated Eb/N0 in dB.
PyResult<PyValue> ebn0_linear(PyValue ebn0_db) {
  QV_TRY(PyValue e, require_real(std::move(ebn0_db), "Eb/N0 in dB"));
  QV_TRY(PyValue tenth, qv::py_truediv(e, I(10)));
  return qv::py_pow(I(10), tenth);
}

// 0.5 erfc(x).
PyResult<PyValue> half_erfc(const PyValue& x) {
  QV_TRY(PyValue c, qv::math_call("erfc", x));
  return qv::py_mul(F(0.5), c);
}

// One-argument call of the arbitrary-precision module.
PyResult<PyValue> mp_call1(std::string_view name, PyValue x) {
  std::array<PyValue, 1> call_args{std::move(x)};
  return qv::mpmath_call(name, call_args);
}

// The integrand exp(-(es_n0 s2) / sin(t)^2) with its two captured numbers.
//
// Its values are computed with big floats at the working precision, and
// the quadrature reads each as the nearest double. Once the first value has
// given the product b = -(es_n0 s2) at the precision of the integral, a
// value at a Float t comes from the double-double evaluation whenever that
// gives the same double, which is nearly always and some twenty times
// sooner; the figures of an answer re-solve it a hundred times.
class CraigIntegrand final : public qv::PyCallable {
 public:
  CraigIntegrand(PyValue es_n0, PyValue s2) : es_n0_(std::move(es_n0)), s2_(std::move(s2)) {}

  PyResult<PyValue> call(std::span<const PyValue> args) override {
    PyValue t = args.empty() ? PyValue::none() : args[0];
    if (fast_ && t.is(qv::PyKind::Float) && qv::mp_precision() == fast_precision_) {
      if (const std::optional<double> v = fast_->value(t.as_float())) {
        // The work steps of the big-float evaluation (its product and its
        // quotient), so that a solve costs the same work either way.
        QV_CHECK(qv::work_steps(kBigFloatSteps));
        return PyValue::from_float(*v);
      }
    }
    QV_TRY(PyValue a, qv::py_unary_neg(es_n0_));
    QV_TRY(PyValue b, qv::py_mul(a, s2_));
    if (!fast_tried_) {
      fast_tried_ = true;
      fast_precision_ = qv::mp_precision();
      if (b.is(qv::PyKind::Mpf)) fast_ = CraigFastIntegrand::make(b.mpf());
    }
    QV_TRY(PyValue st, mp_call1("sin", std::move(t)));
    QV_TRY(PyValue d, qv::py_pow(st, I(2)));
    QV_TRY(PyValue q, qv::py_truediv(b, d));
    return mp_call1("exp", std::move(q));
  }

 private:
  static constexpr uint64_t kBigFloatSteps = 2;
  PyValue es_n0_;
  PyValue s2_;
  bool fast_tried_ = false;
  uint64_t fast_precision_ = 0;
  std::optional<CraigFastIntegrand> fast_;
};

// Steps of the M-PSK body that run at the raised precision: the integral
// of Craig's form over [0, (M - 1) pi / M], divided by pi.
PyResult<PyValue> craig_integral(const PyValue& m, const PyValue& es_n0) {
  QV_TRY(PyValue pm, qv::py_truediv(qv::mp_pi(), m));
  QV_TRY(PyValue sn, mp_call1("sin", std::move(pm)));
  QV_TRY(PyValue s2, qv::py_pow(sn, I(2)));
  PyValue f = craig_integrand(qv::value_clone(es_n0), qv::value_clone(s2));
  QV_TRY(PyValue half_pi, qv::py_truediv(qv::mp_pi(), I(2)));
  QV_TRY(PyValue m1, qv::py_sub(m, I(1)));
  QV_TRY(PyValue m1pi, qv::py_mul(m1, qv::mp_pi()));
  QV_TRY(PyValue upper, qv::py_truediv(m1pi, m));
  PyValue points = qv::list_from_vec({I(0), std::move(half_pi), std::move(upper)});
  PyResult<PyValue> integral = [&]() -> PyResult<PyValue> {
    std::array<PyValue, 2> quad_args{std::move(f), std::move(points)};
    return qv::mpmath_call("quad", quad_args);
  }();
  if (!integral.ok()) return std::move(integral).take_error();
  return qv::py_truediv(integral.value(), qv::mp_pi());
}

}  // namespace

PyResult<PyValue> const_mpsk_orders() {
  thread_local const PyResult<PyValue> cell = init_mpsk_orders();
  return cell;
}

PyResult<PyValue> const_mqam_orders() {
  thread_local const PyResult<PyValue> cell = init_mqam_orders();
  return cell;
}

PyValue craig_integrand(PyValue es_n0, PyValue s2) {
  return qv::function_value(std::make_unique<CraigIntegrand>(std::move(es_n0), std::move(s2)));
}

PyResult<PyValue> q_function(PyValue x) {
  QV_TRY(PyValue r, qv::math_call("sqrt", F(2.0)));
  QV_TRY(PyValue y, qv::py_truediv(x, r));
  return half_erfc(y);
}

PyResult<PyValue> proc_bpsk_ber(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "bpsk_ber"));
  QV_TRY(PyValue g, ebn0_linear(std::move(a[0])));
  QV_TRY(PyValue rg, qv::math_call("sqrt", g));
  QV_TRY(PyValue ber, half_erfc(rg));
  QV_TRY(PyValue g2, qv::py_truediv(g, I(2)));
  QV_TRY(PyValue rg2, qv::math_call("sqrt", g2));
  QV_TRY(PyValue ber_bfsk, half_erfc(rg2));
  return result_dict(out("ber", std::move(ber)), out("ber_bfsk", std::move(ber_bfsk)));
}

PyResult<PyValue> proc_qpsk_error_rates(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "qpsk_error_rates"));
  QV_TRY(PyValue g, ebn0_linear(std::move(a[0])));
  QV_TRY(PyValue g2, qv::py_mul(I(2), g));
  QV_TRY(PyValue rg2, qv::math_call("sqrt", g2));
  QV_TRY(PyValue q, q_function(std::move(rg2)));
  // A symbol fails when either quadrature branch fails: q (2 - q).
  QV_TRY(PyValue two_minus, qv::py_sub(I(2), q));
  QV_TRY(PyValue ser, qv::py_mul(q, two_minus));
  return result_dict(out("ber", std::move(q)), out("ser", std::move(ser)));
}

PyResult<PyValue> proc_noncoherent_ber(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "noncoherent_ber"));
  QV_TRY(PyValue g, ebn0_linear(std::move(a[0])));
  QV_TRY(PyValue ng, qv::py_unary_neg(g));
  QV_TRY(PyValue e1, qv::math_call("exp", ng));
  QV_TRY(PyValue dpsk, qv::py_mul(F(0.5), e1));
  QV_TRY(PyValue ng2, qv::py_unary_neg(g));
  QV_TRY(PyValue half_ng, qv::py_truediv(ng2, I(2)));
  QV_TRY(PyValue e2, qv::math_call("exp", half_ng));
  QV_TRY(PyValue ncfsk, qv::py_mul(F(0.5), e2));
  return result_dict(out("ber_dpsk", std::move(dpsk)), out("ber_ncfsk", std::move(ncfsk)));
}

PyResult<PyValue> proc_mpsk_symbol_error(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "mpsk_symbol_error"));
  // M is compared by its text, so the Int 8 passes and the Float 8.0 does not.
  PyValue text = qv::value_from_string(qv::str_value(a[0]));
  QV_TRY(PyValue orders, const_mpsk_orders());
  QV_TRY(bool allowed, qv::py_contains(orders, text));
  if (!allowed) return PyError::value("M must be 2, 4, 8, 16, 32 or 64");
  QV_TRY(PyValue m, qv::py_int(a[0]));
  QV_TRY(PyValue g, ebn0_linear(std::move(a[1])));
  QV_TRY(PyValue bits, qv::math_call("log2", m));
  QV_TRY(PyValue es_n0, qv::py_mul(g, bits));
  PyResult<PyValue> r = PyValue();
  {
    // Thirty digits for the integrand, restored on every way out of here.
    QV_TRY(uint64_t previous, qv::mp_set_precision("workdps", I(30)));
    qv::PrecisionGuard restore(previous);
    r = craig_integral(m, es_n0);
  }
  if (!r.ok()) return std::move(r).take_error();
  QV_TRY(PyValue ser, qv::py_float(r.value()));
  QV_TRY(PyValue bits2, qv::math_call("log2", m));
  QV_TRY(PyValue ber, qv::py_truediv(ser, bits2));
  return result_dict(out("ser", std::move(ser)), out("ber_approx", std::move(ber)));
}

PyResult<PyValue> proc_mqam_symbol_error(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "mqam_symbol_error"));
  PyValue text = qv::value_from_string(qv::str_value(a[0]));
  QV_TRY(PyValue orders, const_mqam_orders());
  QV_TRY(bool allowed, qv::py_contains(orders, text));
  if (!allowed) return PyError::value("M must be 4, 16, 64, 256 or 1024 (square QAM)");
  QV_TRY(PyValue m, qv::py_int(a[0]));
  // Bits per symbol, before Eb/N0 is looked at.
  QV_TRY(PyValue lm, qv::math_call("log2", m));
  QV_TRY(PyValue rounded, qv::py_round(lm, false, 0));
  QV_TRY(PyValue k, qv::py_int(rounded));
  QV_TRY(PyValue g, ebn0_linear(std::move(a[1])));
  QV_TRY(PyValue es_n0, qv::py_mul(g, k));
  // Error probability of one sqrt(M)-level axis: 2 (1 - 1/sqrt(M)) Q(x).
  QV_TRY(PyValue rm, qv::math_call("sqrt", m));
  QV_TRY(PyValue inv, qv::py_truediv(I(1), rm));
  QV_TRY(PyValue one_minus, qv::py_sub(I(1), inv));
  QV_TRY(PyValue factor, qv::py_mul(I(2), one_minus));
  QV_TRY(PyValue three_es, qv::py_mul(I(3), es_n0));
  QV_TRY(PyValue m1, qv::py_sub(m, I(1)));
  QV_TRY(PyValue ratio, qv::py_truediv(three_es, m1));
  QV_TRY(PyValue x, qv::math_call("sqrt", ratio));
  QV_TRY(PyValue q, q_function(std::move(x)));
  QV_TRY(PyValue pl, qv::py_mul(factor, q));
  QV_TRY(PyValue two_minus, qv::py_sub(I(2), pl));
  QV_TRY(PyValue ser, qv::py_mul(pl, two_minus));
  QV_TRY(PyValue ber, qv::py_truediv(ser, k));
  return result_dict(out("ser", std::move(ser)), out("ber_approx", std::move(ber)));
}

}  // namespace sp
