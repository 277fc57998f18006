// What the window shows while it waits for events is the layout it has
// settled on, in the real window under Xvfb. The window's own loop
// (WindowShell::run) runs on the test's main thread, as in the program; a
// second thread acts as the user, with real X input (xdotool), and looks
// at the screen only while the loop waits for events, without sending the
// window anything. A page is opened by the search box (Ctrl+K, its words,
// Return) and by a click on its row in the topic tree; once its result has
// come and the window waits, with no pointer move in between:
// - the page's picture is the one the window draws after a pointer move,
//   which lays it out again;
// - a click where the field RL is drawn lands in RL, and Ctrl+A and 61
//   typed next are RL's.
// At both window sizes and in both themes. Screenshots go into the build
// tree (gui-output/settle_*.png). Runs itself under Xvfb when there is no
// display.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "desktop/app/app_state.h"
#include "gui/window_driver.h"
#include "support/drawn_text.h"

namespace settle_gui_test {
namespace {

using desktop_test::DrawnText;

struct Look {
  const char* theme;
  int width, height;
  std::string name(const std::string& what) const {
    return "settle_" + what + "_" + theme + "_" + std::to_string(width) + "x" + std::to_string(height);
  }
};
constexpr Look kLooks[] = {{"light", 1320, 860}, {"dark", 1320, 860}, {"light", 760, 520}, {"dark", 760, 520}};

// How the page is opened.
enum class Way { Search, Topic };

// A page of the tests: its key, what the search box finds it by, its row
// in the topic tree (the beginning, which the panel does not cut), and the
// worked example's value of RL.
struct Page {
  const char* key;
  const char* words;
  const char* row;
  const char* rl;
};
constexpr Page kReflection = {"reflection_coefficient", "reflection coefficient", "Reflection coefficient", "75"};
constexpr Page kInputImpedance = {"input_impedance", "input impedance", "Input impedance of a", "100"};

// What the window had drawn when its loop last went to wait for events.
struct Rest {
  long serial = 0;
  long frames = 0;  // frames drawn until then
  std::optional<DrawnText> text;
  ImVec2 pointer{0.0f, 0.0f};
  std::string page;  // the open page's key
  bool computed = false;
  std::string rl;  // the page's field RL
  std::string search;
  ImRect central;  // the central panel
};

// A picture of the window's area of the screen.
struct Shot {
  gui_test::Region region;
  // Pixels that differ from another picture's within a rectangle.
  int differing(const Shot& other, const ImRect& r) const {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.Min.y)); y < std::min(region.height, static_cast<int>(r.Max.y)); ++y)
      for (int x = std::max(0, static_cast<int>(r.Min.x)); x < std::min(region.width, static_cast<int>(r.Max.x));
           ++x) {
        const size_t i = static_cast<size_t>(y) * region.width + x;
        if (i >= other.region.pixels.size() || region.pixels[i] != other.region.pixels[i]) ++n;
      }
    return n;
  }
  void save(const std::string& name) const {
    std::vector<unsigned char> rgb;
    rgb.reserve(region.pixels.size() * 3);
    for (unsigned long p : region.pixels) {
      rgb.push_back(static_cast<unsigned char>((p >> 16) & 0xFF));
      rgb.push_back(static_cast<unsigned char>((p >> 8) & 0xFF));
      rgb.push_back(static_cast<unsigned char>(p & 0xFF));
    }
    const auto path = gui_test::output_dir() / (name + ".png");
    EXPECT_NE(stbi_write_png(path.c_str(), region.width, region.height, 3, rgb.data(), region.width * 3), 0);
  }
};

class SettledWindow : public gui_test::WindowDriver {
 protected:
  // The window's own loop on this thread while `user` acts on another;
  // the loop ends when `user` returns.
  void run_loop(const std::function<void()>& user) {
    std::atomic<bool> quit{false};
    std::thread acting([&] {
      user();
      quit = true;
      glfwPostEmptyEvent();
    });
    shell_->run(
        [&] {
          ++frames_;
          if (quit) glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
          desktop::app_update(*app_, shell_->gui());
        },
        // Asked only when the loop is about to wait for events.
        [&] {
          const bool busy = page() != nullptr && page()->busy;
          if (!busy) publish_rest();
          return busy;
        });
    acting.join();
  }

  // The pointer's place away from every control: the central panel's left
  // margin, near the bottom (read on the loop's thread, before it runs).
  ImVec2 aside(const Look& look, float x_more = 0.0f) const {
    return ImVec2(app_->side_panel_width + 8.0f + x_more, static_cast<float>(look.height) - 6.0f);
  }

  // --- on the acting thread

  // xdotool with the arguments; false when it fails.
  static bool user_does(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }
  static std::string at(ImVec2 p) {
    return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
  }
  // The first rest, from the one after `after` on, at which `done` holds
  // (at most kHangGuard).
  std::optional<Rest> rest_where(const std::function<bool(const Rest&)>& done, long after = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_until(lock, gui_test::wait_end(), [&] { return rest_.serial > after && done(rest_); })) {
      gui_test::wait_ran_out();
      return std::nullopt;
    }
    return rest_;
  }
  // The window's picture at such a rest: taken again at a later one should
  // the window draw while it is taken.
  std::optional<std::pair<Rest, Shot>> picture_where(const Look& look, const std::function<bool(const Rest&)>& done) {
    long after = 0;
    for (;;) {
      std::optional<Rest> rest = rest_where(done, after);
      if (!rest) return std::nullopt;
      Shot shot{gui_test::Region::grab(0, 0, look.width, look.height)};
      if (frames_ == rest->frames) return std::make_pair(std::move(*rest), std::move(shot));
      after = rest->serial;
    }
  }

  // Opens the page the way given, from the page or home view the window
  // shows, without moving the pointer after the last click; the window's
  // picture once the page's result has come and the window waits.
  std::optional<std::pair<Rest, Shot>> open(const Look& look, Way way, const Page& page) {
    const std::string key = page.key;
    if (way == Way::Search) {
      if (!user_does("key --clearmodifiers ctrl+k") || !user_does("key --clearmodifiers ctrl+a") ||
          !user_does(std::string("type --delay 1 '") + page.words + "'") ||
          !rest_where([&](const Rest& r) { return r.search == page.words; }) || !user_does("key Return"))
        return std::nullopt;
    } else {
      // The tree shows while the search box is empty.
      if (!user_does("key --clearmodifiers ctrl+k") || !user_does("key Escape")) return std::nullopt;
      std::optional<Rest> tree = rest_where([&](const Rest& r) { return r.search.empty() && r.text->shows(page.row); });
      if (!tree) return std::nullopt;
      const std::optional<ImVec2> row = tree->text->centre_of(page.row);
      if (!row || !user_does("mousemove " + at(*row) + " click 1")) return std::nullopt;
    }
    return picture_where(look, [&](const Rest& r) { return r.page == key && r.computed; });
  }

  // --- on the loop's thread

  void publish_rest() {
    // The X server has drawn the last frame before anyone looks.
    x_round_trip();
    Rest r;
    r.frames = frames_;
    r.text = DrawnText::of(ImGui::GetDrawData());
    r.pointer = ImGui::GetIO().MousePos;
    if (desktop::CapabilityPage* p = page()) {
      r.page = p->key;
      r.computed = !p->busy && p->result.has_value();
      for (const desktop::FormInput& in : p->form.inputs)
        if (in.symbol == "RL") r.rl = in.value_text;
    }
    r.search = app_->search_text;
    if (ImGuiWindow* central = ImGui::FindWindowByName("##central_panel")) r.central = central->Rect();
    std::lock_guard<std::mutex> lock(mutex_);
    r.serial = rest_.serial + 1;
    rest_ = std::move(r);
    changed_.notify_all();
  }

  std::atomic<long> frames_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  Rest rest_;
};

// The page at rest is drawn as the window lays it out after a pointer
// move (to a place of no control), pixel for pixel.
TEST_F(SettledWindow, APageAtRestIsDrawnAsAPointerMoveLaysItOut) {
  if (!gui_test::with_a_display("xdotool")) return;
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height));
    const ImVec2 still = aside(look), moved = aside(look, 2.0f);
    point_at(still);
    run_loop([&] {
      for (const Way way : {Way::Search, Way::Topic}) {
        const std::string what = way == Way::Search ? "search" : "topic";
        SCOPED_TRACE(look.name(what));
        const auto shown = open(look, way, kReflection);
        ASSERT_TRUE(shown.has_value()) << "the page opened and its result came";
        shown->second.save(look.name(what + "_at_rest"));
        ASSERT_TRUE(user_does("mousemove " + at(moved)));
        const auto after = picture_where(look, [&](const Rest& r) {
          return std::abs(r.pointer.x - moved.x) < 1.5f && std::abs(r.pointer.y - moved.y) < 1.5f;
        });
        ASSERT_TRUE(after.has_value()) << "the window took the move";
        after->second.save(look.name(what + "_after_move"));
        EXPECT_EQ(shown->second.differing(after->second, shown->first.central), 0)
            << "pixels of the page that a pointer move changed";
        // Back to the page and the pointer of the next way's opening.
        ASSERT_TRUE(user_does("mousemove " + at(still)));
        ASSERT_TRUE(open(look, Way::Search, kInputImpedance).has_value());
      }
    });
    TearDown();
  }
}

// A click where the field RL is drawn at rest lands in RL: Ctrl+A and 61
// make its value 61. The field's label stays where it was drawn.
TEST_F(SettledWindow, AClickWhereAFieldIsDrawnAtRestLandsInIt) {
  if (!gui_test::with_a_display("xdotool")) return;
  for (const Look& look : kLooks) {
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height));
    const ImVec2 still = aside(look), moved = aside(look, 2.0f);
    point_at(still);
    run_loop([&] {
      for (const Way way : {Way::Search, Way::Topic}) {
        const std::string what = way == Way::Search ? "search" : "topic";
        SCOPED_TRACE(look.name(what));
        // The other page first, so that each opening changes the page.
        ASSERT_TRUE(open(look, Way::Search, kReflection).has_value());
        const auto shown = open(look, way, kInputImpedance);
        ASSERT_TRUE(shown.has_value()) << "the page opened and its result came";
        shown->second.save(look.name(what + "_field_at_rest"));
        const std::string label = "RL load resistance";
        std::optional<DrawnText::Box> label_box;
        std::optional<ImVec2> value;
        // Where the window is too low for the form, the page is scrolled
        // with the wheel until RL's field shows (which lays it out anew).
        Rest rest = shown->first;
        for (int turn = 0;; ++turn) {
          const DrawnText& text = *rest.text;
          label_box = text.bounds_of(label);
          const size_t at_label = text.text().find(DrawnText::squeeze(label));
          if (label_box && at_label != std::string::npos)
            value = text.centre_of(kInputImpedance.rl, at_label + DrawnText::squeeze(label).size());
          if (value && value->y + 20.0f < rest.central.Max.y) break;
          ASSERT_LT(turn, 40) << "RL's field shows";
          const ImVec2 wheel(static_cast<float>(look.width) - 26.0f, static_cast<float>(look.height) * 0.6f);
          ASSERT_TRUE(user_does("mousemove " + at(wheel) + " click 5"));
          const float was = label_box ? label_box->min.y : 1e9f;
          const auto scrolled = rest_where(
              [&](const Rest& r) {
                const auto box = r.text->bounds_of(label);
                return box && box->min.y < was;
              },
              rest.serial);
          ASSERT_TRUE(scrolled.has_value()) << "the page scrolled";
          rest = *scrolled;
        }
        ASSERT_TRUE(user_does("mousemove " + at(*value) + " click 1"));
        ASSERT_TRUE(user_does("key --clearmodifiers ctrl+a"));
        ASSERT_TRUE(user_does("type --delay 1 61"));
        // The pointer aside last: once the window has taken that, it has
        // taken the click and the keys before it.
        ASSERT_TRUE(user_does("mousemove " + at(moved)));
        const auto typed = rest_where([&](const Rest& r) {
          return std::abs(r.pointer.x - moved.x) < 1.5f && std::abs(r.pointer.y - moved.y) < 1.5f;
        });
        ASSERT_TRUE(typed.has_value()) << "the window took the input";
        EXPECT_EQ(typed->rl, "61") << "RL holds what was typed after the click";
        const auto label_then = typed->text->bounds_of(label);
        ASSERT_TRUE(label_then.has_value());
        EXPECT_EQ(label_then->min.y, label_box->min.y) << "RL's label where it was drawn at rest";
        // The pointer back where the next way's opening begins.
        ASSERT_TRUE(user_does("mousemove " + at(still)));
      }
    });
    TearDown();
  }
}

}  // namespace
}  // namespace settle_gui_test
