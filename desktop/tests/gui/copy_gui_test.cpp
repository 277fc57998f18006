// The program's copies read by other programs, and X errors, in the real
// window under Xvfb. A field's text copied with Ctrl+A, Ctrl+C, as long as
// a field holds (8,500,000 "é", 16,000,000 four-byte characters), is read
// whole with xclip at both window sizes, in both themes; readers of the
// test's own read a copy in parts beside each other, slowly, stop halfway
// or go away at once, and the copy is still served to the next; an X error
// provoked on purpose, after GLFW has set and released its own error
// handler, is recorded and the window goes on. The program itself, started
// as a user starts it, lives through xclip reading a 19 MB copy of its ask
// box and through a drag whose source has gone. The clipboard's owner on
// its own serves 64 MB and every target. The window closed with its copy
// on the clipboard hands it over to a clipboard manager for as long as the
// manager itself reads (whoever read it before, and however much others
// read meanwhile), after waiting for a manager woken late, within the
// hand-over's longest time, from the fallback too; requests naming one of
// the program's own windows their requestor are refused, by the owner and
// by the fallback, a change to the
// owner's window that it did not ask for gives no time for a copy, and a
// MULTIPLE request's refused pairs read None. Screenshots go into the
// build tree (gui-output/copy_*.png). Runs itself under Xvfb when there is
// no display.
//
// Nothing here depends on the machine's speed: the tests wait for what
// they look for (a copy taken, which XFixes reports, a part or answer
// come, a process ended), never for a fixed time.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/clipboard_owner.h"
#include "app/x_errors.h"
#include "desktop/app/page.h"
#include "desktop/app/paste.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"
#include "gui/x_clipboard.h"

extern char** environ;

namespace copy_gui_test {
namespace {

using namespace std::chrono_literals;
using gui_test::HandOver;
using gui_test::Keeping;
using gui_test::SelectionReader;

bool with_a_display() { return gui_test::with_a_display("xdotool xclip"); }

std::string repeated(std::string_view piece, size_t n) {
  std::string text;
  text.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

const std::string kE = "\xC3\xA9";             // é, two bytes
const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600, four bytes

// The text of the field being edited, as the toolkit holds it and copies
// it: UTF-8 of its characters.
std::string edited_text() {
  const ImGuiInputTextState* s = ImGui::GetInputTextState(ImGui::GetActiveID());
  if (s == nullptr) return {};
  std::string text(static_cast<size_t>(s->CurLenW) * 3 + 1, '\0');
  const int n = ImTextStrToUtf8(text.data(), static_cast<int>(text.size()), s->TextW.Data, s->TextW.Data + s->CurLenW);
  text.resize(static_cast<size_t>(n));
  return text;
}

// The clipboard read by xclip into a file of the test's own, while
// `meanwhile` runs (a frame of the window, or a look at a program); none
// when xclip did not end, or `alive` stopped holding first.
std::optional<std::string> read_with_xclip(const std::function<void()>& meanwhile,
                                           const std::function<bool()>& alive = {}) {
  const auto file = gui_test::own_output_file("xclip");
  std::filesystem::remove(file);
  const std::string cmd = "xclip -o -selection clipboard > '" + file.string() + "' 2>/dev/null";
  pid_t pid = 0;
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return std::nullopt;
  bool ended = false, gone = false;
  for (const auto end = gui_test::wait_end(); !ended && std::chrono::steady_clock::now() < end;) {
    int status = 0;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    gone = !ended && alive && !alive();
    if (ended || gone) break;
    if (meanwhile) meanwhile();
    std::this_thread::sleep_for(20ms);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!gone) gui_test::wait_ran_out();
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the condition comes to hold (looked at every 20 ms, at most
// for the hang guard).
bool comes_to_hold(const std::function<bool()>& condition) {
  for (const auto end = gui_test::wait_end(); std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms))
    if (condition()) return true;
  if (condition()) return true;
  gui_test::wait_ran_out();
  return false;
}

// ------------------------------------------------ the window in-process

class CopyWindow : public gui_test::WindowDriver {
 protected:
  desktop::FormInput& f() { return page()->form.inputs[0]; }
  // Field f holding `text`, all of it copied with Ctrl+A, Ctrl+C, once the
  // window has taken the clipboard; gives what the field copied.
  std::string copy_field(const std::string& text) {
    // A field being edited keeps its own text: left first.
    if (ImGui::GetActiveID() != 0) {
      xdo("key Escape");
      EXPECT_TRUE(frames_until([] { return ImGui::GetActiveID() == 0; })) << "the field left";
    }
    f().value_text = text;
    focus_field_below("f frequency of the sampled sinusoid");
    gui_test::ClipboardWatch watch;
    xdo("key --clearmodifiers ctrl+c");
    EXPECT_TRUE(frames_until([&] { return watch.taken(); })) << "the window took the clipboard";
    return edited_text();
  }
  std::function<void()> drawing() {
    return [this] { frame(); };
  }
  // The window opened while the X server has room for one more client
  // only, which GLFW's connection takes: the window's copies go to the
  // fallback on that connection. The places are freed once it is open.
  void open_without_a_connection_for_copies(const char* theme, int width, int height) {
    gui_test::FilledClientSlots slots(1);
    ASSERT_GT(slots.held(), 0u);
    after_shell_opened_ = [&] {
      slots.release();
      x_round_trip();
    };
    open_at(theme, width, height, "alias_frequency");
    after_shell_opened_ = nullptr;
  }
};

// 17 MB of "é" and 16,000,000 four-byte characters (the toolkit's field
// holds each as U+FFFD, 48 MB) copied from field f and read by xclip, at
// the start size in the dark theme and at the smallest in the light one:
// every byte read is the byte copied, and the window goes on.
TEST_F(CopyWindow, CopiesAsLongAsAFieldHoldsAreReadWhole) {
  if (!with_a_display()) return;
  struct Look {
    const char* theme;
    int width, height;
  };
  for (const Look look : {Look{"dark", 1320, 860}, Look{"light", 760, 520}}) {
    const std::string name = std::string(look.theme) + "_" + std::to_string(look.width) + "x" +
                             std::to_string(look.height);
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    struct Text {
      const char* what;
      std::string piece;
      size_t count;
    };
    for (const Text& t : {Text{"e_acute", kE, 8'500'000}, Text{"four_byte", kFace, desktop::kPasteMaxChars}}) {
      SCOPED_TRACE(t.what);
      const std::string copied = copy_field(repeated(t.piece, t.count));
      EXPECT_EQ(desktop::pasted_char_count(copied), t.count) << "every character copied";
      EXPECT_GT(copied.size(), size_t{16} << 20) << "more than the X server takes in one request";
      const std::optional<std::string> read = read_with_xclip(drawing());
      ASSERT_TRUE(read.has_value()) << "xclip ended";
      EXPECT_TRUE(*read == copied) << read->size() << " bytes read of " << copied.size() << " copied";
      EXPECT_EQ(shell_->copy_transfers(), 0u) << "nothing left going on";
      screenshot("copy_" + std::string(t.what) + "_" + name);
    }
    // A short copy as before, served whole.
    EXPECT_EQ(copy_field("7000"), "7000");
    EXPECT_EQ(read_with_xclip(drawing()), "7000");
    TearDown();
  }
}

// A 4 MB copy read beside each other by readers of the test's own, each
// taking one part in turn: as UTF-8, as Latin-1 (STRING), as TEXT (which
// Latin-1 holds) and its list of targets; one more reads UTF-8 at half the
// pace and stops when the others are done, and one asks and goes away at
// once while they read. Each that reads to the end gets every byte; the
// one that went away costs an X error that is only recorded, and its
// transfer ends while the others go on; the one that stopped holds
// neither the owner nor xclip after it, and when it goes away its transfer
// ends while one begun before its last part goes on. (A reader is also
// given up when it takes no part for half a minute; the readers that go
// on were last served before the one that goes asked or took its last
// part, so that allowance would end their transfers first: only the going
// can end its transfer before theirs.) Then a short copy is
// served whole, through MULTIPLE and with the time the window took the
// clipboard (TIMESTAMP), and a target the copy does not have is refused.
TEST_F(CopyWindow, ReadersSideBySideSlowHalfwayOrGoneNeverHoldTheCopy) {
  if (!with_a_display()) return;
  ASSERT_NO_FATAL_FAILURE(open_at("light", 1320, 860, "alias_frequency"));
  const size_t n = 2'000'000;
  const std::string copied = copy_field(repeated(kE, n));
  ASSERT_EQ(copied.size(), 2 * n);
  const std::string latin1(n, '\xE9');
  const size_t errors_before = desktop::x_errors_recorded();

  SelectionReader utf8("UTF8_STRING"), string("STRING"), text("TEXT"), targets("TARGETS"), halfway("UTF8_STRING");
  for (SelectionReader* r : {&utf8, &string, &text, &targets, &halfway}) r->ask();
  const auto draw = drawing();
  const auto in_parts = [&] {
    size_t going = 0;
    for (SelectionReader* r : {&utf8, &string, &text, &targets, &halfway}) going += r->in_parts() && !r->done();
    return going;
  };
  // One step of each reader in turn (of the slow one every other round),
  // until all but the slow one have read to the end.
  for (int round = 0; !(utf8.done() && string.done() && text.done() && targets.done()); ++round) {
    ASSERT_LT(round, 1000);
    for (SelectionReader* r : {&utf8, &string, &text, &targets, &halfway}) {
      if (r->done() || (r == &halfway && round % 2 == 1)) continue;
      ASSERT_TRUE(r->step(draw)) << "a step in round " << round;
    }
    if (round == 2) {
      ASSERT_EQ(in_parts(), 4u);
      SelectionReader gone;
      gone.ask_and_go_away();
      EXPECT_TRUE(frames_until([&] { return desktop::x_errors_recorded() > errors_before; }))
          << "the reader that went away";
      EXPECT_TRUE(frames_until([&] { return shell_->copy_transfers() == in_parts(); })) << shell_->copy_transfers();
    }
  }
  EXPECT_TRUE(utf8.in_parts());
  EXPECT_GE(utf8.parts(), 2);
  EXPECT_EQ(utf8.type(), "UTF8_STRING");
  EXPECT_TRUE(utf8.text() == copied) << utf8.text().size() << " bytes read";
  EXPECT_EQ(string.type(), "STRING");
  EXPECT_TRUE(string.text() == latin1) << string.text().size() << " bytes read";
  EXPECT_EQ(text.type(), "STRING");
  EXPECT_TRUE(text.text() == latin1) << text.text().size() << " bytes read";
  const std::vector<std::string> offered = targets.atom_names();
  for (const char* target : {"TARGETS", "MULTIPLE", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT"})
    EXPECT_NE(std::find(offered.begin(), offered.end(), target), offered.end()) << target;
  EXPECT_FALSE(halfway.done());
  EXPECT_GE(halfway.parts(), 4);
  EXPECT_LT(halfway.parts(), utf8.parts());
  // The one that stopped halfway waits for it, and holds nothing else.
  EXPECT_TRUE(frames_until([&] { return shell_->copy_transfers() == 1; })) << shell_->copy_transfers();
  const std::optional<std::string> read = read_with_xclip(draw);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == copied) << read->size() << " bytes read by xclip";
  // A reader begins; the stopped one takes a part, and goes away once the
  // next has come (the window waits for it to take it).
  {
    SelectionReader next("UTF8_STRING");
    next.ask();
    ASSERT_TRUE(next.step(draw));
    ASSERT_TRUE(next.in_parts());
    ASSERT_TRUE(halfway.step(draw));
    ASSERT_TRUE(halfway.wait_for_part(draw));
    halfway.go_away();
    EXPECT_TRUE(frames_until([&] { return shell_->copy_transfers() == 1; })) << "the stopped reader's transfer ended";
    EXPECT_TRUE(next.read_all(draw));
    EXPECT_TRUE(next.text() == copied) << next.text().size() << " bytes read after it";
    EXPECT_TRUE(frames_until([&] { return shell_->copy_transfers() == 0; }));
  }

  // A short copy, read whole and through MULTIPLE, as a clipboard manager
  // reads it, and the time the window took the clipboard.
  gui_test::ClipboardWatch copy_taken;
  EXPECT_EQ(copy_field("7000"), "7000");
  ASSERT_TRUE(copy_taken.taken());
  EXPECT_EQ(read_with_xclip(draw), "7000");
  const std::vector<std::optional<std::string>> multiple =
      gui_test::read_multiple({"UTF8_STRING", "STRING", "image/png"}, draw);
  ASSERT_EQ(multiple.size(), 3u);
  EXPECT_EQ(multiple[0], "7000");
  EXPECT_EQ(multiple[1], "7000");
  EXPECT_FALSE(multiple[2].has_value()) << "a target the copy does not have";
  SelectionReader timestamp("TIMESTAMP"), image("image/png");
  for (SelectionReader* r : {&timestamp, &image}) {
    r->ask();
    EXPECT_TRUE(r->read_all(draw));
  }
  EXPECT_EQ(timestamp.type(), "INTEGER");
  ASSERT_EQ(timestamp.text().size(), sizeof(long));
  long taken_at = 0;
  timestamp.text().copy(reinterpret_cast<char*>(&taken_at), sizeof taken_at);
  EXPECT_EQ(static_cast<unsigned long>(taken_at), copy_taken.taken_at()) << "the time the window took the clipboard";
  EXPECT_TRUE(image.refused());
}

// The answer's Copy of a window of 20,000 samples (some 400 KB, sent in
// parts): a reader that asks and goes away at once costs an X error that
// is only recorded, and its transfer ends while one begun before goes on;
// the one begun and xclip then read every digit, at the smallest size in
// the dark theme.
TEST_F(CopyWindow, TheAnswersCopyOutlivesAReaderThatGoesAway) {
  if (!with_a_display()) return;
  ASSERT_NO_FATAL_FAILURE(open_at("dark", 760, 520, "window_coefficients"));
  ASSERT_NO_FATAL_FAILURE(focus_field_below("N window length"));
  const uint64_t generation = app_->generation;
  xdo("type --delay 1 20000");
  xdo("key Return");
  ASSERT_TRUE(frames_until([&] { return app_->generation != generation && computed(); }));
  ASSERT_TRUE(page()->result->solved) << page()->result->message;
  const desktop::AnswerRow* row = nullptr;
  for (const desktop::AnswerRow& r : page()->result->rows)
    if (r.symbol == "w") row = &r;
  ASSERT_NE(row, nullptr);
  const std::string copied = desktop::copy_text(*row);
  ASSERT_GT(copied.size(), desktop::kCopyPartBytes) << "sent in parts";

  const auto at = scroll_to("w=[");
  ASSERT_TRUE(at.has_value());
  const auto copy = screen().centre_of_button("Copy", "takes them all");
  ASSERT_TRUE(copy.has_value());
  {
    gui_test::ClipboardWatch watch;
    click(ImVec2(copy->x, (at->min.y + at->max.y) / 2.0f));
    ASSERT_TRUE(frames_until([&] { return watch.taken(); })) << "the window took the clipboard";
  }
  const size_t errors_before = desktop::x_errors_recorded();
  // A reader that has begun, then one that asks and goes away: its
  // transfer ends while the first goes on (which a reader that takes no
  // part for half a minute would not, as it began before).
  SelectionReader first("UTF8_STRING");
  first.ask();
  ASSERT_TRUE(first.step(drawing()));
  ASSERT_TRUE(first.in_parts());
  SelectionReader gone;
  gone.ask_and_go_away();
  EXPECT_TRUE(frames_until([&] { return desktop::x_errors_recorded() > errors_before; }))
      << "the reader that went away";
  EXPECT_TRUE(frames_until([&] { return shell_->copy_transfers() == 1; })) << shell_->copy_transfers();
  EXPECT_TRUE(first.read_all(drawing()));
  EXPECT_TRUE(first.text() == copied) << first.text().size() << " bytes read of " << copied.size();
  const std::optional<std::string> read = read_with_xclip(drawing());
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == copied) << read->size() << " bytes read of " << copied.size();
  point_at(ImVec2(5.0f, ImGui::GetIO().DisplaySize.y - 5.0f));
  screenshot("copy_answer_dark_760x520");
}

// X errors provoked on purpose: after GLFW has made a window (setting its
// own error handler and putting the one before back), after a release of
// GLFW 3.3 before 3.3.8 (which leaves no handler: the next error would end
// the process), and on the window's answer to a drag whose source has
// gone. Each is recorded, and the window goes on taking typed text.
TEST_F(CopyWindow, XErrorsAreRecordedAndTheWindowGoesOn) {
  if (!with_a_display()) return;
  ASSERT_NO_FATAL_FAILURE(open_at("dark", 760, 520, "alias_frequency"));
  size_t errors = desktop::x_errors_recorded();
  const auto recorded_more = [&] {
    const size_t now = desktop::x_errors_recorded();
    const bool more = now > errors;
    errors = now;
    return more;
  };
  // GLFW sets its handler while it makes a window and its context.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* other = glfwCreateWindow(64, 64, "other", nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  glfwDestroyWindow(other);
  glfwDefaultWindowHints();
  gui_test::send_a_failing_request();
  EXPECT_TRUE(frames_until(recorded_more)) << "after GLFW's own handler";
  // No handler, as older GLFW leaves it; the window's frame reads the
  // connection first.
  gui_test::drop_x_error_handler();
  gui_test::send_a_failing_request();
  shell_->frame([&] { desktop::app_update(*app_, shell_->gui()); });
  EXPECT_TRUE(recorded_more()) << "after no handler";
  gui_test::drop_x_error_handler();
  gui_test::drag_from_a_window_gone(std::stoul(window_id_));
  shell_->frame([&] { desktop::app_update(*app_, shell_->gui()); });
  EXPECT_TRUE(frames_until(recorded_more)) << "the answer to the drag";
  // The window goes on.
  ASSERT_NO_FATAL_FAILURE(focus_field_below("f frequency of the sampled sinusoid"));
  xdo("type 5000");
  EXPECT_TRUE(frames_until([&] { return f().value_text == "5000"; })) << f().value_text;
  screenshot("copy_x_errors_dark_760x520");
}

// ------------------------------------------------------ the program itself

// The ask box of the window, at its start size and at the smallest.
constexpr int kAskX = 250, kAskY = 25;

void xdotool(const std::string& args) { std::system(("xdotool " + args + " 2>/dev/null").c_str()); }

// The program as a user starts it: 9,437,184 "é" (18.9 MB) in its ask
// box, copied with Ctrl+A, Ctrl+C and read by xclip, whole; then a drag
// from a window that has gone makes the window's answer fail. The program
// answers pings after each, says on standard error that it recorded an X
// error, and ends normally when its window is closed.
//
// The text is made in the ask box from 9 "é" pasted from another program,
// doubled 20 times by copying it all and pasting it after itself: a paste
// of the program's own copy never asks the X server, so only the paste of
// 18 bytes waits for another program (within the paste's deadline, which a
// paste of 17 MB in parts might not keep on a busy machine). Each step is
// waited for by its copy, which XFixes reports.
TEST(CopyProgram, ALongCopyReadByXclipAndAnXErrorLeaveItRunning) {
  if (!with_a_display()) return;
  gui_test::Program program({"--theme", "dark"});
  const std::string w = gui_test::find_program_window();
  ASSERT_FALSE(w.empty()) << program.stderr_text();
  gui_test::Pinger pinger(std::stoul(w));
  ASSERT_TRUE(pinger.settle()) << program.stderr_text();
  xdotool("windowfocus --sync " + w);
  xdotool("mousemove --sync " + std::to_string(kAskX) + " " + std::to_string(kAskY) + " click 1");
  const int doublings = 20;
  const std::string text = repeated(kE, size_t{9} << doublings);
  {
    const auto file = gui_test::output_dir() / "copy_program_9.txt";
    std::ofstream(file, std::ios::binary) << repeated(kE, 9);
    gui_test::ClipboardOwnerProcess owner("text", file.string());
    ASSERT_TRUE(owner.ready());
    // The keys after Ctrl+V wait for the paste (a paste longer than 1,500
    // characters leaves the caret at its beginning: End goes after it).
    xdotool("key --clearmodifiers ctrl+v End");
    for (int i = 0; i < doublings; ++i) {
      gui_test::ClipboardWatch watch;
      xdotool("key --clearmodifiers ctrl+a ctrl+c End ctrl+v");
      ASSERT_TRUE(watch.wait_taken()) << "the copy of doubling " << i;
    }
  }
  {
    gui_test::ClipboardWatch watch;
    xdotool("key --clearmodifiers ctrl+a ctrl+c");
    ASSERT_TRUE(watch.wait_taken()) << "the program took the clipboard with its copy";
  }
  const std::optional<std::string> read = read_with_xclip({}, [&] { return program.running(); });
  EXPECT_TRUE(program.running()) << program.stderr_text();
  ASSERT_TRUE(read.has_value()) << "xclip ended";
  EXPECT_TRUE(*read == text) << read->size() << " bytes read of " << text.size();
  EXPECT_TRUE(pinger.round_trip()) << "the window answers";

  gui_test::drag_from_a_window_gone(std::stoul(w));
  EXPECT_TRUE(pinger.round_trip()) << "the window answers after the drag";
  EXPECT_TRUE(pinger.round_trip());
  EXPECT_TRUE(program.running()) << program.stderr_text();
  gui_test::close_window(w);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
  EXPECT_NE(program.stderr_text().find("X error"), std::string::npos) << program.stderr_text();
}

// How each manager of the test below meets the program's close.
struct Closing {
  const char* name;
  Keeping how;
  std::chrono::milliseconds pause;  // before each step of the manager's
  bool long_copy;                   // 8,000,000 bytes (31 parts), else a typed line
  const char* waits;                // the program's ZENTHO_COPY_WAITS_MS; none: a user's waits
};

// The environment's ZENTHO_COPY_WAITS_MS while the object lives: `text`, or
// none.
class EnvironmentWaits {
 public:
  explicit EnvironmentWaits(const char* text) {
    if (text != nullptr)
      setenv("ZENTHO_COPY_WAITS_MS", text, 1);
    else
      unsetenv("ZENTHO_COPY_WAITS_MS");
  }
  ~EnvironmentWaits() { unsetenv("ZENTHO_COPY_WAITS_MS"); }
  EnvironmentWaits(const EnvironmentWaits&) = delete;
  EnvironmentWaits& operator=(const EnvironmentWaits&) = delete;
};

// The program as a user starts it, with a copy on the clipboard, closed as
// a window manager closes it while a clipboard manager is there: one that
// never answers, one that keeps asking for the copy's targets and reads
// nothing, and one that reads an 8 MB copy slowly (a pause before each of
// its 31 parts, far longer in all than the owner waits for a manager that
// reads nothing). Each in both themes, at the start size and the
// smallest. The window leaves the screen when it is asked to close: the
// manager, which watches it, sees it go before the owner's window does (the
// hand-over's end), and the slow one reads parts after it went, and every
// byte; then the program ends. How long each step took is printed, not
// held to. The programs closed while the slow manager reads have every
// wait of the hand-over set as far off as the hang guard (through their
// environment): only the manager's answer that it has kept the copy ends
// it, so that a busy machine that slows the manager down (or the test's own
// look at the screen as the window goes, which the manager takes before it
// begins) cuts no reading short. The others have a user's waits, which end
// their hand-overs.
TEST(CopyProgram, AClosedWindowLeavesTheScreenAtOnceWhileAClipboardManagerKeepsItsCopy) {
  if (!with_a_display()) return;
  const std::string long_text = repeated("0.5, ", 1'600'000);
  const auto long_file = gui_test::own_output_file("close_8mb");
  std::ofstream(long_file, std::ios::binary) << long_text;
  const std::string line = "A 7 kHz tone is sampled at 10 kHz";
  struct Look {
    const char* theme;
    int width, height;
  };
  for (const Closing c : {Closing{"never_answers", Keeping::kNeverAnswers, 0ms, false, nullptr},
                          Closing{"keeps_asking", Keeping::kKeepsAsking, 100ms, false, nullptr},
                          Closing{"reads_slowly", Keeping::kReadsSlowly, 400ms, true, "30000,120000,120000,120000"}}) {
    for (const Look look : {Look{"dark", 1320, 860}, Look{"light", 760, 520}}) {
      const std::string name = std::string(c.name) + "_" + look.theme + "_" + std::to_string(look.width) + "x" +
                               std::to_string(look.height);
      SCOPED_TRACE(name);
      const EnvironmentWaits waits(c.waits);
      gui_test::Program program({"--theme", look.theme});
      const std::string w = gui_test::find_program_window();
      ASSERT_FALSE(w.empty()) << program.stderr_text();
      gui_test::Pinger pinger(std::stoul(w));
      if (look.width != 1320 || look.height != 860)
        xdotool("windowsize --sync " + w + " " + std::to_string(look.width) + " " + std::to_string(look.height));
      ASSERT_TRUE(pinger.settle()) << program.stderr_text();
      xdotool("windowfocus --sync " + w);
      xdotool("mousemove --sync " + std::to_string(kAskX) + " " + std::to_string(kAskY) + " click 1");
      const std::string copied = c.long_copy ? long_text : line;
      {
        std::optional<gui_test::ClipboardOwnerProcess> owner;
        if (c.long_copy) {
          owner.emplace("text", long_file.string());
          ASSERT_TRUE(owner->ready());
        } else {
          xdotool("type --delay 1 '" + line + "'");
        }
        gui_test::ClipboardWatch watch;
        xdotool(std::string("key --clearmodifiers ") + (c.long_copy ? "ctrl+v " : "") + "ctrl+a ctrl+c");
        ASSERT_TRUE(watch.wait_taken()) << "the program took the clipboard with its copy";
      }
      ASSERT_TRUE(pinger.settle());
      const auto before = gui_test::output_dir() / ("close_" + name + ".png");
      EXPECT_EQ(std::system(("import -window " + w + " '" + before.string() + "'").c_str()), 0);

      gui_test::ClipboardManager manager(c.how, c.pause, std::stoul(w));
      const auto asked_to_close = std::chrono::steady_clock::now();
      gui_test::close_window(w);
      // The screen as the window has left it.
      const auto gone = gui_test::output_dir() / ("close_" + name + "_gone.png");
      const HandOver h = manager.hand_over(
          [&] { EXPECT_EQ(std::system(("import -window root '" + gone.string() + "'").c_str()), 0); });
      EXPECT_EQ(program.wait_for_exit(), 0) << program.stderr_text();
      const double ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked_to_close).count();
      std::printf("[  close   ] %s: the window went after %.2f s, the hand-over ended after %.2f s (%d parts read), "
                  "the program after %.2f s\n",
                  name.c_str(), h.seconds_to(HandOver::kWindowGone, asked_to_close),
                  h.seconds_to(HandOver::kOwnerGone, asked_to_close), h.parts, ended);

      ASSERT_LT(h.first(HandOver::kAsked), h.events.size()) << "the program asked the manager to keep its copy";
      EXPECT_LT(h.first(HandOver::kWindowGone), h.first(HandOver::kOwnerGone))
          << "the window went before the hand-over ended";
      if (c.how == Keeping::kReadsSlowly) {
        EXPECT_GT(h.parts_after(HandOver::kWindowGone), 0) << "parts read after the window went";
        EXPECT_EQ(static_cast<size_t>(h.parts),
                  (copied.size() + desktop::kCopyPartBytes - 1) / desktop::kCopyPartBytes);
        ASSERT_TRUE(h.kept.has_value()) << h.parts << " parts read";
        EXPECT_TRUE(*h.kept == copied) << h.kept->size() << " bytes kept of " << copied.size();
      }
    }
  }
}

// ------------------------------------------------- the owner on its own

// The clipboard's owner without a window: 16,000,000 four-byte characters
// (64 MB) read whole by xclip and as TEXT; STRING refused for them, and
// not offered; a reader that goes away at once and one that goes away
// halfway each let go of at once (the owner here gives up no reader for
// stalling, so only their going away ends their transfers); a text
// Latin-1 holds offered and served as STRING and TEXT; and the text let go
// once another program takes the clipboard.
TEST(CopyOwner, ServesA64MBCopyAndEachTargetUntilAnotherProgramTakesTheClipboard) {
  if (!gui_test::with_a_display("xclip")) return;
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  // Waits for others without end (the test's hang guard bounds them).
  const desktop::CopyWaits endless{std::chrono::hours(24), std::chrono::hours(24), std::chrono::hours(24)};
  desktop::X11ClipboardOwner owner(display, endless);
  ASSERT_NE(owner.window(), 0u) << "a connection and a thread of its own";

  const std::string faces = repeated(kFace, desktop::kPasteMaxChars);
  ASSERT_TRUE(owner.take(faces));
  EXPECT_EQ(gui_test::clipboard_owner_window(), owner.window());
  const std::optional<std::string> read = read_with_xclip({});
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == faces) << read->size() << " bytes read of " << faces.size();
  {
    SelectionReader gone, halfway;
    gone.ask();
    gone.go_away();
    halfway.ask();
    while (halfway.parts() < 2) ASSERT_TRUE(halfway.step());
    EXPECT_TRUE(comes_to_hold([&] { return owner.transfers() == 1; })) << owner.transfers() << " transfers";
    halfway.go_away();
    EXPECT_TRUE(comes_to_hold([&] { return owner.transfers() == 0; })) << owner.transfers() << " transfers";
  }
  {
    SelectionReader string("STRING"), text("TEXT"), targets("TARGETS");
    for (SelectionReader* r : {&string, &text, &targets}) {
      r->ask();
      EXPECT_TRUE(r->read_all());
    }
    EXPECT_TRUE(string.refused()) << "Latin-1 holds none of them";
    EXPECT_EQ(text.type(), "UTF8_STRING");
    EXPECT_TRUE(text.text() == faces) << text.text().size() << " bytes read as TEXT";
    EXPECT_GE(static_cast<size_t>(text.parts()), faces.size() / desktop::kCopyPartBytes) << "in parts of 256 KiB at most";
    const std::vector<std::string> offered = targets.atom_names();
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "STRING"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "UTF8_STRING"), offered.end());
  }

  const std::string cafe = "caf" + kE + " 7 kHz";
  ASSERT_TRUE(owner.take(cafe));
  EXPECT_EQ(owner.text_if_owner(owner.window()), cafe);
  EXPECT_EQ(read_with_xclip({}), cafe);
  {
    SelectionReader string("STRING"), text("TEXT");
    for (SelectionReader* r : {&string, &text}) {
      r->ask();
      EXPECT_TRUE(r->read_all());
      EXPECT_EQ(r->type(), "STRING");
      EXPECT_EQ(r->text(), "caf\xE9 7 kHz");
    }
  }
  const std::vector<std::optional<std::string>> multiple = gui_test::read_multiple({"TEXT", "UTF8_STRING", "STRING"});
  EXPECT_EQ(multiple, (std::vector<std::optional<std::string>>{"caf\xE9 7 kHz", cafe, "caf\xE9 7 kHz"}));

  // Another program takes the clipboard: the owner lets its text go.
  const auto file = gui_test::own_output_file("other_copy");
  std::ofstream(file, std::ios::binary) << "other";
  gui_test::ClipboardWatch watch;
  ASSERT_EQ(std::system(("xclip -i -selection clipboard '" + file.string() + "' 2>/dev/null").c_str()), 0);
  ASSERT_TRUE(watch.wait_taken());
  EXPECT_NE(gui_test::clipboard_owner_window(), owner.window());
  EXPECT_TRUE(comes_to_hold([&] { return !owner.text_if_owner(owner.window()).has_value(); })) << "the text let go";
  EXPECT_EQ(read_with_xclip({}), "other");

  // An owner that goes with its copy on the clipboard asks a clipboard
  // manager to keep it, and serves the manager's read (1 MB, in parts)
  // before it goes.
  auto closing = std::make_unique<desktop::X11ClipboardOwner>(display, endless);
  const std::string list = repeated("0.5, ", 200'000);
  ASSERT_TRUE(closing->take(list));
  gui_test::ClipboardManager manager;
  std::thread going([&] { closing.reset(); });
  const std::optional<std::string> kept = manager.keep_next();
  going.join();
  ASSERT_TRUE(kept.has_value()) << "the owner asked the manager to keep its copy";
  EXPECT_TRUE(*kept == list) << kept->size() << " bytes kept of " << list.size();
}

// The display the owner on its own is made on.
std::string display_name() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr ? display : "";
}

// A reader's allowance for a part counts from its last part: with an
// allowance of one second, a reader that takes a part every 0.3 s reads a
// copy of ten parts (three seconds and more) to the end, beside one that
// stops after its first part and is given up.
TEST(CopyOwner, AReadersAllowanceCountsFromItsLastPart) {
  if (!gui_test::with_a_display()) return;
  desktop::X11ClipboardOwner owner(display_name(), desktop::CopyWaits{1s, std::chrono::hours(24)});
  ASSERT_NE(owner.window(), 0u);
  const std::string copied = repeated("0123456789abcdef", 10 * desktop::kCopyPartBytes / 16);
  ASSERT_TRUE(owner.take(copied));
  SelectionReader steady, stops;
  steady.ask();
  stops.ask();
  ASSERT_TRUE(stops.step());  // the answer: in parts
  ASSERT_TRUE(stops.step());  // the first part
  ASSERT_TRUE(steady.step());
  ASSERT_TRUE(steady.in_parts());
  while (!steady.done()) {
    // The reader's pace, not a wait for anything.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(steady.step()) << "part " << steady.parts() + 1;
  }
  EXPECT_EQ(steady.parts(), 10);
  EXPECT_TRUE(steady.text() == copied) << steady.text().size() << " bytes read of " << copied.size();
  EXPECT_FALSE(stops.done());
  EXPECT_TRUE(comes_to_hold([&] { return owner.transfers() == 0; })) << "the one that stopped given up";
}

// An owner that goes with its copy on the clipboard serves a clipboard
// manager for as long as it reads: with a quiet time of one second, a
// manager that waits 0.4 s before each step of its read of a 1 MB copy
// (four parts, two seconds in all) keeps all of it.
TEST(CopyOwner, AClosingOwnerServesAClipboardManagerForAsLongAsItReads) {
  if (!gui_test::with_a_display()) return;
  auto closing = std::make_unique<desktop::X11ClipboardOwner>(
      display_name(), desktop::CopyWaits{std::chrono::hours(24), 1s, std::chrono::hours(24)});
  ASSERT_NE(closing->window(), 0u);
  const std::string list = repeated("0.5, ", 200'000);
  ASSERT_TRUE(closing->take(list));
  gui_test::ClipboardManager manager(Keeping::kReadsSlowly, 400ms);
  std::thread going([&] { closing.reset(); });
  const HandOver h = manager.hand_over();
  going.join();
  EXPECT_LT(h.first(HandOver::kAsked), h.events.size()) << "the owner asked the manager to keep its copy";
  EXPECT_EQ(h.parts, 4);
  ASSERT_TRUE(h.kept.has_value()) << h.parts << " parts read";
  EXPECT_TRUE(*h.kept == list) << h.kept->size() << " bytes kept of " << list.size();
}

// MULTIPLE whose list holds an odd number of atoms (no whole pairs) is
// refused, with one atom or three, and the owner goes on serving.
TEST(CopyOwner, AMultipleRequestWithAnOddListIsRefused) {
  if (!gui_test::with_a_display()) return;
  desktop::X11ClipboardOwner owner(display_name());
  ASSERT_NE(owner.window(), 0u);
  ASSERT_TRUE(owner.take("7000"));
  const size_t errors_before = desktop::x_errors_recorded();
  EXPECT_EQ(gui_test::multiple_answered({"UTF8_STRING"}), false);
  EXPECT_EQ(gui_test::multiple_answered({"UTF8_STRING", "ZENTHO_TEST_PART_0", "STRING"}), false);
  EXPECT_EQ(gui_test::read_multiple({"UTF8_STRING", "STRING"}),
            (std::vector<std::optional<std::string>>{"7000", "7000"}));
  EXPECT_EQ(desktop::x_errors_recorded(), errors_before);
}

// Another program takes the clipboard and the owner takes it back at once
// with a new copy, again and again: each copy is served, then and after
// (the loss of the clipboard lets go of no copy made since). A paste that
// asks as of a time before a copy (the time of its key), once the copy is
// made, is answered with it; and readers that ask while copies are made
// one after another are each answered with one of them.
TEST(CopyOwner, ACopyRightAfterAnotherProgramsAndAPasteAtTheMomentOfACopyAreServed) {
  if (!gui_test::with_a_display("xclip")) return;
  desktop::X11ClipboardOwner owner(display_name());
  ASSERT_NE(owner.window(), 0u);
  ASSERT_TRUE(owner.take("copy 0"));
  const auto other_file = gui_test::own_output_file("other_copy");
  std::ofstream(other_file, std::ios::binary) << "other";
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    gui_test::ClipboardWatch watch;
    ASSERT_EQ(std::system(("xclip -i -selection clipboard '" + other_file.string() + "' 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(watch.wait_taken());
    const std::string copy = "copy " + std::to_string(i);
    EXPECT_TRUE(owner.take(copy));
    EXPECT_EQ(gui_test::clipboard_owner_window(), owner.window());
    SelectionReader now;
    now.ask();
    EXPECT_TRUE(now.read_all());
    EXPECT_EQ(now.text(), copy);
    EXPECT_EQ(read_with_xclip({}), copy);
  }

  // A paste as of a time before the copy.
  {
    SelectionReader paste;
    const unsigned long pressed = paste.server_time();
    ASSERT_NE(pressed, 0u);
    {
      SelectionReader clock;
      while (clock.server_time() == pressed) {
      }
    }
    ASSERT_TRUE(owner.take("copy after the key"));
    paste.ask(pressed);
    EXPECT_TRUE(paste.read_all());
    EXPECT_FALSE(paste.refused());
    EXPECT_EQ(paste.text(), "copy after the key");
  }

  // Pastes while copies are made.
  std::atomic<bool> copying{true};
  std::thread copier([&] {
    for (int i = 0; i < 200; ++i) owner.take("copy " + std::to_string(i));
    copying.store(false);
  });
  int pastes = 0, unanswered = 0, refused = 0, other = 0;
  while (copying.load() || pastes == 0) {
    SelectionReader paste;
    paste.ask();
    ++pastes;
    if (!paste.read_all()) {
      ++unanswered;
      break;
    }
    refused += paste.refused() ? 1 : 0;
    other += !paste.refused() && paste.text().rfind("copy ", 0) != 0 ? 1 : 0;
  }
  copier.join();
  EXPECT_EQ(unanswered, 0) << pastes << " pastes";
  EXPECT_EQ(refused, 0) << pastes << " pastes";
  EXPECT_EQ(other, 0) << pastes << " pastes";
}

// ------------------------------- the window's owners: close, forged requests

// While it lives, the window's owners of the clipboard wait as set (the
// window reads the waits when it opens).
class CopyWaitsSet {
 public:
  explicit CopyWaitsSet(const desktop::CopyWaits& waits) { desktop::set_copy_waits(waits); }
  ~CopyWaitsSet() { desktop::set_copy_waits(desktop::CopyWaits{}); }
  CopyWaitsSet(const CopyWaitsSet&) = delete;
  CopyWaitsSet& operator=(const CopyWaitsSet&) = delete;
};

struct WindowLook {
  const char* theme;
  int width, height;
};
const WindowLook kLooks[] = {{"dark", 1320, 860}, {"light", 760, 520}};

std::string look_name(const WindowLook& look) {
  return std::string(look.theme) + "_" + std::to_string(look.width) + "x" + std::to_string(look.height);
}

// A 2 MB copy (1,000,000 "é", eight parts) that xclip has read whole, then
// the window closed while a clipboard manager reads it a part every half
// second, four seconds in all: its own reading holds the close, however
// far others read before, and it keeps every byte. With the quiet time of
// a user's program (two seconds); the longest hand-over set far off. Both
// sizes, both themes.
TEST_F(CopyWindow, AClipboardManagerReadingACopyOthersHaveReadHoldsTheCloseUntilItHasItAll) {
  if (!with_a_display()) return;
  const CopyWaitsSet waits(desktop::CopyWaits{30s, 2s, std::chrono::hours(24)});
  for (const WindowLook& look : kLooks) {
    SCOPED_TRACE(look_name(look));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    const std::string copied = copy_field(repeated(kE, 1'000'000));
    ASSERT_EQ(copied.size(), 2'000'000u);
    const std::optional<std::string> read = read_with_xclip(drawing());
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == copied) << read->size() << " bytes read by xclip";
    screenshot("copy_close_reread_" + look_name(look));

    gui_test::ClipboardManager manager(Keeping::kReadsSlowly, 500ms);
    HandOver h;
    std::thread keeping([&] { h = manager.hand_over(); });
    TearDown();  // the window closes
    keeping.join();
    EXPECT_LT(h.first(HandOver::kAsked), h.events.size()) << "the window asked the manager to keep its copy";
    EXPECT_EQ(h.parts, 8);
    ASSERT_TRUE(h.kept.has_value()) << h.parts << " parts read";
    EXPECT_TRUE(*h.kept == copied) << h.kept->size() << " bytes kept of " << copied.size();
  }
}

// The hand-over has an end of its own: with the longest set to half a
// second (and no quiet time to speak of), a manager that reads the 2 MB
// copy a part every 300 ms (more than two seconds in all) is left with
// part of it when the owner goes. Both sizes, both themes.
TEST_F(CopyWindow, AHandOverEndsAtItsLongestWhateverTheManagerReads) {
  if (!with_a_display()) return;
  const CopyWaitsSet waits(desktop::CopyWaits{30s, std::chrono::hours(24), 500ms});
  for (const WindowLook& look : kLooks) {
    SCOPED_TRACE(look_name(look));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    const std::string copied = copy_field(repeated(kE, 1'000'000));
    gui_test::ClipboardManager manager(Keeping::kReadsSlowly, 300ms);
    HandOver h;
    std::thread keeping([&] { h = manager.hand_over(); });
    TearDown();
    keeping.join();
    EXPECT_LT(h.first(HandOver::kAsked), h.events.size()) << "the window asked the manager to keep its copy";
    EXPECT_LT(h.first(HandOver::kOwnerGone), h.events.size()) << "the owner went";
    EXPECT_LT(h.parts, 8);
    EXPECT_FALSE(h.kept.has_value()) << "the whole copy read";
  }
}

// Without a connection of its own for its copies (the server's places for
// clients filled when the window opens), the window's copy is held on its
// own connection; closed while a clipboard manager is there, the window
// hands it over, and the manager keeps it. Both sizes, both themes.
TEST_F(CopyWindow, WithoutAConnectionOfItsOwnAClosedWindowsCopyIsKeptByAClipboardManager) {
  if (!with_a_display()) return;
  for (const WindowLook& look : kLooks) {
    SCOPED_TRACE(look_name(look));
    ASSERT_NO_FATAL_FAILURE(open_without_a_connection_for_copies(look.theme, look.width, look.height));
    const std::string copied = copy_field(repeated(kE, 100'000) + " 7 kHz");
    const std::vector<unsigned long> windows = gui_test::windows_of_the_client_of(std::stoul(window_id_));
    ASSERT_NE(std::find(windows.begin(), windows.end(), gui_test::clipboard_owner_window()), windows.end())
        << "the copy is owned on the window's connection";
    gui_test::ClipboardManager manager(Keeping::kReads);
    HandOver h;
    std::thread keeping([&] { h = manager.hand_over(); });
    TearDown();
    keeping.join();
    EXPECT_LT(h.first(HandOver::kAsked), h.events.size()) << "the window asked the manager to keep its copy";
    ASSERT_TRUE(h.kept.has_value());
    EXPECT_TRUE(*h.kept == copied) << h.kept->size() << " bytes kept of " << copied.size();
  }
}

// A clipboard manager woken late (it begins its reading only after the
// quiet time has passed since it was asked to keep the copy, as a busy
// machine may wake one seconds late) keeps the copy whole: the owner waits
// for the first wait before the quiet counts, set as far off as the hang
// guard here, so that only the manager's answer ends the hand-over. From
// the owner on its connection (2 MB, in parts) and from the fallback (a copy
// written whole); both sizes, both themes.
TEST_F(CopyWindow, AClipboardManagerWokenLateKeepsTheCopy) {
  if (!with_a_display()) return;
  const CopyWaitsSet waits(desktop::CopyWaits{30s, 1s, gui_test::kHangGuard, gui_test::kHangGuard});
  for (const bool own_connection : {true, false}) {
    for (const WindowLook& look : kLooks) {
      SCOPED_TRACE(std::string(own_connection ? "the owner " : "the fallback ") + look_name(look));
      if (own_connection) {
        ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
      } else {
        ASSERT_NO_FATAL_FAILURE(open_without_a_connection_for_copies(look.theme, look.width, look.height));
      }
      const std::string copied =
          copy_field(own_connection ? repeated(kE, 1'000'000) : repeated(kE, 100'000) + " 7 kHz");
      gui_test::ClipboardManager manager(Keeping::kReads, 0ms, 0, 1500ms);
      HandOver h;
      std::thread keeping([&] { h = manager.hand_over(); });
      TearDown();
      keeping.join();
      EXPECT_LT(h.first(HandOver::kAsked), h.events.size()) << "the window asked the manager to keep its copy";
      ASSERT_TRUE(h.kept.has_value()) << h.parts << " parts read";
      EXPECT_TRUE(*h.kept == copied) << h.kept->size() << " bytes kept of " << copied.size();
    }
  }
}

// While the closed window's copy is handed over to a clipboard manager that
// reads nothing, another program reading the copy holds the close no
// longer than the quiet time (one second here, with no first wait): it
// reads a part (from the owner on its connection, a 5 MB copy in 20 parts)
// or the whole copy again (from the fallback) every 150 ms, far more often
// than the quiet time, and the hand-over ends while it still reads (before
// it has read the copy to its end, or 20 times). Both owners, at the start
// size in the dark theme and the smallest in the light one.
TEST_F(CopyWindow, OnlyTheClipboardManagersOwnReadingHoldsTheClose) {
  if (!with_a_display()) return;
  const CopyWaitsSet waits(desktop::CopyWaits{30s, 1s, std::chrono::hours(24), 0ms});
  struct Case {
    bool own_connection;
    WindowLook look;
  };
  constexpr int kWholeReads = 20;
  for (const Case c : {Case{true, kLooks[0]}, Case{false, kLooks[1]}}) {
    SCOPED_TRACE(std::string(c.own_connection ? "the owner " : "the fallback ") + look_name(c.look));
    if (c.own_connection) {
      ASSERT_NO_FATAL_FAILURE(open_at(c.look.theme, c.look.width, c.look.height, "alias_frequency"));
    } else {
      ASSERT_NO_FATAL_FAILURE(open_without_a_connection_for_copies(c.look.theme, c.look.width, c.look.height));
    }
    const std::string copied =
        copy_field(c.own_connection ? repeated(kE, 2'500'000) : repeated(kE, 100'000) + " 7 kHz");
    // The other program begins before the close (in parts from the owner).
    std::optional<SelectionReader> in_parts;
    if (c.own_connection) {
      in_parts.emplace("UTF8_STRING");
      in_parts->ask();
      ASSERT_TRUE(in_parts->step(drawing()));
      ASSERT_TRUE(in_parts->in_parts());
    }
    gui_test::ClipboardManager manager(Keeping::kNeverAnswers);
    HandOver h;
    std::thread keeping([&] { h = manager.hand_over(); });
    std::atomic<bool> closed{false};
    int whole_reads = 0;
    std::thread other([&] {
      // The reader's pace, not a wait for anything; each look at the
      // connection is short, so that the reader stops once the window has
      // closed.
      while (!closed.load()) {
        std::this_thread::sleep_for(150ms);
        if (in_parts) {
          if (!in_parts->done()) in_parts->step({}, 150ms);
          continue;
        }
        if (whole_reads >= kWholeReads) continue;
        SelectionReader whole("UTF8_STRING");
        whole.ask();
        while (!closed.load() && !whole.done()) whole.step({}, 150ms);
        if (whole.done() && !whole.refused() && whole.text() == copied) ++whole_reads;
      }
    });
    TearDown();  // the window closes, its copy handed over
    closed.store(true);
    other.join();
    keeping.join();
    EXPECT_LT(h.first(HandOver::kAsked), h.events.size()) << "the window asked the manager to keep its copy";
    EXPECT_LT(h.first(HandOver::kOwnerGone), h.events.size()) << "the owner went";
    if (in_parts) {
      EXPECT_FALSE(in_parts->done()) << "the other program read all " << in_parts->parts()
                                     << " parts while the owner handed its copy over";
    } else {
      EXPECT_LT(whole_reads, kWholeReads) << "the other program's reads held the close";
    }
  }
}

// The fallback (the window's copies held on its own connection, where the
// X server had no room for another) refuses a request naming one of the
// program's own windows its requestor, the fallback's own among them:
// nothing is written there, and the copy is still served to other
// programs. Both sizes, both themes.
TEST_F(CopyWindow, TheFallbackRefusesARequestNamingAWindowOfTheProgram) {
  if (!with_a_display()) return;
  for (const WindowLook& look : kLooks) {
    SCOPED_TRACE(look_name(look));
    ASSERT_NO_FATAL_FAILURE(open_without_a_connection_for_copies(look.theme, look.width, look.height));
    const std::string copied = copy_field("7000 Hz " + repeated(kE, 1000));
    const unsigned long owner = gui_test::clipboard_owner_window();
    const std::vector<unsigned long> windows = gui_test::windows_of_the_client_of(std::stoul(window_id_));
    ASSERT_NE(std::find(windows.begin(), windows.end(), owner), windows.end())
        << "the copy is owned on the window's connection";
    ASSERT_GE(windows.size(), 3u) << "the window, GLFW's helper and the fallback's";
    for (const unsigned long w : windows) {
      SCOPED_TRACE(w);
      for (const char* target : {"UTF8_STRING", "TARGETS"})
        EXPECT_EQ(gui_test::forged_request_written(owner, w, target, drawing()), false) << target;
    }
    EXPECT_EQ(read_with_xclip(drawing()), copied);
    TearDown();
  }
}

// A request sent to the copy's owner (a 400 KB copy, which goes in
// parts) naming one of the program's own windows its requestor, the
// owner's own among them, is refused: nothing is written there, no
// transfer begins, and the owner still hears its own window: the next copy
// is taken at the server's time, offered and served as TIMESTAMP. A
// transfer is given up at once here, so that one begun would end before
// the next copy. Both sizes, both themes.
TEST_F(CopyWindow, ARequestNamingAWindowOfTheProgramItsRequestorIsRefused) {
  if (!with_a_display()) return;
  const CopyWaitsSet waits(desktop::CopyWaits{0ms, 2s, 30s});
  for (const WindowLook& look : kLooks) {
    SCOPED_TRACE(look_name(look));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    copy_field(repeated(kE, 200'000));
    const unsigned long owner = gui_test::clipboard_owner_window();
    std::vector<unsigned long> windows = gui_test::windows_of_the_client_of(std::stoul(window_id_));
    for (const unsigned long w : gui_test::windows_of_the_client_of(owner)) windows.push_back(w);
    ASSERT_GE(windows.size(), 3u) << "the window, GLFW's helper and the owner's";
    for (const unsigned long w : windows) {
      SCOPED_TRACE(w);
      EXPECT_EQ(gui_test::forged_request_written(owner, w, "UTF8_STRING", drawing()), false);
    }
    EXPECT_TRUE(frames_until([&] { return shell_->copy_transfers() == 0; })) << shell_->copy_transfers();

    gui_test::ClipboardWatch taken;
    EXPECT_EQ(copy_field("7000"), "7000");
    ASSERT_TRUE(taken.taken());
    SelectionReader targets("TARGETS"), timestamp("TIMESTAMP");
    for (SelectionReader* r : {&targets, &timestamp}) {
      r->ask();
      EXPECT_TRUE(r->read_all(drawing()));
    }
    const std::vector<std::string> offered = targets.atom_names();
    EXPECT_NE(std::find(offered.begin(), offered.end(), "TIMESTAMP"), offered.end());
    ASSERT_EQ(timestamp.text().size(), sizeof(long)) << "TIMESTAMP served";
    long taken_at = 0;
    timestamp.text().copy(reinterpret_cast<char*>(&taken_at), sizeof taken_at);
    EXPECT_EQ(static_cast<unsigned long>(taken_at), taken.taken_at());
    EXPECT_EQ(read_with_xclip(drawing()), "7000");
    TearDown();
  }
}

// Another client changes every property of the copy's owner (the one that
// tells the owner the server's time among them), then takes the clipboard
// itself: the window's next copy is taken after it, at a time of its own
// asking, and served. Both sizes, both themes.
TEST_F(CopyWindow, AChangeTheOwnerDidNotAskForGivesNoTimeForACopy) {
  if (!with_a_display()) return;
  const auto other_file = gui_test::own_output_file("other_copy");
  std::ofstream(other_file, std::ios::binary) << "other";
  for (const WindowLook& look : kLooks) {
    SCOPED_TRACE(look_name(look));
    ASSERT_NO_FATAL_FAILURE(open_at(look.theme, look.width, look.height, "alias_frequency"));
    EXPECT_EQ(copy_field("5000"), "5000");
    gui_test::touch_every_property(gui_test::clipboard_owner_window());
    {
      gui_test::ClipboardWatch watch;
      ASSERT_EQ(std::system(("xclip -i -selection clipboard '" + other_file.string() + "' 2>/dev/null").c_str()), 0);
      ASSERT_TRUE(watch.wait_taken());
    }
    gui_test::ClipboardWatch taken;
    EXPECT_EQ(copy_field("7000"), "7000");
    ASSERT_TRUE(taken.wait_taken()) << "the copy made";
    EXPECT_EQ(read_with_xclip(drawing()), "7000");
    SelectionReader timestamp("TIMESTAMP");
    timestamp.ask();
    EXPECT_TRUE(timestamp.read_all(drawing()));
    ASSERT_EQ(timestamp.text().size(), sizeof(long)) << "TIMESTAMP served";
    long taken_at = 0;
    timestamp.text().copy(reinterpret_cast<char*>(&taken_at), sizeof taken_at);
    EXPECT_EQ(static_cast<unsigned long>(taken_at), taken.taken_at());
    TearDown();
  }
}

// A MULTIPLE request's pairs, as the copy's owner answers them, in the
// list it writes back: a target it serves keeps its property, and one it
// refuses (a target nobody has, STRING for a text Latin-1 does not hold,
// MULTIPLE itself, a pair whose property is the list's own) reads None.
// From the owner on its connection and from the fallback on the window's.
TEST_F(CopyWindow, AMultipleRequestsRefusedPairsReadNone) {
  if (!with_a_display()) return;
  for (const bool own_connection : {true, false}) {
    SCOPED_TRACE(own_connection ? "the owner" : "the fallback");
    if (own_connection) {
      ASSERT_NO_FATAL_FAILURE(open_at("dark", 760, 520, "alias_frequency"));
    } else {
      ASSERT_NO_FATAL_FAILURE(open_without_a_connection_for_copies("dark", 760, 520));
    }
    const std::string face_text = "7 kHz \xE2\x82\xAC";  // the euro sign, which Latin-1 does not hold
    EXPECT_EQ(copy_field(face_text), face_text);
    const gui_test::SelectionAnswer a = gui_test::ask_window(
        gui_test::clipboard_owner_window(), "CLIPBOARD", "MULTIPLE", drawing(),
        {"UTF8_STRING", "ZENTHO_TEST_PART_0", "ZENTHO_NO_SUCH_TARGET", "ZENTHO_TEST_PART_1", "STRING",
         "ZENTHO_TEST_PART_2", "MULTIPLE", "ZENTHO_TEST_PART_3", "TEXT", "ZENTHO_TEST_ASKED"});
    ASSERT_TRUE(a.answered);
    ASSERT_FALSE(a.refused);
    EXPECT_EQ(a.names, (std::vector<std::string>{"UTF8_STRING", "ZENTHO_TEST_PART_0", "ZENTHO_NO_SUCH_TARGET", "None",
                                                 "STRING", "None", "MULTIPLE", "None", "TEXT", "None"}));
    ASSERT_FALSE(a.multiple.empty());
    EXPECT_EQ(a.multiple.front(), face_text);
    TearDown();
  }
}

}  // namespace
}  // namespace copy_gui_test
