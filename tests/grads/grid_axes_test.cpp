/*
 * Tests odd_grid_size, which rounds a float to the nearest integer and moves an even result up to
 * the next odd one, and which ends the run with status 127 on values it cannot hold. It also tests
 * the descriptor axes that rotated_axes and standard_axes build.
 */
#include "grid_axes.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "run_program.hpp"

using namespace tevanor;

TEST(OddGridSize, NearestIntegerMadeOdd) {
  // Examples: 34.4 rounds to 34 and becomes 35; 35.2 stays 35; 36.0 becomes 37; -0.3 rounds to 0
  // and becomes 1; -172 becomes -171.
  struct Case { float x; std::int32_t n; } cases[] = {
      {33.5f, 35}, {34.4f, 35}, {35.2f, 35}, {36.0f, 37}, {797.6f, 799},
      {172.0f, 173}, {160.8f, 161}, {0.3f, 1}, {-0.3f, 1}, {-172.0f, -171},
  };
  for (const auto& c : cases) EXPECT_EQ(odd_grid_size(c.x), c.n) << c.x;
}

TEST(OddGridSize, ValueOutOfRangeEndsTheRun) {
  for (float x : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                  3.0e9f}) {
    const auto result = test::run_in_child([x] { odd_grid_size(x); });
    EXPECT_EQ(result.exit_status, 127) << test::describe(result);
    EXPECT_NE(result.err.find("tevanor: grid size"), std::string::npos) << result.err;
  }
}

TEST(GridAxes, RotatedAxesCentredOnZero) {
  // The first value is -(count - 1) / 2 times the spacing: -498 × 0.04 = -19.92 for x and -360 ×
  // 0.04 = -14.40 for y.
  const auto axes = rotated_axes({997, 721, 0.04f, 0.04f});
  EXPECT_FALSE(axes.pdef.has_value());
  EXPECT_EQ(axis_lines(" XDEF", axes.x)[0], " XDEF    997   LINEAR  -19.92000    0.04000");
  EXPECT_EQ(axis_lines(" YDEF", axes.y)[0], " YDEF    721   LINEAR  -14.40000    0.04000");
}

TEST(GridAxes, StandardAxesDeclareTheOddGridAboutTheCentre) {
  const auto axes = standard_axes({595, 451, 0.06f, 0.06f}, -75.5f, 20.25f, 0.8f);
  ASSERT_TRUE(axes.pdef.has_value());
  EXPECT_EQ(pdef_line(*axes.pdef),
            " PDEF    595   451     ETA.U  -75.50000   20.25000    0.06000    0.06000");
  // nx_std = 595; 595 * 0.8 = 476 gives 477 rows.
  EXPECT_EQ(axis_lines(" XDEF", axes.x)[0], " XDEF    595   LINEAR  -93.32000    0.06000");
  // The first values centre the odd grid on the given point: x is -75.5 - 297 × 0.06 = -93.32, and
  // y is 20.25 - 238 × 0.06 = 5.97.
  EXPECT_EQ(axis_lines(" YDEF", axes.y)[0], " YDEF    477   LINEAR    5.97000    0.06000");

  // 997 × 0.8 = 797.6 gives 799 rows; the grid's own 10 rows play no part.
  EXPECT_EQ(standard_axes({997, 10, 0.04f, 0.04f}, 0.0f, 0.0f, 0.8f).y.count, 799);
  // With aspect ratio 1 the rows equal the columns, whatever the grid's rows.
  EXPECT_EQ(standard_axes({201, 5, 0.1f, 0.1f}, 0.0f, 0.0f, 1.0f).y.count, 201);
}
