#pragma once
// The signal-processing model as the rest of the program sees it: the
// embedded model document loaded once per process, with the native
// dispatcher attached, shared read-only for the rest of the run.
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qv_engine/engine/model/model.h"

namespace sp {

// An embedded model document that does not load: a defect of the build.
// Its message is "the bundled model data is valid: " and the loader's
// message as a quoted literal.
class ModelDataError : public std::runtime_error {
 public:
  explicit ModelDataError(const std::string& what) : std::runtime_error(what) {}
};

// The model, built on the first call from whatever thread; every call
// returns the same record, whose native entry is native_dispatch. Throws
// ModelDataError when the document does not load, and leaves the gate open
// so that a later call tries again.
const qv::Model& registered_model();

// A once-gate around one model document: the first get() loads it (threads
// arriving meanwhile wait), later calls read one atomic pointer. A load that
// fails stores nothing and throws; the next get() runs the loader again.
class ModelGate {
 public:
  using Loader = qv::ModelLoad (*)(std::string_view document);
  ModelGate(std::string_view document, Loader loader) : document_(document), loader_(loader) {}
  ModelGate(const ModelGate&) = delete;
  ModelGate& operator=(const ModelGate&) = delete;

  const qv::Model& get();

 private:
  std::string_view document_;
  Loader loader_;
  std::mutex building_;
  std::optional<qv::Model> model_;
  std::atomic<const qv::Model*> ready_{nullptr};
};

}  // namespace sp
