#pragma once
// Reading boolean formula texts ("a and not (b -> c)") and assignments of
// truth values ("a = 1, b = false") without evaluating them, and rebuilding a
// formula with its variables replaced by constants. Offsets are bytes into
// the UTF-8 text.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::figures {

inline constexpr size_t kMaxFormulaBytes = 400;
inline constexpr size_t kMaxFormulaVariables = 6;

struct AssignmentEntry {
  std::string name;
  size_t value_start = 0;
  size_t value_end = 0;  // exclusive
};

struct VariableOccurrence {
  size_t start = 0;
  size_t end = 0;  // exclusive
  std::string name;
};

struct FormulaVariables {
  std::vector<std::string> variables;  // distinct, byte order, 1 to 6
  std::vector<VariableOccurrence> occurrences;  // reading order
};

// The pairs of an assignment text in the order written, or nothing.
std::optional<std::vector<AssignmentEntry>> assignment_variables(std::string_view text);
// The variables of a formula text, or nothing when it is not a formula.
std::optional<FormulaVariables> formula_variables(std::string_view text);
// The formula with each occurrence replaced by the true text when bit(name)
// is 1, else the false text.
std::string substitute_variables(std::string_view text,
                                 const std::vector<VariableOccurrence>& occurrences,
                                 const std::function<int(std::string_view)>& bit,
                                 std::string_view true_text, std::string_view false_text);

}  // namespace qv::figures
