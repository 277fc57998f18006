// The question and formula sections of the self-test, which run on the
// calling thread after the workers, and the formula check they use.
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "desktop/app/theme.h"
#include "desktop/math/formula_layout.h"
#include "desktop/math/formula_tree.h"
#include "desktop/selftest/selftest.h"

namespace desktop {

namespace {

// The key is compared together with the model id, so a hit on another model's capability with the
// same key does not count as a match.
bool same_capability(const SearchHit& hit, std::string_view model_id, std::string_view key) {
  return hit.model_id == model_id && hit.key == key;
}

// The text of a failure caught while checking or reading.
std::string failure_text(std::exception_ptr failure) {
  try {
    // Rethrowing is how the type behind the pointer is reached. Both sections rethrow
    // abi::__forced_unwind before they capture a failure, so the catch-all below does not swallow
    // a thread cancellation.
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "a failure without a message";
  }
}

}  // namespace

// Gives each described capability once: first those the catalog lists, in its order, then the rest
// sorted by key. With catalog ids b, x, a, b and described keys a, b, d, c the result is b, a, c,
// d. The keys are copied but the data pointers point into the description, which must outlive the
// result unchanged.
std::vector<std::pair<std::string, const CapData*>> selftest_visit_order(const IndexModel& row,
                                                                         const ModelDescription& description) {
  // The description is a hash map whose order changes from build to build;
  // the catalog's order makes every run print the same lines.
  std::vector<std::pair<std::string, const CapData*>> order;
  // Holds views of the map's own keys, which stay valid while the description is not modified.
  std::unordered_set<std::string_view> seen;
  for (const IndexTopic& topic : row.topics)
    for (const IndexCap& cap : topic.caps) {
      auto found = description.caps.find(cap.id);
      // Skips a catalog id that has no description, and one already taken under an earlier topic.
      if (found == description.caps.end() || !seen.insert(found->first).second) continue;
      order.emplace_back(found->first, &found->second);
    }
  std::vector<std::pair<std::string, const CapData*>> rest;
  for (const auto& [key, data] : description.caps)
    if (!seen.contains(key)) rest.emplace_back(key, &data);
  std::sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  order.insert(order.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return order;
}

// Asks each capability's example question and counts whether the reading leads back to that
// capability. Without a catalog row or a description all counts stay at their defaults.
AskCounts selftest_ask_section(const SelftestEnvironment& env, std::string_view model_load_failure) {
  AskCounts counts;
  if (env.catalog_row == nullptr || env.description == nullptr) return counts;
  const IndexModel& row = *env.catalog_row;
  if (!model_load_failure.empty()) counts.not_read_reason = "the model did not load: " + std::string(model_load_failure);
  for (const auto& [key, cap] : selftest_visit_order(row, *env.description)) {
    if (cap->question.empty()) continue;
    ++counts.example_questions;
    // With a load failure the questions are still counted but none is asked: three questions give
    // example_questions 3 and no readings.
    if (!counts.not_read_reason.empty()) continue;
    std::optional<QuestionReading> reading;
    std::exception_ptr failure;
    try {
      reading = env.ask(cap->question);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      failure = std::current_exception();
    }
    // This branch must leave the iteration, because after a throw the optional reading is empty
    // and is dereferenced below.
    if (failure) {
      // A reading that stops with a failure is a fault of the program: it
      // counts as not read and is listed.
      const std::string text = failure_text(failure);
      if (env.verbose && env.err) env.err(text + "\n");
      counts.crashed.push_back(row.id + "/" + key);
      continue;
    }
    const QuestionReading::Read* read = reading->read();
    // An answer that is not a Read stays in example_questions alone; it is not listed as crashed.
    if (read == nullptr) continue;
    if (same_capability(read->hit, row.id, key)) {
      // A first-place match raises both counters, so read_as_own_capability never exceeds
      // own_in_top6.
      ++counts.read_as_own_capability;
      ++counts.own_in_top6;
    } else if (std::any_of(read->alternatives.begin(), read->alternatives.end(),
                           [&row, &key = key](const SearchHit& a) { return same_capability(a, row.id, key); })) {
      ++counts.own_in_top6;
    }
  }
  return counts;
}

// Runs the check on each formula tree and each condition tree; a returned message means failure,
// none means it was typeset. A capability whose formula passes and one of whose two condition
// trees fails adds 1 to typeset, 2 to conditions, 1 to conditions_with_typeset_math and one
// failure line.
MathCounts selftest_math_section(const IndexModel& row, const ModelDescription& description,
                                 const std::function<std::optional<std::string>(const qv::Json&, float)>& check) {
  MathCounts counts;
  // A check that throws is listed like any other failed formula.
  auto checked = [&](const qv::Json& tree, float size) -> std::optional<std::string> {
    try {
      return check(tree, size);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      return "the layout stopped: " + failure_text(std::current_exception());
    }
  };
  for (const auto& [key, cap] : selftest_visit_order(row, description)) {
    // A formula present only as text counts here but is not checked, so formulas can exceed
    // typeset plus the failed formulas.
    if (!cap->eq.empty() || cap->math) ++counts.formulas;
    if (cap->math) {
      if (std::optional<std::string> message = checked(*cap->math, kSelftestEquationSize))
        counts.failures.push_back(row.id + "/" + key + ": " + *message);
      else
        ++counts.typeset;
    }
    counts.conditions += cap->conditions.size();
    for (const std::optional<qv::Json>& tree : cap->cond_math) {
      // An empty entry is a condition without a tree: it is neither checked nor a failure.
      if (!tree) continue;
      if (std::optional<std::string> message = checked(*tree, kSelftestConditionSize))
        counts.failures.push_back(row.id + "/" + key + " (condition): " + *message);
      else
        ++counts.conditions_with_typeset_math;
    }
  }
  return counts;
}

// An empty message in the result means the formula passed.
FormulaCheck check_formula_layout(const FontFamilies* fonts, const qv::Json& tree, float size) {
  FormulaCheck out;
  // The tree is checked before layout, so a rejected one is never laid out and its measurements
  // keep their defaults.
  if (std::optional<std::string> message = check_formula_tree(tree)) {
    out.message = std::move(message);
    return out;
  }
  const Rgba white{255, 255, 255, 255};
  const FormulaLayout layout = layout_formula(FormulaContext{fonts, white, white}, tree, FormulaStyle{size, size, true});
  out.width = layout.width;
  out.height = layout.height;
  out.depth = layout.depth;
  const bool finite = std::isfinite(layout.width) && std::isfinite(layout.height) && std::isfinite(layout.depth);
  // Width must be above zero, while height and depth need only be finite. The measurements stay in
  // the result even when this test fails.
  if (!finite || !(layout.width > 0.0f))
    out.message = "empty or not finite: " + shortest_float_text(layout.width) + " x " +
                  shortest_float_text(layout.height) + "+" + shortest_float_text(layout.depth);
  return out;
}

}  // namespace desktop
