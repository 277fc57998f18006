// Pasted line breaks, tabs and other control characters become separators
// in one-line fields.
#include "desktop/app/paste.h"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "desktop/compute/long_text.h"

namespace desktop {

namespace {

thread_local bool t_list_paste = false;

// Whether a break may begin with the byte: a control character, or the
// first byte of U+0085, U+2028 or U+2029. Looked at before paste_break_at,
// so that a long text without breaks is passed over quickly.
bool may_begin_break(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  return c < 0x20 || c == 0x7F || c == 0xC2 || c == 0xE2;
}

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

// Whether the text has a line break, tab or other control character.
bool has_paste_break(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (may_begin_break(text[i]) && paste_break_at(text, i) != 0) return true;
  return false;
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
    const size_t n = may_begin_break(text[i]) ? paste_break_at(text, i) : 0;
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

std::string paste_too_long_text() {
  return "The clipboard holds more than " + group_digits(kPasteMaxChars) + " characters";
}

std::string field_too_long_text() {
  return "The field would hold more than " + group_digits(kPasteMaxChars) + " characters";
}

size_t pasted_char_count(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void PasteJoiner::install(ImGuiIO& io, PasteSource* source, std::function<void()> press_paste) {
  if (io.GetClipboardTextFn == &PasteJoiner::get_text) return;
  source_ = source;
  press_paste_ = std::move(press_paste);
  get_ = io.GetClipboardTextFn;
  set_ = io.SetClipboardTextFn;
  user_ = io.ClipboardUserData;
  io.GetClipboardTextFn = &PasteJoiner::get_text;
  io.SetClipboardTextFn = &PasteJoiner::set_text;
  io.ClipboardUserData = this;
}

void PasteJoiner::use_source(PasteSource* source, std::function<void()> press_paste) {
  if (waiting_field_ != 0 && source_ != nullptr) source_->cancel();
  waiting_field_ = 0;
  arrived_.reset();
  source_ = source;
  press_paste_ = std::move(press_paste);
}

PasteJoiner* PasteJoiner::of_current_context() {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  const ImGuiIO& io = ImGui::GetIO();
  return io.GetClipboardTextFn == &PasteJoiner::get_text ? static_cast<PasteJoiner*>(io.ClipboardUserData) : nullptr;
}

namespace {

// The one-line field being edited, 0 when there is none.
ImGuiID editing_field() {
  const ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (ctx == nullptr || ctx->ActiveId == 0 || ctx->InputTextState.ID != ctx->ActiveId ||
      (ctx->InputTextState.Flags & ImGuiInputTextFlags_Multiline) != 0)
    return 0;
  return ctx->ActiveId;
}

// The characters of the field being edited that text put in at its caret
// leaves: all but a selection, which the text replaces.
size_t kept_chars(const ImGuiInputTextState& state) {
  const int n = std::max(state.CurLenW, 0);
  const int from = std::clamp(std::min(state.Stb.select_start, state.Stb.select_end), 0, n);
  const int to = std::clamp(std::max(state.Stb.select_start, state.Stb.select_end), 0, n);
  return static_cast<size_t>(n - (to - from));
}

}  // namespace

void PasteJoiner::note(ImGuiID field, std::string why) {
  note_field_ = field;
  note_ = std::move(why);
  note_frame_ = ImGui::GetFrameCount();
}

void PasteJoiner::typing_refused() {
  if (const ImGuiID field = editing_field()) note(field, field_too_long_text());
}

void PasteJoiner::copy_refused(std::string why, std::string_view text) {
  const ImGuiID field = editing_field();
  if (field == 0) return;
  note(field, std::move(why));
  refused_field_ = field;
  refused_length_ = GImGui->InputTextState.CurLenW;
  refused_text_.assign(text);
}

bool PasteJoiner::before_frame() {
  // What the field was handed is no longer needed.
  if (joined_.capacity() > 4096) std::string().swap(joined_);
  const ImGuiID editing = editing_field();
  if (note_field_ != 0 && note_field_ != editing) {
    note_field_ = 0;
    note_.clear();
  }
  // An arrived text whose Ctrl+V did not reach its field is dropped.
  if (arrived_ && (arrived_field_ != editing || ++arrived_frames_ > 4)) arrived_.reset();
  // A cut whose copy was refused took the text out of the field: it goes
  // back where it was, at the caret the cut left.
  if (refused_field_ != 0) {
    const ImGuiID field = std::exchange(refused_field_, 0);
    std::string text = std::move(refused_text_);
    refused_text_.clear();
    const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
    const bool cut = field == editing && state != nullptr && !text.empty() &&
                     static_cast<size_t>(refused_length_ - state->CurLenW) == pasted_char_count(text);
    if (cut && waiting_field_ == 0) {
      arrived_ = std::move(text);
      arrived_field_ = field;
      arrived_frames_ = 0;
      arrived_restores_ = true;
      if (press_paste_) press_paste_();
      return true;
    }
  }
  if (waiting_field_ == 0 || source_ == nullptr) return false;
  if (waiting_field_ != editing) {
    source_->cancel();
    waiting_field_ = 0;
    return false;
  }
  std::optional<PasteRead> done = source_->finished();
  if (!done) return false;
  const ImGuiID field = waiting_field_;
  waiting_field_ = 0;
  if (done->kind == PasteRead::Kind::Text) {
    arrived_ = std::move(done->text);
    arrived_restores_ = false;
    arrived_field_ = field;
    arrived_frames_ = 0;
    if (press_paste_) press_paste_();
  } else if (done->kind == PasteRead::Kind::Failed) {
    note(field, std::move(done->text));
  }
  return true;
}

std::optional<std::string_view> PasteJoiner::field_drawn() {
  const ImGuiContext* ctx = ImGui::GetCurrentContext();
  const ImGuiID id = ImGui::GetItemID();
  if (ctx == nullptr || id == 0) return std::nullopt;
  ImGuiInputTextState* state = ImGui::GetInputTextState(id);
  if (long_paste_field_ == id) {
    long_paste_field_ = 0;
    if (state != nullptr && ctx->ActiveId == id) {
      // The pasted text from its beginning, rather than its end; this also
      // spares the toolkit measuring the whole text up to the caret every
      // frame.
      const int at = std::clamp(long_paste_start_, 0, state->CurLenW);
      state->Stb.cursor = state->Stb.select_start = state->Stb.select_end = at;
      state->Stb.has_preferred_x = 0;
      state->CursorFollow = true;
      if (at == 0) state->ScrollX = 0.0f;
    }
  }
  if (note_field_ != id) return std::nullopt;
  // An edit in the frame of the note (characters typed before the one
  // refused) does not end it.
  if ((ImGui::IsItemEdited() && note_frame_ != ImGui::GetFrameCount()) || ctx->ActiveId != id) {
    note_field_ = 0;
    note_.clear();
    return std::nullopt;
  }
  return std::string_view(note_);
}

const char* PasteJoiner::paste(std::string text, ImGuiID field) {
  // A text without breaks goes to the field as it is, without a copy.
  const bool breaks = has_paste_break(text);
  if (breaks)
    joined_ = join_pasted_lines(text, t_list_paste ? std::string_view(", ") : std::string_view(" "));
  else
    joined_ = std::move(text);
  const size_t chars = pasted_char_count(joined_);
  // The field would hold more than it may (a column's separators may
  // lengthen a text within the limit): nothing is pasted, and the line
  // under the field says why.
  const ImGuiInputTextState& state = GImGui->InputTextState;
  if (chars > kPasteMaxChars || kept_chars(state) + chars > kPasteMaxChars) {
    const size_t clipboard_chars = breaks ? pasted_char_count(text) : chars;
    note(field, clipboard_chars > kPasteMaxChars ? paste_too_long_text() : field_too_long_text());
    std::string().swap(joined_);
    return "";
  }
  // Where the paste goes: the selection it replaces, or the caret.
  if (chars > kLongPasteChars) {
    long_paste_field_ = field;
    long_paste_start_ =
        state.HasSelection() ? std::min(state.Stb.select_start, state.Stb.select_end) : state.Stb.cursor;
  }
  return joined_.c_str();
}

const char* PasteJoiner::get_text(void* self) {
  auto* p = static_cast<PasteJoiner*>(self);
  const ImGuiID field = editing_field();
  if (field == 0) {
    // Only a one-line field reads the clipboard in this program. Where the
    // clipboard is read through a source, the platform's reader (which may
    // wait without end) is not used for anything else.
    if (p->source_ != nullptr) return "";
    return p->get_ != nullptr ? p->get_(p->user_) : nullptr;
  }
  const bool restores = p->arrived_ && p->arrived_field_ == field && p->arrived_restores_;
  if (!restores) {
    p->note_field_ = 0;
    p->note_.clear();
  }
  // The text of a read that ended while the field waited: the Ctrl+V that
  // brings it is the program's own. A cut's text put back keeps the line
  // that says its copy was refused.
  if (p->arrived_ && p->arrived_field_ == field) {
    std::string text = std::move(*p->arrived_);
    p->arrived_.reset();
    p->arrived_restores_ = false;
    if (restores) p->note(field, std::move(p->note_));
    return p->paste(std::move(text), field);
  }
  // Pressed again while the field waits: the read goes on.
  if (p->waiting_field_ == field) return "";
  if (p->waiting_field_ != 0 && p->source_ != nullptr) p->source_->cancel();
  p->waiting_field_ = 0;
  p->arrived_.reset();
  PasteRead read = p->source_ != nullptr ? p->source_->start() : PasteRead{};
  switch (read.kind) {
    case PasteRead::Kind::Text:
      return p->paste(std::move(read.text), field);
    case PasteRead::Kind::Pending:
      p->waiting_field_ = field;
      return "";
    case PasteRead::Kind::Failed:
      p->note(field, std::move(read.text));
      return "";
    case PasteRead::Kind::Platform:
      break;
  }
  // The platform's reader ends the text at its first NUL.
  const char* raw = p->get_ != nullptr ? p->get_(p->user_) : nullptr;
  return raw == nullptr ? nullptr : p->paste(raw, field);
}

void PasteJoiner::set_text(void* self, const char* text) {
  auto* p = static_cast<PasteJoiner*>(self);
  if (p->set_ != nullptr) p->set_(p->user_, text);
}

}  // namespace desktop
