// Pasting from clipboard owners that misbehave, in the real window under
// Xvfb. A small X program of the tests owns the clipboard and stalls,
// trickles, floods, refuses or answers in another format; the window must
// keep answering the X server's pings (_NET_WM_PING, as a window manager
// sends them) while the read goes on and after, its memory must stay within
// the paste's limit, and the field must keep its text and say why nothing
// was pasted on a line under it, which moves nothing. A text of
// 10 MB pastes and shows its beginning in the field; the program's own copy
// in a field pastes back at once, and copy, cut and paste pressed quickly
// each take effect. Screenshots go into the build tree
// (gui-output/paste_*.png). Runs itself under Xvfb when there is no display.
//
// Nothing here depends on the machine's speed: the tests wait for what
// they look for (a line shown, a copy taken), and tell a window that
// answers while the clipboard is read from one that stops for the read by
// the order of events, not by a clock. The read makes a window of its own
// for its length; a window that answers a ping sent after that window was
// made, before it is destroyed, did not stop for the read. The speed of a
// paste and of a frame with a long field is measured in the benchmarks.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app/panels.h"
#include "desktop/app/paste.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"
#include "support/failure_line.h"

namespace paste_gui_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using desktop_test::DrawnText;
using gui_test::Answering;
using gui_test::Pinger;
using gui_test::Region;
using gui_test::rss_kb;

constexpr int kKeyV = 86;  // GLFW_KEY_V

bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

// Under a sanitizer, memory the program frees is held back
// (AddressSanitizer's quarantine) or shadowed (ThreadSanitizer): the bound
// below is that much wider there, still far below what a paste without a
// limit takes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kMemoryTimes = 6;
#else
constexpr long kMemoryTimes = 1;
#endif

// The memory a failed paste may add to the program: the limit's bytes of
// one-byte characters, and room for one part in reading and the X
// library's buffers.
constexpr long kRssSlackKb = 12 * 1024;
constexpr long kPasteRssLimitKb = (static_cast<long>(desktop::kPasteMaxChars / 1024) + kRssSlackKb) * kMemoryTimes;

// ------------------------------------------------------------- helpers

// The test's clipboard owner (zentho_clipboard_owner), running while this
// object lives; it owns the clipboard once it is ready.
using ClipboardOwner = gui_test::ClipboardOwnerProcess;

// A file of the build tree holding `text`, for an owner to serve.
std::string text_file(const std::string& name, const std::string& text) {
  const auto path = gui_test::output_dir() / (name + ".txt");
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// An ordinary text of `bytes` bytes: the numbers from 0 on, one a line.
std::string numbers_text(size_t bytes) {
  std::string text;
  text.reserve(bytes + 16);
  for (int i = 0; text.size() < bytes; ++i) text += std::to_string(i) + "\n";
  text.resize(bytes);
  return text;
}

void xdotool(const std::string& args) { std::system(("xdotool " + args + " 2>/dev/null").c_str()); }

// --------------------------------------------------- the program itself

// The ask box of the window at its start size, and the strip under it where
// a failed paste says why (the theme's colour for what went wrong, dark).
constexpr int kAskX = 400, kAskY = 25;
const std::array<int, 3> kDarkBad = {0xff, 0x8a, 0x7a};
int failure_pixels() { return Region::grab(110, 38, 700, 40).near(kDarkBad, 24); }

// The ask box's text, copied from it by the keyboard and read with xclip
// once the program has taken the clipboard with its copy.
std::string ask_box_text() {
  gui_test::ClipboardWatch watch;
  xdotool("key --clearmodifiers ctrl+a ctrl+c");
  EXPECT_TRUE(watch.wait_taken()) << "the program took the clipboard with its copy";
  const auto file = gui_test::own_output_file("ask_box");
  std::filesystem::remove(file);
  const auto guard = std::chrono::duration_cast<std::chrono::seconds>(gui_test::kHangGuard).count();
  std::system(("timeout " + std::to_string(guard) + " xclip -o -selection clipboard > '" + file.string() +
               "' 2>/dev/null")
                  .c_str());
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ask box's row, and a wait (without input) until it differs from a
// picture of it taken before.
Region ask_box_row() { return Region::grab(110, 10, 700, 30); }
bool ask_box_row_changes_from(const Region& before) {
  for (const auto end = gui_test::wait_end(); Clock::now() < end; std::this_thread::sleep_for(50ms))
    if (ask_box_row().pixels != before.pixels) return true;
  gui_test::wait_ran_out();
  return false;
}

// The program as a user starts it, pasting into its ask box from owners
// that stall, trickle, flood, refuse and then stay silent, or answer in
// another format and then stay silent: it answers pings while the read goes
// on (an owner that never answers holds the read to its deadline) and
// every ping after, its memory stays within the paste's limit, and the ask
// box keeps its text with a line under it that says why. Then a text that
// comes half a second late wakes the window itself, a Latin-1 text pastes,
// and 10 MB of text paste whole while the window keeps answering.
TEST(PasteProgram, OwnersThatMisbehaveNeverFreezeTheWindow) {
  if (!with_a_display()) return;
  gui_test::Program program({"--theme", "dark"});
  const std::string w = gui_test::find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  Pinger pinger(std::stoul(w));
  // Drawn, and still: the ask box is where it is clicked.
  ASSERT_TRUE(pinger.settle()) << program.stderr_text();
  xdotool("windowfocus --sync " + w);
  const std::string kept = "keep this text";
  xdotool("mousemove --sync " + std::to_string(kAskX) + " " + std::to_string(kAskY) + " click 1");
  xdotool("type --delay 30 '" + kept + "'");
  ASSERT_EQ(ask_box_text(), kept);

  struct Failing {
    const char* mode;
    std::string says;
  };
  const Failing failing[] = {
      {"stalled", std::string(desktop::kPasteNoAnswer)},
      {"trickle", std::string(desktop::kPasteNoAnswer)},
      {"endless", desktop::paste_too_long_text()},
      {"refuse-then-silent", std::string(desktop::kPasteNoAnswer)},
      {"other-then-silent", std::string(desktop::kPasteNoAnswer)},
      {"refuse-all", std::string(desktop::kPasteNoText)},
  };
  const std::string enter_ask_box =
      "mousemove --sync " + std::to_string(kAskX) + " " + std::to_string(kAskY) + " click 1";
  // Owners given up on go on sending (the trickle without end, to windows
  // the window no longer reads): nothing of theirs reaches a later paste.
  std::vector<std::unique_ptr<ClipboardOwner>> given_up;
  for (const Failing& c : failing) {
    SCOPED_TRACE(c.mode);
    given_up.push_back(std::make_unique<ClipboardOwner>(c.mode));
    ASSERT_TRUE(given_up.back()->ready());
    // Left (a click on the top bar's empty middle) and entered again: no
    // line from the case before.
    xdotool("mousemove --sync 1120 25 click 1");
    xdotool(enter_ask_box);
    ASSERT_TRUE(pinger.settle());
    ASSERT_LT(failure_pixels(), 10);
    const long rss_before = rss_kb(program.pid());
    const Answering a = pinger.watch(
        program.pid(), [] { xdotool("key --clearmodifiers ctrl+v"); }, [] { return failure_pixels() >= 40; },
        gui_test::kHangGuard, 600ms);
    std::printf("%s: %d pings, %d answered while reading, longest wait %.3f s, memory %ld -> %ld KiB\n", c.mode,
                a.pings, a.answered_while_reading, a.longest_wait, rss_before, a.max_rss_kb);
    // An owner that never sends its text holds the read to its deadline:
    // the window answers meanwhile, as it does not wait for the read.
    if (c.says == desktop::kPasteNoAnswer) {
      EXPECT_GT(a.answered_while_reading, 0) << "answered while reading";
    }
    EXPECT_EQ(a.unanswered, 0);
    EXPECT_LE(a.max_rss_kb - rss_before, kPasteRssLimitKb);
    EXPECT_GE(failure_pixels(), 40) << "a line under the ask box says why";
    EXPECT_EQ(ask_box_text(), kept);
  }
  std::system(("import -window root -crop 1320x120+0+0 '" +
               (gui_test::output_dir() / "paste_program_no_text_dark.png").string() + "' 2>/dev/null")
                  .c_str());

  // An owner that answers after half a second, while nothing else happens:
  // the window wakes for the text by itself. (The ask box's text is all
  // selected since it was copied: Ctrl+A changes nothing that shows.)
  {
    ClipboardOwner owner("late", text_file("paste_late", "5000 Hz"));
    ASSERT_TRUE(owner.ready());
    const Region before = ask_box_row();
    xdotool("key --clearmodifiers ctrl+a ctrl+v");
    EXPECT_TRUE(ask_box_row_changes_from(before)) << "the pasted text shows without further input";
    EXPECT_EQ(ask_box_text(), "5000 Hz");
  }
  // Latin-1, the only text an owner offers.
  {
    ClipboardOwner owner("latin1", text_file("paste_latin1", "caf\xE9 au lait"));
    ASSERT_TRUE(owner.ready());
    const Region before = ask_box_row();
    xdotool("key --clearmodifiers ctrl+a ctrl+v");
    EXPECT_TRUE(ask_box_row_changes_from(before)) << "the pasted text shows";
    EXPECT_EQ(ask_box_text(), "caf\xC3\xA9 au lait");
  }
  // 10 MB of ordinary text, one number a line: pasted whole, its lines
  // joined, the window answering every ping.
  {
    const std::string text = numbers_text(10'000'000);
    ClipboardOwner owner("text", text_file("paste_10mb", text));
    ASSERT_TRUE(owner.ready());
    const std::string joined = desktop::join_pasted_lines(text, " ");
    const Region before = ask_box_row();
    const long rss_before = rss_kb(program.pid());
    const Answering a = pinger.watch(
        program.pid(), [] { xdotool("key --clearmodifiers ctrl+a ctrl+v"); },
        [&] { return ask_box_row().pixels != before.pixels; }, gui_test::kHangGuard, 1000ms);
    std::printf("10 MB: %d pings, %d answered while reading, longest wait %.3f s, memory %ld -> %ld KiB\n", a.pings,
                a.answered_while_reading, a.longest_wait, rss_before, a.max_rss_kb);
    EXPECT_EQ(a.unanswered, 0);
    const std::string got = ask_box_text();
    EXPECT_TRUE(got == joined) << got.size() << " bytes in the ask box, " << joined.size() << " pasted";
  }
  gui_test::close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
}

// ------------------------------------------------ the window in-process

class PasteWindow : public gui_test::WindowDriver {
 protected:
  // Frames until the condition holds (then three more), counting those
  // that end while a window made since reads_ began watching is there: the
  // window drawing while a read of the clipboard goes on.
  bool frames_until_counting_reads(const std::function<bool()>& done) {
    return frames_until([&] {
      if (reads_ && reads_->there() > 0) ++frames_while_reading_;
      return done();
    });
  }
  desktop::FormInput& f() { return page()->form.inputs[0]; }

  std::unique_ptr<gui_test::MadeWindows> reads_;
  int frames_while_reading_ = 0;
};

// At the smallest window size in both themes, a paste into the number
// field f from an owner that never sends its text, and from one that sends
// without end, says why under the field and keeps its text, and the window
// draws while the owner that never sends holds the read; 10 MB of text
// pasted there show their beginning while the field is edited and after it
// was left, and the field takes the caret keys, a selection and typing.
TEST_F(PasteWindow, FailuresAndA10MBPasteShowInTheField) {
  if (!with_a_display()) return;
  const std::string text = numbers_text(10'000'000);
  const std::string joined = desktop::join_pasted_lines(text, " ");
  const std::string file = text_file("paste_10mb_field", text);
  for (const char* theme : {"dark", "light"}) {
    SCOPED_TRACE(theme);
    const std::string look = std::string(theme) + "_760x520";
    ASSERT_NO_FATAL_FAILURE(open_at(theme, 760, 520, "alias_frequency"));
    const std::string label = "f frequency of the sampled sinusoid";
    const std::string next_label = "fs sampling rate";
    // Scrolled so that the next input shows too, the one a failure line
    // must not cover (its value, 10000, with room below it).
    ASSERT_TRUE(scroll_to("10000").has_value());
    ASSERT_NO_FATAL_FAILURE(focus_field_below(label));
    const ImGuiID field_id = ImGui::GetActiveID();

    // The owner that sends without end is stopped at the paste's limit,
    // or at its deadline on a machine too busy to take that much within
    // it: either line says why.
    struct Failing {
      const char* mode;
      std::string says;
      std::string or_says;
      const char* shot;
    };
    for (const Failing& c :
         {Failing{"stalled", std::string(desktop::kPasteNoAnswer), "", "paste_no_answer_"},
          Failing{"endless", desktop::paste_too_long_text(), std::string(desktop::kPasteNoAnswer), "paste_too_long_"}}) {
      SCOPED_TRACE(c.mode);
      ClipboardOwner owner(c.mode);
      ASSERT_TRUE(owner.ready());
      reads_ = std::make_unique<gui_test::MadeWindows>();
      frames_while_reading_ = 0;
      const DrawnText before = screen();
      xdo("key --clearmodifiers ctrl+v");
      std::string said;
      ASSERT_TRUE(frames_until_counting_reads([&] {
        const DrawnText shown = screen();
        for (const std::string& line : {c.says, c.or_says})
          if (!line.empty() && shown.shows(line)) said = line;
        return !said.empty();
      }));
      reads_.reset();
      std::printf("%s %s: \"%s\", %d frames drawn while the clipboard was read\n", theme, c.mode, said.c_str(),
                  frames_while_reading_);
      // An owner that never sends holds the read to its deadline: the read
      // goes on beside the window, which draws meanwhile.
      if (c.says == desktop::kPasteNoAnswer) {
        EXPECT_GT(frames_while_reading_, 0) << "frames while reading";
      }
      EXPECT_EQ(f().value_text, "7000");
      const DrawnText shown = screen();
      const auto line = shown.bounds_of(said);
      const auto field = shown.bounds_of("7000");
      ASSERT_TRUE(line && field);
      EXPECT_GT(line->min.y, field->max.y);
      EXPECT_LE(line->max.x, ImGui::GetIO().DisplaySize.x) << "within the window";
      // In front of what lies under the field, clear of the field, and
      // moving nothing: the next input stays where it was.
      const auto box = desktop_test::failure_line_box(shown, said);
      ASSERT_TRUE(box.has_value());
      EXPECT_GE(box->min.y, desktop_test::edited_field().Max.y) << "under the field";
      EXPECT_TRUE(desktop_test::drawn_in_front(shown, said)) << "in front of what lies under it";
      EXPECT_EQ(desktop_test::first_glyph_moved(before, shown), "") << "the line moved no text";
      const auto next = shown.bounds_of(next_label);
      ASSERT_TRUE(next.has_value());
      EXPECT_LE(next->max.y, ImGui::GetIO().DisplaySize.y) << "the next input still shows";
      screenshot(c.shot + look);
    }

    // The ask box in the top bar and the search box, from an owner that
    // holds no text: the line under each is drawn in front of what lies
    // below it (the search box, the topic list), which stays where it was.
    struct Box {
      const char* name;
      const char* click;  // what to click to edit it
      std::string below;
    };
    for (const Box& b : {Box{"ask", "Ask in words", std::string(desktop::kSearchHint)},
                         Box{"search", "Search this model", "Overview"}}) {
      SCOPED_TRACE(b.name);
      ClipboardOwner owner("refuse-all");
      ASSERT_TRUE(owner.ready());
      click_text(b.click);
      ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() != 0 && ImGui::GetActiveID() != field_id; }, 100));
      const DrawnText before = screen();
      xdo("key --clearmodifiers ctrl+v");
      ASSERT_TRUE(frames_until([&] { return screen().shows(desktop::kPasteNoText); }));
      const DrawnText shown = screen();
      const auto box = desktop_test::failure_line_box(shown, desktop::kPasteNoText);
      ASSERT_TRUE(box.has_value());
      EXPECT_GE(box->min.y, desktop_test::edited_field().Max.y) << "under the field";
      EXPECT_TRUE(desktop_test::drawn_in_front(shown, desktop::kPasteNoText)) << "in front of what lies under it";
      const auto below = shown.bounds_of(b.below);
      ASSERT_TRUE(below.has_value()) << b.below;
      EXPECT_EQ(desktop_test::first_glyph_moved(before, shown), "")
          << b.below << " and every other text where they were";
      // The pointer off the buttons: no hover text in the picture.
      point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
      screenshot(std::string("paste_") + b.name + "_no_text_" + look);
    }
    ASSERT_NO_FATAL_FAILURE(focus_field_below(label));
    ASSERT_EQ(ImGui::GetActiveID(), field_id);

    // 10 MB: pasted whole, the caret at its beginning (however long the
    // owner, a program of its own, takes on a busy machine).
    {
      const gui_test::LongPasteDeadline long_wait;
      ClipboardOwner owner("text", file);
      ASSERT_TRUE(owner.ready());
      xdo("key --clearmodifiers ctrl+v");
      ASSERT_TRUE(frames_until([&] { return f().value_text.size() == joined.size(); }));
      EXPECT_TRUE(f().value_text == joined);
      EXPECT_TRUE(screen().shows("0 1 2 3 4 5 6 7 8 9 10 11")) << screen().text().substr(0, 300);
      EXPECT_FALSE(screen().shows(desktop::kPasteNoAnswer));
      EXPECT_EQ(shell_->dropped_drawings(), 0);
      screenshot("paste_10mb_field_" + look);
    }
    // The caret keys, a selection of it all and typing: each takes effect.
    const auto edited = [&] { return ImGui::GetInputTextState(field_id); };
    struct Step {
      const char* what;
      const char* keys;
      std::function<bool()> done;
    };
    const Step steps[] = {
        {"End", "key End", [&] { return screen().shows("1388887 138888"); }},
        {"Home", "key Home", [&] { return screen().shows("0 1 2 3 4 5 6 7 8 9 10 11"); }},
        {"select all", "key --clearmodifiers ctrl+a",
         [&] {
           const ImGuiInputTextState* s = edited();
           return s != nullptr && s->Stb.select_start == 0 && s->Stb.select_end == s->CurLenW;
         }},
        {"Right", "key Right",
         [&] {
           const ImGuiInputTextState* s = edited();
           return s != nullptr && !s->HasSelection() && s->Stb.cursor == s->CurLenW;
         }},
        {"typing", "type 9", [&] { return f().value_text.size() == joined.size() + 1; }},
    };
    for (const Step& step : steps) {
      xdo(step.keys);
      EXPECT_TRUE(frames_until(step.done)) << step.what;
      EXPECT_EQ(ImGui::GetActiveID(), field_id) << step.what;
      if (std::string_view(step.what) == "End") screenshot("paste_10mb_field_end_" + look);
    }
    EXPECT_EQ(f().value_text.size(), joined.size() + 1);
    EXPECT_EQ(f().value_text.back(), '9') << "the digit typed at the end";
    // Left: its beginning shows.
    xdo("key Tab");
    ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() != field_id; }));
    EXPECT_TRUE(screen().shows("0 1 2 3 4 5 6 7 8 9 10 11")) << screen().text().substr(0, 300);
    EXPECT_EQ(shell_->dropped_drawings(), 0);
    screenshot("paste_10mb_field_left_" + look);
    TearDown();
  }
}

// Ctrl+C in a field, then Ctrl+V in the ask box, before any Copy button was
// used: the program's own text pastes in the frame that takes the key,
// without asking the X server (which would answer only through this very
// window, frames later). Then copy, cut and paste in a field pressed
// quickly, all their keys before one frame, as a user holding Ctrl presses
// them and as xdotool sends them: each command takes effect (a text field
// takes one command a frame), and the program's own copy pastes at once.
TEST_F(PasteWindow, OwnCopiesPasteAtOnceAndQuickCommandsEachTakeEffect) {
  if (!with_a_display()) return;
  ASSERT_NO_FATAL_FAILURE(open_at("light", 1320, 860, "alias_frequency"));
  const std::string label = "f frequency of the sampled sinusoid";
  ASSERT_NO_FATAL_FAILURE(focus_field_below(label));
  {
    gui_test::ClipboardWatch watch;
    xdo("key --clearmodifiers ctrl+c");
    ASSERT_TRUE(frames_until([&] { return watch.taken(); })) << "the copy was taken";
  }
  const auto mark = screen().bounds_of("ZENTHO");
  ASSERT_TRUE(mark.has_value());
  click(ImVec2(mark->max.x + 60.0f, (mark->min.y + mark->max.y) / 2.0f));
  ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() != 0; }));
  xdo("key --clearmodifiers ctrl+v");
  bool pressed = false;
  for (int i = 0; i < 500 && !pressed; ++i) {
    frame();
    pressed = ImGui::GetIO().KeysDown[kKeyV];
    if (!pressed) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(pressed);
  EXPECT_EQ(app_->question_text, "7000") << "pasted in the frame of the key";
  frames(3);
  EXPECT_EQ(app_->question_text, "7000");

  ASSERT_NO_FATAL_FAILURE(focus_field_below(label));
  xdo("type --delay 1 '12345'");
  ASSERT_TRUE(frames_until([&] { return f().value_text == "12345"; }, 200)) << f().value_text;
  struct Chord {
    const char* keys;
    const char* field;      // the field's text after them
    const char* clipboard;  // the clipboard's
  };
  // The keys 25 ms apart: GLFW takes a key let go and pressed again within
  // 20 ms for the key's auto-repeat.
  const Chord chords[] = {
      {"keydown ctrl key --delay 25 a c keyup ctrl", "12345", "12345"},
      {"key --delay 25 ctrl+a ctrl+c", "12345", "12345"},
      {"keydown ctrl key --delay 25 a c v v keyup ctrl", "1234512345", "12345"},
      {"keydown ctrl key --delay 25 a x keyup ctrl", "", "1234512345"},
  };
  for (const Chord& c : chords) {
    SCOPED_TRACE(c.keys);
    ASSERT_NO_FATAL_FAILURE(put_on_clipboard("not copied"));
    frames(2);
    // All the keys in one batch: xdo waits until every event xdotool made
    // is in the window's queue.
    xdo(c.keys);
    frames(8);
    EXPECT_EQ(f().value_text, c.field);
    EXPECT_EQ(clipboard(), c.clipboard);
    EXPECT_NE(ImGui::GetActiveID(), 0u) << "the field is still edited";
  }
}

}  // namespace
}  // namespace paste_gui_test
