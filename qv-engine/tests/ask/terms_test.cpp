// Reading a question for the formula reader with a fixture model's phrase
// labels and reading terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ask/terms.h"
#include "qv_engine/json/json.h"

namespace terms_test {
namespace {

using V = std::vector<std::string>;

qv::Model terms_model() {
  qv::Model m;
  auto parsed = qv::json_parse(R"({
    "unsupported": ["relative to", 7],
    "sign": ["decelerat", "slows down by", "slow"],
    "refine": ["maximum height"],
    "context": [{"phrase": "moon", "tag": "non_earth"}, {"phrase": "mars"}, {"tag": "x"}],
    "kind_tags": {"speed": "speed_stated", "ratio": "ratio_stated", "force": "force_stated"},
    "role_default_tags": ["non_earth", "speed_stated", "absent"],
    "implied": [{"phrase": "from rest", "kind": "speed", "role": "initial", "unit": "m/s", "value": 0},
                {"phrase": "free fall", "kind": "acceleration", "unit": "m/s^2", "value": 9.80665},
                {"phrase": "on the moon", "value": "1.62"}]})");
  EXPECT_TRUE(parsed.ok);
  m.terms = parsed.value;
  qv::Kind speed;
  speed.name = "speed";
  speed.dim.exp[1] = {1, 1};
  speed.dim.exp[2] = {-1, 1};
  m.kinds.emplace("speed", speed);
  qv::Kind ratio;
  ratio.name = "ratio";
  m.kinds.emplace("ratio", ratio);
  m.labels.emplace("how far", qv::Label{"length", "distance"});
  m.labels.emplace("initial speed", qv::Label{"speed", "initial"});
  m.labels.emplace("final speed", qv::Label{"speed", "final"});
  m.labels.emplace("speed", qv::Label{"speed", "plain"});
  m.labels.emplace("time", qv::Label{"time", "plain"});
  m.labels.emplace("duration", qv::Label{"time", "plain"});
  return m;
}

qv::ask::FormulaQuestion read(std::string_view q) {
  static const qv::Model m = terms_model();
  return qv::ask::read_formula_question(qv::ask::tokenize_question(q), m);
}

bool has(const V& list, std::string_view s) { return std::find(list.begin(), list.end(), s) != list.end(); }

TEST(AskTerms, NotesForUnreadWording) {
  auto fq = read("A car decelerating from 3 m/s slows quickly down by 2 m.");
  EXPECT_TRUE(has(fq.notes, "the wording 'decelerat' is not read by this reader"));
  EXPECT_FALSE(has(fq.notes, "the wording 'slows down by' is not read by this reader"));
  // A stem of 5 bytes or fewer occurs only as a whole word.
  EXPECT_FALSE(has(fq.notes, "the wording 'slow' is not read by this reader"));
  fq = read("Relative to the ground, what is the maximum heights?");
  EXPECT_EQ(fq.notes, (V{"the wording 'relative to' is not read by this reader"}));
  fq = read("What is the maximum height reached?");
  EXPECT_EQ(fq.notes, (V{"the wording 'maximum height' is not read by this reader"}));
}

TEST(AskTerms, StatedValuesAndTags) {
  auto fq = read("On the moon a ball at 3 m/s and 2 m^2 and 4 [1, 2] [3]. How far does it go?");
  ASSERT_EQ(fq.stated.size(), 3u);
  EXPECT_EQ(fq.stated[0].text, "3 m/s");
  EXPECT_EQ(fq.stated[0].dim, terms_model().kinds.at("speed").dim);
  EXPECT_EQ(fq.stated[1].text, "2 m^2");
  EXPECT_EQ(fq.stated[2].text, "4");
  EXPECT_TRUE(fq.stated[2].dim.dimensionless());
  EXPECT_EQ(std::count(fq.notes.begin(), fq.notes.end(), "a list of values"), 2);
  EXPECT_TRUE(fq.context_tags.contains("non_earth"));
  EXPECT_TRUE(fq.context_tags.contains("speed_stated"));
  EXPECT_FALSE(fq.context_tags.contains("ratio_stated"));  // dimensionless kinds never tag
  EXPECT_FALSE(fq.context_tags.contains("force_stated"));  // no such kind
  // Two role-default tags present: the note twice.
  EXPECT_EQ(std::count(fq.notes.begin(), fq.notes.end(), "the wording sets which state a stated quantity belongs to"), 2);
  // A context entry without a tag joins as the empty text.
  EXPECT_TRUE(read("Landing on Mars.").context_tags.contains(""));
}

// A number in a unit that no relation reads is never a bare stated value:
// it is left out, with a note naming the unit.
TEST(AskTerms, ValuesInUnreadUnitsAreNoted) {
  auto fq = read("A link sends 20 Mbit/s for 3 s and 5 furlong/fortnight for 2 s. How far does it go?");
  ASSERT_EQ(fq.stated.size(), 2u);
  EXPECT_EQ(fq.stated[0].text, "3 s");
  EXPECT_EQ(fq.stated[1].text, "2 s");
  EXPECT_TRUE(has(fq.notes, "20 Mbit/s: this reader does not read a value in Mbit/s"));
  EXPECT_TRUE(has(fq.notes, "5 furlong/fortnight: this reader does not read a value in furlong/fortnight"));
}

// A number with thousands commas is one stated value; a decimal comma is
// noted and left out, as every other reader does.
TEST(AskTerms, NumbersWithCommas) {
  auto fq = read("A jet at 1,200 m/s flies for 2,5 s and 1,000,000 s. How far does it go?");
  ASSERT_EQ(fq.stated.size(), 2u);
  EXPECT_EQ(fq.stated[0].text, "1200 m/s");
  EXPECT_EQ(fq.stated[1].text, "1000000 s");
  EXPECT_TRUE(has(fq.notes, "2,5 s: a comma is read in a number only before groups of three digits (a decimal is "
                            "written 2.5)"));
}

TEST(AskTerms, AskedLabel) {
  auto fq = read("A ball rolls from rest. How far does it travel?");
  EXPECT_EQ(fq.asked_words, (V{"how", "far"}));
  ASSERT_TRUE(fq.asked_label.has_value());
  EXPECT_EQ(fq.asked_label->kind, "length");
  EXPECT_EQ(fq.asked_label->role, "distance");
  EXPECT_TRUE(fq.rest_words.empty());

  fq = read("What is the initial speed of the falling stone?");
  ASSERT_TRUE(fq.asked_label.has_value());
  EXPECT_EQ(fq.asked_label->role, "initial");
  EXPECT_EQ(fq.rest_words, V{});

  // Equal-length labels that differ in kind or role: no label.
  fq = read("What is the speed time product?");
  EXPECT_FALSE(fq.asked_label.has_value());
  EXPECT_EQ(fq.rest_words, (V{"product", "speed", "time"}));
  // Equal-length labels that agree: the first in phrase order.
  fq = read("What is the time duration?");
  ASSERT_TRUE(fq.asked_label.has_value());
  EXPECT_EQ(fq.asked_label->phrase_words, V{"duration"});
  EXPECT_EQ(fq.rest_words, V{"time"});
}

TEST(AskTerms, ImpliedValues) {
  auto fq = read("A stone in free fall from rest on the moon. How long?");
  ASSERT_EQ(fq.implied.size(), 3u);
  EXPECT_EQ(fq.implied[0].value_text, "0.0 m/s");
  EXPECT_EQ(fq.implied[0].role, "initial");
  EXPECT_EQ(fq.implied[1].value_text, "9.80665 m/s^2");
  EXPECT_EQ(fq.implied[1].role, "plain");
  EXPECT_EQ(fq.implied[2].value_text, "nan ");
  EXPECT_EQ(fq.implied[2].kind, "");
}

TEST(AskTerms, NoTerms) {
  qv::Model m;
  auto fq = qv::ask::read_formula_question(qv::ask::tokenize_question("What is 5 m?"), m);
  EXPECT_TRUE(fq.notes.empty());
  EXPECT_EQ(fq.stated.size(), 1u);
  EXPECT_FALSE(fq.asked_label.has_value());

  EXPECT_TRUE(qv::ask::phrase_occurs({"a"}, {"a"}, false));
  EXPECT_FALSE(qv::ask::phrase_occurs({}, {"a"}, false));
  EXPECT_FALSE(qv::ask::phrase_occurs({"a", "b"}, {"a"}, false));
  EXPECT_TRUE(qv::ask::phrase_occurs({"decelerat"}, {"x", "decelerating"}, true));
  EXPECT_FALSE(qv::ask::phrase_occurs({"decelerat"}, {"x", "decelerating"}, false));
}

}  // namespace
}  // namespace terms_test
