// Sampling and signal basics: alias frequency, Nyquist rate, period and
// frequency, sine-wave values, quantization SNR and sample statistics.
#include <cmath>
#include <utility>
#include <vector>

#include "procedures/basic_common.h"
#include "procedures/wide_real.h"
#include "qv_engine/modules/math/math.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/sort.h"
#include "registration/validators.h"

namespace sp {

using namespace basic;

// Folds f into one period of fs with the remainder, then takes the smaller of that remainder and
// its distance to fs. With fs = 1000, f = 1300 leaves 300 against 700 and f = 700 leaves 700
// against 300, so both give 300.
PyResult<PyValue> proc_alias_frequency(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "alias_frequency"));
  QV_TRY(PyValue f, require_nonnegative(std::move(a[0]), "signal frequency"));
  QV_TRY(PyValue fs, require_positive(std::move(a[1]), "sampling rate"));
  // The exact remainder, 0 <= r < fs for every accepted f.
  PyValue r = F(std::fmod(f.as_float(), fs.as_float()));
  // A multiple of fs leaves r = 0 and a mirror of fs, so the minimum gives an alias of 0.
  QV_TRY(PyValue mirror, qv::py_sub(fs, r));
  // min keeps r when the two are equal: the principal alias in [0, fs/2].
  QV_TRY(PyValue f_alias, min2(r, mirror));
  return result_dict(out("f_alias", std::move(f_alias)));
}

// Twice the highest frequency, and its reciprocal as the longest sample spacing: fmax = 4000 gives
// 8000 and 0.000125.
PyResult<PyValue> proc_nyquist_rate(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "nyquist_rate"));
  QV_TRY(PyValue fmax, require_positive(std::move(a[0]), "maximum frequency"));
  QV_TRY(PyValue fs_min, qv::py_mul(F(2.0), fmax));
  QV_TRY(PyValue twice, qv::py_mul(F(2.0), fmax));
  QV_TRY(PyValue ts_max, qv::py_truediv(F(1.0), twice));
  return result_dict(out("fs_min", std::move(fs_min)), out("Ts_max", std::move(ts_max)));
}

PyResult<PyValue> proc_period_from_frequency(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "period_from_frequency"));
  // Zero is rejected here, which keeps the reciprocal below from dividing by it.
  QV_TRY(PyValue f, require_positive(std::move(a[0]), "frequency"));
  QV_TRY(PyValue t, qv::py_truediv(F(1.0), f));
  QV_TRY(PyValue two_pi, qv::py_mul(F(2.0), F(kPi)));
  QV_TRY(PyValue omega, qv::py_mul(two_pi, f));
  return result_dict(out("T", std::move(t)), out("omega", std::move(omega)));
}

PyResult<PyValue> proc_frequency_from_period(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "frequency_from_period"));
  QV_TRY(PyValue t, require_positive(std::move(a[0]), "period"));
  QV_TRY(PyValue f, qv::py_truediv(F(1.0), t));
  QV_TRY(PyValue two_pi, qv::py_mul(F(2.0), F(kPi)));
  // Divides by the period itself instead of multiplying by f, so the rounding of 1/t does not
  // carry into omega.
  QV_TRY(PyValue omega, qv::py_truediv(two_pi, t));
  return result_dict(out("f", std::move(f)), out("omega", std::move(omega)));
}

PyResult<PyValue> proc_sine_rms(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "sine_rms"));
  QV_TRY(PyValue vp, require_positive(std::move(a[0]), "peak value"));
  QV_TRY(PyValue root2, qv::math_call("sqrt", F(2.0)));
  QV_TRY(PyValue vrms, qv::py_truediv(vp, root2));
  QV_TRY(PyValue vpp, qv::py_mul(F(2.0), vp));
  QV_TRY(PyValue twice, qv::py_mul(F(2.0), vp));
  // 2 Vp / pi is the mean of the rectified sine; over a full cycle the plain mean would be zero. A
  // peak of 10 gives about 6.366 here and 7.071 for the RMS value.
  QV_TRY(PyValue vavg, qv::py_truediv(twice, F(kPi)));
  return result_dict(out("Vrms", std::move(vrms)), out("Vpp", std::move(vpp)),
                     out("Vavg", std::move(vavg)));
}

PyResult<PyValue> proc_quantization_snr(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "quantization_snr"));
  QV_TRY(PyValue n, require_whole(std::move(a[0]), "number of bits", 1, 64));
  // 10 log10(1.5) + 2N * 10 log10(2): full-scale sine power over the
  // quantization noise of a step 2A/2^N.
  QV_TRY(PyValue base, power_db(F(1.5)));
  QV_TRY(PyValue two_n, qv::py_mul(I(2), n));
  QV_TRY(PyValue per_bit, power_db(F(2.0)));
  QV_TRY(PyValue bits_part, qv::py_mul(two_n, per_bit));
  QV_TRY(PyValue sqnr, qv::py_add(base, bits_part));
  // The level of 2^N is taken as N times the level of 2, so 2^N is never formed. For N = 16 this
  // gives about 96.33 dB, and the SNR above is that plus 1.76, about 98.09 dB.
  QV_TRY(PyValue amp2, amplitude_db(F(2.0)));
  QV_TRY(PyValue range, qv::py_mul(n, amp2));
  return result_dict(out("sqnr_db", std::move(sqnr)), out("dynamic_range_db", std::move(range)));
}

// For x = [3, -4] the energy is 25, the power 12.5, the RMS value about 3.536, the mean -0.5 and
// the peak 4.
PyResult<PyValue> proc_signal_statistics(ProcArgs args) {
  QV_TRY(auto a, take_args<1>(args, "signal_statistics"));
  // At least one sample is required, so the divisions by n and the maximum below have something to
  // work on; the length has no upper limit.
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "signal x", 1, std::nullopt));
  QV_TRY(PyValue n, qv::py_len(x));
  // A reference into x, which must therefore stay alive and unmoved until the last use of items.
  const std::vector<PyValue>& items = x.seq().items;
  std::vector<PyValue> squares;
  std::vector<PyValue> magnitudes;
  squares.reserve(items.size());
  magnitudes.reserve(items.size());
  for (const PyValue& v : items) {
    QV_TRY(PyValue sq, qv::py_mul(v, v));
    squares.push_back(std::move(sq));
  }
  QV_TRY(PyValue energy, qv::py_fsum(qv::list_from_vec(std::move(squares))));
  // fsum keeps low digits that a running sum drops: [1e16, 1, -1e16] totals 1, not 0.
  QV_TRY(PyValue total, qv::py_fsum(x));
  QV_TRY(PyValue mean, qv::py_truediv(total, n));
  QV_TRY(PyValue ms, qv::py_truediv(energy, n));
  QV_TRY(PyValue rms, qv::math_call("sqrt", ms));
  QV_TRY(PyValue power, qv::py_truediv(energy, n));
  for (const PyValue& v : items) {
    QV_TRY(PyValue m, qv::py_abs(v));
    magnitudes.push_back(std::move(m));
  }
  QV_TRY(PyValue peak, max_of(qv::list_from_vec(std::move(magnitudes))));
  // A non-zero peak excludes the all-zero signal, whose zeros are already exact. A lone sample of
  // 1e-170 squares to 0 as a double, which would make its RMS value 0 too.
  if (below_normal(energy.as_float()) && peak.as_float() != 0.0 && peak.as_float() < kSquareFloor) {
    // Squares below the doubles: the energy summed scaled, the RMS value
    // from it on a wide exponent range, each output rounded once.
    std::vector<double> samples(items.size());
    for (size_t i = 0; i < items.size(); ++i) samples[i] = items[i].as_float();
    QV_TRY(WideReal wide_energy, wide_sum_of_squares(samples));
    QV_TRY(WideReal wide_power, wide_div(wide_energy, wide_real(static_cast<double>(items.size()))));
    // The root is taken from the wide power, before any rounding to double, so the RMS value
    // survives even when energy and power themselves round to 0.
    QV_TRY(WideReal wide_rms, wide_root(wide_power, 2));
    // Only the three results built on squares are replaced; mean and peak never used them.
    energy = F(wide_to_double(wide_energy));
    power = F(wide_to_double(wide_power));
    rms = F(wide_to_double(wide_rms));
  }
  return result_dict(out("mean", std::move(mean)), out("rms", std::move(rms)),
                     out("energy", std::move(energy)), out("power", std::move(power)),
                     out("peak", std::move(peak)));
}

}  // namespace sp
