// The embedded catalog and model description, read with the engine's JSON
// reader and held against the engine's model: counts and names, worked
// examples that solve to the equation values checked by the generator,
// explanation templates that fill, and formulas that pass the checker,
// typeset with real glyphs and fit the page column.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/embedded.h"
#include "desktop/math/formula_tree.h"
#include "desktop/math/formula_view.h"
#include "math_fixture.h"
#include "qv_engine/engine/explain/explain.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace docs_test {
namespace {

constexpr std::string_view kModelId = "signal_processing";

// A document that does not read fails every test that uses it with the
// reader's message.
const qv::Json& read_document(const qv::JsonParse& p, const char* what) {
  EXPECT_TRUE(p.ok) << what << ": " << p.error.message << " at " << p.error.line << ":" << p.error.column;
  return p.value;
}

const qv::Json& catalog() {
  static const qv::JsonParse p = qv::json_parse(desktop::embedded_catalog());
  return read_document(p, "catalog");
}

const qv::Json& description() {
  static const qv::JsonParse p = qv::json_parse(desktop::embedded_model_description());
  return read_document(p, "model description");
}

const qv::Json& checks() {
  static const qv::Json doc = [] {
    std::ifstream in(QV_SOURCE_DIR "/desktop/tests/desktop/equation_checks.json");
    std::stringstream text;
    text << in.rdbuf();
    qv::JsonParse p = qv::json_parse(text.str());
    EXPECT_TRUE(p.ok) << "equation_checks.json: " << p.error.message;
    return p.value;
  }();
  return doc;
}

std::string text_of(const qv::Json* v) { return v != nullptr && v->is_string() ? v->as_string() : std::string(); }

const qv::Json& member(const qv::Json& obj, std::string_view name) {
  static const qv::Json null;
  const qv::Json* v = obj.is_object() ? obj.find(name) : nullptr;
  return v != nullptr ? *v : null;
}

std::optional<double> number_of(const qv::Json& v) {
  if (!v.is_number()) return std::nullopt;
  return qv::read_f64_text(v.number_text());
}

// The catalog rows of this model.
std::vector<const qv::Json*> model_rows() {
  std::vector<const qv::Json*> rows;
  if (!catalog().is_array()) return rows;
  for (const qv::Json& row : catalog().items())
    if (text_of(&member(row, "id")) == kModelId) rows.push_back(&row);
  return rows;
}

// Capability keys of the model's catalog row, in topic order.
std::vector<std::string> catalog_keys() {
  std::vector<std::string> keys;
  for (const qv::Json* row : model_rows())
    for (const qv::Json& topic : member(*row, "topics").items())
      for (const qv::Json& entry : member(topic, "caps").items()) keys.push_back(text_of(&entry.items().at(0)));
  return keys;
}

// The unit a form sends with a value: the kind's SI unit, none for plain
// numbers.
std::string form_unit(const qv::Model& m, const qv::InputSpec& spec) {
  std::string u = qv::unit_for_kind(m, spec.kind);
  return u == "1" ? std::string() : u;
}

// The typed value of a form's value text, as the explanation inputs carry it.
qv::Json typed_value(const std::string& v, const std::string& type) {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  if (type == "boolean" && (lower(v) == "true" || lower(v) == "false")) return qv::Json::boolean(lower(v) == "true");
  size_t start = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
  std::string_view rest(v.data() + start, v.size() - start);
  auto all_of = [&](auto pred) {
    for (char c : rest)
      if (!pred(c)) return false;
    return true;
  };
  if (!rest.empty() && all_of([](char c) { return c >= '0' && c <= '9'; })) {
    size_t nz = rest.find_first_not_of('0');
    std::string digits = nz == std::string_view::npos ? "0" : std::string(rest.substr(nz));
    return qv::Json::number((v[0] == '-' ? "-" : "") + digits);
  }
  bool numeric_chars = !rest.empty() && ((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '.') &&
                       all_of([](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
                                                  c == 'e' || c == 'E'; });
  if (numeric_chars) {
    std::optional<double> x = qv::read_f64_text(v);
    if (x && std::isfinite(*x)) {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, *x);
      std::string t(buf, r.ptr);
      if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
      return qv::Json::number(t);
    }
  }
  return qv::Json::string(v);
}

// One capability's worked example run as a form runs it: the request's
// given inputs and the explanation object's inputs.
struct ExampleRun {
  std::vector<qv::GivenInput> given;
  qv::Json explain_inputs = qv::Json::object();
};

ExampleRun example_run(const qv::Model& m, const qv::Procedure& p, const qv::Json& cap, bool required_only = false) {
  ExampleRun run;
  const qv::Json& example = member(cap, "example");
  for (const qv::InputSpec& spec : p.inputs) {
    const qv::Json* entry = example.is_object() ? example.find(spec.symbol) : nullptr;
    if (entry == nullptr || (required_only && !spec.required)) continue;
    std::string v = text_of(&entry->items().at(0));
    std::string u = form_unit(m, spec);
    run.given.push_back({spec.symbol, qv::InputValue::text(u.empty() ? v : v + " " + u)});
    run.explain_inputs.set(spec.symbol, qv::Json::object({{"value", typed_value(v, spec.type)},
                                                          {"unit", qv::Json::string(u)}}));
  }
  return run;
}

// Relative agreement; for a list, element by element, an element far below
// the list's largest measured against a millionth of that largest.
bool close_to(const qv::Json& got, const qv::Json& want, std::string& why) {
  constexpr double kRel = 1e-9;
  if (want.is_array()) {
    if (!got.is_array() || got.items().size() != want.items().size()) {
      why = "expected a list of " + std::to_string(want.items().size()) + ", got " + qv::json_write(got);
      return false;
    }
    double scale = 0.0;
    for (const qv::Json& w : want.items()) scale = std::max(scale, std::fabs(number_of(w).value_or(0.0)));
    for (size_t k = 0; k < want.items().size(); ++k) {
      std::optional<double> g = number_of(got.items()[k]), w = number_of(want.items()[k]);
      if (!g || !w || std::fabs(*g - *w) > kRel * std::max(std::fabs(*w), 1e-6 * scale)) {
        why = "item " + std::to_string(k) + ": " + qv::json_write(got) + " against " + qv::json_write(want);
        return false;
      }
    }
    return true;
  }
  std::optional<double> g = number_of(got), w = number_of(want);
  if (!g || !w || std::fabs(*g - *w) > kRel * std::fabs(*w)) {
    why = qv::json_write(got) + " against " + qv::json_write(want);
    return false;
  }
  return true;
}

// ---- Catalog ---------------------------------------------------------------

TEST(DesktopDocsCatalog, OwnRowHasEighteenTopicsOverEveryCapabilityOnce) {
  ASSERT_TRUE(catalog().is_array());
  std::vector<const qv::Json*> rows = model_rows();
  ASSERT_EQ(rows.size(), 1u);
  const qv::Json& row = *rows[0];
  EXPECT_EQ(text_of(&member(row, "display")), "Signal Processing");
  EXPECT_EQ(text_of(&member(row, "field")), "Engineering");
  EXPECT_EQ(text_of(&member(row, "version")), "1.0.3");
  EXPECT_FALSE(text_of(&member(row, "summary")).empty());

  const qv::Model& m = sp::registered_model();
  std::set<std::string> model_topics;
  for (const qv::Procedure& p : m.procedures) model_topics.insert(p.topic);
  const qv::Json& topics = member(row, "topics");
  ASSERT_TRUE(topics.is_array());
  EXPECT_EQ(topics.items().size(), 18u);
  std::set<std::string> row_topics;
  for (const qv::Json& topic : topics.items()) {
    std::string name = text_of(&member(topic, "name"));
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(name[0] < 'a' || name[0] > 'z') << name << " starts in lower case";
    // A topic lists the capabilities the model document files under it.
    std::string lowered = name;
    lowered[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[0])));
    std::string model_name = model_topics.count(name) ? name : lowered;
    EXPECT_TRUE(model_topics.count(model_name)) << name;
    row_topics.insert(model_name);
    for (const qv::Json& entry : member(topic, "caps").items()) {
      ASSERT_TRUE(entry.is_array());
      ASSERT_EQ(entry.items().size(), 3u);
      for (const qv::Json& part : entry.items()) ASSERT_TRUE(part.is_string());
      const qv::Procedure* p = m.find_procedure(entry.items()[0].as_string());
      ASSERT_NE(p, nullptr) << entry.items()[0].as_string();
      EXPECT_EQ(p->topic, model_name) << p->key;
      EXPECT_EQ(entry.items()[1].as_string(), p->name);
      EXPECT_EQ(entry.items()[2].as_string(), "procedure");
    }
  }
  EXPECT_EQ(row_topics, model_topics);

  std::vector<std::string> keys = catalog_keys();
  EXPECT_EQ(keys.size(), 74u);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a key listed twice";
  EXPECT_EQ(keys.size(), m.procedures.size());
}

TEST(DesktopDocsCatalog, CarriesAnotherModelsRowForTheLoaderToDrop) {
  ASSERT_TRUE(catalog().is_array());
  size_t foreign = 0;
  for (const qv::Json& row : catalog().items()) {
    std::string id = text_of(&member(row, "id"));
    if (id == kModelId) continue;
    ++foreign;
    // Well formed all the same: the loader reads every row before it filters.
    for (const char* field : {"display", "field", "summary", "version"})
      EXPECT_TRUE(member(row, field).is_string()) << id << " " << field;
    ASSERT_TRUE(member(row, "topics").is_array());
    for (const qv::Json& topic : member(row, "topics").items())
      for (const qv::Json& entry : member(topic, "caps").items()) EXPECT_EQ(entry.items().size(), 3u);
  }
  EXPECT_GE(foreign, 1u);
}

// ---- Model description -----------------------------------------------------

TEST(DesktopDocsDescription, AgreesWithTheCatalogAndTheModelDocument) {
  const qv::Json& doc = description();
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(text_of(&member(doc, "id")), kModelId);
  EXPECT_EQ(text_of(&member(doc, "dist")), "signal-processing-zentho");
  EXPECT_EQ(text_of(&member(doc, "display")), "Signal Processing");
  EXPECT_EQ(text_of(&member(doc, "version")), "1.0.3");
  const qv::Json& caps = member(doc, "caps");
  ASSERT_TRUE(caps.is_object());
  EXPECT_EQ(caps.members().size(), 74u);

  const qv::Model& m = sp::registered_model();
  for (const qv::Json* row : model_rows())
    for (const qv::Json& topic : member(*row, "topics").items())
      for (const qv::Json& entry : member(topic, "caps").items()) {
        const std::string& key = entry.items()[0].as_string();
        EXPECT_EQ(text_of(&member(member(caps, key), "name")), entry.items()[1].as_string()) << key;
      }

  for (const auto& [key, cap] : caps.members()) {
    SCOPED_TRACE(key);
    const qv::Procedure* p = m.find_procedure(key);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(text_of(&member(cap, "name")), p->name);
    EXPECT_EQ(text_of(&member(cap, "kind")), "procedure");
    EXPECT_FALSE(text_of(&member(cap, "purpose")).empty());
    EXPECT_EQ(cap.find("target"), nullptr);
    ASSERT_FALSE(p->questions.empty());
    EXPECT_EQ(text_of(&member(cap, "question")), p->questions[0]);

    const qv::Json& conditions = member(cap, "conditions");
    ASSERT_TRUE(conditions.is_array());
    ASSERT_EQ(conditions.items().size(), p->assumptions.size());
    for (size_t k = 0; k < p->assumptions.size(); ++k)
      EXPECT_EQ(text_of(&conditions.items()[k]), p->assumptions[k]);
    if (const qv::Json* cond_math = cap.find("cond_math")) {
      ASSERT_TRUE(cond_math->is_array());
      EXPECT_EQ(cond_math->items().size(), p->assumptions.size());
    }

    const qv::Json& outputs = member(cap, "outputs");
    ASSERT_EQ(outputs.items().size(), p->outputs.size());
    for (size_t k = 0; k < p->outputs.size(); ++k) {
      const qv::Json& o = outputs.items()[k];
      EXPECT_EQ(text_of(&member(o, "symbol")), p->outputs[k].symbol);
      EXPECT_EQ(text_of(&member(o, "meaning")), p->outputs[k].meaning);
      std::string unit = qv::unit_for_kind(m, p->outputs[k].kind);
      EXPECT_EQ(text_of(&member(o, "unit")), unit == "1" ? "" : unit) << p->outputs[k].symbol;
    }

    // Every example entry: a declared input, two texts, no unit.
    const qv::Json& example = member(cap, "example");
    ASSERT_TRUE(example.is_object());
    for (const auto& [symbol, entry] : example.members()) {
      bool declared = false;
      for (const qv::InputSpec& spec : p->inputs) declared = declared || spec.symbol == symbol;
      EXPECT_TRUE(declared) << symbol;
      ASSERT_TRUE(entry.is_array());
      ASSERT_EQ(entry.items().size(), 2u);
      EXPECT_FALSE(text_of(&entry.items()[0]).empty()) << symbol;
      EXPECT_EQ(text_of(&entry.items()[1]), "") << symbol;
    }
    for (const qv::InputSpec& spec : p->inputs) {
      if (spec.required) {
        EXPECT_NE(example.find(spec.symbol), nullptr) << spec.symbol;
      }
    }

    const qv::Json& eq = member(cap, "eq");
    ASSERT_TRUE(eq.is_array());
    EXPECT_FALSE(eq.items().empty());
    for (const qv::Json& run : eq.items()) {
      ASSERT_TRUE(run.is_array());
      ASSERT_EQ(run.items().size(), 2u);
      EXPECT_FALSE(text_of(&run.items()[0]).empty());
      std::optional<double> style = number_of(run.items()[1]);
      ASSERT_TRUE(style);
      EXPECT_TRUE(*style == 0 || *style == 1 || *style == 2);
    }
  }
}

TEST(DesktopDocsDescription, ExplanationsForAllButTheRadarEchoPower) {
  const qv::Json& explain = member(description(), "explain");
  ASSERT_TRUE(explain.is_object());
  EXPECT_EQ(explain.members().size(), 73u);
  EXPECT_EQ(explain.find("radar_received_power"), nullptr);
  for (const auto& [key, e] : explain.members()) {
    EXPECT_TRUE(member(description(), "caps").find(key) != nullptr) << key;
    EXPECT_FALSE(text_of(&member(e, "short")).empty()) << key;
    EXPECT_FALSE(text_of(&member(e, "standard")).empty()) << key;
  }
}

// Every worked example, sent as a form sends it (SI value texts with the
// kind's unit), solves, and its checked output equals the value that the
// generator computed from the written equation.
TEST(DesktopDocsExamples, SolveToTheValuesOfTheirEquations) {
  const qv::Model& m = sp::registered_model();
  const qv::Json& caps = member(description(), "caps");
  ASSERT_TRUE(checks().is_object());
  EXPECT_EQ(checks().members().size(), caps.members().size());
  for (const auto& [key, cap] : caps.members()) {
    SCOPED_TRACE(key);
    const qv::Procedure* p = m.find_procedure(key);
    ASSERT_NE(p, nullptr);
    const qv::Json& check = member(checks(), key);
    ASSERT_TRUE(check.is_object()) << "no equation check";
    ExampleRun run = example_run(m, *p, cap);
    qv::Answer a = qv::solve(m, key, run.given);
    ASSERT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
    std::string output = text_of(&member(check, "output"));
    const qv::ValueEntry* got = nullptr;
    for (const qv::ValueEntry& v : a.values)
      if (v.symbol == output) got = &v;
    ASSERT_NE(got, nullptr) << "no output " << output;
    std::string why;
    EXPECT_TRUE(close_to(got->value, member(check, "value"), why)) << output << ": " << why;
  }
}

// The explanation object of a solved run: the form's typed inputs and the
// answer's outputs with their units.
qv::Json explanation_object(const ExampleRun& run, const qv::Answer& a) {
  qv::Json outputs = qv::Json::object();
  for (const qv::ValueEntry& v : a.values)
    outputs.set(v.symbol, qv::Json::object({{"value", v.value}, {"unit", qv::Json::string(v.unit)}}));
  return qv::Json::object({{"inputs", run.explain_inputs}, {"outputs", outputs}});
}

void expect_fills(const qv::Json& e, const char* which, const qv::Json& object) {
  std::optional<std::string> filled = qv::fill_explanation(text_of(&member(e, which)), object);
  ASSERT_TRUE(filled) << which << " does not fill";
  EXPECT_EQ(filled->find("{in:"), std::string::npos) << *filled;
  EXPECT_EQ(filled->find("{out:"), std::string::npos) << *filled;
  EXPECT_EQ(filled->find("{cx:"), std::string::npos) << *filled;
}

// Every template fills from the worked example's inputs (typed as a form
// types them) and the answer's outputs, leaving no placeholder behind; with
// the optional inputs cleared the short template, the fallback, still fills.
TEST(DesktopDocsExplain, TemplatesFillFromTheWorkedExample) {
  const qv::Model& m = sp::registered_model();
  const qv::Json& caps = member(description(), "caps");
  for (const auto& [key, e] : member(description(), "explain").members()) {
    SCOPED_TRACE(key);
    const qv::Procedure* p = m.find_procedure(key);
    ASSERT_NE(p, nullptr);
    for (bool required_only : {false, true}) {
      ExampleRun run = example_run(m, *p, member(caps, key), required_only);
      qv::Answer a = qv::solve(m, key, run.given);
      ASSERT_EQ(a.outcome, qv::Outcome::Solved) << a.message << (required_only ? " (required inputs only)" : "");
      qv::Json object = explanation_object(run, a);
      expect_fills(e, "short", object);
      if (!required_only) expect_fills(e, "standard", object);
    }
  }
}

// The worked example with one input set to a value text (in the form's
// unit for its kind), given even when the example leaves it out.
ExampleRun example_with(const qv::Model& m, const qv::Procedure& p, const qv::Json& cap, const qv::InputSpec& spec,
                        const std::string& value) {
  ExampleRun run = example_run(m, p, cap);
  std::erase_if(run.given, [&](const qv::GivenInput& g) { return g.name == spec.symbol; });
  const std::string u = form_unit(m, spec);
  run.given.push_back({spec.symbol, qv::InputValue::text(u.empty() ? value : value + " " + u)});
  run.explain_inputs.set(spec.symbol,
                         qv::Json::object({{"value", typed_value(value, spec.type)}, {"unit", qv::Json::string(u)}}));
  return run;
}

// What is wrong with a filled explanation, or nothing: a factor of exactly
// 0 or 1 stated as a number ("at 1 of the speed of light", "1 times the
// fundamental's"; an index such as "bin 1 of 4" is no factor), a value
// whose minus signs are of two kinds ("-2.69098 − j9.00854"), a sideband 0
// or a harmonic 1 stated beside the carrier or the fundamental it is, and
// a tone compared with itself as its own alias.
std::optional<std::string> explanation_fault(const std::string& templ, const std::string& filled,
                                             const qv::Json& object) {
  const std::set<std::string> index_words = {"Bin", "bin", "Harmonic", "harmonic", "sideband", "level"};
  for (const std::string tail : {" of ", " times "}) {
    for (size_t at = filled.find(tail); at != std::string::npos; at = filled.find(tail, at + 1)) {
      if (at == 0 || (filled[at - 1] != '0' && filled[at - 1] != '1')) continue;
      size_t start = at - 1;  // the number "0" or "1" alone, maybe with a minus sign
      if (start >= 1 && filled[start - 1] == '-') {
        --start;
      } else if (start >= 3 && filled.compare(start - 3, 3, "\u2212") == 0) {
        start -= 3;
      }
      if (start > 0 && filled[start - 1] != ' ') continue;  // part of a longer number or a name ("N0")
      const size_t word_end = start == 0 ? 0 : start - 1;
      const size_t space = filled.rfind(' ', word_end == 0 ? 0 : word_end - 1);
      const size_t word_start = space == std::string::npos ? 0 : space + 1;
      if (index_words.count(filled.substr(word_start, word_end - word_start)) != 0) continue;
      return "a factor stated as a number: \"" + filled.substr(word_start, at + tail.size() + 12 - word_start) + "\"";
    }
  }
  // Each value alone, as its placeholder writes it.
  static const std::regex kValue(R"(\{(?:in|out|val|cx):[^{}]*\})");
  for (auto it = std::sregex_iterator(templ.begin(), templ.end(), kValue); it != std::sregex_iterator(); ++it) {
    const std::optional<std::string> value = qv::fill_explanation(it->str(), object);
    if (value && value->find('-') != std::string::npos && value->find("\u2212") != std::string::npos)
      return "a value with two kinds of minus sign: " + it->str() + " is \"" + *value + "\"";
  }
  for (const char* said_twice : {"that of sideband 0 is", "harmonic 1 the amplitude"})
    if (filled.find(said_twice) != std::string::npos)
      return std::string("an index that names another clause's subject: \"") + said_twice + "\"";
  static const std::regex kOwnAlias(
      R"((?:a tone at ([^ ,]+ [^ ,]+) gives exactly the same samples as a tone at \1[ ,.])|)"
      R"((?:apparent frequency is ([^ ,]+ [^ ,]+), resulting from folding the input frequency of \2[ ,.]))");
  if (std::smatch m; std::regex_search(filled, m, kOwnAlias)) return "a tone as its own alias: \"" + m.str() + "\"";
  return std::nullopt;
}

// Neither template shows any of these faults at the worked examples, with
// only their required inputs, or with any one number input set to 0, 1, 2
// or 3 (the values where a factor is one, an index names the carrier or
// the fundamental, a tone lies below half the sampling rate, a DFT bin is
// complex with both parts negative).
TEST(DesktopDocsExplain, NoFaultAtTheWorkedExamplesOrTheirSmallValues) {
  const qv::Model& m = sp::registered_model();
  const qv::Json& caps = member(description(), "caps");
  size_t filled_count = 0;
  for (const auto& [key, e] : member(description(), "explain").members()) {
    SCOPED_TRACE(key);
    const qv::Procedure* p = m.find_procedure(key);
    ASSERT_NE(p, nullptr);
    std::vector<std::pair<std::string, ExampleRun>> runs = {
        {"the worked example", example_run(m, *p, member(caps, key))},
        {"required inputs only", example_run(m, *p, member(caps, key), true)}};
    for (const qv::InputSpec& spec : p->inputs) {
      if (spec.type != "number" && spec.type != "integer") continue;
      for (const char* v : {"0", "1", "2", "3"})
        runs.emplace_back(spec.symbol + " = " + v, example_with(m, *p, member(caps, key), spec, v));
    }
    for (const auto& [what, run] : runs) {
      const qv::Answer a = qv::solve(m, key, run.given);
      if (a.outcome != qv::Outcome::Solved) continue;
      const qv::Json object = explanation_object(run, a);
      for (const char* which : {"standard", "short"}) {
        const std::string templ = text_of(&member(e, which));
        const std::optional<std::string> filled = qv::fill_explanation(templ, object);
        if (!filled) continue;
        ++filled_count;
        const std::optional<std::string> fault = explanation_fault(templ, *filled, object);
        EXPECT_FALSE(fault) << what << ", " << which << ": " << fault.value_or("") << "\n" << *filled;
      }
    }
  }
  EXPECT_GT(filled_count, 700u);  // most of the runs solve
}

// ---- Formulas ----------------------------------------------------------------

// Every formula tree of the description, with where it comes from.
std::vector<std::pair<std::string, const qv::Json*>> all_trees() {
  std::vector<std::pair<std::string, const qv::Json*>> out;
  for (const auto& [key, cap] : member(description(), "caps").members()) {
    out.emplace_back(key, &member(cap, "math"));
    const qv::Json& cm = member(cap, "cond_math");
    if (!cm.is_array()) continue;
    for (size_t k = 0; k < cm.items().size(); ++k)
      if (!cm.items()[k].is_null()) out.emplace_back(key + " condition " + std::to_string(k + 1), &cm.items()[k]);
  }
  return out;
}

TEST(DesktopDocsFormulas, EveryEquationHasATreeThatPassesTheCheck) {
  size_t equations = 0, with_conditions = 0;
  for (const auto& [key, cap] : member(description(), "caps").members()) {
    EXPECT_FALSE(member(cap, "math").is_null()) << key << " has its equation as text only";
    ++equations;
    if (cap.find("cond_math") != nullptr) ++with_conditions;
  }
  EXPECT_EQ(equations, 74u);
  EXPECT_GE(with_conditions, equations / 2) << "most capabilities typeset their conditions";
  for (const auto& [where, tree] : all_trees()) {
    std::optional<std::string> err = desktop::check_formula_tree(*tree);
    EXPECT_FALSE(err) << where << ": " << *err;
  }
}

class DesktopDocsTypeset : public desktop_test::MathGuiTest {
 protected:
  // Does the family's font for the text at this size hold every character?
  bool drawn(std::string_view family, float size, std::string_view text, std::string& missing) const {
    desktop::FontPick pick = fonts()->pick(family, size, text);
    if (pick.font == nullptr) {
      missing = "no font";
      return false;
    }
    for (size_t i = 0; i < text.size();) {
      size_t start = i;
      unsigned char c = static_cast<unsigned char>(text[i]);
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (size_t k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
      i += len;
      if (cp > 0xFFFF || pick.font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) == nullptr) {
        missing = std::string(text.substr(start, len));
        return false;
      }
    }
    return true;
  }

  // Every text a tree draws, checked in the family its node uses.
  void check_glyphs(const std::string& where, const qv::Json& node) const {
    if (!desktop::is_formula_node(node)) return;
    const std::string& head = desktop::formula_head(node);
    const auto& items = node.items();
    auto text = [&](size_t k) { return k < items.size() && items[k].is_string() ? items[k].as_string() : ""; };
    std::string family = head == "i" ? "math-it" : head == "k" ? "math-bf" : head == "t" ? "prose" : "math";
    std::string missing;
    if (head == "n" || head == "o" || head == "p" || head == "r" || head == "i" || head == "k" || head == "t") {
      EXPECT_TRUE(drawn(family, desktop::kEquationSize, text(1), missing)) << where << ": " << missing;
      return;
    }
    if (head == "L") {
      EXPECT_TRUE(drawn("math", 30.0f, text(1), missing)) << where << ": " << missing;
    }
    // Delimiters that do not stretch are glyphs.
    if (head == "d" || head == "m") {
      size_t first = head == "d" ? 1 : 2;
      for (size_t k = first; k < first + 2; ++k)
        EXPECT_TRUE(drawn("math", desktop::kEquationSize, text(k), missing)) << where << ": " << missing;
    }
    for (size_t k = 1; k < items.size(); ++k) {
      if (items[k].is_array() && !desktop::is_formula_node(items[k])) {
        for (const qv::Json& c : items[k].items()) {
          if (c.is_array() && !desktop::is_formula_node(c))
            for (const qv::Json& cell : c.items()) check_glyphs(where, cell);
          else
            check_glyphs(where, c);
        }
      } else {
        check_glyphs(where, items[k]);
      }
    }
  }
};

TEST_F(DesktopDocsTypeset, EveryCharacterHasAGlyphInTheFontThatDrawsIt) {
  for (const auto& [where, tree] : all_trees()) check_glyphs(where, *tree);
  std::string missing;
  for (const auto& [key, cap] : member(description(), "caps").members()) {
    for (const qv::Json& run : member(cap, "eq").items())
      EXPECT_TRUE(drawn("prose", 20.0f, text_of(&run.items()[0]), missing)) << key << " eq: " << missing;
    EXPECT_TRUE(drawn("prose", 14.5f, text_of(&member(cap, "purpose")), missing)) << key << ": " << missing;
    for (const qv::Json& c : member(cap, "conditions").items())
      EXPECT_TRUE(drawn("prose", 14.5f, text_of(&c), missing)) << key << " condition: " << missing;
  }
  for (const auto& [key, e] : member(description(), "explain").members())
    for (const char* which : {"short", "standard"})
      EXPECT_TRUE(drawn("prose", 14.5f, text_of(&member(e, which)), missing)) << key << " " << which << ": "
                                                                               << missing;
}

// In the full page column every equation keeps the size 21 (broken at its
// one-em spaces where needed, never shrunk), and every condition its 15.5.
TEST_F(DesktopDocsTypeset, EquationsAndConditionsFitThePageColumnUnshrunk) {
  constexpr float kColumn = 1100.0f;
  for (const auto& [key, cap] : member(description(), "caps").members()) {
    std::vector<desktop::EquationLine> lines =
        desktop::break_equation_lines(fonts(), member(cap, "math"), kColumn, white_);
    ASSERT_FALSE(lines.empty()) << key;
    for (const desktop::EquationLine& line : lines) {
      EXPECT_EQ(line.size, desktop::kEquationSize) << key;
      EXPECT_LE(line.layout.width, kColumn) << key;
    }
    const qv::Json& cm = member(cap, "cond_math");
    for (size_t k = 0; cm.is_array() && k < cm.items().size(); ++k) {
      if (cm.items()[k].is_null()) continue;
      desktop::FormulaLayout at_size = desktop::layout_formula(
          ctx(), cm.items()[k], desktop::FormulaStyle{desktop::kConditionSize, desktop::kConditionSize, false});
      EXPECT_LE(at_size.width, kColumn) << key << " condition " << k + 1;
    }
  }
}

// A narrow window breaks equations at their one-em spaces: every piece on its
// own still fits a column of 640 at full size.
TEST_F(DesktopDocsTypeset, EveryPieceFitsANarrowColumn) {
  constexpr float kNarrow = 640.0f;
  for (const auto& [key, cap] : member(description(), "caps").members()) {
    for (const qv::Json& piece : desktop::equation_pieces(member(cap, "math"))) {
      desktop::FormulaLayout l = desktop::typeset_formula(fonts(), piece, desktop::kEquationSize, white_);
      EXPECT_LE(l.width, kNarrow) << key << ": " << desktop::compact_json_text(piece);
    }
  }
}

}  // namespace
}  // namespace docs_test
