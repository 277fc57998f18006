// A question that says the words of a result in the plural, as the result's
// description does ("coefficients", "taps", "samples"), is read as saying
// them: the question's words and the description's are compared in normal
// form, and a data-list noun such as "samples" is no word the question must
// say.
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_member.h"

namespace result_words_test {
namespace {

using qv::Json;
using sp_test::member;

// One question per result whose description qualifies it with a plural
// word. Every reading names the result and notes no unsaid qualifier; the
// questions the reader reads completely are solved.
TEST(AskResultWords, PluralQualifiersOfAResultAreSaid) {
  const struct {
    const char* key;
    const char* target;
    const char* question;
    bool solved;
  } cases[] = {
      {"butterworth_design", "b",
       "What are the numerator coefficients of a 2nd-order Butterworth lowpass filter with a cutoff frequency of "
       "1 kHz at a sampling rate of 8 kHz?",
       true},
      {"butterworth_design", "a",
       "What are the denominator coefficients of a 2nd-order Butterworth lowpass filter with a cutoff frequency "
       "of 1 kHz at a sampling rate of 8 kHz?",
       true},
      {"fir_window_design", "h",
       "Design a FIR low-pass filter with a Hamming window, 5 taps, a cutoff frequency of 1 kHz and a sampling "
       "rate of 8 kHz. Give the filter taps.",
       true},
      {"fm_spectrum", "carson_bandwidth",
       "An FM signal has a peak frequency deviation of 75 kHz and a modulating frequency of 15 kHz. What is the "
       "Carson's rule bandwidth?",
       true},
      // Written as symbols, which the reader notes; the qualifier is said.
      {"notch_filter_design", "b",
       "A notch filter removes 60 Hz with a quality factor of 30 at a sampling rate of 1 kHz. What are the "
       "numerator coefficients b0, b1, b2?",
       false},
      {"periodogram", "freqs",
       "Compute the periodogram of x = [1, 0, -1, 0, 1, 0, -1, 0] at a sampling rate of 8 Hz. What are the "
       "frequencies freqs?",
       true},
      {"window_coefficients", "w", "A hann window has a window length of 2000. What are the window coefficients?",
       true},
      // Does not say "coefficients", which tells the window's coefficients
      // from its main-lobe width; "samples" itself is said.
      {"window_coefficients", "w", "A hann window has a window length of 2000. What are the window samples?", false},
  };
  const qv::Model& m = sp::registered_model();
  const auto index = qv::ask::question_index(m);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const qv::Procedure* p = m.find_procedure(c.key);
    ASSERT_NE(p, nullptr);
    const auto tokens = qv::ask::tokenize_question(c.question);
    const qv::ask::Reading r = qv::ask::read_procedure_question(*index, m, *p, tokens);
    EXPECT_EQ(r.target.value_or("<none>"), c.target);
    for (const std::string& note : r.doubt) EXPECT_EQ(note.find("the result is the"), std::string::npos) << note;

    const Json a = qv::ask::ask_question(m, c.question);
    EXPECT_EQ(member(a, "capability"), c.key);
    EXPECT_EQ(member(a, "target"), c.target);
    EXPECT_EQ(member(a, "outcome"), c.solved ? "SOLVED" : "NEEDS_INPUT") << member(a, "message");
    EXPECT_EQ(member(a, "message").find("the result is the"), std::string::npos);
  }
}

// The asked words leave out the plural of a data-list noun: "impulse
// response samples" asks for the impulse response.
TEST(AskResultWords, PluralDataNounsAreNoAskedWords) {
  const Json a = qv::ask::ask_question(sp::registered_model(),
                                       "Find the impulse response samples of the filter with b = [1] and "
                                       "a = [1, -0.5] for 4 samples.");
  EXPECT_EQ(member(a, "outcome"), "SOLVED") << member(a, "message");
  EXPECT_EQ(member(a, "capability"), "impulse_response");
  EXPECT_EQ(member(a, "target"), "h");
}

}  // namespace
}  // namespace result_words_test
