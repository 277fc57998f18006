// The figure context: the main output, the numeric group, the answer
// summary, the short-text output and the declared inputs.
#include <cmath>

#include "qv_engine/figures/context.h"

namespace qv::figures {

namespace {

// Gathers what the figure kinds need to know about one answer: its outputs, the output or outputs
// to plot, a short summary line, a text output for labels and a description of each declared
// input. figure_context does the steps in order, since the plotted group depends on the main
// output's name and the summary depends on both. Inputs come from the procedure under the key or,
// failing that, from the relation, whose symbols are all treated as numbers. Without outputs there
// is no context, and the summary step relies on that.
std::string kind_unit(const Model& model, std::string_view kind) {
  if (kind == "number") return {};
  const Kind* k = model.find_kind(kind);
  return k ? k->unit : std::string();
}

std::vector<OutputRef> numeric_group(const std::vector<OutputEntry>& outputs, const std::string& primary) {
  std::vector<std::pair<const OutputEntry*, double>> numeric;
  for (const OutputEntry& e : outputs)
    if (auto x = finite_number(e.value)) numeric.emplace_back(&e, *x);
  std::vector<OutputRef> group;
  if (!numeric.empty()) {
    // The first numeric output stands in when the primary one is missing or not a finite number.
    auto m = numeric.front();
    for (const auto& n : numeric) {
      if (n.first->name == primary) {
        m = n;
        break;
      }
    }
    group.push_back(OutputRef::whole(m.first->name));
    const std::string& u = m.first->unit;
    // Without a real unit there is no sign that other outputs can share an axis, so the main one
    // stays alone.
    if (u.empty() || u == "1") return group;
    const double am = std::fabs(m.second);
    for (const auto& [o, x] : numeric) {
      if (group.size() > 2) break;
      if (o->name == m.first->name || o->unit != u) continue;
      const double ao = std::fabs(x);
      // A zero on either side would break the ratio below, so such outputs are left out.
      if (!(am > 0) || !(ao > 0)) continue;
      // Keeps companions readable on one scale: beside a main value of 10, 250 (ratio 25) joins
      // and 400 (ratio 40) does not.
      if (std::max(am / ao, ao / am) > 30) continue;
      group.push_back(OutputRef::whole(o->name));
    }
    return group;
  }
  // No plain number: the first short list of numbers, the main output first.
  std::vector<const OutputEntry*> order;
  for (const OutputEntry& e : outputs)
    if (e.name == primary) order.push_back(&e);
  for (const OutputEntry& e : outputs)
    if (e.name != primary) order.push_back(&e);
  for (const OutputEntry* e : order) {
    if (!e->value.is_array()) continue;
    const auto& items = e->value.items();
    if (items.empty() || items.size() > 6) continue;
    if (!json_numbers(items)) continue;
    // A list of 6 numbers qualifies but gives only its items 0 to 3; a list of 7 is passed over
    // above and the next output is tried.
    for (size_t i = 0; i < std::min<size_t>(items.size(), 4); ++i) group.push_back(OutputRef::item(e->name, i));
    break;
  }
  return group;
}

std::string answer_summary(const std::vector<OutputEntry>& outputs, const std::string& primary,
                           const std::vector<OutputRef>& group) {
  const OutputEntry* s = nullptr;
  for (const OutputEntry& e : outputs) {
    if (e.name == primary && output_text(e)) {
      s = &e;
      break;
    }
  }
  if (!s && !group.empty() && !group.front().entry) {
    for (const OutputEntry& e : outputs) {
      if (e.name == group.front().name) {
        s = &e;
        break;
      }
    }
  }
  // Needs at least one output; figure_context returns before this call when there are none.
  if (!s) s = &outputs.front();
  std::string t = output_text(*s).value_or("");
  const size_t ct = char_count(t);
  if (!finite_number(s->value)) {
    for (const OutputEntry& e : outputs) {
      if (e.name == s->name || !finite_number(e.value)) continue;
      if (auto o = output_text(e)) {
        // The part that must survive the cut to 64 comes first. A 50-character text with a
        // 6-character number makes 56 and leads; a 70-character text goes behind the number.
        std::string joined = ct + char_count(*o) <= 60 ? t + ";  " + *o : *o + ";  " + t;
        return shorten_text(joined, 64);
      }
      break;
    }
  }
  if (ct <= 34) {
    for (const OutputEntry& e : outputs) {
      if (&e == s) continue;
      if (auto o = output_text(e)) {
        // The separator takes 3 characters, so a pair of 55 comes to 58 and is not cut below. Only
        // the first other output with a text is tried, whether or not it fits.
        if (ct + char_count(*o) <= 55) t = t + ";  " + *o;
        break;
      }
    }
  }
  return shorten_text(t, 64);
}

// Marks the input the primary output is written as a function of: the
// first declared number input whose symbol stands alone in parentheses in
// the output's meaning ("X(f) (real, in amplitude-seconds)" names f).
void mark_main_input(const Procedure& proc, FigureContext& ctx) {
  const OutputSpec* primary = nullptr;
  for (const OutputSpec& o : proc.outputs) {
    if (o.symbol == ctx.primary) primary = &o;
  }
  if (!primary) return;
  for (FigureInput& in : ctx.inputs) {
    if (in.type != "number" || in.symbol.empty()) continue;
    if (primary->meaning.find("(" + in.symbol + ")") != std::string::npos) {
      in.main = true;
      return;
    }
  }
}

}  // namespace

// Returns a pointer into the caller's inputs, or null for an unknown name, so it must not outlive
// them.
const FigureInput* find_input(std::span<const FigureInput> inputs, std::string_view symbol) {
  for (const auto& fi : inputs) {
    if (fi.symbol == symbol) return &fi;
  }
  return nullptr;
}

std::optional<FigureContext> figure_context(const Model& model, std::string_view key, const Answer& answer,
                                            std::span<const GivenInput> given) {
  FigureContext ctx;
  ctx.outputs = answer_outputs(model, key, answer);
  if (ctx.outputs.empty()) return std::nullopt;
  const Procedure* proc = model.find_procedure(key);
  ctx.primary = proc ? proc->primary : answer.target.value_or("");
  ctx.group = numeric_group(ctx.outputs, ctx.primary);

  for (const OutputEntry& e : ctx.outputs) {
    if (e.name.ends_with("_exact") || e.name.find("form") != std::string::npos) continue;
    if (value_short_text(e.value)) {
      ctx.label_output = e.name;
      break;
    }
  }

  ctx.summary = answer_summary(ctx.outputs, ctx.primary, ctx.group);

  if (proc) {
    for (const InputSpec& spec : proc->inputs) {
      FigureInput in;
      if (spec.min) in.min = spec.min->value;
      if (spec.max) in.max = spec.max->value;
      in.spec = spec;
      in.symbol = spec.symbol;
      in.meaning = spec.meaning;
      in.type = spec.type.empty() ? std::string("number") : spec.type;
      in.unit = kind_unit(model, spec.kind);
      // A boolean gets its two choices spelled out here so that bars_over_choices can treat it
      // like a choice input.
      in.choices = in.type == "boolean" ? std::vector<std::string>{"true", "false"} : spec.choices;
      ctx.inputs.push_back(std::move(in));
    }
    mark_main_input(*proc, ctx);
  } else if (const Relation* rel = model.find_relation(key)) {
    for (const RelationSymbol& q : rel->symbols) {
      FigureInput in;
      if (q.sign == "nonnegative" || q.sign == "positive") in.min = 0.0;
      in.symbol = q.name;
      in.meaning = q.desc;
      in.type = "number";
      in.unit = kind_unit(model, q.kind);
      ctx.inputs.push_back(std::move(in));
    }
  }
  ctx.given = given;
  return ctx;
}

}  // namespace qv::figures
