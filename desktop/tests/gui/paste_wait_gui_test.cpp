// Pastes whose text the window waits for, in the real window under Xvfb: a
// Ctrl+V whose V is still held when the clipboard's owner has answered, and
// an owner that answers nothing while it floods the reading connection with
// events of no use to it. Each paste must end (the text in the field, or the
// line that says why not), and the field must take the next Ctrl+V. The
// tests wait for what the window does, frame by frame, never for a time.
// Runs itself under Xvfb when there is no display.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "desktop/app/paste.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"

// Last: its macros (Bool, None, ...) would rename words of the headers above.
#include <X11/Xlib.h>

extern "C" Display* glfwGetX11Display(void);

namespace paste_wait_gui_test {
namespace {

const std::string kLabel = "f frequency of the sampled sinusoid";

class PasteWait : public gui_test::WindowDriver {
 protected:
  // The page with its field f being edited, its text selected.
  void edit_f() {
    ASSERT_NO_FATAL_FAILURE(open_at("light", 1320, 860, "alias_frequency"));
    ASSERT_NO_FATAL_FAILURE(focus_field_below(kLabel));
    field_ = ImGui::GetActiveID();
  }
  desktop::FormInput& f() { return page()->form.inputs[0]; }
  desktop::PasteJoiner& joiner() { return *desktop::PasteJoiner::of_current_context(); }

  ImGuiID field_ = 0;
};

// Ctrl+V pressed and held while the owner (xclip) answers: the clipboard's
// text comes while V is still down, and the window's own Ctrl+V, which
// pastes it, is a press of its own all the same. Neither the X server nor
// the toolkit repeats the held key here, so nothing but that press can
// paste.
TEST_F(PasteWait, ACtrlVStillHeldWhenTheTextComesPastesIt) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  ASSERT_NO_FATAL_FAILURE(edit_f());
  Display* d = glfwGetX11Display();
  ASSERT_NE(d, nullptr);
  XAutoRepeatOff(d);
  XSync(d, False);
  ImGuiIO& io = ImGui::GetIO();
  const float repeat_delay = io.KeyRepeatDelay;
  io.KeyRepeatDelay = 1.0e6f;
  ASSERT_NO_FATAL_FAILURE(put_on_clipboard("5000\n6000"));
  frames(2);
  ASSERT_EQ(f().value_text, "7000");

  xdo("keydown ctrl keydown v");
  EXPECT_TRUE(frames_until([&] { return joiner().waiting(); })) << "the read started";
  // The owner has answered: the window presses Ctrl+V itself, V held.
  EXPECT_TRUE(frames_until([&] { return !joiner().waiting(); })) << "the read ended";
  const bool pasted = frames_until([&] { return f().value_text == "5000 6000"; }, 100);
  xdo("keyup v keyup ctrl");
  frames(3);
  io.KeyRepeatDelay = repeat_delay;
  XAutoRepeatOn(d);
  XSync(d, False);
  EXPECT_TRUE(pasted) << "the field holds " << f().value_text;
  EXPECT_EQ(f().value_text, "5000 6000");
  EXPECT_EQ(ImGui::GetActiveID(), field_) << "the field is still edited";
}

// An owner that never answers and keeps changing a property of the reading
// window, so that events of no use keep arriving while the read waits for
// the owner's answer: the read ends at its deadline all the same, with the
// line that says the clipboard did not answer and the field's text kept.
// The next Ctrl+V in the field reads again: a well-behaved owner's text
// pastes.
TEST_F(PasteWait, AnOwnerThatFloodsTheReaderWithEventsDoesNotHoldThePaste) {
  if (!gui_test::with_a_display("xdotool xclip")) return;
  ASSERT_NO_FATAL_FAILURE(edit_f());
  {
    gui_test::ClipboardOwnerProcess owner("flood");
    ASSERT_TRUE(owner.ready());
    xdo("key --clearmodifiers ctrl+v");
    // About a minute as a safety net; the deadline is two seconds.
    EXPECT_TRUE(frames_until([&] { return screen().shows(desktop::kPasteNoAnswer); }))
        << "no line under the field, the read still waiting: " << joiner().waiting();
    EXPECT_EQ(f().value_text, "7000");
    EXPECT_EQ(ImGui::GetActiveID(), field_);
  }
  ASSERT_NO_FATAL_FAILURE(put_on_clipboard("5000"));
  xdo("key --clearmodifiers ctrl+v");
  EXPECT_TRUE(frames_until([&] { return f().value_text == "5000"; })) << "the field holds " << f().value_text;
  EXPECT_FALSE(screen().shows(desktop::kPasteNoAnswer)) << "the paste ended the line";
}

}  // namespace
}  // namespace paste_wait_gui_test
