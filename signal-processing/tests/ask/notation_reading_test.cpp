// Symbols as textbooks write them and numbers as people write them: a
// symbol names its input whatever its subscript, index or argument ("f_s",
// "f_{s}", "fₛ", "Z_{0}", "a_k", "a[k]", "A(z)", "Im{X}"), before "=", ":",
// a space or nothing; its subscript's digits are no values; a number with a
// prefix and no unit ("16k") takes the unit of the input its name names; a
// resistor marking ("4k7") is the value it marks; a factor ("2x") and a list
// scaled by a number ("[1 1 1]/3") are no values an input takes as written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_member.h"

namespace notation_reading_test {
namespace {

using qv::Json;
using sp_test::member;

// Two values alike: texts equal, numbers within 1e-9 of each other (an integer input's
// 12 and 12.0 alike), arrays item by item.
bool same_value(const Json& a, const Json& b) {
  if (a.is_array() || b.is_array()) {
    if (!a.is_array() || !b.is_array() || a.items().size() != b.items().size()) return false;
    for (size_t i = 0; i < a.items().size(); ++i)
      if (!same_value(a.items()[i], b.items()[i])) return false;
    return true;
  }
  if (a.is_number() && b.is_number()) {
    const double x = std::stod(qv::json_write(a)), y = std::stod(qv::json_write(b));
    return std::fabs(x - y) <= 1e-9 * std::fmax(1.0, std::fabs(y));
  }
  return qv::json_write(a) == qv::json_write(b);
}

// The inputs read are those expected (compact JSON), no more and no fewer.
::testing::AssertionResult same_inputs(const Json& answer, const char* expected) {
  const Json* got = answer.find("inputs");
  const qv::JsonParse want = qv::json_parse(expected);
  if (!want.ok) return ::testing::AssertionFailure() << "bad expectation " << expected;
  if (got == nullptr || !got->is_object()) return ::testing::AssertionFailure() << "no inputs";
  bool same = got->members().size() == want.value.members().size();
  for (const auto& [name, value] : want.value.members()) {
    const Json* g = got->find(name);
    same = same && g != nullptr && same_value(*g, value);
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "inputs " << qv::json_write(*got) << ", expected " << expected;
}

// One input written as a symbol in each of its textbook forms: the question
// with "@" where the symbol, its mark and its value stand.
struct Notation {
  std::vector<const char*> forms;
  const char* question;
  const char* capability;
  const char* inputs;
};

TEST(AskNotation, ASymbolNamesItsInputWhateverItsSubscriptOrIndex) {
  const Notation rows[] = {
      {{"f_s", "f_{s}", "F_s", "F_{s}", "f\u209B"},
       "alias frequency, tone 5 kHz, @8 kHz",
       "alias_frequency",
       R"({"f":"5 kHz","fs":"8 kHz"})"},
      {{"Z_{0}", "Z_0", "Z\u2080", "Z_{o}"},
       "reflection coefficient, load 100 ohm, @50 ohm",
       "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})"},
      {{"Z_{L}", "Z_L", "R_{L}", "Z\u2097"},
       "reflection coefficient, line impedance 50 ohm, @100 ohm",
       "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})"},
      {{"R_p", "R_{p}", "A_p"},
       "butterworth filter order, passband 1 kHz, stopband 3 kHz, attenuation 40 dB, @1 dB",
       "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1,"As":40})"},
      {{"A_s", "A_{s}", "R_s"},
       "butterworth filter order, passband 1 kHz, stopband 3 kHz, ripple 1 dB, @40 dB",
       "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1,"As":40})"},
      {{"f_p", "f_{p}"},
       "butterworth filter order, stopband 3 kHz, ripple 1 dB, attenuation 40 dB, @1 kHz",
       "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1,"As":40})"},
      {{"a_k", "a[k]", "a_{k}", "a(k)", "A(z)", "A[z]"},
       "DC gain, b = [1, 1], @[1, -0.5]",
       "dc_gain",
       R"({"b":[1,1],"a":[1,-0.5]})"},
      {{"b_k", "b[k]", "b_{k}", "b(k)", "B(z)"},
       "DC gain, a = [1, -0.5], @[1, 1]",
       "dc_gain",
       R"({"b":[1,1],"a":[1,-0.5]})"},
      {{"x[n]", "x(n)", "x_{n}", "x_n", "x\u2099"},
       "linear convolution, h = [1, 1], @[1, 2, 3]",
       "linear_convolution",
       R"({"x":[1,2,3],"h":[1,1]})"},
      {{"h(n)", "h_n", "h[n]", "h_{n}"},
       "linear convolution, x = [1, 2, 3], @[1, 1]",
       "linear_convolution",
       R"({"x":[1,2,3],"h":[1,1]})"},
      {{"y[n]", "y(n)", "y_{n}"},
       "cross correlation and peak lag, x = [0, 0, 1, 2, 1], @[1, 2, 1]",
       "cross_correlation",
       R"({"x":[0,0,1,2,1],"y":[1,2,1]})"},
      {{"G_i", "G_{n}", "G_n", "G_{i}"},
       "noise figure of cascaded stages, NF = [2, 4] dB, @[15, 20] dB",
       "noise_figure_cascade",
       R"({"nf_db":[2,4],"gain_db":[15,20]})"},
      {{"NF_{i}", "NF_i", "NF_n"},
       "noise figure of cascaded stages, gains = [15, 20] dB, @[2, 4] dB",
       "noise_figure_cascade",
       R"({"nf_db":[2,4],"gain_db":[15,20]})"},
      {{"Re(X)", "Re[X]", "Re{X}", "Re_{k}"},
       "inverse discrete Fourier transform, Im = [0, 1, 0, -1], @[6, 0, 2, 0]",
       "inverse_dft",
       R"({"re_":[6,0,2,0],"im":[0,1,0,-1]})"},
      {{"Im{X}", "Im(X)", "Im[X]"},
       "inverse discrete Fourier transform, Re = [6, 0, 2, 0], @[0, 1, 0, -1]",
       "inverse_dft",
       R"({"re_":[6,0,2,0],"im":[0,1,0,-1]})"},
      {{"cA_1", "cA_{1}", "c_A"},
       "inverse haar wavelet transform, cD = [0.5, 0.5], @[1, 2]",
       "haar_idwt",
       R"({"cA":[1,2],"cD":[0.5,0.5]})"},
      {{"cD_{1}", "cD_1", "c_D"},
       "inverse haar wavelet transform, cA = [1, 2], @[0.5, 0.5]",
       "haar_idwt",
       R"({"cA":[1,2],"cD":[0.5,0.5]})"},
      {{"n_{max}", "n_{samples}", "N_s"},
       "impulse response of a digital filter, b = [1], a = [1, -0.5], @5",
       "impulse_response",
       R"({"b":[1],"a":[1,-0.5],"n":5})"},
      {{"f_{max}", "f_max", "F_{max}"},
       "nyquist rate, @4 kHz",
       "nyquist_rate",
       R"({"fmax":"4 kHz"})"},
  };
  // Before "=", ":", a space, or nothing.
  const char* marks[] = {" = ", ": ", " ", "="};
  size_t read = 0;
  for (const Notation& row : rows) {
    for (const char* form : row.forms) {
      for (const char* mark : marks) {
        std::string question = row.question;
        question.replace(question.find('@'), 1, std::string(form) + mark);
        SCOPED_TRACE(question);
        const Json a = qv::ask::ask_question(sp::registered_model(), question);
        EXPECT_EQ(member(a, "capability"), row.capability) << member(a, "message");
        EXPECT_TRUE(same_inputs(a, row.inputs)) << member(a, "message");
        EXPECT_EQ(member(a, "message").find("could not be placed"), std::string::npos) << member(a, "message");
        ++read;
      }
    }
  }
  EXPECT_GE(read, 280u);
}

// A question, what it is read as, and the note where a value is left for
// the form ("" where every stated value is placed); answer: the first value
// of the answer (compact JSON) where the question is answered at once, ""
// where it is not.
struct Row {
  const char* question;
  const char* capability;
  const char* inputs;
  const char* note;
  const char* answer;
};

void check(const Row& row) {
  SCOPED_TRACE(row.question);
  const Json a = qv::ask::ask_question(sp::registered_model(), row.question);
  const std::string message = member(a, "message");
  EXPECT_EQ(member(a, "capability"), row.capability) << message;
  EXPECT_TRUE(same_inputs(a, row.inputs)) << message;
  if (*row.note != '\0') EXPECT_NE(message.find(row.note), std::string::npos) << message;
  else EXPECT_EQ(message.find("could not be placed"), std::string::npos) << message;
  const Json* answer = a.find("answer");
  if (*row.answer == '\0') {
    EXPECT_TRUE(answer == nullptr || member(*answer, "outcome") != "SOLVED") << message;
    return;
  }
  ASSERT_NE(answer, nullptr) << message;
  EXPECT_EQ(member(*answer, "outcome"), "SOLVED") << message;
  const Json* values = answer->find("values");
  ASSERT_TRUE(values != nullptr && values->is_array() && !values->items().empty());
  const Json& first = values->items()[0];
  ASSERT_TRUE(first.is_array() && first.items().size() >= 2);
  const qv::JsonParse want = qv::json_parse(row.answer);
  ASSERT_TRUE(want.ok);
  EXPECT_TRUE(same_value(first.items()[1], want.value)) << qv::json_write(first.items()[1]);
}

TEST(AskNotation, QuestionsInTextbookNotationReadAsAPersonReadsThem) {
  const Row rows[] = {
      // Lists named by their symbol with its argument or index: the sum of b
      // over the sum of a.
      {"dc gain A(z) = [1 -0.5], B(z) = [1 1]", "dc_gain", R"({"b":[1,1],"a":[1,-0.5]})", "", "4"},
      {"What is the DC gain of a filter with A(z) = [1, -0.5] and B(z) = [1, 1]?", "dc_gain",
       R"({"b":[1,1],"a":[1,-0.5]})", "", "4"},
      {"DC gain of a digital filter a_k = [1, -0.2, 0.1]; b[k]=[1, 2, 1]", "dc_gain",
       R"({"b":[1,2,1],"a":[1,-0.2,0.1]})", "", "4.444444444444445"},
      {"impulse response A(z) = [1, -0.9], B(z) = [1], 5 samples", "impulse_response",
       R"({"b":[1],"a":[1,-0.9],"n":5})", "", "[1, 0.9, 0.81, 0.729, 0.6561]"},
      // A subscript's digits are no value: "Z_{0}" is the line, not a VSWR of 0.
      {"reflection coefficient, Z_{L} = 100 ohm, Z_{0} = 50 ohm", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", "", "0.3333333333333333"},
      {"reflection coefficient, Z_L = 100 \u03A9, Z\u2080 = 50 \u03A9", "reflection_coefficient",
       R"({"RL":"100 \u03A9","Z0":"50 \u03A9"})", "", "0.3333333333333333"},
      // An input's symbol in capitals is the capability's word, no word it
      // does not mention.
      {"reflection coefficient, RL = 100 ohm, Z0 = 50 ohm", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", "", "0.3333333333333333"},
      // A symbol whose base names no input is a name the reader does not know.
      {"reflection coefficient, load 100 ohm, line 50 ohm, Z_{in} = 75 ohm", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", "75 ohm: this reader does not know the word 'Z_{in}'", ""},
      // A symbol before a value is its name, not the unit of the value before.
      {"frequency of an FFT bin N: 4096 f_s = 44.1 kHz K 300", "bin_frequency",
       R"({"k":300,"fs":"44.1 kHz","N":4096})", "", "3229.98046875"},
      {"k=37 N=256 fs=2.5e3Hz bin frequency", "bin_frequency", R"({"k":37,"fs":"2.5e3 Hz","N":256})", "", "361.328125"},
      // The words after a value up to the next value name it, where a name
      // before ":" heads the question.
      {"bin frequency: 1024 points 20th bin 48 kHz sampling", "bin_frequency", R"({"k":20,"fs":"48 kHz","N":1024})",
       "", "937.5"},
      {"bin frequency: 1024 points 48 kHz sampling 20th bin", "bin_frequency", R"({"k":20,"fs":"48 kHz","N":1024})",
       "", "937.5"},
      // A number with a prefix and no unit takes the unit of its input.
      {"bin frequency k=12 N=512 fs=16k", "bin_frequency", R"({"k":12,"fs":"16 kHz","N":512})", "", "375"},
      {"bin frequency bin 12, N 512, fs 16k", "bin_frequency", R"({"k":12,"fs":"16 kHz","N":512})", "", "375"},
      {"DFT resolution fs=48k N=1024", "frequency_resolution", R"({"fs":"48 kHz","N":1024})", "", "46.875"},
      {"butterworth order analog passband 1k stopband 4k ripple 1 dB attenuation 45 dB", "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"4 kHz","Rp":1,"As":45})", "", ""},
      {"alias of 7.3k tone w/ 5k sampling", "alias_frequency", R"({"f":"7.3 kHz","fs":"5 kHz"})", "", "2300"},
      {"free space path loss 2.4G 1 km", "free_space_path_loss", R"({"d":"1 km","f":"2.4 GHz"})", "", "100.0520080561155"},
      // Where the input takes no such number, the note says why.
      {"frequency resolution N = 4k fs = 48 kHz", "frequency_resolution", R"({"fs":"48 kHz"})",
       "4k: N is a pure number, not one written with the prefix k", ""},
      {"butterworth filter order passband 1 kHz stopband 3 kHz ripple 1 dB As = 4k", "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1})", "4k: As is a pure number, not one written with the prefix k",
       ""},
      {"QAM symbol error probability, M = 4k, Eb/N0 = 10 dB", "mqam_symbol_error", R"({"ebn0_db":10})",
       "4k: M is a pure number, not one written with the prefix k", ""},
      {"free space path loss 2.4 GHz, d = 1k", "free_space_path_loss", R"({"f":"2.4 GHz"})",
       "1k: d needs a unit of its kind, not a prefix alone", ""},
      // A resistor's marking.
      {"reflection coefficient load 4k7 ohm line 50 ohm", "reflection_coefficient",
       R"({"RL":"4.7 kohm","Z0":"50 ohm"})", "", ""},
      {"reflection coefficient, load 1M5 ohms, line 50 ohms", "reflection_coefficient",
       R"({"RL":"1.5 Mohm","Z0":"50 ohm"})", "", "0.9999333355554815"},
      {"reflection coefficient, load 2.2k ohm, line 4k7 ohm", "reflection_coefficient",
       R"({"RL":"2.2 kohm","Z0":"4.7 kohm"})", "", "0.3623188405797101"},
      {"watts to dBm 1.5k W", "watts_to_dbm", R"({"P":"1.5 kW"})", "", "61.76091259055681"},
      // A factor is no value of an input that has a unit or takes decibels.
      {"butterworth order, 1 dB ripple to 1 kHz, 40 dB at 2x that", "butterworth_order_analog",
       R"({"Rp":1,"As":40})", "2x: a factor of another value is not read as a value of its own", ""},
      // A list scaled by a number is left for the form, never read without
      // its factor.
      {"h[n] = [1 1 1]/3 smoothing x = [3 6 9 12], fir output", "fir_filter_output", R"({"x":[3,6,9,12]})",
       "[1 1 1]/3: this reader does not read a list scaled by a number", ""},
      {"fir output, b = [1 1 1]/3, x = [3 6 9 12]", "fir_filter_output", R"({"x":[3,6,9,12]})",
       "[1 1 1]/3: this reader does not read a list scaled by a number", ""},
      {"fir output, b = 0.5*[1, 1], x = [3 6 9 12]", "fir_filter_output", R"({"x":[3,6,9,12]})",
       "0.5*[1, 1]: this reader does not read a list scaled by a number", ""},
  };
  for (const Row& row : rows) check(row);
}

}  // namespace
}  // namespace notation_reading_test
