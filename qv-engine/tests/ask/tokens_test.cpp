// The question tokenizer, normal forms of words and content words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qv_engine/ask/tokens.h"

namespace tokens_test {
namespace {

using qv::ask::QuestionToken;
using qv::ask::TokenKind;

// A token list in a compact form: kind letter, ':' and text, with "_" after
// spaced tokens' letters ("N_10 W_kHz").
std::string describe(const std::vector<QuestionToken>& tokens) {
  std::string out;
  for (const QuestionToken& t : tokens) {
    if (!out.empty()) out += ' ';
    // Kinds other than word, number and group are all written as "M", the marks.
    const char* kind = t.kind == TokenKind::Word ? "W" : t.kind == TokenKind::Number ? "N" : t.kind == TokenKind::Group ? "G" : "M";
    out += kind;
    out += t.spaced ? "_" : ":";
    out += t.text;
  }
  return out;
}

struct TokenCase {
  const char* text;
  const char* tokens;
};

TEST(AskTokens, CutsTextIntoTokens) {
  const TokenCase cases[] = {
      {"", ""},
      {" \t\u3000 ", ""},
      {"10 kHz", "N_10 W_kHz"},
      {"10kHz", "N_10 W:kHz"},
      {"-5 V", "N_-5 W_V"},
      {"x-5", "W_x M:- N:5"},
      {"a=-5", "W_a M:= N:-5"},
      {"(-2, 3)", "G_(-2, 3)"},
      {"1e3", "N_1e3"},
      {"3e5Hz", "N_3e5 W:Hz"},
      {"2e-3 s", "N_2e-3 W_s"},
      {"10e", "N_10 W:e"},
      {".5 +.5", "N_.5 N_+.5"},
      {"(1,2,  3.5)", "G_(1, 2, 3.5)"},
      {"(5)", "M_( N:5 M:)"},
      {"(a, b)", "M_( W:a M:, W_b M:)"},
      {"(1, (2, 3))", "M_( N:1 M:, G_(2, 3) M:)"},
      {"[1, 2, [3]]", "G_[1, 2, [3]]"},
      {"[1, 2", "M_[ N:1 M:, N_2"},
      {"5 \u00D7 3", "N_5 M_* N_3"},
      {"5\u00B73", "N_5 M:* N:3"},
      {"x \u2264 2", "W_x M_< M:= N_2"},
      {"m\u00B2", "W_m\u00B2"},
      {"\u00B2", "M_\u00B2"},
      {"5%", "N_5 M:%"},
      {"1,000", "N_1 M:, N:000"},
      {"low-pass what's", "W_low-pass W_what's"},
      {"x-2", "W_x M:- N:2"},
      {"users'", "W_users M:'"},
      {"it\u2019s \u201Cok\u201D", "W_it's M_\" W:ok M:\""},
      {"1. 2", "N_1 M:. N_2"},
      {"a+5", "W_a M:+ N:5"},
      {"\u2013\u20135", "M_- M:- N:5"},
      {"x_1 _y", "W_x_1 W__y"},
      {"(1, 2e)", "M_( N:1 M:, N_2 W:e M:)"},
      {"25 \u00B0C", "N_25 M_\u00B0 W:C"},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(describe(qv::ask::tokenize_question(c.text)), c.tokens) << c.text;
}

// A number is read whole before any word: its exponent is its own with a
// unit glued after it or apart, and a range of whole numbers is two numbers
// with one mark between them, not a number and a decimal.
TEST(AskTokens, NumbersAreReadWholeBeforeWords) {
  // Two or three points form one range mark only when digits touch both sides: "0..4" gives "..",
  // while "1.. 2", "1....4" and "x..5" give single points. An "e" without exponent digits starts a
  // word, so "2e-x" is 2 and "e-x".
  const struct {
    const char* text;
    const char* tokens;
    double number;  // of the first token
  } cases[] = {
      {"1e-3W", "N_1e-3 W:W", 1e-3},
      {"1e-3 W", "N_1e-3 W_W", 1e-3},
      {"2.5e3Hz", "N_2.5e3 W:Hz", 2500.0},
      {"2.5e3 Hz", "N_2.5e3 W_Hz", 2500.0},
      {"1E-12W", "N_1E-12 W:W", 1e-12},
      {"1e+6Hz", "N_1e+6 W:Hz", 1e6},
      {"-4e2kHz", "N_-4e2 W:kHz", -400.0},
      {"5.6GHz", "N_5.6 W:GHz", 5.6},
      {"5.6 GHz", "N_5.6 W_GHz", 5.6},
      {"10e", "N_10 W:e", 10.0},
      {"10eV", "N_10 W:eV", 10.0},
      {"2e-x", "N_2 W:e-x", 2.0},
      {"0..4", "N_0 M:.. N:4", 0.0},
      {"1...8 samples", "N_1 M:... N:8 W_samples", 1.0},
      {"-2..2", "N_-2 M:.. N:2", -2.0},
      {"1.. 2", "N_1 M:. M:. N_2", 1.0},
      {"1....4", "N_1 M:. M:. M:. M:. N:4", 1.0},
      {"x..5", "W_x M:. M:. N:5", std::nan("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<QuestionToken> t = qv::ask::tokenize_question(c.text);
    EXPECT_EQ(describe(t), c.tokens);
    ASSERT_FALSE(t.empty());
    // NaN is unequal to itself, so EXPECT_EQ could not check it. It is expected where the first
    // token is a word, as in "x..5".
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(t[0].number));
    } else {
      EXPECT_EQ(t[0].number, c.number);
    }
  }
}

TEST(AskTokens, NumbersAndLowerForms) {
  auto t = qv::ask::tokenize_question("-5 1e3 .5 +.5 1E400 \u03A3\u039F\u03A3 KHz (1, 2)");
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0].number, -5.0);
  EXPECT_EQ(t[1].number, 1000.0);
  EXPECT_EQ(t[2].number, 0.5);
  EXPECT_EQ(t[3].number, 0.5);
  // A number too large for a double stays a number token with an infinite value.
  EXPECT_TRUE(std::isinf(t[4].number));
  EXPECT_EQ(t[5].lower, "\u03C3\u03BF\u03C2");  // final sigma
  EXPECT_TRUE(std::isnan(t[6].number));
  EXPECT_EQ(t[6].lower, "khz");
  EXPECT_EQ(t[7].lower, "(1, 2)");
  EXPECT_TRUE(std::isnan(t[7].number));
}

TEST(AskTokens, LongTextsAreBounded) {
  std::string long_text(2500, 'a');
  // The spaces show where the text is cut: the first 2000 characters hold 1999 letters and a
  // space. Reading one character more would add a second token, the lone "a" at index 2000.
  long_text[1999] = ' ';
  long_text[2001] = ' ';
  auto t = qv::ask::tokenize_question(long_text);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text.size(), 1999u);

  std::string many;
  // These 1200 characters are below the length limit, so the 400 comes from the limit on tokens.
  for (int i = 0; i < 600; ++i) many += "a ";
  EXPECT_EQ(qv::ask::tokenize_question(many).size(), 400u);

  // An unclosed bracket far from its end and invalid UTF-8 give tokens, not faults.
  std::string open = "[" + std::string(1990, '1');
  EXPECT_EQ(qv::ask::tokenize_question(open).front().text, "[");
  // The literal is split because "\xFFb" would take the "b" as another hex digit. The invalid byte
  // becomes a token of its own between the two letters.
  auto bad = qv::ask::tokenize_question("a\xFF" "b");
  ASSERT_EQ(bad.size(), 3u);
  EXPECT_EQ(bad[1].text, "\uFFFD");
}

TEST(AskTokens, NormalForms) {
  // "ies" becomes "y" except in a word as short as "ties", which only loses its "s". Endings in
  // "ss", "us" and "is" stay, as does the three-letter "dbs". The rules go by spelling, not
  // meaning, hence "sery" and "bia". The micro sign and the Greek mu share the form "mu", while
  // capital omega keeps its letter.
  const std::pair<const char*, const char*> cases[] = {
      {"times", "times"},     {"frequencies", "frequency"}, {"series", "sery"},  {"ties", "tie"},
      {"signals", "signal"},  {"pass", "pass"},             {"radius", "radius"}, {"analysis", "analysis"},
      {"dbs", "dbs"},         {"\u03BC", "mu"},             {"\u00B5", "mu"},     {"\u0394", "delta"},
      {"\u03A9", "\u03A9"},  {"\u03C3", "sigma"},          {"", ""},             {"Hz", "Hz"},
      {"bias", "bia"},       {"\u03C0s", "\u03C0s"},       {"\u00E9t\u00E9s", "\u00E9t\u00E9"},
  };
  for (const auto& [word, normal] : cases) EXPECT_EQ(qv::ask::normalize_word(word), normal) << word;
}

TEST(AskTokens, ContentWords) {
  using V = std::vector<std::string>;
  // A hyphenated word gives itself first and then its parts, without the stop words among them:
  // "cut-off" adds "cut" but not "off". The possessive "'s" is dropped before the normal form is
  // taken.
  EXPECT_EQ(qv::ask::content_words("the low-pass filter's cut-off frequencies"),
            (V{"low-pass", "low", "pass", "filter", "cut-off", "cut", "frequency"}));
  EXPECT_EQ(qv::ask::content_words("What's the value?"), V{});
  EXPECT_EQ(qv::ask::content_words("Signals and Systems"), (V{"signal", "system"}));
  EXPECT_EQ(qv::ask::content_words(""), V{});
  EXPECT_EQ(qv::ask::content_words("12 34 %"), V{});
  EXPECT_EQ(qv::ask::content_words("signal-to-noise ratios"), (V{"signal-to-noise", "signal", "noise", "ratio"}));
}

TEST(AskTokens, StopList) {
  // The exact size makes adding or removing a stop word fail here until the number is changed too.
  EXPECT_EQ(qv::ask::stop_words().size(), 110u);
  EXPECT_TRUE(qv::ask::is_stop_word("what's"));
  EXPECT_TRUE(qv::ask::is_stop_word("answer"));
  // The lookup is case-sensitive, so a word has to be in lower case before it is asked about.
  EXPECT_FALSE(qv::ask::is_stop_word("The"));
}

}  // namespace
}  // namespace tokens_test
