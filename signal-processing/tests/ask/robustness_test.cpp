// Questions made of arbitrary pieces (numbers, units, groups, marks, words
// of the model) always get an answer object with an outcome and a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "signal_processing/registration/registered_model.h"

namespace robustness_test {
namespace {

TEST(AskRobustness, ArbitraryQuestionsAlwaysGetAnOutcome) {
  const std::vector<std::string> pieces = {
      "What", "is", "the", "alias", "frequency", "of", "a", "7", "kHz", "tone", "sampled", "at", "10", "?", ".",
      "=", ":", "fs", "f", "x", "[1, 2, 3]", "[[1, 2], [3, 4]]", "(1, 2)", "[1, a]", "%", "^", "2", "-3.5e2",
      "and", ",", "not", "dB", "m/s", "/", "Butterworth", "low-pass", "lowpass", "highpass", "order", "N", "b",
      "1e400", "nan", "\xC2\xB0" "C", "\xCE\xBB", "SNR", "BPSK", "(", ")", "[", "]", "how", "far", "Find"};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const qv::Model& m = sp::registered_model();
  for (int q = 0; q < 300; ++q) {
    std::string text;
    const size_t n = 1 + next() % 40;
    for (size_t i = 0; i < n; ++i) {
      if (i > 0 && next() % 3 != 0) text += ' ';
      text += pieces[next() % pieces.size()];
    }
    SCOPED_TRACE(text);
    const qv::Json a = qv::ask::ask_question(m, text);
    ASSERT_TRUE(a.is_object());
    const qv::Json* outcome = a.find("outcome");
    const qv::Json* message = a.find("message");
    ASSERT_TRUE(outcome != nullptr && outcome->is_string());
    ASSERT_TRUE(message != nullptr && message->is_string());
    EXPECT_FALSE(message->as_string().empty());
  }
}

TEST(AskRobustness, LongestQuestionIsRead) {
  // 398 tokens of numbers and units: every reader runs over all of them.
  std::string text = "What is the alias frequency";
  for (int i = 0; i < 196; ++i) text += " " + std::to_string(i) + " kHz";
  text += "?";
  const qv::Json a = qv::ask::ask_question(sp::registered_model(), text);
  EXPECT_EQ(a.find("outcome")->as_string(), "NEEDS_INPUT");
}

}  // namespace
}  // namespace robustness_test
