// The quantities of a request that a figure may vary, and the helpers that
// every sweeping figure shares.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "figures/boolean_formula.h"
#include "figures/labels.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/ask/tokens.h"
#include "qv_engine/engine/coerce/coerce.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {
namespace {


// The finite test is needed because an infinity equals its own truncation and would otherwise
// count as whole.
bool is_whole(double v) { return std::isfinite(v) && v == std::trunc(v); }

}  // namespace

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and saturates at the limits of
// int64_t. NaN becomes 0.
int64_t round_to_i64(double x) {
  if (std::isnan(x)) return 0;
  // The literal has no exact double and becomes 2^63, one past the largest int64_t. Comparing with
  // >= therefore catches every value whose cast would be undefined.
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::round(x));
}

// Splits an entry such as "5 kg" into the value 5 and the unit "kg". Text without a digit in its
// leading run, a number that is not finite and a number followed by an operator all give nullopt,
// so the caller offers no sweep for them.
std::optional<LeadingNumber> leading_number(std::string_view text) {
  // U+2212 MINUS SIGN reads as "-".
  const std::string_view minus = "\u2212";
  std::string s;
  for (std::string_view rest = trim_white_space(text); !rest.empty();) {
    const size_t p = rest.find(minus);
    // When no minus is left, p is npos and substr takes the whole remainder, so the tail is copied
    // before the loop breaks.
    s += rest.substr(0, p);
    if (p == std::string_view::npos) break;
    s += '-';
    rest.remove_prefix(p + minus.size());
  }
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t run_start = i;
  bool digit = false;
  // The run takes any number of points and only notes whether a digit was seen, so a lone "." is
  // turned away here. Whether the run is a well-formed number is left to read_f64_text.
  while (i < s.size() && (utf8::is_ascii_digit(s[i]) || s[i] == '.')) {
    digit = digit || utf8::is_ascii_digit(s[i]);
    ++i;
  }
  if (i == run_start || !digit) return std::nullopt;
  i = skip_exponent(s, i);
  const auto number = read_f64_text(std::string_view(s).substr(0, i));
  if (!number) return std::nullopt;
  const std::string rest(trim_white_space(std::string_view(s).substr(i)));
  if (!std::isfinite(*number)) return std::nullopt;
  // An operator or bracket straight after the number means the entry is an expression. In "3*4"
  // the 3 is only a part of the value, and "*4" must not pass for a unit.
  if (!rest.empty() && std::string_view("(*+-/^").find(rest[0]) != std::string_view::npos) {
    return std::nullopt;
  }
  return LeadingNumber{*number, rest};
}

// Sorts the candidates into three lists by preference: a holds scalar inputs, b vector entries and
// numbers inside text, c matrix entries. They are merged under a limit of ten, filtered against
// the node names of edge lists, and cut to what the remaining evaluations allow.
std::vector<SweepCandidate> sweep_candidates(std::span<const GivenInput> given,
                                             std::span<const FigureInput> inputs, uint64_t remaining) {
  std::vector<SweepCandidate> a, b, c;
  for (const auto& g : given) {
    const FigureInput* fi = find_input(inputs, g.name);
    if (!fi) continue;
    const std::string base = fi->meaning.empty() ? fi->symbol : fi->meaning;
    SweepCandidate cand;
    cand.name = g.name;
    cand.label = base;
    if (fi->type == "number" || fi->type == "integer") {
      const auto text = value_as_text(g.value);
      if (!text) continue;
      const auto num = leading_number(*text);
      if (!num) continue;
      cand.value = num->value;
      cand.min = fi->min;
      cand.max = fi->max;
      if (fi->type == "number") {
        // typed_unit is what the user wrote and goes back into the input text when a value is
        // replaced. unit serves for display and falls back to the declared unit, so the two differ
        // when no unit was typed.
        cand.typed_unit = num->unit;
        cand.unit = num->unit.empty() ? fi->unit : num->unit;
      } else {
        // Integers take no unit and no fraction. The bound of 1e15 lies below 2^53, so whole
        // values and their neighbours stay exact in a double.
        if (!num->unit.empty() || !is_whole(num->value) || std::fabs(num->value) > 1e15) continue;
        cand.whole = true;
      }
      a.push_back(std::move(cand));
    } else if (fi->type == "vector" || fi->type == "matrix") {
      if (!fi->spec) continue;
      const CoerceOutcome got = coerce_input(*fi->spec, g.value);
      if (!got.ok()) continue;
      if (fi->type == "vector") {
        const auto* vec = std::get_if<std::vector<double>>(&got.value.v);
        if (!vec || vec->empty() || vec->size() > 64) continue;
        // Only the first six entries become candidates, but each carries the full vector, because
        // inputs_with_value has to write out the whole list with one entry changed.
        for (size_t i = 0; i < std::min<size_t>(vec->size(), 6); ++i) {
          SweepCandidate e;
          e.name = g.name;
          e.label = base + ", entry " + std::to_string(i + 1);
          e.entry = i;
          e.value = (*vec)[i];
          e.values = *vec;
          e.unit = fi->unit;
          b.push_back(std::move(e));
        }
      } else {
        const auto* mat = std::get_if<ArgValue::Matrix>(&got.value.v);
        if (!mat || mat->empty() || (*mat)[0].empty()) continue;
        const size_t cols = (*mat)[0].size();
        // The row count is tested first, which keeps the product from being formed with a huge
        // number of rows.
        if (mat->size() > 400 || mat->size() * cols > 400) continue;
        std::vector<double> flat;
        // The matrix is flattened row by row, so a flat index i stands for row i / cols and column
        // i % cols. With 3 columns, index 3 is labelled row 2 column 1. This relies on rows as
        // long as the first one.
        for (const auto& row : *mat) flat.insert(flat.end(), row.begin(), row.end());
        for (size_t i = 0; i < std::min<size_t>(flat.size(), 4); ++i) {
          SweepCandidate e;
          e.name = g.name;
          e.label = base + ", row " + std::to_string(i / cols + 1) + " column " + std::to_string(i % cols + 1);
          e.entry = i;
          e.columns = cols;
          e.value = flat[i];
          e.values = flat;
          e.unit = fi->unit;
          c.push_back(std::move(e));
        }
      }
    } else if (fi->type == "text") {
      const auto text = value_as_text(g.value);
      if (!text || text->size() > 400) continue;
      // Text that either function can read as an assignment or a formula is left out, so the
      // digits in it are not varied as quantities.
      if (assignment_variables(*text) || formula_variables(*text)) continue;
      const std::string& t = *text;
      size_t found = 0;
      size_t i = 0;
      // At most two numbers are taken from one text. The inner loop moves i past the whole digit
      // run, so the continue for a rejected run still makes progress.
      while (i < t.size() && found < 2) {
        if (!utf8::is_ascii_digit(t[i])) {
          ++i;
          continue;
        }
        const size_t start = i;
        while (i < t.size() && utf8::is_ascii_digit(t[i])) ++i;
        // Both halves of a decimal are rejected: in "1.5" the 1 is followed by a point and a
        // digit, and the 5 comes after a point. Runs of more than six digits are skipped too,
        // which keeps n at 999999 or less.
        const bool after_point = start > 0 && t[start - 1] == '.';
        const bool decimal = i + 1 < t.size() && t[i] == '.' && utf8::is_ascii_digit(t[i + 1]);
        if (after_point || decimal || i - start > 6) continue;
        uint64_t n = 0;
        for (size_t k = start; k < i; ++k) n = n * 10 + static_cast<uint64_t>(t[k] - '0');
        SweepCandidate e;
        e.name = g.name;
        e.label = "the number " + std::to_string(n) + " in " + g.name + " (" + shorten_text(t, 24) + ")";
        e.value = static_cast<double>(n);
        e.whole = true;
        e.min = 0.0;
        // start and i are byte offsets into the copied text, with i just past the last digit.
        // inputs_with_value cuts the text at these places.
        e.text_number = TextNumber{t, start, i};
        b.push_back(std::move(e));
        ++found;
      }
    }
  }
  std::vector<SweepCandidate> list;
  // The test also protects the subtraction below, which is unsigned and would wrap with more than
  // ten scalars. With 5 scalars and 7 entries in b, take is min(8, 5, 7) = 5.
  if (a.size() <= 9) {
    const size_t take = std::min<size_t>({8, 10 - a.size(), b.size()});
    for (size_t i = 0; i < take; ++i) a.push_back(std::move(b[i]));
  }
  // Matrix entries are used only when neither scalars nor entries of b were found; they never
  // share the list with them.
  if (!a.empty()) {
    if (a.size() > 10) a.resize(10);
    list = std::move(a);
  } else {
    if (c.size() > 10) c.resize(10);
    list = std::move(c);
  }
  // Node names of the request's edge lists.
  std::vector<std::string> names;
  for (const auto& g : given) {
    const FigureInput* fi = find_input(inputs, g.name);
    if (!fi || fi->type != "edges" || !fi->spec) continue;
    const CoerceOutcome got = coerce_input(*fi->spec, g.value);
    if (!got.ok()) continue;
    const auto* edges = std::get_if<std::vector<Edge>>(&got.value.v);
    if (!edges) continue;
    // Only the first 200 edges of a list are searched, which bounds the linear duplicate check on
    // names.
    for (size_t k = 0; k < edges->size() && k < 200; ++k) {
      for (const std::string* nm : {&(*edges)[k].u, &(*edges)[k].v}) {
        if (std::find(names.begin(), names.end(), *nm) == names.end()) names.push_back(*nm);
      }
    }
  }
  std::vector<SweepCandidate> kept;
  for (auto& cand : list) {
    if (keeps_candidate(names, inputs, cand)) kept.push_back(std::move(cand));
  }
  // The main sweep first, so that no cut drops it.
  std::stable_partition(kept.begin(), kept.end(),
                        [&](const SweepCandidate& c) { return is_main_sweep(inputs, c); });
  // Allows one sweep for each ten evaluations left, but at least one: 47 remaining gives 4, and 0
  // still gives 1.
  const size_t cut = std::max<uint64_t>(remaining / 10, 1);
  if (kept.size() > cut) kept.resize(cut);
  return kept;
}

// The main flag belongs to an input as a whole, so a single entry or a number inside text does not
// qualify even when its input is flagged.
bool is_main_sweep(std::span<const FigureInput> inputs, const SweepCandidate& candidate) {
  if (candidate.entry || candidate.text_number) return false;
  const FigureInput* fi = find_input(inputs, candidate.name);
  return fi && fi->main;
}

// Drops a number or vector entry whose whole value is spelled like a node name: with a node "3", a
// number input of 3 is taken to name that node rather than to measure something. Integer, matrix
// and text inputs are kept despite such a match.
bool keeps_candidate(std::span<const std::string> node_names, std::span<const FigureInput> inputs,
                     const SweepCandidate& candidate) {
  // The bound keeps the cast to int64_t below within range.
  if (!is_whole(candidate.value) || std::fabs(candidate.value) > 9e18) return true;
  const std::string text = repr_int(static_cast<int64_t>(candidate.value));
  if (std::find(node_names.begin(), node_names.end(), text) == node_names.end()) return true;
  const FigureInput* fi = find_input(inputs, candidate.name);
  if (!fi) return true;
  return !(fi->type == "number" || fi->type == "vector");
}

// Picks the interval around the entered value. The order of the branches matters: a step wins over
// log, log over wide, and wide over the whole-number rules. The declared limits are applied last,
// to whichever interval was chosen.
std::pair<double, double> sweep_range(const SweepCandidate& c) {
  const double v = c.value;
  double lo = 0, hi = 0;
  if (c.step) {
    lo = v - 8 * *c.step;
    hi = v + 8 * *c.step;
  } else if (c.log && v > 0) {
    lo = v / 10;
    hi = 10 * v;
  } else if (c.wide) {
    const double a = v == 0 ? 3 : 2 * std::fabs(v);
    lo = v - a;
    hi = v + a;
  } else if (c.whole && v >= 10) {
    lo = v - 20;
    hi = v + 20;
  } else if (c.whole) {
    // At least 4 to each side, and not below zero for a value that is not negative: 6 gives w = 5
    // and the range 1 to 11, while 2 gives w = 4 and the range 0 to 6.
    const double w = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
    hi = v + w;
    lo = v < 0 ? v - w : std::max(v - w, 0.0);
  } else if (v != 0) {
    // min and max put the ends in order for negative values: -4 gives -1 and -7, so the range runs
    // from -7 to -1. The range keeps the sign of the value.
    lo = std::min(0.25 * v, 1.75 * v);
    hi = std::max(0.25 * v, 1.75 * v);
  } else {
    lo = -1;
    hi = 1;
  }
  if (c.min) lo = std::max(lo, *c.min);
  if (c.max) hi = std::min(hi, *c.max);
  // Limits can close the range up, for instance when the value lies outside them. It is then
  // reopened upwards from lo.
  if (lo >= hi) hi = lo + (c.whole ? 4 : 1);
  return {lo, hi};
}

// Chooses the points to solve at, about n of them, and makes sure the entered value is among them.
// Adding it can make the result one longer than n.
std::vector<double> sweep_values(const SweepCandidate& c, std::size_t n) {
  const auto [lo, hi] = sweep_range(c);
  const double v = c.value;
  std::vector<double> out;
  if (c.explicit_values) {
    for (double x : *c.explicit_values) {
      if (out.size() >= 64) break;
      if (std::isfinite(x)) out.push_back(x);
    }
  } else if (c.step) {
    // Counts steps to each side of the value, from 1 to 8: n = 11 gives h = 5 and up to 11 points.
    // Since sweep_range spans 8 steps each way, only the limits remove points here.
    const long h = std::max<long>(1, std::min<long>(static_cast<long>(n / 2), 8));
    for (long k = -h; k <= h; ++k) {
      const double x = v + static_cast<double>(k) * *c.step;
      if (x >= lo && x <= hi) out.push_back(x);
    }
  } else if (c.whole) {
    const double span = std::floor(hi - lo) + 1;
    const double N = std::isfinite(span) && span > 0 ? std::min(span, 1e18) : 1;
    const double count_n = static_cast<double>(std::max<std::size_t>(n, 1));
    // The stride is rounded up so that no more than n whole numbers are taken. From 0 to 32 with n
    // = 8 there are 33 numbers, the stride is 5 and m is 7, giving 0, 5, up to 30; an entered 12
    // is then added below.
    const double step = std::max(std::ceil(N / count_n), 1.0);
    const double m = std::ceil(N / step);
    for (double k = 0; k < m && k < 4096; ++k) out.push_back(lo + k * step);
  } else if (c.log && lo > 0) {
    // Using at least 2 for n keeps the divisor from being zero when a single point is asked for.
    const double d = static_cast<double>(std::max<std::size_t>(n, 2) - 1);
    // Points are spaced by a constant ratio, so they lie evenly on a logarithmic axis. This is why
    // the branch requires lo above zero.
    for (std::size_t i = 0; i < n; ++i) out.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / d));
  } else {
    const double d = static_cast<double>(std::max<std::size_t>(n, 2) - 1);
    for (std::size_t i = 0; i < n; ++i) out.push_back(lo + static_cast<double>(i) * (hi - lo) / d);
  }
  // The tolerance is relative, so a grid point that differs from v only by rounding is not
  // doubled. The floor of 1e-300 keeps it above zero when v is 0.
  const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
  const bool has = std::any_of(out.begin(), out.end(), [&](double x) { return std::fabs(x - v) <= tol; });
  if (!has && std::isfinite(v)) {
    out.push_back(v);
    std::stable_sort(out.begin(), out.end());
  }
  return out;
}

// Gives the ends first, then midpoints level by level, so that any early stop leaves points spread
// over the range. For n = 5 the order is 0, 4, 2, 1, 3.
std::vector<std::size_t> coarse_to_fine_order(std::size_t n) {
  std::vector<std::size_t> order;
  // Returning here keeps n - 1 from wrapping round below.
  if (n == 0) return order;
  order.push_back(0);
  if (n >= 2) order.push_back(n - 1);
  std::deque<std::pair<std::size_t, std::size_t>> queue;
  queue.emplace_back(0, n - 1);
  while (!queue.empty()) {
    const auto [a, b] = queue.front();
    queue.pop_front();
    const std::size_t m = a + (b - a) / 2;
    // Neighbouring indices have no midpoint between them, and a then equals m. Stopping there ends
    // the splitting and keeps each index in the order once.
    if (m != a && m != b) {
      order.push_back(m);
      queue.emplace_back(a, m);
      queue.emplace_back(m, b);
    }
  }
  return order;
}

// Indices count from zero here, as in "A[1,0]", unlike the candidate's own label, which counts
// rows, columns and entries from one.
std::string sweep_label(const SweepCandidate& c) {
  if (c.text_number) return "the number in " + c.name;
  if (!c.entry) return c.name;
  if (c.columns) {
    const std::size_t cols = std::max<std::size_t>(*c.columns, 1);
    return c.name + "[" + std::to_string(*c.entry / cols) + "," + std::to_string(*c.entry % cols) + "]";
  }
  return c.name + "[" + std::to_string(*c.entry) + "]";
}

std::string sweep_axis_label(const SweepCandidate& c) {
  // The label is shortened before the unit is added, so the unit is never cut off. A unit of "1"
  // is left out.
  std::string out = shorten_text(capitalize_first(c.label), 52);
  if (!c.unit.empty() && c.unit != "1") out += " (" + c.unit + ")";
  return out;
}

// Writes x back in the form the candidate was read from and returns a full set of inputs for
// another solve. Text keeps everything around the replaced digits, and an entry is written
// together with all its unchanged neighbours.
std::vector<GivenInput> inputs_with_value(std::span<const GivenInput> inputs, const SweepCandidate& c, double x) {
  std::string text;
  if (c.text_number) {
    const auto& tn = *c.text_number;
    // Clamping start and then end keeps both substr calls within the text.
    const std::size_t start = std::min(tn.start, tn.text.size());
    const std::size_t end = std::clamp(tn.end, start, tn.text.size());
    text = tn.text.substr(0, start) + repr_int(round_to_i64(x)) + tn.text.substr(end);
  } else if (c.entry) {
    std::vector<double> vals = c.values;
    if (*c.entry < vals.size()) vals[*c.entry] = x;
    if (c.columns) {
      const std::size_t cols = std::max<std::size_t>(*c.columns, 1);
      std::vector<std::string> rows;
      for (std::size_t i = 0; i < vals.size(); i += cols) {
        std::vector<std::string> row;
        // Columns are parted by spaces and rows by semicolons, with cols values to a row, undoing
        // the flattening in sweep_candidates.
        for (std::size_t j = i; j < std::min(i + cols, vals.size()); ++j) row.push_back(repr_float(vals[j]));
        rows.push_back(join_texts(row, " "));
      }
      text = join_texts(rows, "; ");
    } else {
      std::vector<std::string> parts;
      for (double v : vals) parts.push_back(repr_float(v));
      text = join_texts(parts, ", ");
    }
  } else if (c.whole) {
    text = repr_int(round_to_i64(x));
  } else {
    text = repr_float(x);
    // The typed unit is repeated so that x is read on the same scale as the entered value. A
    // declared unit that was not typed is not added.
    if (!c.typed_unit.empty()) text += " " + c.typed_unit;
  }
  return inputs_with_text(inputs, c.name, text);
}

// Keeps the order and number of the inputs, replacing each one with the given name by text and
// cloning the rest. A name that matches none gives a plain copy.
std::vector<GivenInput> inputs_with_text(std::span<const GivenInput> inputs, std::string_view name,
                                         std::string_view text) {
  std::vector<GivenInput> out;
  out.reserve(inputs.size());
  for (const auto& g : inputs) {
    if (g.name == name) {
      out.push_back(GivenInput{g.name, InputValue::text(std::string(text))});
    } else {
      out.push_back(GivenInput{g.name, ask::clone_input_value(g.value)});
    }
  }
  return out;
}

std::string output_label(std::span<const OutputEntry> outputs, std::string_view name) {
  for (const auto& o : outputs) {
    if (o.name == name) return o.meaning.empty() ? o.name : o.meaning;
  }
  return std::string(name);
}

std::optional<std::string> named_short_text(std::span<const OutputEntry> outputs,
                                            const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  for (const auto& o : outputs) {
    if (o.name == *name) return value_short_text(o.value);
  }
  return std::nullopt;
}

}  // namespace qv::figures
