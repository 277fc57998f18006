// A stand-in for the central page until the real one lands: the page's
// title and its answer rows as plain text.
#include <imgui.h>

#include "desktop/app/page.h"
#include "desktop/data/catalog.h"

namespace desktop {

void central_page(DesktopApp& app, GuiContext&, const Palette& palette) {
  if (app.scroll_to_top) {
    // Scrolls the window being drawn into, as no child window is begun here.
    ImGui::SetScrollY(0.0f);
    app.scroll_to_top = false;
  }
  // No input field is drawn here to take the focus, so the request is dropped instead of staying
  // pending.
  app.pending_focus.reset();
  if (app.not_read.has_value()) {
    ImGui::TextColored(palette.bad.to_vec4(), "%s", app.not_read->message.c_str());
  }
  CapabilityPage* page = app.page();
  // Without an open page, the topics of kModelId are listed instead. The return is needed, since
  // everything below dereferences page.
  if (page == nullptr) {
    if (const IndexModel* row = catalog_row(kModelId)) {
      ImGui::TextUnformatted(row->display.c_str());
      for (const IndexTopic& topic : row->topics) ImGui::BulletText("%s", topic.name.c_str());
    }
    return;
  }
  ImGui::TextUnformatted(page->title.c_str());
  for (const FormInput& in : page->form.inputs)
    ImGui::Text("%s = %s %s", in.symbol.c_str(), in.value_text.c_str(), in.unit_text.c_str());
  if (page->busy) ImGui::TextUnformatted("Computing...");
  if (page->result.has_value()) {
    ImGui::TextUnformatted(page->result->outcome.c_str());
    ImGui::TextWrapped("%s", page->result->message.c_str());
    for (const AnswerRow& row : page->result->rows)
      ImGui::Text("%s = %s %s", row.label.c_str(), row.display_text.c_str(), row.unit.c_str());
  }
  // Figures without a texture are skipped; the others are drawn at half their pixel size, 800 by
  // 600 becoming 400 by 300.
  for (const FigureTexture& f : page->figures) {
    if (f.texture) ImGui::Image(f.texture->id, ImVec2(f.texture->width / 2.0f, f.texture->height / 2.0f));
  }
}

}  // namespace desktop
