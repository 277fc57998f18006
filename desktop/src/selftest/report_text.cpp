// The self-test's report: the table, the item lines, the ASK and MATH lines
// and the SUMMARY line with the verdict, all formatted from plain records.
#include <charconv>
#include <cmath>
#include <system_error>

#include "desktop/selftest/selftest.h"
#include "qv_engine/text/text.h"

namespace desktop {

namespace {

std::string count_text(uint64_t value) {
  // A 64-bit count has at most 20 digits, so the conversion cannot run out of room and its error
  // code needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Only for values already known not to be finite; a finite one would be reported as an infinity.
std::string non_finite_text(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

double percent(uint64_t count, uint64_t of) {
  // A total of 0 is replaced by 1, so 0 of 0 reads as 0 percent instead of NaN.
  return static_cast<double>(count) * 100.0 / static_cast<double>(of == 0 ? 1 : of);
}

void append_line(std::string& out, std::string_view prefix, std::string_view text) {
  out += prefix;
  out += text;
  out += '\n';
}

// Items past the cap are left out without a note; passing the list's own size as the cap prints
// them all.
void append_capped(std::string& out, std::string_view prefix, const std::vector<std::string>& items, size_t cap) {
  for (size_t i = 0; i < items.size() && i < cap; ++i) append_line(out, prefix, items[i]);
}

// The header and the rows share these widths, which keeps them aligned. A full line is 68
// characters: 63 for the columns and 5 for the gaps. A longer cell is not cut but pushes the later
// ones to the right.
std::string table_line(std::string_view c1, std::string_view c2, std::string_view c3, std::string_view c4,
                       std::string_view c5, std::string_view c6) {
  std::string line = pad_right(c1, 26);
  line += ' ';
  line += pad_left(c2, 5);
  line += ' ';
  line += pad_left(c3, 7);
  line += ' ';
  line += pad_left(c4, 8);
  line += ' ';
  line += pad_left(c5, 8);
  line += ' ';
  line += pad_left(c6, 9);
  line += '\n';
  return line;
}

void append_all(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::string pad_right(std::string_view text, size_t width) {
  std::string out(text);
  // The width is compared with the character count rather than the byte count, so a name with
  // multi-byte characters still lines up.
  const size_t n = qv::char_count(text);
  if (n < width) out.append(width - n, ' ');
  return out;
}

std::string pad_left(std::string_view text, size_t width) {
  const size_t n = qv::char_count(text);
  std::string out;
  if (n < width) out.assign(width - n, ' ');
  out += text;
  return out;
}

std::string fixed_text(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // The largest double has 309 integer digits.
  char buf[400];
  // With 309 digits, a sign and a point, 89 decimals still fit. A larger request can overflow the
  // buffer, and the text is then "NaN" even though the value is finite.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return non_finite_text(std::nan(""));
  return std::string(buf, r.ptr);
}

// Takes the scientific form apart into sign, digits and exponent, then puts the point back in one
// of three places. Zero is written as 0e+00 and comes out as "0".
std::string shortest_float_text(float value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  // The fewest significant digits that read back to the same float (the
  // shortest scientific form), written out as a plain decimal without an
  // exponent: 1e20f gives 1 and twenty zeros, not its exact binary value.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (r.ec != std::errc()) return non_finite_text(std::nan(""));
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e_at = sci.find('e');
  std::string out;
  std::string digits;
  // Only the part before the e is read, so a minus found here is the number's sign and not the
  // exponent's. It goes straight to the output, ahead of any leading "0.".
  for (char c : sci.substr(0, e_at)) {
    if (c == '-')
      out += '-';
    else if (c != '.')
      digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars does not accept a leading plus, which to_chars writes for exponents that are not
  // negative; left in place, it would leave the exponent at 0.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // Digits before the decimal point.
  const long point = 1L + exponent;
  // The number is below 1: 0.00125 is 1.25e-03, so the digits are 125 and point is -2, which gives
  // "0.", two zeros and then 125.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    // A whole number: 1500 is 1.5e+03, so point is 4 and the two digits 15 are followed by two
    // zeros.
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    // The point falls among the digits: 1234.5 is 1.2345e+03, so point is 4 and the split is 1234
    // and 5.
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

std::string selftest_table_header() { return table_line("model", "caps", "solved", "figures", "explain", "ms"); }

// Builds a row per report and adds its counts to totals, which is not reset here. The item lines
// are printed from totals, so lists already filled by an earlier call would be printed again.
std::string selftest_table(std::span<const SelftestReport> reports, std::span<const std::string_view> model_ids,
                           SelftestTotals& totals) {
  std::string out;
  for (const SelftestReport& r : reports) {
    // An index beyond the list of ids leaves the name column blank instead of reading past its
    // end.
    const std::string_view id = r.model_index < model_ids.size() ? model_ids[r.model_index] : std::string_view();
    out += table_line(id, count_text(r.capabilities), count_text(r.solved), count_text(r.figures),
                      count_text(r.explained), fixed_text(r.model_ms, 0));
    totals.capabilities += r.capabilities;
    totals.solved += r.solved;
    totals.figures += r.figures;
    totals.capabilities_with_figures += r.capabilities_with_figures;
    totals.explained += r.explained;
    append_all(totals.not_answered, r.not_answered);
    append_all(totals.crashed, r.crashed);
    append_all(totals.figures_not_drawn, r.figures_not_drawn);
    // Strictly greater, so the first of equally slow entries keeps its name.
    if (r.slowest_ms > totals.slowest_ms) {
      totals.slowest_ms = r.slowest_ms;
      totals.slowest_name = r.slowest_name;
    }
  }
  append_capped(out, "  not answered: ", totals.not_answered, kSelftestItemLineCap);
  // Crashes are listed in full, while the other two lists stop at the item line cap.
  append_capped(out, "  crashed: ", totals.crashed, totals.crashed.size());
  append_capped(out, "  figure not drawn: ", totals.figures_not_drawn, kSelftestItemLineCap);
  return out;
}

std::string selftest_ask_lines(const AskCounts& ask) {
  std::string out;
  append_capped(out, "  question crashed: ", ask.crashed, ask.crashed.size());
  // The reason is printed only when there is one; the ASK line follows in either case.
  if (!ask.not_read_reason.empty()) append_line(out, "  questions not read: ", ask.not_read_reason);
  // Both percentages are taken of the example questions: 45 of 50 reads as 90.0%.
  out += "ASK example_questions=" + count_text(ask.example_questions) +
         " read_as_own_capability=" + count_text(ask.read_as_own_capability) + " (" +
         fixed_text(percent(ask.read_as_own_capability, ask.example_questions), 1) +
         "%) own_in_top6=" + count_text(ask.own_in_top6) + " (" +
         fixed_text(percent(ask.own_in_top6, ask.example_questions), 1) + "%)\n";
  return out;
}

std::string selftest_math_lines(const MathCounts& math) {
  std::string out;
  append_capped(out, "  formula not typeset: ", math.failures, kSelftestFormulaLineCap);
  // A failed formula counts as shown as text; typeset never exceeds formulas
  // in a real run, and the difference is kept from wrapping around.
  const uint64_t as_text = math.formulas > math.typeset ? math.formulas - math.typeset : 0;
  // Two decimals keep a rare failure visible: 4999 of 5000 reads as 99.98%, where one decimal
  // would show 100.0%.
  out += "MATH formulas=" + count_text(math.formulas) + " typeset=" + count_text(math.typeset) + " (" +
         fixed_text(percent(math.typeset, math.formulas), 2) + "%) shown_as_text=" + count_text(as_text) +
         " conditions=" + count_text(math.conditions) +
         " conditions_with_typeset_math=" + count_text(math.conditions_with_typeset_math) +
         " failed=" + count_text(math.failures.size()) + "\n";
  return out;
}

// A run with no capabilities fails, so an empty run cannot pass by having nothing wrong. The share
// of questions read correctly, the explained count and the timings do not affect the verdict; of
// the question figures only crashes do.
bool selftest_passed(const SelftestTotals& totals, const AskCounts& ask, const MathCounts& math) {
  return totals.capabilities > 0 && totals.solved == totals.capabilities && totals.crashed.empty() &&
         totals.figures_not_drawn.empty() && math.failures.empty() && ask.crashed.empty();
}

std::string selftest_summary_line(size_t models, const SelftestTotals& totals, double total_seconds,
                                  unsigned threads, bool passed) {
  // The failure counts come from the full lists, so they also include items the caps kept out of
  // the lines above. The verdict is printed as passed in and is not worked out again from the
  // totals.
  return "SUMMARY models=" + count_text(models) + " capabilities=" + count_text(totals.capabilities) +
         " solved=" + count_text(totals.solved) + " not_answered=" + count_text(totals.not_answered.size()) +
         " crashed=" + count_text(totals.crashed.size()) + " figures=" + count_text(totals.figures) +
         " (capabilities with figures " + count_text(totals.capabilities_with_figures) +
         ") figures_not_drawn=" + count_text(totals.figures_not_drawn.size()) +
         " explained=" + count_text(totals.explained) + " slowest=" + fixed_text(totals.slowest_ms, 0) + "ms (" +
         totals.slowest_name + ") total=" + fixed_text(total_seconds, 1) + "s threads=" + count_text(threads) +
         " => " + (passed ? "PASS" : "FAIL") + "\n";
}

}  // namespace desktop
