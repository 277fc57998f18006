#pragma once
// Shared pieces of the services tests: a model loaded from a document
// written in a test, and a description read from a text.
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <utility>

#include "desktop/compute/compute.h"
#include "desktop/data/description.h"
#include "desktop/search/question.h"
#include "desktop/search/search.h"
#include "qv_engine/engine/model/model.h"

namespace desktop {

// Readable failure output of the records compared in the tests.
inline void PrintTo(const AnswerRow& r, std::ostream* os) {
  *os << "{" << r.symbol << " | " << r.label << " | " << r.display_text << " | " << r.exact_text << " | " << r.unit
      << "}";
}
inline void PrintTo(const ReadInput& r, std::ostream* os) {
  *os << "{" << r.name << " | " << r.value << " | " << r.unit << "}";
}
inline void PrintTo(const SearchHit& h, std::ostream* os) {
  *os << "{" << h.model_id << " | " << h.model_name << " | " << h.key << " | " << h.name << " | " << h.topic << " | "
      << h.score << "}";
}

}  // namespace desktop

namespace desktop::services_test {

// A document that does not load is a test failure and gives an empty
// model, so the tests that use it fail on their own checks.
inline qv::Model load_test_model(std::string_view document) {
  qv::ModelLoad l = qv::load_model(document);
  if (!l.ok()) ADD_FAILURE() << l.error();
  return l.ok() ? std::move(l).value() : qv::Model{};
}

inline ModelDescription test_description(std::string_view text) {
  DescriptionParse parsed = parse_model_description(text);
  if (!parsed.ok()) ADD_FAILURE() << parsed.fault;
  return parsed.ok() ? std::move(*parsed.description) : ModelDescription{};
}

}  // namespace desktop::services_test
