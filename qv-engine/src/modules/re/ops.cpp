// The operations on a compiled pattern: match, search, fullmatch, the
// collection of all matches, split, findall and sub with its templates, and
// the Pattern methods' entry.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "modules/re/re_detail.h"
#include "qv_engine/modules/re/re.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

using re_detail::empty_match_step;
using re_detail::Matcher;

namespace {

// Runs compiled patterns over UTF-8 text and builds the results of matching, splitting, finding
// and substituting. Positions arrive as character counts, are turned into byte offsets once, and
// stay bytes in the captures. Split, sub and a findall from the start share re_collect_matches,
// which decides how empty matches count, and then copy the text between or inside the matches.
// pattern_call_method is the entry for method calls: it checks the arguments and passes them to
// the operation.
std::string_view span_text(std::string_view text, const ReSpan& s) {
  return text.substr(s.start, s.end - s.start);
}

}  // namespace

// A zero or negative pos means the start of the text. Otherwise pos counts characters: in "éa",
// pos 1 is byte 2.
uint64_t char_range_to_bytes(std::string_view text, int64_t pos) {
  if (pos <= 0) return 0;
  return utf8::offset_of(text, static_cast<uint64_t>(pos));
}

// The reverse of char_range_to_bytes: counts the characters before byte. An offset past the end is
// clamped, giving the length of the whole text.
uint64_t char_offset(std::string_view text, uint64_t byte) {
  return utf8::count(text.substr(0, byte < text.size() ? byte : text.size()));
}

// ---- match, search, fullmatch ----------------------------------------------

PyResult<PyValue> re_match(const RePattern& pattern, std::string_view op, const PyValue& text,
                           int64_t pos) {
  std::string_view t = text.str();
  uint64_t p = char_range_to_bytes(t, pos);
  Matcher matcher(pattern, t);
  if (p == 0) {
    // At the start of the text each operation has a compiled form of its own, so the position of
    // the result needs no further check.
    const ReCode& form = op == "match"    ? pattern.match_form
                         : op == "search" ? pattern.search_form
                                          : pattern.fullmatch_form;
    QV_TRY(auto found, matcher.find(form, 0));
    if (!found) return PyValue::none();
    return make_match(pattern, text, *found);
  }
  bool full = op != "match" && op != "search";
  // Past the start, match borrows the search form and fullmatch the tail form. Both may find
  // something later than p, which the start check below turns into None.
  QV_TRY(auto found, matcher.find(full ? pattern.tail_form : pattern.search_form, p));
  if (!found) return PyValue::none();
  // The engine sees the text before p, so match and fullmatch accept only a
  // match that starts exactly there.
  if (op != "search" && (*found)[0].start != p) return PyValue::none();
  return make_match(pattern, text, *found);
}

// For callers with only a view: wraps the text in a value, which the match object needs to hold.
PyResult<PyValue> re_match(const RePattern& pattern, std::string_view op, std::string_view text,
                           int64_t pos) {
  return re_match(pattern, op, value_from_str(text), pos);
}

// ---- all matches -------------------------------------------------------------

PyResult<std::vector<ReCaptures>> re_collect_matches(const RePattern& pattern,
                                                     std::string_view text) {
  std::vector<ReCaptures> out;
  // One matcher serves the whole loop, so the text's UTF-8 is checked on the first search only.
  Matcher matcher(pattern, text);
  uint64_t offset = 0;
  std::optional<uint64_t> previous_end;
  // The end of the text is included, since an empty match can sit there. For a* on "baac" the loop
  // finds 0-0, 1-3, 3-3 and 4-4; 3-3 touches the end of 1-3 and is dropped, leaving three matches.
  while (offset <= text.size()) {
    QV_TRY(auto found, matcher.find(pattern.search_form, offset));
    if (!found) break;
    uint64_t s = (*found)[0].start, e = (*found)[0].end;
    if (e > s) {
      offset = e;
    } else {
      // Moves a whole character past the empty match. Without the step the same match would be
      // found forever, and a step of one byte could land inside a multi-byte character. The offset
      // is advanced before the skip below for the same reason.
      offset = e + empty_match_step(text, e);
      // An empty match touching the end of the previous match is skipped.
      if (previous_end && *previous_end == e) continue;
    }
    previous_end = e;
    out.push_back(std::move(*found));
  }
  return out;
}

// clear() alone keeps the vector's capacity; shrink_to_fit() then asks for that memory to be
// released.
void drop_re_captures(ReCaptures& captures) noexcept {
  captures.clear();
  captures.shrink_to_fit();
}

// Alternates the text between matches with the groups of each match, so a pattern with groups adds
// its captures to the list. Splitting "a,b" on (,) gives "a", ",", "b".
PyResult<PyValue> re_split(const RePattern& pattern, std::string_view text, int64_t maxsplit) {
  QV_TRY(std::vector<ReCaptures> matches, re_collect_matches(pattern, text));
  std::vector<PyValue> items;
  uint64_t last = 0;
  for (size_t i = 0; i < matches.size(); ++i) {
    // Zero or a negative maxsplit sets no limit. With maxsplit 2 the loop stops at i = 2, after
    // two splits, and the remaining text becomes the last item.
    if (maxsplit >= 1 && static_cast<uint64_t>(maxsplit) <= i) break;
    const ReCaptures& m = matches[i];
    items.push_back(value_from_str(text.substr(last, m[0].start - last)));
    for (size_t g = 1; g < m.size(); ++g) {
      // An absent group becomes None here, whereas findall gives an empty str for it.
      items.push_back(m[g].present ? value_from_str(span_text(text, m[g])) : PyValue::none());
    }
    last = m[0].end;
  }
  // Added even when empty, so a match at the very end yields a trailing "", and a text without
  // matches comes back as a single item.
  items.push_back(value_from_str(text.substr(last)));
  return list_from_vec(std::move(items));
}

// An absent or out-of-range group reads as an empty str, so findall's items hold text only, never
// None.
PyValue findall_group_text(std::string_view text, const ReCaptures& captures, uint64_t group) {
  if (group >= captures.size() || !captures[group].present) return value_from_str("");
  return value_from_str(span_text(text, captures[group]));
}

PyResult<PyValue> re_findall(const RePattern& pattern, std::string_view text, int64_t pos) {
  uint64_t p = char_range_to_bytes(text, pos);
  std::vector<ReCaptures> matches;
  if (p == 0) {
    QV_TRY(auto all, re_collect_matches(pattern, text));
    matches = std::move(all);
  } else {
    // From a later position: a loop of its own, which keeps an empty match
    // that touches the previous one.
    Matcher matcher(pattern, text);
    // Searches the full text from p instead of cutting it there, so the captures stay offsets into
    // the original text. On "baac" from position 1, a* gives 1-3, 3-3 and 4-4.
    uint64_t start = p;
    while (start <= text.size()) {
      QV_TRY(auto found, matcher.find(pattern.search_form, start));
      if (!found) break;
      uint64_t s = (*found)[0].start, e = (*found)[0].end;
      start = e > s ? e : e + empty_match_step(text, e);
      matches.push_back(std::move(*found));
    }
  }
  std::vector<PyValue> items;
  items.reserve(matches.size());
  for (const ReCaptures& m : matches) {
    // The count doubles as the group to read: with no groups it is 0, the whole match, and with
    // one group it is 1. From two groups on, each item is a tuple of groups 1 to group_count.
    if (pattern.group_count <= 1) {
      items.push_back(findall_group_text(text, m, pattern.group_count));
    } else {
      std::vector<PyValue> groups;
      groups.reserve(pattern.group_count);
      for (uint64_t g = 1; g <= pattern.group_count; ++g) groups.push_back(findall_group_text(text, m, g));
      items.push_back(tuple_from_vec(std::move(groups)));
    }
  }
  return list_from_vec(std::move(items));
}

// ---- sub -------------------------------------------------------------------------

PyResult<std::string_view> template_group_text(uint64_t group_count, std::string_view text,
                                               const ReCaptures& captures, uint64_t group) {
  // A number the pattern doesn't have is an error, unlike a group that exists but took no part,
  // which is replaced by empty text.
  if (group > group_count || group >= captures.size()) {
    return re_error("invalid group reference " + std::to_string(group));
  }
  if (!captures[group].present) return std::string_view();
  return span_text(text, captures[group]);
}

namespace {

// A group number written as one or more ASCII digits after an optional "+",
// when it fits 64 bits.
std::optional<uint64_t> template_group_number(std::string_view name) {
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so n * 10 + d can't wrap. For n = 1844674407370955161 the digit 5
    // still fits, reaching UINT64_MAX, while 6 is refused.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}


}  // namespace

// Expands one replacement template for one match, scanning left to right. Each branch has to move
// i past what it consumed. Group text is appended as it is and not scanned again, so a backslash
// inside a capture stays literal.
PyResult<std::string> expand_template(std::string_view templ, uint64_t group_count,
                                      const std::vector<ReGroupName>& group_names,
                                      std::string_view text, const ReCaptures& captures) {
  std::string out;
  size_t i = 0;
  while (i < templ.size()) {
    char c = templ[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // A lone backslash at the end of the template is kept.
    if (i + 1 >= templ.size()) {
      out += '\\';
      break;
    }
    char n = templ[i + 1];
    if (n >= '0' && n <= '9') {
      uint64_t group = static_cast<uint64_t>(n - '0');
      i += 2;
      // Takes at most two digits: \12 is group 12, and \123 is group 12 followed by a literal "3".
      // For a longer number \g<123> is needed.
      if (i < templ.size() && templ[i] >= '0' && templ[i] <= '9') {
        group = group * 10 + static_cast<uint64_t>(templ[i] - '0');
        ++i;
      }
      QV_TRY(std::string_view g, template_group_text(group_count, text, captures, group));
      out += g;
      continue;
    }
    static constexpr std::array<std::pair<char, char>, 7> kEscapes = {{
        {'\\', '\\'}, {'a', '\a'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}}};
    bool escaped = false;
    for (auto [letter, control] : kEscapes) {
      if (n == letter) {
        out += control;
        escaped = true;
        break;
      }
    }
    if (escaped) {
      i += 2;
      continue;
    }
    if (n == 'g') {
      size_t g_at = i + 1;
      size_t close = templ.find('>', g_at + 1);
      if (close == std::string_view::npos) return re_error("missing >");
      // The code point after "g" (normally "<") is skipped unread; a ">"
      // right after the "g" leaves no name at all.
      if (close == g_at + 1) return re_error("missing <");
      // In \g<1> at the start of a template, g_at is 1, the "<" is at 2, name_at is 3 and close is
      // 4, so the name is "1".
      size_t name_at = g_at + 1 + utf8::lead_length(templ, g_at + 1);
      if (name_at > close) return re_error("missing <");
      std::string_view name = templ.substr(name_at, close - name_at);
      uint64_t group = 0;
      // A number wins over a name. Text that isn't a plain number, or that overflows 64 bits, is
      // looked up among the group names instead.
      if (auto number = template_group_number(name)) {
        group = *number;
      } else {
        bool found = false;
        for (const ReGroupName& gn : group_names) {
          if (gn.name == name) {
            group = gn.number;
            found = true;
            break;
          }
        }
        if (!found) return re_error("unknown group name '" + std::string(name) + "'");
      }
      QV_TRY(std::string_view g, template_group_text(group_count, text, captures, group));
      out += g;
      i = close + 1;
      continue;
    }
    if (utf8::is_ascii_letter(n)) return re_error(std::string("bad escape \\") + n);
    // Any other character: the backslash and the character are both kept.
    out += '\\';
    // Steps over the backslash only; the next round copies the character as ordinary text, so \.
    // stays \. in the result.
    i += 1;
  }
  return out;
}

// Joins the text between matches with one replacement for each match. Matches are collected in
// full first, so a replacement function runs only after all searching is done.
PyResult<PyValue> re_sub(const RePattern& pattern, const PyValue& repl, const PyValue& text) {
  std::string_view t = text.str();
  QV_TRY(std::vector<ReCaptures> matches, re_collect_matches(pattern, t));
  if (matches.empty()) return value_from_str(t);
  std::string out;
  out.reserve(t.size());
  uint64_t last = 0;
  for (const ReCaptures& m : matches) {
    out += t.substr(last, m[0].start - last);
    if (repl.is(PyKind::Str)) {
      // The template is expanded anew for each match, and an error in it ends the whole
      // substitution.
      QV_TRY(std::string piece,
             expand_template(repl.str(), pattern.group_count, pattern.group_names, t, m));
      out += piece;
    } else if (repl.is(PyKind::Function)) {
      // The function gets a full match object as its one argument, and its result is converted to
      // text before it is appended.
      PyValue match = make_match(pattern, text, m);
      QV_TRY(PyValue result, py_call_function(repl, std::span<const PyValue>(&match, 1)));
      out += str_value(result);
    } else {
      return PyError::type("repl must be a str or a function");
    }
    last = m[0].end;
  }
  out += t.substr(last);
  return value_from_string(std::move(out));
}

// Wraps the view in a value, since a replacement function's match object has to carry the text.
PyResult<PyValue> re_sub(const RePattern& pattern, const PyValue& repl, std::string_view text) {
  return re_sub(pattern, repl, value_from_str(text));
}

// ---- the Pattern methods ---------------------------------------------------------

PyResult<PyValue> pattern_call_method(const PyValue& receiver, std::string_view name,
                                      std::span<const PyValue> args) {
  const RePattern& pattern = re_pattern_of(receiver);
  auto missing = [&] { return PyError::type(std::string(name) + "()"); };
  auto not_str = [] { return PyError::type("a str is required"); };
  // The optional second argument (pos or maxsplit), 0 when absent.
  auto second = [&]() -> PyResult<int64_t> {
    if (args.size() < 2) return int64_t{0};
    return value_to_i64(args[1]);
  };
  // Handled apart from the others because its text is the second argument, after the replacement.
  if (name == "sub") {
    if (args.size() < 2) return missing();
    if (!args[1].is(PyKind::Str)) return not_str();
    return re_sub(pattern, args[0], args[1]);
  }
  bool matcher = name == "match" || name == "search" || name == "fullmatch";
  // Unknown names are refused before the arguments are looked at, so they give the unsupported
  // error even when called with none.
  if (!matcher && name != "split" && name != "findall") {
    return PyError::unsupported("re." + std::string(name));
  }
  if (args.empty()) return missing();
  if (!args[0].is(PyKind::Str)) return not_str();
  // Read once for the remaining methods: n is a start position for matching and findall, and the
  // split limit for split.
  QV_TRY(int64_t n, second());
  if (matcher) return re_match(pattern, name, args[0], n);
  if (name == "split") return re_split(pattern, args[0].str(), n);
  return re_findall(pattern, args[0].str(), n);
}

}  // namespace qv
