// The registered model: the embedded document, loaded once, with the native
// dispatcher attached before the record is published.
#include "signal_processing/registration/registered_model.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

namespace {

// Every solve of a vector procedure allocates and frees arrays of hundreds
// of kilobytes (samples, outputs, their JSON). With the C library's default
// thresholds the freed top of the heap goes back to the system after each
// solve and every page is faulted in again by the next one, which costs more
// than the computation. Blocks up to 32 MiB are served from the heap and up
// to 256 MiB of freed memory are kept; set once for the process.
void keep_freed_memory() {
#if defined(__GLIBC__)
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

const qv::Model& registered_model() {
  keep_freed_memory();
  // Never destroyed: references handed out stay valid until the process ends,
  // even while other threads finish after main returns.
  static ModelGate* gate = new ModelGate(model_document(), qv::load_model);
  return gate->get();
}

}  // namespace sp
