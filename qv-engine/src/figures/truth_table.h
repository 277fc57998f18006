#pragma once
// Truth tables and Karnaugh maps: the two drawings of a value over every
// assignment of 0 and 1 to a few variables.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::figures {

// One value column of a truth table; cell r belongs to row r, and rows past
// the end of the list have no value.
struct TruthColumn {
  std::string label;
  std::vector<std::optional<double>> cells;
};

// Row r gives variable j the bit (r >> (n - 1 - j)) & 1: the first variable
// is the most significant bit.
// A table of 1 to 4 variables; any other count draws only the note.
std::string truth_table_body(std::span<const std::string> variables, std::span<const TruthColumn> columns,
                             std::optional<uint64_t> ring, std::string_view summary);
// A Gray-code map of 5 or 6 variables; any other count draws only the note.
std::string karnaugh_map_body(std::span<const std::string> variables,
                              std::span<const std::optional<double>> cells, std::optional<uint64_t> ring,
                              std::string_view summary);
// k characters "0"/"1": the bits of g from bit k - 1 down to bit 0.
std::string binary_digits(uint64_t g, unsigned k);

}  // namespace qv::figures
