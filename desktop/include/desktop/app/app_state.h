#pragma once
// The window's application state: the view (home, a model overview or a
// capability page), the texts of the search and ask boxes, the current
// question reading, the result channel and the request generation. Owned by
// the window shell and touched on the GUI thread only; workers get copies of
// what they need and answer through the channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/app/channel.h"
#include "desktop/app/workers.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/figures.h"
#include "desktop/data/description.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "desktop/search/question.h"
#include "desktop/search/search.h"

struct ImGuiContext;

namespace desktop {

// A texture of the GUI toolkit made from a figure's pixels; released when
// the last holder drops it.
struct GuiTexture {
  void* id = nullptr;  // the toolkit's texture id (ImTextureID)
  uint32_t width = 0;
  uint32_t height = 0;
  std::function<void(void*)> release;
  GuiTexture() = default;
  GuiTexture(const GuiTexture&) = delete;
  GuiTexture& operator=(const GuiTexture&) = delete;
  ~GuiTexture() {
    if (release && id != nullptr) release(id);
  }
};

// What the application needs of the GUI toolkit besides drawing: its ImGui
// context, the repaint handle workers get, textures from straight RGBA
// pixels and the clipboard. The window and the tests each provide one.
struct GuiContext {
  ImGuiContext* imgui = nullptr;
  GuiHandlePtr handle;
  // Premultiplies the pixels and makes a texture named "fig-{slug}"
  // (linear filtering, clamped edges, no mipmaps); none when it cannot.
  std::function<std::shared_ptr<GuiTexture>(const FigurePixels& pixels, std::string_view name)> make_texture;
  std::function<void(std::string_view text)> set_clipboard;
};

// One figure of a page: its texture (none when the figure has no pixels),
// its texts and its pixels.
struct FigureTexture {
  std::shared_ptr<GuiTexture> texture;
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  std::shared_ptr<const FigurePixels> image;
};

// A model id with a capability key.
struct CapabilityRef {
  std::string model_id;
  std::string key;
  bool operator==(const CapabilityRef&) const = default;
};

// The result of a question that no capability read, with the question as
// its card quotes it (quoted_question of the question read: the ask box is
// free for the next question meanwhile, and a long one is not kept whole).
struct NotReadResult {
  std::string message;
  std::vector<SearchHit> alternatives;
  std::string question;
};

struct CapabilityPage {
  std::string key;
  std::string title;
  std::string topic;
  CapabilityForm form;
  std::vector<FigureTexture> figures;
  std::optional<ComputeResult> result;
  const ModelEntry* model_entry = nullptr;
  const CapData* cap_data = nullptr;
  bool figures_dark = false;
  bool busy = false;
  // The App's generation when the page opened: only computations started
  // later belong to this page.
  uint64_t opened_at_generation = 0;
};

struct HomeView {};
struct OverviewView {
  std::string model_id;
};
struct CapabilityView {
  std::unique_ptr<CapabilityPage> page;
};
using AppView = std::variant<HomeView, OverviewView, CapabilityView>;

struct DesktopApp {
  AppView view = HomeView{};
  std::shared_ptr<ResultChannel> channel;  // the App's sender and receiver
  std::string search_text;
  std::string question_text;
  std::optional<QuestionReading::Read> reading;
  std::optional<NotReadResult> not_read;
  std::optional<std::string> pending_focus;
  std::optional<CapabilityRef> reading_target;
  std::optional<CapabilityRef> reveal;
  size_t highlighted_row = 0;
  uint64_t generation = 0;
  bool dark = false;
  bool focus_search = false;
  bool about_open = false;
  bool scroll_to_top = false;
  // The theme switch was clicked in this frame; the per-frame update
  // applies it once the frame's panels are drawn, when no colour of the
  // style is pushed (popping one would write back the old theme's colour).
  bool theme_switch_requested = false;
  // The cancel flag of the newest computation; raised when a newer one
  // starts or the window closes.
  CancelFlag running_cancel;
  // The side panel's width, dragged by its right edge.
  float side_panel_width = 330.0f;

  // The open page, or nullptr.
  CapabilityPage* page();
  const CapabilityPage* page() const;
};

// The start-up options of the command line.
struct StartOptions {
  std::optional<std::string> open;
  std::optional<std::string> theme;
  std::optional<std::string> ask;
};

// Run once on the GUI thread once the window (or a window-less context)
// exists: fonts, theme, channel, warm-up thread, then --ask or --open.
std::unique_ptr<DesktopApp> create_app(GuiContext& gui, StartOptions options);

// Navigation and computing (GUI thread).
void start_compute(DesktopApp& app, GuiContext& gui);
void open_capability(DesktopApp& app, GuiContext& gui, std::string_view model_id, std::string_view key,
                     bool compute_now);
void submit_question(DesktopApp& app, GuiContext& gui);
void open_reading(DesktopApp& app, GuiContext& gui, std::string_view model_id, std::string_view key);

// The per-frame update: intake, palette, shortcuts, panels, About window.
void app_update(DesktopApp& app, GuiContext& gui);
// Applies the waiting worker messages to the open page (the first step of
// a frame); returns how many were applied.
size_t intake_results(DesktopApp& app, GuiContext& gui);
std::vector<FigureTexture> upload_figure_texture(GuiContext& gui, std::vector<FigureImage> images);

// The window is closing: raise the running computation's cancel flag and
// close the channel.
void shut_down_app(DesktopApp& app);

}  // namespace desktop
