// Samples along the rays of the storm's polar grid: the vector form gives
// bit for bit what the scalar form gives, ring for ring, and both place a
// ring where its distance along the ray says.
#include "polar_rays.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tevanor {
namespace {

// A small grid whose row spacing shrinks northwards as on a sphere, with
// fields that differ from point to point.
struct RayFixture {
  static constexpr int kNx = 61, kNy = 47;
  Field2 p0{kNx, kNy}, u10{kNx, kNy}, v10{kNx, kNy};
  std::vector<float> dx_m;

  RayFixture() {
    for (int j = 1; j <= kNy; ++j) {
      dx_m.push_back(2600.0f * std::cos(0.35f + 0.011f * static_cast<float>(j)));
      for (int i = 1; i <= kNx; ++i) {
        const float a = static_cast<float>(i * 37 + j * 101 % 17);
        p0(i, j) = 1000.0f + std::sin(0.13f * a) * 11.0f + 0.01f * static_cast<float>(j);
        u10(i, j) = 40.0f * std::cos(0.071f * a) - 3.0f;
        v10(i, j) = 35.0f * std::sin(0.057f * static_cast<float>(i * j)) + 1.5f;
      }
    }
  }

  RayGrid grid(int ic, int jc) const {
    RayGrid g;
    g.nx = kNx;
    g.ny = kNy;
    g.ic = ic;
    g.jc = jc;
    g.dxc = dx_m[static_cast<std::size_t>(jc - 1)];
    g.dy_m = 2224.0f;
    g.dx_m = dx_m.data();
    g.p0 = &p0;
    g.u10 = &u10;
    g.v10 = &v10;
    return g;
  }
};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct RayCase {
  std::string name;
  int ic, jc;
  float st, ct;
  int rings, wind_rings;
  bool pressure;
};

void expect_same_rings(const RaySamples& a, const RaySamples& b, const RayCase& c) {
  for (int m = 1; m <= c.rings; ++m) {
    SCOPED_TRACE("ring " + std::to_string(m));
    EXPECT_EQ(bits(a.y[m]), bits(b.y[m]));
    EXPECT_EQ(bits(a.fy[m]), bits(b.fy[m]));
    EXPECT_EQ(bits(a.x[m]), bits(b.x[m]));
    EXPECT_EQ(bits(a.fx[m]), bits(b.fx[m]));
    EXPECT_EQ(a.i0[m], b.i0[m]);
    EXPECT_EQ(a.j0[m], b.j0[m]);
    if (c.pressure) {
      EXPECT_EQ(bits(a.p[m]), bits(b.p[m]));
    }
    if (m > c.wind_rings) continue;
    EXPECT_EQ(bits(a.u[m]), bits(b.u[m]));
    EXPECT_EQ(bits(a.v[m]), bits(b.v[m]));
    EXPECT_EQ(bits(a.speed[m]), bits(b.speed[m]));
  }
}

TEST(PolarRays, TheVectorFormGivesWhatTheScalarFormGives) {
  const RayFixture f;
  std::vector<RayCase> cases = {
      // Rings that stay inside, with a tail after the blocks of eight.
      {"inside", 31, 24, 0.4226183f, 0.9063078f, 13, 13, true},
      // Rings past the grid's edges on both axes: the neighbours are clamped.
      {"past the edges", 8, 40, 0.6f, -0.8f, 37, 29, true},
      // Whole points below the centre (st = -1, dy of one ring): exact
      // negative offsets, a fraction of 1; and a negative zero east.
      {"exact negative offsets", 31, 40, -1.0f, -0.0f, 24, 24, false},
      {"due west", 50, 10, 0.0f, -1.0f, 45, 16, true},
      // Fewer rings than a block: the scalar form alone.
      {"one short block", 20, 20, -0.3f, 0.95393926f, 7, 5, true},
  };
  for (int k = 1; k <= 360; k += 7) {
    const float theta = static_cast<float>(k) * 0.017453292f - 0.37f;
    cases.push_back({"azimuth " + std::to_string(k), 30, 23, std::sin(theta), std::cos(theta), 32,
                     26, k % 2 == 1});
  }
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    RayGrid g = f.grid(c.ic, c.jc);
    if (c.name == "exact negative offsets") g.dy_m = 1852.0f;
    RaySamples scalar(c.rings), vector(c.rings);
    sample_ray(g, c.st, c.ct, c.rings, c.wind_rings, c.pressure, scalar, RayForm::Scalar);
    sample_ray(g, c.st, c.ct, c.rings, c.wind_rings, c.pressure, vector, RayForm::Vector);
    expect_same_rings(scalar, vector, c);
  }
}

TEST(PolarRays, ARingLiesWhereItsDistanceAlongTheRaySays) {
  const RayFixture f;
  const RayGrid g = f.grid(30, 23);
  for (const RayForm form : {RayForm::Scalar, RayForm::Vector}) {
    SCOPED_TRACE(form == RayForm::Scalar ? "scalar" : "vector");
    RaySamples ray(20);
    // Due north: ring m lies m * 1852 / 2224 rows up the centre's column.
    sample_ray(g, 1.0f, 0.0f, 20, 20, true, ray, form);
    EXPECT_EQ(ray.y[12], 12.0f * 1852.0f / 2224.0f);
    EXPECT_EQ(ray.j0[12], 23 + 9);
    EXPECT_EQ(ray.i0[12], 30);
    EXPECT_EQ(ray.fx[12], 0.0f);
    const float fy = ray.fy[12];
    EXPECT_FLOAT_EQ(fy, 12.0f * 1852.0f / 2224.0f - 9.0f);
    EXPECT_EQ(ray.u[12], fy * f.u10(30, 33) + (1.0f - fy) * f.u10(30, 32) + 0.0f);
    // Past the north edge the lower neighbour stays the last row but one;
    // the fraction is still the position's own.
    RaySamples far(40);
    sample_ray(g, 1.0f, 0.0f, 40, 40, true, far, form);
    EXPECT_EQ(far.j0[40], RayFixture::kNy - 1);
    EXPECT_EQ(far.fy[40], far.y[40] - 33.0f);
  }
}

}  // namespace
}  // namespace tevanor
