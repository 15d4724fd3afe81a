#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "cylinder_test_frame.hpp"
#include "float_mode.hpp"
#include "run_program.hpp"
#include "storm_cylinder.hpp"

using namespace tevanor;
using test::ChildResult;
using test::CylinderFrame;
using test::describe;
using test::run_in_child;
using test::height_value;
using test::kFixPoint;
using test::kUndefined;
using test::plane_value;

namespace {

// Height field numbers of the fixture.
enum { hUU = 1, hVV, hWW, hTT, hTD, hQT, hPP, hQQ, hCW, hRH, hUX, hVX };

// Cylinder level fields that are bilinear values of one height field, with
// that field's number.
struct Bilinear {
  const char* name;
  Field3 CylinderSample::*field;
  int height_field;
};
const Bilinear kBilinear[] = {
    {"pp", &CylinderSample::pp, hPP}, {"qq", &CylinderSample::qq, hQQ},
    {"cw", &CylinderSample::cw, hCW}, {"tt", &CylinderSample::tt, hTT},
    {"td", &CylinderSample::td, hTD}, {"qt", &CylinderSample::qt, hQT},
    {"ww", &CylinderSample::ww, hWW}, {"ux", &CylinderSample::ux, hUX},
    {"vx", &CylinderSample::vx, hVX}, {"rh", &CylinderSample::rh, hRH},
};

// Where point (a, r) lies, in A-grid indices, on the fixture's grid of
// 1000 m spacings: r * dr_km points from the centre in the direction
// 1.5 pi - a * 2 pi / n_az (counter-clockwise from east).
struct Position {
  double x, y;
};
Position position(int a, int r, int n_az, double dr_km, int ic = kFixPoint, int jc = kFixPoint) {
  const double theta = 1.5 * M_PI - a * 2.0 * M_PI / n_az;
  return {ic + r * dr_km * std::cos(theta), jc + r * dr_km * std::sin(theta)};
}

// The four stencil points of a position lie in the usable window 4..38.
bool inside_window(const Position& p) {
  const double ci = std::floor(p.x), cj = std::floor(p.y);
  return ci >= 4 && ci + 1 <= 38 && cj >= 4 && cj + 1 <= 38;
}

// Single-precision rounding of a bilinear value; a point misplaced by one
// grid point would be off by at least 0.25.
double tolerance(double value) { return 1e-6 * std::fabs(value) + 1e-3; }

std::vector<Field3*> all_level_fields(CylinderSample& c) {
  return {&c.pp, &c.qq, &c.cw, &c.tt, &c.td, &c.qt, &c.uu, &c.vv, &c.ww, &c.ux, &c.vx, &c.mw, &c.rh};
}

}  // namespace

TEST(CylinderDimensions, RingsAzimuthsAndSpacingFromTheSettings) {
  struct Case { float radius, dr, dazimuth, dy; float cyl_dr; int n_r, n_az; float dr_m; } cases[] = {
      {300, 0, 0, 0.09f, 9, 33, 90, 9000},   // cyl_dr from DY: nint(9); 300 / 9 = 33.3
      {200, 10, 5, 0.09f, 10, 20, 72, 10000},
      {200, 10, 0, 0.09f, 10, 20, 60, 10000},
      {4, 10, 0, 0.09f, 10, 0, 9, 10000},    // ring 0 alone
      {100, 7.5f, 7, 0.09f, 7.5f, 13, 51, 7500},  // 13.33 rings, 51.43 azimuths
      {45, 0, 720, 0.015f, 2, 23, 1, 2000},  // nint(1.5) = 2 km; 22.5 rounds away from zero
  };
  for (const auto& c : cases) {
    RunSettings s;
    s.cyl_radius = c.radius;
    s.cyl_dr = c.dr;
    s.cyl_dazimuth = c.dazimuth;
    const CylinderDimensions d = cylinder_dimensions(s, c.dy);
    EXPECT_EQ(d.cyl_dr, c.cyl_dr) << c.radius << " " << c.dr;
    EXPECT_EQ(d.n_r, c.n_r) << c.radius << " " << c.dr;
    EXPECT_EQ(d.n_az, c.n_az) << c.radius << " " << c.dazimuth;
    EXPECT_EQ(d.dr_m, c.dr_m);
    EXPECT_EQ(d.dtheta, 6.2831855f / static_cast<float>(c.n_az));
  }
}

TEST(CylinderDimensions, AutomaticAzimuthCounts) {
  const std::pair<int, int> cases[] = {{0, 9},    {1, 9},     {2, 9},     {3, 9},    {5, 15},
                                       {10, 30},  {15, 36},   {20, 60},   {25, 72},  {28, 72},
                                       {29, 90},  {33, 90},   {40, 120},  {50, 150}, {100, 300},
                                       {287, 900}, {1000, 3000}};
  for (const auto& [n_r, n_az] : cases) EXPECT_EQ(automatic_azimuth_count(n_r), n_az) << n_r;
}

TEST(CylinderDimensions, SettingsWithoutAUsableCylinderEndTheRun) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float radius, dr, dazimuth, dy; const char* diagnostic; } cases[] = {
      {200, -5, 0, 0.09f, "the ring spacing cyl_dr -5.00000 km is not positive"},
      {200, 0, 0, 0.004f, "the ring spacing cyl_dr 0.00000 km is not positive"},  // nint(0.4)
      {-100, 10, 0, 0.09f, "the ring count -10 is negative"},
      {200, 10, 800, 0.09f, "cyl_dazimuth 800.00000 gives no azimuth"},
      {200, 10, 1e-30f, 0.09f, "the azimuth count 360 / cyl_dazimuth"},
      {inf, 10, 0, 0.09f, "the ring count cyl_radius / cyl_dr"},
      {2e7f, 1, 5, 0.09f, "the ring count cyl_radius / cyl_dr"},
      {5e6f, 1, 0.001f, 0.09f, "does not fit one record"},
  };
  for (const auto& c : cases) {
    RunSettings s;
    s.cyl_radius = c.radius;
    s.cyl_dr = c.dr;
    s.cyl_dazimuth = c.dazimuth;
    const auto result = test::run_in_child([&] { cylinder_dimensions(s, c.dy); });
    EXPECT_EQ(result.exit_status, 127) << c.diagnostic << "\n" << test::describe(result);
    EXPECT_NE(result.err.find("cannot sample the storm cylinder: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << result.err;
  }
}

TEST(StormCylinder, LinearFieldsAreSampledAtEachPointsPosition) {
  CylinderFrame f(10, 2, 45);  // 5 rings of 2 km, 8 azimuths
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  ASSERT_EQ(c.dims.n_r, 5);
  ASSERT_EQ(c.dims.n_az, 8);
  EXPECT_FALSE(exit_state.flag);
  ASSERT_EQ(c.surface.nx(), 9);
  ASSERT_EQ(c.surface.ny(), 6);
  ASSERT_EQ(c.surface.nz(), 22);
  for (int r = 1; r <= 5; ++r) {
    for (int a = 0; a <= 8; ++a) {
      const Position p = position(a, r, 8, 2.0);
      for (int plane = 1; plane <= 20; ++plane) {
        if (plane == 4) continue;  // the sea mask is rounded
        EXPECT_NEAR(c.surface(a + 1, r + 1, plane), plane_value(plane, p.x, p.y), tolerance(plane_value(plane, p.x, p.y)))
            << "plane " << plane << " a " << a << " r " << r;
      }
      for (int k : {1, 20, 39})
        for (const auto& b : kBilinear)
          EXPECT_NEAR((c.*b.field)(a + 1, r + 1, k), height_value(b.height_field, k, p.x, p.y),
                      tolerance(height_value(b.height_field, k, p.x, p.y)))
              << b.name << " a " << a << " r " << r << " k " << k;
    }
  }
  // Azimuth 0 repeats azimuth n_az exactly; ring 0 holds the values at the fix.
  for (int r = 0; r <= 5; ++r)
    for (int plane = 1; plane <= 22; ++plane)
      EXPECT_EQ(c.surface(1, r + 1, plane), c.surface(9, r + 1, plane)) << plane << " " << r;
  for (int a = 0; a <= 8; ++a) {
    EXPECT_EQ(c.surface(a + 1, 1, 1), f.geometry.xx(kFixPoint, kFixPoint));
    EXPECT_EQ(c.surface(a + 1, 1, 12), f.fields.p0(kFixPoint, kFixPoint));
    EXPECT_EQ(c.pp(a + 1, 1, 7), f.heights.pp(kFixPoint, kFixPoint, 7));
    EXPECT_EQ(c.vx(a + 1, 1, 39), f.heights.vx(kFixPoint, kFixPoint, 39));
  }
  for (std::size_t k = 0; k <= kHeightLevelCount; ++k) {
    EXPECT_EQ(c.ic[k], kFixPoint);
    EXPECT_EQ(c.jc[k], kFixPoint);
  }
}

TEST(StormCylinder, RadialAndTangentialWinds) {
  // A uniform grid-relative wind (5, 3) seen from the four compass points.
  CylinderFrame f(2, 2, 45);
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  struct Case { int a; const char* where; float radial, tangential; } cases[] = {
      {2, "west", -5, -3}, {4, "north", 3, -5}, {6, "east", 5, 3}, {8, "south", -3, 5}, {0, "south", -3, 5},
  };
  for (const auto& tc : cases) {
    EXPECT_NEAR(c.surface(tc.a + 1, 2, 21), tc.radial, 1e-5) << tc.where;
    EXPECT_NEAR(c.surface(tc.a + 1, 2, 22), tc.tangential, 1e-5) << tc.where;
    for (int k : {1, 39}) {
      EXPECT_NEAR(c.uu(tc.a + 1, 2, k), tc.radial, 1e-5) << tc.where;
      EXPECT_NEAR(c.vv(tc.a + 1, 2, k), tc.tangential, 1e-5) << tc.where;
    }
  }
  // Ring 0 has no direction: its winds and mass flux stay undefined.
  for (int a = 0; a <= 8; ++a) {
    EXPECT_EQ(c.surface(a + 1, 1, 21), kUndefined);
    EXPECT_EQ(c.surface(a + 1, 1, 22), kUndefined);
    EXPECT_EQ(c.uu(a + 1, 1, 1), kUndefined);
    EXPECT_EQ(c.vv(a + 1, 1, 1), kUndefined);
    EXPECT_EQ(c.mw(a + 1, 1, 1), kUndefined);
  }
}

TEST(StormCylinder, VerticalMassFlux) {
  CylinderFrame f(2, 2, 45);
  f.heights.ww.fill(2.0f);
  f.heights.pp.fill(900.0f);
  f.heights.qq.fill(0.01f);
  f.heights.tt.fill(300.0f);
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  // 2 * 900 * 100 / ((0.01 * 0.608 + 1) * 287.053 * 300) kg/m^2/s.
  for (int a = 0; a <= 8; ++a) EXPECT_NEAR(c.mw(a + 1, 2, 10), 2.0775747, 2e-6) << a;
}

// In the run's floating-point mode a flux too small for a normal float is
// written as the denormal it is, not as 0: ww 1e-30 m/s and pp 1e-6 mb keep
// every bilinear step normal, and only the last division falls below the
// smallest normal float (1.2e-38). Sampled in a child that switches the mode.
TEST(StormCylinder, ADenormalVerticalMassFluxIsKept) {
  const ChildResult result = run_in_child([] {
    treat_denormals_as_zero();
    CylinderFrame f(2, 2, 45);
    f.heights.ww.fill(1.0e-30f);
    f.heights.pp.fill(1.0e-6f);
    f.heights.qq.fill(0.01f);
    f.heights.tt.fill(300.0f);
    CylinderSample c;
    CylinderExit exit_state;
    f.sample(c, exit_state);
    const double expected = 1e-30 * 1e-6 * 100 / ((0.01 * 0.608 + 1) * 287.053 * 300);
    int wrong = 0;
    for (int a = 0; a <= 8; ++a) {
      // Read from the bits: in this mode the float itself would be read as 0.
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(c.mw(a + 1, 2, 10));
      const bool denormal = (bits & 0x7f800000u) == 0;
      const double value = static_cast<double>(bits & 0x007fffffu) * 0x1p-149;
      if (!denormal || std::fabs(value - expected) > 1e-5 * expected) ++wrong;
    }
    ::_exit(wrong);
  });
#if defined(__x86_64__) || defined(__SSE2__)
  EXPECT_EQ(result.exit_status, 0) << "azimuths with a wrong flux; " << describe(result);
#endif
}

TEST(StormCylinder, SeaMaskAndTheSeaSurfaceGate) {
  // Land in column 22 only. The east point of ring 1 (cyl_dr km out) has
  // stencil columns 22 and 23, the land weight 1 - (cyl_dr - 1).
  struct Case { float dr; float east_sm; } cases[] = {{1.5f, 0.0f}, {1.995f, 1.0f}};
  for (const auto& tc : cases) {
    CylinderFrame f(tc.dr, tc.dr, 45);
    for (int j = 1; j <= test::kGrid; ++j) f.fields.sm(22, j) = 0.0f;
    // An undefined sea-surface temperature north of the centre keeps sst and
    // ssq undefined there; zs is undefined west of the centre.
    f.fields.sst(21, 22) = kUndefined;
    f.fields.zs(20, 21) = kUndefined;
    CylinderSample c;
    CylinderExit exit_state;
    f.sample(c, exit_state);
    EXPECT_EQ(c.surface(6 + 1, 2, 4), tc.east_sm) << tc.dr;
    EXPECT_EQ(c.surface(4 + 1, 2, 4), 1.0f) << tc.dr;  // north: all sea
    EXPECT_EQ(c.surface(1, 1, 4), 1.0f);                // ring 0: the fix is sea
    EXPECT_EQ(c.surface(4 + 1, 2, 17), kUndefined) << tc.dr;
    EXPECT_EQ(c.surface(4 + 1, 2, 18), kUndefined) << tc.dr;
    EXPECT_NE(c.surface(4 + 1, 2, 3), kUndefined) << tc.dr;
    EXPECT_EQ(c.surface(2 + 1, 2, 3), kUndefined) << tc.dr;  // west: zs undefined
    EXPECT_NE(c.surface(2 + 1, 2, 17), kUndefined) << tc.dr;
  }
}

TEST(StormCylinder, BelowTheTerrainALevelIsUndefinedInAllThirteenFields) {
  CylinderFrame f(2, 2, 45);
  f.heights.pp(21, 23, 1) = kUndefined;    // a stencil point of the north point, 35 m
  f.heights.pp(kFixPoint, kFixPoint, 5) = kUndefined;  // the centre itself at level 5
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  for (Field3* field : all_level_fields(c)) {
    EXPECT_EQ((*field)(4 + 1, 2, 1), kUndefined);
    EXPECT_NE((*field)(4 + 1, 2, 2), kUndefined);
    EXPECT_NE((*field)(6 + 1, 2, 1), kUndefined);
  }
  EXPECT_EQ(c.pp(3, 1, 5), kUndefined);  // ring 0 takes the centre's value
  EXPECT_NE(c.qq(3, 1, 5), kUndefined);
  EXPECT_FALSE(exit_state.flag);
}

TEST(StormCylinder, PointsOutsideTheWindowSetTheExitAtLevelOne) {
  CylinderFrame f(20, 2, 45);  // 10 rings reach 20 points out; the window ends 17 away
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  EXPECT_TRUE(exit_state.flag);
  EXPECT_EQ(exit_state.level, 1);
  int outside = 0;
  for (int r = 1; r <= 10; ++r) {
    for (int a = 1; a <= 8; ++a) {
      const bool inside = inside_window(position(a, r, 8, 2.0));
      outside += inside ? 0 : 1;
      for (int plane = 1; plane <= 22; ++plane)
        EXPECT_EQ(c.surface(a + 1, r + 1, plane) == kUndefined, !inside) << plane << " " << a << " " << r;
      for (Field3* field : all_level_fields(c))
        for (int k : {1, 2, 39}) EXPECT_EQ((*field)(a + 1, r + 1, k) == kUndefined, !inside);
    }
  }
  EXPECT_EQ(outside, 8);  // rings 9 and 10 at the four compass points

  // The exit is run-wide: a later frame that stays inside keeps it.
  CylinderFrame small(4, 2, 45);
  small.sample(c, exit_state);
  EXPECT_TRUE(exit_state.flag);
  EXPECT_EQ(exit_state.level, 1);
}

namespace {

// Tilt tracking on, with positive vorticity at one point 5 columns east of
// the fix (0.5 degrees at DX 0.1), none at level 10, 9 columns east at
// level 11; the shift limit is trunc((H - zref) * 20 / 3000) points.
void track_a_tilted_vortex(CylinderFrame& f) {
  f.config.settings.track_tilt = 1;
  f.config.switches.track_tilt = true;
  f.geometry.dy_m = 3000.0f;
  f.heights.vx.fill(0.0f);
  for (int k = 1; k <= kHeightLevelCount; ++k) f.heights.vx(26, 21, k) = 1.0e-3f;
  for (int j = 1; j <= test::kGrid; ++j)
    for (int i = 1; i <= test::kGrid; ++i) f.heights.vx(i, j, 10) = -1.0e-3f;
  f.heights.vx(26, 21, 11) = 0.0f;
  f.heights.vx(30, 21, 11) = 2.0e-3f;
}

}  // namespace

TEST(StormCylinder, VortexTiltTrackingMovesTheLevelCentres) {
  CylinderFrame f(2, 2, 45);
  track_a_tilted_vortex(f);
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  // Level:        0   1   2   3   4   5   6   7   8   9  10  11  12  13  14 ...
  // 35 and 100 m allow no shift; from 200 m one point per level until the
  // centroid is reached at 1000 m; level 10 keeps the reference; level 11
  // (2100 m, 1100 m above the reference) may move 7 points; levels 12 and 13
  // (300 m up each) 2 points back.
  const int expected_i[] = {21, 21, 21, 22, 23, 24, 25, 26, 26, 26, 26, 30, 28, 26, 26};
  for (std::size_t k = 0; k <= kHeightLevelCount; ++k) {
    EXPECT_EQ(c.ic[k], k < 15 ? expected_i[k] : 26) << k;
    EXPECT_EQ(c.jc[k], 21) << k;
  }
  // Each level is sampled about its own centre.
  for (int k : {1, 7, 11, 12})
    for (int a = 0; a <= 8; ++a)
      EXPECT_EQ(c.pp(a + 1, 1, k), f.heights.pp(c.ic[k], 21, k)) << k;
  const Position p = position(6, 1, 8, 2.0, 30, 21);
  EXPECT_NEAR(c.tt(6 + 1, 2, 11), height_value(hTT, 11, p.x, p.y), tolerance(4000));
  // The surface stays at the fix.
  EXPECT_NEAR(c.surface(6 + 1, 2, 1), plane_value(1, 23, 21), tolerance(100));
}

TEST(StormCylinder, TiltedCentresCanLeaveTheWindowHigherUp) {
  // One ring 9 points east: inside about the fix (21) and about 26, outside
  // about 30 (level 11), so the east point ends its levels there.
  auto tilted = [] {
    CylinderFrame f(9, 9, 90);
    track_a_tilted_vortex(f);
    return f;
  };
  CylinderFrame f = tilted();
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  ASSERT_EQ(c.ic[11], 30);
  EXPECT_TRUE(exit_state.flag);
  EXPECT_EQ(exit_state.level, 11);
  const int east = 3;  // of 4 azimuths
  for (int k = 1; k <= kHeightLevelCount; ++k) {
    EXPECT_EQ(c.pp(east + 1, 2, k) == kUndefined, k >= 11) << k;
    EXPECT_NE(c.pp(1 + 1, 2, k), kUndefined) << k;  // west stays inside
  }
  EXPECT_NE(c.surface(east + 1, 2, 1), kUndefined);

  // A later frame leaving at level 1 lowers the run's exit level; one
  // leaving at level 11 again does not raise it.
  CylinderFrame wide(20, 2, 45);
  wide.sample(c, exit_state);
  EXPECT_EQ(exit_state.level, 1);
  CylinderFrame again = tilted();
  again.sample(c, exit_state);
  EXPECT_EQ(exit_state.level, 1);
}

TEST(StormCylinder, RingZeroAlone) {
  CylinderFrame f(4, 10, 0);  // n_r 0, 9 automatic azimuths
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  ASSERT_EQ(c.dims.n_r, 0);
  ASSERT_EQ(c.dims.n_az, 9);
  EXPECT_FALSE(exit_state.flag);
  for (int a = 0; a <= 9; ++a) {
    EXPECT_EQ(c.surface(a + 1, 1, 11), f.fields.ps(kFixPoint, kFixPoint));
    EXPECT_EQ(c.surface(a + 1, 1, 21), kUndefined);
    EXPECT_EQ(c.rh(a + 1, 1, 3), f.heights.rh(kFixPoint, kFixPoint, 3));
    EXPECT_EQ(c.uu(a + 1, 1, 3), kUndefined);
  }
}

TEST(StormCylinder, InputsThatDoNotFitEndTheRun) {
  struct Case { const char* what; std::function<void(CylinderFrame&)> spoil; const char* diagnostic; } cases[] = {
      {"fix outside", [](CylinderFrame& f) { f.fix.storm_i = 0; }, "the storm fix (0, 21) lies outside the A-grid"},
      {"short vx", [](CylinderFrame& f) { f.heights.vx.resize(41, 41, 3); }, "height field vx is 41 x 41 x 3"},
      {"no window", [](CylinderFrame& f) { f.sizes.nx = 6; }, "has no usable window"},
      {"dy_m 0", [](CylinderFrame& f) { f.geometry.dy_m = 0.0f; }, "the row distance dy_m 0.00000 m is not positive"},
  };
  for (const auto& tc : cases) {
    CylinderFrame f(10, 2, 45);
    tc.spoil(f);
    const auto result = test::run_in_child([&] {
      CylinderSample c;
      CylinderExit e;
      f.sample(c, e);
    });
    EXPECT_EQ(result.exit_status, 127) << tc.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(tc.diagnostic), std::string::npos) << tc.what << ": " << result.err;
  }
}

TEST(StormCylinder, TheStencilMustLieInsideTheUsableWindow) {
  // One ring d km (= d points) out, 8 azimuths; the window is 4..38, so a
  // stencil may start at 4 and must end by 38.
  struct Case { float d; int a; bool inside; } cases[] = {
      {16.5f, 6, true},  {17.5f, 6, false},  // east: columns 37-38, 38-39
      {16.5f, 2, true},  {17.5f, 2, false},  // west: columns 4-5, 3-4
      {16.5f, 4, true},  {17.5f, 4, false},  // north: rows 37-38, 38-39
      {16.5f, 8, true},  {17.5f, 8, false},  // south: rows 4-5, 3-4
  };
  for (const auto& tc : cases) {
    CylinderFrame f(tc.d, tc.d, 45);
    CylinderSample c;
    CylinderExit exit_state;
    f.sample(c, exit_state);
    EXPECT_EQ(c.pp(tc.a + 1, 2, 1) != kUndefined, tc.inside) << tc.d << " " << tc.a;
    EXPECT_EQ(c.surface(tc.a + 1, 2, 1) != kUndefined, tc.inside) << tc.d << " " << tc.a;
  }
}

TEST(StormCylinder, LocalXSpacingIsTheMeanOfTheCentreRowAndThePointsRow) {
  CylinderFrame f(4, 4, 45);
  for (int j = 1; j <= test::kGrid; ++j) f.geometry.dx_m[j - 1] = 1000.0f + 100.0f * (j - kFixPoint);
  CylinderSample c;
  CylinderExit exit_state;
  f.sample(c, exit_state);
  // North-east point of ring 1 (a = 5, 45 degrees): 4000 m out, so
  // oy = 4000 sin 45 / 1000 = 2.828 (rows 23, 24, wy = 0.828) and
  // ox = 4000 cos 45 / (0.5 ((1 - wy) 1200 + 1000 + wy 1300)).
  const double oy = 4.0 * std::sqrt(0.5);
  const double wy = oy - 2.0;
  const double dxl = 0.5 * ((1.0 - wy) * 1200.0 + 1000.0 + wy * 1300.0);
  const double ox = 4000.0 * std::sqrt(0.5) / dxl;
  EXPECT_NEAR(c.surface(5 + 1, 2, 1), plane_value(1, kFixPoint + ox, kFixPoint + oy), 1e-4);
  EXPECT_NEAR(c.ww(5 + 1, 2, 3), height_value(hWW, 3, kFixPoint + ox, kFixPoint + oy), 1e-3);
}
