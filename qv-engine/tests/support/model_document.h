#pragma once
// A model loaded from a document written in a test; a document that does not
// load is a test failure and gives an empty model, so the tests that use it
// fail on their own checks rather than crash.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "qv_engine/engine/model/model.h"

namespace qv::test_support {

inline Model load_test_model(std::string_view document) {
  ModelLoad l = load_model(document);
  if (!l.ok()) ADD_FAILURE() << l.error();
  return l.ok() ? std::move(l).value() : Model{};
}

}  // namespace qv::test_support
