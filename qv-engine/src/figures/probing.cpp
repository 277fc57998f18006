// Probing each sweep candidate close to the user's value: a candidate that
// changes nothing the figures would show is dropped; the others get the
// scale of their sweep, the outputs it plots and shades, and a score.
#include <algorithm>
#include <cmath>

#include "qv_engine/figures/sweep.h"

namespace qv::figures {
namespace {

enum class GroupKind { Near, Wide, Log, Walk };

// A set of values to solve together. When the group wins, its step, if it has one, and its kind
// are passed on to the candidate.
struct ProbeGroup {
  std::optional<double> step;
  std::vector<double> values;
  GroupKind kind = GroupKind::Near;
};

// Parallel vectors: user_values[j] belongs to outputs[j], and user_texts[k] to short_names[k]. The
// loops that compare probes with the user's answer index them together.
struct ProbeSetup {
  std::vector<OutputRef> outputs;
  std::vector<std::optional<double>> user_values;
  std::vector<std::string> short_names;
  std::vector<std::optional<std::string>> user_texts;
};

// Collects what the probes are compared against. A group led by a single entry of an output is
// watched as it stands; otherwise the first twelve outputs with finite numbers are. Up to four
// short texts are watched too, the label output first, so that a changed verdict counts even where
// the numbers hold still.
ProbeSetup probe_setup(const FigureContext& ctx) {
  ProbeSetup p;
  if (!ctx.group.empty() && ctx.group[0].entry) {
    p.outputs = ctx.group;
  } else {
    for (const auto& o : ctx.outputs) {
      if (p.outputs.size() >= 12) break;
      if (finite_number(o.value)) p.outputs.push_back(OutputRef::whole(o.name));
    }
  }
  for (const auto& r : p.outputs) p.user_values.push_back(output_number(ctx.outputs, r));
  if (ctx.label_output) p.short_names.push_back(*ctx.label_output);
  for (const auto& o : ctx.outputs) {
    if (p.short_names.size() >= 4) break;
    if (!value_short_text(o.value) || o.name.ends_with("_exact")) continue;
    if (std::find(p.short_names.begin(), p.short_names.end(), o.name) != p.short_names.end()) continue;
    p.short_names.push_back(o.name);
  }
  for (const auto& n : p.short_names) p.user_texts.push_back(named_short_text(ctx.outputs, n));
  return p;
}

// The order of the groups matters, since candidate_probing settles on the first one that changes
// something. A whole value of 10 is tried at 6 and 14, then at 9 and 11, 8 and 12, and so on;
// other values start at 40 percent either side and move closer before going wide.
std::vector<ProbeGroup> probe_groups(const SweepCandidate& c) {
  const double v = c.value;
  const bool is_entry = c.entry.has_value();
  const bool in_text = c.text_number.has_value();
  std::vector<ProbeGroup> groups;
  auto near = [&](double a, double b, std::optional<double> step = std::nullopt) {
    groups.push_back(ProbeGroup{step, {a, b}, GroupKind::Near});
  };
  if (c.whole) {
    const double s = std::max(std::round(0.4 * std::fabs(v)), 1.0);
    near(v - s, v + s);
    for (double d : {1.0, 2.0, 3.0, 4.0, 6.0}) near(v - d, v + d);
    // The walk steps outwards one at a time, nearest values first, for a change that the fixed
    // distances above step over.
    if (std::fabs(v) >= 10 && !is_entry && !in_text) {
      ProbeGroup walk{std::nullopt, {}, GroupKind::Walk};
      for (int k = 1; k <= 20; ++k) {
        walk.values.push_back(v - k);
        walk.values.push_back(v + k);
      }
      groups.push_back(std::move(walk));
    }
    return groups;
  }
  if (v != 0) {
    near(0.6 * v, 1.4 * v);
    near(0.9 * v, 1.1 * v);
    near(0.99 * v, 1.01 * v);
  } else {
    near(-0.5, 0.5);
    near(-0.05, 0.05);
  }
  // True for multiples of one half: 2.5 is probed at 2 and 3 with step 0.5, then at 1.5 and 3.5
  // with step 1.
  if (std::fabs(v) <= 50 && 2 * v == std::trunc(2 * v) && !is_entry && !in_text) {
    near(v - 0.5, v + 0.5, 0.5);
    near(v - 1, v + 1, 1.0);
  }
  // Twice the magnitude reaches across zero: 5 is probed at -5 and 15, and 0 at -3 and 3.
  const double a = v == 0 ? 3 : 2 * std::fabs(v);
  groups.push_back(ProbeGroup{std::nullopt, {v - a, v + a}, GroupKind::Wide});
  // A logarithmic scale needs positive values: 30 is probed at 3, 300, 10 and 90.
  if (v > 0 && !in_text && !c.columns) {
    groups.push_back(ProbeGroup{std::nullopt, {v / 10, 10 * v, v / 3, 3 * v}, GroupKind::Log});
  }
  return groups;
}

struct ProbePoint {
  std::vector<std::optional<double>> ys;
  std::vector<std::optional<std::string>> texts;
};

}  // namespace

std::vector<SweepCandidate> candidate_probing(FigureBudget& budget, const FigureContext& ctx,
                                              std::vector<SweepCandidate> candidates) {
  std::vector<SweepCandidate> out;
  if (candidates.empty()) return out;
  // With nine evaluations or fewer, probing would use up what the sweep itself needs, so the first
  // candidate is returned unprobed with the context's own outputs.
  if (remaining_evaluations(budget) <= 9) {
    SweepCandidate c = std::move(candidates[0]);
    c.plot_outputs = ctx.group;
    c.shading_output = ctx.label_output;
    const uint64_t r = remaining_evaluations(budget);
    const double v = c.value;
    if (!c.entry && !c.text_number && c.whole && v >= 16 && r <= 2) {
      std::vector<double> vals;
      // Ordered so that the earliest values are the most useful when few can be solved: 64 gives
      // 32, 16, 48, 8, 24, 4, 56, 2. Rounding can make two fractions coincide, hence the duplicate
      // check below.
      for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125}) {
        const double x = static_cast<double>(round_to_i64(f * v));
        if (!(x < v) || (c.min && x < *c.min)) continue;
        if (std::find(vals.begin(), vals.end(), x) == vals.end()) vals.push_back(x);
      }
      c.explicit_values = std::move(vals);
      c.log = true;
    } else if (!c.whole && v != 0 && r <= 5) {
      c.explicit_values = std::vector<double>{0.7 * v, 1.3 * v};
    }
    out.push_back(std::move(c));
    return out;
  }

  const ProbeSetup setup = probe_setup(ctx);
  std::vector<std::pair<double, SweepCandidate>> ranked;
  // The largest magnitude each output took, at the user's values and in
  // every probe.
  std::vector<double> magnitude(setup.outputs.size(), 0.0);
  for (std::size_t j = 0; j < magnitude.size(); ++j) {
    if (setup.user_values[j] && std::isfinite(*setup.user_values[j])) magnitude[j] = std::fabs(*setup.user_values[j]);
  }
  for (auto& cand : candidates) {
    // Stopping here drops the candidates not yet probed, so the order of the input decides who
    // gets a chance when evaluations run short.
    if (remaining_evaluations(budget) < 3) break;
    const auto [lo, hi] = sweep_range(cand);
    const double v = cand.value;
    const auto groups = probe_groups(cand);
    std::size_t attempts = 0;
    bool won = false;
    for (const auto& group : groups) {
      const bool walk = group.kind == GroupKind::Walk;
      if (remaining_evaluations(budget) < 3) break;
      // Attempts count solves without an answer too, which bounds the cost of a candidate that
      // keeps failing. The walk is exempt and has its own limit of eight answers.
      if (attempts >= 14 && !walk) break;
      std::vector<ProbePoint> points;
      std::size_t answered = 0;
      for (double x : group.values) {
        if (walk) {
          if (answered >= 8 || remaining_evaluations(budget) < 3) break;
          if ((cand.min && x < *cand.min) || (cand.max && x > *cand.max)) continue;
        } else if (cand.whole && (x < lo || x > hi || x == v)) {
          continue;
        }
        const auto answer = solve_for_figures(budget, inputs_with_value(ctx.given, cand, x));
        ++attempts;
        if (!answer) continue;
        ++answered;
        const auto outs = answer_outputs(*budget.model, budget.key, *answer);
        ProbePoint p;
        for (const auto& r : setup.outputs) p.ys.push_back(output_number(outs, r));
        for (std::size_t j = 0; j < p.ys.size(); ++j) {
          if (p.ys[j] && std::isfinite(*p.ys[j])) magnitude[j] = std::max(magnitude[j], std::fabs(*p.ys[j]));
        }
        for (const auto& n : setup.short_names) p.texts.push_back(named_short_text(outs, n));
        points.push_back(std::move(p));
      }
      std::vector<double> change(setup.outputs.size(), 0.0);
      for (const auto& p : points) {
        for (std::size_t j = 0; j < change.size(); ++j) {
          if (!p.ys[j] || !setup.user_values[j]) continue;
          const double y = *p.ys[j], y0 = *setup.user_values[j];
          // A relative change between 0 and 1: going from 10 to 30 gives 20 / 40 = 0.5, and a
          // change of sign gives 1. The tiny term keeps two zeros from dividing 0 by 0.
          const double d = std::fabs(y - y0) / (std::fabs(y) + std::fabs(y0) + 1e-300);
          if (d > change[j]) change[j] = d;  // NaN never wins
        }
      }
      double score = 0;
      for (double d : change) score = std::max(score, d);
      std::optional<std::string> differing;
      for (std::size_t k = 0; k < setup.short_names.size() && !differing; ++k) {
        for (const auto& p : points) {
          // The texts are optional, so one that appears or disappears counts as a difference as
          // well.
          if (p.texts[k] != setup.user_texts[k]) {
            differing = setup.short_names[k];
            break;
          }
        }
      }
      // The numeric part is at most 1, so a candidate that changes a text ranks no lower than one
      // that changes numbers alone.
      if (differing) score += 1;
      if (!(score > 1e-9)) continue;
      // This group wins: it fixes the candidate's scale and outputs.
      won = true;
      if (group.step) cand.step = group.step;
      cand.wide = group.kind == GroupKind::Wide;
      cand.log = group.kind == GroupKind::Log;
      cand.dense = walk;
      const auto& P = ctx.group;
      bool first_changes = false;
      if (!P.empty()) {
        const std::string label = output_ref_label(P[0]);
        for (std::size_t j = 0; j < setup.outputs.size(); ++j) {
          if (output_ref_label(setup.outputs[j]) == label) {
            first_changes = change[j] > 1e-9;
            break;
          }
        }
      }
      // The context's group is kept when its first output moves or is a single entry. Otherwise
      // the output with the largest change is plotted, the later one on a tie; when a text alone
      // changed, plot_outputs stays empty.
      if (!P.empty() && (first_changes || P[0].entry)) {
        cand.plot_outputs = P;
      } else {
        std::optional<std::size_t> best;
        for (std::size_t j = 0; j < change.size(); ++j) {
          if (change[j] > 1e-9 && (!best || change[j] >= change[*best])) best = j;
        }
        cand.plot_outputs.clear();
        if (best) cand.plot_outputs.push_back(setup.outputs[*best]);
      }
      cand.shading_output = differing ? differing : ctx.label_output;
      // The candidate is moved from here, so the loop over its groups must end at once.
      ranked.emplace_back(score, std::move(cand));
      break;
    }
    (void)won;
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // The main sweep, when probing kept it, leads whatever its score: it has
  // first claim on the evaluations.
  std::stable_partition(ranked.begin(), ranked.end(),
                        [&](const auto& r) { return is_main_sweep(ctx.inputs, r.second); });
  // Done after the probing loop so that the magnitudes include what the other candidates' probes
  // reached.
  for (auto& [score, cand] : ranked) {
    if (cand.plot_outputs.empty()) continue;
    for (std::size_t j = 0; j < setup.outputs.size(); ++j) {
      if (setup.outputs[j] == cand.plot_outputs[0]) cand.probed_magnitude = magnitude[j];
    }
  }
  for (auto& r : ranked) out.push_back(std::move(r.second));
  return out;
}

}  // namespace qv::figures
