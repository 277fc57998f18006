#pragma once
// The procedure bodies: one function per capability key, named proc_<key>.
// A body takes one value per declared input, in the model document's order
// (an absent optional input arrives as its default), may consume and replace
// its arguments, and returns a dict of its outputs or an error.
#include <span>

#include "qv_engine/runtime/value.h"

namespace sp {

using ProcArgs = std::span<qv::PyValue>;
using ProcBody = qv::PyResult<qv::PyValue> (*)(ProcArgs args);

// Every capability key, in alphabetical order.
#define SP_PROCEDURE_KEYS(X) \
  X(alias_frequency) \
  X(am_modulation_index) \
  X(am_power) \
  X(amplitude_ratio_to_db) \
  X(analytic_envelope) \
  X(bilinear_rc_lowpass) \
  X(bin_frequency) \
  X(bpsk_ber) \
  X(butterworth_design) \
  X(butterworth_magnitude) \
  X(butterworth_order_analog) \
  X(butterworth_order_digital) \
  X(chebyshev1_order_analog) \
  X(circular_convolution) \
  X(coax_impedance) \
  X(cross_correlation) \
  X(db_to_amplitude_ratio) \
  X(db_to_power_ratio) \
  X(dbm_power_sum) \
  X(dbm_to_watts) \
  X(dc_gain) \
  X(dft_bin) \
  X(dft_spectrum) \
  X(dish_antenna_gain) \
  X(exponential_pulse_spectrum) \
  X(fir_filter_output) \
  X(fir_window_design) \
  X(fm_spectrum) \
  X(fourier_series_harmonic) \
  X(free_space_path_loss) \
  X(frequency_from_period) \
  X(frequency_resolution) \
  X(frequency_response) \
  X(friis_received_power) \
  X(group_delay) \
  X(haar_dwt) \
  X(haar_idwt) \
  X(iir_filter_output) \
  X(impulse_response) \
  X(input_impedance) \
  X(inverse_dft) \
  X(linear_convolution) \
  X(moving_average) \
  X(mpsk_symbol_error) \
  X(mqam_symbol_error) \
  X(noise_figure_cascade) \
  X(noncoherent_ber) \
  X(notch_filter_design) \
  X(nyquist_rate) \
  X(period_from_frequency) \
  X(periodogram) \
  X(poles_zeros) \
  X(power_ratio_to_db) \
  X(qpsk_error_rates) \
  X(quantization_snr) \
  X(quarter_wave_transformer) \
  X(radar_doppler) \
  X(radar_max_range) \
  X(radar_received_power) \
  X(rect_pulse_spectrum) \
  X(reflection_coefficient) \
  X(reflection_from_vswr) \
  X(second_order_poles) \
  X(shannon_capacity) \
  X(shannon_min_snr) \
  X(signal_statistics) \
  X(sine_rms) \
  X(snr_from_powers) \
  X(step_response) \
  X(thd) \
  X(vswr_from_reflection) \
  X(watts_to_dbm) \
  X(window_coefficients) \
  X(window_mainlobe_width)

#define SP_DECLARE_BODY(key) qv::PyResult<qv::PyValue> proc_##key(ProcArgs args);
SP_PROCEDURE_KEYS(SP_DECLARE_BODY)
#undef SP_DECLARE_BODY

}  // namespace sp
