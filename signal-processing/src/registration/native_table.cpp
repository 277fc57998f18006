// The fixed table of the native procedures: every key with its body and its
// inputs in call order, as the model document declares them, and the
// defaults of the optional inputs. Rows are sorted by key so a lookup is a
// binary search over the program text, with no hashing and no allocation.
#include <algorithm>
#include <array>

#include "signal_processing/registration/dispatch.h"

namespace sp {

namespace {

// Ties a key to its body and to a run of consecutive entries in kParams. Inputs of all procedures
// share that one flat array, so a row holds just a start and a length: coax_impedance has 36 and
// 3, which selects kParams[36] to kParams[38], that is "D", "d" and "er". The lookup functions at
// the end of the file turn a row into a ProcEntry through entry_of, and the compile-time check
// between them and the tables keeps the two arrays in step.
struct TableRow {
  // Search key, compared byte by byte and case-sensitively; it has to be unique across the table.
  std::string_view key;
  // Takes its arguments by position, so the body must expect them in the order in which the row's
  // run in kParams lists them.
  ProcBody body;
  // Equals the sum of the counts of all rows before it. Changing the number of inputs of one
  // procedure therefore shifts this value in every later row by the same amount.
  uint16_t first;  // index of the first input in kParams
  // Must not exceed kMaxProcParams, because run_with in range_check.cpp collects the arguments in
  // an array of that size. The largest count in the table is 5.
  uint16_t count;
};

// Inputs of all procedures end to end, in the same order as kRows. Within one procedure the order
// is the call order: run_with looks up each symbol among the given inputs and puts its value at
// the same position in the argument array. Default::Required marks an input that has to be given;
// any other value picks the default used when it is left out. Symbols differ by case, as "D" and
// "d" of coax_impedance show. The checks below compare positions and counts, not names, so
// swapping two required entries would still compile but hand the body its arguments in the wrong
// order.
constexpr ProcParam kParams[] = {
    {"f", Default::Required},  // alias_frequency
    {"fs", Default::Required},  // alias_frequency
    {"Vmax", Default::Required},  // am_modulation_index
    {"Vmin", Default::Required},  // am_modulation_index
    {"Pc", Default::Required},  // am_power
    {"m", Default::Required},  // am_power
    {"ratio", Default::Required},  // amplitude_ratio_to_db
    {"x", Default::Required},  // analytic_envelope
    {"fc", Default::Required},  // bilinear_rc_lowpass
    {"fs", Default::Required},  // bilinear_rc_lowpass
    {"k", Default::Required},  // bin_frequency
    {"fs", Default::Required},  // bin_frequency
    {"N", Default::Required},  // bin_frequency
    {"ebn0_db", Default::Required},  // bpsk_ber
    {"N", Default::Required},  // butterworth_design
    {"fc", Default::Required},  // butterworth_design
    {"fs", Default::Required},  // butterworth_design
    {"btype", Default::Required},  // butterworth_design
    {"N", Default::Required},  // butterworth_magnitude
    {"fc", Default::Required},  // butterworth_magnitude
    {"f", Default::Required},  // butterworth_magnitude
    {"fp", Default::Required},  // butterworth_order_analog
    {"fstop", Default::Required},  // butterworth_order_analog
    {"Rp", Default::Required},  // butterworth_order_analog
    {"As", Default::Required},  // butterworth_order_analog
    {"fp", Default::Required},  // butterworth_order_digital
    {"fstop", Default::Required},  // butterworth_order_digital
    {"fs", Default::Required},  // butterworth_order_digital
    {"Rp", Default::Required},  // butterworth_order_digital
    {"As", Default::Required},  // butterworth_order_digital
    {"fp", Default::Required},  // chebyshev1_order_analog
    {"fstop", Default::Required},  // chebyshev1_order_analog
    {"Rp", Default::Required},  // chebyshev1_order_analog
    {"As", Default::Required},  // chebyshev1_order_analog
    {"x", Default::Required},  // circular_convolution
    {"h", Default::Required},  // circular_convolution
    {"D", Default::Required},  // coax_impedance
    {"d", Default::Required},  // coax_impedance
    {"er", Default::Float1},  // coax_impedance
    {"x", Default::Required},  // cross_correlation
    {"y", Default::Required},  // cross_correlation
    {"dB", Default::Required},  // db_to_amplitude_ratio
    {"dB", Default::Required},  // db_to_power_ratio
    {"levels", Default::Required},  // dbm_power_sum
    {"dBm", Default::Required},  // dbm_to_watts
    {"b", Default::Required},  // dc_gain
    {"a", Default::None},  // dc_gain
    {"x", Default::Required},  // dft_bin
    {"k", Default::Required},  // dft_bin
    {"x", Default::Required},  // dft_spectrum
    {"D", Default::Required},  // dish_antenna_gain
    {"f", Default::Required},  // dish_antenna_gain
    {"eta", Default::Required},  // dish_antenna_gain
    {"A", Default::Required},  // exponential_pulse_spectrum
    {"tau", Default::Required},  // exponential_pulse_spectrum
    {"f", Default::Required},  // exponential_pulse_spectrum
    {"b", Default::Required},  // fir_filter_output
    {"x", Default::Required},  // fir_filter_output
    {"N", Default::Required},  // fir_window_design
    {"fc", Default::Required},  // fir_window_design
    {"fs", Default::Required},  // fir_window_design
    {"window", Default::Required},  // fir_window_design
    {"df", Default::Required},  // fm_spectrum
    {"fm", Default::Required},  // fm_spectrum
    {"n", Default::Int1},  // fm_spectrum
    {"waveform", Default::Required},  // fourier_series_harmonic
    {"A", Default::Required},  // fourier_series_harmonic
    {"n", Default::Required},  // fourier_series_harmonic
    {"d", Default::Required},  // free_space_path_loss
    {"f", Default::Required},  // free_space_path_loss
    {"T", Default::Required},  // frequency_from_period
    {"fs", Default::Required},  // frequency_resolution
    {"N", Default::Required},  // frequency_resolution
    {"b", Default::Required},  // frequency_response
    {"f", Default::Required},  // frequency_response
    {"fs", Default::Required},  // frequency_response
    {"a", Default::None},  // frequency_response
    {"Pt", Default::Required},  // friis_received_power
    {"Gt_db", Default::Required},  // friis_received_power
    {"Gr_db", Default::Required},  // friis_received_power
    {"f", Default::Required},  // friis_received_power
    {"d", Default::Required},  // friis_received_power
    {"b", Default::Required},  // group_delay
    {"f", Default::Required},  // group_delay
    {"fs", Default::Required},  // group_delay
    {"a", Default::None},  // group_delay
    {"x", Default::Required},  // haar_dwt
    {"levels", Default::Int1},  // haar_dwt
    {"cA", Default::Required},  // haar_idwt
    {"cD", Default::Required},  // haar_idwt
    {"b", Default::Required},  // iir_filter_output
    {"a", Default::Required},  // iir_filter_output
    {"x", Default::Required},  // iir_filter_output
    {"b", Default::Required},  // impulse_response
    {"a", Default::Required},  // impulse_response
    {"n", Default::Required},  // impulse_response
    {"RL", Default::Required},  // input_impedance
    {"Z0", Default::Required},  // input_impedance
    {"length", Default::Required},  // input_impedance
    {"XL", Default::Float0},  // input_impedance
    {"re_", Default::Required},  // inverse_dft
    {"im", Default::None},  // inverse_dft
    {"x", Default::Required},  // linear_convolution
    {"h", Default::Required},  // linear_convolution
    {"x", Default::Required},  // moving_average
    {"M", Default::Required},  // moving_average
    {"M", Default::Required},  // mpsk_symbol_error
    {"ebn0_db", Default::Required},  // mpsk_symbol_error
    {"M", Default::Required},  // mqam_symbol_error
    {"ebn0_db", Default::Required},  // mqam_symbol_error
    {"nf_db", Default::Required},  // noise_figure_cascade
    {"gain_db", Default::Required},  // noise_figure_cascade
    {"ebn0_db", Default::Required},  // noncoherent_ber
    {"f0", Default::Required},  // notch_filter_design
    {"Q", Default::Required},  // notch_filter_design
    {"fs", Default::Required},  // notch_filter_design
    {"fmax", Default::Required},  // nyquist_rate
    {"f", Default::Required},  // period_from_frequency
    {"x", Default::Required},  // periodogram
    {"fs", Default::Required},  // periodogram
    {"b", Default::Required},  // poles_zeros
    {"a", Default::Required},  // poles_zeros
    {"ratio", Default::Required},  // power_ratio_to_db
    {"ebn0_db", Default::Required},  // qpsk_error_rates
    {"bits", Default::Required},  // quantization_snr
    {"RL", Default::Required},  // quarter_wave_transformer
    {"Z0", Default::Required},  // quarter_wave_transformer
    {"f", Default::None},  // quarter_wave_transformer
    {"vf", Default::Float1},  // quarter_wave_transformer
    {"v", Default::Required},  // radar_doppler
    {"f", Default::Required},  // radar_doppler
    {"Pt", Default::Required},  // radar_max_range
    {"G_db", Default::Required},  // radar_max_range
    {"f", Default::Required},  // radar_max_range
    {"sigma", Default::Required},  // radar_max_range
    {"Pmin", Default::Required},  // radar_max_range
    {"Pt", Default::Required},  // radar_received_power
    {"G_db", Default::Required},  // radar_received_power
    {"f", Default::Required},  // radar_received_power
    {"sigma", Default::Required},  // radar_received_power
    {"R", Default::Required},  // radar_received_power
    {"A", Default::Required},  // rect_pulse_spectrum
    {"tau", Default::Required},  // rect_pulse_spectrum
    {"f", Default::Required},  // rect_pulse_spectrum
    {"RL", Default::Required},  // reflection_coefficient
    {"Z0", Default::Required},  // reflection_coefficient
    {"XL", Default::Float0},  // reflection_coefficient
    {"vswr", Default::Required},  // reflection_from_vswr
    {"a1", Default::Required},  // second_order_poles
    {"a2", Default::Required},  // second_order_poles
    {"B", Default::Required},  // shannon_capacity
    {"snr_db", Default::Required},  // shannon_capacity
    {"C", Default::Required},  // shannon_min_snr
    {"B", Default::Required},  // shannon_min_snr
    {"x", Default::Required},  // signal_statistics
    {"Vp", Default::Required},  // sine_rms
    {"Ps", Default::Required},  // snr_from_powers
    {"Pn", Default::Required},  // snr_from_powers
    {"b", Default::Required},  // step_response
    {"a", Default::Required},  // step_response
    {"n", Default::Required},  // step_response
    {"V", Default::Required},  // thd
    {"gamma", Default::Required},  // vswr_from_reflection
    {"P", Default::Required},  // watts_to_dbm
    {"window", Default::Required},  // window_coefficients
    {"N", Default::Required},  // window_coefficients
    {"form", Default::Symmetric},  // window_coefficients
    {"window", Default::Required},  // window_mainlobe_width
    {"N", Default::Required},  // window_mainlobe_width
    {"fs", Default::None},  // window_mainlobe_width
};

// Sorted by the plain byte order of the keys, which is not always the order a reader expects: the
// underscore sorts before the lowercase letters, so "db_to_power_ratio" comes before
// "dbm_power_sum" and "period_from_frequency" before "periodogram". To add a procedure, put its
// row at its sorted place, insert its inputs at the matching place in kParams, raise the start
// index of every later row by its count, and adjust the two expected sizes below.
constexpr TableRow kRows[] = {
    {"alias_frequency", proc_alias_frequency, 0, 2},
    {"am_modulation_index", proc_am_modulation_index, 2, 2},
    {"am_power", proc_am_power, 4, 2},
    {"amplitude_ratio_to_db", proc_amplitude_ratio_to_db, 6, 1},
    {"analytic_envelope", proc_analytic_envelope, 7, 1},
    {"bilinear_rc_lowpass", proc_bilinear_rc_lowpass, 8, 2},
    {"bin_frequency", proc_bin_frequency, 10, 3},
    {"bpsk_ber", proc_bpsk_ber, 13, 1},
    {"butterworth_design", proc_butterworth_design, 14, 4},
    {"butterworth_magnitude", proc_butterworth_magnitude, 18, 3},
    {"butterworth_order_analog", proc_butterworth_order_analog, 21, 4},
    {"butterworth_order_digital", proc_butterworth_order_digital, 25, 5},
    {"chebyshev1_order_analog", proc_chebyshev1_order_analog, 30, 4},
    {"circular_convolution", proc_circular_convolution, 34, 2},
    {"coax_impedance", proc_coax_impedance, 36, 3},
    {"cross_correlation", proc_cross_correlation, 39, 2},
    {"db_to_amplitude_ratio", proc_db_to_amplitude_ratio, 41, 1},
    {"db_to_power_ratio", proc_db_to_power_ratio, 42, 1},
    {"dbm_power_sum", proc_dbm_power_sum, 43, 1},
    {"dbm_to_watts", proc_dbm_to_watts, 44, 1},
    {"dc_gain", proc_dc_gain, 45, 2},
    {"dft_bin", proc_dft_bin, 47, 2},
    {"dft_spectrum", proc_dft_spectrum, 49, 1},
    {"dish_antenna_gain", proc_dish_antenna_gain, 50, 3},
    {"exponential_pulse_spectrum", proc_exponential_pulse_spectrum, 53, 3},
    {"fir_filter_output", proc_fir_filter_output, 56, 2},
    {"fir_window_design", proc_fir_window_design, 58, 4},
    {"fm_spectrum", proc_fm_spectrum, 62, 3},
    {"fourier_series_harmonic", proc_fourier_series_harmonic, 65, 3},
    {"free_space_path_loss", proc_free_space_path_loss, 68, 2},
    {"frequency_from_period", proc_frequency_from_period, 70, 1},
    {"frequency_resolution", proc_frequency_resolution, 71, 2},
    {"frequency_response", proc_frequency_response, 73, 4},
    {"friis_received_power", proc_friis_received_power, 77, 5},
    {"group_delay", proc_group_delay, 82, 4},
    {"haar_dwt", proc_haar_dwt, 86, 2},
    {"haar_idwt", proc_haar_idwt, 88, 2},
    {"iir_filter_output", proc_iir_filter_output, 90, 3},
    {"impulse_response", proc_impulse_response, 93, 3},
    {"input_impedance", proc_input_impedance, 96, 4},
    {"inverse_dft", proc_inverse_dft, 100, 2},
    {"linear_convolution", proc_linear_convolution, 102, 2},
    {"moving_average", proc_moving_average, 104, 2},
    {"mpsk_symbol_error", proc_mpsk_symbol_error, 106, 2},
    {"mqam_symbol_error", proc_mqam_symbol_error, 108, 2},
    {"noise_figure_cascade", proc_noise_figure_cascade, 110, 2},
    {"noncoherent_ber", proc_noncoherent_ber, 112, 1},
    {"notch_filter_design", proc_notch_filter_design, 113, 3},
    {"nyquist_rate", proc_nyquist_rate, 116, 1},
    {"period_from_frequency", proc_period_from_frequency, 117, 1},
    {"periodogram", proc_periodogram, 118, 2},
    {"poles_zeros", proc_poles_zeros, 120, 2},
    {"power_ratio_to_db", proc_power_ratio_to_db, 122, 1},
    {"qpsk_error_rates", proc_qpsk_error_rates, 123, 1},
    {"quantization_snr", proc_quantization_snr, 124, 1},
    {"quarter_wave_transformer", proc_quarter_wave_transformer, 125, 4},
    {"radar_doppler", proc_radar_doppler, 129, 2},
    {"radar_max_range", proc_radar_max_range, 131, 5},
    {"radar_received_power", proc_radar_received_power, 136, 5},
    {"rect_pulse_spectrum", proc_rect_pulse_spectrum, 141, 3},
    {"reflection_coefficient", proc_reflection_coefficient, 144, 3},
    {"reflection_from_vswr", proc_reflection_from_vswr, 147, 1},
    {"second_order_poles", proc_second_order_poles, 148, 2},
    {"shannon_capacity", proc_shannon_capacity, 150, 2},
    {"shannon_min_snr", proc_shannon_min_snr, 152, 2},
    {"signal_statistics", proc_signal_statistics, 154, 1},
    {"sine_rms", proc_sine_rms, 155, 1},
    {"snr_from_powers", proc_snr_from_powers, 156, 2},
    {"step_response", proc_step_response, 158, 3},
    {"thd", proc_thd, 161, 1},
    {"vswr_from_reflection", proc_vswr_from_reflection, 162, 1},
    {"watts_to_dbm", proc_watts_to_dbm, 163, 1},
    {"window_coefficients", proc_window_coefficients, 164, 3},
    {"window_mainlobe_width", proc_window_mainlobe_width, 167, 3},
};

// Walks the rows once and proves what the lookups rely on: keys strictly ascending, input runs
// that cover kParams without gap or overlap, counts within the limit, and optional inputs last in
// each run. It is evaluated by the compiler, where an index past the end of kParams is an error
// too, so a run that is too long stops the build either way.
constexpr bool rows_sorted_and_sized() {
  // Where the next run has to start: the sum of the counts of the rows already checked.
  size_t next = 0;
  // The order of the checks matters inside the loop: the start and count of a row are confirmed
  // before its entries in kParams are read.
  for (size_t i = 0; i < std::size(kRows); ++i) {
    // Strictly less, so a duplicate key fails as well as a misplaced one. The first row has no
    // predecessor to compare with.
    if (i > 0 && !(kRows[i - 1].key < kRows[i].key)) return false;
    // A start above the running sum would leave entries that belong to no row; one below it would
    // share entries with the row before. For example, butterworth_design starts at 14 with 4
    // inputs, so butterworth_magnitude must start at 18.
    if (kRows[i].first != next || kRows[i].count > kMaxProcParams) return false;
    // Optional inputs come after the required ones.
    bool seen_optional = false;
    // The flag starts afresh for each row, since a required input at the head of one run may well
    // follow an optional one at the tail of the run before, as "x" of cross_correlation follows
    // "er" of coax_impedance.
    for (size_t j = kRows[i].first; j < size_t(kRows[i].first) + kRows[i].count; ++j) {
      // For frequency_response the run is "b", "f", "fs", then the optional "a", which passes;
      // with "a" moved ahead of "fs" the required "fs" would come after an optional input and the
      // check would fail.
      if (kParams[j].optional()) seen_optional = true;
      else if (seen_optional) return false;
    }
    // Done for every row, so the sum stays equal to the end of the run just checked.
    next += kRows[i].count;
  }
  // Catches entries left over after the last row's run. Here window_mainlobe_width starts at 167
  // with 3 inputs, which gives 170, the size of kParams.
  return next == std::size(kParams);
}
// A fixed number on purpose of comparison: if a row and its inputs were dropped together and the
// later start indexes adjusted, the consistency check would still pass, but this count would not.
// It changes with each procedure added or removed.
static_assert(std::size(kRows) == 74);
// Changes whenever a procedure gains or loses an input, even if the number of rows stays the same.
static_assert(std::size(kParams) == 170);
// A table that breaks the rules does not compile, so the functions below use the rows without
// checking them again at run time.
static_assert(rows_sorted_and_sized());

// Builds the entry from a row by pointing at the start of its run in kParams. There is no bounds
// check here; the row must come from kRows, whose runs are proven to lie inside the array.
ProcEntry entry_of(const TableRow& row) {
  return ProcEntry{row.key, row.body, ProcParams(kParams + row.first, row.count)};
}

}  // namespace

// Matches the whole key exactly; a prefix, a different case or an empty key gives nullopt. An
// unknown key is an ordinary answer here, while a bad index in proc_entry_at throws.
std::optional<ProcEntry> find_proc_entry(std::string_view key) {
  // One past the last row: a bound for the search, not a row that may be read.
  const TableRow* end = kRows + std::size(kRows);
  // Finds the first row whose key is not less than the one sought, in about seven comparisons for
  // 74 rows. This works only because the comparison used here is the same ordering the
  // compile-time check applies to the rows.
  const TableRow* it = std::lower_bound(
      kRows, end, key, [](const TableRow& row, std::string_view k) { return row.key < k; });
  // The search yields a position even for a key that is absent, so the key found must be compared.
  // Looking for "dft" stops at "dft_bin", which differs. A key that sorts after the last row
  // yields end, and that has to be tested first because end must not be dereferenced.
  if (it == end || it->key != key) return std::nullopt;
  return entry_of(*it);
}

// Upper bound, exclusive, for the index given to proc_entry_at; together they let a caller go
// through the whole table.
size_t proc_entry_count() { return std::size(kRows); }

// Indexes follow the sorted order of the keys: 0 is alias_frequency and 73 is
// window_mainlobe_width. Inserting a procedure moves those after it, so the key, not the index, is
// the lasting way to name one.
ProcEntry proc_entry_at(size_t index) {
  // The index is unsigned, so this single comparison also rejects a negative number converted to
  // size_t. An index equal to the count is already out of range.
  if (index >= std::size(kRows)) throw qv::ProgramFault("procedure table index out of range");
  return entry_of(kRows[index]);
}

}  // namespace sp
