// re_compile on an arbitrary pattern and the operations on an arbitrary
// subject. The input is the pattern, a NUL byte and the subject. A pattern
// either compiles or fails with an "re.error: " message; every match lies
// within the subject with its groups in order; findall, split and sub give
// a list, a list and a text, or an error with a message.
#include <string>

#include "fuzz_support.h"
#include "qv_engine/modules/re/re.h"
#include "qv_engine/runtime/result.h"
#include "qv_engine/runtime/value.h"

namespace {

void check_error(const qv::PyError& e, std::string_view input) {
  FUZZ_REQUIRE(!e.diagnostic().empty(), fuzz::shown(input));
}

void check_match(const qv::PyResult<qv::PyValue>& r, const qv::RePattern& p, std::string_view subject,
                 std::string_view input) {
  if (!r.ok()) return check_error(r.error(), input);
  if (r.value().is(qv::PyKind::None)) return;
  const qv::ReMatch& m = qv::re_match_of(r.value());
  FUZZ_REQUIRE(m.spans.size() == p.group_count + 1, fuzz::shown(input));
  FUZZ_REQUIRE(m.spans[0].present, fuzz::shown(input));
  for (const qv::ReSpan& s : m.spans)
    FUZZ_REQUIRE(!s.present || (s.start <= s.end && s.end <= subject.size()), fuzz::shown(input));
}

}  // namespace

FUZZ_TARGET(input) {
  const auto [pattern, subject] = fuzz::split_once(input, '\0');
  // The cache keeps every pattern of the thread; the fuzzer's stream of
  // patterns would only make it grow.
  qv::re_cache_slot().clear();
  const qv::PyResult<qv::PyValue> compiled = qv::re_compile(pattern);
  if (!compiled.ok()) {
    FUZZ_REQUIRE(compiled.error().message.find("re.error: ") == 0, compiled.error().diagnostic() + ": " +
                                                                           fuzz::shown(input));
    return;
  }
  const qv::RePattern& p = qv::re_pattern_of(compiled.value());
  const qv::PyValue text = qv::value_from_str(subject);
  for (std::string_view op : {"search", "match", "fullmatch"}) {
    check_match(qv::re_match(p, op, text, 0), p, subject, input);
    check_match(qv::re_match(p, op, text, 1), p, subject, input);
  }
  if (const auto r = qv::re_findall(p, subject, 0); r.ok())
    FUZZ_REQUIRE(r.value().is(qv::PyKind::List), fuzz::shown(input));
  else
    check_error(r.error(), input);
  if (const auto r = qv::re_split(p, subject, 0); r.ok())
    FUZZ_REQUIRE(r.value().is(qv::PyKind::List), fuzz::shown(input));
  else
    check_error(r.error(), input);
  if (const auto r = qv::re_sub(p, qv::value_from_str("<\\g<0>>"), text); r.ok())
    FUZZ_REQUIRE(r.value().is(qv::PyKind::Str), fuzz::shown(input));
  else
    check_error(r.error(), input);
}
