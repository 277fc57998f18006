// The application state: start-up options, opening pages, reading questions
// into forms, starting computations and taking in the workers' messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/app/panels.h"
#include "window_support.h"

namespace desktop {
namespace window_nav_test {
namespace {

using window_test::bare_app;
using window_test::FakeGui;
using window_test::intake_until;
using window_test::settle_page;
using window_test::wait_for_repaints;

// A std::string holding kModelId, used below wherever a view, a CapabilityRef or a comparison
// needs the model id.
const std::string kModel(kModelId);

// ------------------------------------------------------------- start-up

TEST(WindowStart, OpenValueSplitsAtTheFirstSlash) {
  // A trailing slash means the same as none. Text after a second slash stays in the key, so
  // "signal_processing/alias_frequency/more" gives the key "alias_frequency/more". That key is
  // kept whole, so it matches no capability instead of silently opening a shorter one.
  const std::pair<std::string_view, OpenTarget> cases[] = {
      {"signal_processing", {"signal_processing", ""}},
      {"signal_processing/", {"signal_processing", ""}},
      {"signal_processing/alias_frequency", {"signal_processing", "alias_frequency"}},
      {"signal_processing/alias_frequency/more", {"signal_processing", "alias_frequency/more"}},
      {"/alias_frequency", {"", "alias_frequency"}},
      {"", {"", ""}},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(parse_open_value(value), expected) << value;
}

// One value of the open option and the view it must lead to. The view decides which group of
// checks runs in the switch below.
struct OpenCase {
  const char* value;
  enum { Home, Overview, Page } view;
};

TEST(WindowStart, OpenOptionChoosesTheFirstView) {
  // Model and capability must match exactly, including case. A known model with an unknown
  // capability goes to the home view and not to that model's overview.
  // "signal_processing//alias_frequency" splits into the key "/alias_frequency", which names
  // nothing and so also ends at home.
  const OpenCase cases[] = {
      {"signal_processing", OpenCase::Overview},
      {"signal_processing/", OpenCase::Overview},
      {"signal_processing/alias_frequency", OpenCase::Page},
      {"Signal_Processing/alias_frequency", OpenCase::Home},
      {"SIGNAL_PROCESSING", OpenCase::Home},
      {"control_systems/alias_frequency", OpenCase::Home},
      {"signal_processing/alias_frequency/more", OpenCase::Home},
      {"signal_processing//alias_frequency", OpenCase::Home},
      {"signal_processing/not_a_capability", OpenCase::Home},
      {"", OpenCase::Home},
  };
  FakeGui fake;
  fake.end_frame();
  for (const OpenCase& c : cases) {
    StartOptions options;
    options.open = c.value;
    auto app = create_app(fake.gui, options);
    switch (c.view) {
      case OpenCase::Home:
        EXPECT_TRUE(std::holds_alternative<HomeView>(app->view)) << c.value;
        // Generation counts the computations started, so 0 shows that a refused value did not
        // start one on the way to the home view.
        EXPECT_EQ(app->generation, 0u) << c.value;
        EXPECT_FALSE(app->reveal.has_value()) << c.value;
        break;
      case OpenCase::Overview: {
        const auto* overview = std::get_if<OverviewView>(&app->view);
        ASSERT_NE(overview, nullptr) << c.value;
        EXPECT_EQ(overview->model_id, kModel);
        EXPECT_FALSE(app->reveal.has_value());
        EXPECT_FALSE(app->scroll_to_top);
        break;
      }
      case OpenCase::Page:
        ASSERT_NE(app->page(), nullptr) << c.value;
        EXPECT_EQ(app->page()->key, "alias_frequency");
        // The worked example is computed at once.
        EXPECT_EQ(app->generation, 1u);
        // This holds however fast the worker is: its answer waits in the channel until this thread
        // takes it in, so busy cannot be cleared between create_app and this line.
        EXPECT_TRUE(app->page()->busy);
        EXPECT_EQ(app->reveal, (CapabilityRef{kModel, "alias_frequency"}));
        EXPECT_TRUE(settle_page(*app, fake.gui));
        ASSERT_TRUE(app->page()->result.has_value());
        EXPECT_EQ(app->page()->result->outcome, "SOLVED");
        break;
    }
  }
  fake.next_frame();
}

TEST(WindowStart, AskGoesBeforeOpenAndBlankAsksReadNothing) {
  FakeGui fake;
  fake.end_frame();
  StartOptions blank;
  // The option is set but blank. It still takes precedence: the home view is shown although the
  // open value below names a page that exists.
  blank.ask = "  \t ";
  blank.open = "signal_processing/alias_frequency";
  auto app = create_app(fake.gui, blank);
  EXPECT_EQ(app->question_text, "  \t ");
  EXPECT_TRUE(std::holds_alternative<HomeView>(app->view));
  EXPECT_FALSE(app->reading.has_value());
  // A blank question counts as nothing asked, so no "not read" message is recorded either.
  EXPECT_FALSE(app->not_read.has_value());
  EXPECT_EQ(app->generation, 0u);

  StartOptions ask;
  ask.ask = "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?";
  // On its own this value would open the model's overview. Landing on the capability page below
  // therefore shows that the question decided.
  ask.open = "signal_processing";
  app = create_app(fake.gui, ask);
  ASSERT_NE(app->page(), nullptr);
  EXPECT_EQ(app->page()->key, "alias_frequency");
  ASSERT_TRUE(app->reading.has_value());
  EXPECT_EQ(app->reading_target, (CapabilityRef{kModel, "alias_frequency"}));
  std::vector<std::tuple<std::string, std::string, std::string>> values;
  for (const FormInput& in : app->page()->form.inputs) values.emplace_back(in.symbol, in.value_text, in.unit_text);
  // The whole list is compared, so an extra input or another order fails too. Value and unit stay
  // as the question wrote them: "7" with "kHz", not 7000 with "Hz".
  EXPECT_EQ(values, (std::vector<std::tuple<std::string, std::string, std::string>>{{"f", "7", "kHz"},
                                                                                     {"fs", "10", "kHz"}}));
  EXPECT_TRUE(settle_page(*app, fake.gui));
  ASSERT_TRUE(app->page()->result.has_value());
  EXPECT_EQ(app->page()->result->outcome, "SOLVED");
  fake.next_frame();
}

TEST(WindowStart, ThemeOptionIsExactElseTheCurrentStyle) {
  // Only the exact words "dark" and "light" set a theme. Anything else, including an empty value,
  // keeps the style found at start-up: "LIGHT" over a dark style stays dark. The two accepted
  // words each start from the opposite style, so a theme that was merely kept would fail.
  const std::tuple<std::optional<std::string>, bool, bool> cases[] = {
      // value, style dark before, dark after
      {"dark", false, true},   {"light", true, false}, {"Dark", false, false}, {"LIGHT", true, true},
      {std::nullopt, true, true}, {std::nullopt, false, false}, {"", true, true},
  };
  for (const auto& [value, style_dark, expected] : cases) {
    // Each row needs its own GUI, because create_app changes the style in the ImGui context and
    // the next row would otherwise start from the result of this one.
    FakeGui fake(style_dark);
    fake.end_frame();
    EXPECT_EQ(current_style_is_dark(fake.gui.imgui), style_dark);
    StartOptions options;
    options.theme = value;
    auto app = create_app(fake.gui, options);
    EXPECT_EQ(app->dark, expected) << value.value_or("(none)");
    EXPECT_EQ(theme_is_dark(fake.gui.imgui), expected);
    fake.next_frame();
  }
}

// ------------------------------------------------------------ navigation

TEST(WindowNav, OpenCapabilityThatCannotOpenChangesNothing) {
  FakeGui fake;
  auto app = bare_app();
  app->view = OverviewView{kModel};
  // The fields are given values that a successful open or a fresh app would not have, so that any
  // write by a refused open shows up. A reading_target left empty, for instance, could not reveal
  // that it had been cleared.
  app->generation = 4;
  app->reading_target = CapabilityRef{kModel, "period_from_frequency"};
  app->pending_focus = "f";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"signal_processing", "not_a_capability"},
      {"signal_processing", ""},
      {"signal_processing", "alias_frequency/x"},
      {"Signal_Processing", "alias_frequency"},
      {"control_systems", "alias_frequency"},
  };
  for (const auto& [model, key] : cases) {
    // The last argument asks for a computation as well. Generation must still be 4 afterwards, so
    // the check for the capability has to come before anything is started or reset.
    open_capability(*app, fake.gui, model, key, true);
    EXPECT_TRUE(std::holds_alternative<OverviewView>(app->view)) << model << "/" << key;
    EXPECT_EQ(app->generation, 4u);
    EXPECT_FALSE(app->reveal.has_value());
    EXPECT_FALSE(app->scroll_to_top);
    EXPECT_EQ(app->reading_target, (CapabilityRef{kModel, "period_from_frequency"}));
    EXPECT_EQ(app->pending_focus, "f");
  }
}

TEST(WindowNav, OpenCapabilityBuildsThePageAndRevealsIt) {
  FakeGui fake;
  auto app = bare_app();
  app->dark = true;
  // The target names the very capability being opened and is still cleared below: a page opened
  // directly is not tied to a question's reading. open_reading is what ties the two together.
  app->reading_target = CapabilityRef{kModel, "alias_frequency"};
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  const CapabilityPage* page = app->page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title, "Alias (apparent) frequency after sampling");
  EXPECT_FALSE(page->topic.empty());
  EXPECT_NE(page->cap_data, nullptr);
  // The addresses are compared, not the contents: the page refers to the shared model entry and
  // holds no copy of it.
  EXPECT_EQ(page->model_entry, &signal_processing_entry());
  // Before any figure exists the flag follows app->dark, which was set by hand above.
  EXPECT_TRUE(page->figures_dark);
  EXPECT_FALSE(page->busy);
  EXPECT_EQ(app->generation, 0u);
  EXPECT_EQ(app->reveal, (CapabilityRef{kModel, "alias_frequency"}));
  EXPECT_FALSE(app->reading_target.has_value());
  EXPECT_TRUE(app->scroll_to_top);
}

TEST(WindowNav, StartComputeOnlyOnAPageAndSupersedesTheRunningOne) {
  FakeGui fake;
  auto app = bare_app();
  // Without a page there is nothing to compute. The call must return before it raises the
  // generation or makes a cancel flag, first from the home view and then from the overview.
  start_compute(*app, fake.gui);
  EXPECT_EQ(app->generation, 0u);
  EXPECT_EQ(app->running_cancel, nullptr);
  app->view = OverviewView{kModel};
  start_compute(*app, fake.gui);
  EXPECT_EQ(app->generation, 0u);

  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  start_compute(*app, fake.gui);
  EXPECT_EQ(app->generation, 1u);
  EXPECT_TRUE(app->page()->busy);
  // This copy keeps hold of the first run's flag, because the next start_compute puts another one
  // into running_cancel.
  const CancelFlag first = app->running_cancel;
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->load());

  // A second start while the first runs: the first is told to stop and its
  // result will not be shown.
  start_compute(*app, fake.gui);
  EXPECT_EQ(app->generation, 2u);
  EXPECT_TRUE(first->load());
  ASSERT_NE(app->running_cancel, nullptr);
  // Each run needs a flag of its own. With a shared one, telling the first run to stop would stop
  // the second as well, and resetting it for the second would let the first go on.
  EXPECT_NE(app->running_cancel, first);
  EXPECT_FALSE(app->running_cancel->load());
  EXPECT_TRUE(settle_page(*app, fake.gui));
  EXPECT_TRUE(app->page()->result.has_value());
  // The request comes from the worker's side, so it is waited for instead of being read once.
  EXPECT_TRUE(wait_for_repaints(*fake.recorded, 1)) << "the worker asked for a repaint";

  shut_down_app(*app);
  // Shutting down sets the flag even though this run has already delivered its result.
  EXPECT_TRUE(app->running_cancel->load());
}

// ------------------------------------------------------------ open_reading

QuestionReading::Read reading_of(std::string key, std::vector<ReadInput> inputs, bool answered,
                                 std::vector<std::string> needs = {}, std::string question = "") {
  // Builds a reading by hand, without running the question reader, so that a test can pair inputs,
  // needs and outcome freely. The alternatives are left unset, and with the default empty question
  // there is no text to read again.
  QuestionReading::Read r;
  r.question = std::move(question);
  r.hit = make_search_hit(kModelId, key, "", "", 1.0f);
  r.inputs = std::move(inputs);
  r.answered = answered;
  r.needs = std::move(needs);
  r.outcome = answered ? "SOLVED" : "NEEDS_INPUT";
  return r;
}

// One reading, the capability opened from it, and the state expected afterwards.
struct ReadingCase {
  const char* name;
  QuestionReading::Read reading;
  std::string open_key;  // the page opened from the reading
  bool computes;
  // The input that should receive the focus, or nothing when no input is left to ask for. Rows
  // that compute do not use it, since they expect the old request to remain.
  std::optional<std::string> focus;
  std::vector<std::pair<std::string, std::string>> values;  // symbol, value text after opening
};

// Another reading than the question's own is read again from the question
// against its own capability: the form shows what that reading finds, and
// never computes the worked example under the question.
TEST(WindowNav, OpenReadingDecidesWhetherToCompute) {
  // Complete for alias_frequency, which needs f and fs. The shorter list below leaves fs empty.
  const std::vector<ReadInput> both = {{"f", "7", "kHz"}, {"fs", "10", "kHz"}};
  const std::vector<ReadInput> only_f = {{"f", "7", "kHz"}};
  // The 9 here differs from the 7 in the readings it is paired with, so a form filled from the
  // reading and not from the question is caught.
  const std::string period = "A tone has a frequency of 9 kHz. What is its period?";
  const std::string resolution = "A sampling rate of 10 kHz. What is the frequency resolution?";
  const std::string voltage = "Convert a voltage ratio of 0.05 to decibels.";
  // For the question's own capability, "answered" alone decides: it computes even with fs empty.
  // If not answered, the focus goes to the first need, even one that has a value, and otherwise to
  // the first empty input. For another capability the question is read again, and it computes only
  // if the form is complete and every stated value found a place. With 7 kHz and 3 V,
  // period_from_frequency takes f = 7 but has no input for 3 V, so it fills the form and waits.
  const std::vector<ReadingCase> cases = {
      {"own, answered, complete", reading_of("alias_frequency", both, true), "alias_frequency", true, std::nullopt,
       {{"f", "7"}, {"fs", "10"}}},
      {"own, answered, incomplete", reading_of("alias_frequency", only_f, true), "alias_frequency", true, std::nullopt,
       {{"f", "7"}, {"fs", ""}}},
      {"own, not answered, needs", reading_of("alias_frequency", both, false, {"fs"}), "alias_frequency", false,
       "fs", {{"f", "7"}, {"fs", "10"}}},
      {"own, not answered, missing", reading_of("alias_frequency", only_f, false), "alias_frequency", false, "fs",
       {{"f", "7"}, {"fs", ""}}},
      {"own, not answered, complete", reading_of("alias_frequency", both, false), "alias_frequency", false,
       std::nullopt, {{"f", "7"}, {"fs", "10"}}},
      {"alternative, complete: the question's value, not the reading's", reading_of("alias_frequency", only_f, true,
       {}, period), "period_from_frequency", true, std::nullopt, {{"f", "9"}}},
      {"alternative sharing no input with the reading", reading_of("db_to_amplitude_ratio", {{"dB", "0.05", ""}},
       false, {"dB"}, voltage), "amplitude_ratio_to_db", true, std::nullopt, {{"ratio", "0.05"}}},
      {"alternative, incomplete", reading_of("alias_frequency", both, true, {}, resolution), "frequency_resolution",
       false, "N", {{"fs", "10"}, {"N", ""}}},
      {"alternative leaving a stated value unplaced",
       reading_of("alias_frequency", only_f, true, {},
                  "A tone has a frequency of 7 kHz and an amplitude of 3 V. What is its period?"),
       "period_from_frequency", false, std::nullopt, {{"f", "7"}}},
      {"alternative, nothing read", reading_of("alias_frequency", both, true, {}, "zzqx wobble"),
       "frequency_resolution", false, "fs", {{"fs", ""}, {"N", ""}}},
      {"alternative of a reading without its question", reading_of("alias_frequency", only_f, true),
       "period_from_frequency", false, "f", {{"f", ""}}},
  };
  FakeGui fake;
  for (const ReadingCase& c : cases) {
    auto app = bare_app();
    // A leftover request tells "left alone" apart from "cleared". Computing rows must keep
    // "stale", while a row that neither computes nor lacks an input must replace it with nothing.
    app->pending_focus = "stale";
    app->reading = c.reading;
    open_reading(*app, fake.gui, kModel, c.open_key);
    const CapabilityPage* page = app->page();
    ASSERT_NE(page, nullptr) << c.name;
    EXPECT_EQ(page->key, c.open_key) << c.name;
    EXPECT_EQ(app->reading_target, (CapabilityRef{kModel, c.open_key})) << c.name;
    EXPECT_EQ(app->generation, c.computes ? 1u : 0u) << c.name;
    EXPECT_EQ(page->busy, c.computes) << c.name;
    // A computation leaves the focus request as it was.
    EXPECT_EQ(app->pending_focus, c.computes ? std::optional<std::string>("stale") : c.focus) << c.name;
    for (const auto& [symbol, value] : c.values) {
      // Inputs are looked up by symbol, so a row does not depend on the order of the form.
      const auto it = std::find_if(page->form.inputs.begin(), page->form.inputs.end(),
                                   [&](const FormInput& in) { return in.symbol == symbol; });
      ASSERT_NE(it, page->form.inputs.end()) << c.name << " " << symbol;
      EXPECT_EQ(it->value_text, value) << c.name << " " << symbol;
    }
    // Lets a started computation finish before the app goes away. The return value is not checked,
    // because some rows start nothing.
    settle_page(*app, fake.gui);
  }
}

// Questions that name no direction, each first read by one capability of a
// conversion pair and taken to the other through "Or read as:": the answer
// computed is the answer to the question's value.
TEST(WindowNav, AnotherReadingAnswersTheQuestionsOwnValue) {
  struct Case {
    const char* question;
    const char* other;  // the reading taken
    double value;       // its first answer value
  };
  // The expected values follow from the definitions. -3 dBm is 10^(-3/10) mW = 0.50119 mW, or
  // 5.0119e-4 W. A voltage ratio of 0.05 is 20 * log10(0.05) = 20 * -1.30103 = -26.0206 dB.
  const Case cases[] = {
      {"What is -3 dBm?", "dbm_to_watts", 5.011872336272722e-4},
      {"What is a voltage ratio of 0.05?", "amplitude_ratio_to_db", -26.020599913279625},
  };
  FakeGui fake;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    auto app = bare_app();
    app->question_text = c.question;
    submit_question(*app, fake.gui);
    ASSERT_TRUE(app->reading.has_value());
    // Guards the premise of the test: if the question were read as this capability in the first
    // place, nothing would be read again and the checks below would prove little.
    ASSERT_NE(app->reading->hit.key, c.other);
    ASSERT_TRUE(std::any_of(app->reading->alternatives.begin(), app->reading->alternatives.end(),
                            [&](const SearchHit& h) { return h.key == c.other; }));
    // The first reading's computation is finished here, so that the busy flag checked further down
    // can only belong to the second one.
    settle_page(*app, fake.gui);
    open_reading(*app, fake.gui, kModel, c.other);
    ASSERT_NE(app->page(), nullptr);
    EXPECT_EQ(app->page()->key, c.other);
    ASSERT_TRUE(app->page()->busy) << "computed at once";
    ASSERT_TRUE(settle_page(*app, fake.gui));
    const CapabilityPage& page = *app->page();
    ASSERT_TRUE(page.result.has_value());
    ASSERT_TRUE(page.result->solved) << page.result->message;
    ASSERT_FALSE(page.result->rows.empty());
    // The tolerance is relative because the two answers differ by about five orders of magnitude:
    // it is about 2.6e-11 for -26.02 and 5e-16 for 5.01e-4.
    EXPECT_NEAR(std::stod(page.result->rows[0].exact_text), c.value, std::abs(c.value) * 1e-12);
  }
}

TEST(WindowNav, OpenReadingTakesTheReadUnitOnlyForInputsWithAUnit) {
  FakeGui fake;
  auto app = bare_app();
  // "samples" is given as the read unit of N on purpose: N is a plain number, so the form must
  // ignore that text, while fs must change to "kHz".
  app->reading = reading_of("bin_frequency", {{"k", "5", ""}, {"fs", "8", "kHz"}, {"N", "64", "samples"}}, true);
  open_reading(*app, fake.gui, kModel, "bin_frequency");
  ASSERT_NE(app->page(), nullptr);
  for (const FormInput& in : app->page()->form.inputs) {
    if (in.symbol == "fs") {
      EXPECT_EQ(in.unit_text, "kHz");
    } else {
      // A plain number keeps its own (empty or unchanged) unit text.
      EXPECT_EQ(in.unit_text, in.example_unit) << in.symbol;
    }
  }
  settle_page(*app, fake.gui);
}

TEST(WindowNav, OpenReadingOfAnUnknownCapabilityLeavesTheOpenPageAlone) {
  FakeGui fake;
  auto app = bare_app();
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  const CapabilityPage* before = app->page();
  // A copy of the form goes with the pointer: the pointer shows that the page was not rebuilt, the
  // copy that it was not filled in place with the reading's f = 1 Hz.
  const CapabilityForm form = before->form;
  app->reading = reading_of("alias_frequency", {{"f", "1", "Hz"}}, true);
  open_reading(*app, fake.gui, kModel, "no_such_capability");
  EXPECT_EQ(app->page(), before);
  EXPECT_EQ(app->page()->form, form);
  EXPECT_EQ(app->generation, 0u);
  // The target is recorded even though no page could be opened, so reading_target does not always
  // name the page on screen.
  EXPECT_EQ(app->reading_target, (CapabilityRef{kModel, "no_such_capability"}));
}

TEST(WindowNav, OpenReadingWithoutAReadingComputesThePage) {
  FakeGui fake;
  auto app = bare_app();
  // With no reading there are no values to place, so this acts like opening the page with a
  // computation, and no target is recorded.
  open_reading(*app, fake.gui, kModel, "period_from_frequency");
  ASSERT_NE(app->page(), nullptr);
  EXPECT_EQ(app->generation, 1u);
  EXPECT_FALSE(app->reading_target.has_value());
  settle_page(*app, fake.gui);
}

TEST(WindowNav, SubmitQuestionKeepsTheQuestionAndRecordsWhatWasNotRead) {
  FakeGui fake;
  auto app = bare_app();
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  // An earlier successful reading is in place, so that the failed question has something to clear.
  // Otherwise the old reading would stay beside a question it does not belong to.
  app->reading = reading_of("alias_frequency", {}, true);
  app->question_text = "zzqx wobble";
  submit_question(*app, fake.gui);
  EXPECT_EQ(app->question_text, "zzqx wobble");
  EXPECT_FALSE(app->reading.has_value());
  ASSERT_TRUE(app->not_read.has_value());
  EXPECT_FALSE(app->not_read->message.empty());
  // The open page stays.
  ASSERT_NE(app->page(), nullptr);
  EXPECT_EQ(app->page()->key, "alias_frequency");
  EXPECT_EQ(app->generation, 0u);

  app->question_text = "\u00A0 \u2003";  // Unicode white space only
  submit_question(*app, fake.gui);
  // The message from the question before was set when this blank one was submitted, and there must
  // still be one afterwards.
  EXPECT_TRUE(app->not_read.has_value());
}

// ----------------------------------------------------------------- intake

std::shared_ptr<const FigurePixels> pixels(uint32_t w, uint32_t h, size_t bytes) {
  // The byte count is separate from width and height so that tests can build images whose data
  // does not fit their size.
  auto p = std::make_shared<FigurePixels>();
  p->width = w;
  p->height = h;
  p->pixels.assign(bytes, 128);
  return p;
}

std::vector<FigureImage> figures(std::initializer_list<std::string> slugs) {
  std::vector<FigureImage> out;
  // A 2 by 2 image at 4 bytes per pixel needs 16 bytes, so each of these figures is usable and
  // gets a texture that the tests can count.
  for (const std::string& s : slugs) out.push_back(FigureImage{s, "title " + s, "caption", "<svg/>", pixels(2, 2, 16)});
  return out;
}

Computed computed(uint64_t generation, std::string key, std::vector<FigureImage> images, std::string outcome) {
  Computed m;
  m.generation = generation;
  m.key = std::move(key);
  m.figure_images = std::move(images);
  // Tests pass made-up outcomes such as "OLD" to see which message reached the page.
  m.result.outcome = std::move(outcome);
  // Marked as drawn for the dark theme, whatever the app's own setting is.
  m.dark = true;
  return m;
}

// A page that has started `n` computations whose messages the test sends.
std::unique_ptr<DesktopApp> app_on_page(FakeGui& fake, const char* key) {
  // No worker runs, so the channel holds only what the test sends and the order of messages is
  // fixed. The generation is 1 on return, which is the number a message must carry to be accepted.
  auto app = bare_app();
  open_capability(*app, fake.gui, kModel, key, false);
  // As start_compute would, without a worker.
  ++app->generation;
  app->page()->busy = true;
  return app;
}

TEST(WindowIntake, AppliesOnlyTheNewestComputationOfTheOpenPage) {
  FakeGui fake;
  auto app = app_on_page(fake, "alias_frequency");
  // Each message fails in one way: an older generation, a newer one, and the right generation with
  // another page's key. The number must be equal, not merely high enough, and the key must match
  // too.
  app->channel->send(computed(0, "alias_frequency", figures({"a"}), "OLD"));
  app->channel->send(computed(2, "alias_frequency", figures({"a"}), "NEWER"));
  app->channel->send(computed(1, "period_from_frequency", figures({"a"}), "OTHER PAGE"));
  EXPECT_EQ(intake_results(*app, fake.gui), 0u);
  EXPECT_TRUE(app->page()->busy);
  EXPECT_FALSE(app->page()->result.has_value());
  // Dropped messages must not upload their figures either.
  EXPECT_TRUE(fake.recorded->texture_names.empty());

  app->channel->send(computed(1, "alias_frequency", figures({"sweep", "bars"}), "SOLVED"));
  EXPECT_EQ(intake_results(*app, fake.gui), 1u);
  const CapabilityPage& page = *app->page();
  EXPECT_FALSE(page.busy);
  ASSERT_TRUE(page.result.has_value());
  EXPECT_EQ(page.result->outcome, "SOLVED");
  ASSERT_EQ(page.figures.size(), 2u);
  EXPECT_EQ(page.figures[0].slug, "sweep");
  EXPECT_EQ(page.figures[1].title, "title bars");
  // Taken from the message and not from app->dark, which is still false here.
  EXPECT_TRUE(page.figures_dark);
  // Textures are named "fig-" plus the slug and uploaded in the order of the message.
  EXPECT_EQ(fake.recorded->texture_names, (std::vector<std::string>{"fig-sweep", "fig-bars"}));
  EXPECT_EQ(fake.recorded->live_textures, 2);
}

TEST(WindowIntake, DropsMessagesWithNoPageOpen) {
  FakeGui fake;
  auto app = app_on_page(fake, "alias_frequency");
  // Replacing the view destroys the page but leaves the generation at 1, so the message below is
  // refused only because there is no page to take it.
  app->view = HomeView{};
  app->channel->send(computed(1, "alias_frequency", figures({"a"}), "SOLVED"));
  EXPECT_EQ(intake_results(*app, fake.gui), 0u);
  // Gone for good: a page opened later does not get it.
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  EXPECT_EQ(intake_results(*app, fake.gui), 0u);
  EXPECT_FALSE(app->page()->result.has_value());
  EXPECT_EQ(fake.recorded->live_textures, 0);
}

TEST(WindowIntake, APageOpenedAgainDoesNotTakeTheEarlierPagesAnswer) {
  FakeGui fake;
  auto app = app_on_page(fake, "alias_frequency");
  // The same capability opened again without computing, while the first
  // page's computation (generation 1) still runs.
  open_capability(*app, fake.gui, kModel, "alias_frequency", false);
  // The key matches, and the number is the one the first page was waiting for. The page now open
  // has started nothing, so it must not show this answer.
  app->channel->send(computed(1, "alias_frequency", {}, "SOLVED"));
  EXPECT_EQ(intake_results(*app, fake.gui), 0u);
  EXPECT_FALSE(app->page()->result.has_value());
}

TEST(WindowIntake, RedrawnFiguresReplaceOnlyTheFigures) {
  FakeGui fake;
  auto app = app_on_page(fake, "alias_frequency");
  app->channel->send(computed(1, "alias_frequency", figures({"a", "b"}), "SOLVED"));
  intake_results(*app, fake.gui);
  // A redraw must leave this flag alone, since only the result of a computation ends the wait.
  app->page()->busy = true;  // as if a computation were running again

  FiguresRedrawn stale;
  stale.generation = 0;
  stale.key = "alias_frequency";
  stale.figure_images = figures({"x"});
  app->channel->send(std::move(stale));
  FiguresRedrawn current;
  current.generation = 1;
  current.key = "alias_frequency";
  // The first message was dark, so this value shows that the flag is updated together with the
  // figures.
  current.dark = false;
  current.figure_images = figures({"c"});
  app->channel->send(std::move(current));
  // One call empties the channel of both messages but counts only the one it applied.
  EXPECT_EQ(intake_results(*app, fake.gui), 1u);

  const CapabilityPage& page = *app->page();
  EXPECT_TRUE(page.busy);
  ASSERT_TRUE(page.result.has_value());
  EXPECT_EQ(page.result->outcome, "SOLVED");
  ASSERT_EQ(page.figures.size(), 1u);
  EXPECT_EQ(page.figures[0].slug, "c");
  EXPECT_FALSE(page.figures_dark);
  // The two replaced textures were released.
  EXPECT_EQ(fake.recorded->live_textures, 1);
}

TEST(WindowIntake, AResultWithoutFiguresReleasesTheOldOnes) {
  FakeGui fake;
  auto app = app_on_page(fake, "alias_frequency");
  app->channel->send(computed(1, "alias_frequency", figures({"a", "b"}), "SOLVED"));
  intake_results(*app, fake.gui);
  EXPECT_EQ(fake.recorded->live_textures, 2);
  // Raised by hand, as a second start would do. Without it the message numbered 2 would be dropped
  // as not current.
  ++app->generation;
  app->channel->send(computed(2, "alias_frequency", {}, "INVALID_INPUT"));
  EXPECT_EQ(intake_results(*app, fake.gui), 1u);
  EXPECT_TRUE(app->page()->figures.empty());
  EXPECT_EQ(fake.recorded->live_textures, 0);
  // Leaving the page releases what it holds.
  app->channel->send(computed(2, "alias_frequency", figures({"c"}), "SOLVED"));
  // The page is no longer busy and has already taken a result for generation 2, yet this one is
  // applied as well: acceptance depends on the number and key, not on the busy flag.
  intake_results(*app, fake.gui);
  EXPECT_EQ(fake.recorded->live_textures, 1);
  // Assigning another view destroys the page and with it the figures that own the textures, so the
  // count falls at once, without waiting for a frame.
  app->view = HomeView{};
  EXPECT_EQ(fake.recorded->live_textures, 0);
}

TEST(WindowIntake, FiguresWithoutUsablePixelsGetNoTexture) {
  FakeGui fake;
  std::vector<FigureImage> images;
  images.push_back({"none", "", "", "", nullptr});
  // A 4 by 4 image needs exactly 4 * 4 * 4 = 64 bytes. One byte less or more is refused, so the
  // upload neither reads past the data nor accepts a size that does not fit.
  images.push_back({"short", "", "", "", pixels(4, 4, 63)});
  images.push_back({"long", "", "", "", pixels(4, 4, 65)});
  images.push_back({"empty", "", "", "", pixels(0, 0, 0)});
  // The byte count is right here, 5000 * 1 * 4 = 20000, so it is the width alone that rules this
  // image out.
  images.push_back({"huge", "", "", "", pixels(5000, 1, 20000)});
  images.push_back({"good", "", "", "", pixels(4, 4, 64)});
  const std::vector<FigureTexture> out = upload_figure_texture(fake.gui, std::move(images));
  // Every figure comes back, in order, even without a texture, so its place in the list can still
  // be used.
  ASSERT_EQ(out.size(), 6u);
  // The bound stops before the last entry, which is the only usable image.
  for (size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(out[i].texture, nullptr) << out[i].slug;
  EXPECT_NE(out[1].image, nullptr);  // the pixels are kept with the figure
  ASSERT_NE(out[5].texture, nullptr);
  EXPECT_EQ(out[5].texture->width, 4u);
  // For the refused images no texture was even requested.
  EXPECT_EQ(fake.recorded->texture_names, (std::vector<std::string>{"fig-good"}));
}

// ------------------------------------------------------------ theme switch

TEST(WindowTheme, SwitchRedrawsFiguresOnlyWhenTheyWereDrawnForTheOtherTheme) {
  FakeGui fake;
  auto app = bare_app();
  // False means only that no redraw was started. The theme itself has still changed, as the next
  // two lines check.
  EXPECT_FALSE(switch_theme(*app, fake.gui));  // home view
  EXPECT_TRUE(app->dark);
  EXPECT_TRUE(theme_is_dark(fake.gui.imgui));

  app = app_on_page(fake, "alias_frequency");
  // Sets up a light app that receives dark figures, as when the theme changes while a computation
  // is running.
  app->dark = false;
  app->channel->send(computed(1, "alias_frequency", figures({"a"}), "SOLVED"));  // drawn dark
  intake_results(*app, fake.gui);
  ASSERT_TRUE(app->page()->figures_dark);
  // To dark: the figures are already dark.
  EXPECT_FALSE(switch_theme(*app, fake.gui));
  // To light: redrawn in the background with the current generation.
  EXPECT_TRUE(switch_theme(*app, fake.gui));
  EXPECT_FALSE(app->dark);
  // The redraw must not raise the generation: intake accepts only an equal number, so a higher one
  // would discard the result of a computation still under way.
  EXPECT_EQ(app->generation, 1u);
  // The redraw runs on a worker, so messages are taken in until the flag changes. The condition
  // asks for the page anew each time.
  ASSERT_TRUE(intake_until(*app, fake.gui, [&] { return !app->page()->figures_dark; }));
  EXPECT_EQ(app->page()->figures.size(), 1u);
  EXPECT_EQ(app->page()->figures[0].slug, "a");
}

}  // namespace
}  // namespace window_nav_test
}  // namespace desktop
