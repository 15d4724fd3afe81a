#include "basic_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "basic_frame_fixture.hpp"

using namespace tevanor;
using test::kUndef;

namespace {

constexpr int kNx = 12, kNy = 10;
constexpr float kLayers[5] = {1000.0f, 900.0f, 700.0f, 400.0f, 50.0f};

// Source field n (in kBasicLevelNames order) at layer k; gh starts 40 m
// above the ground (zs = 0).
float source_value(int n, int k) {
  if (n == kBasicGH) return 40.0f + 1000.0f * static_cast<float>(k - 1);
  return 1000.0f * static_cast<float>(n + 1) + 10.0f * static_cast<float>(k);
}

Field3& source_field(AGridFields& f, int n) {
  Field3* fields[] = {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.gh, &f.qq, &f.cw, &f.rh};
  return *fields[n];
}

const Field3& basic_field(const BasicLevelFields& b, int n) {
  const Field3* fields[] = {&b.uu, &b.vv, &b.ww, &b.tt, &b.td, &b.qt, &b.gh, &b.qq, &b.cw, &b.rh};
  return *fields[n];
}

// A 12 x 10 A-grid at 0.2 degrees about (-60, 20), every column with mid-
// layers at 1000, 900, 700, 400 and 50 mb (nz of them).
test::SyntheticFrame column_frame(int nz = 5) {
  test::SyntheticFrame f(kNx, kNy, nz, 0.2f, 0.2f, -60.0f, 20.0f);
  for (int n = 0; n < kBasicLevelFieldCount; ++n)
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= kNy; ++j)
        for (int i = 1; i <= kNx; ++i) {
          source_field(f.fields, n)(i, j, k) = source_value(n, k);
          f.fields.pp(i, j, k) = kLayers[k - 1];
        }
  f.fields.ps.fill(1010.0f);
  f.fields.q02.fill(0.015f);
  f.fields.t02.fill(300.0f);
  f.fields.u10.fill(5.0f);
  f.fields.v10.fill(-3.0f);
  return f;
}

// The level of the basic level table holding pressure p.
int level_of(float p) {
  for (int l = 0; l < kBasicLevelCount; ++l)
    if (kBasicLevels[l] == p) return l + 1;
  return 0;
}

TEST(BasicLevelTable, TwentyDecreasingPressures) {
  EXPECT_EQ(kBasicLevels.front(), 1000.0f);
  EXPECT_EQ(kBasicLevels[18], 100.0f);
  EXPECT_EQ(kBasicLevels.back(), 55.0f);
  for (int l = 1; l < kBasicLevelCount; ++l) EXPECT_LT(kBasicLevels[l], kBasicLevels[l - 1]);
}

TEST(BuildBasicFields, VerticalInterpolationBracketsAndBounds) {
  test::SyntheticFrame f = column_frame();
  // Column (2, 2): the lowest mid-layer at 960 mb. Column (3, 2): the top
  // one at 55 mb.
  f.fields.pp(2, 2, 1) = 960.0f;
  f.fields.pp(3, 2, 5) = 55.0f;
  BasicLevelFields b;
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
  ASSERT_EQ(b.uu.nz(), kBasicLevelCount);

  const float uu1 = source_value(kBasicUU, 1), uu2 = source_value(kBasicUU, 2);
  struct Case {
    int i, j;
    float p;
    float expected;  // kUndef when undefined
  } cases[] = {
      {1, 1, 1000.0f, uu1},                         // the lowest layer itself (w = 1)
      {1, 1, 950.0f, 0.5f * uu2 + 0.5f * uu1},      // halfway between layers 1 and 2
      {1, 1, 900.0f, uu2},                          // layer 2 itself
      {1, 1, 800.0f, 0.5f * source_value(kBasicUU, 3) + 0.5f * uu2},
      {1, 1, 55.0f, 1040.0f + 10.0f * (1.0f - 5.0f / 350.0f)},  // 5 mb above the top layer
      {2, 2, 1000.0f, kUndef},                      // below the lowest mid-layer
      {2, 2, 950.0f, 50.0f / 60.0f * uu1 + 10.0f / 60.0f * uu2},
      {3, 2, 55.0f, kUndef},                        // at the top mid-layer
      {3, 2, 100.0f, 45.0f / 345.0f * source_value(kBasicUU, 4) +
                          300.0f / 345.0f * source_value(kBasicUU, 5)},
  };
  for (const auto& c : cases) {
    const int l = level_of(c.p);
    const float got = b.uu(c.i, c.j, l);
    if (c.expected == kUndef) {
      EXPECT_EQ(got, kUndef) << c.i << " " << c.j << " " << c.p;
    } else {
      EXPECT_NEAR(got, c.expected, 1e-3) << c.i << " " << c.j << " " << c.p;
    }
  }
  // One weight serves all ten fields: 950 mb between layers 1 and 2.
  for (int n = 0; n < kBasicLevelFieldCount; ++n)
    EXPECT_NEAR(basic_field(b, n)(1, 1, 2),
                0.5f * source_value(n, 1) + 0.5f * source_value(n, 2), 1e-3)
        << n;
  // All twelve fields share one undefined pattern.
  for (int l = 1; l <= kBasicLevelCount; ++l)
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const bool undefined = b.uu(i, j, l) == kUndef;
        for (int n = 0; n < kBasicLevelFieldCount; ++n)
          ASSERT_EQ(basic_field(b, n)(i, j, l) == kUndef, undefined) << n << " " << l;
        ASSERT_EQ(b.uue(i, j, l) == kUndef, undefined);
        ASSERT_EQ(b.vve(i, j, l) == kUndef, undefined);
      }
}

TEST(BuildBasicFields, OneLayerLeavesEveryLevelUndefined) {
  test::SyntheticFrame f = column_frame(1);
  BasicLevelFields b;
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
  for (const Field3* field : {&b.uu, &b.rh, &b.uue, &b.vve})
    for (float v : field->span()) ASSERT_EQ(v, kUndef);
}

TEST(BuildBasicFields, EarthRelativeWinds) {
  test::SyntheticFrame f = column_frame();
  f.fields.uu(4, 5, 1) = kUndef;  // undefined uu at 1000 mb there
  BasicLevelFields b;
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
  const GridGeometry& g = f.geometry;
  // The 10 m wind over the whole A-grid.
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i) {
      ASSERT_EQ(g.u10e(i, j), g.cosa(i, j) * 5.0f - g.sina(i, j) * -3.0f);
      ASSERT_EQ(g.v10e(i, j), g.cosa(i, j) * -3.0f + g.sina(i, j) * 5.0f);
    }
  // Off the centre of a grid about 20 N the rotation is not the identity,
  // and it keeps the speed.
  ASSERT_GT(std::fabs(g.sina(1, 1)), 1e-3f);
  const float u = b.uu(1, 1, 2), v = b.vv(1, 1, 2);
  EXPECT_EQ(b.uue(1, 1, 2), u * g.cosa(1, 1) - v * g.sina(1, 1));
  EXPECT_EQ(b.vve(1, 1, 2), v * g.cosa(1, 1) + u * g.sina(1, 1));
  EXPECT_NEAR(std::hypot(b.uue(1, 1, 2), b.vve(1, 1, 2)), std::hypot(u, v), 1e-2);
  // An undefined component leaves both earth-relative ones undefined.
  EXPECT_EQ(b.uue(4, 5, 1), kUndef);
  EXPECT_EQ(b.vve(4, 5, 1), kUndef);
  EXPECT_NE(b.vve(4, 5, 2), kUndef);
}

// The 2 m dew point by the formulas, in double precision.
double dew_point(double p, double q) {
  const double r = q / (1.0 - q);
  const double e = r * p / (r + 0.62198);
  const double x = std::log(e / 6.1121);
  return 240.97 * x / (17.502 - x) + 273.15;
}

TEST(BuildBasicFields, TwoMetrePressureAndDewPoint) {
  test::SyntheticFrame f = column_frame();
  // gh of layer 1 is 40 m above zs = 0 everywhere; (1, 1): dz = 2 m;
  // (2, 1): the lowest mid-layer on the ground; (3, 1): t02 below the dew point.
  f.fields.zs(1, 1) = 38.0f;
  f.fields.zs(2, 1) = 40.0f;
  f.fields.t02(3, 1) = 290.0f;
  BasicLevelFields b;
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
  EXPECT_EQ(b.p02(1, 1), 1000.0f);                            // pp(1)
  EXPECT_NEAR(b.p02(5, 5), 1010.0f + (1000.0f - 1010.0f) / 20.0f, 1e-3);  // 1009.5
  EXPECT_EQ(b.p02(2, 1), kUndef);
  EXPECT_EQ(b.td2(2, 1), kUndef);
  EXPECT_NEAR(b.td2(5, 5), dew_point(1009.5, 0.015), 2e-3);  // about 293.6 K
  EXPECT_NEAR(b.td2(1, 1), dew_point(1000.0, 0.015), 2e-3);
  EXPECT_EQ(b.td2(3, 1), 290.0f);
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i)
      if (b.td2(i, j) != kUndef) {
        ASSERT_LE(b.td2(i, j), f.fields.t02(i, j));
      }
}

TEST(BuildBasicFields, RimOfTheTwoMetreFields) {
  struct Case {
    bool surface_layer, keep_rim, reset;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    test::SyntheticFrame f = column_frame();
    f.config.switches.surface_layer = c.surface_layer;
    f.config.switches.keep_rim = c.keep_rim;
    BasicLevelFields b;
    build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const bool rim = i <= 4 || i >= kNx - 3 || j <= 4 || j >= kNy - 3;
        const bool undefined = c.reset && rim;
        ASSERT_EQ(f.fields.t02(i, j) == kUndef, undefined) << i << " " << j << " " << c.keep_rim;
        ASSERT_EQ(b.td2(i, j) == kUndef, undefined) << i << " " << j << " " << c.keep_rim;
      }
  }
}

TEST(BuildBasicSourceGrid, NativeGridIsTheAGridUnchanged) {
  test::SyntheticFrame f = column_frame();
  f.fields.sm(3, 3) = -1.0f;  // no clamp on the native grid
  BasicLevelFields b;
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
  BasicSourceGrid s;
  build_basic_source_grid(f.config, f.sizes, f.domain, f.fields, f.geometry, b, s);
  EXPECT_EQ(s.srlon, &f.geometry.rlon);  // views of the A-grid, no refined storage
  EXPECT_EQ(s.nxs, kNx);
  EXPECT_EQ(s.nys, kNy);
  EXPECT_EQ(s.dxs, 0.2f);
  EXPECT_EQ(s.srlon->span()[5], f.geometry.rlon.span()[5]);
  const Field2* planes[] = {&f.geometry.xx, &f.geometry.yy, &f.fields.zs, &f.fields.sm,
                            &f.fields.t02,  &b.td2,         &f.fields.q10, &f.geometry.u10e,
                            &f.geometry.v10e};
  const int numbers[] = {1, 2, 3, 4, 19, 20, 22, 23, 24};
  for (int n = 0; n < 9; ++n) {
    const auto plane = s.stack[numbers[n] - 1]->span();
    ASSERT_TRUE(std::equal(plane.begin(), plane.end(), planes[n]->span().begin())) << numbers[n];
  }
  EXPECT_EQ((*s.stack[3])(3, 3), -1.0f);
  const Field3* levels[] = {&b.uue, &b.vve, &b.ww, &b.tt, &b.td, &b.qt, &b.gh, &b.qq, &b.cw, &b.rh};
  for (int n = 0; n < kBasicLevelFieldCount; ++n) {
    const auto field = s.levels[n]->span();
    ASSERT_TRUE(std::equal(field.begin(), field.end(), levels[n]->span().begin())) << n;
  }
}

TEST(BuildBasicSourceGrid, RefinedGridCoordinatesValuesAndClamps) {
  test::SyntheticFrame f = column_frame();
  f.config.switches.coarse_domain = true;
  f.fields.sm(3, 3) = -1.0f;
  BasicLevelFields b;
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, b);
  // rh 60 with one point above 100 and one undefined; td above tt at one
  // point; td2 above t02 everywhere.
  for (float& v : b.rh.span())
    if (v != kUndef) v = 60.0f;
  b.rh(8, 8, 3) = 130.0f;
  b.rh(6, 5, 3) = kUndef;
  b.td(7, 7, 2) = b.tt(7, 7, 2) + 3.0f;
  b.qq(5, 5, 2) = -0.01f;
  for (float& v : b.td2.span()) v = 310.0f;

  BasicSourceGrid s;
  build_basic_source_grid(f.config, f.sizes, f.domain, f.fields, f.geometry, b, s);
  ASSERT_EQ(s.srlon, &s.refined_rlon);
  const int nxs = 3 * kNx - 2, nys = 3 * kNy - 2;
  ASSERT_EQ(s.nxs, nxs);
  ASSERT_EQ(s.nys, nys);
  EXPECT_EQ(s.dxs, 0.2f * 0.33333334f);
  EXPECT_EQ((*s.srlon)(1, 1), f.geometry.rlon(1, 1));
  EXPECT_NEAR((*s.srlon)(nxs, 1), f.geometry.rlon(kNx, 1), 1e-5);
  EXPECT_NEAR((*s.srlat)(1, nys), f.geometry.rlat(1, kNy), 1e-5);
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i) {
      const int p = 3 * i - 2, q = 3 * j - 2;
      ASSERT_NEAR((*s.stack[0])(p, q), f.geometry.xx(i, j), 1e-4);
      ASSERT_NEAR((*s.stack[1])(p, q), f.geometry.yy(i, j), 1e-4);
      ASSERT_EQ((*s.stack[11 - 1])(p, q), f.fields.ps(i, j));  // old points unchanged
      ASSERT_EQ((*s.levels[kBasicUU])(p, q, 2), b.uue(i, j, 2));
    }
  // Clamps.
  for (float v : s.stack[4 - 1]->span()) ASSERT_GE(v, 0.0f);
  for (float v : s.levels[kBasicQQ]->span()) ASSERT_GE(v, 0.0f);
  int undefined_rh = 0;
  for (float v : s.levels[kBasicRH]->level(3)) {
    if (v == kUndef) {
      ++undefined_rh;
    } else {
      ASSERT_LE(v, 100.0f);
    }
  }
  EXPECT_GT(undefined_rh, 1);  // the old point spreads to its neighbours
  EXPECT_EQ((*s.levels[kBasicRH])(22, 22, 3), 100.0f);  // the old point (8, 8)
  EXPECT_GT((*s.levels[kBasicRH])(23, 22, 3), 60.0f);
  EXPECT_EQ((*s.levels[kBasicRH])(16, 13, 3), kUndef);  // the old point (6, 5)
  const auto td = s.levels[kBasicTD]->span(), tt = s.levels[kBasicTT]->span();
  for (std::size_t n = 0; n < td.size(); ++n) ASSERT_LE(td[n], tt[n]);
  EXPECT_EQ((*s.levels[kBasicTD])(19, 19, 2), (*s.levels[kBasicTT])(19, 19, 2));
  const auto td2 = s.stack[kStackPlaneTd2 - 1]->span(), t02 = s.stack[kStackPlaneT02 - 1]->span();
  for (std::size_t n = 0; n < td2.size(); ++n) ASSERT_EQ(td2[n], t02[n]);
}

}  // namespace
