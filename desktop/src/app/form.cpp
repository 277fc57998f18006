// The form card of the capability page: the quantity to find (for forms
// that let the user choose it), one editor per input with its unit field,
// and the compute bar.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "desktop/app/key_input.h"
#include "desktop/app/paste.h"
#include "desktop/app/page.h"
#include "page_widgets.h"
#include "text_field.h"

namespace desktop {

using namespace page_ui;

namespace {

constexpr Rgba kComputeFill{0xe0, 0x30, 0x6f, 255};
constexpr Rgba kComputeHovered{0xe8, 0x4d, 0x86, 255};
constexpr Rgba kComputeActive{0xc4, 0x22, 0x5d, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// A text field that lost the keyboard focus to an Enter press asks for a
// computation.
void compute_on_enter(FormActions& actions) {
  // The toolkit answers this for the last item made, so the call has to follow its text field
  // directly. Leaving the field by a click or by Tab deactivates it too, and the check for Enter
  // keeps those from starting a computation.
  if (ImGui::IsItemDeactivated() && enter_pressed()) actions.compute = true;
}

// A selectable entry showing the text as it stands (the toolkit would read
// "##" in a label as the start of an identity).
bool selectable_text(std::string_view text, bool selected, int index) {
  // The label is the same for all entries, so the index alone tells them apart; entries with equal
  // texts still need different indices.
  ImGui::PushID(index);
  const bool chosen = ImGui::Selectable("##entry", selected);
  ImGui::PopID();
  // The rectangle is that of the selectable just made. Drawing the text after it puts the text on
  // top of the highlight.
  const ImVec2 min = ImGui::GetItemRectMin();
  ImGui::GetWindowDrawList()->AddText(min, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
  return chosen;
}

// A drop-down list `width` wide whose closed text is `preview`, drawn as it
// stands. `entries` draws the open list.
void drop_down(const char* id, float width, std::string_view preview, const std::function<void()>& entries) {
  // Taken before the combo moves the cursor, since the closed text is drawn over the box
  // afterwards.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::SetNextItemWidth(width);
  // The toolkit gets an empty preview and draws only the box and its arrow. EndCombo belongs
  // inside the branch: it may be called only when BeginCombo gave true.
  if (ImGui::BeginCombo(id, "", ImGuiComboFlags_HeightLarge)) {
    entries();
    ImGui::EndCombo();
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float h = ImGui::GetFrameHeight();
  const ImVec2 text_min(pos.x + style.FramePadding.x, pos.y + style.FramePadding.y);
  // The arrow takes a square as wide as the frame is high at the right end, and the text is cut
  // off before it: a box 200 wide and 25 high shows text up to 175. In a box narrower than its
  // height the limit falls back to the left edge, and the test below then draws no text.
  const ImVec2 clip_max(pos.x + std::max(width - h, 0.0f), pos.y + h);
  if (!preview.empty() && clip_max.x > text_min.x) {
    dl->PushClipRect(pos, clip_max, true);
    dl->AddText(text_min, ImGui::GetColorU32(ImGuiCol_Text), preview.data(), preview.data() + preview.size());
    dl->PopClipRect();
  }
}

std::string entry_text(const FormInput& in) { return in.symbol + " \u2014 " + in.meaning; }

void target_choice(CapabilityForm& form, std::string_view key) {
  const RunStyle bold = run_style(kBoldFamily, text_style(ImGui::GetCurrentContext(), TextStyle::Body).size,
                                  default_text_colour());
  // CalcTextSize measures in the current font, so the bold font is set for the measuring only.
  const float find_w = [&] {
    FontScope f(bold.font);
    return ImGui::CalcTextSize("Find").x;
  }();
  const float left = ImGui::GetContentRegionAvail().x - find_w - ImGui::GetStyle().ItemSpacing.x;
  // The list takes what "Find" leaves of the line, less 8, within 40 to 460. With 300 available, a
  // word 30 wide and a spacing of 8, left is 262 and the list is 254 wide; with 600 available it
  // stops at 460. The lower bound keeps the width positive in a very narrow card.
  const float width = std::max(std::min(left - 8.0f, 460.0f), 40.0f);

  // Empty while no target is set, and the bare symbol if no input carries it. The text is made
  // before the list runs, so a choice made in this frame shows in the closed box from the next
  // one.
  std::string preview;
  if (form.target) {
    preview = *form.target;
    for (const auto& in : form.inputs)
      if (in.symbol == *form.target) {
        preview = entry_text(in);
        break;
      }
  }
  WrapRow row;
  row.text("Find", bold);
  row.gap();
  row.widget(ImVec2(width, ImGui::GetFrameHeight()), [&] {
    // The key becomes part of the list's identity, so forms with different keys do not share the
    // open state of one list.
    ImGui::PushID(key.data(), key.data() + key.size());
    drop_down("##target", width, preview, [&] {
      for (size_t i = 0; i < form.inputs.size(); ++i) {
        const FormInput& in = form.inputs[i];
        const bool selected = form.target && *form.target == in.symbol;
        // Picking the entry that is already the target assigns nothing.
        if (selectable_text(entry_text(in), selected, static_cast<int>(i)) && !selected) form.target = in.symbol;
      }
    });
    ImGui::PopID();
  });
  row.end();
}

void input_label(const FormInput& in, const Palette& palette) {
  WrapRow row;
  row.text(in.symbol, run_style(TextStyle::Monospace, palette.accent));
  row.gap();
  row.text(in.required ? in.meaning : in.meaning + " (optional)", run_style(TextStyle::Small, palette.muted));
  row.end();
}

void choice_list(FormInput& in, const std::vector<std::string>& choices, float width) {
  const std::string_view closed =
      !in.value_text.empty() ? std::string_view(in.value_text)
                             : (in.required ? std::string_view("\u2014 choose \u2014") : "\u2014 default \u2014");
  drop_down("##choice", width, closed, [&] {
    int n = 0;
    // An empty value stands for the default, so only optional inputs offer this entry. The counter
    // moves on only when the entry is made: the first choice has index 1 in an optional input and
    // 0 in a required one.
    if (!in.required && selectable_text("\u2014 default \u2014", in.value_text.empty(), n++)) in.value_text.clear();
    for (const auto& c : choices) {
      const bool selected = c == in.value_text;
      if (selectable_text(c, selected, n++) && !selected) in.value_text = c;
    }
  });
}

void input_widget(FormInput& in, const std::optional<std::string>& focus, FormActions& actions) {
  const float row_width = ImGui::GetContentRegionAvail().x;
  const EditorWidths w = editor_widths(row_width, in.si_unit);
  // A failed paste into either field says why under the row, in front of
  // what lies below it, which stays where it is.
  const ImVec2 row_min = ImGui::GetCursorScreenPos();
  float row_bottom = row_min.y;
  std::optional<std::string> failed_paste;
  if (in.type == "boolean") {
    static const std::vector<std::string> kBoolean = {"true", "false"};
    choice_list(in, kBoolean, w.value);
  } else if (in.type == "choice") {
    choice_list(in, in.choices, w.value);
  } else {
    // The kind of input is tested first, so an optional vector or matrix shows its example and not
    // the hint about the default.
    const char* hint = in.type == "vector"   ? "e.g. 1, 2, 3"
                       : in.type == "matrix" ? "e.g. [[1, 2], [3, 4]]"
                       : !in.required        ? "leave empty for the default"
                                             : nullptr;
    FontScope mono(TextStyle::Monospace);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
    // This acts on the next item made, so it has to stay ahead of input_text.
    if (focus && *focus == in.symbol) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(w.value);
    {
      // A pasted column of numbers becomes a list, not one long number.
      std::optional<ListPasteScope> list;
      // The scope exists for vectors only and ends with this block, so the unit field below pastes
      // in the ordinary way.
      if (in.type == "vector") list.emplace();
      input_text("##value", in.value_text, hint, failed_paste);
    }
    // This rectangle and compute_on_enter both read the last item, so no other item may come
    // between them and input_text.
    row_bottom = std::max(row_bottom, ImGui::GetItemRectMax().y);
    compute_on_enter(actions);
    ImGui::PopStyleVar();
  }
  // A unit width of 0 means that the input has no unit field.
  if (w.unit > 0.0f) {
    ImGui::SameLine(0.0f, 8.0f);
    FontScope mono(TextStyle::Monospace);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6.0f, 4.0f));
    ImGui::SetNextItemWidth(w.unit);
    input_text("##unit", in.unit_text, nullptr, failed_paste);
    row_bottom = std::max(row_bottom, ImGui::GetItemRectMax().y);
    compute_on_enter(actions);
    ImGui::PopStyleVar();
    hover_text("Unit (any unit of the same kind, e.g. " + in.si_unit + ")");
  }
  if (failed_paste) paste_failure_line(*failed_paste, ImRect(row_min, ImVec2(row_min.x + row_width, row_bottom)));
}

// A small turning arc, drawn while a computation runs.
void spinner(float size, Rgba colour) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size, size));
  // The dummy item has already taken its place in the layout, so leaving early when it is scrolled
  // out of view moves nothing.
  if (!ImGui::IsItemVisible()) return;
  // The margin of 3 leaves room for half the stroke (1.25) inside the square: a size of 30 gives a
  // radius of 12.
  const float r = size * 0.5f - 3.0f;
  const ImVec2 c(pos.x + size * 0.5f, pos.y + size * 0.5f);
  // The arc turns 6 radians a second, about one turn in 1.05 s. The remainder is taken in double
  // before narrowing, so the motion stays smooth however long the program has run.
  const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2.0 * std::numbers::pi));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PathArcTo(c, r, start, start + std::numbers::pi_v<float> * 1.5f, 24);
  dl->PathStroke(colour.to_imgui(), ImDrawFlags_None, 2.5f);
}

void compute_bar(bool busy, const Palette& palette, FormActions& actions) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float body = text_style(ImGui::GetCurrentContext(), TextStyle::Body).size;
  const FontPick bold = family_font(kBoldFamily, body);
  const FontPick button = text_style_font(TextStyle::Button);
  auto measure = [](FontPick f, const char* text) {
    FontScope s(f);
    return ImGui::CalcTextSize(text).x;
  };
  // The width grows with the font but not below 110: a text 90 wide with padding 8 needs 106 and
  // gets 110, one 120 wide gets 136.
  const ImVec2 compute_size(std::max(measure(bold, "Compute") + style.FramePadding.x * 2.0f, 110.0f), 30.0f);
  const ImVec2 reset_size(std::max(measure(button, "Reset") + style.FramePadding.x * 2.0f, 80.0f), 30.0f);
  const float control = theme_style(ImGui::GetCurrentContext(), theme_is_dark(ImGui::GetCurrentContext())).control_height;

  WrapRow row;
  row.line_gap(style.ItemSpacing.y);
  row.widget(compute_size, [&] {
    ImGui::BeginDisabled(busy);
    ImGui::PushStyleColor(ImGuiCol_Button, kComputeFill.to_vec4());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kComputeHovered.to_vec4());
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kComputeActive.to_vec4());
    ImGui::PushStyleColor(ImGuiCol_Text, kWhite.to_vec4());
    {
      FontScope f(bold);
      if (ImGui::Button("Compute", compute_size)) actions.compute = true;
    }
    // The count has to match the colours pushed above, or the style stack is left unbalanced.
    ImGui::PopStyleColor(4);
    hover_text("Enter");
    ImGui::EndDisabled();
  });
  row.gap();
  row.widget(reset_size, [&] {
    FontScope f(button);
    if (ImGui::Button("Reset", reset_size)) actions.reset = true;
    hover_text("Back to the worked example");
  });
  if (busy) {
    row.gap();
    row.widget(ImVec2(control, control), [&] { spinner(control, palette.accent); });
  }
  row.gap();
  row.text("Runs on this computer, offline.", run_style(TextStyle::Body, palette.muted), true);
  row.end();
}

}  // namespace

// Edits the form in place, while a wish to compute or reset is only flagged in actions for the
// caller to carry out.
void input_form(CapabilityForm& form, std::string_view key, bool busy, const std::optional<std::string>& focus,
                const Palette& palette, FormActions& actions) {
  wrapped_text("Compute", run_style(kBoldFamily, 17.0f, default_text_colour()));
  wrapped_text(form.choose_target
                   ? "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute."
                   : "Fill in the inputs (prefilled with a worked example), then press Compute.",
               run_style(TextStyle::Body, palette.muted));
  add_space(6.0f);
  if (form.choose_target) {
    target_choice(form, key);
    add_space(4.0f);
  }
  std::vector<size_t> shown;
  // The quantity to find gets no editor. The drop-down has already run, so a new target is hidden
  // in this same frame: with four inputs and the second as target, shown holds 0, 2 and 3.
  for (size_t i = 0; i < form.inputs.size(); ++i)
    if (!(form.target && form.inputs[i].symbol == *form.target)) shown.push_back(i);
  // Has to be at least 1, because the loop below advances by it.
  const int per_row = form_columns(ImGui::GetContentRegionAvail().x);
  // The fields' identities do not depend on the columns, so a field keeps
  // its cursor when the window is resized.
  for (size_t first = 0; first < shown.size(); first += static_cast<size_t>(per_row)) {
    columns(per_row, [&](int c) {
      const size_t k = first + static_cast<size_t>(c);
      // The last row may be short: with three fields in two columns its second cell asks for
      // position 3 and stays empty.
      if (k >= shown.size()) return;
      FormInput& in = form.inputs[shown[k]];
      ImGui::PushID(in.symbol.data(), in.symbol.data() + in.symbol.size());
      // The index is the input's place in the form, not among the fields shown, so hiding another
      // quantity does not change it. It also keeps inputs with equal symbols apart.
      ImGui::PushID(static_cast<int>(shown[k]));
      input_label(in, palette);
      input_widget(in, focus, actions);
      ImGui::PopID();
      ImGui::PopID();
    });
    add_space(4.0f);
  }
  add_space(6.0f);
  compute_bar(busy, palette, actions);
}

}  // namespace desktop
