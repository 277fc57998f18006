// Match values: building them and their methods group, groups, groupdict,
// start, end and span, and the subscript m[g].
#include <optional>
#include <string>
#include <utility>

#include "qv_engine/modules/re/re.h"

namespace qv {

// Turns raw captures into a match value and answers the calls made on it. make_match stores the
// byte spans together with the text they index and the group names, and the other functions only
// read that record. A group argument goes through resolve_group, which yields a number that is in
// range for the spans, before a span is read. Byte offsets become character positions only when
// start, end or span reports them.
PyValue make_match(const RePattern& pattern, const PyValue& text, const ReCaptures& captures) {
  auto* box = new Box<ReMatch>();
  ReMatch& m = *box->payload;
  m.spans.assign(captures.begin(), captures.end());
  // Leaves exactly group_count + 1 spans, group 0 being the whole match, so the range checks
  // against spans.size() accept each group of the pattern even when fewer captures came in.
  m.spans.resize(pattern.group_count + 1);
  m.group_names = pattern.group_names;
  m.text = text;
  return PyValue::from_box(PyKind::Match, box);
}

namespace {

// The group number that g names: a Str by its name, an Int from 0 to the
// group count; anything else (a Bool included) is an Index error.
PyResult<uint64_t> resolve_group(const ReMatch& m, const PyValue& g) {
  if (g.is(PyKind::Str)) {
    for (const ReGroupName& gn : m.group_names) {
      // With a repeated name the first entry in range wins, whether or not that group took part in
      // the match.
      if (gn.name == g.str() && gn.number < m.spans.size()) return gn.number;
    }
    return PyError::index();
  }
  if (g.is(PyKind::Int)) {
    int64_t n = g.as_int();
    if (n < 0 || static_cast<uint64_t>(n) >= m.spans.size()) return PyError::index();
    return static_cast<uint64_t>(n);
  }
  return PyError::index();
}

// Needs g below spans.size(). None means the group took no part, while a group that matched
// nothing gives an empty str.
PyValue group_value(const ReMatch& m, uint64_t g) {
  const ReSpan& s = m.spans[g];
  if (!s.present) return PyValue::none();
  return value_from_str(m.text_view().substr(s.start, s.end - s.start));
}

PyValue group_or(const ReMatch& m, uint64_t g, const PyValue& fallback) {
  if (!m.spans[g].present) return value_clone(fallback);
  return group_value(m, g);
}

// Counts characters from the start of the text: in "éa" the "a" starts at byte 2, which is
// position 1.
int64_t char_position(const ReMatch& m, uint64_t byte) {
  return static_cast<int64_t>(char_offset(m.text_view(), byte));
}

}  // namespace

PyResult<PyValue> re_match_group(const ReMatch& match, const PyValue& g) {
  QV_TRY(uint64_t n, resolve_group(match, g));
  return group_value(match, n);
}

PyResult<PyValue> re_match_method(const ReMatch& match, std::string_view name,
                                  std::span<const PyValue> args) {
  const PyValue zero = PyValue::from_int(0);
  // A reference to either value, so zero has to be a named local that outlives it.
  const PyValue& g = args.empty() ? zero : args[0];
  if (name == "group") {
    // No argument or one gives a bare value; two or more give a tuple, and the first bad group
    // ends the call.
    if (args.size() < 2) return re_match_group(match, g);
    std::vector<PyValue> items;
    items.reserve(args.size());
    for (const PyValue& a : args) {
      QV_TRY(PyValue v, re_match_group(match, a));
      items.push_back(std::move(v));
    }
    return tuple_from_vec(std::move(items));
  }
  if (name == "start" || name == "end" || name == "span") {
    QV_TRY(uint64_t n, resolve_group(match, g));
    const ReSpan& s = match.spans[n];
    // An absent group reports -1 for both ends, so its span is (-1, -1).
    int64_t start = s.present ? char_position(match, s.start) : -1;
    int64_t end = s.present ? char_position(match, s.end) : -1;
    if (name == "start") return PyValue::from_int(start);
    if (name == "end") return PyValue::from_int(end);
    return tuple_from_vec({PyValue::from_int(start), PyValue::from_int(end)});
  }
  if (name == "groups" || name == "groupdict") {
    PyValue fallback = args.empty() ? PyValue::none() : args[0];
    if (name == "groups") {
      std::vector<PyValue> items;
      // Starts at 1 because group 0, the whole match, is not part of groups().
      for (uint64_t n = 1; n < match.spans.size(); ++n) items.push_back(group_or(match, n, fallback));
      return tuple_from_vec(std::move(items));
    }
    std::vector<DictPair> pairs;
    for (size_t k = 0; k < match.group_names.size(); ++k) {
      const ReGroupName& gn = match.group_names[k];
      if (gn.number >= match.spans.size()) continue;
      // A name given twice (the engine's (?J)) keeps its first group.
      bool seen = false;
      for (size_t j = 0; j < k; ++j) seen = seen || match.group_names[j].name == gn.name;
      if (seen) continue;
      pairs.emplace_back(value_from_str(gn.name), group_or(match, gn.number, fallback));
    }
    return dict_from_pairs(std::move(pairs));
  }
  return PyError::unsupported("Match." + std::string(name));
}

PyResult<PyValue> match_call_method(const PyValue& receiver, std::string_view name,
                                    std::span<const PyValue> args) {
  return re_match_method(re_match_of(receiver), name, args);
}

}  // namespace qv
