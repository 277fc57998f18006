// The compute, figure and warm-up workers and how they are started. Every
// worker owns its request; nothing but the message goes back, and no
// exception ever leaves a worker.
#include "desktop/app/workers.h"

#include <cxxabi.h>

#include <utility>

#include "desktop/compute/compute.h"
#include "desktop/compute/figures.h"
#include "desktop/compute/rasterize.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/registration/registered_model.h"

namespace desktop {

namespace {

void request_repaint(const GuiHandlePtr& context) {
  if (context && context->request_repaint) context->request_repaint();
}

void send(const ResultSender& sender, WorkerMessage message) {
  if (sender) sender->send(std::move(message));
}

// The message of a computation that did not run to its end.
Computed failed_message(const ComputeRequest& request) {
  Computed m;
  m.result = failed_compute_result();
  m.generation = request.generation;
  m.dark = request.dark;
  m.key = request.form.key;
  return m;
}

bool cancelled(const ComputeRequest& request) {
  return request.cancel && request.cancel->load(std::memory_order_relaxed);
}

}  // namespace

ComputeResult failed_compute_result() {
  ComputeResult r;
  r.outcome = "INTERNAL_ERROR";
  r.message = "This computation stopped unexpectedly. Try other inputs.";
  return r;
}

ComputeSteps default_compute_steps() {
  return {[](const ModelEntry& entry, const CapabilityForm& form) { return run_compute(entry, form); },
          [](const qv::Model& (*model)(), std::string_view request, bool dark, float scale) {
            return render_figures(model, request, dark, scale);
          }};
}

void compute_worker(ComputeRequest request) { compute_worker_with(std::move(request), default_compute_steps()); }

void compute_worker_with(ComputeRequest request, const ComputeSteps& steps) {
  Computed message;
  message.generation = request.generation;
  message.dark = request.dark;
  message.key = request.form.key;
  // While the job runs, raising the request's flag ends its solves at the
  // next poll of the work budget, as a work limit.
  const qv::CancelScope cancel_scope(request.cancel.get());
  // One guard around both steps: a program fault, any other exception or
  // anything else thrown discards everything computed so far.
  try {
    if (request.model_entry == nullptr || !steps.compute) {
      message = failed_message(request);
    } else {
      message.result = steps.compute(*request.model_entry, request.form);
      // A superseded computation draws nothing: its message is stale.
      if (message.result.solved && steps.figures && !cancelled(request))
        message.figure_images = steps.figures(request.model_entry->model, message.result.figures_request,
                                              request.dark, kWindowFigureScale);
    }
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind through
  } catch (...) {
    message = failed_message(request);
  }
  send(request.sender, std::move(message));
  request_repaint(request.context);
}

void figure_worker(FigureRedrawRequest request) {
  figure_worker_with(std::move(request), [](std::string_view svg, bool dark, float scale) {
    return rasterize_figure(svg, dark, scale);
  });
}

void figure_worker_with(FigureRedrawRequest request, const FigureRasterizer& rasterize) {
  try {
    for (FigureImage& figure : request.figure_images) {
      std::optional<FigurePixels> pixels;
      if (rasterize) pixels = rasterize(figure.svg, request.dark, kWindowFigureScale);
      figure.image = pixels ? std::make_shared<const FigurePixels>(std::move(*pixels)) : nullptr;
    }
    FiguresRedrawn message;
    message.figure_images = std::move(request.figure_images);
    message.generation = request.generation;
    message.dark = request.dark;
    message.key = std::move(request.key);
    send(request.sender, std::move(message));
    request_repaint(request.context);
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    // A failed redraw ends quietly: no message, the page keeps its figures.
  }
}

void warm_up_worker() {
  try {
    const qv::Model& model = sp::registered_model();
    (void)qv::ask::search_capability_index(model, "energy", 1);
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    // The first real use initialises the model and the index instead.
  }
}

void start_compute_worker(ComputeRequest request, size_t stack_bytes) {
  auto shared = std::make_shared<ComputeRequest>(std::move(request));
  if (spawn_thread(stack_bytes, [shared] { compute_worker(std::move(*shared)); })) return;
  // No thread: answer here, so the page does not stay busy for ever.
  send(shared->sender, failed_message(*shared));
  request_repaint(shared->context);
}

bool start_figure_worker(FigureRedrawRequest request) {
  auto shared = std::make_shared<FigureRedrawRequest>(std::move(request));
  return spawn_thread(kWorkerStackBytes, [shared] { figure_worker(std::move(*shared)); });
}

bool start_warm_up_worker() { return spawn_thread(kWorkerStackBytes, [] { warm_up_worker(); }); }

}  // namespace desktop
