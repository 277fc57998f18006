// Every shape a user writes the same facts in places each value in the same
// input: names before or after their values, names that share their last
// word, lists named by their own words, run-on text with no comma or "and"
// between the pairs. A value the words leave in doubt is placed nowhere and
// the message says which readings it has.
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/ask/ask.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

#include "answer_text.h"

namespace stretch_reading_test {
namespace {

struct Row {
  const char* question;
  const char* capability;
  const char* inputs;  // the "inputs" member as compact JSON
  // In the message: the note on the values left unplaced; "" where every
  // stated value is placed.
  const char* note;
};

// Checks one row: the capability, the inputs and the note (see Row).
void check(const Row& row) {
  SCOPED_TRACE(row.question);
  const qv::Json a = qv::ask::ask_question(sp::registered_model(), row.question);
  const std::string message = expect_reading(a, row.capability, row.inputs, nullptr, row.note);
  if (*row.note == '\0') {
    EXPECT_EQ(message.find("describe a result"), std::string::npos) << message;
    EXPECT_EQ(message.find("as the words"), std::string::npos) << message;
  }
}

TEST(AskStretchReading, EveryShapePlacesTheSameValues) {
  const Row rows[] = {
      // Names written after their values read as the same names written before them.
      {"What is the magnitude of a 2nd order butterworth with 1 kHz cutoff 3 kHz frequency?", "butterworth_magnitude",
       R"({"N":2,"fc":"1 kHz","f":"3 kHz"})", ""},
      {"What is the magnitude of a 2nd order butterworth with cutoff 1 kHz frequency 3 kHz?", "butterworth_magnitude",
       R"({"N":2,"fc":"1 kHz","f":"3 kHz"})", ""},
      {"minimum butterworth filter order, 0.5 dB ripple 2 kHz passband 5 kHz stopband 50 dB attenuation",
       "butterworth_order_analog", R"({"fp":"2 kHz","fstop":"5 kHz","Rp":0.5,"As":50.0})", ""},
      {"minimum butterworth filter order, ripple 0.5 dB passband 2 kHz stopband 5 kHz attenuation 50 dB",
       "butterworth_order_analog", R"({"fp":"2 kHz","fstop":"5 kHz","Rp":0.5,"As":50.0})", ""},
      {"butterworth order 1 kHz passband 3 kHz stopband 1 dB ripple 40 dB attenuation", "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1.0,"As":40.0})", ""},
      {"butterworth order passband 1 kHz stopband 3 kHz ripple 1 dB attenuation 40 dB", "butterworth_order_analog",
       R"({"fp":"1 kHz","fstop":"3 kHz","Rp":1.0,"As":40.0})", ""},
      {"butterworth lowpass design 1 kHz cutoff 8 kHz sampling 4th order", "butterworth_design",
       R"({"N":4,"fc":"1 kHz","fs":"8 kHz","btype":"lowpass"})", ""},
      {"butterworth lowpass design cutoff 1 kHz sampling 8 kHz order 4", "butterworth_design",
       R"({"N":4,"fc":"1 kHz","fs":"8 kHz","btype":"lowpass"})", ""},
      {"bilinear RC low-pass: 8 kHz sampling 1 kHz corner", "bilinear_rc_lowpass", R"({"fc":"1 kHz","fs":"8 kHz"})",
       ""},
      {"bilinear RC low-pass: sampling 8 kHz corner 1 kHz", "bilinear_rc_lowpass", R"({"fc":"1 kHz","fs":"8 kHz"})",
       ""},
      {"What is the reflection coefficient and VSWR with 75 ohm line 300 ohm termination?", "reflection_coefficient",
       R"({"RL":"300 ohm","Z0":"75 ohm"})", ""},
      {"What is the reflection coefficient and VSWR with line 75 ohm termination 300 ohm?", "reflection_coefficient",
       R"({"RL":"300 ohm","Z0":"75 ohm"})", ""},
      {"coax 3.5 mm outer 1 mm inner", "coax_impedance", R"({"D":"3.5 mm","d":"1 mm"})", ""},
      {"coax outer 3.5 mm inner 1 mm", "coax_impedance", R"({"D":"3.5 mm","d":"1 mm"})", ""},
      {"AM modulation depth, 1.5 V maximum 500 mV min", "am_modulation_index", R"({"Vmax":"1.5 V","Vmin":"500 mV"})",
       ""},
      {"AM modulation depth, maximum 1.5 V min 500 mV", "am_modulation_index", R"({"Vmax":"1.5 V","Vmin":"500 mV"})",
       ""},
      {"What is the FM Carson bandwidth with 50 kHz deviation 5 kHz tone?", "fm_spectrum",
       R"({"df":"50 kHz","fm":"5 kHz"})", ""},
      {"FM bandwidth 50 kHz deviation 10 kHz modulating", "fm_spectrum", R"({"df":"50 kHz","fm":"10 kHz"})", ""},
      {"FM bandwidth deviation 50 kHz modulating 10 kHz", "fm_spectrum", R"({"df":"50 kHz","fm":"10 kHz"})", ""},
      // Two-word names that end in the same word, bare, after "=" or ":", and after their values.
      {"reflection coefficient: line impedance 50 ohm load impedance 100 ohm", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", ""},
      {"reflection coefficient: 50 ohm line impedance 100 ohm load impedance", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", ""},
      {"reflection coefficient: load impedance 100 ohm line impedance 50 ohm", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", ""},
      {"alias: signal frequency 7 kHz sampling frequency 10 kHz", "alias_frequency", R"({"f":"7 kHz","fs":"10 kHz"})",
       ""},
      {"alias: 7 kHz signal frequency 10 kHz sampling frequency", "alias_frequency", R"({"f":"7 kHz","fs":"10 kHz"})",
       ""},
      {"bilinear RC lowpass: cutoff frequency 1 kHz sampling frequency 8 kHz", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", ""},
      {"bilinear RC lowpass: 1 kHz cutoff frequency 8 kHz sampling frequency", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", ""},
      {"notch filter: notch frequency 60 Hz sampling frequency 1 kHz Q 30", "notch_filter_design",
       R"({"f0":"60 Hz","Q":30.0,"fs":"1 kHz"})", ""},
      {"notch filter: 60 Hz notch frequency 1 kHz sampling frequency 30 Q", "notch_filter_design",
       R"({"f0":"60 Hz","Q":30.0,"fs":"1 kHz"})", ""},
      {"line impedance: 75 ohm load impedance: 200 ohm", "input_impedance", R"({"RL":"200 ohm","Z0":"75 ohm"})", ""},
      {"reflection coefficient: line impedance = 50 ohm load impedance = 100 ohm", "reflection_coefficient",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", ""},
      {"bilinear RC lowpass: cutoff frequency 1 kHz, sampling frequency 8 kHz", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", ""},
      // Lists named by their own words, in either order.
      {"denominator coefficients = [1, -0.9] numerator coefficients = [1, -1]: poles, zeros and stability?",
       "poles_zeros", R"({"b":[1,-1],"a":[1,-0.9]})", ""},
      {"numerator coefficients = [1, -1] denominator coefficients = [1, -0.9]: poles, zeros and stability?",
       "poles_zeros", R"({"b":[1,-1],"a":[1,-0.9]})", ""},
      {"IIR filter output, input [1, 1, 1], denominator [1, -0.5], numerator [1]", "iir_filter_output",
       R"({"b":[1],"a":[1,-0.5],"x":[1,1,1]})", ""},
      {"IIR filter output, x [1, 0, 0, 0] with feedback coefficients [1, -0.5] feedforward coefficients [1]",
       "iir_filter_output", R"({"b":[1],"a":[1,-0.5],"x":[1,0,0,0]})", ""},
      {"Find the inverse DFT with imaginary part [0, 2, 0, -2], real part [10, -2, -2, -2]", "inverse_dft",
       R"({"re_":[10,-2,-2,-2],"im":[0,2,0,-2]})", ""},
      {"Find the inverse DFT with real part [10, -2, -2, -2] imaginary part [0, 2, 0, -2]", "inverse_dft",
       R"({"re_":[10,-2,-2,-2],"im":[0,2,0,-2]})", ""},
      {"linear convolution given impulse response: [1, 1, 1] first sequence: [2, 1]", "linear_convolution",
       R"({"x":[2,1],"h":[1,1,1]})", ""},
      {"linear convolution given first sequence: [2, 1] impulse response: [1, 1, 1]", "linear_convolution",
       R"({"x":[2,1],"h":[1,1,1]})", ""},
      // "match A to B" is a load matched to a line; far words of a head that say the capability are
      // the question's, the nearer ones the value's.
      {"quarter wave transformer to match 100 ohm to 50 ohm at 915 MHz", "quarter_wave_transformer",
       R"({"RL":"100 ohm","Z0":"50 ohm","f":"915 MHz"})", ""},
      {"quarter-wave matching section frequency 1 GHz load impedance 100 ohm system impedance 50 ohm",
       "quarter_wave_transformer", R"({"RL":"100 ohm","Z0":"50 ohm","f":"1 GHz"})", ""},
      {"quarter-wave matching section 1 GHz frequency 100 ohm load impedance 50 ohm system impedance",
       "quarter_wave_transformer", R"({"RL":"100 ohm","Z0":"50 ohm","f":"1 GHz"})", ""},
      // A run of values each named after it.
      {"Find the maximum detection range given 30 dBi gain 10 GHz carrier 2 m^2 RCS 250 kW peak 1e-14 W MDS",
       "radar_max_range", R"({"Pt":"250 kW","G_db":30.0,"f":"10 GHz","sigma":"2 m^2","Pmin":"1e-14 W"})", ""},
      // An ordinal and a hyphenated size name their own values wherever the sampling rate stands.
      {"frequency of the 20th bin of a 1,024-point DFT sampled at 48 kHz", "bin_frequency",
       R"({"k":20,"fs":"48 kHz","N":1024})", ""},
      {"48 kHz sampling the 20th bin 1024-point", "bin_frequency", R"({"k":20,"fs":"48 kHz","N":1024})", ""},
      {"the 3rd bin of a 64-point FFT at 8 kHz", "bin_frequency", R"({"k":3,"fs":"8 kHz","N":64})", ""},
      // Terse mirrors: the name after the value, the asked quantity first.
      {"AM modulation index at 10 V maximum 2 V minimum", "am_modulation_index", R"({"Vmax":"10 V","Vmin":"2 V"})", ""},
      {"SNR 2 mW signal 10 uW noise", "snr_from_powers", R"({"Ps":"2 mW","Pn":"10 uW"})", ""},
      {"What is the Carson bandwidth for 5 kHz modulating 50 kHz deviation?", "fm_spectrum",
       R"({"df":"50 kHz","fm":"5 kHz"})", ""},
      // A name hyphenated onto its value, and a choice word before the capability's name.
      {"What is the magnitude response of an order-2 Butterworth at 45 Hz if fc = 1 kHz?", "butterworth_magnitude",
       R"({"N":2,"fc":"1 kHz","f":"45 Hz"})", ""},
      {"square wave amplitude 1, harmonic 1 amplitude", "fourier_series_harmonic",
       R"({"waveform":"square","A":1.0,"n":1})", ""},
      {"square wave harmonic 3 amplitude, amplitude 2", "fourier_series_harmonic",
       R"({"waveform":"square","A":2.0,"n":3})", ""},
      // Two values the words between them could name either way: neither is placed, and the note says so.
      {"bilinear RC lowpass 3 kHz cutoff 1 kHz", "bilinear_rc_lowpass", R"({})",
       "fc is 3 kHz or 1 kHz as the words between them are read"},
      // A capability's name written with its stop words, hyphenated, or as a result's symbol stays the
      // question's; the input words after it name the values.
      {"signal to noise ratio noise 1 mW Ps 1 W", "snr_from_powers", R"({"Ps":"1 W","Pn":"1 mW"})", ""},
      {"signal to noise ratio noise power 10 uW signal 2 mW", "snr_from_powers", R"({"Ps":"2 mW","Pn":"10 uW"})", ""},
      {"SNR signal 1 W noise 1 mW", "snr_from_powers", R"({"Ps":"1 W","Pn":"1 mW"})", ""},
      {"signal-to-noise ratio noise 1 mW signal 1 W", "snr_from_powers", R"({"Ps":"1 W","Pn":"1 mW"})", ""},
      // A name written with its stop word up to its end ("frequency after sampling") is the question's
      // head whole: the "sampling" there names no value.
      {"apparent frequency after sampling tone = 1.2 MHz sampling frequency = 1 MHz", "alias_frequency",
       R"({"f":"1.2 MHz","fs":"1 MHz"})", ""},
      {"apparent frequency after sampling sampling frequency = 1 MHz tone = 1.2 MHz", "alias_frequency",
       R"({"f":"1.2 MHz","fs":"1 MHz"})", ""},
      // A choice written in its parts, with a hyphen or a space, is the choice.
      {"Design a 2nd-order Butterworth low-pass with a 500 Hz cutoff at an 8 kHz sample rate", "butterworth_design",
       R"({"N":2,"fc":"500 Hz","fs":"8 kHz","btype":"lowpass"})", ""},
      {"butterworth high pass design 8 kHz sampling 1 kHz cutoff 4th order", "butterworth_design",
       R"({"N":4,"fc":"1 kHz","fs":"8 kHz","btype":"highpass"})", ""},
      // A run of any length is read whole: each value by its own name, the values no name here names left.
      {"butterworth order passband 1 kHz stopband 2 kHz ripple 3 dB attenuation 40 dB fs 10 kHz x 1 kHz y 2 kHz z "
       "3 kHz w 4 kHz v 5 kHz",
       "butterworth_order_digital", R"({"fp":"1 kHz","fstop":"2 kHz","fs":"10 kHz","Rp":3.0,"As":40.0})",
       "could not be placed"},
      // A line and a load named after their values, after a head that ends in "line".
      {"input impedance of a terminated line: 0.25 wavelengths 75 ohm line 25 ohm termination", "input_impedance",
       R"({"RL":"25 ohm","Z0":"75 ohm","length":0.25})", ""},
      {"input impedance of a terminated line: 0.25 wavelengths 25 ohm load 75 ohm line", "input_impedance",
       R"({"RL":"25 ohm","Z0":"75 ohm","length":0.25})", ""},
  };
  for (const Row& row : rows) check(row);
}

// A value goes only into the input its own words name, or that its unit
// leaves as the only one once the named values are placed; a name is read
// whole, numbers are read whole before any name, and what names nothing here
// never places a value by its order. Each shape beside its mirror.
TEST(AskStretchReading, OnlyAValuesOwnWordsPlaceIt) {
  const Row rows[] = {
      // Numbers read whole, an exponent's unit glued to it.
      {"what is 1e-3W in dBm", "watts_to_dbm", R"({"P":"1e-3 W"})", ""},
      {"what is 1e-3 W in dBm", "watts_to_dbm", R"({"P":"1e-3 W"})", ""},
      // Lists named in the words people use, in either order.
      {"step response samples with A(z) [1, -0.5], num [0.5], sample count 5", "step_response",
       R"({"b":[0.5],"a":[1,-0.5],"n":5})", ""},
      {"step response samples with num [0.5], A(z) [1, -0.5], sample count 5", "step_response",
       R"({"b":[0.5],"a":[1,-0.5],"n":5})", ""},
      {"DC response of a digital filter with B(z) of [1 1]; a den of [1, -0.9]", "dc_gain",
       R"({"b":[1.0,1.0],"a":[1,-0.9]})", "does not name a result"},
      {"total noise figure G = [20, 10] dB F = [1, 8] dB", "noise_figure_cascade",
       R"({"nf_db":[1,8],"gain_db":[20,10]})", "does not name a result"},
      {"total noise figure F = [1, 8] dB G = [20, 10] dB", "noise_figure_cascade",
       R"({"nf_db":[1,8],"gain_db":[20,10]})", "does not name a result"},
      {"total noise figure G: [20, 10] dB F: [1, 8] dB", "noise_figure_cascade",
       R"({"nf_db":[1,8],"gain_db":[20,10]})", "does not name a result"},
      {"total noise figure G [20, 10] dB F [1, 8] dB", "noise_figure_cascade",
       R"({"nf_db":[1,8],"gain_db":[20,10]})", "does not name a result"},
      {"overall NF of a receiver chain, stage NFs (3, 10) dB and Gs [12, 20] dB, what is the total noise figure?",
       "noise_figure_cascade", R"({"nf_db":[3,10],"gain_db":[12,20]})", "total"},
      {"inverse FFT with real components [4, 0, 0, 0], a Im{X} of [0, 0, 0, 0]", "inverse_dft",
       R"({"re_":[4,0,0,0],"im":[0,0,0,0]})", "does not name a result"},
      // Names the reader learns from the model's names of each input.
      {"bilinear RC lowpass: corner 1 kHz, sample frequency 8 kHz", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", ""},
      {"bilinear RC lowpass: sample frequency 8 kHz, corner 1 kHz", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", ""},
      {"design a low-pass Butterworth with sample frequency 48 kHz, edge at 6 kHz and filter order of 5",
       "butterworth_design", R"({"N":5,"fc":"6 kHz","fs":"48 kHz","btype":"lowpass"})", ""},
      {"IIR notch to remove hum: sharpness 5 60 Hz notch sampling clock 500 Hz", "notch_filter_design",
       R"({"f0":"60 Hz","Q":5.0,"fs":"500 Hz"})", ""},
      {"FM occupied bandwidth: f_m = 20kHz, fd = 100kHz", "fm_spectrum", R"({"df":"100 kHz","fm":"20 kHz"})", ""},
      // Words in brackets after a value are its name.
      {"AM total power 2kW (unmodulated carrier) modulation index 0.5", "am_power", R"({"Pc":"2 kW","m":0.5})", ""},
      {"Nyquist rate for 3 kHz (message bandwidth)", "nyquist_rate", R"({"fmax":"3 kHz"})", ""},
      // The digits of a name are no values.
      {"design a lowpass Butterworth -3 dB point 2kHz n 3 sample rate 16kHz", "butterworth_design",
       R"({"N":3,"fc":"2 kHz","fs":"16 kHz","btype":"lowpass"})", ""},
      {"poles of 1/(1 + a1 z^-1 + a2 z^-2): a_2=0.8; a1 -1.6", "second_order_poles", R"({"a1":-1.6,"a2":0.8})", ""},
      // A word right after a value binds tighter than one across "at".
      {"magnitude of a 6th order butterworth with 10 kHz cutoff at 20 kHz", "butterworth_magnitude",
       R"({"N":6,"fc":"10 kHz","f":"20 kHz"})", ""},
      {"magnitude of a 6th order butterworth with a 1 kHz cutoff at 3 kHz", "butterworth_magnitude",
       R"({"N":6,"fc":"1 kHz","f":"3 kHz"})", ""},
      {"frequency response of b = [1, 1] with 8 kHz sampling at 1 kHz", "frequency_response",
       R"({"b":[1,1],"f":"1 kHz","fs":"8 kHz"})", ""},
      {"group delay of b = [1, 2, 1] with 8 kHz sampling at 1 kHz", "group_delay",
       R"({"b":[1,2,1],"f":"1 kHz","fs":"8 kHz"})", ""},
      // "match A to B" wherever the capability's name stands.
      {"match 75 ohm to 50 ohm quarter wave", "quarter_wave_transformer", R"({"RL":"75 ohm","Z0":"50 ohm"})", ""},
      {"match 12.5 ohm to 50 ohm with a quarter wave section", "quarter_wave_transformer",
       R"({"RL":"12.5 ohm","Z0":"50 ohm"})", ""},
      // A value whose name names an input it cannot be is noted, not placed elsewhere.
      {"analog Butterworth order needed: the edge of the passband is 200", "butterworth_order_analog", R"({})",
       "fp needs a unit of its kind"},
      {"analog Butterworth order needed: the passband corner equals 10000 and start of the stopband of 15000 and a "
       "stopband rejection of 45 dB and a allowed ripple of 0.5 dB",
       "butterworth_order_analog", R"({"Rp":0.5,"As":45.0})", "fstop needs a unit of its kind"},
      {"sawtooth harmonic 2 amplitude 3 V", "fourier_series_harmonic", R"({"waveform":"sawtooth","n":2})",
       "A is a pure number, but a unit is written after it"},
      // Read two ways: placed in neither, with a true note.
      {"coax inner 1 mm outer", "coax_impedance", R"({})",
       "the words before 1 mm name d and the words after it D: it is placed in neither"},
      {"bilinear RC lowpass 3 kHz sample rate 1 kHz", "bilinear_rc_lowpass", R"({})",
       "fs is 3 kHz or 1 kHz as the words between them are read"},
      // A word the reader does not know never places a value by order: the
      // value goes where its unit or the values placed leave one input, or
      // stays unplaced and the note names the word.
      {"bilinear RC lowpass: zudirum 1 kHz, sample frequency 8 kHz", "bilinear_rc_lowpass",
       R"({"fc":"1 kHz","fs":"8 kHz"})", ""},
      {"total noise figure zudirum [20, 10] dB vorduk [1, 8] dB", "noise_figure_cascade", R"({})",
       "[20, 10]: this reader does not know the word 'zudirum'"},
      // (The known words around the unknown one name the noise figures as
      // F does: neither list is placed.)
      {"total noise figure zudirum [20, 10] dB F [1, 8] dB", "noise_figure_cascade", R"({})",
       "[20, 10]: this reader does not know the word 'zudirum'"},
      {"noise figure of cascaded stages: zudirum [20, 10] dB F [1, 8] dB", "noise_figure_cascade",
       R"({"nf_db":[1,8],"gain_db":[20,10]})", "does not name a result"},
      // Order places lists only where none is left over: with more lists
      // than inputs to take them, which one is meant is a guess.
      {"mean of [1,2,3] and [4,5]", "signal_statistics", R"({})", "more lists than inputs that take one"},
      {"linear convolution of [1,2], [3,4] and [5,6]", "linear_convolution", R"({})",
       "more lists than inputs that take one"},
      {"haar dwt: highpass part [1]. Lowpass part [7].", "haar_dwt", R"({})", "more lists than inputs that take one"},
      {"linear convolution of [1,2] and [3,4]", "linear_convolution", R"({"x":[1,2],"h":[3,4]})", ""},
      // Notes that are true of the reading.
      {"watts to dbm 10 W", "watts_to_dbm", R"({"P":"10 W"})", ""},
      {"the period of the 1st tone of 5 kHz", "period_from_frequency", R"({"f":"5 kHz"})", ""},
  };
  for (const Row& row : rows) check(row);
}

// Twenty values, each named after it, four of which a capability takes:
// the run is read whole, however long, and each value goes by its own name
// whatever stands beside it; a value whose name the reader does not know is
// placed nowhere by its order.
TEST(AskStretchReading, TwentyValuesNamedAfterThem) {
  std::string tail;
  for (int i = 1; i <= 16; ++i) tail += " " + std::to_string(i) + " kHz zorp" + std::to_string(i % 3);
  check({("butterworth order 1 kHz passband 2 kHz stopband 3 dB ripple 40 dB attenuation" + tail).c_str(),
         "butterworth_order_analog", R"({"fp":"1 kHz","fstop":"2 kHz","Rp":3.0,"As":40.0})",
         "16 stated value(s) could not be placed"});
  check({("butterworth order passband 1 kHz stopband 2 kHz ripple 3 dB attenuation 40 dB" + tail).c_str(),
         "butterworth_order_analog", R"({"fp":"1 kHz","fstop":"2 kHz","Rp":3.0,"As":40.0})",
         "16 stated value(s) could not be placed"});
}

}  // namespace
}  // namespace stretch_reading_test
