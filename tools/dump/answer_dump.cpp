// Writes what the engine answers for the registered model, one record per
// line, so that two builds can be compared byte for byte: every worked
// example solved (answer object, figures, an explanation filled from it),
// every documented question and its variants asked (answer object and the
// figures of a solved reading), capability searches, and the worked examples
// again with awkward texts put in each input (white space, case, signs,
// bytes that are not UTF-8).
//
// Build and run: tools/dump/run BUILD_DIR > out.txt
#include <time.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/ask/ask.h"
#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/engine/explain/explain.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

// The figures stop drawing after 250 ms of wall clock, which would make the
// dump depend on the machine's load: the clocks this program reads advance
// by one nanosecond per reading instead.
extern "C" int clock_gettime(clockid_t, struct timespec* tp) {
  // One counter serves every clock id, so each reading is later than the one before whichever
  // clock is asked for. Tick 1500000000, for instance, splits into 1 second and 500000000
  // nanoseconds, which keeps tv_nsec below one second.
  static long long ticks = 0;
  ++ticks;
  tp->tv_sec = static_cast<time_t>(ticks / 1000000000);
  tp->tv_nsec = static_cast<long>(ticks % 1000000000);
  return 0;
}

namespace {

using qv::Json;

// Builds the whole record first and writes it by length, so zero bytes inside the body do not cut
// it short. The 3 extra bytes reserved are the two tabs and the newline.
void line(std::string_view tag, std::string_view id, std::string_view body) {
  std::string out;
  out.reserve(tag.size() + id.size() + body.size() + 3);
  out.append(tag).append("\t").append(id).append("\t").append(body).append("\n");
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// The worked example call: solve('key', a='1 Hz', n=4, x=0.5).
struct Call {
  std::string key;
  // Kept in the order written; a name given twice stays as two entries.
  std::vector<qv::GivenInput> inputs;
};

// Peels the text from the front, one argument per turn of the loop, and gives nullopt as soon as
// the shape differs. For the call shown above, the key is cut out first and ", a='1 Hz', n=4,
// x=0.5" is left for the loop. A call with a key alone is valid and has no inputs.
std::optional<Call> read_call(std::string_view text) {
  const std::string_view head = "solve('";
  if (text.substr(0, head.size()) != head || text.empty() || text.back() != ')') return std::nullopt;
  text.remove_prefix(head.size());
  text.remove_suffix(1);
  const size_t end = text.find('\'');
  if (end == std::string_view::npos) return std::nullopt;
  Call c{std::string(text.substr(0, end)), {}};
  text.remove_prefix(end + 1);
  while (!text.empty()) {
    // Both branches below stop right after a value, so what is left must be empty or start with
    // this separator.
    if (text.substr(0, 2) != ", ") return std::nullopt;
    text.remove_prefix(2);
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(0, eq));
    text.remove_prefix(eq + 1);
    if (!text.empty() && text.front() == '\'') {
      // The search starts at 1 to pass over the opening quote. There are no escapes: the next
      // quote ends the text. For '1 Hz' the closing quote is at 5, so 4 characters are taken.
      const size_t close = text.find('\'', 1);
      if (close == std::string_view::npos) return std::nullopt;
      c.inputs.push_back({name, qv::InputValue::text(std::string(text.substr(1, close - 1)))});
      text.remove_prefix(close + 1);
      continue;
    }
    // Without a further comma, find gives npos and substr takes the rest. An unquoted value
    // therefore cannot contain a comma itself.
    const std::string_view literal = text.substr(0, text.find(','));
    qv::JsonParse p = qv::json_parse(literal);
    if (!p.ok) return std::nullopt;
    c.inputs.push_back({name, qv::json_to_input(p.value)});
    text.remove_prefix(literal.size());
  }
  return c;
}

void dump_figures(std::string_view id, const qv::Model& m, std::string_view key,
                  const std::vector<qv::GivenInput>& inputs, std::optional<std::string> target) {
  const std::vector<qv::figures::FigureRecord> figs =
      qv::figures::figures_for_answer(m, key, inputs, std::move(target), std::nullopt, std::nullopt, std::nullopt);
  // The count comes first, so an answer without figures still leaves a record, with 0.
  line("figures", id, std::to_string(figs.size()));
  for (const auto& f : figs) {
    line("figure", id, f.slug + " | " + f.title + " | " + f.caption);
    line("svg", id, f.svg);
  }
}

// Explanations naming every output, and every input, of the answer.
void dump_explanation(std::string_view id, const qv::Answer& a, const std::vector<qv::GivenInput>& inputs) {
  // Keyed by symbol, to match the placeholders built beside it: an output f adds "{out:f} =
  // {val:f}; " to the template.
  Json outputs = Json::object();
  std::string out_templ;
  for (const qv::ValueEntry& v : a.values) {
    outputs.set(v.symbol, Json::object({{"value", v.value}, {"unit", Json::string(v.unit)}}));
    out_templ += "{out:" + v.symbol + "} = {val:" + v.symbol + "}; ";
  }
  Json ins = Json::object();
  std::string in_templ;
  for (const qv::GivenInput& g : inputs) {
    ins.set(g.name, Json::object({{"value", qv::ask::input_to_json(g.value)}, {"unit", Json::string("")}}));
    in_templ += "{in:" + g.name + "}; ";
  }
  const Json object = Json::object({{"inputs", ins}, {"outputs", outputs}});
  // Outputs and inputs are filled separately, so a template that cannot be filled does not hide
  // the result of the other.
  for (const std::string& templ : {out_templ, in_templ}) {
    const std::optional<std::string> filled = qv::fill_explanation(templ, object);
    line("explain", id, filled ? *filled : std::string("(none)"));
  }
}

// Writes the answer object whatever the outcome. Figures follow only when they are wanted and the
// outcome is SOLVED with a request, whose inputs, key and optional target are turned back into the
// arguments of dump_figures.
void ask(std::string_view id, const qv::Model& m, std::string_view question, bool figures) {
  const Json o = qv::ask::ask_question(m, question);
  line("ask", id, qv::json_write(o));
  if (!figures) return;
  const Json* outcome = o.find("outcome");
  const Json* request = o.find("request");
  if (outcome == nullptr || !outcome->is_string() || outcome->as_string() != "SOLVED" || request == nullptr) return;
  std::vector<qv::GivenInput> inputs;
  for (const auto& [name, v] : request->find("inputs")->members()) inputs.push_back({name, qv::json_to_input(v)});
  std::optional<std::string> target;
  if (const Json* t = request->find("target"); t != nullptr && t->is_string()) target = t->as_string();
  dump_figures(id, m, request->find("key")->as_string(), inputs, target);
}

// The position of a text in this list becomes part of the record names written by main, so
// inserting or removing one renumbers those after it; add new texts at the end to keep old records
// comparable.
const std::vector<std::string>& awkward_texts() {
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: "\x80" "5" written as one literal would be read as \x805.
  static const std::vector<std::string> texts = {
      "",
      " ",
      "\xC2\xA0" "12 kHz" "\xE2\x80\x83",
      "\xE2\x88\x92" "3",
      "  7000 HZ  ",
      "7000 hz",
      "1e3",
      "1 000",
      "3/4",
      "TRUE",
      "\xC3\x8C",
      "\xCE\xA3\xCE\x91\xCE\xA3",
      "\xC4\xB0stanbul",
      "abc\x80",
      "\x80" "5",
      "5\xBF",
      "\xE2\x82",
      "\xF0\x9F\x98\x80",
      "1,2;3 4",
      "[1 2] [3 4]",
      "[[1, 2], [3, 4]]",
      "a-b, b-c",
      "\x85" "4" "\x85",
      "\xE2\x80\xA8" "4",
      "nan",
      "inf",
      "1e999",
      "0x10",
      "12\xE2\x80\x89" "345",
  };
  return texts;
}

}  // namespace

int main() {
  const qv::Model& m = sp::registered_model();

  for (const qv::Procedure& p : m.procedures) {
    std::optional<Call> call = read_call(p.structured_example);
    // An example that cannot be read leaves this one record, and the procedure's questions and
    // templates are then not asked either.
    if (!call) {
      line("example", p.key, "(unreadable)");
      continue;
    }
    // Solves with the key written in the example, while the records are labelled with the
    // procedure's own key.
    const qv::Answer a = qv::solve(m, call->key, call->inputs);
    line("solve", p.key, qv::json_write(qv::ask::answer_json(a)));
    dump_explanation(p.key, a, call->inputs);
    dump_figures(p.key, m, call->key, call->inputs, std::nullopt);
    for (const std::string& q : p.questions) ask(p.key + "/q", m, q, false);
    for (const std::string& q : p.templates) ask(p.key + "/t", m, q, false);
  }

  for (size_t i = 0; i < m.forms.size(); ++i) {
    const Json& form = m.forms[i];
    const std::string id = "form" + std::to_string(i);
    // Only these questions are asked with figures; the checks of the same form write just the
    // answer object, under the id with "/c" added.
    if (const Json* q = form.find("q"); q != nullptr && q->is_string()) ask(id, m, q->as_string(), true);
    if (const Json* checks = form.find("checks"); checks != nullptr && checks->is_array())
      for (const Json& c : checks->items())
        if (const Json* q = c.find("q"); q != nullptr && q->is_string()) ask(id + "/c", m, q->as_string(), false);
  }

  const std::vector<std::string> queries = {"", "sampling", "Nyquist", "DECIBEL", "fft", "filter design",
                                            "\xCE\xA3igma", "radar range", "abc\x80", "  window  ", "q"};
  for (const std::string& q : queries) line("search", q, qv::ask::search_capability_index(m, q, 20));
  // Each text is asked twice, as the whole question and inside an otherwise ordinary sentence.
  for (const std::string& q : awkward_texts()) {
    ask("awkward", m, q, false);
    ask("awkward", m, "What is the alias frequency of " + q + " sampled at 10 kHz?", false);
  }

  for (const qv::Procedure& p : m.procedures) {
    std::optional<Call> call = read_call(p.structured_example);
    // Passed over silently, as the first loop has already recorded it as unreadable.
    if (!call) continue;
    for (size_t k = 0; k < call->inputs.size(); ++k) {
      for (size_t t = 0; t < awkward_texts().size(); ++t) {
        // Built afresh for every text, so exactly one input differs from the worked example and a
        // changed answer can be traced to it. With 29 texts, an example with 3 inputs gives 87
        // records.
        std::vector<qv::GivenInput> inputs;
        for (const qv::GivenInput& g : call->inputs) inputs.push_back({g.name, qv::InputValue{g.value.v}});
        inputs[k].value = qv::InputValue::text(awkward_texts()[t]);
        const qv::Answer a = qv::solve(m, call->key, inputs);
        // The text is named by its index, not its content: the empty text put in input a of
        // procedure p is recorded as p/a/0.
        line("awkward", p.key + "/" + call->inputs[k].name + "/" + std::to_string(t),
             qv::json_write(qv::ask::answer_json(a)));
      }
    }
  }
  return 0;
}
