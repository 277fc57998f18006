// The side panel: the search field, then either the search results or the
// model's topic tree. Both open capability pages through open_capability.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>

#include "desktop/app/key_input.h"
#include "desktop/app/panels.h"
#include "desktop/search/search.h"
#include "panel_widgets.h"
#include "text_field.h"
#include "qv_engine/num/parse_float.h"

namespace desktop {

namespace {

// Turns the text of the search field into a choice between two lists, drawn in a scrolling child
// window. search_box is the entry: it draws the field, searches with the text as just edited,
// applies the keys to app.highlighted_row, and then calls search_results or topic_tree. Both lists
// remember a click while drawing and act on it after their loop. Requests such as focus_search and
// reveal wait in DesktopApp until the code here takes them and clears them.
constexpr uint64_t kSearchLimit = 60;
constexpr float kTreeTextSize = 13.5f;


// Scrolls the current window by the least amount that shows [top, bottom]
// (screen coordinates) whole.
void keep_visible(float top, float bottom) {
  const float view_top = ImGui::GetWindowPos().y;
  const float view_bottom = view_top + ImGui::GetWindowHeight();
  // The top is tested first, so a span that overruns both edges is aligned at its top. With a view
  // from 100 to 500, a row from 490 to 530 scrolls by 30.
  if (top < view_top)
    ImGui::SetScrollY(ImGui::GetScrollY() - (view_top - top));
  else if (bottom > view_bottom)
    ImGui::SetScrollY(ImGui::GetScrollY() + (bottom - view_bottom));
}

// One text line cut with an ellipsis where the row ends.
void row_text(ImDrawList* dl, ImVec2 pos, float max_x, std::string_view text, ImU32 colour) {
  // RenderTextEllipsis has no colour parameter and draws in the style's text colour, so the colour
  // is pushed around the call.
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  const float line_h = ImGui::GetTextLineHeight();
  ImGui::RenderTextEllipsis(dl, pos, ImVec2(max_x, pos.y + line_h), max_x, max_x, text.data(),
                            text.data() + text.size(), nullptr);
  ImGui::PopStyleColor();
}

void search_results(DesktopApp& app, GuiContext& gui, const Palette& palette, const std::vector<SearchHit>& rows) {
  if (rows.empty()) {
    panel::wrapped_text(kNothingMatches, palette.muted);
    return;
  }
  const Rgba highlight = straight_alpha(premultiplied_selection(palette.accent, app.dark ? 0.22f : 0.10f));
  const float width = ImGui::GetContentRegionAvail().x;
  const float line_h = ImGui::GetTextLineHeight();
  const float pad_x = 8.0f, pad_y = 5.0f, line_gap = 2.0f;
  // Must match the offsets the two lines are drawn at below: with a line height of 16 a row is 5 +
  // 16 + 2 + 16 + 5 = 44.
  const float height = pad_y + line_h + line_gap + line_h + pad_y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  std::optional<size_t> clicked;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SearchHit& row = rows[i];
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 end(pos.x + width, pos.y + height);
    // The buttons share one label, so the index is what gives each row an ID of its own.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::InvisibleButton("##row", ImVec2(width, height))) clicked = i;
    ImGui::PopID();
    if (i == app.highlighted_row)
      dl->AddRectFilled(pos, end, highlight.to_imgui(), 6.0f);
    else if (ImGui::IsItemHovered())
      dl->AddRect(pos, end, palette.border.to_imgui(), 6.0f);
    const float text_end = end.x - pad_x;
    row_text(dl, ImVec2(pos.x + pad_x, pos.y + pad_y), text_end, row.name, palette.text.to_imgui());
    row_text(dl, ImVec2(pos.x + pad_x, pos.y + pad_y + line_h + line_gap), text_end,
             row.model_name + " \u00B7 " + row.topic, palette.muted.to_imgui());
    if (rows.size() > 1 && i == app.highlighted_row) keep_visible(pos.y, end.y);
  }
  if (clicked.has_value()) open_capability(app, gui, rows[*clicked].model_id, rows[*clicked].key, true);
}

void topic_tree(DesktopApp& app, GuiContext& gui, const Palette& palette) {
  // Taken out of the app at once, so a reveal acts in one frame only. While search results are
  // shown this function does not run, and a request waits for the tree's next drawing.
  const std::optional<CapabilityRef> reveal = std::exchange(app.reveal, std::nullopt);
  std::optional<CapabilityRef> current;
  if (const CapabilityPage* page = app.page()) {
    // A page without a model entry counts as one of kModelId, so its row is still marked as
    // selected.
    const std::string_view model_id = page->model_entry != nullptr ? page->model_entry->id : kModelId;
    current = CapabilityRef{std::string(model_id), page->key};
  }
  const IndexModel* row = catalog_row(kModelId);
  if (row == nullptr) return;
  size_t count = 0;
  for (const IndexTopic& topic : row->topics) count += topic.caps.size();

  const std::string model_id(kModelId);
  const bool overview_clicked = panel::link("Overview \u00B7 " + std::to_string(count) + " capabilities", "overview");
  std::optional<CapabilityRef> clicked;

  // Made after the overview link, which keeps the surrounding font; the tree's rows use this one
  // until the function returns.
  panel::ScopedFont font(kProportional, kTreeTextSize);
  const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
  for (const IndexTopic& topic : row->topics) {
    const bool lists_reveal =
        reveal.has_value() && reveal->model_id == model_id &&
        std::any_of(topic.caps.begin(), topic.caps.end(), [&](const IndexCap& c) { return c.id == reveal->key; });
    // Forced open only in the frame that takes the reveal, so the user can close the topic again
    // afterwards.
    if (lists_reveal) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    const std::string id = model_id + "/" + topic.name;
    ImGui::PushStyleColor(ImGuiCol_Text, palette.muted.to_vec4());
    const bool open = ImGui::TreeNodeEx(id.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth, "%s", topic.name.c_str());
    ImGui::PopStyleColor();
    // A closed node pushed nothing, so TreePop must be skipped along with the rows.
    if (!open) continue;
    for (const IndexCap& cap : topic.caps) {
      const bool selected = current.has_value() && current->model_id == model_id && current->key == cap.id;
      ImGui::PushID(cap.id.c_str());
      // Read before the Selectable moves the cursor on: its label shows nothing, and the
      // description is drawn over it from this position.
      const ImVec2 pos = ImGui::GetCursorScreenPos();
      const float right = pos.x + ImGui::GetContentRegionAvail().x;
      if (ImGui::Selectable("##cap", selected, 0, ImVec2(0.0f, ImGui::GetTextLineHeight())))
        clicked = CapabilityRef{model_id, cap.id};
      ImGui::PopID();
      // A description longer than the panel is wide ends in an ellipsis.
      row_text(ImGui::GetWindowDrawList(), pos, right, cap.description, text_colour);
      // Centres the row of the open page, and only when a reveal was taken in this frame;
      // otherwise the scroll position stays the user's.
      if (selected && reveal.has_value()) ImGui::SetScrollHereY(0.5f);
    }
    ImGui::TreePop();
  }

  if (clicked.has_value()) {
    open_capability(app, gui, clicked->model_id, clicked->key, true);
    // The row clicked is already in view: the tree does not jump to it.
    app.reveal.reset();
  }
  if (overview_clicked) {
    app.view = OverviewView{model_id};
    app.scroll_to_top = true;
  }
}

}  // namespace

void search_box(DesktopApp& app, GuiContext& gui, const Palette& palette) {
  if (app.focus_search) {
    // Applies to the next widget, so it must come before the text field.
    ImGui::SetKeyboardFocusHere();
    app.focus_search = false;
    app.highlighted_row = 0;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 5.0f));
  ImGui::SetNextItemWidth(-FLT_MIN);
  std::optional<std::string> failed_paste;
  const bool changed = text_field("##search", kSearchHint.data(), app.search_text, failed_paste);
  ImGui::PopStyleVar();
  // Asks about the last item drawn, so it must stay ahead of any other widget. The frame in which
  // the field is left still counts as focused, or the Escape that ends the editing would be
  // missed.
  const bool left = ImGui::IsItemDeactivated();
  const bool has_focus = ImGui::IsItemActive() || left;
  // A failed paste says why under the box, in front of the results or the
  // tree, which stay where they are.
  if (failed_paste) paste_failure_line(*failed_paste, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  const bool escape = has_focus && key_pressed(kKeyEscape);
  // Escape makes the field give back the text it started with; that is no
  // edit of the user's.
  if (changed && !escape) app.highlighted_row = 0;

  std::vector<SearchHit> rows = search_capabilities(app.search_text, kSearchLimit);
  if (has_focus) {
    // Adding 1 before comparing keeps this right for an empty list, where size() - 1 would wrap
    // round. With 3 rows the highlight stops at 2.
    if (key_pressed(kKeyDown) && app.highlighted_row + 1 < rows.size()) ++app.highlighted_row;
    if (key_pressed(kKeyUp) && app.highlighted_row > 0) --app.highlighted_row;
    if (escape) app.search_text.clear();
  }
  // Enter ends the editing, so it is looked for in the frame the field is left; leaving by a click
  // elsewhere opens nothing. The bound matters because the list may be empty or shorter than the
  // highlight.
  if (left && enter_pressed() && app.highlighted_row < rows.size()) {
    const SearchHit& hit = rows[app.highlighted_row];
    open_capability(app, gui, hit.model_id, hit.key, true);
  }

  panel::move_down(6.0f);
  ImGui::BeginChild("##side_scroll", ImVec2(0.0f, 0.0f), false);
  // Text of nothing but white space shows the tree. So does Escape, which cleared the text above
  // after the rows were found, leaving them unused.
  if (qv::trim_white_space(app.search_text).empty())
    topic_tree(app, gui, palette);
  else
    search_results(app, gui, palette, rows);
  // Called whatever BeginChild returned, as ImGui requires for child windows.
  ImGui::EndChild();
}

}  // namespace desktop
