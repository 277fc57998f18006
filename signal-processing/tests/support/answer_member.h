#pragma once
// Reading the members of an answer of the question reader in tests.
#include <string>

#include "qv_engine/json/json.h"

namespace sp_test {

// The member `name` of a JSON object as text: a string as it is, any other
// value as compact JSON, and "<absent>" when the object has no such member.
inline std::string member(const qv::Json& o, const char* name) {
  const qv::Json* j = o.find(name);
  if (j == nullptr) return "<absent>";
  return j->is_string() ? j->as_string() : qv::json_write(*j);
}

}  // namespace sp_test
