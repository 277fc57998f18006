// Every documented question of the embedded model matches itself with its
// key and stated inputs, and the places the indexing finds are the ones its
// checks confirm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_engine/ask/documented.h"
#include "qv_engine/ask/index.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"

namespace documented_self_test {
namespace {

using qv::Json;
using qv::ask::DocumentedQuestion;
using qv::ask::PlaceKind;

// Looks a question up by its exact core tokens, numbers included, so q must carry the documented
// values: "7 kHz" finds an entry that "5 kHz" would not. The first equal entry wins, and null
// means none. The pointer aims into index.documented, so the index must outlive it.
const DocumentedQuestion* find_documented(const qv::ask::QuestionIndex& index, std::string_view q) {
  auto tokens = qv::ask::core_tokens(q);
  for (const DocumentedQuestion& d : index.documented) {
    if (d.tokens.size() != tokens.size()) continue;
    bool same = true;
    // The size check above keeps d.tokens[i] in range; the loop stops at the first differing
    // token.
    for (size_t i = 0; i < tokens.size() && same; ++i) same = d.tokens[i].text == tokens[i].text;
    if (same) return &d;
  }
  return nullptr;
}

// Each form ends up in one of three groups: declined by the indexing, indexed without being
// solved, or solved and matched against its own question. The tallies are compared with the model
// after the loop.
TEST(AskDocumented, EveryFormMatchesItselfWithItsKeyAndInputs) {
  const qv::Model& m = sp::registered_model();
  size_t solved = 0, placed = 0, declined = 0;
  for (const Json& form : m.forms) {
    const Json* q = form.find("q");
    ASSERT_TRUE(q != nullptr && q->is_string());
    auto dq = qv::ask::index_documented_question(m, form);
    const Json* outcome = form.find("outcome");
    const Json* key = form.find("key");
    if (!dq) {
      // Only a SOLVED form without a key is declined.
      EXPECT_TRUE(outcome && outcome->as_string() == "SOLVED" && (key == nullptr || key->as_string().empty()))
          << q->as_string();
      ++declined;
      continue;
    }
    ASSERT_TRUE(outcome != nullptr && outcome->is_string()) << q->as_string();
    ASSERT_TRUE(qv::read_outcome(outcome->as_string()).has_value()) << q->as_string();
    EXPECT_EQ(dq->outcome, qv::read_outcome(outcome->as_string())) << q->as_string();
    // Forms with another outcome carry no key or values, and leaving here keeps them from the
    // lookup of "inputs" below, which is dereferenced unchecked.
    if (dq->outcome != qv::Outcome::Solved) {
      EXPECT_TRUE(dq->key.empty());
      EXPECT_TRUE(dq->values.empty());
      continue;
    }
    ++solved;
    EXPECT_EQ(dq->key, key->as_string());
    auto got = qv::ask::match_documented_question(*dq, qv::ask::core_tokens(q->as_string()));
    ASSERT_TRUE(got.has_value()) << q->as_string();
    const Json& inputs = *form.find("inputs");
    // The loop below pairs both lists by position, so a difference in length has to stop the test
    // first. The order of the stated inputs matters too.
    ASSERT_EQ(got->size(), inputs.members().size()) << q->as_string();
    for (size_t i = 0; i < got->size(); ++i) {
      const auto& [name, stated] = inputs.members()[i];
      EXPECT_EQ((*got)[i].name, name) << q->as_string();
      Json read = qv::ask::input_to_json((*got)[i].value);
      EXPECT_TRUE(qv::ask::json_values_match(read, stated, false))
          << q->as_string() << ": " << name << " read " << qv::json_write(read) << ", stated "
          << qv::json_write(stated);
      // A value that was not placed must still come back equal to the stated one; this only counts
      // those found in the question's text.
      if (dq->values[i].placed) ++placed;
    }
  }
  EXPECT_EQ(declined, 1u);
  size_t solved_forms = 0;
  for (const Json& form : m.forms) {
    const Json* outcome = form.find("outcome");
    if (outcome && outcome->is_string() && outcome->as_string() == "SOLVED") ++solved_forms;
  }
  // Counted from the raw forms, not from the index. The one subtracted is the declined form, which
  // is itself SOLVED.
  EXPECT_EQ(solved, solved_forms - 1);
  // Most stated values are found in their questions and confirmed by checks.
  EXPECT_GT(placed, 200u);
  // The index keeps every form but the declined one.
  EXPECT_EQ(qv::ask::question_index(m)->documented.size(), m.forms.size() - 1);
}

TEST(AskDocumented, ChecksConfirmPlaces) {
  const qv::Model& m = sp::registered_model();
  // Held for the whole test because alias and am point into it.
  auto index = qv::ask::question_index(m);

  const DocumentedQuestion* alias =
      find_documented(*index, "A 7 kHz tone is sampled at 10 kHz. What is the alias frequency?");
  ASSERT_NE(alias, nullptr);
  ASSERT_EQ(alias->values.size(), 2u);
  for (const auto& v : alias->values) {
    EXPECT_TRUE(v.placed) << v.name;
    EXPECT_EQ(v.reading.kind, PlaceKind::UnitText);
    EXPECT_EQ(v.reading.unit, "kHz");
    // The unit is the token right after its number, as "kHz" follows "7".
    EXPECT_TRUE(alias->unit_marks.at(v.position + 1));
  }
  // Other numbers fit the same places: 5 and 12 stand where 7 and 10 were documented.
  auto got = qv::ask::match_documented_question(
      *alias, qv::ask::core_tokens("A 5 kHz tone is sampled at 12 kHz. What is the alias frequency?"));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ((*got)[0].value.as_text(), "5 kHz");
  EXPECT_EQ((*got)[1].value.as_text(), "12 kHz");
  // Letter case counts in a unit, so "khz" fails the match, while "a" and "Tone" below still pass.
  EXPECT_FALSE(qv::ask::match_documented_question(
      *alias, qv::ask::core_tokens("A 5 khz tone is sampled at 12 kHz. What is the alias frequency?")));
  EXPECT_TRUE(qv::ask::match_documented_question(
      *alias, qv::ask::core_tokens("a 5 kHz Tone is sampled at 12 kHz. What is the alias frequency?")));

  const DocumentedQuestion* am = find_documented(
      *index,
      "An AM signal has a carrier power of 50 W and 100% modulation. Find the total power and the efficiency.");
  // The checks run only when the model documents exactly this wording.
  if (am != nullptr) {
    for (const auto& v : am->values)
      if (v.name == "m") {
        EXPECT_TRUE(v.placed);
        EXPECT_EQ(v.reading.kind, PlaceKind::Percent);
      }
  }
}

}  // namespace
}  // namespace documented_self_test
