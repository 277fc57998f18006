// The asked phrase of a question, words near a value and the word sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qv_engine/ask/words.h"

namespace words_test {
namespace {

using qv::ask::tokenize_question;
using V = std::vector<std::string>;

V sorted(const qv::ask::WordSet& s) {
  V out(s.begin(), s.end());
  std::sort(out.begin(), out.end());
  return out;
}

struct AskedCase {
  const char* question;
  V head;
  V qualifier;
};

TEST(AskWords, AskedPhraseAfterTheLastQuestionVerb) {
  const AskedCase cases[] = {
      {"A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?", {"alias", "frequency"}, {}},
      {"An AM transmitter has a carrier power of 1000 W. What is the total transmitted power?",
       {"transmitted", "power"}, {}},
      {"What is the bit error rate of BPSK at Eb/N0 = 9 dB?", {"bit", "error", "rate"}, {"bpsk"}},
      {"What is the apparent frequency of a 1.74 kHz sinusoid sampled at a sampling rate of 1 kHz?",
       {"apparent", "frequency"}, {}},
      // The symbol of a value stated with "=" is no word of the phrase.
      {"Find the envelope of the analytic signal of x = [2, 0, -2, 0].", {"envelope"}, {"analytic", "signal"}},
      {"Design a 2nd-order Butterworth low-pass filter with a cutoff frequency of 1 kHz at a sampling rate of 8 kHz. "
       "Give the coefficients.",
       {"coefficients"}, {}},
  };
  for (const AskedCase& c : cases) {
    auto t = tokenize_question(c.question);
    auto span = qv::ask::last_question_verb(t);
    auto phrase = qv::ask::read_asked_phrase(t, span.start + 1, span.end);
    EXPECT_EQ(phrase.head, c.head) << c.question;
    EXPECT_EQ(phrase.qualifier, c.qualifier) << c.question;
    EXPECT_EQ(qv::ask::asked_words(t), c.head) << c.question;
  }
}

TEST(AskWords, AskedWordsWithoutAVerb) {
  const std::pair<const char*, V> cases[] = {
      // A value converted to something asks for that.
      {"Convert a voltage gain of 100 to dB.", {"db"}},
      {"Convert a voltage gain of 100 to dB for me.", {"convert", "a", "voltage", "gain"}},
      {"Verify that the filter is stable.", {}},
      {"Suppose the gain is 3.", {}},
      {"? gain", {}},
      // "What's" asks as "what" does.
      {"What's the filter's gain?", {"filters", "gain"}},
      {"whats the filter's gain?", {"filters", "gain"}},
      {"", {}},
      {"one two three four five six seven eight nine ten", {"one", "two", "three", "four", "five", "six", "seven", "eight"}},
  };
  for (const auto& [q, words] : cases) EXPECT_EQ(qv::ask::asked_words(tokenize_question(q)), words) << q;

  // The lead-in passes over fillers only, so a phrase-end word there is taken.
  auto t = tokenize_question("the value of the signal");
  EXPECT_EQ(qv::ask::read_asked_phrase(t, 0, t.size()).head, (V{"of", "the", "signal"}));
  // After eight words the qualifier opener is tested on the next token.
  t = tokenize_question("k b c d e f g h in x");
  auto p = qv::ask::read_asked_phrase(t, 0, 100);
  EXPECT_EQ(p.head.size(), 8u);
  EXPECT_EQ(p.qualifier, V{"x"});
  t = tokenize_question("k b c d e f g h i of x");
  p = qv::ask::read_asked_phrase(t, 0, 100);
  EXPECT_EQ(p.head.size(), 8u);
  EXPECT_TRUE(p.qualifier.empty());
  // A range past the end reads nothing.
  EXPECT_TRUE(qv::ask::read_asked_phrase(t, 20, 30).head.empty());
}

// Which words name the asked quantity: the side a value is converted to,
// the words after a value written onto its word that opens the question,
// and never the symbol of a value stated with "=".
TEST(AskWords, AskedSideOfAQuestion) {
  struct Case {
    const char* question;
    V head;
    bool conversion;
  };
  const Case cases[] = {
      {"30 dBm in watts", {"watts"}, true},
      {"power ratio 1,000 in dB", {"db"}, true},
      {"what is 250 mW in dBm", {"dbm"}, true},
      {"0.5 W expressed in dBm", {"dbm"}, true},
      {"Convert -10 dB to a power ratio", {"power", "ratio"}, true},
      {"convert 7 dBm to watts please", {"watts", "please"}, true},
      // The words after "in" are no conversion when more follows them.
      {"power of 5 W in a 50 ohm load", {"power"}, false},
      {"How many mW is 7 dBm?", {"mw"}, false},
      {"16-PSK symbol error rate at Eb/N0 12 dB", {"symbol", "error", "rate"}, false},
      {"64QAM symbol error rate at an Eb/N0 of 14 dB", {"symbol", "error", "rate"}, false},
      // A unit glued to the value and an ordinal open no asked words.
      {"7kHz tone sampled at 10 kHz", {}, false},
      {"4th order butterworth highpass, cutoff 1 kHz, fs 44.1 kHz", {}, false},
      {"dc gain b = [1, 1] a = [1, -0.5]", {"dc", "gain"}, false},
      // A question that opens with a value or its symbol asks with the
      // words that end it.
      {"b = [1, 1]: dc gain", {"dc", "gain"}, false},
      {"gains = [20, 10] dB; noise figures = [1, 8] dB: overall noise figure?", {"overall", "noise", "figure"}, false},
      {"x = [1, 2, 3]", {}, false},
      // A statement asks with a last sentence of words only.
      {"A 1.5 GHz carrier is sampled at 400 MHz. Alias frequency?", {"alias", "frequency"}, false},
      {"A 1.5 GHz carrier is sampled at 400 MHz", {}, false},
      {"A carrier of 1.5 GHz; alias frequency", {}, false},
  };
  for (const Case& c : cases) {
    const auto t = tokenize_question(c.question);
    const qv::ask::QuestionAsked a = qv::ask::asked_phrase(t);
    EXPECT_EQ(a.phrase.head, c.head) << c.question;
    EXPECT_EQ(a.conversion, c.conversion) << c.question;
    EXPECT_EQ(qv::ask::asked_words(t), c.head) << c.question;
  }
  // The symbol of an assignment ends the "of" phrase too.
  auto t = tokenize_question("Hilbert envelope of x = [2, 1, -1]");
  EXPECT_TRUE(qv::ask::read_asked_phrase(t, 0, t.size()).qualifier.empty());

  const std::pair<const char*, V> trailing[] = {
      {"VSWR 2 return loss", {"return", "loss"}},
      {"sampling rate 8 kHz, input sinusoid 5 kHz: apparent frequency?", {"apparent", "frequency"}},
      // One word right after the value may be its unit.
      {"amplitude ratio for a gain of 3.5 dB", {}},
      {"gain 3.5: ratio", {"ratio"}},
      {"butterworth order 1 kHz passband 3 kHz stopband of the filter", {}},
      {"VSWR 2", {}},
  };
  for (const auto& [q, words] : trailing) EXPECT_EQ(qv::ask::trailing_phrase(tokenize_question(q)).head, words) << q;

  const std::pair<const char*, V> converted[] = {
      {"What is the watts to dBm for P 50 mW?", {"dbm"}},
      {"power ratio in decibels, gain 0.01", {"decibels"}},
      {"dBm to watts: -30 dBm", {"watts"}},
      {"What is the power of 5 W in dBm?", {}},
      {"What is in it?", {}},
  };
  for (const auto& [q, words] : converted) EXPECT_EQ(qv::ask::converted_phrase(tokenize_question(q)).head, words) << q;
}

TEST(AskWords, VerbSpan) {
  struct Case {
    const char* q;
    size_t start, end;
  };
  const Case cases[] = {
      {"What is it? Then find x.", 5, 7},
      {"gain ? of x", 0, 1},
      {"? gain", 0, 2},
      {"", 0, 0},
      {"Design a filter; give it", 4, 6},
  };
  for (const Case& c : cases) {
    auto span = qv::ask::last_question_verb(tokenize_question(c.q));
    EXPECT_EQ(span.start, c.start) << c.q;
    EXPECT_EQ(span.end, c.end) << c.q;
  }
}

TEST(AskWords, WordListsAndPieces) {
  EXPECT_EQ(qv::ask::question_words(tokenize_question(
                "Apply the bilinear transform to a first-order low-pass filter with a cutoff frequency of 1 kHz.")),
            (V{"apply", "the", "bilinear", "transform", "to", "a", "first", "order", "low", "pass", "filter", "with",
               "a", "cutoff", "frequency", "of", "khz"}));
  EXPECT_EQ(qv::ask::phrase_words("first_null_bins"), (V{"first", "null", "bins"}));
  EXPECT_EQ(qv::ask::phrase_words("Free-fall acceleration"), (V{"free", "fall", "acceleration"}));
  EXPECT_EQ(qv::ask::phrase_words("12 34"), V{});
  EXPECT_EQ(qv::ask::hyphen_pieces("-signals"), (V{"", "signal"}));
  EXPECT_EQ(qv::ask::asked_word_forms({}), V{});
}

// Asked words in normal form; a word or hyphen piece that is a stop word or
// a data-list noun as written or in normal form is passed over.
TEST(AskWords, AskedWordForms) {
  const struct {
    V words;
    V forms;
  } cases[] = {
      {{"the", "data", "signal-to-noise", "ratios"}, {"signal-to-noise", "signal", "noise", "ratio"}},
      {{"impulse", "response", "samples"}, {"impulse", "response"}},
      {{"window", "samples"}, {"window"}},
      {{"fourier", "series"}, {"fourier"}},
      {{"filter", "taps"}, {"filter", "tap"}},
      {{"numerator", "coefficients"}, {"numerator", "coefficient"}},
      {{"data-points", "sample-rate"}, {"data-point", "sample-rate", "rate"}},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::ask::asked_word_forms(c.words), c.forms) << c.words.back();
}

TEST(AskWords, WordsNearAValue) {
  auto t = tokenize_question("the sampling rate of the input signals is 8 kHz for the filter and more");
  // "8" is token 8, its unit one token.
  auto near = qv::ask::words_near_value(t, 8, 1);
  std::vector<std::pair<std::string, float>> got;
  for (auto& w : near) got.emplace_back(w.word, w.weight);
  // Stop words count among the six words before the value ("is", "the", "of").
  std::vector<std::pair<std::string, float>> want = {{"signal", 1.0f}, {"input", 0.8f}, {"rate", 0.8f},
                                                     {"filter", 0.5f}};
  EXPECT_EQ(got, want);
  // Walks stop at numbers, groups, commas and sentence ends, and pass other marks.
  t = tokenize_question("gain, low / high 5 x [1] y");
  near = qv::ask::words_near_value(t, 5, 0);
  ASSERT_EQ(near.size(), 3u);
  EXPECT_EQ(near[0].word, "high");
  EXPECT_EQ(near[1].word, "low");
  EXPECT_EQ(near[2].word, "x");
  EXPECT_EQ(near[2].weight, 1.5f);
  // A position past the tokens gives no words.
  EXPECT_TRUE(qv::ask::words_near_value(t, 50, 3).empty());
}

TEST(AskWords, WordMatchScore) {
  qv::ask::WordSet set{"gain", "rate", "order"};
  qv::ask::WordWeights weights{{"gain", 2.0f}, {"rate", 0.1f}};
  std::vector<qv::ask::WeightedWord> words = {{"gain", 1.5f}, {"gain", 1.0f}, {"rate", 1.0f}, {"order", 0.8f}, {"x", 1.0f}};
  EXPECT_FLOAT_EQ(qv::ask::word_match_score(words, set, weights), 1.5f * 2.0f + 1.0f * 0.5f + 0.8f * 1.0f);
  EXPECT_EQ(qv::ask::word_match_score({}, set, weights), 0.0f);
  EXPECT_EQ(qv::ask::word_match_score(words, {}, weights), 0.0f);
}

TEST(AskWords, WordSets) {
  qv::ask::WordSet a{"x", "y", "z"}, empty;
  EXPECT_EQ(qv::ask::count_shared_words(a, a), 3u);
  EXPECT_EQ(qv::ask::count_shared_words(a, empty), 0u);
  EXPECT_EQ(qv::ask::count_shared_words(a, {"y", "q"}), 1u);

  EXPECT_EQ(sorted(qv::ask::distinctive_words("RMS value of a low-pass data series in dB")),
            (V{"low", "pass", "rms", "sery"}));

  qv::ask::WordSet s;
  for (const char* w : {"value", "data", "the", "Signals", "rates"}) qv::ask::insert_distinctive_word(s, w);
  EXPECT_EQ(sorted(s), (V{"Signal", "rate"}));

  EXPECT_EQ(qv::ask::unstated_pieces({"upper", "cutoff-frequency", "of", "the-data", "xy"}, {"frequency"}),
            (V{"upper", "cutoff"}));
  EXPECT_EQ(qv::ask::next_unstated_word({"upper", "cutoff"}, {"upper"}), std::optional<std::string>("cutoff"));
  EXPECT_EQ(qv::ask::next_unstated_word({"the"}, {}), std::nullopt);

  qv::InputSpec in;
  in.symbol = "SNR_dB";
  in.meaning = "signal-to-noise ratio in decibels";
  EXPECT_EQ(sorted(qv::ask::input_words(in)), (V{"db", "decibel", "noise", "ratio", "signal", "signal-to-noise", "snr"}));

  qv::ask::WordSet pieces;
  qv::ask::add_symbol_pieces(pieces, "V_outs__x", '_');
  EXPECT_EQ(sorted(pieces), (V{"", "V", "out", "x"}));

  // A word cut short: three characters at least, of one word alone (its
  // forms are one word), and no word of the set itself.
  const qv::ask::WordSet names{"minimum", "maximum",  "attenuation", "frequency",
                               "frequencies", "max", "passband", "passive"};
  const struct {
    const char* written;
    std::optional<std::string> whole;
  } cuts[] = {{"min", "minimum"},   {"atten", "attenuation"}, {"mi", std::nullopt},  {"freq", "frequency"},
              {"pass", std::nullopt}, {"max", std::nullopt},    {"maximum", std::nullopt}, {"zork", std::nullopt}};
  std::vector<std::string> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  for (const auto& c : cuts) {
    EXPECT_EQ(qv::ask::word_cut_short_of(names, c.written), c.whole) << c.written;
    EXPECT_EQ(qv::ask::word_cut_short_of(sorted, c.written), c.whole) << c.written;
  }

  EXPECT_EQ(qv::ask::words_outside({"how", "gain"}, {}), V{"gain"});
  EXPECT_EQ(qv::ask::words_outside({"how", "gain", "rate"}, {"rate"}), V{"gain"});
}

// The words an input's other names give it: content words as the meaning's
// are, a symbol written with its argument whole as the question writes it.
TEST(AskWords, NameWordsOfAnInput) {
  const struct {
    const char* phrase;
    V words;
  } cases[] = {
      {"sample rate", {"rate", "sample"}},
      {"Sampling clock", {"clock", "sampling"}},
      {"noise figures", {"figure", "noise"}},
      {"NFs", {"nfs"}},
      {"f_m", {"f_m"}},
      {"feed-forward", {"feed", "feed-forward", "forward"}},
      {"the edge of the passband", {"edge", "passband"}},
      {"\u0394f", {"\u03b4f"}},
      {"\u03c3", {"sigma"}},
      // The argument of a written symbol is no name of the input.
      {"B(z)", {"b(z)"}},
      {"Im{X}", {"im{x}"}},
      {"x[n]", {"x[n]"}},
      {"H(e^jw) numerator", {"h(e^jw)", "numerator"}},
      {"A(z) coefficients", {"a(z)", "coefficient"}},
      // Spaced or unclosed brackets write no symbol.
      {"B (z)", {"b", "z"}},
      {"A(z", {"z"}},
      {"f()", {"f"}},
      {"of the", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    qv::ask::WordSet s;
    qv::ask::add_name_words(s, c.phrase);
    V want = c.words;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted(s), want) << c.phrase;
  }
}

// A question writes a symbol with its argument as the names do.
TEST(AskWords, WrittenSymbols) {
  const struct {
    const char* text;
    size_t at;
    const char* symbol;  // "" for none
    size_t end;
  } cases[] = {
      {"DC gain of B(z) of [1, 1]", 3, "b(z)", 7},      {"inverse DFT of Im{X} = [0, 1]", 3, "im{x}", 7},
      {"h[n] = [1, 2]", 0, "h[n]", 2},                   {"B(z)", 0, "b(z)", 4},
      {"B (z)", 0, "", 0},                               {"B(z", 0, "", 0},
      {"x[n, k]", 0, "x[n, k]", 2},                      {"f(a, b)", 0, "", 0},
      {"H(e^jw) of [1]", 0, "h(e^jw)", 6},               {"f(a b c d e f g)", 0, "", 0},
      {"f(g(x))", 0, "", 0},                             {"[1, 2](z)", 0, "", 0},
  };
  for (const auto& c : cases) {
    const std::vector<qv::ask::QuestionToken> t = tokenize_question(c.text);
    const std::optional<qv::ask::WrittenSymbol> s = qv::ask::written_symbol(t, c.at);
    if (*c.symbol == '\0') {
      EXPECT_FALSE(s) << c.text;
      continue;
    }
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(s->text, c.symbol) << c.text;
    EXPECT_EQ(s->end, c.end) << c.text;
  }
  const std::vector<qv::ask::QuestionToken> t = tokenize_question("B(z)");
  EXPECT_FALSE(qv::ask::written_symbol(t, 4));
  EXPECT_FALSE(qv::ask::written_symbol(t, 3));
}

// An input is named by its meaning, its symbol and its other names; the
// words follow the input's texts when they change.
TEST(AskWords, InputWordsTakeTheOtherNames) {
  qv::InputSpec in;
  in.symbol = "fs";
  in.meaning = "sampling rate";
  in.words = {"sample clock", "f_s", "B(z)"};
  EXPECT_EQ(sorted(qv::ask::input_words(in)), (V{"b(z)", "clock", "f_s", "fs", "rate", "sample", "sampling"}));
  EXPECT_EQ(sorted(qv::ask::input_name_words(in)), (V{"b(z)", "clock", "f_s", "sample"}));
  in.words = {"corner"};
  EXPECT_EQ(sorted(qv::ask::input_words(in)), (V{"corner", "fs", "rate", "sampling"}));
  in.meaning = "cutoff";
  EXPECT_EQ(sorted(qv::ask::input_words(in)), (V{"corner", "cutoff", "fs"}));
  in.words.clear();
  EXPECT_EQ(sorted(qv::ask::input_words(in)), (V{"cutoff", "fs"}));
  EXPECT_TRUE(qv::ask::input_name_words(in).empty());
  qv::InputSpec other;
  other.symbol = "fc";
  other.meaning = "cutoff";
  other.words = {"edge"};
  EXPECT_EQ(sorted(qv::ask::input_words(other)), (V{"cutoff", "edge", "fc"}));
}

qv::Procedure delay_procedure() {
  qv::Procedure p;
  p.key = "fm_bandwidth";
  p.name = "FM bandwidth";
  p.primary = "carson_bandwidth";
  p.outputs = {{"carson_bandwidth", "", "Carson's rule bandwidth 2(df + fm)", std::nullopt},
               {"snr_db", "", "signal-to-noise ratio in dB", std::nullopt},
               {"delay_samples", "", "group delay in samples", std::nullopt},
               {"delay_s", "", ", delay in seconds", std::nullopt}};
  return p;
}

TEST(AskWords, OutputsNamedByAWord) {
  qv::Procedure p = delay_procedure();
  EXPECT_EQ(qv::ask::outputs_naming_word(p, "bandwidth"), (std::vector<size_t>{0}));
  EXPECT_EQ(qv::ask::outputs_naming_word(p, "snr"), (std::vector<size_t>{1}));
  EXPECT_EQ(qv::ask::outputs_naming_word(p, "delay"), (std::vector<size_t>{2, 3}));
  EXPECT_EQ(qv::ask::outputs_naming_word(p, "sample"), (std::vector<size_t>{2}));
  EXPECT_TRUE(qv::ask::outputs_naming_word(p, "power").empty());

  std::vector<qv::ask::WordSet> sets;
  std::vector<std::string> symbols;
  for (const auto& o : p.outputs) {
    sets.push_back(qv::ask::output_words(o, true));
    symbols.push_back(o.symbol);
  }
  EXPECT_TRUE(sets[3].contains("delay_"));
  EXPECT_TRUE(sets[3].contains("second"));
  EXPECT_TRUE(sets[3].contains("s"));
  EXPECT_FALSE(qv::ask::output_words(p.outputs[3], false).contains("s"));
  auto overlaps = qv::ask::output_overlaps({2, 3, 9}, sets, symbols, "delay", {"group", "delay", "delay"});
  ASSERT_EQ(overlaps.size(), 2u);
  EXPECT_EQ(overlaps[0], (std::pair<size_t, std::string>{3, "delay_samples"}));
  EXPECT_EQ(overlaps[1], (std::pair<size_t, std::string>{2, "delay_s"}));

  std::vector<qv::Procedure> procs{p};
  EXPECT_EQ(qv::ask::target_head_words(procs, "fm_bandwidth", std::string("carson_bandwidth")),
            (V{"carson", "rule", "bandwidth"}));
  EXPECT_EQ(qv::ask::target_head_words(procs, "fm_bandwidth", std::string("delay_s")), std::nullopt);
  EXPECT_EQ(qv::ask::target_head_words(procs, "fm_bandwidth", std::nullopt), std::nullopt);
  EXPECT_EQ(qv::ask::target_head_words(procs, "other", std::string("snr_db")), std::nullopt);
}

TEST(AskWords, Tables) {
  EXPECT_TRUE(qv::ask::is_question_verb("determine"));
  EXPECT_FALSE(qv::ask::is_question_verb("design"));
  EXPECT_TRUE(qv::ask::is_statement_opener("three"));
  EXPECT_TRUE(qv::ask::is_generic_asked_word("measurement"));
  EXPECT_FALSE(qv::ask::is_generic_asked_word("signal"));
  EXPECT_TRUE(qv::ask::is_phrase_end_word("through"));
  EXPECT_TRUE(qv::ask::is_qualifier_filler("their"));
  EXPECT_TRUE(qv::ask::is_asked_filler("corresponding"));
  EXPECT_FALSE(qv::ask::is_sentence_end_mark(","));
}

// The question's words are held in normal form: a plural qualifier of a
// result is said by the question in either number, and is named as written
// when the question does not say it.
TEST(AskWords, UnstatedQualifierPieces) {
  const struct {
    V qualifier;
    qv::ask::WordSet question;
    V unstated;
  } cases[] = {
      {{"numerator", "coefficients"}, {"numerator", "coefficient"}, {}},
      {{"filter", "taps"}, {"filter", "tap"}, {}},
      {{"carsons", "rule"}, {"carson", "rule"}, {}},
      {{"window", "samples"}, {"window"}, {}},  // a data-list noun in normal form
      {{"fourier", "series"}, {"fourier"}, {}},  // one as written ("sery" in normal form)
      {{"numerator", "coefficients"}, {"numerator"}, {"coefficients"}},
      {{"low-frequencies", "band"}, {"low"}, {"frequencies", "band"}},
      {{"the-upper", "xy"}, {}, {"upper"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::ask::unstated_pieces(c.qualifier, c.question), c.unstated) << c.qualifier.back();
    const std::optional<std::string> first =
        c.unstated.empty() ? std::nullopt : std::optional<std::string>(c.unstated.front());
    EXPECT_EQ(qv::ask::next_unstated_word(c.qualifier, c.question), first) << c.qualifier.back();
  }
}

}  // namespace
}  // namespace words_test
