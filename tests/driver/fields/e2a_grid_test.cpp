#include "e2a_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tevanor {
namespace {

constexpr float kPoison = std::numeric_limits<float>::quiet_NaN();

using Convert = bool (*)(std::span<float>, std::int32_t, std::int32_t, std::int32_t,
                         std::span<const float>, std::int32_t, std::int32_t, std::int32_t);

// A-grid column of stored value x of row y, or 0 for a stored value the
// routine does not use (the placement table of each routine).
using Placement = std::function<int(int x, int y, int nxe)>;

int mass_column(int x, int y, int nxe) {
  if (y % 2 == 1) return 2 * x - 1;
  return x == nxe ? 0 : 2 * x;
}
int wind_column(int x, int y, int nxe) {
  if (y % 2 == 1) return x == nxe ? 0 : 2 * x;
  return 2 * x - 1;
}
int debug_column(int x, int y, int nxe) {
  if (y % 2 == 1) return x == 1 ? 0 : 2 * x - 1;
  return x == nxe ? 0 : 2 * x;
}

struct Routine {
  std::string name;
  Convert convert;
  Placement placement;
};

const std::vector<Routine>& routines() {
  static const std::vector<Routine> all = {
      {"scalar", e2a_grid_scalar, mass_column},
      {"vector", e2a_grid_vector, wind_column},
      {"debug", e2a_debug_vector, debug_column},
  };
  return all;
}

using Exact = std::function<float(int i, int j, int k)>;

// The E-grid source that holds exact(i, j, k) of the A-grid point where the
// placement puts each stored value, and NaN in every stored value the
// routine does not use.
std::vector<float> placed_source(const Routine& r, int nxe, int ny, int levels, const Exact& f) {
  std::vector<float> s;
  for (int k = 1; k <= levels; ++k)
    for (int y = 1; y <= ny; ++y)
      for (int x = 1; x <= nxe; ++x) {
        const int i = r.placement(x, y, nxe);
        s.push_back(i == 0 ? kPoison : f(i, y, k));
      }
  return s;
}

// Every A-grid point of every level equals the field the source samples:
// this shows each point is written (the destination starts as NaN), the
// unused stored values have no influence (they are NaN), every level uses
// its own values, and the means and extrapolations, corners and column 1
// included, reproduce linear and bilinear fields.
TEST(E2aGrid, ReproducesExactFieldsAtEveryPoint) {
  const std::vector<std::pair<std::string, Exact>> fields = {
      {"constant 5", [](int, int, int) { return 5.0f; }},
      {"2i + 3j", [](int i, int j, int k) { return float(2 * i + 3 * j + 1000 * k); }},
      {"0.5 i j", [](int i, int j, int k) { return 0.5f * float(i * j) - float(100 * k); }},
  };
  const std::vector<std::pair<int, int>> grids = {{3, 5}, {5, 7}, {6, 9}};  // nxe, ny
  const int levels = 2;
  for (const Routine& r : routines())
    for (const auto& [field_name, f] : fields)
      for (const auto& [nxe, ny] : grids) {
        const int nx = 2 * nxe - 1;
        const std::vector<float> s = placed_source(r, nxe, ny, levels, f);
        std::vector<float> a(static_cast<std::size_t>(nx * ny * levels), kPoison);
        ASSERT_TRUE(r.convert(a, nx, ny, levels, s, nxe, ny, levels));
        for (int k = 1; k <= levels; ++k)
          for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
              const float got = a[static_cast<std::size_t>((i - 1) + nx * ((j - 1) + ny * (k - 1)))];
              EXPECT_EQ(got, f(i, j, k)) << r.name << ", " << field_name << ", nxe " << nxe
                                         << ", ny " << ny << " at (" << i << ", " << j << ", "
                                         << k << ")";
            }
      }
}

// Stored values of a 3 x 5 E-grid that no linear rule reproduces:
// s(x, y) = x*x + 7*y*y.
std::vector<float> curved_source() {
  std::vector<float> s;
  for (int y = 1; y <= 5; ++y)
    for (int x = 1; x <= 3; ++x) s.push_back(float(x * x + 7 * y * y));
  return s;
}

float at(const std::vector<float>& a, int i, int j) { return a[static_cast<std::size_t>((i - 1) + 5 * (j - 1))]; }

// Values worked out by hand for nx = ny = 5 from the stored values
//   row 1:   8  11  16    row 2:  29  32  37    row 3: 64 67 72
//   row 4: 113 116 121    row 5: 176 179 184
TEST(E2aGrid, SmallGridByHand) {
  const std::vector<float> s = curved_source();
  std::vector<float> a(25, kPoison);

  ASSERT_TRUE(e2a_grid_scalar(a, 5, 5, 1, s, 3, 5, 1));
  EXPECT_EQ(at(a, 1, 1), 8.0f);
  EXPECT_EQ(at(a, 2, 1), 9.5f);    // (8 + 11) * 0.5
  EXPECT_EQ(at(a, 1, 2), 36.0f);   // (64 + 8) * 0.5
  EXPECT_EQ(at(a, 2, 2), 29.0f);
  EXPECT_EQ(at(a, 3, 2), 34.75f);  // ((67 + 11) + (32 + 29)) * 0.25
  EXPECT_EQ(at(a, 5, 2), 44.0f);   // (72 + 16) * 0.5
  EXPECT_EQ(at(a, 2, 3), 68.25f);  // ((113 + 29) + (64 + 67)) * 0.25

  ASSERT_TRUE(e2a_grid_vector(a, 5, 5, 1, s, 3, 5, 1));
  EXPECT_EQ(at(a, 1, 1), -3.25f);   // ((3*29 + (3*8 - 11)) - 113) * 0.25
  EXPECT_EQ(at(a, 5, 1), 3.75f);    // ((3*37 + (3*11 - 8)) - 121) * 0.25
  EXPECT_EQ(at(a, 1, 5), 164.75f);  // (((3*176 - 179) + 3*113) - 29) * 0.25
  EXPECT_EQ(at(a, 5, 5), 171.75f);  // (((3*179 - 176) + 3*121) - 37) * 0.25
  EXPECT_EQ(at(a, 3, 1), 9.5f);     // (11 + 8) * 0.5
  EXPECT_EQ(at(a, 2, 2), 33.25f);   // ((64 + 8) + (29 + 32)) * 0.25

  ASSERT_TRUE(e2a_debug_vector(a, 5, 5, 1, s, 3, 5, 1));
  EXPECT_EQ(at(a, 2, 1), -2.25f);   // ((3*29 + (3*11 - 16)) - 113) * 0.25
  EXPECT_EQ(at(a, 1, 1), -15.5f);   // -2.25 * 2 - 11
  EXPECT_EQ(at(a, 2, 5), 165.75f);  // (((3*179 - 184) + 3*113) - 29) * 0.25
  EXPECT_EQ(at(a, 2, 3), 71.0f);    // (113 + 29) * 0.5
  EXPECT_EQ(at(a, 1, 3), 75.0f);    // 71 * 2 - 67
  EXPECT_EQ(at(a, 4, 1), 13.5f);    // (11 + 16) * 0.5
}

// Shapes the rules cannot handle are refused and nothing is written.
TEST(E2aGrid, RefusesShapesOutsideTheRules) {
  struct Case {
    const char* what;
    int nx, ny, nxe, nye;
    std::size_t dest, source;
  };
  const Case cases[] = {
      {"even ny", 5, 6, 3, 6, 30, 18},
      {"nxe below 3", 3, 5, 2, 5, 15, 10},
      {"ny below 5", 5, 3, 3, 3, 15, 9},
      {"nx not 2 nxe - 1", 6, 5, 3, 5, 30, 15},
      {"nye not ny", 5, 5, 3, 7, 25, 21},
      {"destination too short", 5, 5, 3, 5, 24, 15},
      {"source too short", 5, 5, 3, 5, 25, 14},
  };
  for (const Routine& r : routines())
    for (const Case& c : cases) {
      std::vector<float> a(c.dest, -1.0f);
      const std::vector<float> s(c.source, 5.0f);
      EXPECT_FALSE(r.convert(a, c.nx, c.ny, 1, s, c.nxe, c.nye, 1)) << r.name << ": " << c.what;
      for (float v : a) ASSERT_EQ(v, -1.0f) << r.name << ": " << c.what;
    }
}

}  // namespace
}  // namespace tevanor
