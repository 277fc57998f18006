// Questions about the embedded model read to the right capability, inputs,
// target and outcome, through the documented pass and through the readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

#include "answer_text.h"

namespace examples_test {
namespace {

using qv::Json;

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
      // A documented question's target is the side it converts to.
      {"Convert 0 W to dBm.", "INVALID_INPUT", "watts_to_dbm", R"({"P":"0 W"})", "dBm", "form"},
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

// Two numbers whose words speak only for the tone's input ("sampled" and
// "sinusoid" are in its meaning): neither is put in it, nor in the sampling
// rate, and the message names both.
TEST(AskExamples, NoValueTakesAnInputThatAnUnplacedValueCouldTake) {
  const struct {
    const char* question;
    const char* values;  // as the note names them
  } cases[] = {
      {"A sampled tone of 2.4 GHz and a sampled sinusoid of 5 GHz. What is the alias frequency?",
       "2.4 GHz and 5 GHz"},
      {"What is the alias frequency of a sampled tone of 7 kHz and a sampled sinusoid of 10 kHz?",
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

// A value is placed only with its unit understood, and the words right
// before it decide its input: the ask box's example in other units and
// wordings, rates of bits in their usual spellings, symbols that differ only
// in case, and units that no reading knows (left unplaced, the message
// naming them). Answers are checked against the Shannon limit and the fold.
TEST(AskExamples, ValuesAreReadWithTheirUnits) {
  const struct {
    const char* question;
    const char* capability;
    const char* inputs;
    const char* note;  // in the message; "" for a solved reading
  } cases[] = {
      {"A 7 GHz tone is sampled at 10 GHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"7 GHz","fs":"10 GHz"})", ""},
      {"A 7 MHz tone is sampled at 10 MHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"7 MHz","fs":"10 MHz"})", ""},
      {"A 7 Hz tone is sampled at 10 Hz. What is the alias frequency?", "alias_frequency",
       R"({"f":"7 Hz","fs":"10 Hz"})", ""},
      {"A 7 kHz sinusoid is sampled at a sampling rate of 10 kHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"7 kHz","fs":"10 kHz"})", ""},
      {"If a 13 kHz tone is sampled at 8 kHz, what is the alias frequency?", "alias_frequency",
       R"({"f":"13 kHz","fs":"8 kHz"})", ""},
      {"A tone of 440 Hz is sampled at 1 kHz. Find the alias frequency.", "alias_frequency",
       R"({"f":"440 Hz","fs":"1 kHz"})", ""},
      {"A 2.4 GHz tone is sampled at a rate of 5 GHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"2.4 GHz","fs":"5 GHz"})", ""},
      {"A 7 kHz tone is sampled at 10 THz. What is the alias frequency?", "alias_frequency", R"({"f":"7 kHz"})",
       "10 THz: this reader does not know the unit THz"},
      {"What minimum SNR is needed to send 20 Mbit/s over a bandwidth of 5 MHz?", "shannon_min_snr",
       R"({"C":20000000.0,"B":"5 MHz"})", "the question does not name a result this capability gives"},
      {"What minimum SNR is needed to send 64 kbit/s over a bandwidth of 5 kHz?", "shannon_min_snr",
       R"({"C":64000.0,"B":"5 kHz"})", "the question does not name a result this capability gives"},
      {"What minimum SNR is needed to send 1 Gbit/s over a bandwidth of 200 MHz?", "shannon_min_snr",
       R"({"C":1000000000.0,"B":"200 MHz"})", "the question does not name a result this capability gives"},
      {"What minimum SNR is needed to send 100 Mbps over a bandwidth of 20 MHz?", "shannon_min_snr",
       R"({"C":100000000.0,"B":"20 MHz"})", "the question does not name a result this capability gives"},
      {"What minimum SNR is needed to send 56 kbps over a bandwidth of 4 kHz?", "shannon_min_snr",
       R"({"C":56000.0,"B":"4 kHz"})", "the question does not name a result this capability gives"},
      {"What minimum SNR is needed to send 2 megabits per second over a bandwidth of 1 MHz?", "shannon_min_snr",
       R"({"C":2000000.0,"B":"1 MHz"})", "the question does not name a result this capability gives"},
      {"What minimum SNR is needed to send 20 Mbaud/s over a bandwidth of 5 MHz?", "shannon_min_snr",
       R"({"B":"5 MHz"})", "20 Mbaud/s: this reader does not know the unit Mbaud/s"},
      {"What minimum SNR is needed to send 20 MB/s over a bandwidth of 5 MHz?", "shannon_min_snr",
       R"({"B":"5 MHz"})", "20 MB/s: this reader does not know the unit MB/s"},
      {"What is the Shannon capacity of a 20 Mbit/s channel with an SNR of 30 dB?", "shannon_capacity",
       R"({"snr_db":30.0})", "20 Mbit/s: no input here takes a rate in bits per second"},
      {"What is the characteristic impedance of a coaxial line with D = 0.5 cm and d = 1.5 mm?", "coax_impedance",
       R"({"D":"0.5 cm","d":"1.5 mm"})", ""},
      {"What is the characteristic impedance of a coaxial line with d = 1 mm and D = 3.5 mm?", "coax_impedance",
       R"({"D":"3.5 mm","d":"1 mm"})", ""},
      {"What is the characteristic impedance of a coaxial line with an outer diameter D of 3.5 mm and an inner "
       "diameter d of 1 mm?",
       "coax_impedance", R"({"D":"3.5 mm","d":"1 mm"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask(c.question);
    EXPECT_EQ(text_of(a, "capability"), c.capability) << text_of(a, "message");
    EXPECT_EQ(text_of(a, "inputs"), c.inputs) << text_of(a, "message");
    if (c.note[0] == '\0') {
      EXPECT_EQ(text_of(a, "outcome"), "SOLVED") << text_of(a, "message");
    } else {
      EXPECT_EQ(text_of(a, "outcome"), "NEEDS_INPUT");
      EXPECT_NE(text_of(a, "message").find(c.note), std::string::npos) << text_of(a, "message");
    }
  }
  // The rate read from the question gives the Shannon limit of 11.76 dB
  // (2^(20e6/5e6) - 1 = 15), not the -55.57 dB of a rate of 20 bit/s.
  const Json a = ask("What minimum SNR is needed to send 20 Mbit/s over a bandwidth of 5 MHz?");
  std::vector<qv::GivenInput> inputs;
  for (const auto& [name, value] : a.find("inputs")->members())
    inputs.push_back(qv::GivenInput{name, value.is_string() ? qv::InputValue::text(value.as_string())
                                                            : qv::InputValue::number(std::stod(std::string(value.number_text())))});
  const qv::Answer answer = qv::solve(sp::registered_model(), "shannon_min_snr", inputs);
  ASSERT_EQ(answer.outcome, qv::Outcome::Solved) << answer.message;
  ASSERT_TRUE(answer.value.has_value());
  EXPECT_NEAR(*answer.value, 11.760912590556813, 1e-9);
}

// Numbers and units as people write them: thousands commas, bit rates and
// hertz in any case of letters, ohms, and values named by the words after
// them. Each question places what it states, or leaves a value unplaced
// with a note that says why; the answers are those of the values stated.
TEST(AskExamples, NumbersAndUnitsAsPeopleWriteThem) {
  const struct {
    const char* question;
    const char* capability;
    const char* inputs;
    const char* outcome;
    const char* note;  // in the message; "" for none looked for
  } cases[] = {
      {"A 2,500 Hz tone is sampled at 2 kHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"2500 Hz","fs":"2 kHz"})", "SOLVED", ""},
      {"A 12,000 Hz tone is sampled at 10 kHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"12000 Hz","fs":"10 kHz"})", "SOLVED", ""},
      {"A 44,100 Hz sampling rate and a 30 kHz tone. What is the alias frequency?", "alias_frequency",
       R"({"f":"30 kHz","fs":"44100 Hz"})", "SOLVED", ""},
      {"A 30 kHz tone is sampled at 44,100 Hz. What is the alias frequency?", "alias_frequency",
       R"({"f":"30 kHz","fs":"44100 Hz"})", "SOLVED", ""},
      {"A 7 KHz tone is sampled at 10 khz. What is the alias frequency?", "alias_frequency",
       R"({"f":"7 kHz","fs":"10 kHz"})", "SOLVED", ""},
      {"What is the alias frequency of 7000 HZ sampled at 10 kHz?", "alias_frequency",
       R"({"f":"7000 Hz","fs":"10 kHz"})", "SOLVED", ""},
      {"A 2,5 kHz tone is sampled at 2 kHz. What is the alias frequency?", "alias_frequency", R"({"fs":"2 kHz"})",
       "NEEDS_INPUT", "2,5 kHz: a comma is read in a number only before groups of three digits"},
      {"What is the frequency resolution of a 1,024-point DFT sampled at 8 kHz?", "frequency_resolution",
       R"({"fs":"8 kHz","N":1024})", "SOLVED", ""},
      {"A 1,500 W carrier is amplitude modulated with m = 0.6. What is the total power?", "am_power",
       R"({"Pc":"1500 W","m":0.6})", "NEEDS_INPUT", ""},
      {"Mean and RMS of the samples 1,000, 2,000, 3,000", "signal_statistics", R"({"x":[1000.0,2000.0,3000.0]})",
       "SOLVED", ""},
      {"What minimum SNR is needed to send 1,000,000 bit/s over a bandwidth of 250 kHz?", "shannon_min_snr",
       R"({"C":1000000.0,"B":"250 kHz"})", "NEEDS_INPUT", ""},
      {"What minimum SNR is needed to send 2,048 kbit/s over a bandwidth of 250 kHz?", "shannon_min_snr",
       R"({"C":2048000.0,"B":"250 kHz"})", "NEEDS_INPUT", ""},
      {"What minimum SNR is needed for a data rate of 10 mbps over a bandwidth of 2 MHz?", "shannon_min_snr",
       R"({"C":10000000.0,"B":"2 MHz"})", "NEEDS_INPUT", ""},
      {"What minimum SNR is needed to send 100 mbps over a bandwidth of 20 MHz?", "shannon_min_snr",
       R"({"C":100000000.0,"B":"20 MHz"})", "NEEDS_INPUT", ""},
      {"What minimum SNR is needed to send 1 gbps over a bandwidth of 200 MHz?", "shannon_min_snr",
       R"({"C":1000000000.0,"B":"200 MHz"})", "NEEDS_INPUT", ""},
      {"What minimum SNR is needed to send 100 MBPS over a bandwidth of 20 MHz?", "shannon_min_snr",
       R"({"C":100000000.0,"B":"20 MHz"})", "NEEDS_INPUT", ""},
      {"What minimum SNR is needed to send 20 Mbaud over a bandwidth of 5 MHz?", "shannon_min_snr",
       R"({"B":"5 MHz"})", "NEEDS_INPUT", "20 Mbaud: this reader does not know the unit Mbaud"},
      {"What is the impedance of a quarter-wave matching section between a 50 ohms line and a 200 ohms load?",
       "quarter_wave_transformer", R"({"RL":"200 ohm","Z0":"50 ohm"})", "NEEDS_INPUT", ""},
      {"What is the Carson bandwidth of an FM signal with 75 kHz deviation and a 15 kHz modulating frequency?",
       "fm_spectrum", R"({"df":"75 kHz","fm":"15 kHz"})", "NEEDS_INPUT", ""},
      {"What is the Carson bandwidth of an FM signal with 5 kHz peak deviation and a 1 kHz modulating tone?",
       "fm_spectrum", R"({"df":"5 kHz","fm":"1 kHz"})", "NEEDS_INPUT", ""},
      {"What is the modulation index of an AM envelope with 10 V maximum and 2 V minimum?", "am_modulation_index",
       R"({"Vmax":"10 V","Vmin":"2 V"})", "SOLVED", ""},
      // The verb names the action: "at" after its object is its rate, and
      // the object's value is the tone's, never the sampling rate.
      {"Sampling a 25 kHz tone at 10 kHz, what is the alias frequency?", "alias_frequency",
       R"({"f":"25 kHz","fs":"10 kHz"})", "SOLVED", ""},
      {"When sampling a 9 kHz signal at 8 kHz, what is the apparent frequency?", "alias_frequency",
       R"({"f":"9 kHz","fs":"8 kHz"})", "SOLVED", ""},
      // The verb's object is named by its own noun: a "tone" is the
      // sampled frequency.
      {"Sampling a 25 kHz tone gives what alias frequency?", "alias_frequency", R"({"f":"25 kHz"})", "NEEDS_INPUT",
       "it needs: fs)"},
      {"Sampling a 5 kHz tone at 8 kHz with a 256-point DFT, what is the frequency resolution?",
       "frequency_resolution", R"({"fs":"8 kHz","N":256})", "NEEDS_INPUT", ""},
      // A verb in its base or third-person form, known by its subject or
      // its object, names the action as "Sampling" does.
      {"If we sample a 25 kHz tone at 20 kHz, what is the alias frequency?", "alias_frequency",
       R"({"f":"25 kHz","fs":"20 kHz"})", "SOLVED", ""},
      {"We sample a 13 kHz sinusoid at 8 kHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"13 kHz","fs":"8 kHz"})", "SOLVED", ""},
      {"If we sample at 20 kHz a 25 kHz tone, what is the alias frequency?", "alias_frequency",
       R"({"f":"25 kHz","fs":"20 kHz"})", "SOLVED", ""},
      {"They sample a 9 kHz signal at 8 kHz. What is the apparent frequency?", "alias_frequency",
       R"({"f":"9 kHz","fs":"8 kHz"})", "SOLVED", ""},
      {"A tone of 5 kHz sampled at 8 kHz with a 256-point DFT, what is the frequency resolution?",
       "frequency_resolution", R"({"fs":"8 kHz","N":256})", "NEEDS_INPUT", "1 stated value(s) could not be placed"},
      // What the question asks right after the last value is no name of it.
      {"A 25 kHz tone sampled at 20 kHz gives what alias frequency?", "alias_frequency",
       R"({"f":"25 kHz","fs":"20 kHz"})", "SOLVED", ""},
      {"A tone of 25 kHz sampled at 20 kHz gives what alias frequency?", "alias_frequency",
       R"({"f":"25 kHz","fs":"20 kHz"})", "SOLVED", ""},
      {"A 1024-point DFT at 48 kHz gives what frequency resolution?", "frequency_resolution",
       R"({"fs":"48 kHz","N":1024})", "SOLVED", ""},
      // An index written with the asked quantity is its bin, not the samples.
      {"Compute the DFT bin X[2] of the samples [0, 1, 0, -1].", "dft_bin", R"({"x":[0,1,0,-1],"k":2})",
       "NEEDS_INPUT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = ask(c.question);
    EXPECT_EQ(text_of(a, "capability"), c.capability) << text_of(a, "message");
    EXPECT_EQ(text_of(a, "inputs"), c.inputs) << text_of(a, "message");
    EXPECT_EQ(text_of(a, "outcome"), c.outcome) << text_of(a, "message");
    EXPECT_NE(text_of(a, "message").find(c.note), std::string::npos) << text_of(a, "message");
  }
  // The fold of 2500 Hz about 2 kHz, of 30 kHz about 44.1 kHz and of 25 kHz
  // about 10 kHz and about 20 kHz.
  const struct {
    const char* question;
    const char* value;
  } answers[] = {
      {"A 2,500 Hz tone is sampled at 2 kHz. What is the alias frequency?", "500.0"},
      {"A 30 kHz tone is sampled at 44,100 Hz. What is the alias frequency?", "14100.0"},
      {"Sampling a 25 kHz tone at 10 kHz, what is the alias frequency?", "5000.0"},
      {"If we sample a 25 kHz tone at 20 kHz, what is the alias frequency?", "5000.0"},
      {"A tone of 25 kHz sampled at 20 kHz gives what alias frequency?", "5000.0"},
  };
  for (const auto& c : answers) {
    const Json a = ask(c.question);
    ASSERT_NE(a.find("answer"), nullptr) << c.question;
    EXPECT_EQ(text_of(*a.find("answer"), "value"), c.value) << c.question;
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

// The words that name a stated value, as people write questions: one table
// of questions with the capability, the values placed and the outcome, in
// groups by rule. The same rule reads the same question alike with other
// numbers, units and word order.
struct Row {
  const char* question;
  const char* capability;
  const char* inputs;   // the "inputs" member as compact JSON
  const char* outcome;  // SOLVED, or NEEDS_INPUT for a reading left incomplete
  // In the message: the note that says why a value is left unplaced. ""
  // where every stated value is placed: then no value is left unplaced and
  // none is said to be named as a result.
  const char* note;
  const char* value;  // the answer's value; "" where none is looked at
};

// Notes that no question here may get: what a term, an ordinal or a number
// written as the name writes it is, is read.
constexpr const char* kNeverNoted[] = {"the question asks about '/'", "'nd'", "'th'", "'rd'", "'low'",
                                       "the symbol 'dc'", "a decimal is written 1.5.250", "a decimal is written 1.2)",
                                       "the asked 'snr'", "asks about 'sampled'", "asks about 'fs'"};

void check_row(const Row& row) {
  SCOPED_TRACE(row.question);
  const Json a = qv::ask::ask_question(sp::registered_model(), row.question);
  const std::string message = expect_reading(a, row.capability, row.inputs, row.outcome, row.note);
  if (*row.note == '\0') {
    EXPECT_EQ(message.find("describe a result"), std::string::npos) << message;
  }
  for (const char* never : kNeverNoted) EXPECT_EQ(message.find(never), std::string::npos) << message;
  if (*row.value != '\0') {
    const Json* answer = a.find("answer");
    EXPECT_NE(answer, nullptr) << message;
    if (answer != nullptr) {
      EXPECT_EQ(text_of(*answer, "value"), row.value);
    }
  }
}

TEST(AskNamingRules, Table) {
  const Row rows[] = {
      // A name written right before its value names that value; the words
      // after the value before it name it only where they are not this name.
      {"magnitude of a 4th order butterworth at 3 kHz cutoff 1 kHz", "butterworth_magnitude",
       R"({"N":4,"fc":"1 kHz","f":"3 kHz"})", "SOLVED", "", "0.01234473828166939"},
      {"butterworth magnitude at 2 kHz cutoff 1 kHz order 4", "butterworth_magnitude",
       R"({"N":4,"fc":"1 kHz","f":"2 kHz"})", "SOLVED", "", "0.06237828615518053"},
      {"magnitude of a 2nd order butterworth at 500 Hz cutoff 2 kHz", "butterworth_magnitude",
       R"({"N":2,"fc":"2 kHz","f":"500 Hz"})", "SOLVED", "", ""},
      {"SNR at 50 mW noise 2 mW", "snr_from_powers", R"({"Ps":"50 mW","Pn":"2 mW"})", "NEEDS_INPUT", "", ""},
      {"SNR at 80 uW noise 1 uW", "snr_from_powers", R"({"Ps":"80 uW","Pn":"1 uW"})", "NEEDS_INPUT", "", ""},
      {"SNR: noise 2 mW signal 50 mW", "snr_from_powers", R"({"Ps":"50 mW","Pn":"2 mW"})", "NEEDS_INPUT", "", ""},
      {"group delay of b = [1, 2, 1] at 1 kHz fs 8 kHz", "group_delay",
       R"({"b":[1,2,1],"f":"1 kHz","fs":"8 kHz"})", "NEEDS_INPUT", "", ""},
      {"group delay of b = [1, 2, 1] at 2 kHz fs 16 kHz", "group_delay",
       R"({"b":[1,2,1],"f":"2 kHz","fs":"16 kHz"})", "NEEDS_INPUT", "", ""},
      {"butterworth design order 4 at 8 kHz cutoff 1 kHz lowpass", "butterworth_design",
       R"({"N":4,"fc":"1 kHz","fs":"8 kHz","btype":"lowpass"})", "NEEDS_INPUT", "", ""},
      {"FIR window design hann 21 taps at 16 kHz cutoff 2 kHz", "fir_window_design",
       R"({"N":21,"fc":"2 kHz","fs":"16 kHz","window":"hann"})", "NEEDS_INPUT", "", ""},
      {"bilinear RC lowpass at 8 kHz cutoff 1 kHz", "bilinear_rc_lowpass", R"({"fc":"1 kHz","fs":"8 kHz"})",
       "NEEDS_INPUT", "", ""},
      {"bilinear RC lowpass: cutoff 5 kHz sampling rate 48 kHz", "bilinear_rc_lowpass",
       R"({"fc":"5 kHz","fs":"48 kHz"})", "NEEDS_INPUT", "", ""},
      // ("coax" is the coaxial line of the capability's name, cut short.)
      {"coax impedance with inner 1 mm outer 4 mm", "coax_impedance", R"({"D":"4 mm","d":"1 mm"})", "SOLVED", "", ""},
      {"coax impedance with outer 4 mm inner 1 mm", "coax_impedance", R"({"D":"4 mm","d":"1 mm"})", "SOLVED", "", ""},
      {"quarter-wave transformer: line 50 ohm load 100 ohm", "quarter_wave_transformer",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", "NEEDS_INPUT", "", ""},
      {"quarter-wave transformer: load 300 ohm line 75 ohm", "quarter_wave_transformer",
       R"({"RL":"300 ohm","Z0":"75 ohm"})", "NEEDS_INPUT", "", ""},
      // The asked quantity before "of" and a value is that value's, not its
      // name; a result named further on is stated, noted and not kept.
      {"the alias of 7 kHz fs 10 kHz", "alias_frequency", R"({"f":"7 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
      {"the alias of 13 kHz fs 8 kHz", "alias_frequency", R"({"f":"13 kHz","fs":"8 kHz"})", "SOLVED", "", "3000.0"},
      {"What sampling rate gives an apparent frequency of 3 kHz for a 10 kHz tone?", "alias_frequency",
       R"({"f":"10 kHz"})", "NEEDS_INPUT", "the words before 3 describe a result, not fs", ""},
      // A participle right after a value that qualifies a noun names the
      // action the value is the rate of; "sampled at" as before.
      {"A 10 kHz sampled signal contains a 3 kHz tone. What is the alias frequency?", "alias_frequency",
       R"({"f":"3 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
      {"What is the alias of a 3 kHz tone in a 10 kHz sampled signal?", "alias_frequency",
       R"({"f":"3 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
      {"A 10 kHz sampled system receives a 3 kHz tone. What is the alias frequency?", "alias_frequency",
       R"({"f":"3 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
      {"A 48 kHz sampled signal contains a 30 kHz tone. What is the alias frequency?", "alias_frequency",
       R"({"f":"30 kHz","fs":"48 kHz"})", "SOLVED", "", "18000.0"},
      {"A signal sampled at 10 kHz contains a 3 kHz tone. What is the alias frequency?", "alias_frequency",
       R"({"f":"3 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
      {"A tone of 25 kHz sampled at 20 kHz gives what alias frequency?", "alias_frequency",
       R"({"f":"25 kHz","fs":"20 kHz"})", "SOLVED", "", "5000.0"},
      // The words after a value name it where they are no other value's
      // name ("and" parts the pairs); across "of", "noise" names the value
      // after it, across "in" the "signal" stays the value's before it.
      {"What is the Carson bandwidth of an FM signal with 75 kHz deviation and a 15 kHz modulating frequency?",
       "fm_spectrum", R"({"df":"75 kHz","fm":"15 kHz"})", "NEEDS_INPUT", "", ""},
      {"What is the modulation index of an AM envelope with 10 V maximum and 2 V minimum?", "am_modulation_index",
       R"({"Vmax":"10 V","Vmin":"2 V"})", "SOLVED", "", "0.6666666666666666"},
      {"What is the modulation index of an AM envelope with 6 V minimum and 9 V maximum?", "am_modulation_index",
       R"({"Vmax":"9 V","Vmin":"6 V"})", "SOLVED", "", "0.2"},
      {"What is the SNR of a 50 mW signal in 2 mW of noise?", "snr_from_powers", R"({"Ps":"50 mW","Pn":"2 mW"})",
       "NEEDS_INPUT", "", ""},
      {"SNR for a signal of 4 mW against noise of 4 uW", "snr_from_powers", R"({"Ps":"4 mW","Pn":"4 uW"})",
       "NEEDS_INPUT", "", ""},
      // The words before a value and those after it name two inputs, and
      // nothing else decides: placed in neither, with a note.
      {"bilinear RC lowpass with cutoff 3 kHz sampling rate", "bilinear_rc_lowpass", "{}", "NEEDS_INPUT",
       "the words before 3 kHz name fc and the words after it fs: it is placed in neither", ""},
      {"SNR with noise 2 mW signal", "snr_from_powers", "{}", "NEEDS_INPUT",
       "the words before 2 mW name Pn and the words after it Ps: it is placed in neither", ""},
      // Values that no words tell apart stay unplaced.
      {"What is the alias frequency of a sampled tone of 7 kHz and a sampled sinusoid of 10 kHz?", "alias_frequency",
       "{}", "NEEDS_INPUT", "which of 7 kHz and 10 kHz is f is not clear from the words around them", ""},

      // Readings lost in the last round. A name before "=" names the value
      // after it, whatever unit word follows; an ordinal counts, and its name
      // is the word it counts.
      {"Friis received power: Pt = 1 W, Gt = 10 dBi, Gr = 10 dBi, f = 2.4 GHz, d = 1 km", "friis_received_power",
       R"({"Pt":"1 W","Gt_db":10.0,"Gr_db":10.0,"f":"2.4 GHz","d":"1 km"})", "NEEDS_INPUT", "", ""},
      {"Friis received power: Pt = 1 W, Gt = 3 dBi, Gr = 3 dBi, f = 900 MHz, d = 1 km", "friis_received_power",
       R"({"Pt":"1 W","Gt_db":3.0,"Gr_db":3.0,"f":"900 MHz","d":"1 km"})", "NEEDS_INPUT", "", ""},
      {"Friis received power: Pt = 1 W, Gt=15 dBi, Gr=12 dBi, f = 2.4 GHz, d = 1 km", "friis_received_power",
       R"({"Pt":"1 W","Gt_db":15.0,"Gr_db":12.0,"f":"2.4 GHz","d":"1 km"})", "NEEDS_INPUT", "", ""},
      {"Friis received power: Pt = 30 dBm, Gt = 3 dBi, Gr = 0 dBi, f = 868 MHz, d = 2,000 m", "friis_received_power",
       R"({"Gt_db":3.0,"Gr_db":0.0,"f":"868 MHz","d":"2000 m"})", "NEEDS_INPUT", "Pt needs a unit of its kind", ""},
      {"Friis received power: Pt = 1 W, Gt = 10, Gr = 10, f = 2.4 GHz, d = 1 km", "friis_received_power",
       R"({"Pt":"1 W","Gt_db":10.0,"Gr_db":10.0,"f":"2.4 GHz","d":"1 km"})", "NEEDS_INPUT", "", ""},
      {"Friis received power with a transmit gain of 10 dBi, a receive gain of 10 dBi, Pt = 1 W, f = 2.4 GHz, d = 1 km",
       "friis_received_power", R"({"Pt":"1 W","Gt_db":10.0,"Gr_db":10.0,"f":"2.4 GHz","d":"1 km"})", "NEEDS_INPUT", "",
       ""},
      {"What is the 2nd harmonic amplitude of a sawtooth wave of amplitude 1?", "fourier_series_harmonic",
       R"({"waveform":"sawtooth","A":1.0,"n":2})", "SOLVED", "", "0.3183098861837907"},
      {"What is the 3rd harmonic amplitude of a square wave of amplitude 2?", "fourier_series_harmonic",
       R"({"waveform":"square","A":2.0,"n":3})", "SOLVED", "", "0.8488263631567752"},
      {"5th harmonic amplitude of a triangle wave of amplitude 1", "fourier_series_harmonic",
       R"({"waveform":"triangle","A":1.0,"n":5})", "NEEDS_INPUT", "", ""},
      {"Carson bandwidth with 15 kHz modulating frequency deviation 75 kHz", "fm_spectrum",
       R"({"df":"75 kHz","fm":"15 kHz"})", "NEEDS_INPUT", "", ""},
      {"Carson bandwidth with 3 kHz modulating frequency deviation 12 kHz", "fm_spectrum",
       R"({"df":"12 kHz","fm":"3 kHz"})", "NEEDS_INPUT", "", ""},
      {"bilinear RC lowpass: 8 kHz sampling rate cutoff 1 kHz", "bilinear_rc_lowpass", R"({"fc":"1 kHz","fs":"8 kHz"})",
       "NEEDS_INPUT", "", ""},
      {"sinc spectrum of a 10 ns wide pulse of height 2 evaluated at 25 MHz", "rect_pulse_spectrum",
       R"({"A":2.0,"tau":"10 ns","f":"25 MHz"})", "NEEDS_INPUT", "", ""},
      // Thousands commas choose the capability as the number without them.
      {"Convert 1,000 W to dBm.", "watts_to_dbm", R"({"P":"1000 W"})", "SOLVED", "", "60.0"},
      {"Convert 1000 W to dBm.", "watts_to_dbm", R"({"P":"1000 W"})", "SOLVED", "", "60.0"},
      {"Convert 2,500 W to dBm.", "watts_to_dbm", R"({"P":"2500 W"})", "SOLVED", "", ""},
      {"A 2,500 Hz tone is sampled at 2 kHz. What is the alias frequency?", "alias_frequency",
       R"({"f":"2500 Hz","fs":"2 kHz"})", "SOLVED", "", "500.0"},

      // Commas that are no thousands commas: never the digits after them.
      {"What is the period of a signal with a frequency of ,5 kHz?", "period_from_frequency", "{}", "NEEDS_INPUT",
       ",5 kHz: a comma is read in a number only before groups of three digits (a decimal is written 0.5)", ""},
      {"What is the period of a signal with a frequency of ,500 Hz?", "period_from_frequency", "{}", "NEEDS_INPUT",
       ",500 Hz: a comma is read in a number only before groups of three digits", ""},
      {"A ,500 kHz tone is sampled at 2 kHz. What is the alias frequency?", "alias_frequency", R"({"fs":"2 kHz"})",
       "NEEDS_INPUT", ",500 kHz: a comma is read in a number only before groups of three digits", ""},
      {"What is the bit error rate of BPSK at Eb/N0 = ,5 dB?", "bpsk_ber", "{}", "NEEDS_INPUT",
       ",5: a comma is read in a number only before groups of three digits", ""},
      {"Mean and RMS of the samples [1,5, 2,5]", "signal_statistics", "{}", "NEEDS_INPUT",
       "[1,5, 2,5]: a comma is read in a number only before groups of three digits (a decimal is written 1.5)", ""},
      {"What is the RMS value of the samples [1,5, 2,5]?", "signal_statistics", "{}", "NEEDS_INPUT",
       "[1,5, 2,5]: a comma is read in a number only before groups of three digits", ""},
      {"bpsk BER at 1.000,5 dB", "bpsk_ber", "{}", "NEEDS_INPUT",
       "1.000,5: a comma is read in a number only before groups of three digits (a decimal is written 1000.5)", ""},
      {"mean of samples 1.000,5, 2.000,5", "signal_statistics", "{}", "NEEDS_INPUT",
       "2.000,5: a comma is read in a number only before groups of three digits", ""},
      {"A 2,5 kHz tone is sampled at 2 kHz. What is the alias frequency?", "alias_frequency", R"({"fs":"2 kHz"})",
       "NEEDS_INPUT", "2,5 kHz: a comma is read in a number only before groups of three digits (a decimal is written 2.5)",
       ""},

      // A decimal is suggested only where the text is a number written with
      // a decimal comma: pairs in parentheses and a point before the comma
      // are none. A comma after a number with white space before it and
      // none after parts list items.
      {"mean of samples [1.5,250, 3]", "signal_statistics", "{}", "NEEDS_INPUT",
       "[1.5,250, 3]: a comma is read in a number only before groups of three digits", ""},
      {"mean of samples [(1,2), (3,4)]", "signal_statistics", "{}", "NEEDS_INPUT", "a list that is not a list of numbers",
       ""},
      {"Mean of the samples 1 ,2 ,3", "signal_statistics", R"({"x":[1.0,2.0,3.0]})", "SOLVED", "", ""},
      {"rms of the samples 3 ,4", "signal_statistics", R"({"x":[3.0,4.0]})", "SOLVED", "", ""},

      // The asked side of a conversion is what the value is converted to
      // ("in", "to", "how many"); the value's own words are the given side,
      // whichever capability of the pair scores first.
      {"power ratio 1,000 in dB", "power_ratio_to_db", R"({"ratio":1000.0})", "SOLVED", "", "30.0"},
      {"power ratio 1,000 in decibels", "power_ratio_to_db", R"({"ratio":1000.0})", "SOLVED", "", "30.0"},
      {"voltage ratio 2,000 in dB", "amplitude_ratio_to_db", R"({"ratio":2000.0})", "SOLVED", "", ""},
      {"what is 6 dB as a power ratio", "db_to_power_ratio", R"({"dB":6.0})", "SOLVED", "", ""},
      {"convert -10 dB to a power ratio", "db_to_power_ratio", R"({"dB":-10.0})", "SOLVED", "", "0.1"},
      {"30 dBm in watts", "dbm_to_watts", R"({"dBm":30.0})", "SOLVED", "", "1.0"},
      {"17.5 dBm in mW", "dbm_to_watts", R"({"dBm":17.5})", "SOLVED", "", ""},
      {"how many mW is 7 dBm", "dbm_to_watts", R"({"dBm":7.0})", "SOLVED", "", ""},
      {"How many watts is 43 dBm?", "dbm_to_watts", R"({"dBm":43.0})", "SOLVED", "", ""},
      {"dBm to watts: -30 dBm", "dbm_to_watts", R"({"dBm":-30.0})", "SOLVED", "", "1e-6"},
      {"power of 1000 W in dBm", "watts_to_dbm", R"({"P":"1000 W"})", "SOLVED", "", "60.0"},
      {"convert 2 W to dBW", "watts_to_dbm", R"({"P":"2 W"})", "SOLVED", "", ""},

      // Notes on a whole reading say only what is true of it: a word the
      // capability writes without its hyphens, a short word of its name, a
      // qualifier its name holds, a value written onto the word that opens
      // the question and the symbol of an assignment ask nothing else.
      {"minimum order of an analog Butterworth low-pass with passband edge 1 kHz, stopband edge 3 kHz, 1 dB ripple "
       "and 40 dB attenuation",
       "butterworth_order_analog", R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1.0,"As":40.0})", "SOLVED", "", "5.0"},
      {"Analog Butterworth filter order for passband 10 kHz, stopband 15 kHz, Rp = 0.5 dB, As = 60 dB",
       "butterworth_order_analog", R"({"fp":"10 kHz","fstop":"15 kHz","Rp":0.5,"As":60.0})", "SOLVED", "", ""},
      {"16-PSK symbol error rate at Eb/N0 12 dB", "mpsk_symbol_error", R"({"M":"16","ebn0_db":12.0})", "SOLVED", "",
       ""},
      {"64QAM symbol error rate at an Eb/N0 of 14 dB", "mqam_symbol_error", R"({"M":"64","ebn0_db":14.0})", "SOLVED",
       "", ""},
      {"dc gain b = [1, 1] a = [1, -0.5]", "dc_gain", R"({"b":[1,1],"a":[1,-0.5]})", "SOLVED", "", "4.0"},
      {"DC gain of the filter b = [1, 2, 1], a = [1, -0.5]", "dc_gain", R"({"b":[1,2,1],"a":[1,-0.5]})", "SOLVED", "",
       "8.0"},
      // A word is mentioned in any form the capability writes it: inflected
      // ("sampled" for "sampling"), as the symbol of an input ("fs"), as the
      // initials of a term ("SNR").
      {"What is the frequency resolution of a 256 point DFT sampled at 1 kHz?", "frequency_resolution",
       R"({"fs":"1 kHz","N":256})", "SOLVED", "", "3.90625"},
      {"Magnitude response of b = [1, -1] at 2 kHz with fs = 8 kHz", "frequency_response",
       R"({"b":[1,-1],"f":"2 kHz","fs":"8 kHz"})", "SOLVED", "", "1.414213562373095"},
      {"SNR when the signal power is 2 mW and the noise power is 20 uW", "snr_from_powers",
       R"({"Ps":"2 mW","Pn":"20 uW"})", "NEEDS_INPUT", "", ""},

      // Lists go to the input the words before them name; two numbers parted
      // by a comma are a list where those words name a list input.
      {"output of an FIR filter with taps 1, -1 for input 0, 1, 4, 9, 16", "fir_filter_output",
       R"({"b":[1.0,-1.0],"x":[0.0,1.0,4.0,9.0,16.0]})", "SOLVED", "", ""},
      {"output of an FIR filter with taps 0.5, 0.5 for input 2, 4, 6, 8", "fir_filter_output",
       R"({"b":[0.5,0.5],"x":[2.0,4.0,6.0,8.0]})", "SOLVED", "", ""},
      {"find the pole radius for numerator 1, 0 and denominator 1, -1.2, 0.5", "poles_zeros",
       R"({"b":[1.0,0.0],"a":[1.0,-1.2,0.5]})", "NEEDS_INPUT", "", ""},
      // A single list goes to the input its words name, not to the first
      // list input in declared order.
      {"output of an FIR filter for input 0, 1, 4, 9, 16", "fir_filter_output", R"({"x":[0.0,1.0,4.0,9.0,16.0]})",
       "NEEDS_INPUT", "", ""},
      {"FIR filter output for the input [2, 4, 6]", "fir_filter_output", R"({"x":[2,4,6]})", "NEEDS_INPUT", "", ""},
      {"pole radius for denominator 1, -1.2, 0.5", "poles_zeros", R"({"a":[1.0,-1.2,0.5]})", "NEEDS_INPUT", "", ""},
      {"output of an FIR filter with taps 1, 1, 1", "fir_filter_output", R"({"b":[1.0,1.0,1.0]})", "NEEDS_INPUT", "",
       ""},

      // A resistance is the load resistance: the load reactance needs its
      // own word.
      {"reflection coefficient of a 75 ohm load on a 50 ohm line", "reflection_coefficient",
       R"({"RL":"75 ohm","Z0":"50 ohm"})", "SOLVED", "", "0.2"},
      {"reflection coefficient of a 100 ohms load terminating a 50 ohm line", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", "SOLVED", "", ""},
      {"What is the reflection coefficient of a 300 ohm load on a 75 ohm line?", "reflection_coefficient",
       R"({"RL":"300 ohm","Z0":"75 ohm"})", "SOLVED", "", "0.6"},
      {"reflection coefficient of a 75 ohm load with a reactance of 25 ohm on a 50 ohm line", "reflection_coefficient",
       R"({"RL":"75 ohm","Z0":"50 ohm","XL":"25 ohm"})", "SOLVED", "", ""},
      {"What is the input impedance of a 0.25 wavelength 50 ohm line terminated in a 75 ohm load?", "input_impedance",
       R"({"RL":"75 ohm","Z0":"50 ohm","length":0.25})", "SOLVED", "", ""},
      {"What is the input impedance of a 0.1 wavelength long 75 ohm line with a load of 100 ohm?", "input_impedance",
       R"({"RL":"100 ohm","Z0":"75 ohm","length":0.1})", "SOLVED", "", ""},
      {"A 100 ohm load terminates a 0.25 wavelength 50 ohm line. What is the input impedance?", "input_impedance",
       R"({"RL":"100 ohm","Z0":"50 ohm","length":0.25})", "SOLVED", "", "25.000000000000004"},
      {"Input impedance: Z0 = 50 ohm, a 75 ohm load, 0.125 wavelength line", "input_impedance",
       R"({"RL":"75 ohm","Z0":"50 ohm","length":0.125})", "SOLVED", "", ""},
      {"input impedance of a 50 ohm line, 0.25 wavelength, load 100 ohm", "input_impedance",
       R"({"RL":"100 ohm","Z0":"50 ohm","length":0.25})", "SOLVED", "", ""},
      {"Find the input impedance of a 50 ohm line 0.3 wavelengths long terminated by a 200 ohm load.",
       "input_impedance", R"({"RL":"200 ohm","Z0":"50 ohm","length":0.3})", "SOLVED", "", ""},
      {"input impedance of a line of 0.2 wavelength with characteristic impedance 50 ohm and a 25 ohm load",
       "input_impedance", R"({"RL":"25 ohm","Z0":"50 ohm","length":0.2})", "SOLVED", "", ""},
      {"What is the impedance of a quarter-wave matching section between a 50 ohms line and a 200 ohms load?",
       "quarter_wave_transformer", R"({"RL":"200 ohm","Z0":"50 ohm"})", "NEEDS_INPUT", "", ""},

      // A number written as the name writes the input's symbol ("M-PSK") is
      // that input's value; "M = 16" gives the choice it equals; "Eb/N0" is
      // the capability's own term.
      {"What is the symbol error rate of 16-PSK at Eb/N0 = 10 dB?", "mpsk_symbol_error",
       R"({"M":"16","ebn0_db":10.0})", "SOLVED", "", "0.08099515921031339"},
      {"What is the symbol error rate of 2-PSK at Eb/N0 = 10 dB?", "mpsk_symbol_error", R"({"M":"2","ebn0_db":10.0})",
       "SOLVED", "", ""},
      {"What is the symbol error rate of 4-PSK at Eb/N0 = 10 dB?", "mpsk_symbol_error", R"({"M":"4","ebn0_db":10.0})",
       "SOLVED", "", ""},
      {"What is the symbol error rate of 32-PSK at Eb/N0 = 8 dB?", "mpsk_symbol_error", R"({"M":"32","ebn0_db":8.0})",
       "SOLVED", "", ""},
      {"What is the symbol error rate of 64-PSK at Eb/N0 = 12 dB?", "mpsk_symbol_error",
       R"({"M":"64","ebn0_db":12.0})", "SOLVED", "", ""},
      {"symbol error rate of 16 PSK at 10 dB Eb/N0", "mpsk_symbol_error", R"({"M":"16","ebn0_db":10.0})", "SOLVED", "",
       ""},
      {"What is the symbol error rate of M = 16 PSK at Eb/N0 = 10 dB?", "mpsk_symbol_error",
       R"({"M":"16","ebn0_db":10.0})", "SOLVED", "", ""},
      {"What is the symbol error rate of 4-QAM at Eb/N0 = 10 dB?", "mqam_symbol_error", R"({"M":"4","ebn0_db":10.0})",
       "SOLVED", "", ""},
      {"What is the symbol error rate of 64-QAM at Eb/N0 = 10 dB?", "mqam_symbol_error",
       R"({"M":"64","ebn0_db":10.0})", "SOLVED", "", "0.1528598444991976"},
      {"What is the symbol error rate of 256-QAM at Eb/N0 = 10 dB?", "mqam_symbol_error",
       R"({"M":"256","ebn0_db":10.0})", "SOLVED", "", ""},
      {"What is the symbol error rate of 1024-QAM at Eb/N0 = 10 dB?", "mqam_symbol_error",
       R"({"M":"1024","ebn0_db":10.0})", "SOLVED", "", ""},
      {"What is the symbol error rate of 12-PSK at Eb/N0 = 10 dB?", "mpsk_symbol_error", R"({"ebn0_db":10.0})",
       "NEEDS_INPUT", "12-PSK: M takes 2, 4, 8, 16, 32, 64", ""},
      {"What is the bit error rate of QPSK at Eb/N0 = 10 dB?", "qpsk_error_rates", R"({"ebn0_db":10.0})", "SOLVED", "",
       ""},

      // Readings that stay: rates of bits, hertz and ohms in any case.
      {"What minimum SNR is needed to send 100 mbps over a bandwidth of 20 MHz?", "shannon_min_snr",
       R"({"C":100000000.0,"B":"20 MHz"})", "NEEDS_INPUT", "", ""},
      {"A 7 KHz tone is sampled at 10 khz. What is the alias frequency?", "alias_frequency",
       R"({"f":"7 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
  };
  for (const Row& row : rows) check_row(row);
}

// Which output a question asks of each capability of a conversion pair:
// the side it converts to, read the same way against both.
TEST(AskExamples, AskedSideOfAConversion) {
  const struct {
    const char* key;
    const char* question;
    const char* target;  // "" for none
  } cases[] = {
      {"dbm_to_watts", "30 dBm in watts", "P"},
      {"watts_to_dbm", "30 dBm in watts", ""},
      {"watts_to_dbm", "power of 1000 W in dBm", "dBm"},
      {"dbm_to_watts", "power of 1000 W in dBm", ""},
      {"power_ratio_to_db", "power ratio 1,000 in dB", "dB"},
      {"db_to_power_ratio", "power ratio 1,000 in dB", ""},
      {"db_to_power_ratio", "convert -10 dB to a power ratio", "ratio"},
      {"power_ratio_to_db", "power ratio in decibels, gain 0.01", "dB"},
      {"db_to_power_ratio", "power ratio in decibels, gain 0.01", ""},
      {"watts_to_dbm", "What is the watts to dBm for P 50 mW?", "dBm"},
      {"dbm_to_watts", "What is the watts to dBm for P 50 mW?", ""},
      {"dbm_to_watts", "How many watts is 43 dBm?", "P"},
      {"watts_to_dbm", "How many watts is 43 dBm?", ""},
      // The words naming an input name the value after them; what ends the
      // question names the asked quantity.
      {"reflection_from_vswr", "VSWR 2 return loss", "return_loss_db"},
      {"vswr_from_reflection", "VSWR 2 return loss", "vswr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + ": " + c.question);
    const qv::Procedure* p = sp::registered_model().find_procedure(c.key);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qv::ask::read_asked_output(*p, qv::ask::tokenize_question(c.question)).value_or(""), c.target);
  }
}

// Numbers are read whole before any name, whatever is glued to them; the
// digits of a name or a formula are no values; a value named as a result of
// a capability is never given to it as an input. Each table holds a question
// as it was typed and its mirrors (a unit glued and spaced, its prefix in
// other forms), which all read alike.
// An exponent belongs to its number with a unit glued after it; the value
// is the one written, in the unit written.
TEST(AskExamples, ExponentsWithTheirUnits) {
  const char* radar = R"({"Pt":"500 kW","G_db":35.0,"f":"5.6 GHz","sigma":"3 m²","Pmin":"1e-12 W"})";
  const Row rows[] = {
      {"what is 1e-3W in dBm", "watts_to_dbm", R"({"P":"1e-3 W"})", "SOLVED", "", ""},
      {"what is 1e-3 W in dBm", "watts_to_dbm", R"({"P":"1e-3 W"})", "SOLVED", "", ""},
      {"what is 1E-3W in dBm", "watts_to_dbm", R"({"P":"1E-3 W"})", "SOLVED", "", ""},
      {"what is 2.5e3mW in dBm", "watts_to_dbm", R"({"P":"2.5e3 mW"})", "SOLVED", "", ""},
      {"period of a 2.5e3Hz signal", "period_from_frequency", R"({"f":"2.5e3 Hz"})", "SOLVED", "", ""},
      {"period of a 2.5e3 Hz signal", "period_from_frequency", R"({"f":"2.5e3 Hz"})", "SOLVED", "", ""},
      {"maximum range of a radar antenna 35dBi Smin 1e-12W Pt 500kW target RCS 3m² operating at 5.6GHz",
       "radar_max_range", radar, "NEEDS_INPUT", "which this capability does not mention", ""},
      {"maximum range of a radar antenna 35dBi Smin 1e-12 W Pt 500kW target RCS 3m² operating at 5.6GHz",
       "radar_max_range", radar, "NEEDS_INPUT", "which this capability does not mention", ""},
  };
  for (const Row& r : rows) check_row(r);
  // 1 mW is 0 dBm: the whole number reaches the engine.
  const Json a = ask("what is 1e-3W in dBm");
  ASSERT_NE(a.find("answer"), nullptr);
  EXPECT_EQ(text_of(*a.find("answer"), "value"), "0.0");
}

// Samples per second are hertz, in every usual spelling, glued or apart.
TEST(AskExamples, RatesOfSamples) {
  const char* q = "digital butterworth order passband 1 kHz stopband 2 kHz 1 dB ripple 40 dB attenuation ";
  const struct {
    const char* rate;
    const char* fs;
  } rates[] = {
      {"16 kHz", "16 kHz"},   {"16kS/s", "16 kHz"},   {"16 kS/s", "16 kHz"},      {"16 ksps", "16 kHz"},
      {"16ksps", "16 kHz"},   {"16 kSPS", "16 kHz"},  {"16 kSa/s", "16 kHz"},     {"16000 sps", "16000 Hz"},
      {"16000 S/s", "16000 Hz"}, {"0.016 MS/s", "0.016 MHz"}, {"0.016 Msps", "0.016 MHz"},
      {"16000 samples per second", "16000 Hz"},
  };
  for (const auto& r : rates) {
    const std::string question = std::string(q) + r.rate + " sampling rate";
    const std::string inputs =
        std::string(R"({"fp":"1 kHz","fstop":"2 kHz","fs":")") + r.fs + R"(","Rp":1.0,"As":40.0})";
    check_row({question.c_str(), "butterworth_order_digital", inputs.c_str(), "NEEDS_INPUT",
               "the question does not name a result this capability gives", ""});
  }
  // The question as typed: the rate is the clock, not the ripple.
  const qv::Model& m = sp::registered_model();
  const qv::Procedure* p = m.find_procedure("butterworth_order_digital");
  ASSERT_NE(p, nullptr);
  const auto tokens =
      qv::ask::tokenize_question("butterworth order passband 1 kHz stopband 2 kHz 1 dB ripple 16 ksps clock");
  const qv::ask::Reading r = qv::ask::read_procedure_question(*qv::ask::question_index(m), m, *p, tokens);
  std::string values;
  for (const qv::GivenInput& g : r.values)
    values += g.name + "=" + qv::json_write(qv::ask::input_to_json(g.value)) + " ";
  EXPECT_EQ(values, R"(fp="1 kHz" fstop="2 kHz" fs="16 kHz" Rp=1.0 )");
  EXPECT_EQ(r.unread, 0u);
}

// Digits of a name ("-3 dB point", "a_2", "z^-2", "n = 0..4") and of a
// formula are no values; the values named around them are read.
TEST(AskExamples, DigitsOfNamesAreNoValues) {
  const char* design = R"({"N":3,"fc":"2 kHz","fs":"16 kHz","btype":"lowpass"})";
  const char* poles = R"({"a1":-1.6,"a2":0.8})";
  const Row rows[] = {
      {"design a lowpass Butterworth -3 dB point 2kHz n 3 sample rate 16kHz", "butterworth_design", design,
       "NEEDS_INPUT", "the question does not name a result this capability gives", ""},
      {"design a lowpass Butterworth -3dB point 2kHz n 3 sample rate 16kHz", "butterworth_design", design,
       "NEEDS_INPUT", "the question does not name a result this capability gives", ""},
      {"design a lowpass Butterworth with a 3-dB cutoff of 2kHz, n 3, sample rate 16kHz", "butterworth_design",
       design, "NEEDS_INPUT", "the question does not name a result this capability gives", ""},
      {"design a lowpass Butterworth cutoff 2kHz n 3 sample rate 16kHz", "butterworth_design", design, "NEEDS_INPUT",
       "the question does not name a result this capability gives", ""},
      {"poles of 1/(1 + a1 z^-1 + a2 z^-2): a_2=0.8; a1 -1.6", "second_order_poles", poles, "NEEDS_INPUT",
       "the question does not name a result this capability gives", ""},
      {"poles of 1/(1 + a1 z^-1 + a2 z^-2): a2=0.8; a1 -1.6", "second_order_poles", poles, "NEEDS_INPUT",
       "the question does not name a result this capability gives", ""},
      {"poles of 1/(1 + a1 z^-1 + a2 z^-2): a\u2082 = 0.8; a\u2081 = -1.6", "second_order_poles", poles,
       "NEEDS_INPUT", "the question does not name a result this capability gives", ""},
      {"stability of a second order all-pole system with a_1 = -1.6 and a_2 = 0.8", "second_order_poles", poles,
       "SOLVED", "", ""},
      // Values written in a formula are not read, and the note says so.
      {"Find the poles of H(z) = 1/(1 - 1.3z^-1 + 0.5z^-2) and say whether the system is stable.",
       "second_order_poles", "{}", "NEEDS_INPUT",
       "1 stated value(s) could not be placed; 1/(1 - 1.3z^-1 + 0.5z^-2): this reader does not read values written "
       "in a formula", ""},
      // A range of indices puts none of its ends anywhere; a count of
      // samples is read where the capability takes one.
      {"impulse response h[n] for n = 0..4 (5 samples) of b = [1] and a = [1, -0.5]", "impulse_response",
       R"({"b":[1],"a":[1,-0.5],"n":5})", "NEEDS_INPUT", "", ""},
      {"h[n] for n = 0..4 (5 samples)", "frequency_resolution", R"({"N":5})", "NEEDS_INPUT", "it needs: fs", ""},
  };
  for (const Row& r : rows) check_row(r);
}

// Notes say what is true of the text, and a list assigned to an input that
// takes one is its items; units named in words are read.
TEST(AskExamples, NotesAndUnitsInWords) {
  const Row rows[] = {
      {"mean of [1,000, 2,5]", "signal_statistics", "{}", "NEEDS_INPUT",
       "[1,000, 2,5]: a comma is read in a number only before groups of three digits (a decimal is written 2.5)", ""},
      {"mean of [2,5, 1,000]", "signal_statistics", "{}", "NEEDS_INPUT",
       "[2,5, 1,000]: a comma is read in a number only before groups of three digits (a decimal is written 2.5)", ""},
      {"linear convolution x = 1,2,3 and h = 1,2", "linear_convolution", R"({"x":[1.0,2.0,3.0],"h":[1.0,2.0]})",
       "SOLVED", "", ""},
      {"linear convolution x = 1,2,3 and h = 1, 2", "linear_convolution", R"({"x":[1.0,2.0,3.0],"h":[1.0,2.0]})",
       "SOLVED", "", ""},
      {"linear convolution x = [1, 2, 3] and h = [1, 2]", "linear_convolution", R"({"x":[1,2,3],"h":[1,2]})",
       "SOLVED", "", ""},
      {"period of a 5 millihertz signal", "period_from_frequency", R"({"f":"5 mHz"})", "SOLVED", "", ""},
      {"period of a 5 mHz signal", "period_from_frequency", R"({"f":"5 mHz"})", "SOLVED", "", ""},
      {"period of a 5 kilohertz signal", "period_from_frequency", R"({"f":"5 kHz"})", "SOLVED", "", ""},
      {"period of a 5 Megahertz signal", "period_from_frequency", R"({"f":"5 MHz"})", "SOLVED", "", ""},
      {"express 750 milliwatts in dBm", "watts_to_dbm", R"({"P":"750 mW"})", "SOLVED", "", ""},
      {"What is the free-space loss at 5.8 GHz and 250 metres?", "free_space_path_loss",
       R"({"d":"250 m","f":"5.8 GHz"})", "SOLVED", "", ""},
      {"What is the free-space loss at 5.8 GHz and 0.25 kilometers?", "free_space_path_loss",
       R"({"d":"0.25 km","f":"5.8 GHz"})", "SOLVED", "", ""},
      // A prefix the engine's units lack: the note names the unit.
      {"period of a 5 terahertz signal", "period_from_frequency", "{}", "NEEDS_INPUT",
       "5 terahertz: this reader does not know the unit terahertz", ""},
  };
  for (const Row& r : rows) check_row(r);
}

// A value named as a result of a capability is not given to it as an
// input: the capability that takes the VSWR answers the return loss for a
// VSWR, the one that takes the reflection coefficient the return loss for a
// reflection coefficient, and neither is a rival of the other.
TEST(AskExamples, ValueNamedAsAResultIsNoInput) {
  const Row rows[] = {
      {"return loss for VSWR 2", "reflection_from_vswr", R"({"vswr":2.0})", "SOLVED", "", ""},
      {"what is the return loss for a VSWR of 2", "reflection_from_vswr", R"({"vswr":2.0})", "SOLVED", "", ""},
      {"return loss if the VSWR is 2", "reflection_from_vswr", R"({"vswr":2.0})", "SOLVED", "", ""},
      {"VSWR 2 return loss", "reflection_from_vswr", R"({"vswr":2.0})", "SOLVED", "", ""},
      {"mismatch loss for a VSWR of 3", "reflection_from_vswr", R"({"vswr":3.0})", "SOLVED", "", ""},
      {"return loss for a reflection coefficient of 0.2", "vswr_from_reflection", R"({"gamma":0.2})", "SOLVED", "", ""},
      {"what is the VSWR for a reflection coefficient of 0.2", "vswr_from_reflection", R"({"gamma":0.2})", "SOLVED",
       "", ""},
  };
  for (const Row& r : rows) check_row(r);
  // The rival's reading: the value stays for the form, with the note.
  const qv::Model& m = sp::registered_model();
  const struct {
    const char* key;
    const char* question;
    const char* needs;
    const char* note;
  } readings[] = {
      {"vswr_from_reflection", "return loss for VSWR 2", "gamma", "the words before 2 describe a result, not gamma"},
      {"vswr_from_reflection", "what is the return loss for a VSWR of 2", "gamma",
       "the words before 2 describe a result, not gamma"},
      {"reflection_from_vswr", "return loss for a reflection coefficient of 0.2", "vswr",
       "the words before 0.2 describe a result, not vswr"},
  };
  for (const auto& c : readings) {
    SCOPED_TRACE(c.question);
    const qv::Procedure* p = m.find_procedure(c.key);
    ASSERT_NE(p, nullptr);
    const qv::ask::Reading r =
        qv::ask::read_procedure_question(*qv::ask::question_index(m), m, *p, qv::ask::tokenize_question(c.question));
    EXPECT_TRUE(r.values.empty());
    ASSERT_EQ(r.needs.size(), 1u);
    EXPECT_EQ(r.needs[0], c.needs);
    EXPECT_EQ(r.unread, 1u);
    EXPECT_NE(std::find(r.doubt.begin(), r.doubt.end(), c.note), r.doubt.end());
  }
  // Its own input named, the value stays: "an ideal 8 bit converter" is 8
  // bits, whatever "ideal" says of the result.
  const Json a = ask("What's the signal to quantization noise ratio of an ideal 8 bit converter?");
  EXPECT_EQ(text_of(a, "capability"), "quantization_snr");
  EXPECT_EQ(text_of(a, "inputs"), R"({"bits":8})");
  EXPECT_EQ(text_of(a, "outcome"), "SOLVED");
}

}  // namespace
}  // namespace examples_test
