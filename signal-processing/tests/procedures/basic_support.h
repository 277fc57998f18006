#pragma once
// Calling the sampling, decibel, capacity, line, antenna, noise and radar
// bodies from tests: argument builders, a key-to-body table and readers of
// the result dict.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"
#include "support/body_call.h"

namespace sp_test {

// The body of one of the 26 keys of this group, or nullptr.
inline sp::ProcBody body_of(std::string_view key) {
#define SP_TEST_BODY(k) \
  if (key == #k) return &sp::proc_##k;
  SP_TEST_BODY(alias_frequency)
  SP_TEST_BODY(nyquist_rate)
  SP_TEST_BODY(period_from_frequency)
  SP_TEST_BODY(frequency_from_period)
  SP_TEST_BODY(sine_rms)
  SP_TEST_BODY(quantization_snr)
  SP_TEST_BODY(signal_statistics)
  SP_TEST_BODY(watts_to_dbm)
  SP_TEST_BODY(dbm_to_watts)
  SP_TEST_BODY(power_ratio_to_db)
  SP_TEST_BODY(db_to_power_ratio)
  SP_TEST_BODY(amplitude_ratio_to_db)
  SP_TEST_BODY(db_to_amplitude_ratio)
  SP_TEST_BODY(snr_from_powers)
  SP_TEST_BODY(dbm_power_sum)
  SP_TEST_BODY(shannon_capacity)
  SP_TEST_BODY(shannon_min_snr)
  SP_TEST_BODY(quarter_wave_transformer)
  SP_TEST_BODY(coax_impedance)
  SP_TEST_BODY(free_space_path_loss)
  SP_TEST_BODY(friis_received_power)
  SP_TEST_BODY(dish_antenna_gain)
  SP_TEST_BODY(noise_figure_cascade)
  SP_TEST_BODY(radar_received_power)
  SP_TEST_BODY(radar_max_range)
  SP_TEST_BODY(radar_doppler)
#undef SP_TEST_BODY
  return nullptr;
}

// Calls the body of key with copies of args (the body takes them over).
inline PyResult<PyValue> call(std::string_view key, const std::vector<PyValue>& args) {
  return call_copies(body_of(key), key, args);
}

// The output named key, if the dict has it.
inline std::optional<PyValue> output(const PyValue& dict, std::string_view key) {
  for (const qv::DictPair& p : dict.dict().pairs)
    if (p.first.is(PyKind::Str) && p.first.str() == key) return p.second;
  return std::nullopt;
}

}  // namespace sp_test
