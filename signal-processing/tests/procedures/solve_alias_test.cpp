// solve on the registered model: quantities read through the units, the
// native procedure, and the unit check on a given value.
#include <gtest/gtest.h>

#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "signal_processing/registration/registered_model.h"

namespace solve_alias_test {
namespace {

qv::Answer solve_alias(const char* f, const char* fs) {
  const std::vector<qv::GivenInput> in = {{"f", qv::InputValue::text(f)}, {"fs", qv::InputValue::text(fs)}};
  qv::Answer a = qv::solve(sp::registered_model(), "alias_frequency", in);
  return a;
}

TEST(SolveAlias, SolvedInHertz) {
  qv::Answer a = solve_alias("7 kHz", "10 kHz");
  EXPECT_EQ(a.outcome, qv::Outcome::Solved) << a.message;
  ASSERT_TRUE(a.value);
  EXPECT_EQ(*a.value, 3000.0);
  EXPECT_EQ(a.unit, "Hz");
  EXPECT_EQ(a.solved_for, "f_alias");
  EXPECT_EQ(a.si, (qv::SiList{{"f", 7000.0}, {"fs", 10000.0}}));
}

TEST(SolveAlias, WrongDimension) {
  qv::Answer a = solve_alias("7 m", "10 kHz");
  EXPECT_EQ(a.outcome, qv::Outcome::InvalidInput);
  EXPECT_EQ(a.message, "f is a frequency: its unit must be like Hz, not 'm'.");
  EXPECT_FALSE(a.value);
}

}  // namespace
}  // namespace solve_alias_test
