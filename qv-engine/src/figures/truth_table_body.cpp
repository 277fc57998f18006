// The bodies of truth tables (up to four variables) and Karnaugh maps (five
// or six), drawn from fixed templates.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "figures/chart.h"
#include "figures/truth_table.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/text.h"

namespace qv::figures {
namespace {

// Writes the SVG for the values of a truth table, either as lines of a table or as a map in
// Gray-code order. Both bodies begin with the note and return it alone when the variable count is
// outside their range. They read values through cell_at, which gives nothing for a row past the
// end, and draw through value_cell and ring_rect, so filled and ringed cells look alike in both. A
// row number means the same in each: the first variable is its highest bit.
std::optional<double> cell_at(std::span<const std::optional<double>> cells, uint64_t r) {
  if (r >= cells.size()) return std::nullopt;
  return cells[static_cast<std::size_t>(r)];
}

// The rectangle and value text of a cell with a value.
void value_cell(std::string& body, double v, double x, double y, double w, double h, double tx, double ty,
                double fs) {
  body += "<rect class=\"";
  // The fill tells only zero from nonzero; 0.5 and 1 differ just in their text.
  body += v != 0 ? "qvp-b" : "qvp-b4";
  body += "\" x=\"" + svg_f1(x) + "\" y=\"" + svg_f1(y) + "\" width=\"" + svg_f1(w) + "\" height=\"" + svg_f1(h) +
          "\"/><text class=\"qvp-bt\" x=\"" + svg_f1(tx) + "\" y=\"" + svg_f1(ty) +
          "\" text-anchor=\"middle\" font-size=\"" + svg_f0(fs) + "\">" + xml_escape(format_sig(v, 4)) + "</text>";
}

void ring_rect(std::string& body, double x, double y, double w, double h) {
  body += "<rect class=\"qvp-k\" x=\"" + svg_f1(x) + "\" y=\"" + svg_f1(y) + "\" width=\"" + svg_f1(w) +
          "\" height=\"" + svg_f1(h) + "\"/>";
}

}  // namespace

// Testing before decrementing lets the unsigned index stop at 0 without wrapping. The i < 64 test
// avoids a shift as wide as the type; such places become 0. For g = 5, k = 4 gives 0101.
std::string binary_digits(uint64_t g, unsigned k) {
  std::string out;
  for (unsigned i = k; i-- > 0;) out += (i < 64 && ((g >> i) & 1U)) ? '1' : '0';
  return out;
}

std::string truth_table_body(std::span<const std::string> variables, std::span<const TruthColumn> columns,
                             std::optional<uint64_t> ring, std::string_view summary) {
  std::string body;
  draw_note(body, summary);
  const std::size_t n = variables.size();
  if (n < 1 || n > 4) return body;
  const std::size_t m = std::size_t{1} << n;
  const std::size_t c = n + columns.size();
  const double md = static_cast<double>(m), cd = static_cast<double>(c), nd = static_cast<double>(n);
  // The header and the rows share 300 units, with rows no taller than 24: 16 rows give 300 / 17,
  // about 17.6, while 8 rows stop at 24 and start at y0 = 76 to stay centred.
  const double h = std::min(300.0 / (md + 1), 24.0);
  const double y0 = (300 - h * (md + 1)) / 2 + 34;
  // Columns share 440 units up to 72 each: five columns are 72 wide and start at x0 = 80, eight
  // are 55 wide.
  const double w = std::min(440.0 / cd, 72.0);
  const double x0 = (520 - cd * w) / 2;
  const double fs = std::min(std::max(0.72 * h, 8.0), 14.0);
  // Labels are cut by an estimated 6.8 units per character: 10 characters at width 72, 8 at width
  // 55, and never under 3.
  const std::size_t cut = std::max<std::size_t>(static_cast<std::size_t>(std::floor(w / 6.8)), 3);

  auto header = [&](std::size_t i, std::string_view label) {
    body += "<text class=\"qvp-bt\" x=\"" + svg_f1(x0 + (static_cast<double>(i) + 0.5) * w) + "\" y=\"" +
            svg_f1(y0 + 0.72 * h) + "\" text-anchor=\"middle\" font-size=\"" + svg_f0(fs) + "\">" +
            xml_escape(shorten_text(label, cut)) + "</text>";
  };
  for (std::size_t i = 0; i < n; ++i) header(i, variables[i]);
  for (std::size_t k = 0; k < columns.size(); ++k) header(n + k, columns[k].label);

  body += "<line class=\"qvp-g\" x1=\"" + svg_f1(x0 + nd * w) + "\" y1=\"" + svg_f1(y0) + "\" x2=\"" +
          svg_f1(x0 + nd * w) + "\" y2=\"" + svg_f1(y0 + (md + 1) * h) + "\"/><line class=\"qvp-g\" x1=\"" +
          svg_f1(x0) + "\" y1=\"" + svg_f1(y0 + h) + "\" x2=\"" + svg_f1(x0 + cd * w) + "\" y2=\"" +
          svg_f1(y0 + h) + "\"/>";

  for (std::size_t r = 0; r < m; ++r) {
    const double top = y0 + (static_cast<double>(r) + 1) * h;
    const double base = top + 0.72 * h;
    for (std::size_t j = 0; j < n; ++j) {
      // This must be the same bit order in which the cells were filled, or values would stand
      // beside the wrong assignment.
      const char bit = ((r >> (n - 1 - j)) & 1U) ? '1' : '0';
      body += "<text class=\"qvp-t\" x=\"" + svg_f1(x0 + (static_cast<double>(j) + 0.5) * w) + "\" y=\"" +
              svg_f1(base) + "\" text-anchor=\"middle\" font-size=\"" + svg_f0(fs) + "\">" + bit + "</text>";
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const double left = x0 + (nd + static_cast<double>(k)) * w;
      if (auto v = cell_at(columns[k].cells, r)) {
        value_cell(body, *v, left + 3, top + 1, w - 6, h - 2, left + w / 2, base, fs);
      } else {
        body += "<text class=\"qvp-t\" x=\"" + svg_f1(left + w / 2) + "\" y=\"" + svg_f1(base) +
                "\" text-anchor=\"middle\" font-size=\"" + svg_f0(fs) + "\">-</text>";
      }
    }
    // SVG paints later elements on top, so the ring follows the cells of its row.
    if (ring && *ring == r) ring_rect(body, x0 - 2, top, cd * w + 4, h);
  }
  return body;
}

std::string karnaugh_map_body(std::span<const std::string> variables,
                              std::span<const std::optional<double>> cells, std::optional<uint64_t> ring,
                              std::string_view summary) {
  std::string body;
  draw_note(body, summary);
  const std::size_t n = variables.size();
  if (n < 5 || n > 6) return body;
  // The first p variables label the rows and the other q the columns: five variables give 4 x 8
  // cells, six give 8 x 8.
  const std::size_t p = n / 2, q = n - p;
  const std::size_t R = std::size_t{1} << p, C = std::size_t{1} << q;
  const double Rd = static_cast<double>(R), Cd = static_cast<double>(C);
  // The tightest limit sets the square cell: 47.5 for five variables, from the width, and 30 for
  // six, from the height.
  const double o = std::min({380.0 / Cd, 240.0 / Rd, 48.0});
  const double fs = std::min(std::max(0.4 * o, 8.0), 14.0);
  const double u = (380 - Cd * o) / 2 + 120;

  body += "<text class=\"qvp-l\" x=\"" + svg_f1(u + Cd * o / 2) + "\" y=\"48\" text-anchor=\"middle\">" +
          xml_escape(join_texts(variables.subspan(p), " ")) + "</text><text class=\"qvp-l\" x=\"" + svg_f1(u - 40) +
          "\" y=\"" + svg_f1(68) + "\" text-anchor=\"end\">" + xml_escape(join_texts(variables.first(p), " ")) +
          "</text>";
  for (std::size_t i = 0; i < C; ++i) {
    // i ^ (i >> 1) turns a position into its Gray code, 0, 1, 3, 2, 6, 7, 5, 4, so neighbouring
    // columns differ in one variable.
    body += "<text class=\"qvp-lt\" x=\"" + svg_f1(u + (static_cast<double>(i) + 0.5) * o) + "\" y=\"" +
            svg_f1(68) + "\" text-anchor=\"middle\">" + binary_digits(i ^ (i >> 1), static_cast<unsigned>(q)) +
            "</text>";
  }
  for (std::size_t g = 0; g < R; ++g) {
    const double top = 74 + static_cast<double>(g) * o;
    body += "<text class=\"qvp-lt\" x=\"" + svg_f1(u - 6) + "\" y=\"" + svg_f1(top + o / 2 + 4) +
            "\" text-anchor=\"end\">" + binary_digits(g ^ (g >> 1), static_cast<unsigned>(p)) + "</text>";
    for (std::size_t i = 0; i < C; ++i) {
      const double left = u + static_cast<double>(i) * o;
      // Turns a map position back into a row number. With q = 3, g = 2 and i = 2 both have the
      // code 3, so the row is 3 * 8 + 3 = 27, binary 11011.
      const uint64_t row = ((g ^ (g >> 1)) << q) | (i ^ (i >> 1));
      if (auto v = cell_at(cells, row)) {
        value_cell(body, *v, left, top, o - 2, o - 2, left + o / 2 - 1, top + o / 2 + 0.35 * fs, fs);
      } else {
        body += "<rect class=\"qvp-f\" x=\"" + svg_f1(left) + "\" y=\"" + svg_f1(top) + "\" width=\"" +
                svg_f1(o - 2) + "\" height=\"" + svg_f1(o - 2) + "\"/>";
      }
      // Cells are 2 units smaller than their pitch, and the ring runs in that gap.
      if (ring && *ring == row) ring_rect(body, left - 2, top - 2, o + 2, o + 2);
    }
  }
  return body;
}

}  // namespace qv::figures
