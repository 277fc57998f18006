// The other names the model document gives each input ("sample rate",
// "corner", "NFs", "B(z)"): every input has them, each tells its input apart
// from the others a value could go to, and questions that name inputs so
// are read to those inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/words.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/answer_member.h"

namespace input_names_test {
namespace {

using qv::InputSpec;
using qv::Json;
using qv::Model;
using qv::Procedure;
using sp_test::member;

bool is_list(const InputSpec& in) { return in.type == "vector" || in.type == "matrix" || in.type == "edges"; }
bool is_number(const InputSpec& in) { return in.type.empty() || in.type == "number" || in.type == "integer"; }

// The dimension of a number input's kind; dimensionless for a plain number.
qv::Dim dim_of(const Model& m, const InputSpec& in) {
  const qv::Kind* k = m.find_kind(in.kind);
  return k == nullptr ? qv::Dim{} : k->dim;
}

// Could one stated value go to either input? Lists to lists, choices to
// choices, and numbers to numbers of one dimension (a plain number and a
// count alike).
bool rivals(const Model& m, const InputSpec& a, const InputSpec& b) {
  if (is_list(a) || is_list(b)) return is_list(a) && is_list(b);
  if (a.type == "choice" || b.type == "choice") return a.type == b.type;
  return is_number(a) && is_number(b) && dim_of(m, a) == dim_of(m, b);
}

TEST(InputNames, EveryInputIsNamedBesidesItsMeaning) {
  const Model& m = sp::registered_model();
  size_t names = 0;
  for (const Procedure& p : m.procedures) {
    for (const InputSpec& in : p.inputs) {
      SCOPED_TRACE(p.key + " " + in.symbol);
      EXPECT_FALSE(in.words.empty());
      for (const std::string& phrase : in.words) {
        qv::ask::WordSet words;
        qv::ask::add_name_words(words, phrase);
        EXPECT_FALSE(words.empty()) << "'" << phrase << "' names nothing";
        EXPECT_TRUE(qv::ask::input_name_words(in).contains(*words.begin()));
        ++names;
      }
    }
  }
  EXPECT_GE(names, 500u);
}

// The words that name an input among those of its capability: an optional
// input is named only by the words that no required input of its kind (a
// number, a list) has, as the question reader takes them ("load" names the
// load resistance, not the optional load reactance).
qv::ask::WordSet own_words(const Procedure& p, const InputSpec& in) {
  qv::ask::WordSet words = qv::ask::input_words(in);
  // A word that is another input's whole name is not this input's where only
  // its meaning has it ("inner" of the inner conductor's diameter, beside
  // the "inner diameter of the outer conductor").
  const qv::ask::WordSet named = qv::ask::input_name_words(in);
  for (const InputSpec& other : p.inputs) {
    if (&other == &in || !in.required) continue;
    for (const std::string& name : other.words) {
      const std::vector<std::string> one = qv::ask::content_words(name);
      if (one.size() == 1 && !named.contains(one[0])) words.erase(one[0]);
    }
  }
  if (in.required) return words;
  for (const InputSpec& other : p.inputs) {
    if (!other.required || is_list(other) != is_list(in)) continue;
    for (const std::string& w : qv::ask::input_words(other)) words.erase(w);
  }
  return words;
}

// No name of an input is said wholly by the words of another input of the
// same capability that its value could go to: a name that does not tell the
// two apart would leave the value to order or to a guess.
TEST(InputNames, NamesTellTheInputsOfACapabilityApart) {
  const Model& m = sp::registered_model();
  for (const Procedure& p : m.procedures) {
    for (const InputSpec& in : p.inputs) {
      for (const InputSpec& other : p.inputs) {
        if (&other == &in || !rivals(m, in, other)) continue;
        const qv::ask::WordSet theirs = own_words(p, other);
        for (const std::string& phrase : in.words) {
          qv::ask::WordSet words;
          qv::ask::add_name_words(words, phrase);
          bool apart = false;
          for (const std::string& w : words) apart = apart || !theirs.contains(w);
          EXPECT_TRUE(apart) << p.key << ": '" << phrase << "' of " << in.symbol << " names " << other.symbol
                             << " as well";
        }
      }
    }
  }
}

// Questions that name inputs only by the names a person gives them, not by
// the words of their meanings. Without those names each is read otherwise:
// by order, to another capability, or with a note that the question speaks
// of what the capability does not mention.
TEST(InputNames, QuestionsNamedByTheseNamesReadRight) {
  const struct {
    const char* question;
    const char* capability;
    const char* inputs;  // the "inputs" member as compact JSON
    const char* outcome;
  } cases[] = {
      {"bilinear RC lowpass: corner 1 kHz, sample frequency 8 kHz", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", "NEEDS_INPUT"},
      {"design a low-pass Butterworth with sample frequency 48 kHz, edge at 6 kHz and filter order of 5",
       "butterworth_design", R"({"N":5,"fc":"6 kHz","fs":"48 kHz","btype":"lowpass"})", "NEEDS_INPUT"},
      {"IIR notch to remove hum: sharpness 5 60 Hz notch sampling clock 500 Hz", "notch_filter_design",
       R"({"f0":"60 Hz","Q":5.0,"fs":"500 Hz"})", "NEEDS_INPUT"},
      {"butterworth order 2, corner frequency 100 Hz, evaluate the magnitude at 50 Hz", "butterworth_magnitude",
       R"({"N":2,"fc":"100 Hz","f":"50 Hz"})", "SOLVED"},
      {"What does a tone at 13 kHz alias to with a sample rate of 10 kHz?", "alias_frequency",
       R"({"f":"13 kHz","fs":"10 kHz"})", "NEEDS_INPUT"},
      {"frequency of bin number 5 for an FFT size 1024 at a sample rate of 8 kHz", "bin_frequency",
       R"({"k":5,"fs":"8 kHz","N":1024})", "SOLVED"},
      {"Haar DWT of signal [1, 2, 3, 4] with decomposition depth 2", "haar_dwt",
       R"({"x":[1,2,3,4],"levels":2})", "NEEDS_INPUT"},
      // Lists named by the names of their polynomials and of their parts.
      {"step response samples with A(z) [1, -0.5], num [0.5], sample count 5", "step_response",
       R"({"b":[0.5],"a":[1,-0.5],"n":5})", "SOLVED"},
      {"IIR filter output with den [1, -0.9], num [1] and input [1, 1, 1]", "iir_filter_output",
       R"({"b":[1],"a":[1,-0.9],"x":[1,1,1]})", "SOLVED"},
      {"DC gain with recursive coefficients [1, -0.5] and forward coefficients [1, 1]", "dc_gain",
       R"({"b":[1,1],"a":[1,-0.5]})", "SOLVED"},
      {"impulse response with feedback [1, -0.5], feedforward [1, 1], 4 samples", "impulse_response",
       R"({"b":[1,1],"a":[1,-0.5],"n":4})", "SOLVED"},
      {"poles and zeros of den [1, -0.5] and num [1, 1]", "poles_zeros", R"({"b":[1,1],"a":[1,-0.5]})",
       "NEEDS_INPUT"},
      {"FIR filter output: impulse response [0.5, 0.5], signal [2, 4, 6]", "fir_filter_output",
       R"({"b":[0.5,0.5],"x":[2,4,6]})", "SOLVED"},
      {"circular convolution of kernel [1, 2, 3] and signal [1, 0, 0]", "circular_convolution",
       R"({"x":[1,0,0],"h":[1,2,3]})", "SOLVED"},
      {"cross-correlation of template [1, 2] with received signal [0, 1, 2, 0]", "cross_correlation",
       R"({"x":[0,1,2,0],"y":[1,2]})", "SOLVED"},
      {"inverse Haar wavelet transform with highpass [1] and lowpass [7]", "haar_idwt", R"({"cA":[7],"cD":[1]})",
       "NEEDS_INPUT"},
      {"inverse DFT with imag [0, 1, 0, -1] and real [1, 1, 1, 1]", "inverse_dft",
       R"({"re_":[1,1,1,1],"im":[0,1,0,-1]})", "NEEDS_INPUT"},
      {"overall NF of a receiver chain, stage NFs (3, 10) dB and Gs [12, 20] dB, what is the total noise figure?",
       "noise_figure_cascade", R"({"nf_db":[3,10],"gain_db":[12,20]})", "NEEDS_INPUT"},
      // Symbols as people write them, with an underscore or a single letter.
      {"FM occupied bandwidth: f_m = 20kHz, fd = 100kHz", "fm_spectrum", R"({"df":"100 kHz","fm":"20 kHz"})",
       "NEEDS_INPUT"},
      {"poles of a second-order all-pole system with a_1 = -1.6 and a_2 = 0.8", "second_order_poles",
       R"({"a1":-1.6,"a2":0.8})", "NEEDS_INPUT"},
      {"SNR from signal and noise powers: S = 50 mW, N = 2 mW", "snr_from_powers", R"({"Ps":"50 mW","Pn":"2 mW"})",
       "NEEDS_INPUT"},
      {"Carson bandwidth: frequency swing 75 kHz, audio frequency 15 kHz", "fm_spectrum",
       R"({"df":"75 kHz","fm":"15 kHz"})", "NEEDS_INPUT"},
      {"Find the depth of modulation if the AM envelope peaks at 80 mV and dips to 20 mV", "am_modulation_index",
       R"({"Vmax":"80 mV","Vmin":"20 mV"})", "NEEDS_INPUT"},
      {"AM modulation index with envelope peak 10 V and trough 2 V", "am_modulation_index",
       R"({"Vmax":"10 V","Vmin":"2 V"})", "SOLVED"},
      {"coaxial cable with a 0.9 mm inner conductor inside a 6.2 mm shield, characteristic impedance?",
       "coax_impedance", R"({"D":"6.2 mm","d":"0.9 mm"})", "NEEDS_INPUT"},
      {"match a 300 ohms antenna to a 75 ohms feedline with a quarter wave section; what impedance?",
       "quarter_wave_transformer", R"({"RL":"300 ohm","Z0":"75 ohm"})", "NEEDS_INPUT"},
      {"input impedance: termination 100 ohm, Zo 50 ohm, electrical length 0.125", "input_impedance",
       R"({"RL":"100 ohm","Z0":"50 ohm","length":0.125})", "SOLVED"},
      {"reflection coefficient of a 75 ohm termination on a 50 ohm system impedance", "reflection_coefficient",
       R"({"RL":"75 ohm","Z0":"50 ohm"})", "SOLVED"},
      {"Friis received power: Tx power 1 W, Tx gain 10 dBi, Rx gain 15 dBi, 5 GHz, range 2 km",
       "friis_received_power", R"({"Pt":"1 W","Gt_db":10.0,"Gr_db":15.0,"f":"5 GHz","d":"2 km"})", "NEEDS_INPUT"},
      {"Doppler shift for a closing speed of 30 m/s at a carrier frequency of 10 GHz", "radar_doppler",
       R"({"v":"30 m/s","f":"10 GHz"})", "SOLVED"},
      {"Doppler shift of a 10 GHz radar echo from a target approaching at 100 km/h", "radar_doppler",
       R"({"v":"100 km/h","f":"10 GHz"})", "SOLVED"},
      {"Nyquist rate for 3 kHz (message bandwidth)", "nyquist_rate", R"({"fmax":"3 kHz"})", "SOLVED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const Json a = qv::ask::ask_question(sp::registered_model(), c.question);
    const std::string message = member(a, "message");
    EXPECT_EQ(member(a, "capability"), c.capability) << message;
    EXPECT_EQ(member(a, "inputs"), c.inputs) << message;
    EXPECT_EQ(member(a, "outcome"), c.outcome) << message;
  }
}

}  // namespace
}  // namespace input_names_test
