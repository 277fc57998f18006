#pragma once
// The text of a member of an answer object, as the question-reading tests
// compare it: a string as it stands, anything else as compact JSON, and
// "<absent>" for a member the object lacks.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "qv_engine/json/json.h"

inline std::string text_of(const qv::Json& o, std::string_view name) {
  const qv::Json* j = o.find(name);
  if (j == nullptr) return "<absent>";
  if (j->is_string()) return j->as_string();
  return qv::json_write(*j);
}

// Expects the answer to a question to read it into `capability` with
// `inputs` (compact JSON) and, where given, `outcome`; its message to hold
// `note`, or, where the note is "", no value left unplaced. Gives the
// message.
inline std::string expect_reading(const qv::Json& a, const char* capability, const char* inputs,
                                  const char* outcome, const char* note) {
  const std::string message = text_of(a, "message");
  EXPECT_EQ(text_of(a, "capability"), capability) << message;
  EXPECT_EQ(text_of(a, "inputs"), inputs) << message;
  if (outcome != nullptr) {
    EXPECT_EQ(text_of(a, "outcome"), outcome) << message;
  }
  if (*note != '\0') {
    EXPECT_NE(message.find(note), std::string::npos) << message;
  } else {
    EXPECT_EQ(message.find("could not be placed"), std::string::npos) << message;
  }
  return message;
}
