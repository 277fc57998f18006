#pragma once
// Bar chart and heat map bodies, and the bar figures drawn from the answer
// alone or from one solve per choice.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::figures {

// One series of bars: entry i belongs to category i; a missing entry draws
// no bar.
struct BarSeries {
  std::string label;
  std::vector<std::optional<double>> values;
};

// The complete body of a bar chart. Highlights matter only for one series.
void bar_chart(std::string& body, std::span<const std::string> categories, std::span<const BarSeries> series,
               std::span<const uint64_t> highlights, std::string_view x_label, std::string_view y_label,
               std::string_view note);

// The body of a heat map: one square cell per entry, rows labelled on the
// left, columns below.
void matrix_heat_map(std::string& body, std::span<const std::vector<double>> rows,
                     std::span<const std::string> row_labels, std::span<const std::string> column_labels,
                     std::string_view note);

// One bar per choice, the user's choice highlighted.
std::string choice_bars_body(std::span<const std::string> choices, std::span<const std::optional<double>> values,
                             std::optional<uint64_t> highlighted, std::string_view x_label,
                             std::string_view y_label, std::string_view note);
// "choice: value" per choice, "choice: no answer" for a choice without one.
std::vector<std::string> choice_value_labels(std::span<const std::string> choices,
                                             std::span<const std::optional<double>> values);

}  // namespace qv::figures
