// The figures of every documented input (the worked examples and the
// documented questions) name a list entry as the runtime indexes it, from 0:
// every "your x[i] = v", "gives y[i] = v" and marker "y[i] = v at x[j] = w"
// they state holds entry i (row i, column j for a matrix) of that input or
// of the answer, written with 4 significant digits.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "../../../qv-engine/tests/support/figure_text.h"
#include "qv_engine/ask/ask.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/num/float_text.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace figure_entry_labels_test {
namespace {

using qv::Json;
using Rows = std::vector<std::vector<double>>;

struct DocumentedCall {
  std::string id;
  std::string key;
  std::vector<qv::GivenInput> inputs;
  std::optional<std::string> target;
};

// The worked example of every capability, then every documented question
// that is answered, with the inputs and target its reading gives.
std::vector<DocumentedCall> documented_calls(const qv::Model& m) {
  std::vector<DocumentedCall> out;
  for (const qv::Procedure& p : m.procedures) {
    if (std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example))
      out.push_back({p.key, ex->key, ex->inputs, std::nullopt});
  }
  for (const Json& form : m.forms) {
    const Json* q = form.find("q");
    if (q == nullptr || !q->is_string()) continue;
    const Json o = qv::ask::ask_question(m, q->as_string());
    const Json* outcome = o.find("outcome");
    const Json* request = o.find("request");
    if (outcome == nullptr || !outcome->is_string() || outcome->as_string() != "SOLVED" || request == nullptr)
      continue;
    DocumentedCall c{q->as_string(), request->find("key")->as_string(), {}, std::nullopt};
    for (const auto& [name, v] : request->find("inputs")->members()) c.inputs.push_back({name, qv::json_to_input(v)});
    if (const Json* t = request->find("target"); t != nullptr && t->is_string()) c.target = t->as_string();
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<double> json_double(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const std::string_view t = v.number_text();
  double x = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return x;
}

// A list of numbers as one row; a list of such lists as rows.
std::optional<Rows> json_rows(const Json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<double> flat;
  Rows rows;
  for (const Json& item : v.items()) {
    if (std::optional<double> x = json_double(item)) {
      flat.push_back(*x);
    } else if (std::optional<Rows> inner = json_rows(item); inner && inner->size() == 1) {
      rows.push_back(inner->front());
    } else {
      return std::nullopt;
    }
  }
  if (!flat.empty() && !rows.empty()) return std::nullopt;
  if (rows.empty()) rows.push_back(std::move(flat));
  return rows;
}

// The vector and matrix inputs as the procedure receives them.
std::map<std::string, Rows> input_lists(const qv::Model& m, const DocumentedCall& c) {
  std::map<std::string, Rows> out;
  for (const qv::Procedure& p : m.procedures) {
    if (p.key != c.key) continue;
    for (const qv::InputSpec& spec : p.inputs) {
      for (const qv::GivenInput& g : c.inputs) {
        if (g.name != spec.symbol) continue;
        const qv::CoerceOutcome read = qv::coerce_input(spec, g.value);
        if (!read.ok()) continue;
        if (const auto* v = std::get_if<std::vector<double>>(&read.value.v)) out[spec.symbol] = Rows{*v};
        if (const auto* rows = std::get_if<qv::ArgValue::Matrix>(&read.value.v)) out[spec.symbol] = *rows;
      }
    }
  }
  return out;
}

std::map<std::string, Rows> output_lists(const qv::Answer& a) {
  std::map<std::string, Rows> out;
  for (const qv::ValueEntry& v : a.values)
    if (std::optional<Rows> rows = json_rows(v.value); rows && !out.count(v.symbol)) out[v.symbol] = *rows;
  return out;
}

// Entry i of a vector (one row), or row i, column j of a matrix.
std::optional<double> entry_of(const Rows& rows, size_t i, std::optional<size_t> j) {
  if (!j) return rows.size() == 1 && i < rows[0].size() ? std::optional<double>(rows[0][i]) : std::nullopt;
  return i < rows.size() && *j < rows[i].size() ? std::optional<double>(rows[i][*j]) : std::nullopt;
}

struct Checked {
  size_t statements = 0;
  size_t inputs = 0;  // statements about an entry of the user's input
};

// Every "NAME[i] = v" (or "NAME[i,j] = v") of one text, checked; "your"
// before it means the user's input, otherwise the answer's list of that
// name (the input's when the answer has none).
void check_text(const std::string& text, const std::map<std::string, Rows>& ins,
                const std::map<std::string, Rows>& outs, const std::string& where, Checked& seen) {
  static const std::regex statement(R"((your )?\b([A-Za-z_][A-Za-z0-9_]*)\[(\d+)(?:,(\d+))?\] = ([^\s,;)]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), statement); it != std::sregex_iterator(); ++it) {
    const std::smatch& s = *it;
    const bool yours = s[1].matched;
    const std::string name = s[2];
    const size_t i = std::stoul(s[3]);
    const std::optional<size_t> j = s[4].matched ? std::optional<size_t>(std::stoul(s[4])) : std::nullopt;
    std::string shown = s[5];
    if (shown.size() > 1 && shown.back() == '.') shown.pop_back();  // the sentence's full stop
    ++seen.statements;
    const std::map<std::string, Rows>* lists = &outs;
    if (yours || !outs.count(name)) lists = &ins;
    seen.inputs += lists == &ins;
    const auto list = lists->find(name);
    if (list == lists->end()) {
      ADD_FAILURE() << where << ": '" << s.str() << "' names no list " << (yours ? "input" : "output or input")
                    << " of that name\n  in: " << text;
      continue;
    }
    const std::optional<double> v = entry_of(list->second, i, j);
    if (!v) {
      ADD_FAILURE() << where << ": '" << s.str() << "' names an entry " << name << " does not have\n  in: " << text;
      continue;
    }
    EXPECT_EQ(shown, qv::format_sig(*v, 4)) << where << ": '" << s.str() << "' is not entry " << i
                                            << (j ? "," + std::to_string(*j) : std::string()) << " of " << name
                                            << "\n  in: " << text;
  }
}

TEST(FigureEntryLabels, EveryStatedEntryOfTheDocumentedInputsIsThatEntry) {
  // The figure clock held: a busy machine cuts no figure short.
  const qv::figures::FigureClockHold hold;
  const qv::Model& m = sp::registered_model();
  Checked seen;
  size_t calls = 0;
  for (const DocumentedCall& c : documented_calls(m)) {
    const qv::Answer a = qv::solve(m, c.key, c.inputs, c.target);
    if (a.outcome != qv::Outcome::Solved) continue;
    ++calls;
    const std::map<std::string, Rows> ins = input_lists(m, c);
    const std::map<std::string, Rows> outs = output_lists(a);
    for (const qv::figures::FigureRecord& f :
         qv::figures::figures_for_answer(m, c.key, c.inputs, c.target, std::nullopt, std::nullopt, std::nullopt)) {
      const std::string where = c.id + " / " + f.slug;
      check_text(f.title, ins, outs, where + " title", seen);
      check_text(f.caption, ins, outs, where + " caption", seen);
      for (const figure_text::DrawnText& t : figure_text::drawn_texts(f.svg))
        check_text(t.text, ins, outs, where + " " + t.cls, seen);
    }
  }
  // The 74 worked examples and the 128 answered questions; their figures
  // state some 300 entries of filter coefficients, samples, spectra and
  // levels, two thirds of them entries of the user's own input.
  EXPECT_GE(calls, 200u);
  EXPECT_GT(seen.statements, 250u);
  EXPECT_GT(seen.inputs, 150u);
}

}  // namespace
}  // namespace figure_entry_labels_test
