#include "desktop/compute/long_text.h"

#include <emmintrin.h>

#include <bit>
#include <optional>

#include "qv_engine/text/utf8.h"

namespace desktop {

namespace {

// Just past the quoted text that starts at text[i] (its closing quote; the
// end of the text when it has none). A backslash escapes the next byte.
size_t skip_quoted(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return text.size();
}

// Just past the braced object that starts at text[i], quoted texts inside
// it skipped whole.
size_t skip_braced(std::string_view text, size_t i) {
  size_t depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = skip_quoted(text, i);
      continue;
    }
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

// The number of values that end in text[from, end) when the rest of a list
// holds values alone (no list, object or quoted text begins there) and ends
// in the `depth` brackets that close the lists open at `from`; none when it
// is not so. `item_open`: an item has begun before `from` (it ends at the
// first separator, or at the closing brackets when there is none);
// `list_open`: that item is a list that has just closed, no value. A page
// shows such a list every frame, so the separators are counted sixteen
// bytes at a time.
std::optional<uint64_t> values_in_plain_rest(std::string_view text, size_t from, size_t depth, bool item_open,
                                             bool list_open) {
  size_t end = text.size();  // the closing brackets, with blanks among them, are the end
  size_t closing = 0;
  while (end > from && (text[end - 1] == ']' || text[end - 1] == ' ')) closing += text[--end] == ']';
  if (closing != depth) return std::nullopt;
  const __m128i comma = _mm_set1_epi8(','), close = _mm_set1_epi8(']'), open = _mm_set1_epi8('['),
                brace = _mm_set1_epi8('{'), quote = _mm_set1_epi8('"');
  uint64_t commas = 0;
  size_t i = from;
  for (; i + 16 <= end; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, open)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, brace), _mm_cmpeq_epi8(v, quote)));
    if (_mm_movemask_epi8(other) != 0) return std::nullopt;
    commas += static_cast<uint64_t>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))));
  }
  for (; i < end; ++i) {
    const char c = text[i];
    if (c == ']' || c == '[' || c == '{' || c == '"') return std::nullopt;
    commas += c == ',';
  }
  // Each comma ends an item, and the first closing bracket the last one
  // when there is one: something after the last comma, or an item begun
  // before `from` that no comma ends (the rest of "[1, 2, []]" after its
  // last "[" holds no item).
  size_t last = end;
  while (last > from && text[last - 1] == ' ') --last;
  const bool last_item = commas == 0 ? item_open || last > from : text[last - 1] != ',';
  const uint64_t items = commas + (last_item ? 1 : 0);
  // The item that a list just closed is the first of them, and no value.
  return list_open && items > 0 ? items - 1 : items;
}

}  // namespace

std::string group_digits(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string more_values_text(uint64_t hidden) {
  return group_digits(hidden) + (hidden == 1 ? " more value" : " more values");
}

LongTextCut cut_long_text(std::string_view text, size_t max_chars, bool bare_list) {
  size_t limit_at = 0;  // just past the first max_chars characters
  for (size_t count = 0; limit_at < text.size() && count < max_chars; ++count) {
    UChar32 cp;
    limit_at += qv::utf8::next(text, limit_at, cp);
  }
  LongTextCut out;
  if (limit_at >= text.size()) {
    out.shown = std::string(text);
    return out;
  }
  out.cut = true;

  // The whole list is walked once: every value is counted, and the last
  // comma within the limit that follows a whole item is where the list is
  // cut. `depth` counts the lists open around the current item.
  const bool is_list = bare_list || text.front() == '[';
  const size_t n = text.size();
  size_t depth = bare_list ? 1 : 0;
  bool in_item = false;        // the current item has begun
  bool item_is_value = false;  // and it is a value, not a list
  uint64_t values = 0;
  size_t keep = std::string_view::npos;
  uint64_t kept = 0;
  bool rest_tried = false;
  for (size_t i = 0; is_list && i < n;) {
    if (i > limit_at && !bare_list && !rest_tried) {
      // Past the limit only the values are counted.
      rest_tried = true;
      const bool list_open = in_item && !item_is_value;
      if (const std::optional<uint64_t> rest = values_in_plain_rest(text, i, depth, in_item, list_open)) {
        values += *rest;
        break;
      }
    }
    const char c = text[i];
    if (c == ',') {
      if (in_item && item_is_value) ++values;
      if (in_item && i <= limit_at) {
        keep = i;
        kept = values;
      }
      in_item = false;
      ++i;
    } else if (c == ']') {
      if (in_item && item_is_value) ++values;
      if (depth <= 1) break;  // the list itself ends
      --depth;
      in_item = true;  // the list just closed is an item of its parent
      item_is_value = false;
      ++i;
    } else if (in_item) {
      // Inside a value: on to the next separator.
      ++i;
      while (i < n && text[i] != ',' && text[i] != ']') ++i;
    } else if (c == '[') {
      ++depth;
      ++i;
    } else if (c == ' ') {
      ++i;
    } else {
      in_item = true;
      item_is_value = true;
      i = c == '"' ? skip_quoted(text, i) : c == '{' ? skip_braced(text, i) : i + 1;
    }
  }
  if (is_list && bare_list && in_item && item_is_value) ++values;  // the last value has no separator after it

  if (keep == std::string_view::npos) {
    out.shown = std::string(text.substr(0, limit_at)) + " \u2026";
    return out;
  }
  size_t after = keep + 1;  // the separator: the comma and the blanks after it
  while (after < n && text[after] == ' ') ++after;
  out.shown.reserve(after + 3);
  out.shown.append(text.substr(0, after));
  out.shown += "\u2026";
  out.list_cut = true;
  out.kept_values = kept;
  // `kept` is what `values` was at the cut, and values are only ever added.
  out.hidden_values = values >= kept ? values - kept : 0;
  return out;
}

}  // namespace desktop
