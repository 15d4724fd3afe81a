/*
 * Tests the interpolation kernels: the 4 × 4 stencil sum of cubic_interpo, the threefold
 * refinement of refine_grid3x, and the clamps applied to refined fields. Stencils and grids use
 * 1-based (i, j) indexing with i running fastest, the layout the kernels read. Refinement tests
 * check that old points are copied exactly, that new points stay within their neighbours' range,
 * and how far one undefined source point spreads. Sizes the kernel refuses end the process, so
 * they run in a child and are judged by its exit status and message.
 */
#include "interp_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "run_program.hpp"
#include "surface_stack_lines.hpp"

using namespace tevanor;

namespace {

// Any stencil or source point equal to this marks the result undefined.
constexpr float kUndef = 1.0e25f;

// F(i, j) as in the stencil layout.
float& at(Stencil& f, int i, int j) { return f[(i - 1) + 4 * (j - 1)]; }

// Distinct values (10 i + j) × 0.37, so picking the wrong point or mixing up i and j shows in the
// result.
Stencil ramp_stencil() {
  Stencil f{};
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) at(f, i, j) = static_cast<float>(10 * i + j) * 0.37f;
  return f;
}

// Same layout as the stencil, with nx points per row.
struct Grid {
  int nx, ny;
  std::vector<float> v;
  Grid(int nx_, int ny_, float fill = 0.0f) : nx(nx_), ny(ny_), v(nx_ * ny_, fill) {}
  float& operator()(int i, int j) { return v[(i - 1) + nx * (j - 1)]; }
};

// The target is 3n - 2 points per side, so old point i lands on 3i - 2. It is pre-filled with -7
// so that any point the kernel leaves unwritten stands out.
Grid refined(Grid& src) {
  Grid dst(3 * src.nx - 2, 3 * src.ny - 2, -7.0f);
  refine_grid3x(src.v, dst.v, kUndef, dst.nx, dst.ny, src.nx, src.ny, 1);
  return dst;
}

}  // namespace

TEST(CubicInterpo, PicksThePointAndKeepsConstants) {
  const Weights4 pick = {0.0f, 1.0f, 0.0f, 0.0f};
  Stencil f = ramp_stencil();
  float out = -1.0f;
  // These weights select the second node in both directions, which is F(2, 2).
  cubic_interpo(out, f, pick, pick, kUndef);
  EXPECT_EQ(out, at(f, 2, 2));

  Stencil constant;
  constant.fill(301.25f);
  const Weights4 odd = {0.3f, -0.7f, 1.9f, 0.11f};
  // The x weights sum to 1.61, so an unweighted-sum result would be 1.61 × 301.25. The expected
  // constant holds only because the result is held to the range of the middle values.
  cubic_interpo(out, constant, odd, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}, kUndef);
  EXPECT_EQ(out, 301.25f);
}

TEST(CubicInterpo, OneUndefinedValueAnywhereSpoilsTheResult) {
  const Weights4 w = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= 4; ++i) {
      Stencil f = ramp_stencil();
      at(f, i, j) = kUndef;
      float out = 0.0f;
      cubic_interpo(out, f, w, w, kUndef);
      EXPECT_EQ(out, kUndef) << i << "," << j;
    }
  }
}

TEST(CubicInterpo, OvershootIsHeldToTheMiddleValues) {
  // Columns valued 0, 0, 0, 1: the unclamped sum with the weights of t = 0.5
  // is -0.0625.
  Stencil f{};
  for (int j = 1; j <= 4; ++j) at(f, 4, j) = 1.0f;
  const Weights4 half = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
  float out = 5.0f;
  cubic_interpo(out, f, half, half, kUndef);
  EXPECT_EQ(out, 0.0f);
}

TEST(RefineGrid3x, ThreeByThreeIsBilinearBetweenOldPoints) {
  Grid src(3, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) src(i, j) = 2.0f * i + 5.0f * j + 0.5f * i * j;
  Grid dst = refined(src);
  ASSERT_EQ(dst.nx, 7);
  for (int q = 1; q <= 7; ++q) {
    for (int p = 1; p <= 7; ++p) {
      // Target point p lies at source coordinate 1 + (p - 1) / 3. The field is bilinear, so it
      // must come back up to rounding.
      const double x = 1.0 + (p - 1) / 3.0, y = 1.0 + (q - 1) / 3.0;
      EXPECT_NEAR(dst(p, q), 2.0 * x + 5.0 * y + 0.5 * x * y, 1e-4) << p << "," << q;
    }
  }
  // Old points are copied bit for bit, not recomputed.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dst(3 * i - 2, 3 * j - 2), src(i, j));
}

TEST(RefineGrid3x, OldPointsExactAndNewPointsNeverOvershoot) {
  // A step from 0 to 1 between columns 4 and 5 and a wavy row pattern: an
  // unclamped cubic would leave [0, 1] near the step.
  Grid src(9, 8);
  for (int j = 1; j <= 8; ++j)
    for (int i = 1; i <= 9; ++i) src(i, j) = i <= 4 ? 0.0f : (j % 2 ? 1.0f : 0.75f);
  Grid dst = refined(src);
  for (int j = 1; j <= 8; ++j)
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(dst(3 * i - 2, 3 * j - 2), src(i, j));
  for (float v : dst.v) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(RefineGrid3x, OneUndefinedSourcePointSpoilsExactly81TargetPoints) {
  const int i = 5, j = 5;
  Grid src(10, 10);
  for (int b = 1; b <= 10; ++b)
    for (int a = 1; a <= 10; ++a) src(a, b) = 280.0f + 0.5f * a - 0.25f * b;
  src(i, j) = kUndef;
  Grid dst = refined(src);
  // Relative to the undefined point at 3i - 2, these offsets are -5 to 5 except ±3. The points at
  // ±3 are the neighbouring old points, which stay exact. Nine offsets per axis give 9 × 9 = 81
  // points.
  const std::set<int> offsets = {-7, -6, -4, -3, -2, -1, 0, 2, 3};
  int undefined = 0;
  for (int q = 1; q <= dst.ny; ++q) {
    for (int p = 1; p <= dst.nx; ++p) {
      const bool expected = offsets.count(p - 3 * i) && offsets.count(q - 3 * j);
      EXPECT_EQ(dst(p, q) == kUndef, expected) << p << "," << q;
      undefined += dst(p, q) == kUndef;
    }
  }
  EXPECT_EQ(undefined, 81);
}

TEST(RefineGrid3x, LevelsAreRefinedIndependently) {
  // Two levels: level 2 holds an undefined point, level 1 stays clean.
  const int nx = 6, ny = 5, nz = 2;
  std::vector<float> src(nx * ny * nz, 3.0f);
  // Level 2 at zero-based (2, 2), which is point (3, 3).
  src[nx * ny + 2 + nx * 2] = kUndef;
  std::vector<float> dst((3 * nx - 2) * (3 * ny - 2) * nz);
  refine_grid3x(src, dst, kUndef, 3 * nx - 2, 3 * ny - 2, nx, ny, nz);
  const std::size_t plane = (3 * nx - 2) * (3 * ny - 2);
  for (std::size_t p = 0; p < plane; ++p) EXPECT_EQ(dst[p], 3.0f);
  int undefined = 0;
  for (std::size_t p = plane; p < 2 * plane; ++p) undefined += dst[p] == kUndef;
  EXPECT_GT(undefined, 0);
}

TEST(RefineGrid3x, SizesThatAreNotThreefoldEndTheRun) {
  struct Case { int nxo, nyo, nxi, nyi; std::size_t src, dst; } cases[] = {
      {8, 7, 3, 3, 9, 56},   // nxo is not 3 * nxi - 2
      {7, 7, 3, 3, 8, 49},   // source array too short
      {7, 7, 0, 3, 0, 49},   // no points
  };
  for (const auto& c : cases) {
    // The refusal ends the process, so each case runs in a child.
    const auto result = test::run_in_child([&] {
      std::vector<float> src(c.src), dst(c.dst);
      refine_grid3x(src, dst, kUndef, c.nxo, c.nyo, c.nxi, c.nyi, 1);
    });
    EXPECT_EQ(result.exit_status, 127) << test::describe(result);
    EXPECT_NE(result.err.find("tevanor: cannot refine"), std::string::npos) << result.err;
  }
}

TEST(ClampTable, UndefinedValuesSurviveEveryClamp) {
  // Negative values go to 0, and undefined values pass through every clamp unchanged.
  std::vector<float> q = {-0.001f, 0.002f, kUndef, 0.0f};
  clamp_non_negative(q);
  EXPECT_EQ(q, (std::vector<float>{0.0f, 0.002f, kUndef, 0.0f}));

  std::vector<float> rh = {101.5f, 99.0f, kUndef, 100.0f};
  clamp_relative_humidity(rh, kUndef);
  EXPECT_EQ(rh, (std::vector<float>{100.0f, 99.0f, kUndef, 100.0f}));

  std::vector<float> td = {290.0f, 285.0f, kUndef, 270.0f};
  const std::vector<float> tt = {289.0f, 286.0f, kUndef, kUndef};
  // Dew points above the temperature drop to it (290 to 289). Where the temperature is undefined,
  // the dew point is left as it is (270).
  clamp_dew_point(td, tt);
  EXPECT_EQ(td, (std::vector<float>{289.0f, 285.0f, kUndef, 270.0f}));
}

// Runs long enough to be clamped on the threads: every value is clamped
// as in a short run (the four cases above, repeated over 300,001 values).
TEST(ClampTable, LongRunsClampEveryValue) {
  // 300,001 is 4 × 75,000 + 1, so the repeated pattern ends on its first case.
  constexpr std::size_t kCount = 300'001;
  const auto repeated = [](std::vector<float> four) {
    std::vector<float> v(kCount);
    for (std::size_t n = 0; n < kCount; ++n) v[n] = four[n % 4];
    return v;
  };
  std::vector<float> q = repeated({-0.001f, 0.002f, kUndef, 0.0f});
  clamp_non_negative(q);
  EXPECT_EQ(q, repeated({0.0f, 0.002f, kUndef, 0.0f}));

  std::vector<float> rh = repeated({101.5f, 99.0f, kUndef, 100.0f});
  clamp_relative_humidity(rh, kUndef);
  EXPECT_EQ(rh, repeated({100.0f, 99.0f, kUndef, 100.0f}));

  std::vector<float> td = repeated({290.0f, 285.0f, kUndef, 270.0f});
  clamp_dew_point(td, repeated({289.0f, 286.0f, kUndef, kUndef}));
  EXPECT_EQ(td, repeated({289.0f, 285.0f, kUndef, 270.0f}));
}

// Plane numbers are 1-based, so plane p + 1 names line p. The two stacks differ in wording and in
// the 2 m planes, so each has its own table. Both must still clamp the same ten names in the same
// order.
TEST(ClampTable, BothStacksClampTheSameTenFields) {
  const std::vector<std::string> non_negative = {"sm",  "z0m", "z0t", "uf", "prc",
                                                 "cwh", "qqh", "qs",  "ssq", "q10"};
  const struct {
    std::vector<VariableLine> lines;
    std::span<const int> table;
  } stacks[] = {
      {surface_stack_lines(false, StackWording::Rotated), kNonNegativeStackPlanes},
      {surface_stack_lines(false, StackWording::Standard, true), kNonNegativeStackPlanesWith2m},
  };
  for (const auto& stack : stacks) {
    std::vector<std::string> clamped;
    for (std::size_t p = 0; p < stack.lines.size(); ++p)
      if (is_non_negative_plane(stack.table, static_cast<int>(p) + 1))
        clamped.push_back(stack.lines[p].name);
    EXPECT_EQ(clamped, non_negative) << stack.lines.size() << " planes";
  }
}
