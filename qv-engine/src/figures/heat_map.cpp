// The heat map body: one shaded square per matrix entry.
#include <algorithm>
#include <cmath>

#include "figures/chart.h"
#include "figures/labels.h"
#include "qv_engine/figures/bars.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/num/float_text.h"

namespace qv::figures {

// Appends the heat map to body as SVG text in one pass over the entries, then labels the rows and
// columns. The note is drawn first, so a matrix with no rows, or with an empty first row, still
// shows it. The first row alone sets the column count. Entry size, largest magnitude and label
// steps are worked out before drawing because every square depends on them.
void matrix_heat_map(std::string& body, std::span<const std::vector<double>> rows,
                     std::span<const std::string> row_labels, std::span<const std::string> column_labels,
                     std::string_view note) {
  draw_note(body, note);
  const size_t R = rows.size();
  const size_t C = R == 0 ? 0 : rows[0].size();
  if (R == 0 || C == 0) return;
  // Squares keep one size both ways: 2 rows by 4 columns give min(98.5, 127, 70) = 70, and x0 =
  // (394 - 280) / 2 + 110 = 167 centres them across.
  const double cell = std::min({394.0 / static_cast<double>(C), 254.0 / static_cast<double>(R), 70.0});
  const double x0 = (394 - cell * static_cast<double>(C)) / 2 + 110;
  double g = 0;
  for (const auto& row : rows) {
    for (double v : row) {
      // One infinity here would make every finite entry's ratio 0 and flatten the shading.
      if (std::isfinite(v)) g = std::max(g, std::fabs(v));
    }
  }
  const double value_font = std::min(std::max(0.32 * cell, 8.0), 14.0);
  const double label_font = std::min(std::max(0.6 * cell, 8.0), 12.0);
  const bool write_values = R * C <= 144;
  // R / 16 rounded up, so 40 rows label every third one.
  const size_t row_step = std::max<size_t>((R + 15) / 16, 1);
  const size_t col_step = std::max<size_t>((C + 15) / 16, 1);
  // Characters that fit between labelled columns at 7.5 units each, kept within 2 to 8.
  const size_t m = static_cast<size_t>(
      std::min(std::max(std::floor(cell * static_cast<double>(col_step) / 7.5), 2.0), 8.0));
  for (size_t r = 0; r < R; ++r) {
    const double y = 52 + static_cast<double>(r) * cell;
    // Rows shorter than the first are drawn as far as they go.
    for (size_t c = 0; c < rows[r].size() && c < C; ++c) {
      const double v = rows[r][c];
      const double x = x0 + static_cast<double>(c) * cell;
      // A non-finite entry has no shade or sign, so it gets a full-size rect of another class and
      // no text.
      if (!std::isfinite(v)) {
        body += "<rect class=\"qvp-f\" x=\"" + svg_f1(x) + "\" y=\"" + svg_f1(y) + "\" width=\"" +
                svg_f1(cell) + "\" height=\"" + svg_f1(cell) + "\"/>";
        continue;
      }
      // Runs from 0.12 for zero to 0.9 for the largest magnitude; -5 with g = 10 gives 0.51. The
      // test on g avoids 0 / 0 in an all-zero matrix.
      const double opacity = g > 0 ? 0.12 + 0.78 * std::fabs(v) / g : 0.12;
      // Opacity carries only magnitude, so the class tells the sign; zero counts as positive.
      body += v < 0 ? "<rect class=\"qvp-hn" : "<rect class=\"qvp-hp";
      body += "\" x=\"" + svg_f1(x) +
              "\" y=\"" + svg_f1(y) + "\" width=\"" + svg_f1(cell - 1) + "\" height=\"" + svg_f1(cell - 1) +
              "\" fill-opacity=\"" + svg_f2(opacity) + "\"/>";
      if (write_values) {
        body += "<text class=\"qvp-ht\" x=\"" + svg_f1(x + cell / 2) + "\" y=\"" +
                svg_f1(y + cell / 2 + 0.35 * value_font) + "\" text-anchor=\"middle\" font-size=\"" +
                svg_f0(value_font) + "\">" + xml_escape(format_sig(v, 3)) + "</text>";
      }
    }
  }
  for (size_t i = 0; i < row_labels.size(); i += row_step) {
    body += "<text class=\"qvp-lt\" x=\"" + svg_f1(x0 - 5) + "\" y=\"" +
            svg_f1(52 + (static_cast<double>(i) + 0.5) * cell + 4) + "\" text-anchor=\"end\" font-size=\"" +
            svg_f0(label_font) + "\">" + xml_escape(shorten_text(row_labels[i], 10)) + "</text>";
  }
  for (size_t j = 0; j < column_labels.size(); j += col_step) {
    body += "<text class=\"qvp-lt\" x=\"" + svg_f1(x0 + (static_cast<double>(j) + 0.5) * cell) + "\" y=\"" +
            svg_f1(52 + static_cast<double>(R) * cell + 15) + "\" text-anchor=\"middle\" font-size=\"" +
            svg_f0(label_font) + "\">" + xml_escape(tail_text(column_labels[j], m)) + "</text>";
  }
}

}  // namespace qv::figures
