// Digital Butterworth design by the bilinear transform: prototype poles on
// the unit circle, scaling to the pre-warped cutoff (inversion for a
// high-pass), mapping to the z-plane, expansion and 12-digit rounding.
#include <utility>
#include <vector>

#include "procedures/filter_private.h"
#include "qv_engine/modules/format/format.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/containers.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace filters;

namespace filters {

// Coefficients run from the highest power down, so the leading one stays 1 and k roots give k + 1
// entries; no roots give just [1]. Roots -1, -1 go from [1] to [1, 1] to [1, 2, 1]. Starting from
// 1 + 0j keeps the arithmetic complex throughout.
PyResult<PyValue> poly_from_roots(const PyValue& roots) {
  QV_TRY(PyValue c, qv::py_add(I(1), C(0.0, 0.0)));
  std::vector<PyValue> coeffs{c};
  for (const PyValue& r : items(roots)) {
    // new[j] = c[j] - r c[j-1], with c[-1] and c[len] taken as 0j.
    std::vector<PyValue> next;
    next.reserve(coeffs.size() + 1);
    for (size_t j = 0; j <= coeffs.size(); ++j) {
      const PyValue& u = j < coeffs.size() ? coeffs[j] : C(0.0, 0.0);
      const PyValue v = j == 0 ? C(0.0, 0.0) : coeffs[j - 1];
      QV_TRY(PyValue rv, qv::py_mul(r, v));
      QV_TRY(PyValue cj, qv::py_sub(u, rv));
      next.push_back(std::move(cj));
    }
    // Replaced only after the full pass, since each new entry reads the old coefficients at j and
    // j - 1.
    coeffs = std::move(next);
  }
  return qv::list_from_vec(std::move(coeffs));
}

// Rounds by printing to 12 significant digits and parsing the text back. The cut at 1e-15 is
// absolute, so residue left by cancelling roots becomes plain 0.0 instead of keeping 12
// meaningless digits.
PyResult<PyValue> round_sig12(const PyValue& x) {
  QV_TRY(PyValue magnitude, qv::py_abs(x));
  QV_TRY(bool tiny, qv::py_lt(magnitude, F(1e-15)));
  if (tiny) return F(0.0);
  QV_TRY(PyValue text, qv::format_value(x, ".12g"));
  QV_TRY(PyValue back, qv::py_float(text));
  return qv::py_add(back, F(0.0));
}

}  // namespace filters

namespace {

// [f(x) for x in xs] for a runtime operation f.
template <class Op>
PyResult<std::vector<PyValue>> map_values(const std::vector<PyValue>& xs, Op op) {
  // Results keep the input order, and the first failing op ends the whole map with its error.
  std::vector<PyValue> out_values;
  out_values.reserve(xs.size());
  for (const PyValue& x : xs) {
    QV_TRY(PyValue y, op(x));
    out_values.push_back(std::move(y));
  }
  return out_values;
}

}  // namespace

PyResult<PyValue> proc_butterworth_design(ProcArgs args) {
  QV_TRY(auto in, take_args<4>(args, "butterworth_design"));
  QV_TRY(PyValue n, require_whole(std::move(in[0]), "order", 1, 8));
  QV_TRY(PyValue fc, require_positive(std::move(in[1]), "cutoff frequency"));
  QV_TRY(PyValue fs, require_positive(std::move(in[2]), "sampling rate"));
  const PyValue& btype = in[3];
  const PyValue lowpass = qv::value_from_str("lowpass");
  const PyValue highpass = qv::value_from_str("highpass");
  QV_TRY(bool known, qv::py_contains(qv::tuple_from_vec({lowpass, highpass}), btype));
  if (!known) return PyError::value("btype must be lowpass or highpass");
  // A cutoff equal to fs/2 is refused too: the tangent below would be taken at its pole, pi/2.
  QV_TRY(PyValue half, qv::py_truediv(fs, I(2)));
  QV_TRY(bool too_high, qv::py_le(half, fc));
  if (too_high) return PyError::value("the cutoff must lie below fs/2");

  // With fs = 8 and fc = 2 the factor is 16, the tangent is that of pi/4, about 1, and the analog
  // cutoff wc comes to about 16.
  QV_TRY(PyValue k_bilinear, qv::py_mul(I(2), fs));
  QV_TRY(PyValue pi_fc, qv::py_mul(F(transform::kPi), fc));
  QV_TRY(PyValue warp_arg, qv::py_truediv(pi_fc, fs));
  QV_TRY(PyValue warp, qv::math_call("tan", warp_arg));
  QV_TRY(PyValue wc, qv::py_mul(k_bilinear, warp));

  QV_TRY(int64_t order, qv::value_to_i64(n));
  QV_TRY(PyValue j_pi, qv::py_mul(C(0.0, 1.0), F(transform::kPi)));
  QV_TRY(PyValue two_n, qv::py_mul(I(2), n));
  std::vector<PyValue> p;
  // Gives exactly n values symmetric about 0: -1, 1 for n = 2 and -2, 0, 2 for n = 3. The angle pi
  // m / (2n) stays inside +-pi/2, so the negated exponential lies in the left half-plane, and the
  // poles come in conjugate pairs.
  for (int64_t m = -order + 1; m < order; m += 2) {
    QV_TRY(PyValue t1, qv::py_mul(j_pi, I(m)));
    QV_TRY(PyValue t2, qv::py_truediv(t1, two_n));
    QV_TRY(PyValue e, qv::cmath_call("exp", t2));
    QV_TRY(PyValue pole, qv::py_unary_neg(e));
    p.push_back(std::move(pole));
  }

  std::vector<PyValue> s;
  std::vector<PyValue> za;
  PyValue k;
  if (qv::value_eq(btype, lowpass)) {
    QV_TRY(std::vector<PyValue> scaled,
           map_values(p, [&](const PyValue& x) { return qv::py_mul(wc, x); }));
    s = std::move(scaled);
    QV_TRY(PyValue gain, qv::py_pow(wc, n));
    k = std::move(gain);
  } else {
    // The gain is 1 over the product of the negated prototype poles. Conjugate pairs make that
    // product real, so taking the real part drops only rounding residue.
    PyValue gain = F(1.0);
    for (const PyValue& x : p) {
      QV_TRY(PyValue neg, qv::py_unary_neg(x));
      QV_TRY(PyValue next, qv::py_truediv(gain, neg));
      gain = std::move(next);
    }
    QV_TRY(PyValue gain_re, qv::py_real(gain));
    k = std::move(gain_re);
    QV_TRY(std::vector<PyValue> inverted,
           map_values(p, [&](const PyValue& x) { return qv::py_truediv(wc, x); }));
    s = std::move(inverted);
    // Inversion puts one zero at s = 0 per pole; the bilinear map sends these to z = 1, which
    // blocks DC.
    za.assign(p.size(), C(0.0, 0.0));
  }

  // z = (K + s) / (K - s) with K = 2 fs. Left half-plane poles keep the divisor's real part above
  // K, so it cannot vanish, and they land inside the unit circle.
  auto bilinear = [&](const PyValue& x) -> PyResult<PyValue> {
    QV_TRY(PyValue plus, qv::py_add(k_bilinear, x));
    QV_TRY(PyValue minus, qv::py_sub(k_bilinear, x));
    return qv::py_truediv(plus, minus);
  };
  QV_TRY(std::vector<PyValue> pd, map_values(s, bilinear));
  QV_TRY(std::vector<PyValue> zd, map_values(za, bilinear));
  // The zeros a low-pass lacks go to z = -1.
  for (size_t i = za.size(); i < s.size(); ++i) zd.push_back(C(-1.0, 0.0));

  // The mapping changes the gain by prod(K - zero) / prod(K - pole), taken over the analog roots
  // in za and s, not the mapped ones. A low-pass has no analog zeros, so num stays 1. For n = 1,
  // fs = 8, fc = 2: k = 16, den = 32, g = 0.5, giving b = [0.5, 0.5] and a = [1, 0].
  PyValue num = C(1.0, 0.0);
  for (const PyValue& z : za) {
    QV_TRY(PyValue factor, qv::py_sub(k_bilinear, z));
    QV_TRY(PyValue next, qv::py_mul(num, factor));
    num = std::move(next);
  }
  PyValue den = C(1.0, 0.0);
  for (const PyValue& x : s) {
    QV_TRY(PyValue factor, qv::py_sub(k_bilinear, x));
    QV_TRY(PyValue next, qv::py_mul(den, factor));
    den = std::move(next);
  }
  QV_TRY(PyValue ratio, qv::py_truediv(num, den));
  QV_TRY(PyValue ratio_re, qv::py_real(ratio));
  QV_TRY(PyValue g, qv::py_mul(k, ratio_re));

  QV_TRY(PyValue zc, poly_from_roots(qv::list_from_vec(std::move(zd))));
  std::vector<PyValue> b;
  for (const PyValue& c : items(zc)) {
    QV_TRY(PyValue gc, qv::py_mul(g, c));
    QV_TRY(PyValue re, qv::py_real(gc));
    QV_TRY(PyValue rounded, round_sig12(re));
    b.push_back(std::move(rounded));
  }
  QV_TRY(PyValue pc, poly_from_roots(qv::list_from_vec(std::move(pd))));
  // The gain goes into b alone, so a keeps its leading 1. Both lists hold n + 1 real values.
  std::vector<PyValue> a;
  for (const PyValue& c : items(pc)) {
    QV_TRY(PyValue re, qv::py_real(c));
    QV_TRY(PyValue rounded, round_sig12(re));
    a.push_back(std::move(rounded));
  }
  return qv::dict_from_pairs(
      {out("b", qv::list_from_vec(std::move(b))), out("a", qv::list_from_vec(std::move(a)))});
}

}  // namespace sp
