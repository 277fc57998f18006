#pragma once
// Text pasted into a one-line field. Dear ImGui drops the line breaks, tabs
// and other control characters of pasted text in such a field, so a pasted
// column of numbers would run together ("1⏎2" becoming 12), and a NUL ends
// the text ("5000␀999" becoming 5000). The clipboard reader of a context is
// wrapped so that, while a one-line field takes a paste, every line break,
// tab or other control character becomes a separator: a blank, or ", " in
// a list field.
//
// The window reads the clipboard for a paste without waiting for it: the
// clipboard's owner is another program, which may answer late, slowly,
// without end or never. The field's Ctrl+V starts the read and pastes
// nothing yet; once the text has arrived, a Ctrl+V of the program's own
// pastes it into the field, if the field is still being edited. A paste
// that fails leaves the field's text as it was and says why in a line under
// the field.
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The text with each run of line breaks, tabs and other control characters
// (CR LF counting as one break; U+0000 to U+001F, U+007F, U+0085, U+2028
// and U+2029), together with the blanks around it, replaced by `separator`. Runs at the
// start and at the end are dropped, so no separator is added there. A list
// separator whose comma the text already has beside the break (a line
// ending in "," or the next beginning with one) becomes a blank.
std::string join_pasted_lines(std::string_view text, std::string_view separator);

// The separator of a list field: text pasted into fields drawn within the
// scope is joined with ", " instead of a blank.
class ListPasteScope {
 public:
  ListPasteScope();
  ~ListPasteScope();
  ListPasteScope(const ListPasteScope&) = delete;
  ListPasteScope& operator=(const ListPasteScope&) = delete;

 private:
  bool previous_ = false;
};

// The most characters a paste takes, and the most a one-line field holds.
// The largest list an input takes has 100,000 values, some 2.6 million
// characters with every digit of each double; a column of such values with
// wider numerals (fixed notation, many decimals) stays within 10 million.
// A clipboard that holds more is not read further. A paste that would take
// a field past it is refused, the field keeping its text, and characters
// typed into a field that holds as many are not taken: pastes repeated
// into one field do not add up past it, and neither the memory of a field
// nor the work of a frame with it grows further.
inline constexpr size_t kPasteMaxChars = 16'000'000;

// The lines under a field whose paste failed.
inline constexpr std::string_view kPasteNoAnswer = "The clipboard did not answer in time";
inline constexpr std::string_view kPasteNoText = "The clipboard holds no text";
// "The clipboard holds more than 16,000,000 characters".
std::string paste_too_long_text();
// "The field would hold more than 16,000,000 characters": the line under a
// field that a paste or typing would take past kPasteMaxChars.
std::string field_too_long_text();

// The number of characters of UTF-8 text: bytes that do not continue a
// character.
size_t pasted_char_count(std::string_view text);

// What reading the clipboard for a paste gives.
struct PasteRead {
  enum class Kind {
    Text,      // the clipboard's text, with every byte (a NUL too)
    Platform,  // left to the platform's reader, which gives a C string
    Pending,   // the read goes on; PasteSource::finished gives its end
    Failed,    // nothing to paste; `text` is the line that says why
  };
  Kind kind = Kind::Platform;
  std::string text;

  static PasteRead of_text(std::string text) { return {Kind::Text, std::move(text)}; }
  static PasteRead failed(std::string_view why) { return {Kind::Failed, std::string(why)}; }
  static PasteRead pending() { return {Kind::Pending, {}}; }
};

// Where a window reads the clipboard from for a paste. One read goes on at
// a time; all calls come from the window's thread.
class PasteSource {
 public:
  virtual ~PasteSource() = default;
  // Starts reading the clipboard for a paste (a read still going on is
  // given up first).
  virtual PasteRead start() = 0;
  // The end of a pending read (Text or Failed) once it has come; none
  // while it goes on.
  virtual std::optional<PasteRead> finished() { return std::nullopt; }
  // Gives up a pending read; its text, if it comes, is never given.
  virtual void cancel() {}
};

// Wraps a context's clipboard functions (install once the platform has set
// its own, and keep the object as long as the context). Reads while a
// one-line field is active are pastes: read from `source` (the platform's
// reader when there is none) and joined. Writes pass through.
// `press_paste` queues a Ctrl+V press for the next frame: it takes a read
// that ended while the field waited for it.
class PasteJoiner {
 public:
  PasteJoiner() = default;
  PasteJoiner(const PasteJoiner&) = delete;
  PasteJoiner& operator=(const PasteJoiner&) = delete;

  void install(ImGuiIO& io, PasteSource* source = nullptr, std::function<void()> press_paste = {});
  // Reads later pastes from another source (a read going on is given up).
  void use_source(PasteSource* source, std::function<void()> press_paste = {});

  // Once a frame, on the context, before the frame's input is applied: a
  // read that ended is pasted (through a Ctrl+V of its own) or its failure
  // noted for the field, while the field that asked for it is still being
  // edited; else it is dropped, as is a read still going on for a field the
  // user has left. Gives whether a read ended (the window then draws a few
  // frames more, as after input).
  bool before_frame();
  // Right after a one-line field was drawn (it is the last item): a long
  // paste into it leaves the caret at the paste's beginning, so that the
  // field shows the pasted text from its start; and a failure line of the
  // field ends when the field is edited or left. Gives the failure line to
  // show under the field, if any.
  std::optional<std::string_view> field_drawn();

  // The joiner installed on the current context, if any.
  static PasteJoiner* of_current_context();

  // A read goes on for a field.
  bool waiting() const { return waiting_field_ != 0; }

  // While a one-line field is drawn: a character typed into it was not
  // taken, the field holding kPasteMaxChars characters. The line under the
  // field says so, as for a paste refused, until the field is edited or
  // left.
  void typing_refused();
  // A copy of `text` from the field being edited (Ctrl+C, Ctrl+X) was
  // refused; `why` says so in the line under the field, as for a paste
  // refused, until the field is edited or left. The toolkit takes the text
  // of a cut out of the field all the same: the next frame puts it back
  // where it was (through a Ctrl+V of its own, as a paste's text).
  void copy_refused(std::string why, std::string_view text);

  // A paste of more characters than this leaves the caret at its beginning.
  static constexpr size_t kLongPasteChars = 1500;

 private:
  static const char* get_text(void* self);
  static void set_text(void* self, const char* text);
  const char* paste(std::string text, ImGuiID field);
  void note(ImGuiID field, std::string why);

  const char* (*get_)(void*) = nullptr;
  void (*set_)(void*, const char*) = nullptr;
  void* user_ = nullptr;
  PasteSource* source_ = nullptr;
  std::function<void()> press_paste_;
  ImGuiID waiting_field_ = 0;            // the field a pending read is for
  std::optional<std::string> arrived_;  // the text of a read that ended, for its field's Ctrl+V
  bool arrived_restores_ = false;        // it is a cut's text put back, its field's line kept
  ImGuiID refused_field_ = 0;            // a copy from this field was refused in this frame
  int refused_length_ = 0;               // the field's characters then
  std::string refused_text_;             // what it would have copied
  ImGuiID arrived_field_ = 0;
  int arrived_frames_ = 0;               // frames the arrived text has waited for its Ctrl+V
  ImGuiID note_field_ = 0;               // the field whose paste failed
  std::string note_;
  int note_frame_ = -1;                  // the frame in which the note was made
  ImGuiID long_paste_field_ = 0;         // a long paste went into this field in this frame
  int long_paste_start_ = 0;             // where it began (characters)
  std::string joined_;
};

}  // namespace desktop
