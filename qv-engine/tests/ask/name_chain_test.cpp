// The reading of names (name_chain.h) against a capability written here as
// a table of words: each cost term and each rule that cuts the words
// between two values has a case that it decides, so that a change to any
// of them changes a reading below.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ask/name_chain.h"
#include "ask/value_names.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/ask/words.h"

namespace qv::ask {
namespace name_chain_test {
namespace {

// The inputs of the capability: fc (a cutoff), fs (a sampling rate), Rp (a
// ripple), As (an attenuation), x (a length that no stated value here fits)
// and tone (a frequency named only by "tone"); what each word scores for
// each of them.
const std::vector<std::string> kSymbols = {"fc", "fs", "Rp", "As", "x"};
const std::map<std::string, std::vector<float>>& word_scores() {
  static const std::map<std::string, std::vector<float>> scores = {
      {"cutoff", {2, 0, 0, 0, 0}},     {"corner", {2, 0, 0, 0, 0}},   {"sampling", {0, 2, 0, 0, 0}},
      {"rate", {0, 1, 0, 0, 0}},       {"clock", {0, 2, 0, 0, 0}},    {"ripple", {0, 0, 2, 0, 0}},
      {"passband", {1, 0, 1, 0, 0}},   {"attenuation", {0, 0, 1, 2, 0}}, {"stopband", {0, 0, 0, 2, 0}},
      {"edge", {1, 1, 1, 1, 0}},       {"sampled", {0, 0, 0, 0, 2}},       {"length", {0, 0, 0, 0, 2}},   {"frequency", {1, 0, 0, 0, 0}},
      {"band", {1, 1, 0, 0, 0}},       {"spec", {0, 0, 0, 0, 0}},
  };
  return scores;
}
// Words of a result of the capability, and the capability's own, with how
// much each says it: words say a result where they say it more than the
// best input's score.
const std::map<std::string, float> kResultWords = {{"order", 2.0f}, {"butterworth", 2.0f}, {"magnitude", 10.0f}};
// Pairs of words that stand side by side in a name of an input.
const std::set<std::pair<std::string, std::string>> kPairs = {
    {"sampling", "rate"}, {"passband", "ripple"}, {"stopband", "attenuation"}};
const std::set<std::string> kUnits = {"kHz", "Hz", "mm"};

struct Reading {
  std::vector<char> open;
  std::vector<NameSide> side;
  std::vector<std::string> input;  // what each value's words name: a symbol, "-" for nothing
  std::vector<std::string> words;  // each value's name as written
  std::vector<std::string> notes;
};

std::vector<float> row_of(const std::vector<WeightedWord>& words) {
  std::vector<float> row(kSymbols.size(), 0.0f);
  for (const WeightedWord& w : words) {
    auto it = word_scores().find(w.word);
    if (it == word_scores().end()) continue;
    for (size_t q = 0; q < row.size(); ++q) row[q] += it->second[q];
  }
  return row;
}

// Reads the question's names: every number is a value; a number followed by
// kHz, Hz or mm is a frequency or a length, one followed by dB a level,
// any other a plain number. Frequencies fit fc and fs, levels Rp and As,
// lengths x; plain numbers nothing.
Reading read(const std::string& question) {
  const std::vector<QuestionToken> tokens = tokenize_question(question);
  Tokens t(tokens);
  std::vector<char> unit(t.size(), 0);
  std::vector<ValueWords> words;
  std::vector<std::vector<char>> fit;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != TokenKind::Number) continue;
    ValueWords v;
    v.position = i;
    std::vector<char> f(kSymbols.size(), 0);
    if (is_ordinal_suffix(t, i + 1)) {
      v.ordinal = true;
      v.skip = 1;
      unit[i + 1] = 1;
    } else if (i + 1 < t.size() && kUnits.contains(t[i + 1].text)) {
      v.skip = 1;
      unit[i + 1] = 1;
      if (t[i + 1].text == "mm") f[4] = 1;
      else f[0] = f[1] = 1;
    } else if (i + 1 < t.size() && is_decibel_word(t[i + 1])) {
      unit[i + 1] = 1;
      f[2] = f[3] = 1;
    }
    words.push_back(v);
    fit.push_back(f);
  }
  for (ValueWords& v : words) {
    read_lead(t, unit, v);
    read_trail(t, unit, v);
  }
  std::vector<ChainValue> values;
  for (const ValueWords& w : words) {
    ChainValue c;
    c.words = &w;
    c.marked = w.lead_mark && !w.lead_words.empty();
    c.bound = c.marked || (w.lead_verb && !w.lead_words.empty());
    c.lead_adjacent = w.lead_mark ? c.marked : (!w.lead_gap || w.lead_joined || w.lead_verb);
    values.push_back(c);
  }
  auto all_results = [](const std::vector<WeightedWord>& ws) {
    for (const WeightedWord& w : ws)
      if (!kResultWords.contains(w.word)) return false;
    return !ws.empty();
  };
  auto says_result = [](const std::vector<WeightedWord>& ws) {
    float results = 0.0f;
    for (const WeightedWord& w : ws)
      if (auto it = kResultWords.find(w.word); it != kResultWords.end()) results += it->second;
    const std::vector<float> row = row_of(ws);
    return results > *std::max_element(row.begin(), row.end());
  };
  ChainContext context;
  context.scores = [&](size_t v, const std::vector<WeightedWord>& ws) {
    std::vector<float> row = row_of(ws);
    for (size_t q = 0; q < row.size(); ++q)
      if (!fit[v][q]) row[q] = 0.0f;
    return row;
  };
  context.result = [&](size_t, const std::vector<WeightedWord>& ws) { return says_result(ws); };
  context.one_result = all_results;
  context.other = [&](size_t v, const std::vector<WeightedWord>& ws) {
    const std::vector<float> row = row_of(ws);
    for (size_t q = 0; q < row.size(); ++q)
      if (row[q] > 0.0f && !fit[v][q]) return true;
    return false;
  };
  context.generic = [](const NameWord& w) { return w.pieces.size() == 1 && w.pieces[0].word == "frequency"; };
  context.one_name = [](const NameWord& a, const NameWord& b) {
    return kPairs.contains({a.pieces.back().word, b.pieces.front().word});
  };
  context.symbols = kSymbols;
  context.stated = [&](size_t v) { return std::string(t[words[v].position].text); };
  const NameReading r = read_names(t, values, context);
  Reading out;
  out.notes = r.notes;
  for (size_t v = 0; v < r.names.size(); ++v) {
    out.open.push_back(r.names[v].open ? 1 : 0);
    out.side.push_back(r.names[v].side);
    std::string name;
    for (const NameWord& w : r.names[v].words) name += (name.empty() ? "" : " ") + std::string(t[w.position].text);
    out.words.push_back(name);
    std::vector<WeightedWord> pieces = all_pieces(r.names[v].words);
    std::vector<float> row = context.scores(v, pieces);
    size_t best = kSymbols.size();
    float top = 0.0f, second = 0.0f;
    for (size_t q = 0; q < row.size(); ++q) {
      if (row[q] > top) {
        second = top;
        top = row[q];
        best = q;
      } else if (row[q] > second) {
        second = row[q];
      }
    }
    out.input.push_back(best < kSymbols.size() && !(kNameMargin * second > top) ? kSymbols[best] : "-");
  }
  return out;
}

// One value's reading as the cases write it: "L:fc" (its lead, naming fc),
// "T:fs" (its trail), "L:-" (a lead that names nothing), "-" (no name), "?"
// (open).
std::string written(const Reading& r, size_t v) {
  if (r.open[v]) return "?";
  if (r.side[v] == NameSide::None) return "-";
  return std::string(r.side[v] == NameSide::Lead ? "L:" : "T:") + r.input[v];
}

struct Case {
  const char* rule;  // the cost term or rule the case is decided by
  const char* question;
  std::vector<std::string> values;  // each value's reading, as written()
  const char* note;                 // in the notes, or "" for no note at all
  // Where given, each value's name as written, its words parted by spaces.
  std::vector<std::string> words = {};
};

TEST(AskNameChain, EachCostAndCutDecidesItsCase) {
  const Case cases[] = {
      // A value named by words that name nothing here (0.25) rather than
      // left without a name (1).
      {"unnamed, unknown name", "zork 5 kHz", {"L:-"}, ""},
      // A name at the end left unread (1) against words that name nothing
      // taken at the other end (0.25 and 0.5 for leaving the name).
      {"end unread", "cutoff 5 kHz zork", {"L:fc"}, ""},
      // Names at both ends: either is left unread at the same cost, so the
      // value is open.
      {"end unread, open", "cutoff 5 kHz sampling", {"?"}, "the words before 5 name fc and the words after it fs"},
      // A value written after "at" takes its name before it; its trail
      // costs more (0.25).
      {"joined trail", "cutoff at 5 kHz sampling", {"L:fc"}, ""},
      // A trail read across "of" costs as much: the lead after the comma
      // is the next value's.
      {"trail across of", "cutoff 5 kHz of zork, sampling 8 kHz", {"L:fc", "L:fs"}, ""},
      // The words right after a value, read across "at" as the next value's
      // lead, cost 0.5: "the cutoff is the 10 kHz's".
      {"joined lead", "10 kHz cutoff at 20 kHz", {"T:fc", "-"}, ""},
      // A lead across "with" costs a little to take and nothing to leave.
      {"loose lead", "cutoff with 5 kHz", {"L:fc"}, ""},
      {"loose lead left", "cutoff with 5 kHz sampling", {"T:fs"}, ""},
      // Between two values as well: "ripple with" is left, and the level
      // takes the name after it.
      {"loose lead left between", "cutoff 5 kHz ripple with 2 dB stopband", {"L:fc", "T:As"}, ""},
      {"loose lead left between, unknown trail", "cutoff 5 kHz sampling with 8 kHz zork", {"L:fc", "T:-"}, "",
       {"cutoff", "zork"}},
      // Taken, it costs a little: words the reader does not know after the
      // value may be its name as well, and the value is open.
      {"loose lead against unknown words", "cutoff with 5 kHz zork 8 kHz sampling", {"?", "T:fs"},
       "5 is fc or named by no word as the words around it are read"},
      // Words at an end that name several inputs alike cost 0.5 left
      // unread: less than a name (1), more than words that name nothing
      // taken (0.25).
      {"end loose", "edge with 5 dB zork", {"T:-"}, "", {"zork"}},
      {"end loose against a name", "edge 5 kHz sampling", {"T:fs"}, ""},
      // Run-on words are cut between two names, each value taking its own.
      {"cut", "0.5 dB ripple 2 kHz cutoff", {"T:Rp", "T:fc"}, ""},
      {"cut before", "ripple 0.5 dB cutoff 2 kHz", {"L:Rp", "L:fc"}, ""},
      // Never between two words that stand side by side in a name.
      {"pair", "8 kHz sampling rate cutoff 1 kHz", {"T:fs", "L:fc"}, "", {"sampling rate", "cutoff"}},
      // A generic word alone after a name is that name's last word.
      {"generic", "8 kHz sampling frequency 1 kHz", {"?", "?"}, "fs is 8 or 1 as the words between them are read"},
      // Words that name several inputs alike are not cut off as a name.
      {"several", "5 kHz edge cutoff 2 kHz", {"?", "?"}, "fc is 5 or 2 as the words between them are read"},
      // Two parts that name the same input are not two names: the values
      // are read either way.
      {"same input", "1 kHz cutoff corner 2 kHz", {"?", "?"}, "fc is 1 or 2 as the words between them are read"},
      // Words that name nothing are not cut in two.
      {"nothing cut", "1 kHz zork blah 2 kHz", {"T:-", "-"}, "", {"zork blah", ""}},
      // A name tied by ":" to the value after it is that value's whole.
      {"marked whole", "1 kHz cutoff sampling: 8 kHz", {"-", "L:-"}, ""},
      // Words that no value takes between two run-on values name neither.
      {"none left between", "1 kHz cutoff 2 kHz", {"?", "?"}, "fc is 1 or 2 as the words between them are read"},
      // A name that names only inputs a value cannot be costs nothing left
      // to it: the words go to the value they can name.
      {"other", "2 kHz cutoff sampling 8 kHz length, 3 mm", {"T:fc", "L:fs", "-"}, ""},
      // A value tied to a name that cannot name it is left without one, and
      // the others are read all the same.
      {"tied unnamed", "cutoff 1 kHz, order: 2 kHz", {"L:fc", "-"}, ""},
      // The far words of a name that speak for a result are the question's.
      {"far words", "butterworth order cutoff 1 kHz", {"L:fc"}, "", {"cutoff"}},
      // Words between two run-on values that no cut reads are read as two
      // names apart, as where a break stands between them.
      {"refix", "cutoff 1 kHz cutoff magnitude cutoff 2 kHz", {"L:fc", "-"}, ""},
      // A verb read as the action of the value after it describes the value
      // before it as well.
      {"verb both", "1 kHz cutoff 5 mm sampled at 20 kHz", {"T:fc", "T:x", "L:fs"}, "", {"cutoff", "sampled", "sampled"}},
      // A name says one input where its best stands out by the margin.
      {"margin", "attenuation 40 dB", {"L:As"}, ""},
      // Words that name something between two run-on values are taken.
      {"none left between, taken", "cutoff 1 kHz edge 2 kHz sampling", {"?", "?"},
       "1 is fc or named by words that name several inputs alike as the words around it are read"},
      // Where several cuts hold, the values take the most words.
      {"most words", "1 kHz cutoff zork 2 kHz sampling", {"T:fc", "T:fs"}, "", {"cutoff zork", "sampling"}},
      // Where a break stands between two values, a word both could read is
      // the lead's.
      {"lead's word", "5 kHz cutoff with 8 kHz", {"-", "L:fc"}, ""},
      // A value named by words that name nothing here is described by the
      // participle after it as well.
      {"participle after", "zork of 5 mm sampled at 20 kHz", {"L:x", "L:fs"}, "", {"zork sampled", "sampled"}},
      // A trail read across "of" runs on to the next value's lead, and costs
      // as a joined trail does (0.25).
      {"of runs on", "1 dB of ripple stopband 2 dB", {"T:Rp", "L:As"}, ""},
      {"of costs", "sampling 5 kHz of cutoff", {"L:fs"}, ""},
      // Where no reading holds at all (the words between the first two
      // values can be the second's lead only, those after it its trail only),
      // a value tied to its name keeps it and the others are open.
      {"no reading", "cutoff: 1 kHz magnitude cutoff 2 kHz cutoff magnitude 3 kHz", {"L:fc", "?", "?"},
       "2 is named by words that cannot be read as one value's"},
      // A name an ordinal counts is that value's alone.
      {"ordinal", "2nd order cutoff sampling: 8 kHz", {"-", "L:-"}, "", {"", "cutoff sampling"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + ": " + c.question);
    const Reading r = read(c.question);
    ASSERT_EQ(r.side.size(), c.values.size());
    for (size_t v = 0; v < c.values.size(); ++v)
      EXPECT_EQ(written(r, v), c.values[v]) << "value " << v << " named '" << r.words[v] << "'";
    for (size_t v = 0; v < c.words.size(); ++v) EXPECT_EQ(r.words[v], c.words[v]) << "value " << v;
    std::string notes;
    for (const std::string& n : r.notes) notes += n + "; ";
    if (*c.note == '\0') EXPECT_TRUE(r.notes.empty()) << notes;
    else EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
  }
}

}  // namespace
}  // namespace name_chain_test
}  // namespace qv::ask
