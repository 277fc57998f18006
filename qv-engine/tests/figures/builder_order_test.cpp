// The figure builder's order on answers of a model written here: the first
// sweep before the bars over choices, the second and third sweeps and the
// candidates they take, the group of seven kinds that keeps only its first
// two figures, and the fallbacks of plain bars; with the figure clock
// held, and moved by hand where the clock's cut is what is tested.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "native_fixture.h"
#include "qv_engine/figures/builder.h"

namespace qv::figures {
namespace builder_order_test {
namespace {

using namespace qv::figures::testing;

constexpr const char* kDocument = R"DOC({"relations":[],"kinds":{
  "frequency":{"unit":"Hz","dim":["0","0","-1"]},
  "time":{"unit":"s","dim":["0","0","1"]}},
"procedures":[
  {"key":"abc","name":"Three inputs","primary":"y","native":true,
   "inputs":[{"symbol":"a","meaning":"alpha"},{"symbol":"b","meaning":"beta"},{"symbol":"c","meaning":"gamma"}],
   "outputs":[{"symbol":"y","meaning":"weighted sum"}]},
  {"key":"one","name":"One input","primary":"y","native":true,
   "inputs":[{"symbol":"a","meaning":"alpha"}],
   "outputs":[{"symbol":"y","meaning":"weighted sum"}]},
  {"key":"mix","name":"Number and choice","primary":"y","native":true,
   "inputs":[{"symbol":"a","meaning":"alpha"},
             {"symbol":"w","type":"choice","choices":["p","q","r"],"meaning":"weighting"}],
   "outputs":[{"symbol":"y","meaning":"weighted sum"}]},
  {"key":"plain","name":"Plain outputs","primary":"p","native":true,"inputs":[],
   "outputs":[{"symbol":"p","kind":"frequency","meaning":"first rate"},
              {"symbol":"q","kind":"frequency","meaning":"second rate"},
              {"symbol":"r","kind":"time","meaning":"delay"},
              {"symbol":"rec","meaning":"parts"}]},
  {"key":"single","name":"One number and a record","primary":"p","native":true,"inputs":[],
   "outputs":[{"symbol":"p","kind":"frequency","meaning":"first rate"},{"symbol":"rec","meaning":"parts"}]},
  {"key":"lone","name":"One number","primary":"p","native":true,"inputs":[],
   "outputs":[{"symbol":"p","kind":"frequency","meaning":"first rate"}]},
  {"key":"seven","name":"List, matrix and record","primary":"L","native":true,"inputs":[],
   "outputs":[{"symbol":"L","meaning":"levels"},{"symbol":"M","meaning":"gains"},{"symbol":"rec","meaning":"parts"}]}
]})DOC";

// How the fixture answers, set by each case.
struct Behaviour {
  bool beta_only_probed = false;  // abc answers for b only at the probes 0.6 and 1.4 and the user's 1
  int sweeps_of_one = 0;          // one: sweeps seen so far (each sweep starts at its low end, 0.25)
  std::chrono::microseconds solve_time{0};  // how far each solve moves the hand-moved clock on
};
thread_local Behaviour t_behaviour;
thread_local ManualFigureClock* t_clock = nullptr;

bool probe_or_user(double x) { return near(x, 1) || near(x, 0.6) || near(x, 1.4); }

void dispatch(NativeResult& r, std::string_view key, const NativeInputs& in) {
  Behaviour& b = t_behaviour;
  if (t_clock != nullptr) t_clock->advance(b.solve_time);
  if (key == "abc") {
    const double x = arg_number(in, "a"), y = arg_number(in, "b"), z = arg_number(in, "c");
    if (b.beta_only_probed && !probe_or_user(y)) {
      r = NativeResult::failed("beta out of reach");
      return;
    }
    r = NativeResult::done({{"y", number_json(10 * x + 3 * y + z)}}, 0);
  } else if (key == "one" || key == "mix") {
    const double x = arg_number(in, "a");
    if (key == "one") {
      // Answers at the probes, and during the second sweep only: the first
      // sweep of the builder admits no answer but the user's own.
      if (near(x, 0.25)) ++b.sweeps_of_one;
      if (!probe_or_user(x) && b.sweeps_of_one < 2) {
        r = NativeResult::failed("alpha out of reach");
        return;
      }
    }
    const std::string w = arg_text(in, "w");
    const double weight = w == "q" ? 2 : w == "r" ? 3 : 1;
    r = NativeResult::done({{"y", number_json(10 * weight * x)}}, 0);
  } else if (key == "plain") {
    r = NativeResult::done({{"p", number_json(10)},
                            {"q", number_json(20)},
                            {"r", number_json(0.5)},
                            {"rec", Json::object({{"u", number_json(1)}, {"v", number_json(2)}})}},
                           0);
  } else if (key == "single") {
    r = NativeResult::done(
        {{"p", number_json(10)}, {"rec", Json::object({{"u", number_json(1)}, {"w", Json::string("t")}})}}, 0);
  } else if (key == "lone") {
    r = NativeResult::done({{"p", number_json(10)}}, 0);
  } else if (key == "seven") {
    r = NativeResult::done(
        {{"L", Json::array({number_json(1), number_json(2), number_json(3)})},
         {"M", Json::array({Json::array({number_json(1), number_json(2)}), Json::array({number_json(3), number_json(4)})})},
         {"rec", Json::object({{"u", number_json(1)}, {"v", number_json(2)}})}},
        0);
  }
}

const Model& model() {
  static const Model m = native_model(kDocument, dispatch);
  return m;
}

std::vector<GivenInput> numbers(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::vector<GivenInput> out;
  for (const auto& [name, value] : pairs) out.push_back(text_input(name, value));
  return out;
}

TEST(FigureBuilderOrder, WhichFiguresComeInWhichOrder) {
  const FigureClockHold hold;
  const struct {
    const char* name;
    const char* key;
    std::vector<GivenInput> given;
    Behaviour behaviour;
    std::vector<std::string> captions;  // the start of each figure's caption, in order
  } cases[] = {
      {"the first sweep comes before the bars over choices", "mix", numbers({{"a", "1"}, {"w", "q"}}), {},
       {"Weighted sum as a runs from 0.25 to 1.75,", "Weighted sum for every choice of w,"}},
      {"the second sweep takes the second candidate", "abc", numbers({{"a", "1"}, {"b", "1"}, {"c", "1"}}), {},
       {"Weighted sum as a runs from", "Weighted sum as b runs from"}},
      {"when the second gives nothing, the third takes the next", "abc",
       numbers({{"a", "1"}, {"b", "1"}, {"c", "1"}}), {true, 0},
       {"Weighted sum as a runs from", "Weighted sum as c runs from"}},
      {"after a failed first sweep, the second tries the first candidate again", "one", numbers({{"a", "1"}}), {},
       {"Weighted sum as a runs from 0.25 to 1.75, every other input as you entered it ("}},
      {"the group of seven keeps its first two figures", "seven", {}, {},
       {"Every entry of L as computed for your inputs (3 entries: 1, 2, 3).",
        "Each cell is one entry of M for your inputs"}},
      {"record bars, then the side-by-side fallback for a second figure", "plain", {}, {},
       {"Parts for your inputs: u 1, v 2.",
        "Every answer of one unit for your inputs: p (first rate) = 10; q (second rate) = 20."}},
      {"record bars of one number when nothing else came out", "single", {}, {}, {"Parts for your inputs: u 1."}},
      {"the lone answer side by side with nothing", "lone", {}, {},
       {"The answer for your inputs: p (first rate) = 10."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t_behaviour = c.behaviour;
    const std::vector<FigureRecord> figs =
        figures_for_answer(model(), c.key, c.given, std::nullopt, 100, std::nullopt, std::nullopt);
    std::string got;
    for (const FigureRecord& f : figs) got += "\n  " + f.caption;
    ASSERT_EQ(figs.size(), c.captions.size()) << got;
    for (size_t i = 0; i < figs.size(); ++i)
      EXPECT_EQ(figs[i].caption.rfind(c.captions[i], 0), 0u) << "figure " << i + 1 << got;
  }
}

// The 250 ms clock, moved on by hand as each solve takes its time: once it
// is spent, the figures that need evaluations are left out, and the plain
// bars of the answer still come.
TEST(FigureBuilderOrder, TheClockCutsTheFiguresThatNeedEvaluations) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    milliseconds solve_time;
    std::vector<std::string> captions;
  } cases[] = {
      {"the user's own solve spends the clock: the plain bars alone", milliseconds(300),
       {"The answer for your inputs: y (weighted sum) = 14."}},
      {"time for one more solve: no probing, and a sweep of the two values the clock still allows",
       milliseconds(100),
       {"Weighted sum as a runs from 0.7 to 1.3, every other input as you entered it (3 solutions)."}},
      // Too few evaluations left to check every gap of a sweep: three checks
      // inside its gaps prove its straight line while the clock allows them,
      // and the caption hedges the line they could not prove.
      {"time for two sweeps of nine points", milliseconds(10),
       {"Weighted sum as a runs from 0.25 to 1.75, every other input as you entered it (12 solutions). Marked:",
        "Weighted sum as b runs from 0.25 to 1.75, every other input as you entered it (10 solutions). Between the "
        "values computed here the curve may swing further than the line shows."}},
      {"time for sweeps of as many points as the evaluations left allow", milliseconds(2),
       {"Weighted sum as a runs from 0.25 to 1.75, every other input as you entered it (40 solutions). Marked:",
        "Weighted sum as b runs from 0.25 to 1.75, every other input as you entered it (32 solutions). Marked:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualFigureClock clock;
    t_clock = &clock;
    t_behaviour = {};
    t_behaviour.solve_time = c.solve_time;
    const std::vector<FigureRecord> figs = figures_for_answer(
        model(), "abc", numbers({{"a", "1"}, {"b", "1"}, {"c", "1"}}), std::nullopt, 100, std::nullopt, std::nullopt);
    t_clock = nullptr;
    std::string got;
    for (const FigureRecord& f : figs) got += "\n  " + f.caption;
    ASSERT_EQ(figs.size(), c.captions.size()) << got;
    for (size_t i = 0; i < figs.size(); ++i)
      EXPECT_EQ(figs[i].caption.rfind(c.captions[i], 0), 0u) << "figure " << i + 1 << got;
  }
}

}  // namespace
}  // namespace builder_order_test
}  // namespace qv::figures
