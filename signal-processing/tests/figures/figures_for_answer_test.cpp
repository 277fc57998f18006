// The figures of the embedded model's worked examples: at most four figures,
// each a well-formed SVG document whose numbers are all finite; drawn with
// the figure clock held, so that every figure the budget allows is checked.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/builder.h"
#include "signal_processing/registration/registered_model.h"
#include "../../../qv-engine/tests/support/fast_figure_clock.h"
#include "support/example_call.h"

namespace figures_for_answer_test {
namespace {

using qv::figures::FigureRecord;

// Lowercases a copy so that svg_problem can find "nan" and "inf" however they are capitalised, as
// in "NaN" or "INF".
std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char holding a non-ASCII byte can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Every element closed in order, and no numeric attribute holding a NaN or
// an infinity. Gives the first problem, or the empty text.
std::string svg_problem(const std::string& svg) {
  // Attribute names are matched exactly and in lower case; a bad number under a name not listed
  // here passes.
  static const std::vector<std::string> numeric = {"x",  "y",     "x1",     "y1", "x2",        "y2", "cx",
                                                   "cy", "r",     "width",  "height", "d", "transform", "points"};
  // Names of the elements still open, innermost last.
  std::vector<std::string> open;
  size_t i = 0;
  // Each pass handles one tag and skips the text between tags. The first '>' ends the tag, so a
  // raw '>' inside an attribute value would cut it short.
  while ((i = svg.find('<', i)) != std::string::npos) {
    size_t end = svg.find('>', i);
    if (end == std::string::npos) return "unclosed tag at " + std::to_string(i);
    std::string_view tag(svg.data() + i + 1, end - i - 1);
    i = end + 1;
    if (tag.empty()) return "empty tag";
    // A closing tag must match the innermost open element exactly: "</g>" after "<g><path>" is
    // reported as unbalanced.
    if (tag.front() == '/') {
      std::string name(tag.substr(1));
      if (open.empty() || open.back() != name) return "unbalanced </" + name + ">";
      open.pop_back();
      continue;
    }
    const bool self_closing = tag.back() == '/';
    // With neither a space nor a slash, find_first_of gives npos and substr takes the whole tag,
    // so "<g>" yields "g". An XML comment or declaration would be taken for an element too, and
    // reported if never closed.
    size_t name_end = tag.find_first_of(" /");
    std::string name(tag.substr(0, name_end));
    // Attributes: name="value".
    size_t p = 0;
    // For the tag text rect x="1", p lands on the '=' at 6, the space before it at 4 gives the
    // name "x", and the quote at 9 ends the value "1"; the search resumes at 10.
    while ((p = tag.find("=\"", p)) != std::string_view::npos) {
      size_t a = tag.rfind(' ', p);
      std::string attr(tag.substr(a + 1, p - a - 1));
      size_t q = tag.find('"', p + 2);
      if (q == std::string_view::npos) return "unterminated attribute in <" + name + ">";
      std::string value = lower(tag.substr(p + 2, q - p - 2));
      // Substrings are searched because path data, transforms and point lists hold many numbers in
      // one value.
      for (const std::string& n : numeric)
        if (attr == n && (value.find("nan") != std::string::npos || value.find("inf") != std::string::npos))
          return "non-finite " + attr + "=\"" + value + "\" in <" + name + ">";
      p = q + 1;
    }
    if (!self_closing) open.push_back(name);
  }
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  return {};
}

// Checks whatever figures came back; an empty list passes, so callers must make sure themselves
// that something was tried.
void check_records(const std::vector<FigureRecord>& figs, const std::string& key) {
  EXPECT_LE(figs.size(), 4u) << key;
  std::string slug = key;
  for (char& c : slug)
    if (c == '_') c = '-';
  for (size_t i = 0; i < figs.size(); ++i) {
    const FigureRecord& f = figs[i];
    // Numbering starts at 1: key rect_pulse_spectrum expects rect-pulse-spectrum-live-1 first.
    EXPECT_EQ(f.slug, slug + "-live-" + std::to_string(i + 1));
    EXPECT_FALSE(f.title.empty()) << key;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(f.svg.rfind("<svg class=\"qvp\"", 0), 0u) << key;
    EXPECT_EQ(svg_problem(f.svg), "") << key << " figure " << i + 1;
    EXPECT_EQ(f.svg.find("CLIPID"), std::string::npos) << key;
  }
}

TEST(FiguresForAnswer, WorkedExamplesGiveWellFormedFigures) {
  // A named object, so that the hold lasts until the test ends.
  const qv::figures::FigureClockHold hold;
  const qv::Model& m = sp::registered_model();
  size_t tried = 0, with_figures = 0;
  for (const qv::Procedure& p : m.procedures) {
    std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex) continue;
    ++tried;
    std::vector<FigureRecord> figs = qv::figures::figures_for_answer(m, ex->key, ex->inputs, std::nullopt, 40,
                                                                     std::nullopt, std::nullopt);
    check_records(figs, ex->key);
    if (!figs.empty()) ++with_figures;
  }
  // Without this the test would pass when no procedure had a readable example.
  EXPECT_GT(tried, 0u);
}

TEST(FiguresForAnswer, CachedAnswerAndSmallestBudget) {
  const qv::figures::FigureClockHold hold;
  const qv::Model& m = sp::registered_model();
  size_t checked = 0;
  for (const qv::Procedure& p : m.procedures) {
    // Stops after six solved examples; unreadable or unsolved ones don't count towards the six.
    if (checked == 6) break;
    std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
    if (!ex) continue;
    qv::Answer a = qv::solve(m, ex->key, ex->inputs);
    if (a.outcome != qv::Outcome::Solved) continue;
    ++checked;
    // Hands the builder the answer just solved, with 5000 as the work it is said to have cost.
    qv::figures::CachedAnswer cached{a, 5000};
    check_records(qv::figures::figures_for_answer(m, ex->key, ex->inputs, std::nullopt, 1, 3.0, cached), ex->key);
    // The same call without a cached answer, and with the limit lowered from 1 to 0.
    check_records(qv::figures::figures_for_answer(m, ex->key, ex->inputs, std::nullopt, 0, std::nullopt,
                                                  std::nullopt),
                  ex->key);
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace figures_for_answer_test
