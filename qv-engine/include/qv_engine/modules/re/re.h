#pragma once
// The re module: regular expressions written in Python's syntax, translated
// and compiled with PCRE2 (UTF, UCP, newline LF, match limit 1,000,000),
// cached per thread, and the operations on compiled patterns with their
// Match values.
//
// Positions that cross this interface (pos, start, end, span) count code
// points; inside, every offset is a byte offset into the UTF-8 text.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qv_engine/runtime/value.h"

struct pcre2_real_code_8;

namespace qv {

// One compiled regex of the engine, freed with its owner.
struct ReCodeFree {
  void operator()(pcre2_real_code_8* code) const noexcept;
};
using ReCode = std::unique_ptr<pcre2_real_code_8, ReCodeFree>;

struct ReGroupName {
  std::string name;
  uint64_t number = 0;
  bool operator==(const ReGroupName&) const = default;
};

// A compiled pattern: the four forms of the translated text T, the source
// text as the caller passed it, and its groups. The wrappers are
// non-capturing, so all forms number their groups alike.
struct RePattern {
  ReCode search_form;     // T
  ReCode match_form;      // \A(?:T)
  ReCode fullmatch_form;  // \A(?:T)\z
  ReCode tail_form;       // (?:T)\z
  std::string pattern;
  std::vector<ReGroupName> group_names;  // named groups, by increasing number
  uint64_t group_count = 0;              // group 0 not counted
};

// The byte span of one group in one match; absent when it did not take part.
struct ReSpan {
  bool present = false;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ReSpan&) const = default;
};
// The spans of groups 0 .. group_count of one match (group 0 always present).
using ReCaptures = std::vector<ReSpan>;

// A match: its spans, a copy of the group names and the searched text (a Str
// value shared with the caller's, never cut at the start position).
struct ReMatch {
  std::vector<ReSpan> spans;
  std::vector<ReGroupName> group_names;
  PyValue text;
  std::string_view text_view() const { return text.str(); }
};

// The per-thread compile cache, keyed by the pattern text (looked up without
// copying it). Unbounded.
struct ReTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using ReCache = std::unordered_map<std::string, PyValue, ReTextHash, std::equal_to<>>;
ReCache& re_cache_slot();
// Inserts; gives the pattern that an equal key held before (None if none).
PyValue re_cache_insert(std::string pattern, PyValue compiled);

// ---- Compilation ---------------------------------------------------------

// A Pattern value for the text (from this thread's cache, or compiled and
// cached), or Other "re.error: ..." when it does not compile.
PyResult<PyValue> re_compile(std::string_view pattern);
// For the system's own fixed patterns: a pattern that does not compile is a
// program fault.
PyValue re_compile_fixed(std::string_view pattern);
// Python's syntax to the engine's (\Z, $, classes, braces).
PyResult<std::string> translate_pattern(std::string_view pattern);
PyResult<ReCode> compile_form(std::string_view text);
std::vector<ReGroupName> collect_group_names(const ReCode& search_form);

// The RePattern of a Pattern value, the ReMatch of a Match value; any other
// kind is a program fault.
inline const RePattern& re_pattern_of(const PyValue& v) {
  if (!v.is(PyKind::Pattern)) throw ProgramFault("not a compiled pattern");
  return v.payload<RePattern>();
}
inline const ReMatch& re_match_of(const PyValue& v) {
  if (!v.is(PyKind::Match)) throw ProgramFault("not a match");
  return v.payload<ReMatch>();
}

// Other "re.error: {message}".
PyError re_error(std::string_view message);

// ---- Operations ----------------------------------------------------------

// op is "match", "search" or "fullmatch" (any other text counts as
// fullmatch); pos in characters, clamped to the text. A Match or None.
PyResult<PyValue> re_match(const RePattern& pattern, std::string_view op, const PyValue& text,
                           int64_t pos);
PyResult<PyValue> re_match(const RePattern& pattern, std::string_view op, std::string_view text,
                           int64_t pos);
// Every non-overlapping match in order; an empty match touching the end of
// the previous match is skipped.
PyResult<std::vector<ReCaptures>> re_collect_matches(const RePattern& pattern,
                                                     std::string_view text);
// Releases one capture set of re_collect_matches.
void drop_re_captures(ReCaptures& captures) noexcept;
// A List: the pieces between matches, each match's groups between them;
// maxsplit < 1 means no limit.
PyResult<PyValue> re_split(const RePattern& pattern, std::string_view text, int64_t maxsplit);
// A List of group 0 texts (no group), group 1 texts (one group) or tuples.
PyResult<PyValue> re_findall(const RePattern& pattern, std::string_view text, int64_t pos);
// Every match replaced by the expansion of a Str template or by str() of a
// Function's result on a new Match.
PyResult<PyValue> re_sub(const RePattern& pattern, const PyValue& repl, const PyValue& text);
PyResult<PyValue> re_sub(const RePattern& pattern, const PyValue& repl, std::string_view text);

// ---- Match values ---------------------------------------------------------

PyValue make_match(const RePattern& pattern, const PyValue& text, const ReCaptures& captures);
// group, groups, groupdict, start, end, span; other names Unsupported "Match.{}".
PyResult<PyValue> re_match_method(const ReMatch& match, std::string_view name,
                                  std::span<const PyValue> args);
// m[g]: the group's Str, None when it did not take part, Index for a bad g.
PyResult<PyValue> re_match_group(const ReMatch& match, const PyValue& g);

// ---- Entries for the method dispatcher ------------------------------------

// receiver.name(*args) for a Pattern receiver, with the argument checks of
// the Pattern methods; other names Unsupported "re.{}".
PyResult<PyValue> pattern_call_method(const PyValue& receiver, std::string_view name,
                                      std::span<const PyValue> args);
// receiver.name(*args) for a Match receiver.
PyResult<PyValue> match_call_method(const PyValue& receiver, std::string_view name,
                                    std::span<const PyValue> args);

// ---- Helpers ----------------------------------------------------------------

// The byte offset of character position pos, clamped to 0 .. the length.
uint64_t char_range_to_bytes(std::string_view text, int64_t pos);
// The number of characters before a byte offset.
uint64_t char_offset(std::string_view text, uint64_t byte);
PyResult<std::string> expand_template(std::string_view templ, uint64_t group_count,
                                      const std::vector<ReGroupName>& group_names,
                                      std::string_view text, const ReCaptures& captures);
PyResult<std::string_view> template_group_text(uint64_t group_count, std::string_view text,
                                               const ReCaptures& captures, uint64_t group);
PyValue findall_group_text(std::string_view text, const ReCaptures& captures, uint64_t group);

}  // namespace qv
