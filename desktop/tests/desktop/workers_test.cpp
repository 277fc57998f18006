// The workers: one Computed message per computation with its figures, the
// INTERNAL_ERROR result for any failure inside it, a computation whose
// thread cannot start, racing workers, the figure worker's redraw and its
// quiet failure, and the warm-up thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app/workers.h"
#include "desktop/compute/figures.h"
#include "desktop/data/model_entry.h"
#include "qv_engine/fault.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/registration/registered_model.h"
#include "worker_support.h"

namespace desktop {
namespace workers_test {
namespace {

using namespace worker_test;

// One channel and one repaint counter serve every request made from a rig, so several workers can
// be started and their messages and repaints read in one place. It is an aggregate: a test can
// also hand it a channel and a counter of its own, and a copied CountedRepaints still adds to the
// same count.
struct WorkerRig {
  std::shared_ptr<ResultChannel> channel = std::make_shared<ResultChannel>();
  CountedRepaints repaints;

  // Fills in a request without starting anything. Each request gets its own lowered cancel flag,
  // so raising one touches no other computation; a test that wants to raise it must copy the
  // pointer before it moves the request away.
  ComputeRequest request(CapabilityForm form, uint64_t generation, bool dark) const {
    ComputeRequest r;
    r.sender = channel;
    r.form = std::move(form);
    r.model_entry = &signal_processing_entry();
    r.context = repaints.handle();
    r.generation = generation;
    r.dark = dark;
    r.cancel = std::make_shared<std::atomic<bool>>(false);
    return r;
  }
};

// The result of a computation that stopped unexpectedly, field by field.
void expect_internal_error(const ComputeResult& r) {
  // The texts are compared word for word, and every other field must be empty or zero, so nothing
  // of a half-finished computation can show through. EXPECT rather than ASSERT lets one run report
  // all the fields that differ.
  EXPECT_EQ(r.outcome, "INTERNAL_ERROR");
  EXPECT_EQ(r.message, "This computation stopped unexpectedly. Try other inputs.");
  EXPECT_TRUE(r.rows.empty());
  EXPECT_EQ(r.heading, "");
  EXPECT_TRUE(r.assumptions.empty());
  EXPECT_EQ(r.explanation, std::nullopt);
  EXPECT_EQ(r.elapsed_ms, 0.0);
  EXPECT_FALSE(r.solved);
  EXPECT_EQ(r.figures_request, "");
}

TEST(WorkersCompute, SolvedFormSendsOneComputedWithFiguresAtScaleTwo) {
  WorkerRig s;
  // Both rounds use the same rig, so the first must leave the channel empty for the second. The
  // dark round goes out as generation 7 and the light one as 8, and each message must bring back
  // its own pair.
  for (const bool dark : {true, false}) {
    // The counter runs on over both rounds, so each round waits for one more than it found: 0 to
    // 1, then 1 to 2.
    const int repaints_before = s.repaints.value();
    start_compute_worker(s.request(alias_form(), dark ? 7 : 8, dark));
    std::vector<WorkerMessage> got = wait_for_messages(*s.channel, 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Computed>(got[0]));
    const Computed& m = std::get<Computed>(got[0]);
    EXPECT_EQ(m.generation, dark ? 7u : 8u);
    EXPECT_EQ(m.dark, dark);
    EXPECT_EQ(m.key, "alias_frequency");
    EXPECT_TRUE(m.result.solved) << m.result.outcome << " " << m.result.message;
    EXPECT_EQ(m.result.outcome, "SOLVED");
    EXPECT_FALSE(m.result.rows.empty());
    EXPECT_NE(m.result.figures_request, "");
    ASSERT_GE(m.figure_images.size(), 1u);
    ASSERT_LE(m.figure_images.size(), 4u);
    for (const FigureImage& f : m.figure_images) {
      ASSERT_TRUE(f.image) << f.slug;
      // Scale two gives 1040 pixels of width where scale 1.0 gives 520 (see the redraw test). At
      // four elements a pixel the buffer holds 1040 * 680 * 4 = 2,828,800; size_t{1040} makes the
      // whole product a size_t.
      EXPECT_EQ(f.image->width, 1040u);
      EXPECT_EQ(f.image->height, 680u);
      EXPECT_EQ(f.image->pixels.size(), size_t{1040} * 680 * 4);
    }
    // The repaint is asked for after the send; then the worker is done and
    // sends nothing more.
    ASSERT_TRUE(wait_until([&] { return s.repaints.value() == repaints_before + 1; }));
    EXPECT_FALSE(s.channel->try_receive());
  }
}

TEST(WorkersCompute, FailureInEitherStepGivesTheInternalErrorResultWithoutFigures) {
  // Every case starts from a copy of the real steps and replaces just one, so the other step stays
  // the application's own.
  const ComputeSteps real = default_compute_steps();
  // The auto parameter keeps the static type of what is thrown, so each handler in the worker
  // meets the real type. The int matters because it does not derive from std::exception and a
  // handler for that class would let it pass.
  auto throws_in_compute = [&](auto thrown) {
    ComputeSteps steps = real;
    steps.compute = [thrown](const ModelEntry&, const CapabilityForm&) -> ComputeResult { throw thrown; };
    return steps;
  };
  // Here the real compute step runs first and has to solve the form, or the figures step would not
  // be called at all. The result it solved must then be replaced as a whole by the failure result.
  auto throws_in_figures = [&](auto thrown) {
    ComputeSteps steps = real;
    steps.figures = [thrown](const qv::Model& (*)(), std::string_view, bool, float) -> std::vector<FigureImage> {
      throw thrown;
    };
    return steps;
  };
  const struct {
    const char* name;
    ComputeSteps steps;
  } cases[] = {
      {"program fault in compute", throws_in_compute(qv::ProgramFault("index out of range"))},
      {"exception in compute", throws_in_compute(std::runtime_error("broken"))},
      {"bad_alloc in compute", throws_in_compute(std::bad_alloc())},
      {"int in compute", throws_in_compute(42)},
      {"program fault in figures", throws_in_figures(qv::ProgramFault("borrow conflict"))},
      {"int in figures", throws_in_figures(7)},
  };
  for (const auto& c : cases) {
    WorkerRig s;
    ComputeRequest request = s.request(alias_form(), 5, true);
    // on_worker_thread joins before it returns, so the message and the repaint request are already
    // there and one try_receive is enough, without waiting.
    on_worker_thread([&] { compute_worker_with(std::move(request), c.steps); });
    std::optional<WorkerMessage> m = s.channel->try_receive();
    ASSERT_TRUE(m) << c.name;
    EXPECT_FALSE(s.channel->try_receive()) << c.name << ": exactly one message";
    ASSERT_TRUE(std::holds_alternative<Computed>(*m));
    const Computed& computed = std::get<Computed>(*m);
    SCOPED_TRACE(c.name);
    expect_internal_error(computed.result);
    EXPECT_TRUE(computed.figure_images.empty());
    EXPECT_EQ(computed.generation, 5u);
    EXPECT_TRUE(computed.dark);
    EXPECT_EQ(computed.key, "alias_frequency");
    // A failed computation asks for its repaint just as a solved one does; without it a waiting
    // window would not be woken to show the failure.
    EXPECT_EQ(s.repaints.value(), 1);
  }
  expect_internal_error(failed_compute_result());
}

TEST(WorkersCompute, UnsolvedComputationDrawsNoFigures) {
  WorkerRig s;
  ComputeSteps steps = default_compute_steps();
  // A plain int is enough: the worker thread that would raise it is joined before the test reads
  // it.
  int figure_calls = 0;
  steps.figures = [&](const qv::Model& (*)(), std::string_view, bool, float) {
    ++figure_calls;
    return std::vector<FigureImage>{};
  };
  ComputeRequest request = s.request(alias_form("not a number"), 3, false);
  on_worker_thread([&] { compute_worker_with(std::move(request), steps); });
  std::optional<WorkerMessage> m = s.channel->try_receive();
  ASSERT_TRUE(m);
  const Computed& computed = std::get<Computed>(*m);
  EXPECT_FALSE(computed.result.solved);
  EXPECT_NE(computed.result.outcome, "SOLVED");
  // Text that is no number is an ordinary refusal of the input. It must not be reported as solved,
  // nor as the unexpected stop that expect_internal_error describes.
  EXPECT_NE(computed.result.outcome, "INTERNAL_ERROR");
  EXPECT_TRUE(computed.figure_images.empty());
  EXPECT_EQ(figure_calls, 0);

  // A request without a model entry is a broken request, not a crash.
  ComputeRequest broken = s.request(alias_form(), 4, false);
  broken.model_entry = nullptr;
  on_worker_thread([&] { compute_worker(std::move(broken)); });
  m = s.channel->try_receive();
  ASSERT_TRUE(m);
  expect_internal_error(std::get<Computed>(*m).result);
}

TEST(WorkersCompute, ThreadThatCannotStartStillDeliversTheInternalErrorResult) {
  WorkerRig s;
  // A stack no system can reserve: the thread is not created.
  start_compute_worker(s.request(alias_form(), 9, true), SIZE_MAX / 2);
  // Delivered at once, on the caller's thread.
  std::optional<WorkerMessage> m = s.channel->try_receive();
  ASSERT_TRUE(m);
  const Computed& computed = std::get<Computed>(*m);
  // The failure carries the generation, theme and key of its request, so the receiver can match it
  // to the page that asked although no worker ran.
  expect_internal_error(computed.result);
  EXPECT_TRUE(computed.figure_images.empty());
  EXPECT_EQ(computed.generation, 9u);
  EXPECT_TRUE(computed.dark);
  EXPECT_EQ(computed.key, "alias_frequency");
  EXPECT_EQ(s.repaints.value(), 1);
  EXPECT_FALSE(s.channel->try_receive());
}

TEST(WorkersCompute, TwoRacingWorkersEachAnswerOnceForTheirGeneration) {
  WorkerRig s;
  start_compute_worker(s.request(alias_form("7000"), 1, false));
  start_compute_worker(s.request(alias_form("7001"), 2, false));
  std::vector<WorkerMessage> got = wait_for_messages(*s.channel, 2);
  ASSERT_EQ(got.size(), 2u);
  // The two messages may come in either order, so they are sorted by generation; three slots let 1
  // and 2 be used as indexes directly, and slot 0 stays null. The pointers lead into got, which
  // must not change from here on.
  std::vector<const Computed*> by_generation(3, nullptr);
  for (const WorkerMessage& m : got) {
    const Computed& c = std::get<Computed>(m);
    ASSERT_TRUE(c.generation == 1 || c.generation == 2);
    EXPECT_EQ(by_generation[c.generation], nullptr) << "one message per generation";
    by_generation[c.generation] = &c;
  }
  ASSERT_TRUE(by_generation[1] && by_generation[2]);
  // Each carries its own computation, not the other's.
  EXPECT_TRUE(by_generation[1]->result.solved);
  EXPECT_TRUE(by_generation[2]->result.solved);
  // The two forms differ only in f, 7000 against 7001, and each figures request must hold the
  // value of its own form. Workers that mixed up their inputs would be caught here.
  EXPECT_NE(by_generation[1]->result.figures_request.find("7000"), std::string::npos);
  EXPECT_NE(by_generation[2]->result.figures_request.find("7001"), std::string::npos);
  EXPECT_NE(by_generation[1]->result.rows, by_generation[2]->result.rows);
  ASSERT_TRUE(wait_until([&] { return s.repaints.value() == 2; }));
}

// The figures of the alias example drawn in the light theme at scale 1.0,
// as a page might hold them before a theme switch.
std::vector<FigureImage> light_figures() {
  std::vector<FigureImage> figures;
  // The solve runs on a thread with the workers' stack and its own thread-local state. If that
  // thread cannot start, the ASSERT inside on_worker_thread returns early and the list stays
  // empty, which is why callers check for an empty list first.
  on_worker_thread([&] {
    const ComputeResult r = run_compute(signal_processing_entry(), alias_form());
    figures = render_figures(&sp::registered_model, r.figures_request, false, 1.0f);
  });
  return figures;
}

TEST(WorkersFigures, RedrawRasterisesEveryFigureForTheNewThemeAtScaleTwo) {
  std::vector<FigureImage> figures = light_figures();
  ASSERT_FALSE(figures.empty());
  const FigureImage first = figures.front();
  // A figure whose text does not draw loses its old image.
  FigureImage broken = figures.front();
  broken.slug = "broken";
  // An unfinished tag cannot be parsed as SVG. The entry stands last, so the loop below stops one
  // short of the end and the last figure is checked by itself.
  broken.svg = "<svg";
  figures.push_back(broken);

  auto channel = std::make_shared<ResultChannel>();
  CountedRepaints repaints;
  // The list is copied into the request, so the local figures remain to compare the answer with.
  FigureRedrawRequest request{channel, figures, repaints.handle(), 12, true, "alias_frequency"};
  ASSERT_TRUE(start_figure_worker(std::move(request)));
  std::vector<WorkerMessage> got = wait_for_messages(*channel, 1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<FiguresRedrawn>(got[0]));
  const FiguresRedrawn& m = std::get<FiguresRedrawn>(got[0]);
  EXPECT_EQ(m.generation, 12u);
  EXPECT_TRUE(m.dark);
  EXPECT_EQ(m.key, "alias_frequency");
  ASSERT_EQ(m.figure_images.size(), figures.size());
  for (size_t i = 0; i + 1 < m.figure_images.size(); ++i) {
    const FigureImage& f = m.figure_images[i];
    EXPECT_EQ(f.slug, figures[i].slug);
    EXPECT_EQ(f.svg, figures[i].svg) << "the text stays as the builder wrote it";
    ASSERT_TRUE(f.image);
    EXPECT_EQ(f.image->width, 1040u);
    EXPECT_EQ(f.image->height, 680u);
  }
  EXPECT_EQ(m.figure_images.back().slug, "broken");
  EXPECT_FALSE(m.figure_images.back().image);
  // The page's own images are untouched by the redraw.
  ASSERT_TRUE(first.image);
  // Still 520 wide, while the redrawn figures are 1040: the redraw made new pixels and did not
  // write into those the page shares.
  EXPECT_EQ(first.image->width, 520u);
  ASSERT_TRUE(wait_until([&] { return repaints.value() == 1; }));
}

TEST(WorkersFigures, FailingRedrawEndsItsThreadQuietly) {
  std::vector<FigureImage> figures = light_figures();
  ASSERT_FALSE(figures.empty());
  // The pointer itself is kept, so the check after the failures compares identity and not merely
  // equal pixels.
  const std::shared_ptr<const FigurePixels> held = figures.front().image;
  const struct {
    const char* name;
    FigureRasterizer rasterize;
  } cases[] = {
      {"program fault", [](std::string_view, bool, float) -> std::optional<FigurePixels> {
         throw qv::ProgramFault("broken");
       }},
      {"bad_alloc", [](std::string_view, bool, float) -> std::optional<FigurePixels> { throw std::bad_alloc(); }},
      {"int", [](std::string_view, bool, float) -> std::optional<FigurePixels> { throw 3; }},
  };
  // A failed redraw is silent, unlike a failed computation: no message and no repaint, since the
  // page still has figures to show. The rasterizers throw on their first call, so the list must
  // hold at least one figure.
  for (const auto& c : cases) {
    auto channel = std::make_shared<ResultChannel>();
    CountedRepaints repaints;
    FigureRedrawRequest request{channel, figures, repaints.handle(), 1, true, "alias_frequency"};
    on_worker_thread([&] { figure_worker_with(std::move(request), c.rasterize); });
    EXPECT_FALSE(channel->try_receive()) << c.name << ": no message";
    EXPECT_EQ(repaints.value(), 0) << c.name;
  }
  // The page keeps the figures it had, and the process goes on.
  EXPECT_EQ(figures.front().image, held);
  auto channel = std::make_shared<ResultChannel>();
  // A real redraw after the failures shows that workers can still be started. It has no GUI
  // handle, and its message must arrive all the same.
  ASSERT_TRUE(start_figure_worker({channel, figures, nullptr, 2, false, "alias_frequency"}));
  EXPECT_EQ(wait_for_messages(*channel, 1).size(), 1u);
}

TEST(WorkersFigures, SendToAClosedChannelIsDropped) {
  auto channel = std::make_shared<ResultChannel>();
  // Closed before either worker runs, so both sends meet a closed channel.
  channel->close();
  CountedRepaints repaints;
  on_worker_thread([&] {
    figure_worker({channel, {}, repaints.handle(), 1, false, "k"});
    // The temporary rig shares this test's channel and counter, so the compute worker's repaint is
    // added to the figure worker's and the count comes to 2.
    compute_worker(WorkerRig{channel, repaints}.request(alias_form(), 1, false));
  });
  EXPECT_FALSE(channel->try_receive());
  EXPECT_EQ(repaints.value(), 2) << "the repaint is still asked for";
}

TEST(WorkersWarmUp, WarmUpRunsToItsEnd) {
  on_worker_thread([] { warm_up_worker(); });
  EXPECT_FALSE(sp::registered_model().procedures.empty());
}

// A list of n samples as a form's value text.
std::string samples(size_t n) {
  std::string text;
  // An entry takes at most four characters, as in "-3, ", so n * 4 is enough and the text does not
  // have to grow while it is built.
  text.reserve(n * 4);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) text += ", ";
    // The values run from -3 to 3 and begin again: i = 0 gives -3, i = 6 gives 3, i = 7 gives -3.
    // The remainder becomes an int before 3 is taken off, because in size_t 0 - 3 would wrap to a
    // huge number.
    text += std::to_string(int(i % 7) - 3);
  }
  return text;
}

// What the compute step of a worker saw: that it began, and whether its
// solve ended at the work limit of the worker thread's budget.
struct Observed {
  // Both flags are atomic because the worker thread writes them while the test thread reads them.
  std::atomic<bool> started{false};
  std::atomic<bool> limit_reached{false};
};

// The closure shares ownership of the flags: a failed ASSERT can end the test while its worker
// still runs, and the worker must not write to flags that are gone.
ComputeSteps observing_steps(std::shared_ptr<Observed> seen) {
  ComputeSteps steps = default_compute_steps();
  steps.compute = [seen](const ModelEntry& entry, const CapabilityForm& form) {
    seen->started.store(true);
    ComputeResult r = run_compute(entry, form);
    // The work budget belongs to the thread, so it has to be read here, on the thread that solved
    // and right after the solve; the test thread would see its own budget.
    seen->limit_reached.store(qv::work_budget().limit_reached);
    return r;
  };
  return steps;
}

TEST(WorkersCancel, RaisedFlagEndsALongComputationAsAWorkLimit) {
  // Each runs for minutes to hours when left alone.
  const struct {
    const char* name;
    CapabilityForm form;
    bool raise_before_start;
  } cases[] = {
      {"direct DFT of 65,521 samples", form_with("dft_spectrum", {{"x", samples(65521)}}), false},
      {"convolution of 20,000 by 20,000", form_with("linear_convolution", {{"x", samples(20000)}, {"h", samples(20000)}}),
       false},
      {"flag raised before the start", form_with("dft_spectrum", {{"x", samples(65521)}}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerRig s;
    ComputeRequest request = s.request(c.form, 21, false);
    // The flag is shared with the request, so this copy still reaches the worker after the request
    // has been moved away.
    const CancelFlag flag = request.cancel;
    if (c.raise_before_start) flag->store(true);
    auto seen = std::make_shared<Observed>();
    // A lambda's captures are const when it is called, so a request captured by value could not be
    // moved out; through the shared pointer it can.
    auto shared = std::make_shared<ComputeRequest>(std::move(request));
    ASSERT_TRUE(spawn_thread(kWorkerStackBytes, [shared, steps = observing_steps(seen)] {
      compute_worker_with(std::move(*shared), steps);
    }));
    // This holds for the flag raised beforehand too: the compute step must still begin, and then
    // end at the limit.
    ASSERT_TRUE(wait_until([&] { return seen->started.load(); }));
    // Let the solve get well into its loops before it is superseded.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // In the third case the flag is up already and this store changes nothing.
    flag->store(true);

    // The thread is not joined, so the message is the sign that the computation ended. A solve
    // that ignored its flag would use up the hang guard and leave the list empty.
    std::vector<WorkerMessage> got = wait_for_messages(*s.channel, 1);
    ASSERT_EQ(got.size(), 1u) << "the computation did not end after its flag was raised";
    const Computed& m = std::get<Computed>(got[0]);
    // The message still comes, for the receiver to drop by its generation.
    EXPECT_EQ(m.generation, 21u);
    EXPECT_EQ(m.key, c.form.key);
    // The solve ended at the work limit, which the engine reports as an
    // outcome other than SOLVED; nothing is drawn.
    EXPECT_TRUE(seen->limit_reached.load());
    EXPECT_FALSE(m.result.solved);
    EXPECT_NE(m.result.outcome, "SOLVED") << m.result.message;
    EXPECT_TRUE(m.figure_images.empty());
  }
}

TEST(WorkersCancel, FlagThatIsNeverRaisedChangesNoResult) {
  WorkerRig s;
  ComputeResult direct;
  // The reference result is computed without a worker, on a thread of its own, so neither run can
  // draw on the other's budget or answer memo.
  on_worker_thread([&] { direct = run_compute(signal_processing_entry(), alias_form()); });
  ComputeRequest request = s.request(alias_form(), 1, false);
  on_worker_thread([&] { compute_worker(std::move(request)); });
  std::optional<WorkerMessage> m = s.channel->try_receive();
  ASSERT_TRUE(m);
  const ComputeResult& through_worker = std::get<Computed>(*m).result;
  // The elapsed time is not compared, since two runs of the same solve take different times.
  EXPECT_EQ(through_worker.outcome, direct.outcome);
  EXPECT_EQ(through_worker.message, direct.message);
  EXPECT_EQ(through_worker.rows, direct.rows);
  EXPECT_EQ(through_worker.heading, direct.heading);
  EXPECT_EQ(through_worker.explanation, direct.explanation);
  EXPECT_EQ(through_worker.figures_request, direct.figures_request);
}

}  // namespace
}  // namespace workers_test
}  // namespace desktop
