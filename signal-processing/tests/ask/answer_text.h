#pragma once
// The text of a member of an answer object, as the question-reading tests
// compare it: a string as it stands, anything else as compact JSON, and
// "<absent>" for a member the object lacks.
#include <string>
#include <string_view>

#include "qv_engine/json/json.h"

inline std::string text_of(const qv::Json& o, std::string_view name) {
  const qv::Json* j = o.find(name);
  if (j == nullptr) return "<absent>";
  if (j->is_string()) return j->as_string();
  return qv::json_write(*j);
}
