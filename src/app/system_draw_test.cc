/*
 * Checks 100 draws against a range that includes 0 but not 1, then compares draws within one
 * generator and across separately seeded ones.
 */
#include "app/system_draw.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

TEST(SystemDrawTest, TheSystemsDrawsLieInRangeAndVary) {
  core::RetryWait::Draw draw = systemDraw();
  std::vector<double> drawn;
  for (int i = 0; i < 100; ++i) {
    drawn.push_back(draw());
    EXPECT_GE(drawn.back(), 0);
    EXPECT_LT(drawn.back(), 1);
  }
  EXPECT_NE(drawn.front(), drawn.back());
  EXPECT_NE(systemDraw()(), systemDraw()());  // each run seeded afresh
}

}  // namespace
}  // namespace app
