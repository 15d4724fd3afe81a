#include "pressure_levels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tevanor;

namespace {

constexpr float kUndef = 1.0e25f;

// Level index (1-based) of a table pressure.
int level_of(float p) {
  for (int l = 1; l <= kPressureLevelCount; ++l)
    if (kPressureLevels[l - 1] == p) return l;
  return 0;
}

std::vector<Field3*> sources(AGridFields& f) {
  return {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.gh, &f.qq, &f.cw, &f.rh};
}
std::vector<const Field3*> targets(const PressureLevelFields& p) {
  return {&p.uu, &p.vv, &p.ww, &p.tt, &p.td, &p.qt, &p.gh, &p.qq, &p.cw, &p.rh};
}

// Columns side by side in one row; source field n holds (n + 1) times the
// column's values, so every field's result is (n + 1) times the first's.
struct Columns {
  GridSizes sizes;
  AGridFields fields;
  Columns(const std::vector<std::vector<float>>& pressures, const std::vector<float>& values) {
    const int nx = static_cast<int>(pressures.size());
    const int nz = static_cast<int>(values.size());
    sizes.nx = nx;
    sizes.ny = 1;
    sizes.nz = nz;
    fields.pp.resize(nx, 1, nz);
    for (Field3* f : sources(fields)) f->resize(nx, 1, nz);
    for (int i = 1; i <= nx; ++i) {
      for (int k = 1; k <= nz; ++k) {
        fields.pp(i, 1, k) = pressures[i - 1][k - 1];
        int n = 1;
        for (Field3* f : sources(fields)) (*f)(i, 1, k) = static_cast<float>(n++) * values[k - 1];
      }
    }
  }
};

}  // namespace

TEST(PressureLevels, TableIsStrictlyDecreasingWith39Levels) {
  EXPECT_EQ(kPressureLevels.front(), 1000.0f);
  EXPECT_EQ(kPressureLevels[36], 100.0f);
  EXPECT_EQ(kPressureLevels[37], 75.0f);
  EXPECT_EQ(kPressureLevels[38], 55.0f);
  for (int l = 1; l < kPressureLevelCount; ++l) EXPECT_LT(kPressureLevels[l], kPressureLevels[l - 1]);
}

TEST(PressureLevels, HandWorkedColumns) {
  // Column 1: layers at 1100, 900, 700 and 60 hPa holding 300, 290, 270, 200.
  // Column 2: the lowest layer at 880 hPa, the top at 300 hPa.
  Columns c({{1100, 900, 700, 60}, {880, 700, 500, 300}}, {300, 290, 270, 200});
  PressureLevelFields out;
  interpolate_to_pressure_levels(c.sizes, c.fields, out);
  struct Case { int column; float p; float value; } cases[] = {
      {1, 1000, 295.0f},        // between layers 1 and 2: w = 100 / 200
      {1, 975, 293.75f},        // w = 75 / 200
      {1, 900, 290.0f},         // exactly on layer 2
      {1, 800, 280.0f},
      {1, 700, 270.0f},         // exactly on layer 3
      {1, 100, 204.375f},       // w = 40 / 640
      {1, 75, 201.640625f},     // w = 15 / 640
      {1, 55, kUndef},          // above the top layer
      {2, 1000, kUndef},        // below the lowest layer
      {2, 900, kUndef},
      {2, 700, 290.0f},
      {2, 325, 208.75f},        // w = 25 / 200: 0.875 * 200 + 0.125 * 270
      {2, 300, kUndef},         // at the top layer's pressure
      {2, 275, kUndef},
  };
  const auto result = targets(out);
  for (const auto& k : cases) {
    const int level = level_of(k.p);
    ASSERT_GT(level, 0);
    for (int n = 0; n < 10; ++n) {
      const float expected = k.value == kUndef ? kUndef : static_cast<float>(n + 1) * k.value;
      EXPECT_EQ((*result[n])(k.column, 1, level), expected)
          << "column " << k.column << " at " << k.p << " hPa, field " << n;
    }
  }
  // Every level of column 2 from 300 hPa up is undefined in all fields.
  for (int l = level_of(300); l <= kPressureLevelCount; ++l)
    for (const Field3* f : result) EXPECT_EQ((*f)(2, 1, l), kUndef);
}

TEST(PressureLevels, OneLayerLeavesEverythingUndefined) {
  Columns c({{1000}, {500}}, {280});
  PressureLevelFields out;
  interpolate_to_pressure_levels(c.sizes, c.fields, out);
  for (const Field3* f : targets(out)) {
    ASSERT_EQ(f->nz(), kPressureLevelCount);
    for (float v : f->span()) EXPECT_EQ(v, kUndef);
  }
}

TEST(PressureLevels, NanPressureNeverBecomesANanValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Columns c({{1100, nan, 700, 60}, {1100, 900, 700, nan}}, {300, 290, 270, 200});
  PressureLevelFields out;
  interpolate_to_pressure_levels(c.sizes, c.fields, out);
  for (const Field3* f : targets(out))
    for (float v : f->span()) EXPECT_FALSE(std::isnan(v));
}
