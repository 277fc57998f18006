// The central page: the centred column with the not-read card, then the
// model overview or the capability page. Choices made while drawing
// (links, Compute, Reset) are applied after the part that holds them.
#include "desktop/app/page.h"

#include <algorithm>
#include <cmath>

#include "desktop/data/catalog.h"
#include "desktop/math/formula_tree.h"
#include "desktop/math/formula_view.h"
#include "page_widgets.h"

namespace desktop {

using namespace page_ui;

namespace {

RunStyle body(Rgba colour, bool oblique = false) { return run_style(TextStyle::Body, colour, oblique); }
// Takes the size of the Body style from the current ImGui context, so bold words stand level with
// body text in the same row.
RunStyle bold_body(Rgba colour) {
  return run_style(kBoldFamily, text_style(ImGui::GetCurrentContext(), TextStyle::Body).size, colour);
}

// ------------------------------------------------------------- not read

// Draws the not-read card; opens the alternative whose link was taken
// (after the card, before the face below it).
void not_read_card(DesktopApp& app, GuiContext& gui, const Palette& palette) {
  // Holds a copy of the hit, not a pointer: the list it comes from is destroyed by the reset
  // below, before open_capability reads the ids.
  std::optional<SearchHit> chosen;
  {
    // Needs app.not_read to be set; central_page checks that before the call.
    const NotReadResult& nr = *app.not_read;
    Framed card(card_style(palette));
    wrapped_text("Not read", bold_body(default_text_colour()));
    // The question as it was asked, not as the ask box holds it now.
    wrapped_text("Your question: " + nr.question, body(palette.muted, true));
    wrapped_text(nr.message, body(palette.bad));
    if (!nr.alternatives.empty()) {
      WrapRow row;
      row.text("Closest capabilities:", body(palette.muted));
      for (const SearchHit& hit : nr.alternatives) {
        row.gap();
        row.link(hit.name + " (" + hit.model_name + ")", body(palette.text));
      }
      // The result of end() is used as an index into alternatives, and a negative one means no
      // link was taken. This works because the loop adds exactly one link per alternative, in list
      // order; skipping or reordering hits there would open the wrong capability.
      const int taken = row.end();
      if (taken >= 0) chosen = nr.alternatives[static_cast<size_t>(taken)];
    }
  }
  add_space(10.0f);
  if (chosen) {
    app.not_read.reset();
    open_capability(app, gui, chosen->model_id, chosen->key, true);
  }
}

// ------------------------------------------------------------- overview

void model_overview(DesktopApp& app, GuiContext& gui, const Palette& palette, std::string model_id) {
  // A model id the catalogue does not know draws nothing at all.
  const IndexModel* row = catalog_row(model_id);
  if (row == nullptr) return;
  const float avail = ImGui::GetContentRegionAvail().x;
  {
    Framed card(card_style(palette));
    wrapped_text(upper_case(row->field), run_style(kBoldFamily, 11.5f, palette.muted));
    wrapped_text(row->display, run_style(kBoldFamily, 26.0f, default_text_colour()));
    wrapped_text(row->summary, body(palette.muted));
    // Sums the capabilities over the topics: topics holding 4, 0 and 3 give "7 capabilities in 3
    // topics".
    size_t count = 0;
    for (const auto& t : row->topics) count += t.caps.size();
    wrapped_text(std::to_string(count) + " capabilities in " + std::to_string(row->topics.size()) +
                     " topics \u00b7 version " + row->version,
                 body(palette.accent));
  }
  add_space(10.0f);

  // Only noted while the topics are drawn and acted on after the last row, so the view is not
  // replaced in the middle of the loops.
  std::optional<std::string> chosen;
  const int per_row = overview_columns(avail);
  const size_t n = row->topics.size();
  // Each pass draws one row of cards. With 7 topics and 3 columns, first takes 0, 3 and 6, and the
  // last row leaves its cells for 8 and 9 empty through the early return. overview_columns gives 1
  // to 3, so the step is never zero and the loop ends.
  for (size_t first = 0; first < n; first += static_cast<size_t>(per_row)) {
    columns(per_row, [&](int c) {
      const size_t i = first + static_cast<size_t>(c);
      if (i >= n) return;
      const IndexTopic& topic = row->topics[i];
      // The topic index and, below, the capability index go on the ID stack, so equal descriptions
      // in one topic or in two still get separate ImGui ids.
      ImGui::PushID(static_cast<int>(i));
      {
        Framed card(card_style(palette));
        wrapped_text(topic.name, run_style(kBoldFamily, 15.0f, default_text_colour()));
        add_space(2.0f);
        for (size_t k = 0; k < topic.caps.size(); ++k) {
          ImGui::PushID(static_cast<int>(k));
          if (link_line(topic.caps[k].description, body(palette.text))) chosen = topic.caps[k].id;
          ImGui::PopID();
        }
      }
      ImGui::PopID();
    });
    add_space(6.0f);
  }
  if (chosen) open_capability(app, gui, model_id, *chosen, true);
}

// ------------------------------------------------------- capability page

bool same_page(const SearchHit& hit, std::string_view model_id, std::string_view key) {
  // Both parts have to match: an equal key under another model is a different page.
  return hit.model_id == model_id && hit.key == key;
}

// The reading card; gives the other reading whose link was taken.
std::optional<CapabilityRef> reading_summary(const DesktopApp& app, const CapabilityPage& page,
                                             std::string_view model_id, const Palette& palette) {
  // Needs app.reading to be set; capability_face calls this only after reading_card_shown has said
  // yes.
  const QuestionReading::Read& reading = *app.reading;
  // True when the page shown is the reading's main hit, false when it is one of the alternatives.
  // The message and the inputs read from the question are shown only for the main hit; an
  // alternative is marked "(your choice)" instead.
  const bool own = same_page(reading.hit, model_id, page.key);
  std::optional<CapabilityRef> chosen;
  {
    Framed card(card_style(palette));
    WrapRow head;
    head.text("Read as:", bold_body(default_text_colour()));
    head.gap();
    head.text(page.title, bold_body(palette.accent));
    if (!own) {
      head.gap();
      head.text("(your choice)", body(palette.muted));
    }
    head.end();
    wrapped_text("Your question: " + quoted_question(reading.question), body(palette.muted, true));
    if (own && !reading.answered && !reading.message.empty()) wrapped_text(reading.message, body(palette.bad));
    if (own && !reading.inputs.empty()) {
      std::string items;
      for (const ReadInput& in : reading.inputs) {
        if (!items.empty()) items += ", ";
        items += in.name + " = " + in.value;
        if (!in.unit.empty()) items += " " + in.unit;
      }
      wrapped_text("Read from the question: " + items + ".", run_style(TextStyle::Small, palette.muted));
    }
    // The other readings on offer, leaving out the page already shown. With hit A and alternatives
    // B and C, page A lists B and C, while page B lists A and then C. The pointers go into
    // app.reading, which stays unchanged while the card is drawn.
    std::vector<const SearchHit*> others;
    if (!same_page(reading.hit, model_id, page.key)) others.push_back(&reading.hit);
    for (const SearchHit& alt : reading.alternatives)
      if (!same_page(alt, model_id, page.key)) others.push_back(&alt);
    if (!others.empty()) {
      WrapRow row;
      row.text("Or read as:", body(palette.muted));
      for (const SearchHit* hit : others) {
        row.gap();
        // The model's name is added only when the reading belongs to another model than this page.
        row.link(hit->model_id != model_id ? hit->name + " (" + hit->model_name + ")" : hit->name, body(palette.text));
      }
      const int taken = row.end();
      if (taken >= 0) {
        const SearchHit& hit = *others[static_cast<size_t>(taken)];
        // Copies the ids out, so the caller can use them after the pointers are gone, once the
        // rest of the page is drawn.
        chosen = CapabilityRef{hit.model_id, hit.key};
      }
    }
  }
  add_space(10.0f);
  return chosen;
}

// The card appears only when the reading's target is this very page and the page is also the main
// hit or one of the alternatives. A reading left over from another page therefore shows nothing
// here.
bool reading_card_shown(const DesktopApp& app, const CapabilityPage& page, std::string_view model_id) {
  if (!app.reading || !app.reading_target) return false;
  if (app.reading_target->model_id != model_id || app.reading_target->key != page.key) return false;
  if (same_page(app.reading->hit, model_id, page.key)) return true;
  return std::any_of(app.reading->alternatives.begin(), app.reading->alternatives.end(),
                     [&](const SearchHit& alt) { return same_page(alt, model_id, page.key); });
}

// The formula of condition i: its tree when there is one and it is well formed.
const qv::Json* condition_formula(const CapData& cap, size_t i) {
  // The tests run in this order so that nothing is dereferenced before it is known to exist:
  // cond_math may be shorter than the conditions, hold an empty entry, or hold a JSON null. Each
  // case gives null, and the caller still passes the condition's text.
  if (i >= cap.cond_math.size() || !cap.cond_math[i] || cap.cond_math[i]->is_null()) return nullptr;
  // A value from the check means the tree was refused. The pointer returned below goes into cap
  // and is good only as long as cap is.
  if (check_formula_tree(*cap.cond_math[i]).has_value()) return nullptr;
  return &*cap.cond_math[i];
}

void capability_header(const CapabilityPage& page, std::string_view model_id, const Palette& palette) {
  {
    Framed card(card_style(palette));
    const IndexModel* row = catalog_row(model_id);
    // A model that is not in the catalogue is shown by its id.
    const std::string display = row != nullptr ? row->display : std::string(model_id);
    wrapped_text(upper_case(display + " \u00b7 " + page.topic), run_style(kBoldFamily, 11.5f, palette.muted));
    wrapped_text(page.title, run_style(kBoldFamily, 24.0f, default_text_colour()));
    if (const CapData* cap = page.cap_data) {
      // Either form of the equation is enough to draw the box; without a tree, show_equation gets
      // null and the runs alone.
      if (!cap->eq.empty() || cap->math) {
        add_space(4.0f);
        std::vector<EquationRun> runs;
        runs.reserve(cap->eq.size());
        for (const EqRun& r : cap->eq) runs.emplace_back(r.text, r.style);
        Framed box(FrameStyle{palette.well, palette.border, 14.0f, 10.0f, 8.0f});
        show_equation(runs, cap->math ? &*cap->math : nullptr, palette.text);
      }
      if (!cap->purpose.empty()) {
        add_space(4.0f);
        wrapped_text(cap->purpose, body(default_text_colour()));
      }
      if (!cap->conditions.empty()) {
        add_space(4.0f);
        section_heading(palette.muted, "Holds when");
        for (size_t i = 0; i < cap->conditions.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          show_condition(condition_formula(*cap, i), cap->conditions[i], palette.text, palette.accent);
          ImGui::PopID();
        }
      }
    }
  }
  add_space(10.0f);
}

void capability_face(DesktopApp& app, GuiContext& gui, const Palette& palette) {
  // Any other view, or a capability view without a page, draws nothing.
  auto* view = std::get_if<CapabilityView>(&app.view);
  if (view == nullptr || !view->page) return;
  CapabilityPage& page = *view->page;
  // A page without a model entry counts as belonging to kModelId. The id is a string of its own
  // and does not depend on the page staying alive.
  const std::string model_id(page.model_entry != nullptr ? page.model_entry->id : kModelId);

  // 1. What was read from the question.
  std::optional<CapabilityRef> other_reading;
  if (reading_card_shown(app, page, model_id)) other_reading = reading_summary(app, page, model_id, palette);

  // 2. Title, equation, purpose and conditions.
  capability_header(page, model_id, palette);

  // 3. The form, with the focus request taken for this drawing only.
  const std::optional<std::string> focus = std::exchange(app.pending_focus, std::nullopt);
  // input_form only records here what was pressed. It is carried out in step 6, after the result
  // and figures below have been drawn from the page as it stands.
  FormActions actions;
  {
    Framed card(card_style(palette));
    input_form(page.form, page.key, page.busy, focus, palette, actions);
  }
  add_space(10.0f);

  // 4. Outcome and explanation.
  if (page.result) {
    {
      Framed card(card_style(palette));
      outcome_view(*page.result, gui, palette);
    }
    add_space(10.0f);
    if (page.result->solved && page.result->explanation) {
      {
        Framed card(card_style(palette));
        wrapped_text("What this means", run_style(kBoldFamily, 17.0f, default_text_colour()));
        wrapped_text(*page.result->explanation, body(default_text_colour()));
      }
      add_space(10.0f);
    }
  }

  // 5. Figures.
  if (!page.figures.empty())
    figures_block(page.figures, palette, ImGui::GetContentRegionAvail().x);
  else if (page.result && page.result->solved && !page.busy)
    wrapped_text("No figure is drawn for these inputs.", run_style(TextStyle::Small, palette.muted));

  // 6. The choices, in order. The page may be replaced by the last one, so
  // nothing of it is used after.
  if (actions.reset) reset_form(page.form);
  // Reset computes too, and because reset_form has already run, it computes from the example
  // values rather than from what was typed.
  if (actions.compute || actions.reset) start_compute(app, gui);
  if (other_reading) open_reading(app, gui, other_reading->model_id, other_reading->key);
}

}  // namespace

void central_page(DesktopApp& app, GuiContext& gui, const Palette& palette) {
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // The scroll request applies to the next window begun, so it has to come before BeginChild. The
  // -1 leaves the horizontal scroll alone, and clearing the flag lets the user scroll freely from
  // the next frame on.
  if (app.scroll_to_top) {
    ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f));
    app.scroll_to_top = false;
  }
  // ImGui gives a child size of zero or below a special meaning (fill the rest, or keep a distance
  // from the far edge), so both sides are held at 1 or more.
  ImGui::BeginChild("##central-page", ImVec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f)), false,
                    ImGuiWindowFlags_NoBackground);
  // Measured inside the child, so a vertical scrollbar is already taken off. A width of 1200 gives
  // a column of 1180 with a margin of 10; a width of 1000 gives 986 with a margin of 7.
  const PageColumn column = page_column(ImGui::GetContentRegionAvail().x);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + column.margin);
  in_column(column.width, [&] {
    // Comes before the view is tested: a link taken in this card opens a capability at once, and
    // the tests below then see the view as it is after that.
    if (app.not_read) not_read_card(app, gui, palette);
    if (std::holds_alternative<HomeView>(app.view)) {
      model_overview(app, gui, palette, std::string(kModelId));
    } else if (const auto* overview = std::get_if<OverviewView>(&app.view)) {
      // A copy: opening a capability replaces the view that holds the id.
      model_overview(app, gui, palette, overview->model_id);
    } else {
      capability_face(app, gui, palette);
    }
    add_space(24.0f);
  });
  // Dear ImGui wants EndChild for every BeginChild, whatever that returned, so its result is not
  // tested.
  ImGui::EndChild();
}

}  // namespace desktop
