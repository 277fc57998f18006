// Questions as people write them, read the way they are asked: a conversion
// goes the way the question asks it, a bare number leaves an input in
// decibels that the question gives a level, a name matched whole names its
// input whole, the words around a name are not part of it, and every value
// left unplaced has a true note that is said once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

#include "answer_text.h"

namespace asked_way_reading_test {
namespace {

struct Row {
  const char* question;
  const char* capability;
  const char* inputs;   // the "inputs" member as compact JSON
  const char* outcome;  // SOLVED, or NEEDS_INPUT for a reading left for the form
  // In the message: a note the reading must give; "" where every stated
  // value is placed.
  const char* note;
  const char* value;  // the answer's value; "" where none is looked at
  // A note the reading must not give (an untrue one); "" for none.
  const char* absent = "";
};

// The notes of a message: the clauses between its parentheses.
std::vector<std::string> notes_of(const std::string& message) {
  std::vector<std::string> out;
  const size_t open = message.find(" (");
  const size_t close = message.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return out;
  const std::string inside = message.substr(open + 2, close - open - 2);
  size_t from = 0;
  while (from <= inside.size()) {
    size_t to = inside.find("; ", from);
    if (to == std::string::npos) to = inside.size();
    out.push_back(inside.substr(from, to - from));
    from = to + 2;
  }
  return out;
}

void check(const Row& row) {
  SCOPED_TRACE(row.question);
  const qv::Json a = qv::ask::ask_question(sp::registered_model(), row.question);
  const std::string message = expect_reading(a, row.capability, row.inputs, row.outcome, row.note);
  if (*row.absent != '\0') {
    EXPECT_EQ(message.find(row.absent), std::string::npos) << message;
  }
  // No note is said twice.
  const std::vector<std::string> notes = notes_of(message);
  for (size_t i = 0; i < notes.size(); ++i)
    for (size_t j = i + 1; j < notes.size(); ++j) EXPECT_NE(notes[i], notes[j]) << message;
  if (*row.value != '\0') {
    const qv::Json* answer = a.find("answer");
    ASSERT_NE(answer, nullptr) << message;
    EXPECT_EQ(text_of(*answer, "value"), row.value);
  }
}

// "X in dB: v", "X v -> dB" and "X v to dB" ask for decibels with X given;
// the mirror shapes ask the other way, as before.
TEST(AskAskedWay, ConversionsGoTheWayTheyAreAsked) {
  const Row rows[] = {
      {"voltage ratio in dB: 25", "amplitude_ratio_to_db", R"({"ratio":25.0})", "SOLVED", "", "27.958800173440753"},
      {"power ratio in dB: 200", "power_ratio_to_db", R"({"ratio":200.0})", "SOLVED", "", "23.010299956639813"},
      {"voltage ratio 0.2 -> dB", "amplitude_ratio_to_db", R"({"ratio":0.2})", "SOLVED", "", "-13.979400086720375"},
      {"power ratio 50 -> dB", "power_ratio_to_db", R"({"ratio":50.0})", "SOLVED", "", "16.989700043360187"},
      {"voltage ratio 0.2 \u2192 dB", "amplitude_ratio_to_db", R"({"ratio":0.2})", "SOLVED", "", ""},
      {"power ratio 50 => dB", "power_ratio_to_db", R"({"ratio":50.0})", "SOLVED", "", ""},
      {"voltage ratio 0.2 to dB", "amplitude_ratio_to_db", R"({"ratio":0.2})", "SOLVED", "", ""},
      {"30 dBm in watts", "dbm_to_watts", R"({"dBm":30.0})", "SOLVED", "", "1.0"},
      {"how many mW is 7 dBm", "dbm_to_watts", R"({"dBm":7.0})", "SOLVED", "", ""},
      {"power ratio 1,000 in dB", "power_ratio_to_db", R"({"ratio":1000.0})", "SOLVED", "", "30.0"},
      {"VSWR 2 return loss", "reflection_from_vswr", R"({"vswr":2.0})", "SOLVED", "", ""},
      {"20 dB -> voltage ratio", "db_to_amplitude_ratio", R"({"dB":20.0})", "SOLVED", "", "10.0"},
      {"what power ratio is 3 dB?", "db_to_power_ratio", R"({"dB":3.0})", "SOLVED", "", ""},
  };
  for (const Row& r : rows) check(r);
}

// A bare number never fills an input in decibels that the question gives
// a level in decibels; a choice of numbers takes the number its name gives
// it; a name matched whole ("passband corner") is not taken apart.
TEST(AskAskedWay, LevelsAndNamesMatchedWhole) {
  const Row rows[] = {
      {"QAM symbol error probability: symbol alphabet = 64, energy-per-bit to noise ratio = 16 dB",
       "mqam_symbol_error", R"({"M":"64","ebn0_db":16.0})", "NEEDS_INPUT", "", ""},
      {"QAM symbol error: symbol alphabet 64, Eb/N0 16 dB", "mqam_symbol_error", R"({"M":"64","ebn0_db":16.0})",
       "SOLVED", "", ""},
      {"M-PSK symbol error rate: constellation (symbol) count : 8 and Eb/N0 (per bit) ratio : 10 dB",
       "mpsk_symbol_error", R"({"M":"8","ebn0_db":10.0})", "NEEDS_INPUT", "", ""},
      // ("min" is the "minimum" of the minimum attenuation cut short; the
      // corners without a unit stay open, each with its own note.)
      {"type 1 Chebyshev filter order: Ap 2 dB, passband corner of 200, stopband corner 500, min attenuation 30 dB",
       "chebyshev1_order_analog", R"({"Rp":2.0,"As":30.0})", "NEEDS_INPUT",
       "200: fp needs a unit of its kind; 500: fstop needs a unit of its kind)", "", "in decibels in the question"},
      {"chebyshev analog order: max ripple 1 dB, min attenuation 40 dB, passband 1 kHz, stopband 2 kHz",
       "chebyshev1_order_analog", R"({"fp":"1 kHz","fstop":"2 kHz","Rp":1.0,"As":40.0})", "SOLVED", "", ""},
      // ("coefs" is "coefficients" cut short, a word the reader knows.)
      {"DC gain: numer coefs [1, 1], denom coefs [1, -0.5]", "dc_gain", R"({"b":[1,1],"a":[1,-0.5]})", "SOLVED", "",
       "4.0"},
      {"poles and zeros of a digital filter: a coefs [1, -0.9], b coefs [1, 0.5]", "poles_zeros",
       R"({"b":[1,0.5],"a":[1,-0.9]})", "NEEDS_INPUT", "", "", "does not know the word"},
  };
  for (const Row& r : rows) check(r);
}

// Names given to the right neighbour, and no value lost.
TEST(AskAskedWay, NamesGoToTheirOwnValues) {
  const Row rows[] = {
      {"input impedance 100ohms line ZL 300 ohms length in wavelengths 0.2", "input_impedance",
       R"({"RL":"300 ohm","Z0":"100 ohm","length":0.2})", "SOLVED", "", "36.42514860484074"},
      {"100ohms line ZL 300 ohms length in wavelengths 0.2, what impedance does the source see?", "input_impedance",
       R"({"RL":"300 ohm","Z0":"100 ohm","length":0.2})", "NEEDS_INPUT", "", "", "the asked quantity is the input"},
      // The inner diameter of the outer conductor is D.
      {"A coaxial cable has an inner conductor of diameter 1 mm and an outer conductor of inner diameter 4 mm. Find "
       "the characteristic impedance.",
       "coax_impedance", R"({"D":"4 mm","d":"1 mm"})", "SOLVED", "", "83.12011879531016"},
      {"coax impedance with center conductor 0.5 mm and shield inner diameter 1.8 mm, er 2.1", "coax_impedance",
       R"({"D":"1.8 mm","d":"0.5 mm","er":2.1})", "SOLVED", "", "52.99900937521493"},
      {"coax impedance: inner diameter 1 mm outer diameter 4 mm", "coax_impedance", R"({"D":"4 mm","d":"1 mm"})",
       "SOLVED", "", ""},
      // A bandwidth is no sampling rate: the Q asked is the input Q.
      {"What is the Q of a notch at 1 kHz with 100 Hz bandwidth?", "notch_filter_design", R"({"f0":"1 kHz"})",
       "NEEDS_INPUT", "100 Hz: its name says a bandwidth, which no input here is", ""},
      {"Butterworth order for a digital filter spec stop frequency 7kHz clock rate 44.1kHz edge of the passband 5kHz "
       "min attenuation 50dB max ripple 0.5dB",
       "butterworth_order_digital", R"({"fp":"5 kHz","fstop":"7 kHz","fs":"44.1 kHz","Rp":0.5,"As":50.0})",
       "NEEDS_INPUT", "", ""},
      {"analog Butterworth order needed: 3kHz passband corner 60 dB down 1 dB of passband ripple FSTOP 12 kHz",
       "butterworth_order_analog", R"({"fp":"3 kHz","fstop":"12 kHz","Rp":1.0,"As":60.0})", "SOLVED", "", "6.0"},
      {"AM index from an oscilloscope trace peak of the envelope 900mV trough of the envelope 300mV",
       "am_modulation_index", R"({"Vmax":"900 mV","Vmin":"300 mV"})", "SOLVED", "", ""},
      {"AM modulation index: minimum of the envelope 2 V maximum of the envelope 10 V", "am_modulation_index",
       R"({"Vmax":"10 V","Vmin":"2 V"})", "SOLVED", "", "0.6666666666666666"},
      {"What is the main lobe width of a 64-sample Hann window at 8 kHz sampling?", "window_mainlobe_width",
       R"({"window":"hann","N":64,"fs":"8 kHz"})", "NEEDS_INPUT", "", ""},
      {"main lobe width of a 128-sample Hamming window at 16 kHz", "window_mainlobe_width",
       R"({"window":"hamming","N":128,"fs":"16 kHz"})", "NEEDS_INPUT", "", ""},
      {"1 W transmit power 10 dBi tx gain 10 dBi rx gain 2.4 GHz 1 km", "friis_received_power",
       R"({"Pt":"1 W","Gt_db":10.0,"Gr_db":10.0,"f":"2.4 GHz","d":"1 km"})", "NEEDS_INPUT", "", ""},
      {"reflection coefficient 0.1, what's the VSWR", "vswr_from_reflection", R"({"gamma":0.1})", "SOLVED", "",
       "1.2222222222222223"},
      // A value whose words name an input clearly and alone rivals no other
      // value for the inputs its words name less.
      {"AM modulation depth, 10 V peak envelope; 2 V min voltage", "am_modulation_index",
       R"({"Vmax":"10 V","Vmin":"2 V"})", "NEEDS_INPUT", "", ""},
      {"link budget received power for transmitter power 2 W; tx antenna gain 15 dBi; distance 10 km; frequency 5.8 "
       "GHz; receive antenna gain 6 dBi",
       "friis_received_power", R"({"Pt":"2 W","Gt_db":15.0,"Gr_db":6.0,"f":"5.8 GHz","d":"10 km"})", "NEEDS_INPUT", "",
       ""},
      // A bare number never fills an input in decibels that the question
      // gives a level in decibels: 64 is the constellation size.
      {"QAM symbol error: Eb/N0 64, 16 dB", "mqam_symbol_error", R"({"M":"64","ebn0_db":16.0})", "SOLVED", "", ""},
      {"QAM symbol error M 64, Eb/N0 10, 16 dB", "mqam_symbol_error", R"({"M":"64","ebn0_db":16.0})", "NEEDS_INPUT",
       "10: ebn0_db is given in decibels in the question", ""},
      {"QAM symbol error: 64, Eb/N0 16 dB", "mqam_symbol_error", R"({"ebn0_db":16.0})", "NEEDS_INPUT",
       "64: the words around it describe a result, not M", ""},
  };
  for (const Row& r : rows) check(r);
}

// The words around a name are not part of it: a word the reader does not
// know beyond a name's nearest word, a verb that says where a named thing
// stands, a number sign, a word cut short of the capability's.
TEST(AskAskedWay, WordsAroundANameAreNotPartOfIt) {
  const Row rows[] = {
      {"I've got noise at 50 uW. The carrier level comes to 5 mW. S/N from two powers: how many dB of SNR?",
       "snr_from_powers", R"({"Ps":"5 mW","Pn":"50 uW"})", "SOLVED", "", "20.0"},
      {"which freq is bin #100, nfft 2048, fs 48000 Hz", "bin_frequency", R"({"k":100,"fs":"48000 Hz","N":2048})",
       "SOLVED", "", "2343.75"},
      {"chebyshev I analog order, passband ends at 3 kHz, stopband begins at 6 kHz, 0.5 dB ripple, 30 dB down",
       "chebyshev1_order_analog", R"({"fp":"3 kHz","fstop":"6 kHz","Rp":0.5,"As":30.0})", "SOLVED", "", "4.0"},
      {"I've got characteristic impedance 50 ohms. The load is 25\u03a9.", "coax_impedance", "{}", "NEEDS_INPUT",
       "the question does not say which quantity it asks for", ""},
      // Lists named as another capability writes its inputs are named: not
      // placed by their order.
      {"group delay re [1 2 1] im [1 -0.5] at 100 Hz fs 1 kHz", "group_delay", R"({"f":"100 Hz","fs":"1 kHz"})",
       "NEEDS_INPUT", "[1 2 1]: 're' names an input of another capability, none here", ""},
      // "order" is a word of N.
      {"butterworth design order 4 cuttoff 1 kHz sampeling rate 8 kHz lowpass", "butterworth_design",
       R"({"N":4,"fc":"1 kHz","fs":"8 kHz","btype":"lowpass"})", "NEEDS_INPUT", "", "", "is not a word of this capability"},
  };
  for (const Row& r : rows) check(r);
}

// One clause per input, naming its values, said once however often the
// question repeats itself.
TEST(AskAskedWay, NotesNameTheirValuesOnce) {
  const Row rows[] = {
      {"DFT resolution fs=48 N=1024", "frequency_resolution", R"({"N":1024.0})", "NEEDS_INPUT",
       "48: fs needs a unit of its kind", ""},
      {"alias frequency tone 7 tone 7 tone 7 sample rate 10 kHz", "alias_frequency", R"({"fs":"10 kHz"})",
       "NEEDS_INPUT", "7: f needs a unit of its kind", ""},
      {"bin frequency bin 12, N 512, fs 16k", "bin_frequency", R"({"k":12,"fs":"16 kHz","N":512})", "SOLVED", "",
       "375.0"},
  };
  for (const Row& r : rows) check(r);
  // A question pasted many times over gets a note of a few clauses, each
  // naming a value once.
  std::string pasted;
  while (pasted.size() < 1500) pasted += "alias frequency tone 7 sample rate 10 kHz, ";
  const qv::Json a = qv::ask::ask_question(sp::registered_model(), pasted);
  const std::string message = text_of(a, "message");
  EXPECT_LT(message.size(), 600u) << message;
  EXPECT_EQ(message.find("10 kHz, 10 kHz"), std::string::npos) << message;
  const std::vector<std::string> notes = notes_of(message);
  for (size_t i = 0; i < notes.size(); ++i)
    for (size_t j = i + 1; j < notes.size(); ++j) EXPECT_NE(notes[i], notes[j]) << message;
}

}  // namespace
}  // namespace asked_way_reading_test
