// The window's paste reader (the X clipboard read on a thread of its own,
// with every byte) against clipboard owners of the tests' own, beside the
// real window under Xvfb: a text of 4 to 17 MB that its owner writes whole
// into one property, as toolkit programs write a text, is read whole, and
// Latin-1 (STRING) holding the bytes 7F 80 FF reads as U+007F U+0080
// U+00FF. Runs itself under Xvfb when there is no display.
//
// A read is waited for until the reader says it has ended, never for a
// time.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "app/clipboard_bytes.h"
#include "gui/clipboard_owner_process.h"
#include "gui/window_driver.h"

namespace paste_reader_gui_test {
namespace {

// A file of the build tree holding `text`, for an owner to serve.
std::string owner_file(const std::string& name, const std::string& text) {
  const auto path = gui_test::output_dir() / (name + ".txt");
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

class PasteReader : public gui_test::WindowDriver {
 protected:
  // The clipboard read as the window reads it for a paste, once the
  // reader has said it has ended.
  desktop::PasteRead read_clipboard() {
    struct Woken {
      std::mutex mutex;
      std::condition_variable cv;
      bool woken = false;
    };
    auto woken = std::make_shared<Woken>();
    desktop::X11PasteSource source(glfwGetCurrentContext(), [woken] {
      const std::lock_guard<std::mutex> lock(woken->mutex);
      woken->woken = true;
      woken->cv.notify_all();
    });
    desktop::PasteRead started = source.start();
    if (started.kind != desktop::PasteRead::Kind::Pending) return started;
    {
      std::unique_lock<std::mutex> lock(woken->mutex);
      if (!woken->cv.wait_until(lock, gui_test::wait_end(), [&] { return woken->woken; })) gui_test::wait_ran_out();
    }
    std::optional<desktop::PasteRead> done = source.finished();
    return done ? std::move(*done) : desktop::PasteRead::failed("the read did not end");
  }
};

// Texts written whole into one property: 4 MiB and a byte (past the slice
// the reader takes of a property at a time), 16,000,000 bytes (as much as
// one request of the server takes), 17,000,000 bytes (added to the one
// property in two requests), each of every kind of byte a text has (a NUL,
// line breaks, two-, three- and four-byte characters); each is read whole,
// byte for byte. The reads wait as long as a busy machine takes to hand
// such texts over, not the two seconds of a user's paste.
TEST_F(PasteReader, ATextWrittenWholeIntoOnePropertyIsReadWhole) {
  if (!gui_test::with_a_display()) return;
  const gui_test::LongPasteDeadline long_wait;
  ASSERT_NO_FATAL_FAILURE(open_at("light", 1320, 860));
  const std::string piece = std::string("0.5, 7000\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n") + '\0';
  for (const size_t bytes : {(size_t{4} << 20) + 1, size_t{16'000'000}, size_t{17'000'000}}) {
    SCOPED_TRACE(bytes);
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    text.resize(bytes);
    gui_test::ClipboardOwnerProcess owner("whole", owner_file("paste_reader_whole", text));
    ASSERT_TRUE(owner.ready());
    const desktop::PasteRead read = read_clipboard();
    ASSERT_EQ(read.kind, desktop::PasteRead::Kind::Text) << read.text;
    EXPECT_EQ(read.text.size(), text.size());
    EXPECT_TRUE(read.text == text) << "every byte";
  }
}

// An owner that offers only STRING, Latin-1 of a byte a character: 7F, 80
// and FF are U+007F, U+0080 and U+00FF, and the letters around them stay.
TEST_F(PasteReader, Latin1BytesReadAsTheCharactersOfTheirNumbers) {
  if (!gui_test::with_a_display()) return;
  ASSERT_NO_FATAL_FAILURE(open_at("light", 1320, 860));
  struct Case {
    std::string latin1, utf8;
  };
  for (const Case& c : {Case{"\x7F\x80\xFF", "\x7F\xC2\x80\xC3\xBF"},
                        Case{"a\x7F" "b\x80" "c\xFF" "d", "a\x7F" "b\xC2\x80" "c\xC3\xBF" "d"}}) {
    SCOPED_TRACE(c.utf8);
    gui_test::ClipboardOwnerProcess owner("latin1", owner_file("paste_reader_latin1", c.latin1));
    ASSERT_TRUE(owner.ready());
    const desktop::PasteRead read = read_clipboard();
    ASSERT_EQ(read.kind, desktop::PasteRead::Kind::Text) << read.text;
    EXPECT_EQ(read.text, c.utf8);
  }
}

}  // namespace
}  // namespace paste_reader_gui_test
