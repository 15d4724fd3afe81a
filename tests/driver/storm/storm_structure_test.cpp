// Storm intensity and structure: the maximum wind and its radius, the peak
// mean tangential wind, the wind radii by quarter and the outermost closed
// isobar, on synthetic fields about a fix at the domain centre.
#include "storm_structure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "storm_test_grid.hpp"

namespace tevanor {
namespace {

using storm_test::StormTestGrid;

constexpr double kNm = 1852.0;

class StormStructureTest : public ::testing::Test {
 protected:
  // Sets p0 and the 10 m wind from functions of the grid-frame offset in
  // metres (x east, y north) from the fix.
  void fill(StormTestGrid& g, const std::function<float(double, double)>& pressure,
            const std::function<void(double, double, float&, float&)>& wind) {
    const int ci = fix.storm_i, cj = fix.storm_j;
    for (int j = 1; j <= g.sizes.ny; ++j)
      for (int i = 1; i <= g.sizes.nx; ++i) {
        const double x = g.metres_x(i, j, ci, cj), y = g.metres_y(j, cj);
        if (pressure) g.fields.p0(i, j) = pressure(x, y);
        if (wind) wind(x, y, g.fields.u10(i, j), g.fields.v10(i, j));
      }
  }

  void analyse(StormTestGrid& g) {
    analyse_storm_structure(g.sizes, g.domain, g.frame, g.fields, g.geometry, fix);
  }

  void centre_on(const StormTestGrid& g) {
    fix.storm_i = g.centre_i();
    fix.storm_j = g.centre_j();
    fix.well_defined = true;
    fix.pmin = 1000.0f;
  }

  StormFix fix;
};

// A counter-clockwise vortex with the tangential profile vt(r).
std::function<void(double, double, float&, float&)> vortex(std::function<double(double)> vt) {
  return [vt](double x, double y, float& u, float& v) {
    const double r = std::hypot(x, y);
    if (r == 0) {
      u = v = 0;
      return;
    }
    const double s = vt(r);
    u = static_cast<float>(-s * y / r);
    v = static_cast<float>(s * x / r);
  };
}

// Rankine vortex of 40 m/s at 60 km.
double rankine(double r) { return r <= 60000 ? 40.0 * r / 60000 : 40.0 * 60000 / r; }

// 61 x 61 points 0.1 degrees apart: 27 points of room about the centre
// (31, 31), so the vmax circle has 27 points and 162 rings fit.
TEST_F(StormStructureTest, MaximumWindAndItsRadius) {
  struct Case {
    const char* name;
    int di1, dj1;     // offset of a 30 m/s point
    int di2, dj2;     // offset of a second point of the same speed (0, 0: none)
    int rmw_points;   // expected rmw in rows (y) or columns (x); -1: 0 km
    bool along_y;
    bool stronger_outside = false;  // a 50 m/s point just outside the circle
    int nan_dj = 0;                 // an undefined wind this many rows off (0: none)
    int weaker_dj = 0;              // a farther 20 m/s point this many rows off (0: none)
  };
  const Case cases[] = {
      {"single point", 3, 0, 0, 0, 3, false},
      {"tie goes to the farther point", 3, 0, 0, 5, 5, true},
      {"strongest at the circle edge", 27, 0, 0, 0, -1, false},
      {"a point just outside the circle is not searched", 3, 0, 0, 0, 3, false, true},
      // The rows are searched from south to north: an undefined wind met
      // after the strongest counts as a tie with it, one met before it
      // does not, nor does a weaker point.
      {"an undefined wind after the strongest is a tie", 3, 0, 0, 0, 5, true, false, 5},
      {"an undefined wind before the strongest is passed over", 3, 0, 0, 0, 3, false, false, -5},
      {"a farther weaker point before the strongest is forgotten", 3, 0, 0, 0, 3, false, false, 0,
       -9},
      {"a farther weaker point after it too", 3, 0, 0, 0, 3, false, false, 0, 9},
  };
  for (const Case& c : cases) {
    StormTestGrid g(61, 61, 0.1f);
    centre_on(g);
    fix.pmin = 987.5f;
    const int ic = fix.storm_i, jc = fix.storm_j;
    g.fields.v10(ic + c.di1, jc + c.dj1) = 30.0f;
    if (c.di2 || c.dj2) g.fields.u10(ic + c.di2, jc + c.dj2) = -30.0f;
    if (c.stronger_outside) g.fields.v10(ic + 27, jc + 1) = 50.0f;
    if (c.nan_dj != 0) g.fields.u10(ic, jc + c.nan_dj) = std::nanf("");
    if (c.weaker_dj != 0) g.fields.v10(ic, jc + c.weaker_dj) = 20.0f;
    analyse(g);
    EXPECT_EQ(fix.vmax, 30.0f) << c.name;
    EXPECT_EQ(fix.vmax_kt, 58) << c.name;  // nint(58.315)
    EXPECT_EQ(fix.pmin_mb, 988) << c.name;  // a half rounds away from zero
    if (c.rmw_points < 0) {
      EXPECT_EQ(fix.rmw, 0.0f) << c.name;
    } else {
      const double metres = c.rmw_points * (c.along_y ? g.geometry.dy_m : g.geometry.row_dx_m(jc));
      EXPECT_NEAR(fix.rmw, metres * 0.001, 1e-3) << c.name;
      EXPECT_EQ(fix.rmw_nm, static_cast<int>(std::lround(metres * 0.001 * 0.5399568)))
          << c.name;
    }
  }
}

TEST_F(StormStructureTest, RankineVortexRadii) {
  StormTestGrid g(61, 61, 0.1f);
  centre_on(g);
  fill(g, nullptr, vortex(rankine));
  analyse(g);

  EXPECT_NEAR(fix.vmax, 40.0f, 2.0f);
  EXPECT_NEAR(fix.rmw, 60.0f, 12.0f);  // within a grid spacing (11 km)
  EXPECT_NEAR(fix.rvt, 60.0f, 12.0f);
  EXPECT_TRUE(fix.well_defined);
  // 34, 50 and 64 kt are reached out to 137, 93 and 73 km: 74, 50 and 39 nm.
  const int expected[3] = {74, 50, 39};
  for (int t = 0; t < 3; ++t)
    for (int q = 0; q < kQuarterCount; ++q)
      EXPECT_NEAR(fix.wind_radii[t][q], expected[t], 3) << "threshold " << t << " quarter " << q;
  // Too few rings for the closed isobar search.
  EXPECT_EQ(fix.poci, 1050);
  EXPECT_EQ(fix.roci, 0);
}

TEST_F(StormStructureTest, AnticyclonicWindIsNotWellDefined) {
  StormTestGrid g(61, 61, 0.1f);
  centre_on(g);
  fill(g, nullptr, vortex([](double r) { return -rankine(r); }));
  analyse(g);
  EXPECT_EQ(fix.rvt, 0.0f);
  EXPECT_FALSE(fix.well_defined);
}

TEST_F(StormStructureTest, RadiiReachingTheRingLimitAreZero) {
  StormTestGrid g(61, 61, 0.1f);
  centre_on(g);
  // Solid rotation: the mean tangential wind peaks at the ring limit, and
  // beyond 40 nm every ring reaches 34 kt up to the limit.
  fill(g, nullptr, vortex([](double r) { return 20.0 * r / (40 * kNm); }));
  analyse(g);
  EXPECT_EQ(fix.rvt, 0.0f);
  EXPECT_TRUE(fix.well_defined);
  for (int q = 0; q < kQuarterCount; ++q) EXPECT_EQ(fix.wind_radii[0][q], 0);
}

TEST_F(StormStructureTest, WindRadiiGoToTheirQuarters) {
  // 30 m/s (58 kt) only between 30 and 60 nm, within 25 degrees of the
  // middle of one quarter (azimuths counter-clockwise from east).
  struct Case {
    const char* name;
    double middle_deg;
    Quarter quarter;
  };
  const Case cases[] = {{"NE", 45, kQuarterNE},
                        {"NW", 135, kQuarterNW},
                        {"SW", 225, kQuarterSW},
                        {"SE", 315, kQuarterSE}};
  for (const Case& c : cases) {
    StormTestGrid g(61, 61, 0.1f);
    centre_on(g);
    fill(g, nullptr, [&](double x, double y, float& u, float& v) {
      const double r = std::hypot(x, y) / kNm;
      double a = std::atan2(y, x) * 180 / M_PI - c.middle_deg;
      a = std::remainder(a, 360.0);
      u = (r >= 30 && r <= 60 && std::fabs(a) <= 25) ? 30.0f : 0.0f;
      v = 0.0f;
    });
    analyse(g);
    for (int q = 0; q < kQuarterCount; ++q) {
      if (q == c.quarter) {
        EXPECT_NEAR(fix.wind_radii[0][q], 60, 7) << c.name;
        EXPECT_NEAR(fix.wind_radii[1][q], 60, 7) << c.name;
      } else {
        EXPECT_EQ(fix.wind_radii[0][q], 0) << c.name << " quarter " << q;
      }
      EXPECT_EQ(fix.wind_radii[2][q], 0) << c.name;
    }
  }
}

// Closed isobars need the full 900 rings: 127 x 127 points 0.25 degrees
// apart leave 60 points (900.6 nm) of room about the centre.
class ClosedIsobarTest : public StormStructureTest {
 protected:
  // p = 990 + 30.5 ((x / a)^2 + (y / b)^2), a = 900 nm: 1020.5 mb at 900 nm
  // east and west.
  void bowl(StormTestGrid& g, double b_over_a) {
    const double a = 900 * kNm, b = a * b_over_a;
    fill(g, [=](double x, double y) {
      return static_cast<float>(990.0 + 30.5 * ((x / a) * (x / a) + (y / b) * (y / b)));
    }, nullptr);
  }
};

TEST_F(ClosedIsobarTest, RoundBowlGivesTheHighestIsobarEveryAzimuthCrosses) {
  StormTestGrid g(127, 127, 0.25f);
  centre_on(g);
  bowl(g, 1.0);
  g.frame.xtime = 60.0f;
  analyse(g);
  // 1020 mb is crossed at 900 * sqrt(30 / 30.5) = 892.6 nm.
  EXPECT_EQ(fix.poci, 1020);
  EXPECT_NEAR(fix.roci, 893, 2);
}

TEST_F(ClosedIsobarTest, OneAzimuthShortOfAnIsobarLimitsIt) {
  StormTestGrid g(127, 127, 0.25f);
  centre_on(g);
  bowl(g, 1.0);
  // North-east of the centre the pressure never rises above 1005.5 mb.
  for (int j = fix.storm_j + 1; j <= g.sizes.ny; ++j)
    for (int i = fix.storm_i + 1; i <= g.sizes.nx; ++i)
      g.fields.p0(i, j) = std::min(g.fields.p0(i, j), 1005.5f);
  g.frame.xtime = 60.0f;
  analyse(g);
  // 1005 mb at 900 * sqrt(15 / 30.5) = 631.2 nm.
  EXPECT_EQ(fix.poci, 1005);
  EXPECT_NEAR(fix.roci, 632, 2);
}

TEST_F(ClosedIsobarTest, RatioLimitIsLooserAtTheInitialTime) {
  // An ellipse twice as long east-west: every isobar's crossing rings
  // differ by a factor 2, beyond 1.75 but within 2.25.
  struct Case {
    float xtime;
    int poci;
  };
  const Case cases[] = {{0.0f, 1020}, {60.0f, 1050}, {-30.0f, 1050}};
  for (const Case& c : cases) {
    StormTestGrid g(127, 127, 0.25f);
    centre_on(g);
    bowl(g, 0.5);
    g.frame.xtime = c.xtime;
    analyse(g);
    EXPECT_EQ(fix.poci, c.poci) << "xtime " << c.xtime;
    if (c.poci == 1050)
      EXPECT_EQ(fix.roci, 0) << "xtime " << c.xtime;
    else
      EXPECT_NEAR(fix.roci, 893, 2) << "xtime " << c.xtime;
  }
}

// A verdict at the ratio limit a few rings out, where a crossing one ring
// off flips it. The pressure rises from 1000 mb at the centre by 0.93 mb
// per nautical mile east and west and 0.93 sqrt(3) north and south, so
// along azimuth t by 0.93 (|cos t| + sqrt(3) |sin t|) mb per nm: slowest
// (0.93) east and west, fastest (1.86) at 60, 120, 240 and 300 degrees.
// That form is bilinear within every grid cell, so each polar sample
// holds it. Isobar 1000 + n is first reached at ring ceil(n / 0.93) east
// and west (rmax) and ceil(n / 1.86) at 60 degrees (rmin):
//    n  rmax  rmin  1.75 rmin
//    6     7     4     7.00   closed, at the limit
//    7     8     4     7.00   open
//    8     9     5     8.75   open
//    9..13: 10/5, 11/6, 12/6, 13/7, 14/7, all open; from n = 14 on rmax
//    (at least n / 0.93) exceeds 1.75 rmin (below 1.75 (n / 1.86 + 1)).
// With the looser 2.25 of the initial time every isobar up to 1050 mb
// closes, the last at ceil(50 / 0.93) = 54 rings.
TEST_F(ClosedIsobarTest, VerdictAtTheRatioLimitOnTheInnerRings) {
  struct Case {
    float xtime;
    int poci, roci;
  };
  const Case cases[] = {{60.0f, 1006, 7}, {0.0f, 1050, 54}};
  for (const Case& c : cases) {
    StormTestGrid g(127, 127, 0.25f);
    centre_on(g);
    const int ic = fix.storm_i, jc = fix.storm_j;
    const double east = 0.93 * g.geometry.row_dx_m(jc) / kNm;  // mb per column
    const double north = 0.93 * std::sqrt(3.0) * g.geometry.dy_m / kNm;  // mb per row
    for (int j = 1; j <= g.sizes.ny; ++j)
      for (int i = 1; i <= g.sizes.nx; ++i)
        g.fields.p0(i, j) =
            static_cast<float>(1000.0 + east * std::abs(i - ic) + north * std::abs(j - jc));
    g.frame.xtime = c.xtime;
    analyse(g);
    EXPECT_EQ(fix.poci, c.poci) << "xtime " << c.xtime;
    EXPECT_EQ(fix.roci, c.roci) << "xtime " << c.xtime;
  }
}

TEST_F(ClosedIsobarTest, FixNearTheWindowEdgeHasNoClosedIsobar) {
  StormTestGrid g(127, 127, 0.25f);
  centre_on(g);
  fix.storm_i = 20;  // 16 points of room to the west
  bowl(g, 1.0);
  analyse(g);
  EXPECT_EQ(fix.poci, 1050);
  EXPECT_EQ(fix.roci, 0);
}

TEST_F(StormStructureTest, FixOnTheWindowEdgeHasOnlyTheCentreRing) {
  StormTestGrid g(61, 61, 0.1f);
  centre_on(g);
  fix.storm_i = 4;
  fill(g, nullptr, vortex(rankine));
  analyse(g);
  EXPECT_EQ(fix.rvt, 0.0f);
  EXPECT_EQ(fix.rmw, 0.0f);
  EXPECT_FALSE(fix.well_defined);
  for (const auto& radii : fix.wind_radii)
    for (int r : radii) EXPECT_EQ(r, 0);
  EXPECT_EQ(fix.poci, 1050);
  EXPECT_EQ(fix.roci, 0);
}

}  // namespace
}  // namespace tevanor
