#pragma once
// Text pasted into a one-line field. Dear ImGui drops the line breaks, tabs
// and other control characters of pasted text in such a field, so a pasted
// column of numbers would run together ("1⏎2" becoming 12), and a NUL ends
// the text ("5000␀999" becoming 5000). The clipboard reader of a context is
// wrapped so that, while a one-line field takes a paste, every line break,
// tab or other control character becomes a separator: a blank, or ", " in
// a list field.
#include <imgui.h>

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

// Wraps a context's clipboard functions (install once the platform has set
// its own, and keep the object as long as the context). Reads while a
// one-line field is active are joined; everything else passes through.
// `whole_text`, when given, reads the clipboard with every byte (a NUL
// included) for a paste, or gives none to leave it to the platform's reader;
// `text_set`, when given, is called after a text was put on the clipboard.
class PasteJoiner {
 public:
  PasteJoiner() = default;
  PasteJoiner(const PasteJoiner&) = delete;
  PasteJoiner& operator=(const PasteJoiner&) = delete;

  void install(ImGuiIO& io, std::function<std::optional<std::string>()> whole_text = {},
               std::function<void()> text_set = {});

 private:
  static const char* get_text(void* self);
  static void set_text(void* self, const char* text);

  const char* (*get_)(void*) = nullptr;
  void (*set_)(void*, const char*) = nullptr;
  void* user_ = nullptr;
  std::function<std::optional<std::string>()> whole_text_;
  std::function<void()> text_set_;
  std::string joined_;
};

}  // namespace desktop
