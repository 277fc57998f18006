#pragma once
// Calling the Fourier-series, reflection, modulation and error-rate bodies
// from tests: argument builders, a key-to-body table, readers of the result
// dict and a comparison of an output with its expected value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/result.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/runtime/value.h"
#include "signal_processing/procedures/procedures.h"
#include "support/body_call.h"

namespace sp_comm_test {

using namespace sp_test;

// The body of one of the 17 keys of this group, or nullptr.
inline sp::ProcBody comm_body(std::string_view key) {
#define SP_TEST_BODY(k) \
  if (key == #k) return &sp::proc_##k;
  SP_TEST_BODY(fourier_series_harmonic)
  SP_TEST_BODY(rect_pulse_spectrum)
  SP_TEST_BODY(exponential_pulse_spectrum)
  SP_TEST_BODY(thd)
  SP_TEST_BODY(analytic_envelope)
  SP_TEST_BODY(vswr_from_reflection)
  SP_TEST_BODY(reflection_from_vswr)
  SP_TEST_BODY(reflection_coefficient)
  SP_TEST_BODY(input_impedance)
  SP_TEST_BODY(am_power)
  SP_TEST_BODY(am_modulation_index)
  SP_TEST_BODY(fm_spectrum)
  SP_TEST_BODY(bpsk_ber)
  SP_TEST_BODY(qpsk_error_rates)
  SP_TEST_BODY(noncoherent_ber)
  SP_TEST_BODY(mpsk_symbol_error)
  SP_TEST_BODY(mqam_symbol_error)
#undef SP_TEST_BODY
  return nullptr;
}

// Calls the body of key with copies of args (the body takes them over).
inline PyResult<PyValue> run(std::string_view key, const std::vector<PyValue>& args) {
  return call_copies(comm_body(key), key, args);
}

// The output named key as a double (NaN when missing or not a number).
inline double num(const PyValue& dict, std::string_view key) {
  for (const qv::DictPair& p : dict.dict().pairs) {
    if (p.first.is(PyKind::Str) && p.first.str() == key) {
      if (!p.second.is(PyKind::Float)) return std::nan("");
      return p.second.as_float();
    }
  }
  return std::nan("");
}

// The items of a List output as doubles.
inline std::vector<double> floats(const PyValue& dict, std::string_view key) {
  std::vector<double> out;
  for (const qv::DictPair& p : dict.dict().pairs) {
    if (p.first.is(PyKind::Str) && p.first.str() == key && p.second.is(PyKind::List)) {
      for (const PyValue& v : p.second.seq().items) out.push_back(v.is(PyKind::Float) ? v.as_float() : std::nan(""));
    }
  }
  return out;
}

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An expected output: rel < 0 asks for the exact bits, else a relative
// tolerance (absolute below 1e-300).
struct Want {
  const char* key;
  double value;
  double rel = -1.0;
};

inline ::testing::AssertionResult matches(double got, const Want& w) {
  if (w.rel < 0) {
    if (same_bits(got, w.value)) return ::testing::AssertionSuccess();
  } else if (std::isinf(w.value)) {
    if (got == w.value) return ::testing::AssertionSuccess();
  } else if (std::fabs(got - w.value) <= w.rel * std::fmax(std::fabs(w.value), 1e-300)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << w.key << ": got " << qv::repr_value(F(got)) << ", want "
                                       << qv::repr_value(F(w.value));
}

}  // namespace sp_comm_test
