// Fields at the paste's limit of characters (kPasteMaxChars), in the whole
// window's frame (top bar, side panel and page) on a window-less GUI. The
// texts: digits; a "1" followed by combining acute accents (two bytes each,
// no advance); words; and four-byte characters (beyond the toolkit's 16-bit
// characters, which it keeps as U+FFFD), the most bytes a character takes.
// Cases: a paste of such a text into a number field, the ask box and the
// search box; one frame with such a field left, edited with the caret at
// its start or end, all of it selected, typed into and deleted from; such a
// question asked; and pastes repeated into one field, which stop at the
// limit. Each case's time is the longest frame it saw (a frame that long
// is a window that long without an answer), per iteration; cpu_ms is the
// longest frame's time on the processor, which a busy machine does not
// lengthen: what the frame takes on an idle one.
#include <benchmark/benchmark.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>

#include "desktop/app/key_input.h"
#include "desktop/app/panels.h"
#include "desktop/app/paste.h"
#include "desktop/app/windowless_gui.h"
#include "desktop/data/model_entry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeyV = 86, kKeyA = 65, kKeyEnd = 269, kKeyHome = 268, kKeyBackspace = 259, kKeyEnter = 257;

enum class Text { Digits, Marks, Words, Wide };
enum class Field { Form, Ask, Search };

// A text of `chars` characters of a kind.
std::string text_of(Text kind, size_t chars) {
  std::string text;
  if (kind == Text::Digits) {
    text.reserve(chars);
    for (size_t i = 0; i < chars; ++i) text.push_back(static_cast<char>('0' + i % 10));
    return text;
  }
  if (kind == Text::Words) {
    const std::string words = "sampling rate of a filter with poles and zeros ";
    text.reserve(chars);
    while (text.size() + words.size() <= chars) text += words;
    text.append(words, 0, chars - text.size());
    return text;
  }
  if (kind == Text::Wide) {
    text.reserve(4 * chars);
    for (size_t i = 0; i < chars; ++i) text.append("\xF0\x9F\x98\x80", 4);
    return text;
  }
  text.reserve(2 * chars);
  text.push_back('1');
  for (size_t i = 1; i < chars; ++i) {
    text.push_back('\xCC');
    text.push_back('\x81');
  }
  return text;
}

// The processor time of the calling thread, in seconds.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The memory the process holds, in MiB.
double resident_mib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The clipboard as the window's reader hands a text over: read before the
// frame (on a thread of its own), and moved into the paste, not copied.
struct ReadText final : desktop::PasteSource {
  std::string text;
  desktop::PasteRead start() override { return desktop::PasteRead::of_text(std::move(text)); }
};

// The program's window without a window: every frame runs the per-frame
// update of the App, as the window does.
struct Window {
  desktop::WindowlessGui gui{ImVec2(1320.0f, 860.0f)};
  desktop::GuiContext context;
  std::unique_ptr<desktop::DesktopApp> app = std::make_unique<desktop::DesktopApp>();
  desktop::KeyEventQueue keys;
  ReadText clipboard;
  double longest = 0.0;      // seconds, since the last reset
  double longest_cpu = 0.0;  // the thread's processor seconds, likewise

  Window() {
    desktop::install_key_map(ImGui::GetIO());
    context.imgui = gui.context();
    context.handle = std::make_shared<const desktop::GuiHandle>(desktop::GuiHandle{[] {}});
    app->channel = std::make_shared<desktop::ResultChannel>();
    gui.use_paste_source(&clipboard);
    desktop::open_capability(*app, context, desktop::kModelId, "alias_frequency", false);
    for (int i = 0; i < 3; ++i) frame();
  }
  ~Window() {
    gui.use_paste_source(nullptr);
    desktop::shut_down_app(*app);
  }
  // One frame, timed.
  void frame() {
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    keys.apply_frame(ImGui::GetIO());
    gui.next_frame();
    desktop::app_update(*app, context);
    benchmark::DoNotOptimize(gui.render());
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
    longest_cpu = std::max(longest_cpu, thread_cpu_seconds() - cpu_start);
  }
  void reset() { longest = longest_cpu = 0.0; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void press(int key, int mods = 0) {
    keys.key(key, desktop::KeyEventQueue::Action::Press, mods);
    keys.key(key, desktop::KeyEventQueue::Action::Release, mods);
  }
  // The field's text, as the App holds it.
  std::string& text(Field field) {
    switch (field) {
      case Field::Ask: return app->question_text;
      case Field::Search: return app->search_text;
      case Field::Form: break;
    }
    return app->page()->form.inputs[0].value_text;
  }
  // The field left, holding `value`, then edited again with all of its
  // text selected.
  void edit(Field field, const std::string& value) {
    ImGui::ClearActiveID();
    frame();
    text(field) = value;
    switch (field) {
      case Field::Form: app->pending_focus.emplace(1, 'f'); break;
      case Field::Search: app->focus_search = true; break;
      case Field::Ask: {
        // A click into the ask box.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(400.0f, 25.0f);
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        break;
      }
    }
    ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frames(2);
    press(kKeyA, desktop::kModControl);
    frames(3);
  }
  // Ctrl+V with the text read from the clipboard; with `settle`, the
  // frames after it.
  void paste(const std::string& text, bool settle = true) {
    clipboard.text = text;
    press(kKeyV, desktop::kModControl);
    frames(settle ? 3 : 1);
  }
};

void set_counters(benchmark::State& state, double cpu_total, size_t chars) {
  state.counters["cpu_ms"] = 1000.0 * cpu_total / static_cast<double>(state.iterations());
  state.counters["field_chars"] = static_cast<double>(chars);
  state.counters["resident_MiB"] = resident_mib();
}

// A paste of a cap-size text in place of a field's short text (its focus
// selected all of it): the longest of the paste's frames.
void BM_PasteAtTheCap(benchmark::State& state) {
  const auto kind = static_cast<Text>(state.range(0));
  const auto field = static_cast<Field>(state.range(1));
  Window w;
  const std::string text = text_of(kind, desktop::kPasteMaxChars);
  double total = 0.0;
  for (auto _ : state) {
    w.edit(field, "7000");
    w.reset();
    w.paste(text);
    if (desktop::pasted_char_count(w.text(field)) != desktop::kPasteMaxChars) state.SkipWithError("not pasted");
    state.SetIterationTime(w.longest);
    total += w.longest_cpu;
  }
  set_counters(state, total, desktop::pasted_char_count(w.text(field)));
}
BENCHMARK(BM_PasteAtTheCap)
    ->ArgNames({"digits_marks_words_wide", "form_ask_search"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum class Look { Left, CaretAtStart, CaretAtEnd, AllSelected, Typing, Deleting };

// One frame of the window with a field at the cap, left or being edited;
// typing alternates a character with a BackSpace, so that the field stays
// at the cap (the character in the frames where it is one short of it).
void BM_FrameWithAFieldAtTheCap(benchmark::State& state) {
  const auto kind = static_cast<Text>(state.range(0));
  const auto field = static_cast<Field>(state.range(1));
  const auto look = static_cast<Look>(state.range(2));
  Window w;
  w.edit(field, "");
  w.paste(text_of(kind, desktop::kPasteMaxChars));
  switch (look) {
    case Look::Left: ImGui::ClearActiveID(); break;
    case Look::CaretAtStart: w.press(kKeyHome); break;
    case Look::CaretAtEnd:
    case Look::Typing:
    case Look::Deleting: w.press(kKeyEnd); break;
    case Look::AllSelected: w.press(kKeyA, desktop::kModControl); break;
  }
  w.frames(3);
  w.reset();
  int n = 0;
  double total = 0.0;
  for (auto _ : state) {
    if (look == Look::Typing) {
      if (n++ % 2 == 0)
        w.press(kKeyBackspace);
      else
        w.keys.character('7');
    } else if (look == Look::Deleting) {
      w.press(kKeyBackspace);
    }
    w.reset();
    w.frame();
    state.SetIterationTime(w.longest);
    total += w.longest_cpu;
  }
  set_counters(state, total, desktop::pasted_char_count(w.text(field)));
}
BENCHMARK(BM_FrameWithAFieldAtTheCap)
    ->ArgNames({"digits_marks_words_wide", "form_ask_search", "left_start_end_all_typing_deleting"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Ctrl+V pressed again and again in one field, as a user holding it down
// or pressing it quickly: each paste adds the clipboard's text at the caret
// until the next would take the field past the limit, and the rest are
// refused. The longest frame of them all, the characters the field ends
// with and the memory the window added (added_MiB).
void BM_PastesRepeated(benchmark::State& state) {
  const auto megabytes = static_cast<size_t>(state.range(0));
  const int times = static_cast<int>(state.range(1));
  const std::string text = text_of(Text::Digits, megabytes * 1'000'000);
  double total = 0.0;
  double added = 0.0;
  size_t chars = 0;
  for (auto _ : state) {
    const double before = resident_mib();
    Window w;
    w.edit(Field::Form, "");
    w.reset();
    for (int i = 0; i < times; ++i) w.paste(text, false);
    w.frames(3);
    chars = desktop::pasted_char_count(w.text(Field::Form));
    added = std::max(added, resident_mib() - before);
    state.SetIterationTime(w.longest);
    total += w.longest_cpu;
  }
  set_counters(state, total, chars);
  state.counters["added_MiB"] = added;
}
BENCHMARK(BM_PastesRepeated)
    ->ArgNames({"megabytes", "times"})
    ->Args({4, 50})
    ->Args({10, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A question of the cap's length asked: the frame that reads it (it is
// refused as too long) and the frames after it with the card that says so.
void BM_AskAtTheCap(benchmark::State& state) {
  const auto kind = static_cast<Text>(state.range(0));
  Window w;
  w.edit(Field::Ask, "");
  w.paste(text_of(kind, desktop::kPasteMaxChars));
  double total = 0.0;
  for (auto _ : state) {
    w.reset();
    w.press(kKeyEnter);  // leaves the ask box and asks
    w.frames(3);
    state.SetIterationTime(w.longest);
    total += w.longest_cpu;
    if (!w.app->not_read) state.SkipWithError("not asked");
    w.app->not_read.reset();
    w.edit(Field::Ask, w.app->question_text);
  }
  set_counters(state, total, desktop::pasted_char_count(w.text(Field::Ask)));
}
BENCHMARK(BM_AskAtTheCap)
    ->ArgName("digits_marks_words_wide")
    ->DenseRange(0, 3)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
