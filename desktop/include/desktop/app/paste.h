#pragma once
// Text pasted into a one-line field. Dear ImGui drops the line breaks and
// tabs of pasted text in such a field, so a pasted column of numbers would
// run together ("1⏎2" becoming 12). The clipboard reader of a context is
// wrapped so that, while a one-line field takes a paste, every line break
// or tab becomes a separator: a blank, or ", " in a list field.
#include <imgui.h>

#include <string>
#include <string_view>

namespace desktop {

// The text with each run of line breaks and tabs (CR LF counting as one
// break; CR, LF, tab, vertical tab, form feed, U+0085, U+2028 and U+2029),
// together with the blanks around it, replaced by `separator`. Runs at the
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
class PasteJoiner {
 public:
  PasteJoiner() = default;
  PasteJoiner(const PasteJoiner&) = delete;
  PasteJoiner& operator=(const PasteJoiner&) = delete;

  void install(ImGuiIO& io);

 private:
  static const char* get_text(void* self);
  static void set_text(void* self, const char* text);

  const char* (*get_)(void*) = nullptr;
  void (*set_)(void*, const char*) = nullptr;
  void* user_ = nullptr;
  std::string joined_;
};

}  // namespace desktop
