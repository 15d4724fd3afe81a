/*
 * Tests build_standard_grid and interpolate_to_standard_grid. build_standard_grid sizes and places
 * a regular lat-lon grid over a rotated A-grid frame; interpolate_to_standard_grid fills that
 * grid's stack planes and level fields from a source grid. The build tests check sizes from box
 * width, spacing and aspect ratio, placement about the rotated origin or a storm point, fatal
 * settings run in a child process, and the fallback when no grid can be placed. InterpolationCase
 * fills every source field with a function linear in rotated coordinates. Inside the margin-4
 * window, outputs are therefore compared with the exact linear value; outside it they must be
 * kUndef.
 */
#include "standard_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "basic_frame_fixture.hpp"
#include "message_streams.hpp"
#include "run_program.hpp"

using namespace tevanor;
using test::kUndef;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 101 x 81 A-grid at 0.04 degrees about (-60, 20).
test::SyntheticFrame grid_frame() { return test::SyntheticFrame(101, 81, 1, 0.04f, 0.04f, -60.0f, 20.0f); }

TEST(BuildStandardGrid, SizesSpacingAndPlacement) {
  test::SyntheticFrame f = grid_frame();
  RunSettings& s = f.config.settings;
  // Domain 2 takes its size from box_width; domain 1, further down, from box_width_d1.
  s.domain_id = 2;
  s.box_width = 10.0f;
  s.box_width_d1 = 2.0f;
  StormFix fix;
  StandardGrid grid;
  // 10 / 0.04 = 250 -> 251; 251 * 0.8 = 200.8 -> 201.
  build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, 0.04f, grid);
  EXPECT_EQ(grid.nxo, 251);
  EXPECT_EQ(grid.nyo, 201);
  EXPECT_EQ(grid.dxo, 0.04f);
  EXPECT_EQ(grid.dyo, 0.04f);
  // The domain centre point is the rotated origin (-60, 20): 125 and 100
  // steps from the first node.
  EXPECT_NEAR(grid.std_lon(1, 1), -65.0f, 1e-4);
  EXPECT_NEAR(grid.std_lat(1, 1), 16.0f, 1e-4);
  EXPECT_NEAR(grid.std_lon(251, 201), -55.0f, 1e-4);
  EXPECT_NEAR(grid.std_lat(251, 201), 24.0f, 1e-4);
  // Longitude is constant down a column and latitude along a row, so the standard grid is regular
  // in true latitude and longitude.
  EXPECT_EQ(grid.std_lon(7, 1), grid.std_lon(7, 150));
  EXPECT_EQ(grid.std_lat(1, 9), grid.std_lat(200, 9));
  // Centre node (126, 101) lies on the rotated origin, so both of its rotated coordinates are
  // zero.
  EXPECT_NEAR(grid.std_rlon(126, 101), 0.0f, 1e-4);
  EXPECT_NEAR(grid.std_rlat(126, 101), 0.0f, 1e-4);
  EXPECT_GT(grid.std_rlat(126, 201), 3.9f);  // north of the centre in rotated terms

  s.domain_id = 1;  // box_width_d1: 2 / 0.04 = 50 -> 51
  build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, 0.04f, grid);
  EXPECT_EQ(grid.nxo, 51);
  EXPECT_EQ(grid.nyo, 41);  // 40.8

  s.grid_spacing = 0.1f;  // overrides the source spacing in both directions
  // dy is changed to show it is ignored once grid_spacing is set. A width of 2 at spacing 0.1
  // gives 20 steps, so 21 columns.
  f.domain.dy = 0.06f;
  build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, 0.04f, grid);
  EXPECT_EQ(grid.nxo, 21);
  EXPECT_EQ(grid.dxo, 0.1f);
  EXPECT_EQ(grid.dyo, 0.1f);
}

TEST(BuildStandardGrid, CentredOnTheStormItStaysOnTheLattice) {
  test::SyntheticFrame f = grid_frame();
  RunSettings& s = f.config.settings;
  s.box_width_d1 = 2.0f;
  s.center_on_storm = 1;
  StormFix fix;
  // The storm column lies 29 columns east of the frame's centre column 51, so the grid must move
  // off the origin.
  fix.storm_i = 80;
  fix.storm_j = 20;
  StandardGrid grid;
  build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, 0.04f, grid);
  ASSERT_EQ(grid.nxo, 51);
  // With 51 x 41 points, the centre node is (26, 21).
  const float mid_lon = grid.std_lon(26, 21), mid_lat = grid.std_lat(26, 21);
  // The centre may sit up to half a 0.04 spacing from the storm point, because the grid snaps to
  // the lattice checked below.
  EXPECT_LE(std::fabs(mid_lon - f.geometry.xx(80, 20)), 0.02f + 1e-4f);
  EXPECT_LE(std::fabs(mid_lat - f.geometry.yy(80, 20)), 0.02f + 1e-4f);
  // The first node is a whole number of 0.04 steps from (-60, 20), so the storm-centred grid
  // shares nodes with the origin-centred one.
  const float steps_lon = (grid.std_lon(1, 1) + 60.0f) / 0.04f;
  const float steps_lat = (grid.std_lat(1, 1) - 20.0f) / 0.04f;
  EXPECT_NEAR(steps_lon, std::round(steps_lon), 1e-3);
  EXPECT_NEAR(steps_lat, std::round(steps_lat), 1e-3);
  EXPECT_GT(mid_lon, -60.0f + 1.0f);  // it did follow the storm east
}

TEST(BuildStandardGrid, SettingsThatBreakTheGridEndTheRun) {
  struct Case {
    const char* what;
    std::function<void(RunSettings&, StormFix&)> spoil;
    float dxs;
    const char* diagnostic;
  } cases[] = {
      {"no spacing", [](RunSettings&, StormFix&) {}, 0.0f, "spacing 0.00000 is not a positive"},
      {"NaN spacing", [](RunSettings&, StormFix&) {}, kNaN, "is not a positive finite number"},
      {"negative aspect ratio", [](RunSettings& s, StormFix&) { s.aspect_ratio = -0.8f; }, 0.04f,
       "a grid of 51 x -39 points is empty"},
      {"infinite width", [](RunSettings& s, StormFix&) { s.box_width_d1 = INFINITY; }, 0.04f,
       "is out of range"},
  };
  for (const auto& c : cases) {
    // Each case runs in a child process because a failing build ends it with status 127.
    const auto result = test::run_in_child([&] {
      test::SyntheticFrame f = grid_frame();
      f.config.settings.box_width_d1 = 2.0f;
      StormFix fix;
      c.spoil(f.config.settings, fix);
      StandardGrid grid;
      build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, c.dxs, grid);
    });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << c.what << ": " << result.err;
  }
}

// A source grid over the A-grid of a frame, with planes and level fields
// of its own, and the standard grid over it.
struct InterpolationCase {
  // 41 x 31 points at 0.1 degrees: a 4 x 3 degree frame about (-60, 20).
  test::SyntheticFrame f{41, 31, 1, 0.1f, 0.1f, -60.0f, 20.0f};
  std::array<Field2, kBasicStackPlanes> planes;
  std::array<Field3, kBasicLevelFieldCount> levels;
  BasicSourceGrid source;
  StandardGrid grid;
  StandardGridFields out;

  // Plane p: 2 rlon + 3 rlat + base; level field value at level L adds L.
  static float plane_base(int p) { return 1000.0f + 10.0f * static_cast<float>(p); }
  // rh, tt and td get low bases so that, at the levels checked, rh stays below 100 (at most 50 +
  // 8.5 + 20) and td below tt. The clamps therefore leave the linear values untouched.
  static float level_base(int field) {
    if (field == kBasicRH) return 50.0f;
    if (field == kBasicTT) return 500.0f;
    if (field == kBasicTD) return 400.0f;
    return 1000.0f + 100.0f * static_cast<float>(field);
  }
  static float linear(float rlon, float rlat) { return 2.0f * rlon + 3.0f * rlat; }

  InterpolationCase() {
    const GridSizes& s = f.sizes;
    for (int p = 0; p < kBasicStackPlanes; ++p) {
      planes[p].resize(s.nx, s.ny);
      f.fill_rotated(planes[p], [p](float x, float y) { return linear(x, y) + plane_base(p + 1); });
    }
    for (int n = 0; n < kBasicLevelFieldCount; ++n) {
      levels[n].resize(s.nx, s.ny, kBasicLevelCount);
      for (int k = 1; k <= kBasicLevelCount; ++k)
        for (int j = 1; j <= s.ny; ++j)
          for (int i = 1; i <= s.nx; ++i)
            levels[n](i, j, k) = linear(f.geometry.rlon(i, j), f.geometry.rlat(i, j)) +
                                 level_base(n) + static_cast<float>(k);
    }
    source.nxs = s.nx;
    source.nys = s.ny;
    source.dxs = f.domain.dx;
    source.dys = f.domain.dy;
    // source holds pointers into this object's own geometry, planes and levels, so an
    // InterpolationCase is used where it is built.
    source.srlon = &f.geometry.rlon;
    source.srlat = &f.geometry.rlat;
    for (int p = 0; p < kBasicStackPlanes; ++p) source.stack[p] = &planes[p];
    for (int n = 0; n < kBasicLevelFieldCount; ++n) source.levels[n] = &levels[n];
    // 6 degrees at 0.1: 61 x 49 points, wider than the 4 x 3 degree domain.
    f.config.settings.box_width_d1 = 6.0f;
    StormFix fix;
    build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, 0.1f, grid);
  }

  // The margin-4 window of the A-grid.
  bool in_window(int i, int j) const {
    // Bounds are read from column 1 for rotated latitude and row 1 for rotated longitude. A target
    // is inside when it lies between A-grid rows 5 and ny - 4 and columns 5 and nx - 4, the upper
    // edges excluded.
    const Field2& rlon = f.geometry.rlon;
    const Field2& rlat = f.geometry.rlat;
    const float rx = grid.std_rlon(i, j), ry = grid.std_rlat(i, j);
    return rlat(1, 5) <= ry && ry < rlat(1, f.sizes.ny - 4) && rlon(5, 1) <= rx &&
           rx < rlon(f.sizes.nx - 4, 1);
  }
};

// A centre known only in the frame that gives no grid: the frame's grid
// lies about CEN_LON, CEN_LAT and all its values are undefined, so the
// product still writes its records and every file keeps whole frames.
TEST(BuildStandardGrid, AFrameWhoseGridCannotBePlacedIsUndefinedAboutTheOrigin) {
  struct Case {
    const char* what;
    int storm_i;
    float spacing;
  } cases[] = {
      {"storm off the grid", 0, 0.0f},
      {"offset beyond the integers", 80, 1e-9f},  // 3.6 degrees east is 3.6e9 spacings
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InterpolationCase t;
    RunSettings& s = t.f.config.settings;
    s.center_on_storm = 1;
    // The second case uses a tiny box at a tiny spacing, which keeps the grid small while the
    // storm offset measured in spacings exceeds the int range.
    s.box_width_d1 = c.spacing > 0.0f ? 9e-9f : 2.0f;
    s.grid_spacing = c.spacing;
    StormFix fix;
    fix.storm_i = c.storm_i;
    fix.storm_j = 10;
    std::string warning;
    {
      std::ostringstream err;
      // Warnings go to the second stream. It is reset before err leaves its block, so no later
      // message reaches a destroyed stream.
      set_message_streams(nullptr, &err);
      build_standard_grid(t.f.config, t.f.sizes, t.f.domain, t.f.geometry, fix, 0.1f, t.grid);
      set_message_streams(nullptr, nullptr);
      warning = err.str();
    }
    EXPECT_FALSE(t.grid.placed);
    EXPECT_NE(warning.find("tevanor: warning: basic product standard latlon grid: no grid can be "
                           "placed about point (" + std::to_string(c.storm_i) + ", 10) in this frame"),
              std::string::npos)
        << warning;
    // Even when not placed, the grid keeps its size and is centred on CEN_LON, CEN_LAT.
    const int mid_i = (t.grid.nxo + 1) / 2, mid_j = (t.grid.nyo + 1) / 2;
    EXPECT_NEAR(t.grid.std_lon(mid_i, mid_j), -60.0f, 1e-4);
    EXPECT_NEAR(t.grid.std_lat(mid_i, mid_j), 20.0f, 1e-4);
    interpolate_to_standard_grid(t.f.config, t.source, t.grid, t.out);
    // With no targets, every stack and level value must stay kUndef, so the frame's records are
    // still written whole.
    EXPECT_TRUE(t.out.targets.empty());
    for (float v : t.out.stack.span()) ASSERT_EQ(v, kUndef);
    for (const Field3& level : t.out.levels)
      for (float v : level.span()) ASSERT_EQ(v, kUndef);
  }
}

TEST(InterpolateToStandardGrid, InsideTheWindowLinearFieldsAreReproduced) {
  InterpolationCase t;
  interpolate_to_standard_grid(t.f.config, t.source, t.grid, t.out);
  // A width of 6 at spacing 0.1 gives 61 columns, and 61 * 0.8 = 48.8 rounds to 49 rows.
  ASSERT_EQ(t.out.stack.nx(), 61);
  ASSERT_EQ(t.out.stack.ny(), 49);
  ASSERT_EQ(t.out.stack.nz(), kBasicStackPlanes);
  int inside = 0, outside = 0;
  for (int j = 1; j <= t.grid.nyo; ++j) {
    for (int i = 1; i <= t.grid.nxo; ++i) {
      const float lin = InterpolationCase::linear(t.grid.std_rlon(i, j), t.grid.std_rlat(i, j));
      if (!t.in_window(i, j)) {
        ++outside;
        EXPECT_EQ(t.out.stack(i, j, 3), kUndef) << i << " " << j;
        EXPECT_EQ(t.out.levels[kBasicRH](i, j, 20), kUndef) << i << " " << j;
        continue;
      }
      ++inside;
      // The 2e-3 tolerance allows only float rounding, since the data are linear in the rotated
      // coordinates.
      for (int p : {1, 4, 19, 24})
        EXPECT_NEAR(t.out.stack(i, j, p), lin + InterpolationCase::plane_base(p), 2e-3) << p;
      for (int n : {kBasicUU, kBasicTT, kBasicTD, kBasicRH})
        for (int k : {1, 20})
          EXPECT_NEAR(t.out.levels[n](i, j, k), lin + InterpolationCase::level_base(n) + k, 2e-3)
              << n << " " << k;
    }
  }
  // Both counts above 500 show that the 61 x 49 grid reaches well past the window and that both
  // branches were checked.
  EXPECT_GT(inside, 500);
  EXPECT_GT(outside, 500);
}

TEST(InterpolateToStandardGrid, ClampsAndTheUndefinedValue) {
  InterpolationCase t;
  // The array is 0-based, while output planes are numbered from 1.
  t.planes[4 - 1].fill(-1.0f);                        // sm: never negative
  t.planes[22 - 1].fill(-0.5f);                       // q10
  // td2 is set to t02 + 5, so the output must be clamped down to t02.
  t.planes[kStackPlaneTd2 - 1] = t.planes[kStackPlaneT02 - 1];
  for (float& v : t.planes[kStackPlaneTd2 - 1].span()) v += 5.0f;  // td2 above t02
  t.planes[3 - 1].fill(-7.0f);                        // zs is not clamped
  t.levels[kBasicRH].fill(120.0f);
  // A single undefined source point near the frame centre (21, 16).
  t.levels[kBasicRH](20, 15, 3) = kUndef;             // below the ground
  t.levels[kBasicQQ].fill(-0.001f);
  t.levels[kBasicTD] = t.levels[kBasicTT];
  for (float& v : t.levels[kBasicTD].span()) v += 1.0f;  // td above tt
  interpolate_to_standard_grid(t.f.config, t.source, t.grid, t.out);

  int undefined_rh = 0;
  for (int j = 1; j <= t.grid.nyo; ++j) {
    for (int i = 1; i <= t.grid.nxo; ++i) {
      if (!t.in_window(i, j)) {
        EXPECT_EQ(t.out.stack(i, j, 4), kUndef);
        EXPECT_EQ(t.out.levels[kBasicQQ](i, j, 1), kUndef);
        continue;
      }
      EXPECT_EQ(t.out.stack(i, j, 4), 0.0f);
      EXPECT_EQ(t.out.stack(i, j, 22), 0.0f);
      EXPECT_EQ(t.out.stack(i, j, 3), -7.0f);
      EXPECT_EQ(t.out.stack(i, j, kStackPlaneTd2), t.out.stack(i, j, kStackPlaneT02));
      EXPECT_EQ(t.out.levels[kBasicQQ](i, j, 1), 0.0f);
      EXPECT_EQ(t.out.levels[kBasicTD](i, j, 2), t.out.levels[kBasicTT](i, j, 2));
      EXPECT_EQ(t.out.levels[kBasicRH](i, j, 1), 100.0f);
      const float rh3 = t.out.levels[kBasicRH](i, j, 3);
      // Targets whose interpolation uses the undefined source point become undefined; every other
      // target is capped at 100.
      if (rh3 == kUndef) {
        ++undefined_rh;
      } else {
        EXPECT_EQ(rh3, 100.0f);
      }
    }
  }
  // The undefined source point lies in the stencils of a few targets
  // (0.1 degree spacings on both grids: about a 4 x 4 block).
  EXPECT_GE(undefined_rh, 9);
  EXPECT_LE(undefined_rh, 25);
}

}  // namespace
