// The embedded model document: it loads with the engine's JSON reader and
// holds exactly the procedures, kinds, vocabulary and documented questions
// that the model promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/json/json.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/model_document.h"

namespace model_document_test {
namespace {

using qv::Json;

// Parses on first use and keeps the result for the rest of the process, so the references and
// pointers that the tests take into it stay valid. A parse error is recorded with EXPECT, since
// ASSERT cannot stand in a function that returns a value, and the tests then go on with whatever
// value the parser left.
const Json& document() {
  static const Json doc = [] {
    qv::JsonParse parsed = qv::json_parse(sp::model_document());
    EXPECT_TRUE(parsed.ok) << parsed.error.message << " at " << parsed.error.line << ":"
                           << parsed.error.column;
    return parsed.value;
  }();
  return doc;
}

// Looks a member up without handing back a null pointer: if object is no object or lacks the name,
// it records a failure and returns a shared default value, so the caller can go on. A member that
// may rightly be absent must be looked up with find instead, as a miss here fails the test.
const Json& member(const Json& object, std::string_view name) {
  static const Json missing;
  const Json* found = object.is_object() ? object.find(name) : nullptr;
  EXPECT_NE(found, nullptr) << "missing member " << name;
  return found ? *found : missing;
}

// A member that is missing or no string is recorded as a failure and reads as the empty string.
// The reference otherwise points into object, which must outlive it.
const std::string& text(const Json& object, std::string_view name) {
  static const std::string empty;
  const Json& v = member(object, name);
  EXPECT_TRUE(v.is_string()) << name;
  return v.is_string() ? v.as_string() : empty;
}

// The same pattern for arrays. The fallback is an empty list, over which a loop does nothing, so
// the failure recorded here is what shows the fault.
const std::vector<Json>& items(const Json& object, std::string_view name) {
  static const std::vector<Json> none;
  const Json& v = member(object, name);
  EXPECT_TRUE(v.is_array()) << name;
  return v.is_array() ? v.items() : none;
}

// Gives the names in the order of members() and does not sort them, so comparing the result with a
// list checks the order as well as the set of names.
std::vector<std::string> names(const Json& object) {
  std::vector<std::string> out;
  for (const auto& m : object.members()) out.push_back(m.first);
  return out;
}

TEST(ModelDocument, IsOneLineOfJsonWithTheTopLevelMembers) {
  std::string_view raw = sp::model_document();
  ASSERT_FALSE(raw.empty());
  // A line break inside a text has to be escaped in JSON, so a raw newline could only stand
  // between tokens or at the end.
  EXPECT_EQ(raw.find('\n'), std::string_view::npos);
  EXPECT_EQ(raw.front(), '{');
  EXPECT_EQ(raw.back(), '}');
  const Json& doc = document();
  ASSERT_TRUE(doc.is_object());
  // An exact comparison: a member added, dropped or out of order at the top level fails here.
  EXPECT_EQ(names(doc), (std::vector<std::string>{"distribution", "forms", "kinds", "labels",
                                                  "model", "procedures", "relations", "skipped",
                                                  "terms", "version"}));
  EXPECT_EQ(text(doc, "distribution"), "signal-processing-zentho");
  EXPECT_EQ(text(doc, "model"), "signal_processing");
  EXPECT_EQ(text(doc, "version"), "1.0.3");
  EXPECT_TRUE(items(doc, "relations").empty());
  EXPECT_TRUE(items(doc, "skipped").empty());
}

// Every object of the document, at any depth, has its members in byte order
// of their names, each name once.
void expect_sorted_members(const Json& v, const std::string& path) {
  if (v.is_object()) {
    const auto& ms = v.members();
    // Each name is compared with the one before it. Strict less-than also rules out a repeated
    // name, and an object with one member or none has nothing to compare.
    for (size_t i = 1; i < ms.size(); ++i) {
      EXPECT_LT(ms[i - 1].first, ms[i].first) << "at " << path;
    }
    // The path grows by a member name or an index, as in /procedures/0/inputs/1, and tells where a
    // failure lies.
    for (const auto& m : ms) expect_sorted_members(m.second, path + "/" + m.first);
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.items().size(); ++i) {
      expect_sorted_members(v.items()[i], path + "/" + std::to_string(i));
    }
  }
}

TEST(ModelDocument, MembersStandInAlphabeticalOrder) { expect_sorted_members(document(), ""); }

// The document declares exactly the procedures of the native dispatch table,
// in the same (key) order, each with the inputs its body takes in call order
// and required exactly when the body has no default for it.
TEST(ModelDocument, ProceduresMatchTheNativeTable) {
  const auto& procs = items(document(), "procedures");
  // The loop below uses one index for the document and the table, so the lengths must agree first.
  ASSERT_EQ(procs.size(), sp::proc_entry_count());
  ASSERT_EQ(procs.size(), 74u);
  const std::set<std::string> types = {"choice", "integer", "number", "vector"};
  for (size_t i = 0; i < procs.size(); ++i) {
    const Json& p = procs[i];
    const sp::ProcEntry entry = sp::proc_entry_at(i);
    SCOPED_TRACE(std::string(entry.key));
    EXPECT_EQ(text(p, "key"), entry.key);
    // The lookup by key must lead to the same body as the position does, so both ways into the
    // table agree.
    const auto found = sp::find_proc_entry(text(p, "key"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->body, entry.body);
    const auto& inputs = items(p, "inputs");
    ASSERT_EQ(inputs.size(), entry.params.size());
    for (size_t j = 0; j < inputs.size(); ++j) {
      EXPECT_EQ(text(inputs[j], "symbol"), entry.params[j].symbol);
      EXPECT_TRUE(types.contains(text(inputs[j], "type"))) << text(inputs[j], "type");
      const Json& required = member(inputs[j], "required");
      ASSERT_TRUE(required.is_bool());
      EXPECT_EQ(required.as_bool(), !entry.params[j].optional()) << entry.params[j].symbol;
    }
    // The first key has none before it. Strict order from there on means that no key stands twice.
    if (i > 0) {
      EXPECT_LT(text(procs[i - 1], "key"), text(p, "key"));
    }
  }
}

TEST(ModelDocument, ProcedureRecordsHoldTheDeclaredCounts) {
  const Json& doc = document();
  const auto& procs = items(doc, "procedures");
  const Json& kinds = member(doc, "kinds");
  // Totals over the procedures, compared after the loop. A change to the document's procedures has
  // to be carried into the numbers there.
  std::map<std::string, int> input_types;
  int inputs = 0, optional = 0, kinded_inputs = 0, outputs = 0, plain_outputs = 0;
  int assumptions = 0;
  std::set<std::string> topics;
  // Listed in byte order, because names keeps the document's order and the comparison is exact.
  const std::vector<std::string> record_members = {
      "assumptions", "conditions", "equations", "inputs",    "key",
      "keywords",    "method",     "name",      "native",    "outputs",
      "primary",     "questions",  "structured_example",   "templates", "topic"};
  for (const Json& p : procs) {
    const std::string& key = text(p, "key");
    SCOPED_TRACE(key);
    EXPECT_EQ(names(p), record_members);
    ASSERT_TRUE(member(p, "native").is_bool());
    EXPECT_TRUE(member(p, "native").as_bool());
    EXPECT_TRUE(items(p, "conditions").empty());
    EXPECT_TRUE(items(p, "equations").empty());
    EXPECT_TRUE(items(p, "keywords").empty());
    size_t a = items(p, "assumptions").size();
    EXPECT_GE(a, 1u);
    EXPECT_LE(a, 4u);
    assumptions += static_cast<int>(a);
    topics.insert(text(p, "topic"));
    // Tests for a prefix: the example for exponential_pulse_spectrum has to open with
    // solve('exponential_pulse_spectrum' and may go on with its inputs.
    EXPECT_EQ(text(p, "structured_example").rfind("solve('" + key + "'", 0), 0u);
    for (const Json& in : items(p, "inputs")) {
      ++inputs;
      const std::string& type = text(in, "type");
      // A type seen for the first time starts at 0, so an unexpected type would appear as an extra
      // pair in the comparison after the loop.
      ++input_types[type];
      if (!member(in, "required").as_bool()) ++optional;
      const std::string& kind = text(in, "kind");
      // The kind "number" stands for a plain value and is not looked up. Another kind must be
      // declared under kinds and goes only with the type number, so choice, integer and vector
      // inputs have the kind "number".
      if (kind != "number") {
        ++kinded_inputs;
        EXPECT_NE(kinds.find(kind), nullptr) << kind;
        EXPECT_EQ(type, "number");
      }
      // The list must exist for each input, and is filled exactly when the type is choice.
      EXPECT_EQ(items(in, "choices").empty(), type != "choice") << text(in, "symbol");
      // These limits are looked up with find, since an input may lack them. Length limits belong
      // to vectors, and the value limits below to integers.
      if (in.find("min_length") || in.find("max_length")) {
        EXPECT_EQ(type, "vector");
      }
      if (in.find("min") || in.find("max")) {
        EXPECT_EQ(type, "integer");
      }
    }
    bool primary_found = false;
    for (const Json& out : items(p, "outputs")) {
      ++outputs;
      EXPECT_EQ(names(out), (std::vector<std::string>{"expr", "kind", "meaning", "symbol"}));
      // The member must be present but null: load_model_test.cpp expects the same outputs to load
      // without an expression.
      EXPECT_TRUE(member(out, "expr").is_null());
      const std::string& kind = text(out, "kind");
      if (kind == "number") {
        ++plain_outputs;
      } else {
        EXPECT_NE(kinds.find(kind), nullptr) << kind;
      }
      // The primary symbol has to name one of this procedure's own outputs; the flag starts afresh
      // for each procedure.
      if (text(out, "symbol") == text(p, "primary")) primary_found = true;
    }
    EXPECT_TRUE(primary_found);
  }
  EXPECT_EQ(inputs, 170);
  // The types add up to the inputs: 8 + 16 + 108 + 38 = 170.
  EXPECT_EQ(input_types, (std::map<std::string, int>{
                             {"choice", 8}, {"integer", 16}, {"number", 108}, {"vector", 38}}));
  // The same 13 that dispatch_test.cpp counts in the native table.
  EXPECT_EQ(optional, 13);
  // Of the 108 number inputs, 73 have a declared kind, which leaves 35 plain ones.
  EXPECT_EQ(kinded_inputs, 73);
  EXPECT_EQ(outputs, 177);
  // 177 - 136 = 41 outputs have a declared kind.
  EXPECT_EQ(plain_outputs, 136);
  EXPECT_EQ(assumptions, 147);
  EXPECT_EQ(topics.size(), 18u);
}

TEST(ModelDocument, KindsAreTheFiftyTwoWithOneDifference) {
  const Json& kinds = member(document(), "kinds");
  ASSERT_TRUE(kinds.is_object());
  EXPECT_EQ(kinds.members().size(), 52u);
  for (const auto& [name, kind] : kinds.members()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(names(kind), (std::vector<std::string>{"difference", "dim", "unit"}));
    ASSERT_TRUE(member(kind, "difference").is_bool());
    // Compares the flag with a test of the name, so it must be true for temperature_difference and
    // false for the other kinds.
    EXPECT_EQ(member(kind, "difference").as_bool(), name == "temperature_difference");
    const auto& dim = items(kind, "dim");
    ASSERT_EQ(dim.size(), 8u);
    for (const Json& e : dim) {
      // The entries of dim are strings that hold number text, not JSON numbers.
      ASSERT_TRUE(e.is_string());
      EXPECT_TRUE(qv::json_is_number_text(e.as_string())) << e.as_string();
    }
  }
  // Both kinds have the same dimension, so dim cannot tell a temperature from a difference of two;
  // the difference flag does.
  EXPECT_EQ(member(kinds, "temperature_difference").find("dim")->items(),
            member(kinds, "temperature").find("dim")->items());
  EXPECT_EQ(text(member(kinds, "temperature_difference"), "unit"), "K");
  // Impedance and resistance agree in unit and dimension, so only the name of the kind keeps them
  // apart.
  EXPECT_EQ(text(member(kinds, "impedance"), "unit"), text(member(kinds, "resistance"), "unit"));
  EXPECT_EQ(member(kinds, "impedance").find("dim")->items(),
            member(kinds, "resistance").find("dim")->items());
  // A kind without a dimension still has a unit text, "1", rather than an empty one.
  for (const char* dimensionless : {"efficiency", "friction_coefficient", "magnification",
                                    "refractive_index"}) {
    EXPECT_EQ(text(member(kinds, dimensionless), "unit"), "1") << dimensionless;
  }
  const auto& frequency = items(member(kinds, "frequency"), "dim");
  ASSERT_EQ(frequency.size(), 8u);
  // Frequency is one over time, so this -1 ties index 2 of dim to time. Reordering the eight
  // places would break it.
  EXPECT_EQ(frequency[2].as_string(), "-1");
}

TEST(ModelDocument, LabelsAndTermsHoldTheirCounts) {
  const Json& doc = document();
  const Json& labels = member(doc, "labels");
  ASSERT_TRUE(labels.is_object());
  EXPECT_EQ(labels.members().size(), 317u);
  const Json& kinds = member(doc, "kinds");
  std::set<std::string> label_kinds, roles;
  int plain = 0;
  for (const auto& [phrase, label] : labels.members()) {
    ASSERT_TRUE(label.is_array()) << phrase;
    // A label is a pair, kind first and role second. The size must be checked before the two lines
    // below index it.
    ASSERT_EQ(label.items().size(), 2u) << phrase;
    const std::string& kind = label.items()[0].as_string();
    const std::string& role = label.items()[1].as_string();
    EXPECT_NE(kinds.find(kind), nullptr) << phrase;
    label_kinds.insert(kind);
    roles.insert(role);
    if (role == "plain") ++plain;
  }
  // The sets count distinct values: the 317 phrases use 45 of the 52 declared kinds, and 92
  // phrases have the role plain.
  EXPECT_EQ(label_kinds.size(), 45u);
  EXPECT_EQ(roles.size(), 72u);
  EXPECT_EQ(plain, 92);

  const Json& terms = member(doc, "terms");
  EXPECT_EQ(names(terms), (std::vector<std::string>{"context", "implied", "kind_tags", "refine",
                                                    "role_default_tags", "sign",
                                                    "unsupported"}));
  std::set<std::string> tags;
  for (const Json& c : items(terms, "context")) {
    EXPECT_EQ(names(c), (std::vector<std::string>{"phrase", "tag"}));
    tags.insert(text(c, "tag"));
  }
  EXPECT_EQ(items(terms, "context").size(), 442u);
  // Several phrases can lead to one tag: 442 phrases share 57 tags.
  EXPECT_EQ(tags.size(), 57u);
  const auto& implied = items(terms, "implied");
  EXPECT_EQ(implied.size(), 20u);
  int dropped = 0, from_rest = 0;
  for (const Json& r : implied) {
    EXPECT_EQ(names(r), (std::vector<std::string>{"kind", "phrase", "role", "unit", "value"}));
    EXPECT_TRUE(member(r, "value").is_number());
    // A phrase may stand in more than one implied record. The two counted here must have exactly
    // two records each.
    if (text(r, "phrase") == "dropped") ++dropped;
    if (text(r, "phrase") == "from rest") ++from_rest;
  }
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ(from_rest, 2);
  EXPECT_EQ(member(terms, "kind_tags").members().size(), 6u);
  EXPECT_EQ(items(terms, "refine").size(), 46u);
  EXPECT_EQ(items(terms, "role_default_tags").size(), 16u);
  EXPECT_EQ(items(terms, "sign").size(), 7u);
  EXPECT_TRUE(items(terms, "unsupported").empty());
}

TEST(ModelDocument, FormsHoldTheDocumentedQuestions) {
  const Json& doc = document();
  const auto& forms = items(doc, "forms");
  ASSERT_EQ(forms.size(), 202u);
  std::map<std::string, int> outcomes;
  std::map<std::string, int> form_count;
  std::set<std::string> keys;
  // Gathered before the loop, so that each form's key can be checked against the declared
  // procedures.
  for (const Json& p : items(doc, "procedures")) keys.insert(text(p, "key"));
  int answerable = 0, checks = 0;
  // The empty string sorts before any key, so the first comparison passes. Equal neighbours are
  // allowed because a procedure can have several forms: 128 answerable forms share at most 74
  // keys.
  std::string last_key;
  for (const Json& f : forms) {
    const std::string& q = text(f, "q");
    SCOPED_TRACE(q);
    ++form_count[q];
    EXPECT_EQ(f.find("target"), nullptr);
    // A form without a key names no procedure. It holds only its question and outcome, is counted
    // by outcome, and skips the checks below.
    if (!f.find("key")) {
      EXPECT_EQ(names(f), (std::vector<std::string>{"outcome", "q"}));
      ++outcomes[text(f, "outcome")];
      continue;
    }
    ++answerable;
    EXPECT_EQ(names(f), (std::vector<std::string>{"checks", "inputs", "key", "outcome", "q"}));
    EXPECT_EQ(text(f, "outcome"), "SOLVED");
    const std::string& key = text(f, "key");
    EXPECT_TRUE(keys.count(key)) << key;
    EXPECT_LE(last_key, key);  // forms run through the procedures in key order
    last_key = key;
    const Json& inputs = member(f, "inputs");
    ASSERT_TRUE(inputs.is_object());
    EXPECT_FALSE(inputs.members().empty());
    const auto& cs = items(f, "checks");
    EXPECT_GE(cs.size(), 1u);
    EXPECT_LE(cs.size(), 9u);
    for (const Json& c : cs) {
      ++checks;
      EXPECT_EQ(names(c), (std::vector<std::string>{"inputs", "q"}));
      EXPECT_NE(text(c, "q"), q);
      // Each check restates the form's inputs with exactly one changed.
      const Json& ci = member(c, "inputs");
      ASSERT_TRUE(ci.is_object());
      // The names must agree before the values are compared, since the count below does not treat
      // a name missing from the check as a change.
      EXPECT_EQ(names(ci), names(inputs));
      // In the first form f is 7 kHz, and its second check gives fs as 11 kHz. That is already the
      // one change, so the check must keep f as it was.
      int changed = 0;
      for (const auto& [name, value] : inputs.members()) {
        const Json* other = ci.find(name);
        if (other && !(*other == value)) ++changed;
      }
      EXPECT_EQ(changed, 1) << text(c, "q");
    }
  }
  EXPECT_EQ(answerable, 128);
  EXPECT_EQ(checks, 382);
  // Only forms without a key are counted here: 31 + 41 + 1 + 1 = 74, which with the 128 answerable
  // ones makes the 202 forms.
  EXPECT_EQ(outcomes, (std::map<std::string, int>{{"INVALID_INPUT", 31},
                                                  {"NEEDS_INPUT", 41},
                                                  {"SOLVED", 1},
                                                  {"UNRECOGNIZED_FORMAT", 1}}));
  for (const auto& [q, n] : form_count) EXPECT_EQ(n, 1) << q;

  // Questions and templates of the procedures are each the question of
  // exactly one form; five templates are not among the questions.
  size_t questions = 0, templates = 0, shared = 0;
  std::set<std::string> template_only;
  for (const Json& p : items(doc, "procedures")) {
    SCOPED_TRACE(text(p, "key"));
    const auto& qs = items(p, "questions");
    const auto& ts = items(p, "templates");
    EXPECT_GE(qs.size(), 1u);
    EXPECT_LE(qs.size(), 4u);
    EXPECT_GE(ts.size(), 1u);
    EXPECT_LE(ts.size(), 2u);
    questions += qs.size();
    templates += ts.size();
    // Indexing the map with a question that no form has adds an entry of 0, which then fails
    // against 1. The loop over form_count above has finished by then, so it does not meet such
    // entries.
    for (const Json& q : qs) EXPECT_EQ(form_count[q.as_string()], 1) << q.as_string();
    for (const Json& t : ts) {
      EXPECT_EQ(form_count[t.as_string()], 1) << t.as_string();
      // A template that repeats one of its procedure's questions word for word is counted as
      // shared. The others go into template_only, so the sum at the end counts no text twice.
      if (std::find(qs.begin(), qs.end(), t) != qs.end()) {
        ++shared;
      } else {
        template_only.insert(t.as_string());
      }
    }
  }
  EXPECT_EQ(questions, 197u);
  EXPECT_EQ(templates, 97u);
  // 97 templates less these 92 leaves the five listed below.
  EXPECT_EQ(shared, 92u);
  EXPECT_EQ(template_only,
            (std::set<std::string>{
                "Add the powers [-3, 0, 2] dBm.",
                "Find the poles of the second-order system with a1 = -1.2 and a2 = 0.5.",
                "List the coefficients of an 8-point Hamming window.",
                "What is the Fourier transform of a decaying exponential with amplitude 1 and "
                "time constant 1 ms at 159.15 Hz?",
                "What is the total power of signals at [10, 10, 7] dBm combined?"}));
  // Accounts for each form once: 197 questions + 5 templates = 202.
  EXPECT_EQ(questions + template_only.size(), forms.size());
}

TEST(ModelDocument, KeepsTextsAndNumbersAsWritten) {
  const Json& doc = document();
  const auto& forms = items(doc, "forms");
  ASSERT_FALSE(forms.empty());
  const Json& first = forms.front();
  EXPECT_EQ(text(first, "q"), "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?");
  // The quantity keeps its unit and stays text; it is not turned into 7000.
  EXPECT_EQ(text(member(first, "inputs"), "f"), "7 kHz");
  const auto& first_checks = items(first, "checks");
  ASSERT_EQ(first_checks.size(), 2u);
  EXPECT_EQ(text(first_checks[0], "q"),
            "A 8 kHz tone is sampled at 10 kHz. What is the alias frequency?");
  EXPECT_EQ(text(member(first_checks[1], "inputs"), "fs"), "11 kHz");

  // The pointers lead into the document that document() keeps. For a repeated question the last
  // form would win, but FormsHoldTheDocumentedQuestions requires each to stand once.
  std::map<std::string, const Json*> by_q;
  for (const Json& f : forms) by_q[text(f, "q")] = &f;
  struct NumberCase {
    const char* q;
    const char* symbol;
    const char* number;
  };
  for (const NumberCase& c : {
           NumberCase{"Express a voltage ratio of 50 in decibels.", "ratio", "50.0"},
           NumberCase{"What frequency does bin 100 of a 1024-point FFT correspond to at a "
                      "sampling rate of 48 kHz?",
                      "N", "1024"},
           NumberCase{"What minimum SNR is needed to send 10 Mbit/s over a bandwidth of 2 MHz?",
                      "C", "10000000.0"},
           NumberCase{"Find the poles of H(z) = 1/(1 + 0.81z^-2).", "a1", "0.0"},
       }) {
    // Checked first, because indexing by_q with an unknown question would add a null pointer,
    // which the next line would follow.
    ASSERT_TRUE(by_q.count(c.q)) << c.q;
    const Json& v = member(member(*by_q[c.q], "inputs"), c.symbol);
    ASSERT_TRUE(v.is_number()) << c.q;
    // Compares the digits as text, not the values: 50 would not pass for 50.0, nor 1e7 for
    // 10000000.0.
    EXPECT_EQ(v.number_text(), c.number) << c.q;
  }
  ASSERT_TRUE(by_q.count("What is the bit error rate of BPSK?"));
  EXPECT_EQ(text(*by_q["What is the bit error rate of BPSK?"], "outcome"), "SOLVED");
  EXPECT_EQ(text(*by_q["What is the Shannon capacity of a 3 kHz channel with an SNR of 1000?"],
                 "outcome"),
            "UNRECOGNIZED_FORMAT");

  std::map<std::string, const Json*> procs;
  for (const Json& p : items(doc, "procedures")) procs[text(p, "key")] = &p;
  ASSERT_TRUE(procs.count("butterworth_order_analog"));
  EXPECT_EQ(text(*procs["butterworth_order_analog"], "name"),
            "Minimum order of a analog Butterworth filter");
  ASSERT_TRUE(procs.count("exponential_pulse_spectrum"));
  EXPECT_EQ(text(*procs["exponential_pulse_spectrum"], "structured_example"),
            "solve('exponential_pulse_spectrum', A=1, tau='0.001 s', f='159.155 Hz')");
  ASSERT_TRUE(procs.count("window_coefficients"));
  // Inputs are taken by position here. at throws if the list is too short, which fails the test
  // rather than reading past the end.
  const Json& form_input = items(*procs["window_coefficients"], "inputs").at(2);
  EXPECT_EQ(text(form_input, "symbol"), "form");
  EXPECT_FALSE(member(form_input, "required").as_bool());
  EXPECT_EQ(items(form_input, "choices").size(), 2u);
  const Json& bits = items(*procs["quantization_snr"], "inputs").at(0);
  // min and max bound the value of an integer, while min_length and max_length below bound the
  // number of items in a vector.
  EXPECT_EQ(member(bits, "min").number_text(), "1");
  EXPECT_EQ(member(bits, "max").number_text(), "64");
  const Json& samples = items(*procs["signal_statistics"], "inputs").at(0);
  EXPECT_EQ(member(samples, "min_length").number_text(), "1");
  EXPECT_EQ(member(samples, "max_length").number_text(), "100000");
}

}  // namespace
}  // namespace model_document_test
