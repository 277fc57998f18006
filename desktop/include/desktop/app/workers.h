#pragma once
// The background threads of the window: a compute worker per computation,
// a figure worker per theme switch that finds a page's figures drawn for
// the other theme, and one warm-up thread at start. Each is detached, has a
// 64 MiB stack and reports back with one message on the result channel.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "desktop/app/channel.h"
#include "desktop/compute/spawn_thread.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"

namespace desktop {

// Raised to stop a computation that a newer one superseded (or whose window
// closed): its solve ends within a few thousand work steps as a work limit,
// no figures are drawn, and its message is still sent (the receiver drops
// it by its generation), so every started computation answers once.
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

// Thread bodies. The compute worker turns any failure inside its
// computation into the INTERNAL_ERROR result; the figure and warm-up
// workers end quietly on a failure (no message: the page keeps its figures).
void compute_worker(ComputeRequest request);
void figure_worker(FigureRedrawRequest request);
void warm_up_worker();

// The two steps of a computation: the answer, then (when solved) its
// figures. compute_worker runs run_compute and render_figures; tests put in
// steps that fail.
struct ComputeSteps {
  std::function<ComputeResult(const ModelEntry&, const CapabilityForm&)> compute;
  std::function<std::vector<FigureImage>(const qv::Model& (*)(), std::string_view, bool, float)> figures;
};
ComputeSteps default_compute_steps();
void compute_worker_with(ComputeRequest request, const ComputeSteps& steps);

// The figure worker with a given rasteriser (rasterize_figure by default).
using FigureRasterizer = std::function<std::optional<FigurePixels>(std::string_view, bool, float)>;
void figure_worker_with(FigureRedrawRequest request, const FigureRasterizer& rasterize);

// Start a body on a new detached thread with the workers' stack. A compute
// worker that cannot start still delivers a result: the INTERNAL_ERROR
// result a failing worker gives, sent on the caller's thread, so the page
// does not stay busy. The others are dropped silently when they cannot start.
void start_compute_worker(ComputeRequest request, size_t stack_bytes = kWorkerStackBytes);
bool start_figure_worker(FigureRedrawRequest request);
bool start_warm_up_worker();

// The scale at which the workers rasterise figures for the window.
inline constexpr float kWindowFigureScale = 2.0f;

// The result of a computation that stopped unexpectedly.
ComputeResult failed_compute_result();

}  // namespace desktop
