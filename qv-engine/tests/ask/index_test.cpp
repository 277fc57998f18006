// The question index of small fixture models: word groups, word weights,
// name words, input symbols and signatures, the asked words of each
// procedure, and the per-model cache.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ask/asked_words.h"
#include "qv_engine/ask/index.h"

namespace index_test {
namespace {

using qv::InputSpec;
using qv::Model;
using qv::Procedure;

// The type and meaning may be left empty, and the tests rely on that: an empty type must be read
// as "number" in a signature.
InputSpec input(std::string symbol, std::string type, std::string kind, bool required, std::string meaning = "") {
  InputSpec in;
  in.symbol = std::move(symbol);
  in.type = std::move(type);
  in.kind = std::move(kind);
  in.required = required;
  in.meaning = std::move(meaning);
  return in;
}

// Sets the key and name and leaves the rest at its defaults, so a test adds just the fields it
// checks.
Procedure procedure(std::string key, std::string name) {
  Procedure p;
  p.key = std::move(key);
  p.name = std::move(name);
  return p;
}

// The tests reach these procedures by position (0 alias, 1 gain, 2 order), and the word weights
// depend on how many of the three hold a word. A new procedure, or "filter" in another name,
// changes the expected numbers below.
Model fixture_model() {
  Model m;
  m.model = "fixture";
  m.version = "1";
  Procedure alias = procedure("alias_frequency", "Alias (apparent) frequency after sampling");
  alias.topic = "sampling_theory";
  alias.keywords = {"aliasing", "folding"};
  alias.method = "Fold the tone frequency into the first Nyquist zone.";
  alias.templates = {"What is the alias frequency of a {f} tone sampled at {fs}?"};
  alias.inputs = {input("f", "number", "frequency", true, "tone frequency"),
                  input("fs", "", "frequency", true, "sampling rate")};
  alias.outputs = {{"fa", "frequency", "alias frequency", std::nullopt}};
  Procedure gain = procedure("dc_gain", "DC gain of a filter");
  gain.inputs = {input("b", "vector", "", true, "numerator coefficients"),
                 input("a", "vector", "", false, "denominator coefficients")};
  Procedure order = procedure("filter_order", "Filter order");
  // One optional integer, one required number with a kind and one optional input without a type:
  // together they make the required signature differ from the full one.
  order.inputs = {input("n", "integer", "", false, "order"), input("x", "number", "length", true, "x"),
                  input("y", "", "", false, "y")};
  m.procedures = {alias, gain, order};
  return m;
}

// Gathers the words in a set, so a comparison with it ignores order and repeats.
qv::ask::WordSet words(std::initializer_list<const char*> list) {
  qv::ask::WordSet s;
  for (const char* w : list) s.insert(w);
  return s;
}

TEST(AskIndex, CapabilitiesAndWordGroups) {
  Model m = fixture_model();
  qv::ask::QuestionIndex index = qv::ask::build_question_index(m);
  ASSERT_EQ(index.capabilities.size(), 3u);
  const auto& alias = index.capabilities[0];
  EXPECT_EQ(alias.topic, "sampling theory");
  EXPECT_EQ(alias.kind, "procedure");
  ASSERT_EQ(alias.groups.size(), 7u);
  // The groups stand in falling order of weight, and the tests pick a group by its place: index 2
  // is the weight-3 group, index 3 the weight-2 group.
  const float weights[] = {4.0f, 3.5f, 3.0f, 2.0f, 1.5f, 1.0f, 0.7f};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(alias.groups[i].weight, weights[i]);
  // The words match the key split at its underscore, without "apparent" or "sampling" from the
  // name. "alias" is indexed without its last s, so lookups must use "alia".
  EXPECT_EQ(alias.groups[1].words, words({"alia", "frequency"}));
  EXPECT_EQ(alias.groups[2].words, words({"aliasing", "folding"}));
  // These are the meanings of inputs and outputs together: "tone frequency", "sampling rate" and
  // "alias frequency" give five different words.
  EXPECT_EQ(alias.groups[4].words, words({"tone", "frequency", "sampling", "rate", "alia"}));
  EXPECT_EQ(alias.snippets.size(), 2u);
  EXPECT_EQ(alias.summary, alias.snippets.back());

  // An empty topic shows "other" and gives an empty weight-2 group.
  EXPECT_EQ(index.capabilities[1].topic, "other");
  EXPECT_TRUE(index.capabilities[1].groups[3].words.empty());
  EXPECT_TRUE(index.capabilities[1].groups[2].words.empty());

  EXPECT_TRUE(qv::ask::capability_has_word(index.capabilities, 0, "folding"));
  EXPECT_FALSE(qv::ask::capability_has_word(index.capabilities, 1, "folding"));
  // Position 7 is past the three capabilities and must answer false rather than be read.
  EXPECT_FALSE(qv::ask::capability_has_word(index.capabilities, 7, "folding"));
}

TEST(AskIndex, WordWeightsVocabularyAndNameWords) {
  Model m = fixture_model();
  qv::ask::QuestionIndex index = qv::ask::build_question_index(m);
  // "filter" is in two capabilities of three, "alia" in one (counted once
  // though several groups hold it).
  EXPECT_EQ(index.word_weights.at("filter"), static_cast<float>(std::log(static_cast<double>(3.0f / 2.0f + 1.0f))));
  // A weight is ln(capabilities / capabilities holding the word + 1): here 3/1 + 1 = 4, and for
  // "filter" 3/2 + 1 = 2.5. The logarithm is taken in double and then narrowed, because the
  // comparison is exact.
  EXPECT_EQ(index.word_weights.at("alia"), static_cast<float>(std::log(4.0)));
  EXPECT_TRUE(std::is_sorted(index.vocabulary.begin(), index.vocabulary.end()));
  EXPECT_EQ(index.vocabulary.size(), index.word_weights.size());

  const auto& nw = index.name_words[0];
  // "after" is dropped from the name. The order counts in this comparison, but name order and
  // alphabetical order happen to agree here.
  EXPECT_EQ(nw.words, (std::vector<std::string>{"alia", "apparent", "frequency", "sampling"}));
  // Summed as float in the stored order, since another order could round differently and the
  // totals are compared exactly.
  float total = 0.0f;
  for (const auto& w : nw.words) total += index.word_weights.at(w);
  EXPECT_EQ(nw.total, total);

  // Optional inputs (a, n, y) count as well, while the output symbol fa does not.
  EXPECT_EQ(index.input_symbols, words({"f", "fs", "b", "a", "n", "x", "y"}));
}

TEST(AskIndex, InputSignatures) {
  Model m = fixture_model();
  using Sig = qv::ask::InputSignature;
  const auto& inputs = m.procedures[2].inputs;
  EXPECT_EQ(qv::ask::input_signature(inputs, true), (Sig{{"number", "length"}}));
  // y has no type and reads as a number. The pairs are ordered by type and then kind, so y's
  // stands before x's although x is declared first.
  EXPECT_EQ(qv::ask::input_signature(inputs, false),
            (Sig{{"integer", ""}, {"number", ""}, {"number", "length"}}));
  qv::ask::QuestionIndex index = qv::ask::build_question_index(m);
  EXPECT_EQ(index.signatures.at(Sig{{"number", "frequency"}, {"number", "frequency"}}),
            (std::vector<std::string>{"alias_frequency"}));
  // The signature over all inputs ends in the extra pair ("*", "all"), which keeps it apart from
  // one over required inputs.
  Sig full{{"integer", ""}, {"number", ""}, {"number", "length"}, {"*", "all"}};
  EXPECT_EQ(index.signatures.at(full), (std::vector<std::string>{"filter_order"}));
  // Two signatures for each of three procedures. Both inputs of alias_frequency are required, so
  // without the extra pair its two would fall together and leave five.
  EXPECT_EQ(index.signatures.size(), 6u);
}

TEST(AskIndex, EmptyModelAndFormulas) {
  Model empty;
  auto index = qv::ask::build_question_index(empty);
  EXPECT_TRUE(index.capabilities.empty());
  EXPECT_TRUE(index.vocabulary.empty());
  EXPECT_TRUE(index.name_words.empty());

  Model m;
  qv::Relation r;
  r.key = "ohms_law";
  r.name = "Ohm's law";
  r.equation = "V = I*R";
  r.examples = {"What voltage drives 2 A through 5 ohm?"};
  r.assumptions = {"linear resistor"};
  qv::RelationSymbol v;
  v.name = "V";
  v.kind = "electric_potential";
  v.desc = "voltage across";
  r.symbols = {v};
  m.relations = {r};
  m.procedures = {procedure("p", "Power")};
  index = qv::ask::build_question_index(m);
  ASSERT_EQ(index.capabilities.size(), 2u);
  // Relations come before procedures in the capabilities, so the formula is at 0 although the
  // model has a procedure too.
  const auto& f = index.capabilities[0];
  EXPECT_EQ(f.kind, "formula");
  EXPECT_EQ(f.topic, "formulas");
  ASSERT_EQ(f.groups.size(), 6u);
  // A symbol's kind, split at the underscore, and its description share this group.
  EXPECT_EQ(f.groups[3].words, words({"electric", "potential", "voltage", "across"}));
  EXPECT_EQ(f.groups[5].words, words({"linear", "resistor"}));
  EXPECT_EQ(f.snippets.back(), "V = I*R");
  // The symbol "V" is stored in lower case, and the symbols of relations are gathered along with
  // procedure inputs.
  EXPECT_TRUE(index.input_symbols.contains("v"));
  // Every word of a single capability out of two weighs ln 3; of both, ln 2.
  EXPECT_EQ(index.word_weights.at("ohm"), static_cast<float>(std::log(3.0)));
}

// Two filters with the same inputs, whose results share a head word.
Model edges_model() {
  Model m;
  m.model = "edges";
  m.version = "1";
  for (const char* name : {"Low-pass filter edges", "Highpass filter edges"}) {
    Procedure p = procedure(name[0] == 'L' ? "lowpass_edges" : "highpass_edges", name);
    // Identical inputs in both procedures are what makes them siblings in the asked words.
    p.inputs = {input("fc", "number", "frequency", true, "cut-off frequency"),
                input("fs", "number", "frequency", true, "sampling rate")};
    // The first two meanings end in "frequency" and differ in "upper" and "lower"; the third
    // shares no head word with them.
    p.outputs = {{"fu", "frequency", "upper cutoff frequency", std::nullopt},
                 {"fl", "frequency", "lower cutoff frequency", std::nullopt},
                 {"snr_db", "ratio", "signal-to-noise ratio in dB", std::nullopt}};
    m.procedures.push_back(std::move(p));
  }
  return m;
}

TEST(AskIndex, AskedWordsWriteHyphensInAndOut) {
  qv::ask::WrittenWords w;
  w.insert("low-pass");
  w.insert("highpass");
  EXPECT_TRUE(w.writes("low-pass"));
  EXPECT_TRUE(w.writes("lowpass"));
  EXPECT_TRUE(w.writes("highpass"));
  EXPECT_TRUE(w.writes("high-pass"));
  // A part of a hyphenated word does not count as written.
  EXPECT_FALSE(w.writes("low"));
  // contains() looks for the form as inserted, whereas writes() also accepts it with the hyphen
  // taken out or put in.
  EXPECT_FALSE(w.contains("lowpass"));
}

TEST(AskIndex, AskedWordsBuiltOnceWithTheIndexAndAnewAlike) {
  const Model m = edges_model();
  const qv::ask::QuestionIndex index = qv::ask::build_question_index(m);
  ASSERT_EQ(index.asked_words.size(), m.procedures.size());
  EXPECT_EQ(qv::ask::procedure_position(m, m.procedures[1]), std::optional<size_t>(1));
  const Procedure copy = m.procedures[1];
  // A procedure is found by its identity in the model, not by its contents, so an equal copy has
  // no position.
  EXPECT_EQ(qv::ask::procedure_position(m, copy), std::nullopt);

  qv::ask::AskedWords scratch;
  // For a procedure of the model the result refers into the index and scratch is not used, so the
  // next call, which fills scratch, leaves held as it was.
  const qv::ask::AskedWords& held = qv::ask::asked_words(index, m, m.procedures[1], scratch);
  EXPECT_EQ(&held, index.asked_words[1].get());
  const qv::ask::AskedWords& anew = qv::ask::asked_words(index, m, copy, scratch);
  EXPECT_EQ(&anew, &scratch);
  for (const qv::ask::AskedWords* w : {&held, &anew}) {
    EXPECT_EQ(w->own, index.capabilities.size() - 1);
    EXPECT_TRUE(w->forms.contains("snr"));
    EXPECT_TRUE(w->forms.contains("fc"));
    ASSERT_EQ(w->targets.size(), 3u);
    EXPECT_EQ(w->targets[0].same_head, (std::vector<size_t>{1}));
    // The qualifiers are the meaning's words before its head, "frequency".
    EXPECT_EQ(w->targets[0].qualifiers, (std::vector<std::string>{"upper", "cutoff"}));
    EXPECT_TRUE(w->targets[2].same_head.empty());
    // The sibling with the same inputs is told apart by its name's words.
    ASSERT_EQ(w->siblings.size(), 1u);
    // "filter" and "edges" are in both names, so "highpass" alone sets this procedure apart; the
    // name beside it is the sibling's.
    EXPECT_EQ(w->siblings[0].words, (std::vector<std::string>{"highpass"}));
    EXPECT_EQ(w->siblings[0].name, "Low-pass filter edges");
    EXPECT_EQ(qv::ask::outputs_naming_word(w->choice, "frequency"), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(qv::ask::outputs_naming_word(w->choice, "db"), (std::vector<size_t>{2}));
  }
}

TEST(AskIndex, FingerprintHash) {
  // SipHash-1-3 with zero keys (CPython's bytes hash with PYTHONHASHSEED=0).
  EXPECT_EQ(qv::ask::siphash13_zero_key("abc"), 13851880170939887858ULL);
  // The explicit length is needed because the text ends in zero bytes: 17 + 1 + 3 + 1 characters
  // and an eight-byte count make 30. The literal is split after the first \xff since a hex escape
  // would otherwise take in the digit 1.
  EXPECT_EQ(qv::ask::siphash13_zero_key(std::string_view("signal-processing\xff" "1.0\xff\x05\0\0\0\0\0\0\0", 30)),
            17940567831618816766ULL);
  Model a = fixture_model(), b = fixture_model();
  EXPECT_EQ(qv::ask::model_fingerprint(a), qv::ask::model_fingerprint(b));
  b.procedures[0].method = "another method";
  EXPECT_EQ(qv::ask::model_fingerprint(a), qv::ask::model_fingerprint(b));
  // The fingerprint takes in the number of templates, which goes from 1 to 2 here, and not their
  // text.
  b.procedures[0].templates.push_back("more");
  EXPECT_NE(qv::ask::model_fingerprint(a), qv::ask::model_fingerprint(b));
}

TEST(AskIndex, FingerprintReadsItsFieldsAsOneText) {
  // Names of every length, so that the fields fall across the hash's
  // eight-byte blocks at every offset.
  Model m = fixture_model();
  m.model = "m";
  m.version = "1.25";
  for (size_t n = 1; n <= 17; ++n) m.procedures.push_back(procedure(std::string(n, 'k'), std::string(2 * n, 'N')));
  std::string bytes;
  // The closing 0xff byte keeps neighbouring fields apart: without it "ab", "c" and "a", "bc"
  // would hash alike.
  auto text = [&](const std::string& s) { bytes += s + '\xff'; };
  // Writes the count as eight bytes, lowest first, whatever the machine's own byte order: 5
  // becomes 05 and seven zeros.
  auto count = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(v >> (8 * i));
  };
  text(m.model);
  text(m.version);
  count(m.forms.size());
  for (const qv::Relation& r : m.relations) text(r.key);
  for (const qv::Procedure& p : m.procedures) {
    text(p.key);
    text(p.name);
    count(p.templates.size());
    count(p.inputs.size());
  }
  // Any field added to the fingerprint, or moved in it, must be changed in the same place above.
  EXPECT_EQ(qv::ask::model_fingerprint(m), qv::ask::siphash13_zero_key(bytes));
}

TEST(AskIndex, CacheSharesAndAgesOut) {
  auto first = std::make_unique<Model>(fixture_model());
  auto i1 = qv::ask::question_index(*first);
  EXPECT_EQ(qv::ask::question_index(*first).get(), i1.get());

  // A change outside the fingerprint keeps the cached index.
  first->procedures[0].keywords.push_back("new");
  // The index returned here was built before "new" was added, so a caller cannot count on such an
  // edit being seen.
  EXPECT_EQ(qv::ask::question_index(*first).get(), i1.get());
  // A changed name gives a new one.
  first->procedures[0].name = "Renamed";
  auto i2 = qv::ask::question_index(*first);
  // i1 is still held, so its address cannot be reused and differing pointers do mean a new index.
  EXPECT_NE(i2.get(), i1.get());

  // Keeping all the models alive gives each its own address. Their contents and fingerprints are
  // equal, so they can push out older entries only because the cache also tells models apart by
  // identity.
  std::vector<std::unique_ptr<Model>> others;
  for (int i = 0; i < 64; ++i) {
    others.push_back(std::make_unique<Model>(fixture_model()));
    qv::ask::question_index(*others.back());
  }
  // The first model's entries are gone: indexing it again builds anew, while
  // a caller's reference keeps the old index alive.
  auto i3 = qv::ask::question_index(*first);
  EXPECT_NE(i3.get(), i2.get());
  EXPECT_EQ(i2->capabilities[0].name, "Renamed");
  EXPECT_EQ(qv::ask::question_index(*others.back()).get(), qv::ask::question_index(*others.back()).get());
}

}  // namespace
}  // namespace index_test
