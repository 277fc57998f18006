#include "page_widgets.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>


#include "desktop/app/page.h"
#include "desktop/app/utf8.h"
#include "text_field.h"

namespace desktop::page_ui {

namespace {

// A length the toolkit can use: finite and not negative.
float sane(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

// The slant of oblique runs: x moves right by this much per point above
// the baseline.
constexpr float kObliqueSlant = 0.2f;

float text_width(const FontPick& f, std::string_view text) {
  if (f.font == nullptr || text.empty()) return 0.0f;
  return f.font->CalcTextSizeA(f.draw_size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Ascent and line height of a font drawn at its draw size.
float font_ascent(const FontPick& f) {
  if (f.font == nullptr || f.font->FontSize <= 0.0f) return 0.0f;
  return f.font->Ascent * f.draw_size / f.font->FontSize;
}
float font_height(const FontPick& f) { return f.font == nullptr ? 0.0f : f.draw_size; }

// Draws one run of text; oblique runs are slanted about their baseline.
void draw_run(ImDrawList* dl, const RunStyle& style, ImVec2 pos, std::string_view text) {
  if (style.font.font == nullptr || text.empty()) return;
  const int first = dl->VtxBuffer.Size;
  dl->AddText(style.font.font, style.font.draw_size, pos, style.colour.to_imgui(), text.data(),
              text.data() + text.size());
  if (!style.oblique) return;
  const float baseline = pos.y + font_ascent(style.font);
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImDrawVert& v = dl->VtxBuffer[i];
    v.pos.x += (baseline - v.pos.y) * kObliqueSlant;
  }
}

// A list written without blanks ("[0.5,0.25]") with a blank after each
// comma outside quoted texts, so that a wrapped text breaks between values
// and never inside one.
std::string blank_after_commas(std::string_view list) {
  if (list.empty() || list.front() != '[') return std::string(list);
  std::string out;
  out.reserve(list.size() + list.size() / 8);
  bool quoted = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    out += c;
    if (quoted) {
      if (c == '\\' && i + 1 < list.size())
        out += list[++i];
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' && i + 1 < list.size() && list[i + 1] != ' ') {
      out += ' ';
    }
  }
  return out;
}

bool ends_in_blank(std::string_view s) { return !s.empty() && (s.back() == ' ' || s.back() == '\n'); }

// The width of a word without the blanks after it.
std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// ------------------------------------------------------------------ fonts

FontScope::FontScope(FontPick pick) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (ctx == nullptr || pick.font == nullptr || !(pick.draw_size > 0.0f)) return;
  ImGuiContext& g = *ctx;
  base_size_ = g.FontBaseSize;
  size_ = g.FontSize;
  shared_size_ = g.DrawListSharedData.FontSize;
  ImGui::PushFont(pick.font);
  g.FontBaseSize = pick.draw_size;
  g.FontSize = g.CurrentWindow != nullptr ? g.CurrentWindow->CalcFontSize() : pick.draw_size;
  g.DrawListSharedData.FontSize = g.FontSize;
  pushed_ = true;
}

FontScope::FontScope(std::string_view family, float size) : FontScope(family_font(family, size)) {}

FontScope::FontScope(TextStyle style) : FontScope(text_style_font(style)) {}

FontScope::~FontScope() {
  if (!pushed_) return;
  ImGui::PopFont();
  ImGuiContext& g = *ImGui::GetCurrentContext();
  g.FontBaseSize = base_size_;
  g.FontSize = size_;
  g.DrawListSharedData.FontSize = shared_size_;
}

RunStyle run_style(std::string_view family, float size, Rgba colour, bool oblique) {
  return RunStyle{family_font(family, size), colour, oblique};
}

RunStyle run_style(TextStyle style, Rgba colour, bool oblique) {
  return RunStyle{text_style_font(style), colour, oblique};
}

Rgba default_text_colour() {
  const ImU32 c = ImGui::GetColorU32(ImGuiCol_Text);
  return Rgba{static_cast<uint8_t>(c >> IM_COL32_R_SHIFT), static_cast<uint8_t>(c >> IM_COL32_G_SHIFT),
              static_cast<uint8_t>(c >> IM_COL32_B_SHIFT), static_cast<uint8_t>(c >> IM_COL32_A_SHIFT)};
}

Rgba link_colour() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  return theme_style(ctx, theme_is_dark(ctx)).hyperlink;
}

// --------------------------------------------------------------- wrap row

WrapRow::WrapRow() : WrapRow(ImGui::GetContentRegionAvail().x) {}

WrapRow::WrapRow(float width) : width_(std::max(sane(width), 1.0f)) {}

void WrapRow::add_text(std::string_view text, const RunStyle& style, int link, int group) {
  // A line may break before a word when the word before ends in a blank,
  // when a gap, widget or link comes before it, and before a link. A line
  // break in the text starts a new line.
  bool first = true;
  while (!text.empty()) {
    if (text.front() == '\n') {
      Atom a;
      a.kind = Kind::Break;
      a.break_before = true;
      atoms_.push_back(std::move(a));
      text.remove_prefix(1);
      first = true;
      continue;
    }
    const size_t newline = text.find('\n');
    size_t end = text.find(' ');
    end = end == std::string_view::npos ? text.size() : text.find_first_not_of(' ', end);
    if (end == std::string_view::npos) end = text.size();
    end = std::min(end, newline);
    Atom a;
    a.kind = Kind::Text;
    a.text = std::string(text.substr(0, end));
    a.style = style;
    a.link = link;
    a.group = group;
    a.size = ImVec2(text_width(style.font, a.text), font_height(style.font));
    a.ascent = font_ascent(style.font);
    a.break_before = atoms_.empty() || atoms_.back().kind != Kind::Text || ends_in_blank(atoms_.back().text) ||
                     (first && (link >= 0 || after_link_));
    atoms_.push_back(std::move(a));
    text.remove_prefix(end);
    first = false;
  }
  after_link_ = link >= 0;
}

void WrapRow::text(std::string_view text, const RunStyle& style, bool keep_together) {
  add_text(text, style, -1, keep_together ? ++groups_ : 0);
}

void WrapRow::gap() {
  Atom a;
  a.kind = Kind::Gap;
  a.size = ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f);
  a.break_before = true;
  atoms_.push_back(std::move(a));
  after_link_ = false;
}

int WrapRow::link(std::string_view text, const RunStyle& style) {
  const int n = links_++;
  RunStyle s = style;
  s.colour = link_colour();
  link_texts_.emplace_back(text);
  add_text(text, s, n);
  return n;
}

void WrapRow::widget(ImVec2 size, std::function<void()> draw) {
  Atom a;
  a.kind = Kind::Widget;
  a.size = ImVec2(sane(size.x), sane(size.y));
  a.widget = widgets_.size();
  a.break_before = true;
  widgets_.push_back(std::move(draw));
  atoms_.push_back(std::move(a));
  after_link_ = false;
}

int WrapRow::end() {
  // 1. Place the atoms on lines.
  std::vector<Placed> placed;
  size_t line = 0;
  size_t lines_forced = 0;  // lines begun by line breaks, also when empty
  float x = 0.0f;
  auto new_line = [&] {
    ++line;
    x = 0.0f;
  };
  auto place = [&](size_t atom, std::string text, float w) {
    if (!placed.empty() && placed.back().atom == atom && placed.back().line == line &&
        std::fabs(placed.back().x + placed.back().width - x) < 1e-3f) {
      placed.back().text += text;
      placed.back().width += w;
    } else {
      placed.push_back(Placed{atom, std::move(text), x, w, line});
    }
    x += w;
  };
  for (size_t i = 0; i < atoms_.size();) {
    // A chunk: atoms up to the next place where the line may break.
    size_t j = i + 1;
    while (j < atoms_.size() && !atoms_[j].break_before) ++j;
    float w = 0.0f;
    for (size_t k = i; k < j; ++k) {
      const Atom& a = atoms_[k];
      w += (k + 1 == j && a.kind == Kind::Text) ? text_width(a.style.font, without_trailing_blanks(a.text))
                                                  : a.size.x;
    }
    if (atoms_[i].kind == Kind::Break) {
      new_line();
      lines_forced = line + 1;
      i = j;
      continue;
    }
    const bool leading_gap = atoms_[i].kind == Kind::Gap;
    if (leading_gap && x == 0.0f) {  // no gap at the start of a line
      i = j;
      continue;
    }
    // A kept-together text that fits on a line of its own starts one.
    const int group = atoms_[i].group;
    if (group > 0 && x > 0.0f && (i == 0 || atoms_[i - 1].group != group)) {
      size_t e = i;
      while (e < atoms_.size() && atoms_[e].group == group) ++e;
      float gw = 0.0f;
      for (size_t k = i; k < e; ++k)
        gw += k + 1 == e ? text_width(atoms_[k].style.font, without_trailing_blanks(atoms_[k].text)) : atoms_[k].size.x;
      if (x + gw > width_ && gw <= width_) new_line();
    }
    if (x > 0.0f && x + w > width_) {
      new_line();
      if (leading_gap) {
        i = j;
        continue;
      }
    }
    if (x + w <= width_ || w <= 0.0f) {
      for (size_t k = i; k < j; ++k) {
        if (atoms_[k].kind == Kind::Text)
          place(k, atoms_[k].text, atoms_[k].size.x);
        else
          place(k, {}, atoms_[k].size.x);
      }
    } else {
      // Wider than a whole line: break between characters.
      for (size_t k = i; k < j; ++k) {
        const Atom& a = atoms_[k];
        if (a.kind != Kind::Text) {
          if (x > 0.0f && x + a.size.x > width_) new_line();
          place(k, {}, a.size.x);
          continue;
        }
        std::string_view s = a.text;
        for (size_t p = 0; p < s.size();) {
          const size_t q0 = p;
          utf8_next(s, p);
          const std::string_view ch = s.substr(q0, p - q0);
          const float cw = text_width(a.style.font, ch);
          if (x > 0.0f && x + cw > width_ && ch != " ") new_line();
          place(k, std::string(ch), cw);
        }
      }
    }
    i = j;
  }

  // 2. Line metrics: text shares a baseline, widgets are centred.
  const size_t lines = std::max(placed.empty() ? size_t{0} : placed.back().line + 1, lines_forced);
  struct Metrics {
    float ascent = 0.0f, descent = 0.0f, widget = 0.0f, top = 0.0f, height = 0.0f;
  };
  std::vector<Metrics> m(lines);
  float empty_line = 0.0f;  // the height of a line that holds nothing
  for (const Atom& a : atoms_)
    if (a.kind == Kind::Text) empty_line = std::max(empty_line, a.size.y);
  for (const Placed& p : placed) {
    const Atom& a = atoms_[p.atom];
    Metrics& l = m[p.line];
    if (a.kind == Kind::Text) {
      l.ascent = std::max(l.ascent, a.ascent);
      l.descent = std::max(l.descent, a.size.y - a.ascent);
    } else {
      l.widget = std::max(l.widget, a.size.y);
    }
  }
  float y = 0.0f, used = 0.0f;
  for (size_t k = 0; k < lines; ++k) {
    m[k].top = y;
    m[k].height = std::max(m[k].ascent + m[k].descent, m[k].widget);
    if (m[k].height <= 0.0f) m[k].height = empty_line;
    y += m[k].height + (k + 1 < lines ? line_gap_ : 0.0f);
  }
  for (const Placed& p : placed) used = std::max(used, p.x + p.width);
  size_ = ImVec2(std::min(used, width_), y);

  // 3. Links: one item per placed run, hovered and clicked as one.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  auto placed_top = [&](const Placed& p) {
    const Atom& a = atoms_[p.atom];
    const Metrics& l = m[p.line];
    if (a.kind == Kind::Text) return l.top + (l.height - (l.ascent + l.descent)) / 2.0f + l.ascent - a.ascent;
    return l.top + (l.height - a.size.y) / 2.0f;
  };
  // A link's placed runs take the blanks between them, so that the whole link
  // is one hit area and one underline on each line.
  auto link_width = [&](size_t n) {
    const Placed& p = placed[n];
    const bool continues = n + 1 < placed.size() && placed[n + 1].line == p.line &&
                           atoms_[placed[n + 1].atom].link == atoms_[p.atom].link;
    return continues ? p.width : text_width(atoms_[p.atom].style.font, without_trailing_blanks(p.text));
  };
  std::vector<bool> hovered(static_cast<size_t>(links_), false);
  int clicked = -1;
  for (size_t n = 0; n < placed.size(); ++n) {
    const Placed& p = placed[n];
    const Atom& a = atoms_[p.atom];
    if (a.link < 0) continue;
    // Identities from the link's text and the placed run's number, so that they
    // stay the same from frame to frame.
    const std::string& whole = link_texts_[static_cast<size_t>(a.link)];
    ImGui::PushID(whole.data(), whole.data() + whole.size());
    const float top = origin.y + placed_top(p);
    const ImRect bb(ImVec2(origin.x + p.x, top), ImVec2(origin.x + p.x + link_width(n), top + a.size.y));
    const ImGuiID id = ImGui::GetCurrentWindow()->GetID(static_cast<int>(n));
    ImGui::PopID();
    if (!ImGui::ItemAdd(bb, id)) continue;
    bool hover = false, held = false;
    if (ImGui::ButtonBehavior(bb, id, &hover, &held)) clicked = a.link;
    if (hover) hovered[static_cast<size_t>(a.link)] = true;
  }

  // 4. Draw.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (size_t n = 0; n < placed.size(); ++n) {
    const Placed& p = placed[n];
    const Atom& a = atoms_[p.atom];
    const ImVec2 pos(origin.x + p.x, origin.y + placed_top(p));
    if (a.kind == Kind::Text) {
      draw_run(dl, a.style, pos, p.text);
      if (a.link >= 0 && hovered[static_cast<size_t>(a.link)]) {
        const float w = link_width(n);
        const float base = std::round(pos.y + a.ascent + 1.0f);
        if (w > 0.0f) dl->AddRectFilled(ImVec2(pos.x, base), ImVec2(pos.x + w, base + 1.0f), a.style.colour.to_imgui());
      }
    } else if (a.kind == Kind::Widget) {
      ImGui::SetCursorScreenPos(pos);
      widgets_[a.widget]();
    }
  }
  for (bool h : hovered)
    if (h) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

  // 5. The row as one item.
  ImGui::SetCursorScreenPos(origin);
  const ImRect row(origin, ImVec2(origin.x + size_.x, origin.y + size_.y));
  ImGui::ItemSize(row);
  ImGui::ItemAdd(row, 0);
  return clicked;
}

void wrapped_text(std::string_view text, const RunStyle& style) {
  if (text.empty()) {  // an empty line
    ImGui::Dummy(ImVec2(0.0f, font_height(style.font)));
    return;
  }
  WrapRow row;
  row.text(text, style);
  row.end();
}

bool link_line(std::string_view text, const RunStyle& style) {
  WrapRow row;
  row.link(text, style);
  return row.end() == 0;
}

// ----------------------------------------------------------------- frames

FrameStyle card_style(const Palette& palette) { return FrameStyle{palette.card, palette.border, 16.0f, 16.0f, 10.0f}; }

Framed::Framed(const FrameStyle& style) : style_(style) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  draw_list_ = w->DrawList;
  start_ = ImGui::GetCursorScreenPos();
  width_ = std::max(sane(ImGui::GetContentRegionAvail().x), 2.0f * style_.margin_x + 1.0f);
  splitter_.Split(draw_list_, 2);
  splitter_.SetCurrentChannel(draw_list_, 1);
  saved_work_max_ = w->WorkRect.Max.x;
  saved_content_max_ = w->ContentRegionRect.Max.x;
  const float right = start_.x + width_ - style_.margin_x;
  w->WorkRect.Max.x = right;
  w->ContentRegionRect.Max.x = right;
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style_.margin_x, start_.y + style_.margin_y));
  ImGui::BeginGroup();
}

Framed::~Framed() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImGui::EndGroup();
  const float content_bottom = ImGui::GetItemRectMax().y;
  w->WorkRect.Max.x = saved_work_max_;
  w->ContentRegionRect.Max.x = saved_content_max_;
  const ImVec2 max(start_.x + width_, std::max(content_bottom, start_.y + style_.margin_y) + style_.margin_y);
  splitter_.SetCurrentChannel(draw_list_, 0);
  draw_list_->AddRectFilled(start_, max, style_.fill.to_imgui(), style_.radius);
  if (style_.border)
    draw_list_->AddRect(start_, max, style_.border->to_imgui(), style_.radius, ImDrawFlags_None, 1.0f);
  splitter_.Merge(draw_list_);
  ImGui::SetCursorScreenPos(start_);
  const ImRect bb(start_, max);
  ImGui::ItemSize(bb);
  ImGui::ItemAdd(bb, 0);
}

// ---------------------------------------------------------------- columns

float in_column(float width, const std::function<void()>& draw) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float saved_work = w->WorkRect.Max.x, saved_content = w->ContentRegionRect.Max.x;
  const float right = start.x + sane(width);
  ImGui::BeginGroup();
  w->WorkRect.Max.x = right;
  w->ContentRegionRect.Max.x = right;
  draw();
  w->WorkRect.Max.x = saved_work;
  w->ContentRegionRect.Max.x = saved_content;
  ImGui::EndGroup();
  return ImGui::GetItemRectMax().y;
}

void columns(int count, const std::function<void(int)>& cell) {
  if (count < 1) count = 1;
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  const float total = sane(ImGui::GetContentRegionAvail().x);
  const float col = std::max((total - gap * static_cast<float>(count - 1)) / static_cast<float>(count), 1.0f);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float bottom = start.y;
  for (int i = 0; i < count; ++i) {
    ImGui::SetCursorScreenPos(ImVec2(start.x + static_cast<float>(i) * (col + gap), start.y));
    bottom = std::max(bottom, in_column(col, [&] { cell(i); }));
  }
  ImGui::SetCursorScreenPos(start);
  const ImRect bb(start, ImVec2(start.x + total, bottom));
  ImGui::ItemSize(bb);
  ImGui::ItemAdd(bb, 0);
}

void add_space(float height) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Right after an item the cursor stands one item spacing below it; the
  // space is measured from the item's bottom.
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float below = w->DC.CursorPos.y - w->DC.CursorPosPrevLine.y - w->DC.PrevLineSize.y;
  w->DC.CursorPos.y += sane(height) - (std::fabs(below - spacing) < 0.01f ? spacing : 0.0f);
  w->DC.CursorMaxPos.y = std::max(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

namespace {

// The size of a text laid out as a WrapRow of `width` lays it out: lines
// broken at blanks only, each a font size high.
ImVec2 blank_wrapped_size(std::string_view text, float width) {
  const float blank = ImGui::CalcTextSize(" ").x;
  float line = 0.0f, widest = 0.0f;
  int lines = 1;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const float w = ImGui::CalcTextSize(text.data() + at, text.data() + end).x;
    if (line > 0.0f && line + blank + w > width) {
      ++lines;
      line = w;
    } else {
      line += (line > 0.0f ? blank : 0.0f) + w;
    }
    widest = std::max(widest, line);
    at = end + 1;
  }
  // A row of more than one line takes the whole width.
  return ImVec2(lines > 1 ? width : std::min(widest, width), static_cast<float>(lines) * ImGui::GetFontSize());
}

}  // namespace

void hover_text(std::string_view text) {
  if (!ImGui::IsItemHovered()) return;
  // A tooltip grows with its text, past the screen: a long text is cut as
  // a displayed value is, a list after a whole value with the count of
  // those left out. A list's values are set apart and its lines break at
  // blanks only (the toolkit's own wrapping also breaks after a point,
  // which would show 0.0411 as "0." and "0411").
  // The toolkit would place the text clear of the pointer, or past the
  // window's edge when it fits on no side of it. Here it goes clear of the
  // pointer and the hovered item (the part of it on screen) where it fits
  // whole, and a text that fits nowhere is cut further, to the room on the
  // side with the more of it, and placed there (place_hover_text), always
  // within the window.
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const ImVec2 mouse = ImGui::GetMousePos();
  const ImVec2 pad = ImGui::GetStyle().WindowPadding;
  const float em = ImGui::GetFontSize();
  const float width = std::max(std::min(em * 36.0f, screen.x - 4.0f * pad.x), em * 8.0f);
  const ImRect clip = ImGui::GetCurrentWindowRead()->ClipRect;
  const ImVec2 item_min = ImMax(ImGui::GetItemRectMin(), clip.Min);
  const ImVec2 item_max = ImMin(ImGui::GetItemRectMax(), clip.Max);
  DisplayCut cut = cut_display(text);
  std::string shown = blank_after_commas(cut.value) + (cut.note.empty() ? "" : " " + cut.note);
  ImVec2 size = blank_wrapped_size(shown, width);
  auto box = [&] { return ImVec2(size.x + 2.0f * pad.x, size.y + 2.0f * pad.y); };
  HoverPlace place = place_hover_text(screen, pad, em, mouse, item_min, item_max, box());
  const float room = std::max(place.room - 2.0f * pad.y, em * 4.0f);
  if (size.y > room) {
    for (int tries = 0; tries < 4 && size.y > room; ++tries) {
      const float kept = static_cast<float>(utf8_length(cut.value)) * room / size.y * 0.95f;
      cut = cut_display(text, static_cast<size_t>(std::max(kept, 16.0f)));
      shown = blank_after_commas(cut.value) + (cut.note.empty() ? "" : " " + cut.note);
      size = blank_wrapped_size(shown, width);
    }
    place = place_hover_text(screen, pad, em, mouse, item_min, item_max, box());
  }
  ImGui::SetNextWindowPos(place.pos);
  ImGui::BeginTooltip();
  WrapRow row(width);
  row.text(shown, RunStyle{FontPick{ImGui::GetFont(), ImGui::GetFontSize()}, default_text_colour()});
  row.end();
  ImGui::EndTooltip();
}

std::string upper_case(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
  if (U_FAILURE(status) || !map || text.size() > static_cast<size_t>(INT32_MAX / 4)) return std::string(text);
  const int32_t n = static_cast<int32_t>(text.size());
  std::string out(static_cast<size_t>(n) * 3 + 16, '\0');
  status = U_ZERO_ERROR;
  int32_t got = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(), n, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(got), '\0');
    status = U_ZERO_ERROR;
    got = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(), n, &status);
  }
  if (U_FAILURE(status) || got < 0) return std::string(text);
  out.resize(static_cast<size_t>(got));
  return out;
}

bool input_text(const char* id, std::string& value, const char* hint, std::optional<std::string>& failed_paste,
                ImGuiInputTextFlags flags) {
  return text_field(id, hint, value, failed_paste, flags);
}

}  // namespace desktop::page_ui
