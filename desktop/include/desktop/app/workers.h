#pragma once
// The background threads of the window: a compute worker per computation,
// a figure worker per theme switch that finds a page's figures drawn for
// the other theme, and one warm-up thread at start. Each is detached, has a
// 64 MiB stack and reports back with one message on the result channel.
#include <atomic>
#include <memory>
#include <vector>

#include "desktop/app/channel.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"

namespace desktop {

// Raised to stop a computation that a newer one superseded (or whose window
// closed): its solve ends at its next work step as a work limit and its
// message is dropped.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct ComputeRequest {
  ResultSender sender;
  CapabilityForm form;  // a deep copy of the page's form
  const ModelEntry* model_entry = nullptr;
  GuiHandlePtr context;
  uint64_t generation = 0;
  bool dark = false;
  CancelFlag cancel;
};

struct FigureRedrawRequest {
  ResultSender sender;
  std::vector<FigureImage> figure_images;  // copies: texts and shared images
  GuiHandlePtr context;
  uint64_t generation = 0;
  bool dark = false;
  std::string key;  // the page the figures belong to
};

// Thread bodies.
void compute_worker(ComputeRequest request);
void figure_worker(FigureRedrawRequest request);
void warm_up_worker();

// Start a body on a new detached thread with the workers' stack. A compute
// worker that cannot start still delivers a result: the INTERNAL_ERROR
// result a failing worker gives, sent on the caller's thread, so the page
// does not stay busy. The others are dropped silently when they cannot start.
void start_compute_worker(ComputeRequest request);
bool start_figure_worker(FigureRedrawRequest request);
bool start_warm_up_worker();

// The result of a computation that stopped unexpectedly.
ComputeResult failed_compute_result();

}  // namespace desktop
