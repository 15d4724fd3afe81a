#include "horizontal_interp.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tevanor;

namespace {

constexpr float kUndef = 1.0e25f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An 8 x 7 grid at 0.5 by 0.25 rotated degrees from (-1.75, -0.75); every
// coordinate is exact in binary.
struct SmallGrid {
  Field2 rlon{8, 7}, rlat{8, 7};
  SmallGrid() {
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 8; ++i) {
        rlon(i, j) = static_cast<float>(i - 1) * 0.5f - 1.75f;
        rlat(i, j) = static_cast<float>(j - 1) * 0.25f - 0.75f;
      }
  }
  RotatedSourceGrid grid() const { return {&rlon, &rlat, 0.5f, 0.25f}; }
};

TEST(LagrangeWeights, NodesAndTheMidpoint) {
  EXPECT_EQ(lagrange4_weights(0.0f), (Weights4{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(lagrange4_weights(1.0f), (Weights4{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(lagrange4_weights(0.5f), (Weights4{-0.0625f, 0.5625f, 0.5625f, -0.0625f}));
  // -(0.3)(-0.7)(-1.7)/6, (1.3)(-0.7)(-1.7)/2, -(1.3)(0.3)(-1.7)/2, (1.3)(0.3)(-0.7)/6
  const Weights4 w = lagrange4_weights(0.3f);
  EXPECT_NEAR(w[0], -0.0595f, 1e-6);
  EXPECT_NEAR(w[1], 0.7735f, 1e-6);
  EXPECT_NEAR(w[2], 0.3315f, 1e-6);
  EXPECT_NEAR(w[3], -0.0455f, 1e-6);
}

TEST(LocateStencil, WindowBoundsStencilAndOffsets) {
  const SmallGrid g;
  struct Case {
    float rx, ry;
    int margin;
    bool inside;
    int c, r;
    float tx, ty;
  } cases[] = {
      // Margin 1: -1.25 <= rx < 1.25, -0.5 <= ry < 0.5.
      {-1.25f, -0.5f, 1, true, 1, 1, 0.0f, 0.0f},   // the lower bounds are inside
      {1.25f, 0.0f, 1, false, 0, 0, 0.0f, 0.0f},    // the upper x bound is outside
      {0.0f, 0.5f, 1, false, 0, 0, 0.0f, 0.0f},     // the upper y bound is outside
      {-1.3f, 0.0f, 1, false, 0, 0, 0.0f, 0.0f},    // west of the window
      {0.0f, -0.6f, 1, false, 0, 0, 0.0f, 0.0f},    // south of it
      {1.0f, 0.375f, 1, true, 5, 4, 0.5f, 0.5f},    // the last stencil of the grid
      {kNaN, 0.0f, 1, false, 0, 0, 0.0f, 0.0f},
      // Margin 2: -0.75 <= rx < 0.75, -0.25 <= ry < 0.25.
      {-0.75f, -0.25f, 2, true, 2, 2, 0.0f, 0.0f},
      {-0.8f, 0.0f, 2, false, 0, 0, 0.0f, 0.0f},
      // Margin 4 leaves no window in 8 columns.
      {0.0f, 0.0f, 4, false, 0, 0, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const StencilPlace p = locate_stencil(c.rx, c.ry, g.grid(), c.margin);
    ASSERT_EQ(p.inside, c.inside) << c.rx << " " << c.ry << " margin " << c.margin;
    if (!c.inside) continue;
    EXPECT_EQ(p.c, c.c) << c.rx;
    EXPECT_EQ(p.r, c.r) << c.ry;
    EXPECT_EQ(p.tx, c.tx) << c.rx;
    EXPECT_EQ(p.ty, c.ty) << c.ry;
  }
}

TEST(LocateStencil, TargetsOnTheWindowEdgeAreMovedInsideTheGrid) {
  // The second column lies just below 1 and the seventh just above 6, so
  // the quotients of targets on the margin-1 window's edges would put the
  // stencil one column outside the 8 columns.
  Field2 rlon(8, 7), rlat(8, 7);
  for (int j = 1; j <= 7; ++j)
    for (int i = 1; i <= 8; ++i) {
      rlon(i, j) = static_cast<float>(i - 1);
      rlat(i, j) = static_cast<float>(j - 1);
    }
  for (int j = 1; j <= 7; ++j) {
    rlon(2, j) = 0.99999994f;
    rlon(7, j) = 6.0000005f;
  }
  const RotatedSourceGrid grid{&rlon, &rlat, 1.0f, 1.0f};
  const StencilPlace west = locate_stencil(0.99999994f, 2.0f, grid, 1);
  ASSERT_TRUE(west.inside);
  EXPECT_EQ(west.c, 1);
  EXPECT_EQ(west.tx, 0.0f);
  const StencilPlace east = locate_stencil(6.0f, 2.0f, grid, 1);
  ASSERT_TRUE(east.inside);
  EXPECT_EQ(east.c, 5);  // columns 5..8
  EXPECT_EQ(east.tx, 1.0f);
}

TEST(InterpolateAt, NodesLinearFieldsAndTheUndefinedValue) {
  Field2 f(8, 7);
  for (int j = 1; j <= 7; ++j)
    for (int i = 1; i <= 8; ++i) f(i, j) = static_cast<float>(10 * i + j);
  const auto at = [&f](int c, int r, float tx, float ty) {
    StencilPlace p{true, c, r, tx, ty};
    return interpolate_at(f.span(), 8, p, lagrange4_weights(tx), lagrange4_weights(ty));
  };
  EXPECT_EQ(at(2, 3, 0.0f, 0.0f), 34.0f);  // point (c+1, r+1) exactly
  EXPECT_EQ(at(2, 3, 0.5f, 0.5f), 39.5f);  // a linear field is reproduced
  EXPECT_NEAR(at(5, 4, 0.25f, 0.75f), 68.25f, 1e-4);  // column 6.25, row 5.75
  f(1, 1) = kUndef;  // outside the stencil of (2, 3)
  EXPECT_EQ(at(2, 3, 0.5f, 0.5f), 39.5f);
  f(5, 6) = kUndef;  // its last column and row
  EXPECT_EQ(at(2, 3, 0.5f, 0.5f), kUndef);
}

TEST(SnappedGridOrigin, NodesOnMultiplesOfTheSpacing) {
  // nint((-58.37 + 60) / 0.04) = nint(40.75) = 41; (41 - 125) * 0.04 - 60.
  const float lon0 = snapped_grid_origin(251, 0.04f, -58.37f, -60.0f);
  EXPECT_NEAR(lon0, -63.36f, 2e-5);
  EXPECT_NEAR(lon0 + 125.0f * 0.04f, -58.36f, 2e-5);
  EXPECT_EQ(snapped_grid_origin(1, 0.5f, 1.3f, 0.0f), 1.5f);    // nint(2.6) = 3
  EXPECT_EQ(snapped_grid_origin(5, 0.5f, -1.3f, 0.0f), -2.5f);  // (-3 - 2) * 0.5
}

}  // namespace
