// Selection requests that other X clients send the program's windows
// (XSendEvent, as a buggy clipboard tool or a flood aimed at the window
// under the pointer does), in the real window under Xvfb: for CLIPBOARD and
// PRIMARY, with the targets UTF8_STRING, STRING, TEXT, TARGETS, TIMESTAMP,
// MULTIPLE (with an odd list) and one nobody has, to every window of the
// window's X connection and of its clipboard owner, before and after a
// copy. The program lives through all of them, every field keeps its text,
// what is not served is refused (no property), and the owner of the copy
// serves it. Where the program has no X connection of its own for its
// copies (the server has no room for another client), its copies are
// served from the window's connection, TIMESTAMP with them, and a copy too
// long for that is refused with a line under its field. Screenshots go
// into the build tree (gui-output/selection_*.png). Runs itself under Xvfb
// when there is no display.
//
// The tests wait for the answers they look for, frame by frame, never for
// a time.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/toolkit_selections.h"
#include "gui/window_driver.h"
#include "gui/x_clipboard.h"

namespace selection_gui_test {
namespace {

using gui_test::SelectionAnswer;

bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

const char* const kSelections[] = {"CLIPBOARD", "PRIMARY"};
const char* const kTargets[] = {"UTF8_STRING", "STRING",   "TEXT", "TARGETS",
                                "TIMESTAMP",   "MULTIPLE", "ZENTHO_NO_SUCH_TARGET"};
// A MULTIPLE list of an odd number of atoms: a target with its property,
// then a target without one.
const std::vector<std::string> kOddPairs = {"UTF8_STRING", "ZENTHO_TEST_PART_0", "STRING"};
const std::string kLabel = "f frequency of the sampled sinusoid";

struct Look {
  const char* theme;
  int width, height;
  std::string name() const {
    return std::string(theme) + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
const Look kLooks[] = {{"dark", 1320, 860}, {"light", 760, 520}};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class SelectionWindow : public gui_test::WindowDriver {
 protected:
  desktop::FormInput& f() { return page()->form.inputs[0]; }
  std::vector<std::string> form_texts() {
    std::vector<std::string> texts;
    for (const desktop::FormInput& in : page()->form.inputs) texts.push_back(in.value_text);
    return texts;
  }
  unsigned long main_window() const { return std::stoul(window_id_); }

  SelectionAnswer ask(unsigned long window, const std::string& selection, const std::string& target,
                      const std::vector<std::string>& pairs = {}) {
    const std::vector<std::string>& list = !pairs.empty() || target != "MULTIPLE" ? pairs : kOddPairs;
    return gui_test::ask_window(window, selection, target, [this] { frame(); }, list);
  }

  // Field f holding "5000", typed into it, and edited.
  void type_into_f() {
    ASSERT_NO_FATAL_FAILURE(focus_field_below(kLabel));
    xdo("type 5000");
    ASSERT_TRUE(frames_until([&] { return f().value_text == "5000"; })) << f().value_text;
  }

  // Every request of every target to each window, for either selection,
  // refused.
  void expect_refused_by(const std::vector<unsigned long>& windows, const std::vector<const char*>& selections) {
    for (const unsigned long w : windows) {
      std::vector<gui_test::SelectionAsk> asks;
      for (const char* selection : selections)
        for (const char* target : kTargets)
          asks.push_back({selection, target, std::string_view(target) == "MULTIPLE" ? kOddPairs
                                                                                     : std::vector<std::string>()});
      const std::vector<SelectionAnswer> answers = gui_test::ask_window(w, asks, [this] { frame(); });
      for (size_t i = 0; i < asks.size(); ++i) {
        SCOPED_TRACE(std::to_string(w) + " " + asks[i].selection + " " + asks[i].target);
        EXPECT_TRUE(answers[i].answered);
        EXPECT_TRUE(answers[i].refused) << answers[i].type << " " << answers[i].bytes;
      }
    }
  }

  // The owner of the copy serves its text "5000" for CLIPBOARD, and
  // refuses an odd MULTIPLE list and a target nobody has. `timestamp`: its
  // TIMESTAMP must be served.
  void expect_served_by(unsigned long owner, bool timestamp) {
    SCOPED_TRACE("the owner " + std::to_string(owner));
    for (const char* target : {"UTF8_STRING", "STRING", "TEXT"}) {
      SCOPED_TRACE(target);
      const SelectionAnswer a = ask(owner, "CLIPBOARD", target);
      ASSERT_TRUE(a.answered);
      EXPECT_FALSE(a.refused);
      EXPECT_EQ(a.bytes, "5000");
      EXPECT_EQ(a.type, std::string_view(target) == "UTF8_STRING" ? "UTF8_STRING" : "STRING");
    }
    const SelectionAnswer targets = ask(owner, "CLIPBOARD", "TARGETS");
    for (const char* offered : {"TARGETS", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT"})
      EXPECT_TRUE(contains(targets.names, offered)) << offered;
    const SelectionAnswer stamp = ask(owner, "CLIPBOARD", "TIMESTAMP");
    EXPECT_TRUE(stamp.answered);
    if (timestamp || !stamp.refused) {
      EXPECT_FALSE(stamp.refused) << "TIMESTAMP";
      EXPECT_EQ(stamp.type, "INTEGER");
      ASSERT_EQ(stamp.numbers.size(), 1u);
      EXPECT_NE(stamp.numbers[0], 0) << "the time the clipboard was taken";
      EXPECT_TRUE(contains(targets.names, "TIMESTAMP"));
    }
    for (const char* target : {"MULTIPLE", "ZENTHO_NO_SUCH_TARGET"}) {
      SCOPED_TRACE(target);
      const SelectionAnswer a = ask(owner, "CLIPBOARD", target);
      EXPECT_TRUE(a.answered);
      EXPECT_TRUE(a.refused);
    }
    // A MULTIPLE list of pairs: the target it has served, the other refused.
    const SelectionAnswer multiple =
        ask(owner, "CLIPBOARD", "MULTIPLE",
            {"UTF8_STRING", "ZENTHO_TEST_PART_0", "ZENTHO_NO_SUCH_TARGET", "ZENTHO_TEST_PART_1"});
    EXPECT_FALSE(multiple.refused);
    EXPECT_EQ(multiple.multiple, (std::vector<std::optional<std::string>>{"5000", std::nullopt}));
  }

  // Ctrl+A, Ctrl+C in field f, being edited; once the clipboard has been
  // taken, gives its owner.
  unsigned long copy_f() {
    gui_test::ClipboardWatch watch;
    xdo("key --clearmodifiers ctrl+a ctrl+c");
    EXPECT_TRUE(frames_until([&] { return watch.taken(); })) << "the window took the clipboard";
    return gui_test::clipboard_owner_window();
  }
};

// At the start size in the dark theme and the smallest in the light one:
// every request to the window and to the other window of its connection
// (GLFW's hidden helper) is refused, before a copy and after it; after a
// copy its owner serves it, on a connection of its own, and refuses the
// rest. The window goes on, its fields keep their text, and field f is
// still being edited.
TEST_F(SelectionWindow, RequestsToEveryWindowOfTheProgramAreAnsweredAndEndNothing) {
  if (!with_a_display()) return;
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name());
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    ASSERT_NO_FATAL_FAILURE(type_into_f());
    const ImGuiID field = ImGui::GetActiveID();
    const std::vector<std::string> texts = form_texts();
    const std::vector<unsigned long> windows = gui_test::windows_of_the_client_of(main_window());
    EXPECT_GE(windows.size(), 2u) << "the window and GLFW's helper window";

    {
      SCOPED_TRACE("before a copy");
      expect_refused_by(windows, {"CLIPBOARD", "PRIMARY"});
    }
    const unsigned long owner = copy_f();
    ASSERT_NE(owner, 0u);
    EXPECT_EQ(std::find(windows.begin(), windows.end(), owner), windows.end())
        << "the copy is owned on a connection of its own";
    {
      SCOPED_TRACE("after a copy");
      expect_refused_by(windows, {"CLIPBOARD", "PRIMARY"});
      std::vector<unsigned long> others = gui_test::windows_of_the_client_of(owner);
      expect_refused_by(others, {"PRIMARY"});
      others.erase(std::remove(others.begin(), others.end(), owner), others.end());
      expect_refused_by(others, {"CLIPBOARD"});
      expect_served_by(owner, true);
    }
    EXPECT_EQ(clipboard(), "5000");
    EXPECT_EQ(form_texts(), texts) << "every field keeps its text";
    EXPECT_EQ(ImGui::GetActiveID(), field) << "field f is still edited";
    xdo("key End");
    xdo("type 1");
    EXPECT_TRUE(frames_until([&] { return f().value_text == "50001"; })) << f().value_text;
    screenshot("selection_requests_" + look.name());
    TearDown();
  }
}

// The server without room for the clipboard owner's connection when the
// window opens: copies are owned by a window of the window's own
// connection and served there, with TIMESTAMP, to xclip too; every other
// window of the connection refuses every request, and PRIMARY is refused
// everywhere. A copy of 17 MB, longer than the server takes in one
// request, is refused with a line under the field, and the copy before it
// stays on the clipboard; cut, it is put back into the field. Both sizes,
// both themes.
TEST_F(SelectionWindow, WithoutAConnectionOfItsOwnCopiesAreServedFromTheWindowsConnection) {
  if (!with_a_display()) return;
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name());
    {
      // One place left, which GLFW takes; freed once the window is open.
      gui_test::FilledClientSlots slots(1);
      ASSERT_GT(slots.held(), 0u);
      after_shell_opened_ = [&] {
        slots.release();
        x_round_trip();
      };
      ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
      after_shell_opened_ = nullptr;
    }
    ASSERT_NO_FATAL_FAILURE(type_into_f());
    const std::vector<std::string> texts = form_texts();
    const unsigned long owner = copy_f();
    const std::vector<unsigned long> windows = gui_test::windows_of_the_client_of(main_window());
    ASSERT_NE(std::find(windows.begin(), windows.end(), owner), windows.end())
        << "the copy is owned on the window's connection";
    EXPECT_GE(windows.size(), 3u) << "the window, GLFW's helper window and the copy's owner";
    expect_refused_by(windows, {"PRIMARY"});
    std::vector<unsigned long> others = windows;
    others.erase(std::remove(others.begin(), others.end(), owner), others.end());
    expect_refused_by(others, {"CLIPBOARD"});
    expect_served_by(owner, true);
    EXPECT_EQ(clipboard(), "5000");
    EXPECT_EQ(form_texts(), texts) << "every field keeps its text";

    // 8,500,000 "é": 17 MB.
    xdo("key Escape");
    ASSERT_TRUE(frames_until([] { return ImGui::GetActiveID() == 0; }));
    std::string long_text;
    long_text.reserve(17'000'000);
    for (int i = 0; i < 8'500'000; ++i) long_text += "\xC3\xA9";
    f().value_text = long_text;
    ASSERT_NO_FATAL_FAILURE(focus_field_below(kLabel));
    xdo("key --clearmodifiers ctrl+c");
    ASSERT_TRUE(frames_until([&] { return screen().shows(desktop::kCopyTooLong); })) << "the line under the field";
    EXPECT_TRUE(f().value_text == long_text) << "the field keeps its text";
    EXPECT_EQ(gui_test::clipboard_owner_window(), owner);
    EXPECT_EQ(clipboard(), "5000") << "the copy before stays on the clipboard";
    point_at(ImVec2(4.0f, ImGui::GetIO().DisplaySize.y - 4.0f));
    screenshot("selection_copy_too_long_" + look.name());
    // Cut: the toolkit takes the text out of the field whether its copy was
    // made or not; the window puts it back, and the line stays.
    const ImGuiID field = ImGui::GetActiveID();
    xdo("key --clearmodifiers ctrl+a ctrl+x");
    bool emptied = false;
    EXPECT_TRUE(frames_until([&] {
      emptied = emptied || f().value_text.empty();
      return emptied && f().value_text.size() == long_text.size();
    })) << "the text put back";
    EXPECT_TRUE(f().value_text == long_text) << "the field keeps its text";
    EXPECT_EQ(ImGui::GetActiveID(), field) << "the field is still edited";
    EXPECT_TRUE(screen().shows(desktop::kCopyTooLong)) << "the line stays";
    EXPECT_EQ(clipboard(), "5000") << "the copy before stays on the clipboard";
    TearDown();
  }
}

// The program as a user starts it: requests for either selection, as
// UTF8_STRING and STRING, sent to each window of its window's connection,
// are refused, and it answers pings and ends normally when its window is
// closed.
TEST(SelectionProgram, RequestsToItsWindowsLeaveItRunning) {
  if (!with_a_display()) return;
  gui_test::Program program({"--theme", "light"});
  const std::string w = gui_test::find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  ASSERT_TRUE(pinger.settle()) << program.stderr_text();
  const std::vector<unsigned long> windows = gui_test::windows_of_the_client_of(std::stoul(w));
  EXPECT_GE(windows.size(), 2u);
  for (const unsigned long window : windows)
    for (const char* selection : kSelections)
      for (const char* target : {"UTF8_STRING", "STRING"}) {
        SCOPED_TRACE(std::to_string(window) + " " + selection + " " + target);
        const SelectionAnswer a =
            gui_test::ask_window(window, selection, target, {}, {}, [&] { return program.running(); });
        ASSERT_TRUE(program.running()) << program.stderr_text();
        EXPECT_TRUE(a.answered);
        EXPECT_TRUE(a.refused);
      }
  EXPECT_TRUE(pinger.round_trip()) << "the window answers";
  gui_test::close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
}

}  // namespace
}  // namespace selection_gui_test
