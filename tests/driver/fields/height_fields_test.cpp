#include "height_fields.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "run_program.hpp"

using namespace tevanor;

namespace {

constexpr float kUndef = 1.0e25f;

// Level index (1-based) of a table height.
int level_of(float h) {
  for (int l = 1; l <= kHeightLevelCount; ++l)
    if (kHeightLevels[l - 1] == h) return l;
  return 0;
}

std::vector<Field3*> sources(AGridFields& f) {
  return {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.pp, &f.qq, &f.cw, &f.rh};
}
std::vector<const Field3*> interpolated(const HeightFields& h) {
  return {&h.uu, &h.vv, &h.ww, &h.tt, &h.td, &h.qt, &h.pp, &h.qq, &h.cw, &h.rh};
}

// Columns side by side in one row; source field n holds n times the
// column's values, so every field's result is n times the first's.
struct Columns {
  GridSizes sizes;
  AGridFields fields;
  GridGeometry geometry;
  Columns(const std::vector<std::vector<float>>& heights, const std::vector<float>& values) {
    const int nx = static_cast<int>(heights.size());
    const int nz = static_cast<int>(values.size());
    sizes.nx = nx;
    sizes.ny = 1;
    sizes.nz = nz;
    fields.gh.resize(nx, 1, nz);
    for (Field3* f : sources(fields)) f->resize(nx, 1, nz);
    for (int i = 1; i <= nx; ++i) {
      for (int k = 1; k <= nz; ++k) {
        fields.gh(i, 1, k) = heights[i - 1][k - 1];
        int n = 1;
        for (Field3* f : sources(fields)) (*f)(i, 1, k) = static_cast<float>(n++) * values[k - 1];
      }
    }
    geometry.dx_m.assign(1, 1000.0f);
    geometry.dy_m = 1000.0f;
  }
};

}  // namespace

TEST(HeightFields, TableIsStrictlyIncreasingFrom35To20000Metres) {
  EXPECT_EQ(kHeightLevels.front(), 35.0f);
  EXPECT_EQ(kHeightLevels[27], 9750.0f);
  EXPECT_EQ(kHeightLevels.back(), 20000.0f);
  for (int l = 1; l < kHeightLevelCount; ++l) EXPECT_GT(kHeightLevels[l], kHeightLevels[l - 1]);
}

TEST(HeightFields, HandWorkedColumns) {
  // Column 1: layers at 35, 1000, 3000 and 20000 m holding 300, 290, 270, 200.
  // Column 2: terrain: the lowest layer at 150 m, the second at 250 m.
  Columns c({{35, 1000, 3000, 20000}, {150, 250, 2000, 10500}}, {300, 290, 270, 200});
  HeightFields out;
  build_height_fields(c.sizes, c.fields, c.geometry, out);
  struct Case { int column; float h; float value; } cases[] = {
      {1, 35, 300.0f},          // on the lowest layer: w = 1
      {1, 100, 299.32642f},     // w = 900 / 965: 0.0673575 * 290 + 0.9326425 * 300
      {1, 1000, 290.0f},        // on layer 2
      {1, 2100, 279.0f},        // w = 900 / 2000
      {1, 3000, 270.0f},        // on layer 3
      {1, 13000, 228.82353f},   // w = 7000 / 17000
      {1, 20000, kUndef},       // on the top layer: undefined
      {2, 35, kUndef},          // below the lowest layer
      {2, 100, kUndef},
      {2, 200, 295.0f},         // between layers 1 and 2: w = 0.5
      {2, 9750, 206.17647f},    // w = 750 / 8500
      {2, 10500, kUndef},       // at the top layer and above
      {2, 20000, kUndef},
  };
  for (const auto& tc : cases) {
    const int level = level_of(tc.h);
    ASSERT_GT(level, 0) << tc.h;
    const auto fields = interpolated(out);
    for (std::size_t n = 0; n < fields.size(); ++n) {
      const float expected = tc.value == kUndef ? kUndef : static_cast<float>(n + 1) * tc.value;
      EXPECT_NEAR((*fields[n])(tc.column, 1, level), expected, 2e-5f * expected)
          << "column " << tc.column << " height " << tc.h << " field " << n;
    }
  }
  // Every interpolated field shares the undefined pattern.
  for (int l = 1; l <= kHeightLevelCount; ++l)
    for (int i = 1; i <= 2; ++i)
      for (const Field3* f : interpolated(out))
        EXPECT_EQ((*f)(i, 1, l) == kUndef, out.uu(i, 1, l) == kUndef) << i << " " << l;
}

TEST(HeightFields, OneLayerLeavesEverythingUndefined) {
  Columns c({{35}, {500}}, {300});
  HeightFields out;
  build_height_fields(c.sizes, c.fields, c.geometry, out);
  for (const Field3* f : interpolated(out)) {
    ASSERT_EQ(f->nz(), kHeightLevelCount);
    for (float v : f->span()) ASSERT_EQ(v, kUndef);
  }
  for (float v : out.ux.span()) ASSERT_EQ(v, kUndef);
}

TEST(HeightFields, DivergenceAndVorticityFromCentredDifferences) {
  // 5 x 4 points; layer 1 at 35 m, so level 1 takes layer 1's values
  // exactly; layer 2 at 20000 m, so level 39 is undefined. dx_m differs per
  // row. uu = i + 3 j, vv = 2 i - 4 j; uu at (3, 2) is undefined.
  constexpr int nx = 5, ny = 4;
  GridSizes sizes;
  sizes.nx = nx;
  sizes.ny = ny;
  sizes.nz = 2;
  AGridFields f;
  f.gh.resize(nx, ny, 2);
  for (Field3* s : sources(f)) s->resize(nx, ny, 2, 0.0f);
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        f.gh(i, j, k) = k == 1 ? 35.0f : 20000.0f;
        f.uu(i, j, k) = static_cast<float>(i + 3 * j);
        f.vv(i, j, k) = static_cast<float>(2 * i - 4 * j);
      }
  f.uu(3, 2, 1) = kUndef;
  GridGeometry g;
  g.dx_m = {1000.0f, 2000.0f, 4000.0f, 1000.0f};
  g.dy_m = 500.0f;
  HeightFields h;
  build_height_fields(sizes, f, g, h);
  ASSERT_EQ(h.uu(3, 2, 1), kUndef);

  for (int j = 1; j <= ny; ++j) {
    for (int i = 1; i <= nx; ++i) {
      const bool interior = i > 1 && i < nx && j > 1 && j < ny;
      // ux reads uu(i-1, j), uu(i+1, j), vv(i, j-1), vv(i, j+1); vx reads
      // vv(i-1, j), vv(i+1, j), uu(i, j-1), uu(i, j+1).
      const bool ux_lost = j == 2 && (i == 2 || i == 4);
      const bool vx_lost = i == 3 && j == 3;
      const float dx = g.dx_m[j - 1];
      // uu(i+1) - uu(i-1) = 2, vv(j+1) - vv(j-1) = -8; vv(i+1) - vv(i-1) = 4,
      // uu(j-1) - uu(j+1) = -6.
      const float ux = -8.0f * 0.5f / 500.0f + 2.0f * 0.5f / dx;
      const float vx = -6.0f * 0.5f / 500.0f + 4.0f * 0.5f / dx;
      EXPECT_EQ(h.ux(i, j, 1), interior && !ux_lost ? ux : kUndef) << i << " " << j;
      EXPECT_EQ(h.vx(i, j, 1), interior && !vx_lost ? vx : kUndef) << i << " " << j;
      EXPECT_EQ(h.ux(i, j, kHeightLevelCount), kUndef);
      EXPECT_EQ(h.vx(i, j, kHeightLevelCount), kUndef);
    }
  }
  // The undefined point's own differences are defined.
  EXPECT_EQ(h.ux(3, 2, 1), -8.0f * 0.5f / 500.0f + 2.0f * 0.5f / 2000.0f);
}

TEST(HeightFields, HandWorkedDivergenceOfAUniformGradient) {
  // uu(i+1) - uu(i-1) = 2 m/s over dx_m 2000 m, vv constant: ux = 0.0005 1/s.
  GridSizes sizes;
  sizes.nx = 3;
  sizes.ny = 3;
  sizes.nz = 2;
  AGridFields f;
  f.gh.resize(3, 3, 2);
  for (Field3* s : sources(f)) s->resize(3, 3, 2, 7.0f);
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) {
        f.gh(i, j, k) = k == 1 ? 10.0f : 30000.0f;
        f.uu(i, j, k) = static_cast<float>(i);
      }
  GridGeometry g;
  g.dx_m = {2000.0f, 2000.0f, 2000.0f};
  g.dy_m = 3000.0f;
  HeightFields h;
  build_height_fields(sizes, f, g, h);
  EXPECT_FLOAT_EQ(h.ux(2, 2, 5), 0.0005f);
  EXPECT_EQ(h.vx(2, 2, 5), 0.0f);
}

TEST(HeightFields, InputsThatDoNotFitTheGridEndTheRun) {
  Columns c({{35, 1000}}, {1, 2});
  struct Case { const char* what; std::function<void(Columns&)> spoil; const char* diagnostic; } cases[] = {
      {"short gh", [](Columns& c) { c.fields.gh.resize(1, 1, 1); },
       "cannot build the height fields: field gh is 1 x 1 x 1, the A-grid 1 x 1 x 2"},
      {"missing rh", [](Columns& c) { c.fields.rh = Field3{}; },
       "cannot build the height fields: field rh is 0 x 0 x 0"},
      {"no dx_m", [](Columns& c) { c.geometry.dx_m.clear(); },
       "the geometry has 0 row spacings for 1 rows"},
  };
  for (const auto& tc : cases) {
    Columns spoilt = c;
    tc.spoil(spoilt);
    const auto result = test::run_in_child([&] {
      HeightFields out;
      build_height_fields(spoilt.sizes, spoilt.fields, spoilt.geometry, out);
    });
    EXPECT_EQ(result.exit_status, 127) << tc.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(tc.diagnostic), std::string::npos) << tc.what << ": " << result.err;
  }
}
