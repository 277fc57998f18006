// Messages about given values, through the model's capabilities: a
// character that does not show (a zero-width space, a direction mark, a byte
// order mark, a byte that is not UTF-8) is quoted as an escape, so the user
// sees why a value that looks right was refused.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "signal_processing/registration/registered_model.h"

namespace quoted_inputs_test {
namespace {

TEST(ModelQuotedInputs, InvisibleCharactersAreQuotedVisibly) {
  struct Case {
    const char* label;
    std::string key;
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string message;
  };
  const std::string frequency = ": give a number and a unit of frequency (e.g. '3 Hz').";
  const std::vector<Case> cases = {
      {"zero-width space before the unit", "fm_spectrum", {{"df", "5000\u200b Hz"}, {"fm", "15000 Hz"}},
       "cannot read df='5000\\u200b Hz'" + frequency},
      {"right-to-left override after the unit", "fm_spectrum", {{"df", "5000 Hz\u202e"}, {"fm", "15000 Hz"}},
       "cannot read df='5000 Hz\\u202e'" + frequency},
      {"a byte that is not UTF-8", "fm_spectrum", {{"df", "5000\xff Hz"}, {"fm", "15000 Hz"}},
       "cannot read df='5000\\udcff Hz'" + frequency},
      {"left-to-right mark in a choice", "butterworth_design",
       {{"N", "2"}, {"fc", "1000 Hz"}, {"fs", "8000 Hz"}, {"btype", "low\u200epass"}},
       "btype: one of lowpass, highpass; got 'low\\u200epass'."},
      {"byte order mark before a choice", "window_coefficients",
       {{"window", "\ufeffhann"}, {"N", "4"}, {"form", "periodic"}},
       "window: one of rectangular, hann, hamming, blackman; got '\\ufeffhann'."},
      {"zero-width space in a whole number", "window_coefficients",
       {{"window", "hann"}, {"N", "4\u200b"}, {"form", "periodic"}}, "N: '4\\u200b' is not a number."},
      {"zero-width space in a list item", "thd", {{"V", "10, 0.5\u200b, 0.3"}}, "V: '0.5\\u200b' is not a number."},
      {"zero-width space in an input's name", "fm_spectrum", {{"d\u200bf", "5000 Hz"}, {"fm", "15000 Hz"}},
       "'d\\u200bf' is not an input of fm_spectrum. It takes: df (peak frequency deviation), fm (modulating "
       "(message) frequency), n (sideband number (default 1))."},
      {"zero-width space in the key", "fm_spectrum\u200b", {{"df", "5000 Hz"}},
       "unknown capability 'fm_spectrum\\u200b'"},
      // The clip counts the escapes as they show and cuts none of them.
      {"a long value", "fm_spectrum", {{"df", "5000 " + std::string(60, 'H') + "\u200b\u200b\u200bz"}, {"fm", "15000 Hz"}},
       "cannot read df='5000 " + std::string(60, 'H') + "\\u200b\\u200b\u2026" + frequency},
  };
  for (const Case& c : cases) {
    std::vector<qv::GivenInput> inputs;
    for (const auto& [name, text] : c.inputs) inputs.push_back({name, qv::InputValue::text(text)});
    const qv::Answer a = qv::solve(sp::registered_model(), c.key, inputs);
    EXPECT_EQ(a.outcome, qv::Outcome::InvalidInput) << c.label;
    EXPECT_EQ(a.message, c.message) << c.label;
  }
}

}  // namespace
}  // namespace quoted_inputs_test
