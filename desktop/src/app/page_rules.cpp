// The texts and numbers of the capability page that need no drawing: the
// column, column counts, editor and figure sizes, the elapsed time, the cut
// of long values and of the quoted question, the place of a hover text, the
// copy text, outcome headings and Reset.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "desktop/app/page.h"
#include "desktop/app/utf8.h"
#include "desktop/compute/long_text.h"
#include "qv_engine/num/parse_float.h"

namespace desktop {

namespace {

constexpr float kMaxPageWidth = 1180.0f;
constexpr float kUnitRoom = 96.0f;
constexpr float kMinValueWidth = 60.0f;
constexpr size_t kDisplayCut = 1500;
constexpr size_t kQuestionQuote = 300;
constexpr size_t kQuestionWordRoom = 60;  // bytes a quote may give up to end on a whole word

struct HeadingEntry {
  std::string_view code;
  std::string_view heading;
};
constexpr HeadingEntry kHeadings[] = {
    {"SOLVED", "Answer"},
    {"NO_SOLUTION", "No admissible answer"},
    {"UNRECOGNIZED_FORMAT", "Not understood"},
    {"AMBIGUOUS", "More than one reading"},
    {"OUT_OF_SCOPE", "Outside this model"},
    {"MISSING_INPUT", "A value is missing"},
    {"INVALID_INPUT", "An input cannot be used"},
};

// floor(available / cell) limited to 1..3; 1 for a width that is no number.
int columns_for(float available, float cell) {
  if (!(available >= cell)) return 1;
  return static_cast<int>(std::min(std::floor(available / cell), 3.0f));
}

// A width the layout can use: finite and not negative.
float usable_width(float w) { return std::isfinite(w) ? std::max(w, 0.0f) : 0.0f; }

}  // namespace

PageColumn page_column(float available_width) {
  const float a = usable_width(available_width);
  const float w = std::max(std::min(a - 14.0f, kMaxPageWidth), 0.0f);
  return PageColumn{std::max((a - w) / 2.0f, 0.0f), w};
}

int overview_columns(float available_width) { return columns_for(available_width, 360.0f); }

int form_columns(float available_width) { return columns_for(available_width, 330.0f); }

int figure_columns(float available_width) { return available_width >= 900.0f ? 2 : 1; }

EditorWidths editor_widths(float available_width, std::string_view si_unit) {
  const float a = std::isfinite(available_width) ? available_width : 0.0f;
  const float unit_room = !si_unit.empty() && si_unit != "1" ? kUnitRoom : 0.0f;
  return EditorWidths{std::max(a - unit_room - 8.0f, kMinValueWidth), unit_room > 0.0f ? unit_room - 12.0f : 0.0f};
}

std::optional<ImVec2> figure_image_size(uint32_t texture_width, uint32_t texture_height, float available_width) {
  if (texture_width == 0 || texture_height == 0) return std::nullopt;
  const float w = std::min(usable_width(available_width), 0.8f * static_cast<float>(texture_width));
  return ImVec2(w, w * static_cast<float>(texture_height) / static_cast<float>(texture_width));
}

std::string elapsed_text(double elapsed_ms) {
  if (std::isnan(elapsed_ms)) return "NaN ms";
  if (std::isinf(elapsed_ms)) return elapsed_ms > 0 ? "inf ms" : "-inf ms";
  const int decimals = elapsed_ms < 1.0 ? 2 : elapsed_ms < 100.0 ? 1 : 0;
  char buf[400];  // the longest fixed text of a finite double with two decimals fits
  const auto r = std::to_chars(buf, buf + sizeof buf, elapsed_ms, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "? ms";
  return std::string(buf, r.ptr) + " ms";
}

DisplayCut cut_display(std::string_view text) { return cut_display(text, kDisplayCut); }

DisplayCut cut_display(std::string_view text, size_t max_chars) {
  LongTextCut cut = cut_long_text(text, std::min(max_chars, kDisplayCut));
  DisplayCut out{std::move(cut.shown), {}};
  if (cut.list_cut && cut.hidden_values > 0) out.note = "(" + more_values_text(cut.hidden_values) + "; Copy takes them all)";
  return out;
}

HoverPlace place_hover_text(ImVec2 window, ImVec2 pad, float em, ImVec2 pointer, ImVec2 item_min, ImVec2 item_max,
                            ImVec2 box) {
  const float top = pad.y, bottom = window.y - pad.y;
  // The pointer's box, and what it and the item's part in the window cover
  // from top to bottom.
  const float pointer_top = pointer.y - 0.5f * em, pointer_bottom = pointer.y + 1.5f * em;
  float covered_top = pointer_top, covered_bottom = pointer_bottom;
  const float item_top = std::max(item_min.y, 0.0f), item_bottom = std::min(item_max.y, window.y);
  if (item_top < item_bottom && item_min.x < item_max.x) {
    covered_top = std::min(covered_top, item_top);
    covered_bottom = std::max(covered_bottom, item_bottom);
  }
  struct Place {
    HoverSide side;
    float y;     // the box's top
    float room;  // the height from there (or up to there) to the window's padding
  };
  // Each between the window's padding and the pointer or the item, which
  // may lie in the padding.
  auto below = [&](HoverSide side, float from) {
    const float y = std::max(from, top);
    return Place{side, y, bottom - y};
  };
  auto above = [&](HoverSide side, float to) {
    const float y = std::min(to, bottom);
    return Place{side, y - box.y, y - top};
  };
  const Place places[] = {
      below(HoverSide::BelowBoth, covered_bottom),
      above(HoverSide::AboveBoth, covered_top),
      below(HoverSide::BelowPointer, pointer_bottom),
      above(HoverSide::AbovePointer, pointer_top),
  };
  HoverPlace out;
  out.pos.x = std::clamp(pointer.x + 0.75f * em, pad.x, std::max(window.x - pad.x - box.x, pad.x));
  // Clear of both where the box fits, or where a cut box of six lines or
  // more fits; then clear of the pointer alone, the same way.
  const float least = 6.0f * em + 2.0f * pad.y;
  for (int pair = 0; pair < 2; ++pair) {
    const Place& below = places[2 * pair];
    const Place& above = places[2 * pair + 1];
    const Place* p = below.room >= box.y ? &below : above.room >= box.y ? &above : nullptr;
    if (p == nullptr) {
      p = below.room >= above.room ? &below : &above;
      if (p->room < least) continue;
    }
    out.pos.y = std::max(p->y, top);
    out.room = p->room;
    out.side = p->side;
    return out;
  }
  out.pos.y = std::clamp(pointer.y - box.y / 2.0f, top, std::max(bottom - box.y, top));
  out.room = std::max(bottom - top, 0.0f);
  out.side = HoverSide::OverPointer;
  return out;
}

std::string cut_display_text(std::string_view text) {
  DisplayCut cut = cut_display(text);
  if (cut.note.empty()) return std::move(cut.value);
  return cut.value + " " + cut.note;
}

std::string quoted_question(std::string_view question) {
  const std::string_view t = qv::trim_white_space(question);
  size_t i = 0;
  for (size_t count = 0; i < t.size() && count < kQuestionQuote; ++count) utf8_next(t, i);
  if (i >= t.size()) return std::string(t);
  // After the last whole word, when one ends in the last characters kept.
  const size_t blank = t.find_last_of(" \t", i);
  if (blank != std::string_view::npos && blank + kQuestionWordRoom >= i) i = blank;
  return std::string(qv::trim_white_space(t.substr(0, i))) + "\u2026";
}

std::string copy_text(const AnswerRow& row) {
  if (row.unit.empty()) return row.exact_text;
  return row.exact_text + " " + row.unit;
}

std::string outcome_heading(std::string_view outcome) {
  for (const auto& e : kHeadings)
    if (e.code == outcome) return std::string(e.heading);
  return "Not computed";
}

void reset_form(CapabilityForm& form) {
  for (auto& in : form.inputs) {
    in.value_text = in.example_value;
    in.unit_text = in.example_unit;
  }
  form.target = form.example_target;
}

}  // namespace desktop
