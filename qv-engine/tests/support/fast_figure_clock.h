#pragma once
// The figure clock of a test program that includes this header runs a
// million times as fast as the machine's for all its tests: 250 ns of real
// time spend a figure budget's 250 ms. A test that looks at what the budget
// produces must therefore hold the clock (FigureClockHold) or move it by
// hand (ManualFigureClock); one that forgets finds its figures cut short on
// every run, as a busy machine would cut them only now and then. Including
// the header in more than one file of a program registers it once.
#include <gtest/gtest.h>

#include <cstdint>

#include "qv_engine/figures/budget.h"

namespace qv::figures::testing {

inline constexpr uint64_t kFastFigureClockSpeed = 1000000;

class FastFigureClock : public ::testing::Environment {
 public:
  void SetUp() override { set_figure_clock_speed(kFastFigureClockSpeed); }
  void TearDown() override { set_figure_clock_speed(1); }
};

[[maybe_unused]] inline ::testing::Environment* const kFastFigureClockEnvironment =
    ::testing::AddGlobalTestEnvironment(new FastFigureClock);

}  // namespace qv::figures::testing
