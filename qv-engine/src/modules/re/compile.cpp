// Compiling Python-syntax patterns: the translation to the engine's syntax,
// the four anchored forms, the group table and the per-thread cache.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <string>
#include <utility>

#include "modules/re/re_detail.h"
#include "qv_engine/modules/re/re.h"
#include "qv_engine/text/utf8.h"

namespace qv {


void ReCodeFree::operator()(pcre2_real_code_8* code) const noexcept { pcre2_code_free_8(code); }

// The exception name travels inside the message text, since the error is built with
// PyError::other. Compile and match failures both come through here.
PyError re_error(std::string_view message) {
  std::string m = "re.error: ";
  m += message;
  return PyError::other(std::move(m));
}

namespace {

// Takes the positive codes of pcre2_compile as well as the negative ones of pcre2_match. On
// success n is the text length without the terminating zero; a negative n means the library gave
// no complete text, so the number itself is reported.
std::string engine_message(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "regular expression engine error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}


// Is the text between braces a repetition: D, "D,", "D,D" or ",D"?
bool is_repetition(std::string_view inner) {
  size_t comma = inner.find(',');
  auto digits = [](std::string_view s) {
    // The emptiness test matters because all_of is true for an empty range; without it "{}" would
    // count as a repetition.
    return !s.empty() && std::all_of(s.begin(), s.end(), utf8::is_ascii_digit);
  };
  if (comma == std::string_view::npos) return digits(inner);
  std::string_view lo = inner.substr(0, comma), hi = inner.substr(comma + 1);
  if (lo.empty()) return digits(hi);
  return digits(lo) && (hi.empty() || digits(hi));
}

// The bytes of the code point that starts at i (cut short at the end).
std::string_view code_point_at(std::string_view text, size_t i) {
  return text.substr(i, utf8::lead_length(text, i));
}

}  // namespace

// One pass from left to right, with in_class as the only state carried between characters. The
// sole error raised here is a trailing backslash; other syntax errors surface in compile_form. For
// example, "a{,3}}" becomes "a{0,3}\}".
PyResult<std::string> translate_pattern(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 16);
  bool in_class = false;
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 >= p.size()) return re_error("bad escape (end of pattern)");
      // In PCRE2 \Z also matches before a final newline, while Python's matches only at the very
      // end, which is \z here.
      if (!in_class && p[i + 1] == 'Z') {
        out += "\\z";
        i += 2;
        continue;
      }
      // The backslash and its character are copied as a pair, so an escaped '$', '[' or ']' never
      // reaches the code below that gives it a meaning.
      std::string_view next = code_point_at(p, i + 1);
      out += '\\';
      out += next;
      i += 1 + next.size();
      continue;
    }
    if (in_class) {
      if (c == '[') {
        // Python takes '[' inside a class literally, whereas PCRE2 would read a sequence such as
        // "[:alpha:]" as a POSIX class.
        out += "\\[";
      } else {
        if (c == ']') in_class = false;
        out += code_point_at(p, i);
        i += code_point_at(p, i).size();
        continue;
      }
      ++i;
      continue;
    }
    switch (c) {
      case '$':
        // Matches at the end or just before a final newline, which the look-ahead leaves
        // unconsumed: "ab$" on "ab\n" ends at offset 2.
        out += "(?:\\z|(?=\\n\\z))";
        ++i;
        break;
      case '[':
        out += '[';
        in_class = true;
        ++i;
        if (i < p.size() && p[i] == '^') {
          out += '^';
          ++i;
        }
        // A ']' in first place, also after '^', is a member of the class: "[]a]" becomes "[\]a]".
        // Left to the class branch above, it would clear in_class too early and "a]" would be
        // translated as text outside a class.
        if (i < p.size() && p[i] == ']') {
          out += "\\]";
          ++i;
        }
        break;
      case '{': {
        size_t close = p.find('}', i + 1);
        if (close != std::string_view::npos) {
          std::string_view inner = p.substr(i + 1, close - i - 1);
          if (is_repetition(inner)) {
            out += '{';
            if (inner.front() == ',') out += '0';
            out += inner;
            out += '}';
            i = close + 1;
            break;
          }
        }
        // Only the brace is consumed, so what follows it still passes through the loop and is
        // translated as usual.
        out += "\\{";
        ++i;
        break;
      }
      // The closing brace of a repetition was consumed together with its opening one, so a '}'
      // seen here is literal.
      case '}':
        out += "\\}";
        ++i;
        break;
      default: {
        std::string_view cp = code_point_at(p, i);
        out += cp;
        i += cp.size();
        break;
      }
    }
  }
  return out;
}

// PCRE2_UTF makes the library reject text that is not valid UTF-8, and PCRE2_UCP makes \w, \d and
// \b follow Unicode properties. The returned ReCode takes over the raw code pointer.
PyResult<ReCode> compile_form(std::string_view text) {
  // One compile context per thread: newline LF, otherwise the defaults.
  struct CompileContext {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    CompileContext() {
      if (ctx == nullptr) throw std::bad_alloc();
      pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
    }
    ~CompileContext() { pcre2_compile_context_free(ctx); }
  };
  thread_local CompileContext context;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                   PCRE2_UTF | PCRE2_UCP, &error, &offset, context.ctx);
  if (code == nullptr) return re_error(engine_message(error));
  return ReCode(code);
}

std::vector<ReGroupName> collect_group_names(const ReCode& search_form) {
  uint32_t count = 0, entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(search_form.get(), PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(search_form.get(), PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(search_form.get(), PCRE2_INFO_NAMETABLE, &table);
  std::vector<ReGroupName> names;
  names.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    PCRE2_SPTR entry = table + static_cast<size_t>(k) * entry_size;
    // Each entry starts with the group number, high byte first, followed by the zero-terminated
    // name: bytes 1 and 2 give group 258.
    uint64_t number = (static_cast<uint64_t>(entry[0]) << 8) | entry[1];
    names.push_back({std::string(reinterpret_cast<const char*>(entry + 2)), number});
  }
  // The engine's table is sorted by name; the callers want group order.
  std::stable_sort(names.begin(), names.end(),
                   [](const ReGroupName& a, const ReGroupName& b) { return a.number < b.number; });
  return names;
}

ReCache& re_cache_slot() {
  thread_local ReCache cache;
  return cache;
}

// Returns the value it displaced, or None for a new key. The old value is moved out first, so it
// is released by the caller, after the map already holds the new one.
PyValue re_cache_insert(std::string pattern, PyValue compiled) {
  ReCache& cache = re_cache_slot();
  auto [it, inserted] = cache.try_emplace(std::move(pattern), compiled);
  if (inserted) return PyValue::none();
  PyValue old = std::move(it->second);
  it->second = std::move(compiled);
  return old;
}

PyResult<PyValue> re_compile(std::string_view pattern) {
  {
    ReCache& cache = re_cache_slot();
    auto it = cache.find(pattern);
    if (it != cache.end()) return it->second;
  }
  QV_TRY(std::string t, translate_pattern(pattern));
  // The group keeps alternatives together: "a|b" gives "\A(?:a|b)\z", where a bare prefix would
  // anchor only "a". Being non-capturing, it leaves group numbers equal in all four forms, so the
  // count and names of the search form serve them all.
  std::string inner = "(?:" + t + ")";
  // Compiled without the wrapper, this form rejects "a)(b", which the added parentheses would
  // otherwise balance.
  QV_TRY(ReCode search, compile_form(t));
  QV_TRY(ReCode match, compile_form("\\A" + inner));
  QV_TRY(ReCode full, compile_form("\\A" + inner + "\\z"));
  QV_TRY(ReCode tail, compile_form(inner + "\\z"));
  uint32_t groups = 0;
  pcre2_pattern_info(search.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
  auto* box = new Box<RePattern>();
  RePattern& rp = *box->payload;
  // Must run before search is moved into the pattern below, since it reads the compiled code.
  rp.group_names = collect_group_names(search);
  rp.group_count = groups;
  rp.search_form = std::move(search);
  rp.match_form = std::move(match);
  rp.fullmatch_form = std::move(full);
  rp.tail_form = std::move(tail);
  rp.pattern = std::string(pattern);
  PyValue value = PyValue::from_box(PyKind::Pattern, box);
  re_cache_insert(std::string(pattern), value);
  return value;
}

PyValue re_compile_fixed(std::string_view pattern) {
  auto r = re_compile(pattern);
  if (!r.ok()) throw ProgramFault("a fixed pattern does not compile: " + r.error().message);
  return std::move(r).value();
}

namespace re_detail {

namespace {

// Per-thread match context (the match limit) and a reusable match block.
struct MatchState {
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_match_data* data = nullptr;
  uint32_t pairs = 0;
  MatchState() {
    if (context == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(context, 1000000);
  }
  ~MatchState() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
  }
  // The block only grows: a pattern with 3 groups needs 4 pairs, one being the whole match, and a
  // later one with fewer groups reuses it. The old block is freed only once the new one exists, so
  // a failed allocation leaves the state usable. The next match overwrites the contents.
  pcre2_match_data* data_for(uint64_t groups) {
    if (groups + 1 > pairs || data == nullptr) {
      if (groups + 1 > UINT32_MAX / 2) throw ProgramFault("too many capture groups");
      pcre2_match_data* fresh = pcre2_match_data_create(static_cast<uint32_t>(groups + 1), nullptr);
      if (fresh == nullptr) throw std::bad_alloc();
      pcre2_match_data_free(data);
      data = fresh;
      pairs = static_cast<uint32_t>(groups + 1);
    }
    return data;
  }
};

}  // namespace

// An empty optional means no match; errors cover engine failures, such as reaching the match
// limit, and unusable spans. start is a byte offset into the whole text, so look-behind sees what
// precedes it and \A still refers to offset 0.
PyResult<std::optional<ReCaptures>> Matcher::find(const ReCode& form, uint64_t start) {
  thread_local MatchState state;
  if (start > text_.size()) return std::optional<ReCaptures>();
  pcre2_match_data* data = state.data_for(pattern_.group_count);
  // The first completed search has validated the text as UTF-8, so later ones skip that scan. This
  // relies on the text staying unchanged and on start falling on a character boundary.
  uint32_t options = checked_ ? PCRE2_NO_UTF_CHECK : 0;
  int rc = pcre2_match(form.get(), reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), start,
                       options, data, state.context);
  if (rc == PCRE2_ERROR_NOMATCH) {
    checked_ = true;
    return std::optional<ReCaptures>();
  }
  if (rc < 0) return re_error(engine_message(rc));
  checked_ = true;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  // A positive rc is the highest group that took part, plus one. For "(a)|(b)", matching "a" gives
  // 2, so group 2 is never read; matching "b" gives 3, and group 1 is skipped below as unset.
  uint64_t set = rc == 0 ? pattern_.group_count + 1 : static_cast<uint64_t>(rc);
  ReCaptures caps(pattern_.group_count + 1);
  for (uint64_t g = 0; g < caps.size() && g < set; ++g) {
    PCRE2_SIZE s = ovector[2 * g], e = ovector[2 * g + 1];
    if (s == PCRE2_UNSET || e == PCRE2_UNSET) continue;
    // A span that ends before it starts (\K in a look-ahead) has no text.
    if (s > e || e > text_.size()) return re_error("match start after its end");
    caps[g] = {true, s, e};
  }
  if (!caps[0].present) return re_error("match without a span");
  return std::optional<ReCaptures>(std::move(caps));
}

}  // namespace re_detail

}  // namespace qv

// File-local macros end here (the file may share a translation unit).
#undef PCRE2_CODE_UNIT_WIDTH
