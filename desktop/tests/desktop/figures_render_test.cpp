// Figures of a computation: the figures request read member by member, the
// thread's memoised answer used only for the same request, and every record
// rasterised for the theme at the scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/compute/answer_memo.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/figures.h"
#include "desktop/data/form.h"
#include "desktop/data/model_entry.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/registration/registered_model.h"
#include "../../../qv-engine/tests/support/fast_figure_clock.h"
#include "worker_support.h"

namespace desktop {
namespace figures_render_test {
namespace {

using worker_test::alias_form;
using worker_test::on_worker_thread;

std::optional<FiguresRequest> read(std::string_view text) { return read_figures_request(text); }

TEST(FiguresRequest, TextThatIsNotJsonGivesNoRequestAndNoFigures) {
  for (const char* text : {"", "{", "not json", "{\"key\": \"alias_frequency\",}", "[1, 2"}) {
    EXPECT_FALSE(read(text)) << text;
    uint64_t steps = 0;
    std::vector<FigureImage> figures;
    on_worker_thread([&] {
      const uint64_t before = qv::work_budget().count;
      figures = render_figures(&sp::registered_model, text, false, 1.0f);
      steps = qv::work_budget().count - before;
    });
    EXPECT_TRUE(figures.empty()) << text;
    EXPECT_EQ(steps, 0u) << "the builder is not called for " << text;
  }
}

TEST(FiguresRequest, BudgetIsGivenOnlyAsPlainDigitsWithin64Bits) {
  const struct {
    const char* budget;
    std::optional<uint64_t> expected;
  } cases[] = {
      {"400", 400},
      {"0", 0},
      {"1", 1},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"400.0", std::nullopt},
      {"4e2", std::nullopt},
      {"4E2", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"\"400\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[400]", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("{\"key\":\"k\",\"budget\":") + c.budget + "}";
    std::optional<FiguresRequest> r = read(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(r->budget, c.expected) << c.budget;
  }
  EXPECT_EQ(read("{\"key\":\"k\"}")->budget, std::nullopt);
}

TEST(FiguresRequest, MsIsGivenOnlyWhenFiniteAndAboveZero) {
  const struct {
    const char* ms;
    std::optional<double> expected;
  } cases[] = {
      {"250", 250.0},     {"0.5", 0.5},           {"1e-3", 1e-3},          {"4e2", 400.0},
      {"0", std::nullopt}, {"0.0", std::nullopt},  {"-0", std::nullopt},    {"-5", std::nullopt},
      {"-1e-9", std::nullopt}, {"1e400", std::nullopt}, {"-1e400", std::nullopt}, {"1e-400", std::nullopt},
      {"\"5\"", std::nullopt}, {"null", std::nullopt}, {"false", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("{\"ms\":") + c.ms + "}";
    std::optional<FiguresRequest> r = read(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(r->ms, c.expected) << c.ms;
  }
}

TEST(FiguresRequest, KeyTargetAndTheirOtherKinds) {
  std::optional<FiguresRequest> r = read(R"({"key":"alias_frequency","target":"f_alias","inputs":{}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, "alias_frequency");
  EXPECT_EQ(r->target, "f_alias");
  EXPECT_EQ(r->cache_key, R"(["alias_frequency",{},"f_alias"])");

  r = read(R"({"key":7,"target":null})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, "");
  EXPECT_EQ(r->target, std::nullopt);
  EXPECT_TRUE(r->inputs.empty());
  EXPECT_EQ(r->cache_key, R"([7,null,null])");

  // A request that is JSON but no object reads as a request with nothing given.
  r = read("[1,2,3]");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, "");
  EXPECT_TRUE(r->inputs.empty());
  EXPECT_EQ(r->cache_key, "[null,null,null]");
}

TEST(FiguresRequest, InputsAsObjectOrPairsUpTo64) {
  // An object: members in order, values through the engine's reading.
  std::optional<FiguresRequest> r = read(R"({"inputs":{"f":"7000 Hz","n":12,"x":2.5,"l":[1,2],"z":null}})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->inputs.size(), 5u);
  EXPECT_EQ(r->inputs[0].name, "f");
  EXPECT_EQ(r->inputs[0].value.as_text(), "7000 Hz");
  EXPECT_EQ(r->inputs[1].value.as_integer(), 12);
  EXPECT_EQ(r->inputs[2].value.as_number(), 2.5);
  EXPECT_EQ(r->inputs[3].value.as_json(), qv::Json::array({qv::Json::number("1"), qv::Json::number("2")}));
  EXPECT_TRUE(r->inputs[4].value.as_json().is_null());

  // Pairs: a pair without a second element passes null, a number name an
  // empty name, an item that is no array both.
  r = read(R"({"inputs":[["a",1],["b"],[5,"v"],"loose",[],["c",2,3]]})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->inputs.size(), 6u);
  EXPECT_EQ(r->inputs[0].name, "a");
  EXPECT_EQ(r->inputs[0].value.as_integer(), 1);
  EXPECT_EQ(r->inputs[1].name, "b");
  ASSERT_TRUE(r->inputs[1].value.is_json());
  EXPECT_TRUE(r->inputs[1].value.as_json().is_null());
  EXPECT_EQ(r->inputs[2].name, "");
  EXPECT_EQ(r->inputs[2].value.as_text(), "v");
  EXPECT_EQ(r->inputs[3].name, "");
  EXPECT_TRUE(r->inputs[3].value.as_json().is_null());
  EXPECT_EQ(r->inputs[4].name, "");
  EXPECT_TRUE(r->inputs[4].value.as_json().is_null());
  EXPECT_EQ(r->inputs[5].name, "c");
  EXPECT_EQ(r->inputs[5].value.as_integer(), 2);

  // 70 pairs or members: the first 64 pass.
  std::string pairs = "[", members = "{";
  for (int i = 0; i < 70; ++i) {
    if (i > 0) pairs += ",", members += ",";
    pairs += "[\"n" + std::to_string(i) + "\"," + std::to_string(i) + "]";
    members += "\"n" + std::to_string(i) + "\":" + std::to_string(i);
  }
  for (const std::string& inputs : {pairs + "]", members + "}"}) {
    r = read("{\"inputs\":" + inputs + "}");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->inputs.size(), kMaxFigureInputs);
    EXPECT_EQ(r->inputs.back().name, "n63");
    EXPECT_EQ(r->inputs.back().value.as_integer(), 63);
  }

  // Any other kind of "inputs" gives none.
  for (const char* other : {"\"f=1\"", "12", "null", "true"}) {
    r = read(std::string("{\"inputs\":") + other + "}");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->inputs.empty()) << other;
  }
}

// An alias_frequency form computed on this thread, which leaves its answer
// in the thread's memo.
ComputeResult compute_alias_example(std::string f = "7000") {
  return run_compute(signal_processing_entry(), alias_form(std::move(f)));
}

TEST(FiguresRender, EveryRecordRasterisedForTheThemeAtTheScale) {
  on_worker_thread([] {
    // The figure clock held: the renders of the two themes make the same
    // figures however busy the machine is.
    const qv::figures::FigureClockHold hold;
    const ComputeResult r = compute_alias_example();
    ASSERT_TRUE(r.solved) << r.outcome << " " << r.message;
    for (const bool dark : {false, true}) {
      const std::vector<FigureImage> figures = render_figures(&sp::registered_model, r.figures_request, dark, 1.0f);
      ASSERT_GE(figures.size(), 1u);
      ASSERT_LE(figures.size(), 4u);
      for (const FigureImage& f : figures) {
        EXPECT_FALSE(f.slug.empty());
        EXPECT_FALSE(f.title.empty());
        ASSERT_TRUE(f.image) << f.slug;
        EXPECT_EQ(f.image->width, 520u);
        EXPECT_EQ(f.image->height, 340u);
        EXPECT_EQ(f.image->pixels.size(), size_t{520} * 340 * 4);
        // The text is kept as the builder wrote it, not recoloured.
        EXPECT_NE(f.svg.find("#8a8794"), std::string::npos) << f.slug;
        EXPECT_EQ(f.svg.find("#a19eac"), std::string::npos) << f.slug;
      }
    }
    // The same figure in the two themes differs in its pixels.
    const auto light = render_figures(&sp::registered_model, r.figures_request, false, 1.0f);
    const auto dark = render_figures(&sp::registered_model, r.figures_request, true, 1.0f);
    ASSERT_FALSE(light.empty());
    ASSERT_EQ(light.size(), dark.size());
    EXPECT_NE(light[0].image->pixels, dark[0].image->pixels);
  });
}

TEST(FiguresRender, MemoisedAnswerIsUsedOnlyForTheSameRequest) {
  on_worker_thread([] {
    // The figure clock held: the three renders make the same figures
    // however busy the machine is.
    const qv::figures::FigureClockHold hold;
    const ComputeResult r = compute_alias_example();
    ASSERT_TRUE(r.solved);
    const AnswerMemoEntry* memo = answer_memo();
    ASSERT_NE(memo, nullptr);
    const uint64_t solve_cost = memo->cost;
    ASSERT_GT(solve_cost, 0u);

    auto render_steps = [&](size_t* count) {
      const uint64_t before = qv::work_budget().count;
      *count = render_figures(&sp::registered_model, r.figures_request, false, 1.0f).size();
      return qv::work_budget().count - before;
    };
    size_t with_memo_figures = 0, without_figures = 0, other_figures = 0;
    const uint64_t with_memo = render_steps(&with_memo_figures);
    EXPECT_NE(answer_memo(), nullptr) << "reading the memo leaves it as it was";

    // No memo: the builder solves the request itself first.
    clear_answer_memo();
    const uint64_t without = render_steps(&without_figures);
    EXPECT_GE(without, with_memo + solve_cost);
    EXPECT_EQ(without_figures, with_memo_figures);

    // The memo of another request is not taken for this one.
    const ComputeResult other = compute_alias_example("7001");
    ASSERT_TRUE(other.solved);
    ASSERT_NE(other.figures_request, r.figures_request);
    const uint64_t other_steps = render_steps(&other_figures);
    EXPECT_GE(other_steps, with_memo + solve_cost);
    EXPECT_EQ(other_figures, with_memo_figures);
  });
}

TEST(FiguresRender, RequestThatDoesNotSolveGivesNoFigures) {
  on_worker_thread([] {
    for (const char* request : {R"({"key":"alias_frequency","inputs":{"f":"-7 Hz","fs":"0 Hz"},"target":null})",
                                R"({"key":"no_such_capability","inputs":{},"target":null})", "{}", "null"}) {
      EXPECT_TRUE(render_figures(&sp::registered_model, request, false, 1.0f).empty()) << request;
    }
    EXPECT_TRUE(render_figures(nullptr, R"({"key":"alias_frequency"})", false, 1.0f).empty());
  });
}

TEST(FiguresStraightAlpha, EveryAlphaAndChannelValueMatchesTheDefinition) {
  // One pixel for every (alpha, value) pair, the value in all three colour
  // channels, in cairo's native-endian ARGB32 words.
  std::vector<uint8_t> bytes;
  bytes.reserve(256 * 256 * 4);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) {
      const uint32_t word = a << 24 | c << 16 | c << 8 | c;
      const size_t at = bytes.size();
      bytes.resize(at + 4);
      std::memcpy(bytes.data() + at, &word, 4);
    }
  straight_rgba_in_place(bytes, 256, 256, 256 * 4);
  ASSERT_EQ(bytes.size(), size_t{256} * 256 * 4);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) {
      // c / (a / 255) + 1/2 truncated and clamped, exactly: (510 c + a) /
      // 2a in integers (doubles round 11 / (66 / 255) + 1/2 down to 42);
      // alpha 0 gives zeros.
      const uint32_t expected = a == 0 ? 0 : std::min<uint32_t>(255, (510 * c + a) / (2 * a));
      const uint8_t* p = &bytes[(size_t(a) * 256 + c) * 4];
      ASSERT_EQ(p[0], expected) << "alpha " << a << " value " << c;
      ASSERT_EQ(p[1], expected) << "alpha " << a << " value " << c;
      ASSERT_EQ(p[2], expected) << "alpha " << a << " value " << c;
      ASSERT_EQ(p[3], a);
    }
}

}  // namespace
}  // namespace figures_render_test
}  // namespace desktop
