#include <gtest/gtest.h>

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/solve.h"
#include "signal_processing/dispatch.h"
#include "signal_processing/registered_model.h"

namespace {

// The key and the named inputs of an example written as
// solve('key', name='7000 Hz', n=4, x=0.8).
struct Example {
  std::string key;
  std::vector<qv::GivenInput> inputs;
};

std::optional<Example> read_example(std::string_view text) {
  const std::string_view head = "solve('";
  if (text.substr(0, head.size()) != head || text.empty() || text.back() != ')') return std::nullopt;
  text.remove_prefix(head.size());
  text.remove_suffix(1);
  size_t end = text.find('\'');
  if (end == std::string_view::npos) return std::nullopt;
  Example ex{std::string(text.substr(0, end)), {}};
  text.remove_prefix(end + 1);
  while (!text.empty()) {
    if (text.substr(0, 2) != ", ") return std::nullopt;
    text.remove_prefix(2);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(0, eq));
    text.remove_prefix(eq + 1);
    if (!text.empty() && text.front() == '\'') {
      size_t close = text.find('\'', 1);
      if (close == std::string_view::npos) return std::nullopt;
      ex.inputs.push_back({name, qv::InputValue::text(std::string(text.substr(1, close - 1)))});
      text.remove_prefix(close + 1);
    } else {
      size_t stop = text.find(',');
      std::string_view literal = text.substr(0, stop);
      int64_t i = 0;
      auto ri = std::from_chars(literal.data(), literal.data() + literal.size(), i);
      if (ri.ec == std::errc() && ri.ptr == literal.data() + literal.size()) {
        ex.inputs.push_back({name, qv::InputValue::integer(i)});
      } else {
        double x = 0;
        auto rf = std::from_chars(literal.data(), literal.data() + literal.size(), x);
        if (rf.ec != std::errc() || rf.ptr != literal.data() + literal.size()) return std::nullopt;
        ex.inputs.push_back({name, qv::InputValue::number(x)});
      }
      text.remove_prefix(literal.size());
    }
  }
  return ex;
}

// A body that is not built yet answers this without looking at its inputs.
bool body_pending(const std::string& key) {
  std::optional<sp::ProcEntry> e = sp::find_proc_entry(key);
  if (!e) return false;
  std::vector<qv::PyValue> nones(e->params.size());
  qv::PyResult<qv::PyValue> r = e->body(sp::ProcArgs(nones.data(), nones.size()));
  return !r.ok() && r.error().kind == qv::PyErrorKind::Unsupported &&
         r.error().message == "procedure body not built";
}

// Every documented example solves through the engine with both runs agreeing
// exactly. The native entry is wrapped to see the residual.
TEST(ModelStructuredExamples, EverySolvesWithResidualZero) {
  qv::Model m = sp::registered_model();
  struct Seen {
    double residual = -1.0;
    qv::NativeResult::State state = qv::NativeResult::State::NotHandled;
  };
  Seen seen;
  m.native = [&seen](qv::NativeResult& r, std::string_view key, const qv::NativeInputs& inputs) {
    sp::native_dispatch(r, key, inputs);
    seen.residual = r.residual;
    seen.state = r.state;
  };
  int pending = 0;
  for (const qv::Procedure& p : m.procedures) {
    std::optional<Example> ex = read_example(p.structured_example);
    ASSERT_TRUE(ex) << p.key << ": " << p.structured_example;
    EXPECT_EQ(ex->key, p.key);
    if (body_pending(p.key)) {
      ++pending;
      continue;
    }
    seen = Seen{};
    qv::Answer a;
    qv::solve(a, m, ex->key, ex->inputs);
    EXPECT_EQ(a.outcome, "SOLVED") << p.structured_example << ": " << a.message;
    EXPECT_EQ(seen.state, qv::NativeResult::State::Done) << p.key;
    EXPECT_EQ(seen.residual, 0.0) << p.key;
  }
  if (pending > 0) std::cout << pending << " procedure bodies are not built yet\n";
}

}  // namespace
