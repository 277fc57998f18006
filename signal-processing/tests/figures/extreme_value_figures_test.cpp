// The figures of every worked example with one input set to a value at the
// edge of the float range (subnormal, the smallest double, 1e-300, 1e300,
// near the largest double): building them ends, whatever the values, and
// gives well-formed figures. A loop of the figure building that stops
// making progress near those values would hang this test.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"

namespace extreme_value_figures_test {
namespace {

// The text with every number in it written as `value` (units and names
// such as m^2 or a1 kept).
std::string with_every_number(std::string_view text, std::string_view value) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool digit_next = i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
    const bool starts = std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && digit_next);
    const bool in_word = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_' ||
                                   text[i - 1] == '^' || text[i - 1] == '.');
    double x = 0;
    const auto r = starts && !in_word ? std::from_chars(text.data() + i, text.data() + text.size(), x)
                                      : std::from_chars_result{text.data() + i, std::errc::invalid_argument};
    if (r.ec != std::errc()) {
      out += c;
      ++i;
      continue;
    }
    out += value;
    i = static_cast<size_t>(r.ptr - text.data());
  }
  return out;
}

struct Extreme {
  const char* text;
  double value;
};

constexpr Extreme kExtremes[] = {
    {"1e-320", 1e-320}, {"5e-324", 5e-324}, {"1e-300", 1e-300}, {"1e300", 1e300}, {"1.7e308", 1.7e308}};

TEST(ExtremeValueFigures, EveryWorkedExampleWithAnInputAtTheFloatRangesEdgeEnds) {
  // Held, the clock cuts no figure short: every loop runs as far as its own
  // bounds let it.
  const qv::figures::FigureClockHold hold;
  const qv::Model& m = sp::registered_model();
  size_t calls = 0, with_figures = 0;
  for (const qv::Procedure& p : m.procedures) {
    const std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex) continue;
    for (size_t j = 0; j < ex->inputs.size(); ++j) {
      const qv::GivenInput& g = ex->inputs[j];
      if (g.value.is_integer()) continue;
      for (const Extreme& e : kExtremes) {
        std::vector<qv::GivenInput> inputs = ex->inputs;
        if (g.value.is_text())
          inputs[j].value = qv::InputValue::text(with_every_number(g.value.as_text(), e.text));
        else if (g.value.is_number())
          inputs[j].value = qv::InputValue::number(e.value);
        else
          continue;
        const std::vector<qv::figures::FigureRecord> figs =
            qv::figures::figures_for_answer(m, ex->key, inputs, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        ++calls;
        with_figures += !figs.empty();
        for (const qv::figures::FigureRecord& f : figs) {
          EXPECT_EQ(f.svg.rfind("<svg class=\"qvp\"", 0), 0u) << ex->key << " " << g.name << "=" << e.text;
          for (const char* bad : {"nan", "inf\"", "inf,", "inf "}) {
            const size_t at = f.svg.find(bad);
            EXPECT_EQ(at, std::string::npos) << ex->key << " " << g.name << "=" << e.text << " writes " << bad
                                             << " in " << f.slug << ": "
                                             << f.svg.substr(at < 120 ? 0 : at - 120, 240);
          }
        }
      }
    }
  }
  // Some 1,000 inputs; most still have an answer and figures.
  EXPECT_GT(calls, 500u);
  EXPECT_GT(with_figures, 100u);
}

// The reproducers of the hang: a subnormal value in a list or a number.
TEST(ExtremeValueFigures, SubnormalValuesGetTheirFigures) {
  const qv::figures::FigureClockHold hold;
  const qv::Model& m = sp::registered_model();
  auto text = [](std::string name, std::string value) {
    return qv::GivenInput{std::move(name), qv::InputValue::text(std::move(value))};
  };
  const std::pair<std::string, std::vector<qv::GivenInput>> kCases[] = {
      {"linear_convolution", {text("x", "1, 2, 3"), text("h", "1e-320")}},
      {"cross_correlation", {text("x", "1e-320"), text("y", "1, 2, 1")}},
      {"impulse_response", {text("b", "1e-320"), text("a", "1, -0.5"), {"n", qv::InputValue::integer(5)}}},
      {"circular_convolution", {text("x", "0, 0, 1e-320, 0"), text("h", "1, 2, 3, 4")}},
  };
  for (const auto& [key, inputs] : kCases) {
    const std::vector<qv::figures::FigureRecord> figs =
        qv::figures::figures_for_answer(m, key, inputs, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(figs.empty()) << key;
  }
}

}  // namespace
}  // namespace extreme_value_figures_test
