#pragma once
// Reading back what a frame drew: every glyph quad of the draw lists
// matched to its character through the font atlas, with its place. Lets a
// test check the texts on screen and find where to click, without OCR.
// Blanks draw nothing and so are never read.
#include <imgui.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace desktop_test {

struct DrawnGlyph {
  char32_t ch = 0;
  ImVec2 min{0.0f, 0.0f};
  ImVec2 max{0.0f, 0.0f};
  ImU32 colour = 0;
};

class DrawnText {
 public:
  // The glyphs of these draw lists, in drawing order.
  explicit DrawnText(const std::vector<const ImDrawList*>& lists) {
    std::map<std::tuple<float, float, float, float>, char32_t> uv;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
      for (const ImFontGlyph& g : font->Glyphs)
        if (g.Visible) uv.emplace(std::make_tuple(g.U0, g.V0, g.U1, g.V1), static_cast<char32_t>(g.Codepoint));
    for (const ImDrawList* dl : lists) {
      const auto& v = dl->VtxBuffer;
      for (int i = 0; i + 3 < v.Size; ++i) {
        const ImVec2 a = v[i].uv, b = v[i + 1].uv, c = v[i + 2].uv, d = v[i + 3].uv;
        if (!(a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x)) continue;
        auto it = uv.find(std::make_tuple(a.x, a.y, c.x, c.y));
        if (it == uv.end()) continue;
        glyphs_.push_back(DrawnGlyph{it->second, v[i].pos, v[i + 2].pos, v[i].col});
        i += 3;
      }
    }
    for (const DrawnGlyph& g : glyphs_) append_utf8(text_, g.ch);
  }

  // The draw lists of a rendered frame.
  static DrawnText of(const ImDrawData* data) {
    std::vector<const ImDrawList*> lists;
    if (data != nullptr)
      for (int i = 0; i < data->CmdListsCount; ++i) lists.push_back(data->CmdLists[i]);
    return DrawnText(lists);
  }

  // The glyphs the renderer draws of a rendered frame: those of its
  // vertices that a triangle of the index buffer reaches, three different
  // corners (a drawing left out has all its indices on one vertex).
  static DrawnText of_triangles(const ImDrawData* data) {
    std::vector<std::unique_ptr<ImDrawList>> reached;
    std::vector<const ImDrawList*> lists;
    for (int n = 0; data != nullptr && n < data->CmdListsCount; ++n) {
      const ImDrawList* dl = data->CmdLists[n];
      std::vector<bool> drawn(static_cast<size_t>(dl->VtxBuffer.Size), false);
      for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        if (cmd.UserCallback != nullptr) continue;
        for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
          const unsigned at = cmd.IdxOffset + t;
          const unsigned a = dl->IdxBuffer[at], b = dl->IdxBuffer[at + 1], c = dl->IdxBuffer[at + 2];
          if (a == b || b == c || a == c) continue;
          for (unsigned v : {a, b, c})
            if (v + cmd.VtxOffset < drawn.size()) drawn[v + cmd.VtxOffset] = true;
        }
      }
      auto copy = std::make_unique<ImDrawList>(nullptr);
      copy->VtxBuffer = dl->VtxBuffer;
      for (int v = 0; v < copy->VtxBuffer.Size; ++v)
        if (!drawn[static_cast<size_t>(v)]) copy->VtxBuffer[v].uv = ImVec2(-1.0f, -1.0f);
      lists.push_back(copy.get());
      reached.push_back(std::move(copy));
    }
    return DrawnText(lists);
  }

  // Every drawn character in order (no blanks).
  const std::string& text() const { return text_; }
  const std::vector<DrawnGlyph>& glyphs() const { return glyphs_; }

  // Whether the text (its blanks removed) was drawn as one run.
  bool shows(std::string_view text) const { return text_.find(squeeze(text)) != std::string::npos; }

  // The box around the first drawn run of the text (blanks removed), from
  // the byte `from` of text() on.
  struct Box {
    ImVec2 min, max;
  };
  // The glyphs of the first drawn run of the text (blanks removed), from
  // the byte `from` of text() on: the indices of its first glyph and of the
  // glyph after its last in glyphs().
  std::optional<std::pair<size_t, size_t>> run_of(std::string_view text, size_t from = 0) const {
    const std::string want = squeeze(text);
    const size_t at = text_.find(want, from);
    if (want.empty() || at == std::string::npos) return std::nullopt;
    // Byte offset to glyph index.
    size_t bytes = 0, first = 0;
    while (first < glyphs_.size() && bytes < at) bytes += utf8_size(glyphs_[first++].ch);
    size_t last = first, len = 0;
    while (last < glyphs_.size() && len < want.size()) len += utf8_size(glyphs_[last++].ch);
    return std::make_pair(first, last);
  }
  std::optional<Box> bounds_of(std::string_view text, size_t from = 0) const {
    const auto run = run_of(text, from);
    if (!run) return std::nullopt;
    const auto [first, last] = *run;
    Box b{glyphs_[first].min, glyphs_[first].max};
    for (size_t k = first; k < last; ++k) {
      b.min = ImVec2(std::min(b.min.x, glyphs_[k].min.x), std::min(b.min.y, glyphs_[k].min.y));
      b.max = ImVec2(std::max(b.max.x, glyphs_[k].max.x), std::max(b.max.y, glyphs_[k].max.y));
    }
    return b;
  }
  // The centre of that box.
  std::optional<ImVec2> centre_of(std::string_view text, size_t from = 0) const {
    const auto b = bounds_of(text, from);
    if (!b) return std::nullopt;
    return ImVec2((b->min.x + b->max.x) / 2.0f, (b->min.y + b->max.y) / 2.0f);
  }

  // The colour of the first glyph of the text's first drawn run.
  std::optional<ImU32> colour_of(std::string_view text) const {
    const std::string want = squeeze(text);
    const size_t at = text_.find(want);
    if (want.empty() || at == std::string::npos) return std::nullopt;
    size_t bytes = 0, first = 0;
    while (first < glyphs_.size() && bytes < at) bytes += utf8_size(glyphs_[first++].ch);
    return glyphs_[first].colour;
  }

  // The centre of the button labelled `label`: the first run of the label
  // that is not the beginning of a longer text in the same words (the Copy
  // button, not "Copy takes them all").
  std::optional<ImVec2> centre_of_button(std::string_view label, std::string_view not_followed_by) const {
    const std::string want = squeeze(label), longer = want + squeeze(not_followed_by);
    for (size_t at = text_.find(want); at != std::string::npos; at = text_.find(want, at + 1))
      if (text_.compare(at, longer.size(), longer) != 0) return centre_of(label, at);
    return std::nullopt;
  }

  static std::string squeeze(std::string_view text) {
    std::string out;
    for (char c : text)
      if (c != ' ' && c != '\n') out += c;
    return out;
  }

 private:
  static size_t utf8_size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
  static void append_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::vector<DrawnGlyph> glyphs_;
  std::string text_;
};

}  // namespace desktop_test
