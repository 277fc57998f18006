// The truth-table figure: the answer for every assignment of true and false
// to the variables of an assignment or of boolean formulas given as text
// inputs, each row computed by the capability itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/boolean_formula.h"
#include "figures/labels.h"
#include "figures/truth_table.h"
#include "figures/truth_table_figure.h"
#include "qv_engine/ask/reading.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/figure.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/num/float_text.h"
#include "qv_engine/text/text.h"

namespace qv::figures {
namespace {

// Solves the capability again for the assignments of a few variables and hands the values to a
// table or a Karnaugh map. truth_table_figure_using picks an output to show and collects the text
// inputs; the first text that parses as an assignment goes to assignment_mode, and without one
// formula_mode takes up to kMaxFormulas formulas. Both check the remaining budget before their
// first solve. A row is a number whose highest used bit belongs to the first variable, so the
// cells, the ring and the drawing must all keep that order.
constexpr std::size_t kMaxFormulas = 3;

bool is_bool_or_finite(const Json& v) { return v.is_bool() || finite_number(v).has_value(); }

// The pointer leads into the caller's outputs and holds only as long as they do; of duplicate
// names the first wins.
const OutputEntry* first_named(std::span<const OutputEntry> outputs, std::string_view name) {
  for (const auto& o : outputs) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

std::string output_label_of(const OutputEntry& o) { return o.meaning.empty() ? o.name : o.meaning; }

// The value of the shown output after one solve at these inputs.
std::optional<double> solved_value(const FigureSolve& solve, std::span<const GivenInput> inputs,
                                   std::string_view name) {
  // A failed solve and an output without a usable value both end as nullopt, so callers have one
  // kind of empty cell to handle.
  auto outs = solve(inputs);
  if (!outs) return std::nullopt;
  return shown_value(*outs, name);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

std::string ascii_lower_text(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::size_t count_valued(const TruthColumn& c) {
  return static_cast<std::size_t>(std::count_if(c.cells.begin(), c.cells.end(), [](const auto& v) { return v.has_value(); }));
}

// Counts nonzero values, not just ones: cells 0, 2.5 and empty give 1.
std::size_t count_ones(const TruthColumn& c) {
  return static_cast<std::size_t>(
      std::count_if(c.cells.begin(), c.cells.end(), [](const auto& v) { return v.has_value() && *v != 0; }));
}

std::optional<FigureDraft> assignment_mode(FigureBudget& budget, const FigureSolve& solve, const FigureContext& ctx,
                                           const OutputEntry& shown,
                                           const TextInput& input, const std::vector<AssignmentEntry>& entries) {
  const std::size_t n = entries.size();
  if (n < 1 || n > kMaxFormulaVariables) return std::nullopt;
  const uint64_t rows = uint64_t{1} << n;
  // The user's own row needs no solve, so rows - 1 evaluations are enough: three variables make 8
  // rows and need 7.
  if (remaining_evaluations(budget) + 1 < rows) return std::nullopt;

  std::vector<std::string> variables;
  uint64_t user_row = 0;
  for (const auto& e : entries) {
    variables.push_back(e.name);
    // The spellings true, t and 1 in either case set the bit, and other spellings leave it 0.
    // Shifting before each new bit puts the first entry highest: values 1, 0 and T give binary
    // 101, row 5.
    std::string v = ascii_lower_text(std::string_view(input.text).substr(e.value_start, e.value_end - e.value_start));
    user_row = (user_row << 1) | ((v == "true" || v == "t" || v == "1") ? 1U : 0U);
  }

  TruthColumn column{shown.name, {}};
  for (uint64_t r = 0; r < rows; ++r) {
    if (r == user_row) {
      // This answer is already in the context, and taking it here is what saves the one evaluation
      // in the check above.
      column.cells.push_back(shown_value(ctx.outputs, shown.name));
      continue;
    }
    std::vector<int> bits;
    for (std::size_t j = 0; j < n; ++j) bits.push_back(static_cast<int>((r >> (n - 1 - j)) & 1U));
    std::string text = rewrite_assignment(input.text, entries, bits);
    auto inputs = inputs_with_text(ctx.given, input.name, text);
    column.cells.push_back(solved_value(solve, inputs, shown.name));
  }
  // A single value shows no dependence on the variables, so at least two rows must have been
  // answered.
  if (count_valued(column) < 2) return std::nullopt;
  const std::size_t ones = count_ones(column);
  // The limit has to match the two body functions: the table draws 1 to 4 variables, the map 5 or
  // 6.
  const bool map = n >= 5;

  FigureDraft d;
  const std::vector<std::optional<double>>& cells = column.cells;
  if (map) {
    d.body = karnaugh_map_body(variables, cells, user_row, ctx.summary);
  } else {
    std::vector<TruthColumn> cols{column};
    d.body = truth_table_body(variables, cols, user_row, ctx.summary);
  }
  d.title = "Truth table: " + shown.name + " for every value of " + shorten_text(join_texts(variables, ", "), 40);
  const std::string rows_text = std::to_string(rows);
  std::optional<double> user_value = column.cells[static_cast<std::size_t>(user_row)];
  d.caption = capitalize_first(strip_unit_suffix(output_label_of(shown))) + " for each of the " + rows_text +
              " assignments of 0 and 1 to " + join_texts(variables, ", ") +
              (map ? " (cells ordered as a Karnaugh map)" : "") + ", each computed with that assignment as " +
              input.name + " and your other inputs as entered; " + std::to_string(ones) + " of " + rows_text +
              " give a nonzero value. " + (map ? "Ringed cell" : "Ringed row") + ": your " + input.name + " (" +
              shorten_text(input.text, 40) + ") gives " + shown.name + " = " +
              (user_value ? format_sig(*user_value, 4) : std::string("-")) + ".";
  return d;
}

// The occurrences were found in exactly this formula text, so the two must stay together for
// substitute_variables.
struct FormulaInput {
  std::string name;
  std::string formula;
  std::vector<VariableOccurrence> occurrences;
};

// Formulas are not evaluated here; their values are inferred from the answers. All formulas are
// first set to a true constant for a reference answer, then each is set to false alone to see
// whether the answer reacts. A formula that passes gets a column by solving with its variables
// replaced while the others stay true.
std::optional<FigureDraft> formula_mode(FigureBudget& budget, const FigureSolve& solve, const FigureContext& ctx,
                                        const std::vector<TextInput>& texts) {
  // The shown output must be a boolean.
  const OutputEntry* shown = nullptr;
  // Chosen afresh, since the caller also accepts a number. Only a boolean works here: with two
  // possible answers, equal to or different from the reference is enough to tell true from false.
  if (const OutputEntry* p = first_named(ctx.outputs, ctx.primary); p && p->value.is_bool()) shown = p;
  if (!shown) {
    for (const auto& o : ctx.outputs) {
      if (o.value.is_bool()) {
        shown = &o;
        break;
      }
    }
  }
  if (!shown) return std::nullopt;

  std::vector<FormulaInput> formulas;
  for (const auto& t : texts) {
    if (formulas.size() >= kMaxFormulas) break;
    if (auto fv = formula_variables(t.text)) formulas.push_back(FormulaInput{t.name, t.text, fv->occurrences});
  }
  if (formulas.empty()) return std::nullopt;

  std::vector<std::string> variables;
  for (const auto& f : formulas) {
    for (const auto& o : f.occurrences) variables.push_back(o.name);
  }
  // Formulas may share variables, so each name is kept once, in sorted order: b, a and c, a become
  // a, b, c.
  std::sort(variables.begin(), variables.end());
  variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
  const std::size_t n = variables.size();
  if (n < 1 || n > kMaxFormulaVariables) return std::nullopt;
  const uint64_t rows = uint64_t{1} << n;
  // One solve for the reference and one per row of a single column is the least a figure takes: 9
  // for three variables.
  if (remaining_evaluations(budget) < rows + 1) return std::nullopt;

  // formula_texts is read by the index of formulas and must be as long; inputs that are not among
  // the formulas keep their given values.
  auto with_all = [&](const std::vector<std::string>& formula_texts) {
    std::vector<GivenInput> inputs = ask::clone_given_inputs(ctx.given);
    for (std::size_t i = 0; i < formulas.size(); ++i) inputs = inputs_with_text(inputs, formulas[i].name, formula_texts[i]);
    return inputs;
  };
  auto evaluate_assignment = [&](std::string_view text) {
    std::vector<std::string> all(formulas.size(), std::string(text));
    auto inputs = with_all(all);
    return solved_value(solve, inputs, shown->name);
  };

  std::string true_text = "1", false_text = "0";
  // Finds a spelling of truth that the capability answers to: first 1, then true. The false
  // constant changes along with it, and without an answer to either there is nothing to compare
  // with.
  std::optional<double> reference = evaluate_assignment("1");
  if (!reference) {
    reference = evaluate_assignment("true");
    if (!reference) return std::nullopt;
    true_text = "true";
    false_text = "false";
  }
  const std::vector<GivenInput> base = with_all(std::vector<std::string>(formulas.size(), true_text));

  // The inner lambda is used after this call has returned, so it holds r by value. For variables
  // a, b, c and r = 5 it gives 1, 0, 1.
  auto row_bit = [&](uint64_t r) {
    return [&variables, n, r](std::string_view name) -> int {
      for (std::size_t j = 0; j < n; ++j) {
        if (variables[j] == name) return static_cast<int>((r >> (n - 1 - j)) & 1U);
      }
      return 0;
    };
  };

  // Which formulas the answer depends on.
  std::vector<std::size_t> granted;
  // A formula whose change to false leaves the answer as it was cannot be read from the answer and
  // gets no column. If the answer is whether a first formula implies a second, true and true give
  // true; a false first still gives true, while a false second gives false, so only the second
  // passes.
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const uint64_t r = remaining_evaluations(budget);
    const uint64_t avail = r == 0 ? 0 : r - 1;
    // The columns are solved later, so this reserves rows for those already granted, this one and
    // the answer, with one more evaluation for the probe. With 8 rows and none granted, 17 must
    // remain. The zero test above keeps the unsigned subtraction from wrapping.
    const uint64_t need = (static_cast<uint64_t>(granted.size()) + 2) * rows;
    if (avail < need) continue;
    auto v = solved_value(solve, inputs_with_text(base, formulas[i].name, false_text), shown->name);
    if (v && *v != *reference) granted.push_back(i);
  }

  std::vector<TruthColumn> columns;
  for (std::size_t i : granted) {
    TruthColumn col{formulas[i].name, {}};
    for (uint64_t r = 0; r < rows; ++r) {
      std::string text = substitute_variables(formulas[i].formula, formulas[i].occurrences, row_bit(r), true_text,
                                              false_text);
      auto v = solved_value(solve, inputs_with_text(base, formulas[i].name, text), shown->name);
      if (v) {
        // The other formulas are held at true, so the reference answer means this formula is true
        // in the row.
        col.cells.push_back(*v == *reference ? 1.0 : 0.0);
      } else {
        col.cells.push_back(std::nullopt);
      }
    }
    columns.push_back(std::move(col));
  }
  // For a lone formula that the answer reacts to, its own column says it all. In other cases the
  // answer column is added, which also keeps columns from being empty.
  const bool answer_column = !(formulas.size() == 1 && granted.size() == 1);
  if (answer_column) {
    TruthColumn col{shown->name, {}};
    for (uint64_t r = 0; r < rows; ++r) {
      std::vector<std::string> texts_r;
      for (const auto& f : formulas) {
        // The same row goes into every formula, so a shared variable has one value across them.
        texts_r.push_back(substitute_variables(f.formula, f.occurrences, row_bit(r), true_text, false_text));
      }
      col.cells.push_back(solved_value(solve, with_all(texts_r), shown->name));
    }
    columns.push_back(std::move(col));
  }
  bool any = false;
  for (const auto& c : columns) any = any || count_valued(c) >= 2;
  if (!any) return std::nullopt;

  // The ring: a record output giving the variables' values.
  std::optional<uint64_t> ring;
  std::string ring_name;
  // The first record whose member names are all variables gives the ring. Variables it leaves out
  // count as 0: with a, b, c, a record of a = true and c = 1 gives 101, row 5. An unknown name or
  // an unusable value rules out the whole record.
  for (const auto& o : ctx.outputs) {
    if (!o.value.is_object()) continue;
    const auto& members = o.value.members();
    if (members.empty() || members.size() > n) continue;
    std::vector<int> bits(n, 0);
    bool ok = true;
    for (const auto& m : members) {
      auto it = std::find(variables.begin(), variables.end(), m.first);
      if (it == variables.end()) {
        ok = false;
        break;
      }
      const std::size_t j = static_cast<std::size_t>(it - variables.begin());
      if (m.second.is_bool()) {
        bits[j] = m.second.as_bool() ? 1 : 0;
      } else if (auto x = finite_number(m.second)) {
        bits[j] = *x != 0 ? 1 : 0;
      } else {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    uint64_t row = 0;
    for (int b : bits) row = (row << 1) | static_cast<uint64_t>(b);
    ring = row;
    ring_name = o.name;
    break;
  }

  // This is the answer column if there is one, otherwise the lone formula's. The map can show just
  // one column, so it takes this one.
  const TruthColumn& last = columns.back();
  const std::size_t ones = count_ones(last);
  const bool map = n >= 5;
  std::vector<std::string> formula_names;
  for (const auto& f : formulas) formula_names.push_back(f.name);

  FigureDraft d;
  d.body = map ? karnaugh_map_body(variables, last.cells, ring, ctx.summary)
               : truth_table_body(variables, columns, ring, ctx.summary);
  d.title = "Truth table of " + shorten_text(join_texts(formula_names, " and "), 30) + " over " +
            shorten_text(join_texts(variables, ", "), 30);
  const std::string rows_text = std::to_string(rows);
  d.caption = "Every assignment of true (1) and false (0) to " + join_texts(variables, ", ") + " (" + rows_text + " " +
              (map ? "cells, ordered as a Karnaugh map" : "rows") + "), each computed with the variables of " +
              join_texts(formula_names, " and ") + " replaced by those values. ";
  if (!answer_column) {
    // Without an answer column exactly one formula was granted, so index 0 exists.
    d.caption += "Column " + formulas[granted[0]].name + ": the formula's value in that row; " +
                 std::to_string(ones) + " of " + rows_text + " rows make it true.";
  } else {
    // The map does not draw the formula columns, so its caption leaves them out.
    if (!map && !granted.empty()) {
      std::vector<std::string> labels;
      for (std::size_t i : granted) labels.push_back(formulas[i].name);
      d.caption += "Columns " + join_texts(labels, ", ") + ": each formula's value in that row; ";
    }
    d.caption += "column " + shown->name + " (" + decapitalize_first_word(output_label_of(*shown)) +
                 "): the answer for that row's values alone; " + std::to_string(ones) + " of " + rows_text +
                 " rows give true.";
  }
  if (ring) {
    std::vector<std::string> parts;
    for (std::size_t j = 0; j < n; ++j) {
      parts.push_back(variables[j] + " = " + (((*ring >> (n - 1 - j)) & 1U) ? "1" : "0"));
    }
    d.caption += " Ringed: " + ring_name + " (" + join_texts(parts, ", ") + ").";
  }
  return d;
}

}  // namespace

std::optional<double> shown_value(std::span<const OutputEntry> outputs, std::string_view name) {
  const OutputEntry* o = first_named(outputs, name);
  if (!o) return std::nullopt;
  if (o->value.is_bool()) return o->value.as_bool() ? 1.0 : 0.0;
  return finite_number(o->value);
}

// Digits return early because they have no case. Otherwise the word is built in lower case and
// then raised: for bit 0, T gives F, True gives False and TRUE gives FALSE.
std::string truth_word(std::string_view user_value, int bit) {
  const std::string lower = ascii_lower_text(user_value);
  if (lower == "0" || lower == "1") return bit ? "1" : "0";
  std::string word;
  if (lower == "t" || lower == "f") {
    word = bit ? "t" : "f";
  } else {
    word = bit ? "true" : "false";
  }
  const bool all_caps = !user_value.empty() && std::all_of(user_value.begin(), user_value.end(), is_ascii_upper);
  if (all_caps) {
    for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
  } else if (!user_value.empty() && is_ascii_upper(user_value[0])) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
  }
  return word;
}

// Offsets refer to the original text, so the result is built separately and words of a new length
// shift nothing. With x=true, y=0, value ranges 2 to 6 and 10 to 11 and bits 0, 1, the result is
// x=false, y=1. Entries must come in text order; an overlapping or out-of-range one ends the
// rewriting and the rest is copied as it stands.
std::string rewrite_assignment(std::string_view text, const std::vector<AssignmentEntry>& entries,
                               const std::vector<int>& bits) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < entries.size() && i < bits.size(); ++i) {
    const auto& e = entries[i];
    if (e.value_start < pos || e.value_end > text.size() || e.value_end < e.value_start) break;
    out.append(text.substr(pos, e.value_start - pos));
    out += truth_word(text.substr(e.value_start, e.value_end - e.value_start), bits[i]);
    pos = e.value_end;
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<TextInput> text_inputs(const FigureContext& ctx) {
  std::vector<TextInput> out;
  for (const auto& g : ctx.given) {
    const FigureInput* fi = find_input(ctx.inputs, g.name);
    if (!fi || fi->type != "text") continue;
    if (auto t = value_as_text(g.value)) out.push_back(TextInput{g.name, std::move(*t)});
  }
  return out;
}

std::optional<FigureDraft> truth_table_figure(FigureBudget& budget, const FigureContext& ctx) {
  return truth_table_figure_using(budget, ctx, budget_solve(budget));
}

std::optional<FigureDraft> truth_table_figure_using(FigureBudget& budget, const FigureContext& ctx,
                                                    const FigureSolve& solve) {
  if (ctx.outputs.empty()) return std::nullopt;
  const OutputEntry* shown = nullptr;
  if (const OutputEntry* p = first_named(ctx.outputs, ctx.primary); p && is_bool_or_finite(p->value)) shown = p;
  if (!shown) {
    for (const auto& o : ctx.outputs) {
      if (is_bool_or_finite(o.value)) {
        shown = &o;
        break;
      }
    }
  }
  if (!shown) return std::nullopt;
  const std::vector<TextInput> texts = text_inputs(ctx);
  for (const auto& t : texts) {
    // The first assignment decides: if assignment_mode then returns no figure, neither later texts
    // nor formula_mode are tried.
    if (auto entries = assignment_variables(t.text)) return assignment_mode(budget, solve, ctx, *shown, t, *entries);
  }
  return formula_mode(budget, solve, ctx, texts);
}

}  // namespace qv::figures
