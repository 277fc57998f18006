// The words that name a stated value, as people write questions: one table
// of questions with the capability, the values placed and the outcome, in
// groups by rule. The same rule reads the same question alike with other
// numbers, units and word order.
#include <gtest/gtest.h>

#include <string>

#include "qv_engine/ask/ask.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace naming_rules_test {
namespace {

using qv::Json;

std::string text_of(const Json& o, std::string_view name) {
  const Json* j = o.find(name);
  if (j == nullptr) return "<absent>";
  if (j->is_string()) return j->as_string();
  return qv::json_write(*j);
}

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
constexpr const char* kNeverNoted[] = {"the question asks about '/'", "'nd'", "'th'", "'rd'"};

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
      {"coax impedance with inner 1 mm outer 4 mm", "coax_impedance", R"({"D":"4 mm","d":"1 mm"})", "NEEDS_INPUT", "",
       ""},
      {"coax impedance with outer 4 mm inner 1 mm", "coax_impedance", R"({"D":"4 mm","d":"1 mm"})", "NEEDS_INPUT", "",
       ""},
      {"quarter-wave transformer: line 50 ohm load 100 ohm", "quarter_wave_transformer",
       R"({"RL":"100 ohm","Z0":"50 ohm"})", "NEEDS_INPUT", "", ""},
      {"quarter-wave transformer: load 300 ohm line 75 ohm", "quarter_wave_transformer",
       R"({"RL":"300 ohm","Z0":"75 ohm"})", "NEEDS_INPUT", "", ""},
      // The asked quantity before "of" and a value is that value's, not its
      // name; a result named further on is stated, and noted.
      {"the alias of 7 kHz fs 10 kHz", "alias_frequency", R"({"f":"7 kHz","fs":"10 kHz"})", "SOLVED", "", "3000.0"},
      {"the alias of 13 kHz fs 8 kHz", "alias_frequency", R"({"f":"13 kHz","fs":"8 kHz"})", "SOLVED", "", "3000.0"},
      {"What sampling rate gives an apparent frequency of 3 kHz for a 10 kHz tone?", "alias_frequency",
       R"({"f":"3 kHz","fs":"10 kHz"})", "NEEDS_INPUT", "the words before 3 describe a result, not f", ""},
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

      // Lists go to the input the words before them name; two numbers parted
      // by a comma are a list where those words name a list input.
      {"output of an FIR filter with taps 1, -1 for input 0, 1, 4, 9, 16", "fir_filter_output",
       R"({"b":[1.0,-1.0],"x":[0.0,1.0,4.0,9.0,16.0]})", "SOLVED", "", ""},
      {"output of an FIR filter with taps 0.5, 0.5 for input 2, 4, 6, 8", "fir_filter_output",
       R"({"b":[0.5,0.5],"x":[2.0,4.0,6.0,8.0]})", "SOLVED", "", ""},
      {"find the pole radius for numerator 1, 0 and denominator 1, -1.2, 0.5", "poles_zeros",
       R"({"b":[1.0,0.0],"a":[1.0,-1.2,0.5]})", "NEEDS_INPUT", "", ""},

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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.question);
    const Json a = qv::ask::ask_question(sp::registered_model(), row.question);
    const std::string message = text_of(a, "message");
    EXPECT_EQ(text_of(a, "capability"), row.capability) << message;
    EXPECT_EQ(text_of(a, "inputs"), row.inputs) << message;
    EXPECT_EQ(text_of(a, "outcome"), row.outcome) << message;
    if (*row.note != '\0') {
      EXPECT_NE(message.find(row.note), std::string::npos) << message;
    } else {
      EXPECT_EQ(message.find("could not be placed"), std::string::npos) << message;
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
}

}  // namespace
}  // namespace naming_rules_test
