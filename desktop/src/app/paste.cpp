// Pasted line breaks, tabs and other control characters become separators
// in one-line fields.
#include "desktop/app/paste.h"

#include <imgui_internal.h>

#include <vector>

namespace desktop {

namespace {

thread_local bool t_list_paste = false;

// The length of the line break, tab or other control character at text[i],
// 0 when there is none (CR LF is one break).
size_t paste_break_at(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  // A NUL would end the text the field is handed, and the toolkit drops
  // the others: either way the values beside them would run together.
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
    return 3;
  return 0;
}

}  // namespace

std::string join_pasted_lines(std::string_view text, std::string_view separator) {
  // The lines between breaks, with the blanks beside a break taken off.
  std::vector<std::string_view> lines;
  size_t start = 0;
  bool after_break = false;
  auto add_line = [&](size_t end, bool before_break) {
    std::string_view line = text.substr(start, end - start);
    if (after_break)
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (before_break)
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
  };
  for (size_t i = 0; i < text.size();) {
    const size_t n = paste_break_at(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    add_line(i, true);
    i += n;
    start = i;
    after_break = true;
  }
  if (!after_break) return std::string(text);
  add_line(text.size(), false);

  // A list separator's mark (its comma) is not doubled.
  const size_t mark_at = separator.find_first_not_of(' ');
  const char mark = mark_at == std::string_view::npos ? '\0' : separator[mark_at];
  std::string out;
  out.reserve(text.size() + lines.size() * separator.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) {
      const bool has_mark = mark != '\0' && (lines[k - 1].back() == mark || lines[k].front() == mark);
      out += has_mark ? std::string_view(" ") : separator;
    }
    out += lines[k];
  }
  return out;
}

ListPasteScope::ListPasteScope() : previous_(t_list_paste) { t_list_paste = true; }

ListPasteScope::~ListPasteScope() { t_list_paste = previous_; }

void PasteJoiner::install(ImGuiIO& io, std::function<std::optional<std::string>()> whole_text,
                          std::function<void()> text_set) {
  if (io.GetClipboardTextFn == &PasteJoiner::get_text) return;
  whole_text_ = std::move(whole_text);
  text_set_ = std::move(text_set);
  get_ = io.GetClipboardTextFn;
  set_ = io.SetClipboardTextFn;
  user_ = io.ClipboardUserData;
  io.GetClipboardTextFn = &PasteJoiner::get_text;
  io.SetClipboardTextFn = &PasteJoiner::set_text;
  io.ClipboardUserData = this;
}

const char* PasteJoiner::get_text(void* self) {
  auto* p = static_cast<PasteJoiner*>(self);
  // Only a one-line field being edited reads the clipboard to paste.
  const ImGuiContext* ctx = ImGui::GetCurrentContext();
  const bool pasting = ctx != nullptr && ctx->ActiveId != 0 && ctx->InputTextState.ID == ctx->ActiveId &&
                       (ctx->InputTextState.Flags & ImGuiInputTextFlags_Multiline) == 0;
  // The clipboard's text with every byte, NULs included, where it can be
  // had; the platform's reader ends it at the first NUL.
  std::optional<std::string> whole;
  if (pasting && p->whole_text_) whole = p->whole_text_();
  const char* raw = nullptr;
  if (!whole) {
    raw = p->get_ != nullptr ? p->get_(p->user_) : nullptr;
    if (raw == nullptr || !pasting) return raw;
  }
  p->joined_ = join_pasted_lines(whole ? std::string_view(*whole) : std::string_view(raw),
                                 t_list_paste ? std::string_view(", ") : std::string_view(" "));
  return p->joined_.c_str();
}

void PasteJoiner::set_text(void* self, const char* text) {
  auto* p = static_cast<PasteJoiner*>(self);
  if (p->set_ != nullptr) p->set_(p->user_, text);
  if (p->text_set_) p->text_set_();
}

}  // namespace desktop
