// Reading boolean formulas and truth-value assignments.
#include "figures/boolean_formula.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::figures {
namespace boolean_formula_test {
namespace {

// When ok is false the other fields go unread. Variables are listed once each in byte order,
// capitals first, while occurrences counts each mention: "a and B or a" gives {"B", "a"} and 3.
struct FormulaCase {
  std::string text;
  bool ok;
  std::vector<std::string> variables;
  size_t occurrences;
};

// The rows pin down what counts as a formula. A lone "a" is refused but "not a" passes, so an
// operator is needed, and so is a variable, since "true and false" is refused. Operator words
// match in either case, names keep theirs, so "A and a" has two variables. Constants are not
// counted as variables. The limit of six applies to distinct names: twelve mentions of six pass, a
// seventh name does not. Parentheses need not balance.
TEST(BooleanFormula, FormulaVariables) {
  const std::vector<FormulaCase> cases = {
      {"a", false, {}, 0},
      {"not a", true, {"a"}, 1},
      {"a and B or a", true, {"B", "a"}, 3},
      {"A and a", true, {"A", "a"}, 2},
      {"A AND b", true, {"A", "b"}, 2},
      {"x1 -> y_2", true, {"x1", "y_2"}, 2},
      {"a => b", true, {"a", "b"}, 2},
      {"a <-> b", true, {"a", "b"}, 2},
      {"a <=> b", true, {"a", "b"}, 2},
      {"a \u2295 b", true, {"a", "b"}, 2},
      {"(a \u2227 b) \u2228 \u00acc", true, {"a", "b", "c"}, 3},
      {"a && b", true, {"a", "b"}, 2},
      {"((a or b", true, {"a", "b"}, 2},
      {"a + b", false, {}, 0},
      {"a != b", false, {}, 0},
      {"a <- b", false, {}, 0},
      {"a > b", false, {}, 0},
      {"2 and a", false, {}, 0},
      {"a - b", false, {}, 0},
      {"a and 1", true, {"a"}, 1},
      {"a or true", true, {"a"}, 1},
      {"a and 1.5", false, {}, 0},
      {"a and 10", false, {}, 0},
      {"a and b and c and d and e and f and g", false, {}, 0},
      {"a and b and c and d and e and f or a or b or c or d or e or f", true,
       {"a", "b", "c", "d", "e", "f"}, 12},
      {"true and false", false, {}, 0},
      {"a and \xc3\xa9", false, {}, 0},
      {"a and \xff", false, {}, 0},
      {"", false, {}, 0},
  };
  for (const auto& c : cases) {
    const auto got = formula_variables(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->variables, c.variables) << c.text;
    EXPECT_EQ(got->occurrences.size(), c.occurrences) << c.text;
  }
}

// The limit is 400 bytes, with trailing blanks counted: 7 bytes of formula plus 393 spaces pass,
// and one more space is refused. Assignments keep the same limit, 3 + 397.
TEST(BooleanFormula, LengthLimit) {
  std::string text = "a and b";
  std::string at_limit = text + std::string(400 - text.size(), ' ');
  EXPECT_TRUE(formula_variables(at_limit).has_value());
  EXPECT_FALSE(formula_variables(at_limit + " ").has_value());
  std::string assign = "a=1" + std::string(397, ' ');
  EXPECT_TRUE(assignment_variables(assign).has_value());
  EXPECT_FALSE(assignment_variables(assign + " ").has_value());
}

// Offsets are half-open byte positions, so "ab" spans 0 to 2. The "!" at 5 stays outside the
// occurrence of "c", which starts at 6.
TEST(BooleanFormula, OccurrenceOffsets) {
  const auto got = formula_variables("ab & !c");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->occurrences.size(), 2u);
  EXPECT_EQ(got->occurrences[0].start, 0u);
  EXPECT_EQ(got->occurrences[0].end, 2u);
  EXPECT_EQ(got->occurrences[1].start, 6u);
  EXPECT_EQ(got->occurrences[1].name, "c");
}

struct AssignCase {
  std::string text;
  bool ok;
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// Names come back in the order written, not sorted: x_1 precedes f2. Stray separators at either
// end are skipped, but a name given twice or a seventh name refuses the whole text.
TEST(BooleanFormula, AssignmentVariables) {
  const std::vector<AssignCase> cases = {
      {"a=1, b=false", true, {"a", "b"}, {"1", "false"}},
      {"a : TRUE; b=0;", true, {"a", "b"}, {"TRUE", "0"}},
      {", a=1 ,", true, {"a"}, {"1"}},
      {"A=1, a=0", true, {"A", "a"}, {"1", "0"}},
      {"x_1 = t f2=F", true, {"x_1", "f2"}, {"t", "F"}},
      {"", false, {}, {}},
      {" ,; ", false, {}, {}},
      {"a", false, {}, {}},
      {"a=", false, {}, {}},
      {"a=yes", false, {}, {}},
      {"a=1 a=0", false, {}, {}},
      {"a=1+b=0", false, {}, {}},
      {"1a=0", false, {}, {}},
      {"a=1 b=1 c=1 d=1 e=1 f=1", true, {"a", "b", "c", "d", "e", "f"},
       {"1", "1", "1", "1", "1", "1"}},
      {"a=1 b=1 c=1 d=1 e=1 f=1 g=1", false, {}, {}},
  };
  for (const auto& c : cases) {
    const auto got = assignment_variables(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    if (!got) continue;
    ASSERT_EQ(got->size(), c.names.size()) << c.text;
    for (size_t i = 0; i < got->size(); ++i) {
      EXPECT_EQ((*got)[i].name, c.names[i]) << c.text;
      // The value is checked as a slice of the input, so its spelling survives: in "a=1, b=false"
      // the second value runs from 7 to 12.
      EXPECT_EQ(c.text.substr((*got)[i].value_start, (*got)[i].value_end - (*got)[i].value_start),
                c.values[i])
          << c.text;
    }
  }
}

TEST(BooleanFormula, Substitute) {
  const auto f = formula_variables("a&!b");
  ASSERT_TRUE(f);
  auto bit = [](std::string_view name) { return name == "a" ? 1 : 0; };
  // Offsets refer to the original text, so a longer replacement for "a" must not shift where "b"
  // is replaced.
  EXPECT_EQ(substitute_variables("a&!b", f->occurrences, bit, "1", "0"), "1&!0");
  EXPECT_EQ(substitute_variables("a&!b", f->occurrences, bit, "true", "false"), "true&!false");
  auto unknown = [](std::string_view) { return 7; };
  // A value of 7 is written with the false text.
  EXPECT_EQ(substitute_variables("a&!b", f->occurrences, unknown, "1", "0"), "0&!0");
  // Occurrences that do not fit the text are passed over.
  std::vector<VariableOccurrence> bad = {{5, 9, "z"}};
  EXPECT_EQ(substitute_variables("a&b", bad, bit, "1", "0"), "a&b");
}

}  // namespace
}  // namespace boolean_formula_test
}  // namespace qv::figures
