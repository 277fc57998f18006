// Questions about the embedded model read to the right capability, inputs,
// target and outcome, through the documented pass and through the readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace examples_test {
namespace {

using qv::Json;

std::string text_of(const Json& o, std::string_view name) {
  const Json* j = o.find(name);
  if (j == nullptr) return "<absent>";
  if (j->is_string()) return j->as_string();
  return qv::json_write(*j);
}

Json ask(const std::string& q) { return qv::ask::ask_question(sp::registered_model(), q); }

struct Case {
  const char* question;
  const char* outcome;
  const char* capability;  // "null" for none
  const char* inputs;      // the "inputs" member as compact JSON
  const char* target;      // "null" for none
  const char* reading;     // "<absent>" for failure objects without it
};

TEST(AskExamples, QuestionsReadToCapabilityInputsAndOutcome) {
  const Case cases[] = {
      {"A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?", "SOLVED", "alias_frequency",
       R"({"f":"7 kHz","fs":"10 kHz"})", "f_alias", "form"},
      {"A 8 kHz tone is sampled at 10 kHz. What is the alias frequency?", "SOLVED", "alias_frequency",
       R"({"f":"8 kHz","fs":"10 kHz"})", "f_alias", "form"},
      {"A 5 kHz Tone is sampled at 12 kHz. What is the alias frequency?", "SOLVED", "alias_frequency",
       R"({"f":"5 kHz","fs":"12 kHz"})", "f_alias", "form"},
      {"A 7 kHz tone is sampled. What is the alias frequency?", "NEEDS_INPUT", "null", "{}", "null", "form"},
      {"Compute the DFT of x = [1, 0, -1, 0].", "SOLVED", "dft_spectrum", R"({"x":"1, 0, -1, 0"})", "null", "form"},
      // A documented not-answered question that one capability also reads
      // through its value places is solved by that capability.
      {"Convert 0 W to dBm.", "INVALID_INPUT", "watts_to_dbm", R"({"P":"0 W"})", "null", "form"},
      {"What is the alias frequency when f = 7 kHz and fs = 10 kHz?", "SOLVED", "alias_frequency",
       R"({"f":"7 kHz","fs":"10 kHz"})", "f_alias", "reader"},
      {"What is the frequency resolution of a 1024-point DFT at a sampling rate of 8 kHz?", "SOLVED",
       "frequency_resolution", R"({"fs":"8 kHz","N":1024})", "df", "reader"},
      {"What is the alias frequency when f = 7 kHz and fs = 10000?", "NEEDS_INPUT", "alias_frequency",
       R"({"f":"7 kHz"})", "f_alias", "reader"},
      {"what is the of and", "UNRECOGNIZED_FORMAT", "null", "{}", "null", "<absent>"},
      {"   ", "UNRECOGNIZED_FORMAT", "null", "{}", "null", "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask(c.question);
    EXPECT_EQ(text_of(a, "outcome"), c.outcome) << text_of(a, "message");
    EXPECT_EQ(text_of(a, "capability"), c.capability);
    EXPECT_EQ(text_of(a, "inputs"), c.inputs);
    EXPECT_EQ(text_of(a, "target"), c.target);
    EXPECT_EQ(text_of(a, "reading"), c.reading);
  }
}

TEST(AskExamples, SolvedAnswerCarriesTheEngineAnswer) {
  const Json a = ask("A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?");
  EXPECT_EQ(text_of(a, "message"), "Alias (apparent) frequency after sampling.");
  const Json* answer = a.find("answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(text_of(*answer, "outcome"), "SOLVED");
  EXPECT_EQ(text_of(*answer, "value"), "3000.0");
  EXPECT_EQ(text_of(*answer, "unit"), "Hz");
  // The request never carries a procedure's target.
  EXPECT_EQ(text_of(*a.find("request"), "target"), "null");
  EXPECT_EQ(a.members().back().first, "answer");
}

TEST(AskExamples, MeaningWordsMakeEveryReadingIncomplete) {
  const struct {
    const char* question;
    const char* word;
  } cases[] = {
      {"What is the alias frequency when f = 7 kHz and fs = 10 kHz, not counting folds?", "not"},
      {"What is the alias frequency when f = 7 kHz and fs = 10 kHz? Don't round.", "dont"},
      {"What is the alias frequency when f = 7 kHz and fs = 10 kHz, turning counter-clockwise?", "clockwise"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask(c.question);
    EXPECT_EQ(text_of(a, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text_of(a, "capability"), "alias_frequency");
    EXPECT_NE(text_of(a, "message").find("the word '" + std::string(c.word) +
                                          "' changes the meaning in a way this reader does not read"),
              std::string::npos)
        << text_of(a, "message");
    EXPECT_EQ(a.find("answer"), nullptr);
  }
}

// A tone and the rate it is sampled at, where the words of both numbers
// speak only for the tone's input ("sampled" is in its meaning): neither
// number is put in it, nor in the sampling rate, and the message names both.
TEST(AskExamples, NoValueTakesAnInputThatAnUnplacedValueCouldTake) {
  const struct {
    const char* question;
    const char* values;  // as the note names them
  } cases[] = {
      {"A 2.4 GHz tone is sampled at 5 GHz. What is the alias frequency?", "2.4 GHz and 5 GHz"},
      {"A 2.4 MHz tone is sampled at 5 MHz. What is the alias frequency?", "2.4 MHz and 5 MHz"},
      {"A 2400 Hz tone is sampled at 5000 Hz. What is the alias frequency?", "2400 Hz and 5000 Hz"},
      {"A 7 kHz tone is sampled at 10 kHz. Find the alias frequency.", "7 kHz and 10 kHz"},
      {"If a 13 kHz tone is sampled at 8 kHz, what is the alias frequency?", "13 kHz and 8 kHz"},
      {"A 440 Hz tone is sampled at 1 kHz. Find the alias frequency.", "440 Hz and 1 kHz"},
      {"If a 3 MHz tone is sampled at 2 MHz, find the alias frequency.", "3 MHz and 2 MHz"},
      {"A tone of 7 kHz is sampled at 10 kHz. What is the alias frequency?", "7 kHz and 10 kHz"},
      {"A 7 kHz sinusoid is sampled at a sampling rate of 10 kHz. What is the alias frequency?",
       "7 kHz and 10 kHz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask(c.question);
    EXPECT_EQ(text_of(a, "outcome"), "NEEDS_INPUT");
    EXPECT_EQ(text_of(a, "capability"), "alias_frequency");
    EXPECT_EQ(text_of(a, "inputs"), "{}");
    EXPECT_EQ(text_of(a, "needs"), R"(["f","fs"])");
    EXPECT_NE(text_of(a, "message").find("2 stated value(s) could not be placed; which of " + std::string(c.values) +
                                          " is f is not clear from the words around them"),
              std::string::npos)
        << text_of(a, "message");
  }
}

TEST(AskExamples, LengthLimits) {
  EXPECT_EQ(text_of(ask(std::string(2001, 'a')), "message"), "The question is longer than 2000 characters.");
  EXPECT_NE(text_of(ask(std::string(2000, 'a')), "outcome"), "INVALID_INPUT");
  std::string letters;
  for (int i = 0; i < 2000; ++i) letters += "\xC3\xA9";  // é: two bytes, one character
  EXPECT_NE(text_of(ask(letters), "outcome"), "INVALID_INPUT");
  std::string many;
  for (int i = 0; i < 400; ++i) many += "a ";
  const Json a = ask(many);
  EXPECT_EQ(text_of(a, "outcome"), "INVALID_INPUT");
  EXPECT_EQ(text_of(a, "message"), "The question is too long to read.");
}

TEST(AskExamples, TraceWritesAtMostEightLinesOnlyForExactlyOne) {
  const char* q = "Design a 3rd-order Butterworth low-pass filter with a cutoff frequency of 1 kHz at a sampling "
                  "rate of 8 kHz. Give the coefficients.";
  const struct {
    const char* value;
    size_t lines;
  } cases[] = {{"1", 8}, {"true", 0}, {"1 ", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    if (c.value != nullptr) setenv("QV_ASK_DEBUG", c.value, 1);
    else unsetenv("QV_ASK_DEBUG");
    testing::internal::CaptureStderr();
    ask(q);
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (char ch : err) lines += ch == '\n';
    EXPECT_EQ(lines, c.lines) << (c.value ? c.value : "unset");
    if (c.lines > 0) {
      EXPECT_EQ(err.rfind("butterworth_design", 0), 0u) << err;
    }
  }
  unsetenv("QV_ASK_DEBUG");
}

}  // namespace
}  // namespace examples_test
