// The registered model: the embedded document, loaded once, with the native
// dispatcher attached before the record is published.
#include "signal_processing/registration/registered_model.h"

#include "registration/debug_text.h"
#include "signal_processing/registration/dispatch.h"
#include "signal_processing/registration/model_document.h"

namespace sp {

const qv::Model& ModelGate::get() {
  if (const qv::Model* m = ready_.load(std::memory_order_acquire)) return *m;
  std::lock_guard<std::mutex> lock(building_);
  if (const qv::Model* m = ready_.load(std::memory_order_relaxed)) return *m;
  qv::ModelLoad load = loader_(document_);
  if (!load.ok())
    throw ModelDataError("the bundled model data is valid: " + debug_quoted(load.error()));
  model_.emplace(std::move(load).value());
  model_->native = native_dispatch;
  ready_.store(&*model_, std::memory_order_release);
  return *model_;
}

const qv::Model& registered_model() {
  // Never destroyed: references handed out stay valid until the process ends,
  // even while other threads finish after main returns.
  static ModelGate* gate = new ModelGate(model_document(), qv::load_model);
  return gate->get();
}

}  // namespace sp
