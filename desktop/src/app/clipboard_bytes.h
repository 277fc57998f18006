#pragma once
// The clipboard's text read from the X server with every byte. GLFW hands
// a pasted text over as a C string, which ends at the text's first NUL, so
// "5000␀999" would be pasted as 5000.
#include <optional>
#include <string>

struct GLFWwindow;

namespace desktop {

class ClipboardBytes {
 public:
  explicit ClipboardBytes(GLFWwindow* window) : window_(window) {}

  // To be called after this program put a text on the clipboard: GLFW
  // serves it itself, and while it does, reading it through the X server
  // would wait for this very thread.
  void own_text_set();

  // The text, NULs included; none when GLFW's own reader is to be used (the
  // text is this program's own, the program does not run on X, or the
  // clipboard's owner offers no UTF-8 text). A clipboard whose owner does
  // not answer within two seconds gives the empty text.
  std::optional<std::string> read();

 private:
  GLFWwindow* window_ = nullptr;
  unsigned long own_owner_ = 0;  // the X window that serves this program's own text
};

}  // namespace desktop
