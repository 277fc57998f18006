// The application state and its navigation: building the App at start,
// opening pages, reading questions into forms, starting computations and
// taking in what the workers send back.
#include "desktop/app/app_state.h"

#include <algorithm>
#include <utility>

#include "desktop/app/page.h"
#include "desktop/app/panels.h"
#include "desktop/app/theme.h"
#include "desktop/data/catalog.h"
#include "qv_engine/num/parse_float.h"

#include <imgui.h>

namespace desktop {

CapabilityPage* DesktopApp::page() {
  auto* v = std::get_if<CapabilityView>(&view);
  return v != nullptr ? v->page.get() : nullptr;
}

const CapabilityPage* DesktopApp::page() const {
  const auto* v = std::get_if<CapabilityView>(&view);
  return v != nullptr ? v->page.get() : nullptr;
}

OpenTarget parse_open_value(std::string_view value) {
  const size_t slash = value.find('/');
  OpenTarget t;
  t.model_id = std::string(value.substr(0, slash));
  if (slash != std::string_view::npos) t.key = std::string(value.substr(slash + 1));
  return t;
}

bool current_style_is_dark(ImGuiContext* ctx) {
  if (ctx == nullptr) return false;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx);
  const ImGuiStyle& s = ImGui::GetStyle();
  auto luminance = [](const ImVec4& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; };
  // A style is dark when its windows are darker than its text.
  const bool dark = luminance(s.Colors[ImGuiCol_WindowBg]) < luminance(s.Colors[ImGuiCol_Text]);
  ImGui::SetCurrentContext(previous);
  return dark;
}

std::unique_ptr<DesktopApp> create_app(GuiContext& gui, StartOptions options) {
  install_math_fonts(gui.imgui);
  bool dark = false;
  if (options.theme == "dark")
    dark = true;
  else if (options.theme == "light")
    dark = false;
  else
    dark = current_style_is_dark(gui.imgui);
  apply_theme(gui.imgui, dark);

  auto app = std::make_unique<DesktopApp>();
  app->dark = dark;
  app->channel = std::make_shared<ResultChannel>();

  // The model and the question index get built before the user needs them;
  // without the thread they are built on first use.
  start_warm_up_worker();

  if (options.ask.has_value()) {
    app->question_text = std::move(*options.ask);
    submit_question(*app, gui);
  } else if (options.open.has_value()) {
    const OpenTarget target = parse_open_value(*options.open);
    if (target.model_id == kModelId) {
      if (!target.key.empty())
        open_capability(*app, gui, target.model_id, target.key, true);
      else
        app->view = OverviewView{std::string(kModelId)};
    }
  }
  return app;
}

void start_compute(DesktopApp& app, GuiContext& gui) {
  CapabilityPage* page = app.page();
  if (page == nullptr) return;
  // The superseded computation stops at its next work step; its message
  // would be dropped anyway.
  if (app.running_cancel) app.running_cancel->store(true);
  ++app.generation;
  page->busy = true;
  app.running_cancel = std::make_shared<std::atomic<bool>>(false);

  ComputeRequest request;
  request.sender = app.channel;
  request.form = page->form;
  request.model_entry = page->model_entry;
  request.context = gui.handle;
  request.generation = app.generation;
  request.dark = app.dark;
  request.cancel = app.running_cancel;
  start_compute_worker(std::move(request));
}

namespace {

// The page of a capability as open_capability builds it; false when the
// model id is not this program's or the key names no capability.
bool open_page(DesktopApp& app, std::string_view model_id, std::string_view key) {
  if (model_id != kModelId) return false;
  std::optional<CapabilityForm> form = build_form(key);
  if (!form.has_value()) return false;

  auto page = std::make_unique<CapabilityPage>();
  page->key = std::string(key);
  page->cap_data = capability_data(model_id, key);
  if (page->cap_data != nullptr) {
    page->title = page->cap_data->name;
  } else {
    page->title = page->key;
    std::replace(page->title.begin(), page->title.end(), '_', ' ');
  }
  if (const IndexModel* row = catalog_row(model_id)) {
    if (auto topic = capability_topic(*row, key)) page->topic = std::move(topic->topic);
  }
  page->form = std::move(*form);
  page->model_entry = &signal_processing_entry();
  page->figures_dark = app.dark;
  page->opened_at_generation = app.generation;

  app.view = CapabilityView{std::move(page)};
  app.reveal = CapabilityRef{std::string(model_id), std::string(key)};
  app.reading_target.reset();
  app.scroll_to_top = true;
  return true;
}

bool is_blank(std::string_view text) { return qv::trim_white_space(text).empty(); }

}  // namespace

void open_capability(DesktopApp& app, GuiContext& gui, std::string_view model_id, std::string_view key,
                     bool compute_now) {
  if (!open_page(app, model_id, key)) return;
  if (compute_now) start_compute(app, gui);
}

void submit_question(DesktopApp& app, GuiContext& gui) {
  const std::string_view question = qv::trim_white_space(app.question_text);
  if (question.empty()) return;
  QuestionReading reading = answer_question(question);
  if (auto* not_read = std::get_if<QuestionReading::NotRead>(&reading.form)) {
    app.reading.reset();
    app.not_read =
        NotReadResult{std::move(not_read->message), std::move(not_read->alternatives), quoted_question(question)};
    return;
  }
  auto& read = std::get<QuestionReading::Read>(reading.form);
  app.not_read.reset();
  const std::string model_id = read.hit.model_id;
  const std::string key = read.hit.key;
  app.reading = std::move(read);
  open_reading(app, gui, model_id, key);
}

void open_reading(DesktopApp& app, GuiContext& gui, std::string_view model_id, std::string_view key) {
  if (!app.reading.has_value()) {
    open_capability(app, gui, model_id, key, true);
    return;
  }
  const QuestionReading::Read& reading = *app.reading;
  const bool own = model_id == reading.hit.model_id && key == reading.hit.key;
  const bool opened = open_page(app, model_id, key);
  app.reading_target = CapabilityRef{std::string(model_id), std::string(key)};
  // A page that was open before and that this reading did not open keeps
  // its form: the reading's values belong to another capability.
  if (!opened) return;
  CapabilityPage* page = app.page();
  if (page == nullptr) return;
  CapabilityForm& form = page->form;

  // The values for the page: the reading's own, or, for another reading
  // the user chose, the question read again against that capability (the
  // reading's values were read for its own one). The page never computes
  // its worked example under the user's question.
  CapabilityValues other;
  if (!own) other = read_question_for(reading.question, key);
  const std::vector<ReadInput>& values = own ? reading.inputs : other.inputs;
  const std::optional<std::string>& target = own ? reading.target : other.target;

  auto has_symbol = [&form](std::string_view symbol) {
    return std::any_of(form.inputs.begin(), form.inputs.end(),
                       [&](const FormInput& in) { return in.symbol == symbol; });
  };
  if (form.choose_target && target.has_value() && has_symbol(*target)) form.target = target;

  auto is_target = [&form](const FormInput& in) { return form.target.has_value() && in.symbol == *form.target; };
  auto read_value = [&values](std::string_view symbol) -> const ReadInput* {
    for (const ReadInput& r : values)
      if (r.name == symbol) return &r;
    return nullptr;
  };

  // A capability without inputs computes the same for every question.
  if (!own && form.inputs.empty()) {
    start_compute(app, gui);
    return;
  }

  bool any_read = false;
  for (FormInput& in : form.inputs) {
    if (is_target(in)) continue;
    if (const ReadInput* r = read_value(in.symbol)) {
      in.value_text = r->value;
      if (!in.si_unit.empty() && in.si_unit != "1") in.unit_text = r->unit;
      any_read = true;
    } else {
      in.value_text.clear();
    }
  }

  const FormInput* missing = nullptr;
  for (const FormInput& in : form.inputs) {
    if (in.required && !is_target(in) && is_blank(in.value_text)) {
      missing = &in;
      break;
    }
  }

  if (!own && !any_read) {
    // Nothing of the question fits this capability: the form is the user's
    // to fill, from its first input.
    const auto first = std::find_if(form.inputs.begin(), form.inputs.end(),
                                    [&](const FormInput& in) { return !is_target(in); });
    if (first != form.inputs.end()) app.pending_focus = first->symbol;
    return;
  }
  // The question's own reading computes when it was answered; another one
  // when its reading is complete and fills the form.
  const bool compute = own ? reading.answered : other.complete && missing == nullptr;
  const std::vector<std::string>& needs = own ? reading.needs : other.needs;
  if (compute) {
    start_compute(app, gui);
  } else if (!needs.empty()) {
    app.pending_focus = needs.front();
  } else if (missing != nullptr) {
    app.pending_focus = missing->symbol;
  } else {
    app.pending_focus.reset();
  }
}

namespace {

// A message is for the open page when its generation is the newest, it was
// computed for this page's capability, and it was started after the page
// opened (a page opened without computing must not show the answer of a
// computation started for the page before it, even of the same key).
bool message_for_page(const DesktopApp& app, const CapabilityPage& page, uint64_t generation,
                      const std::string& key) {
  return generation == app.generation && key == page.key && generation > page.opened_at_generation;
}

}  // namespace

size_t intake_results(DesktopApp& app, GuiContext& gui) {
  if (!app.channel) return 0;
  size_t applied = 0;
  while (std::optional<WorkerMessage> message = app.channel->try_receive()) {
    CapabilityPage* page = app.page();
    if (page == nullptr) continue;
    if (auto* computed = std::get_if<Computed>(&*message)) {
      if (!message_for_page(app, *page, computed->generation, computed->key)) continue;
      page->busy = false;
      page->result = std::move(computed->result);
      page->figures = upload_figure_texture(gui, std::move(computed->figure_images));
      page->figures_dark = computed->dark;
      ++applied;
    } else if (auto* redrawn = std::get_if<FiguresRedrawn>(&*message)) {
      if (!message_for_page(app, *page, redrawn->generation, redrawn->key)) continue;
      page->figures = upload_figure_texture(gui, std::move(redrawn->figure_images));
      page->figures_dark = redrawn->dark;
      ++applied;
    }
  }
  return applied;
}

bool figure_pixels_usable(const FigurePixels& pixels) {
  if (pixels.width == 0 || pixels.height == 0 || pixels.width > kMaxCanvasSide || pixels.height > kMaxCanvasSide)
    return false;
  return pixels.pixels.size() == static_cast<size_t>(pixels.width) * pixels.height * 4;
}

std::vector<FigureTexture> upload_figure_texture(GuiContext& gui, std::vector<FigureImage> images) {
  std::vector<FigureTexture> out;
  out.reserve(images.size());
  for (FigureImage& image : images) {
    FigureTexture entry;
    // Pixels of another size than their buffer would be read out of bounds:
    // such a figure is shown as one whose drawing failed.
    if (image.image && figure_pixels_usable(*image.image) && gui.make_texture)
      entry.texture = gui.make_texture(*image.image, "fig-" + image.slug);
    entry.slug = std::move(image.slug);
    entry.title = std::move(image.title);
    entry.caption = std::move(image.caption);
    entry.svg = std::move(image.svg);
    entry.image = std::move(image.image);
    out.push_back(std::move(entry));
  }
  return out;
}

void shut_down_app(DesktopApp& app) {
  if (app.running_cancel) app.running_cancel->store(true);
  if (app.channel) app.channel->close();
}

}  // namespace desktop
