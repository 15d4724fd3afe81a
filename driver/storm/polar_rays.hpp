// Samples along one ray of the storm's polar grid: for rings m = 1, 2, ...
// one nautical mile apart along azimuth theta (sine st, cosine ct, grid
// frame), where each ring's sample falls on the A-grid and the bilinear
// values of the sea-level pressure and the 10 m wind there.
//
// Ring m lies m * 1852 m * st north of the centre, in points of dy_m, and
// m * 1852 m * ct east of it, in points of the mean spacing of the centre
// row and the sample's row (the spacing between the two rows about the
// sample taken linearly). A sample's lower neighbour is clamped to the
// grid so that both neighbours are grid points; the fractions are not.
//
// Every ring is worked out with the same single-precision operations in
// the same order, whichever form runs: the vector form (eight rings at a
// time with AVX2) gives bit for bit what the scalar form gives.
#pragma once

#include <vector>

#include "array.hpp"

namespace tevanor {

inline constexpr float kRingSpacing = 1852.0f;  // metres between rings, one nautical mile

// What every ray about one centre shares.
struct RayGrid {
  int nx = 0, ny = 0;    // the A-grid
  int ic = 0, jc = 0;    // the centre point
  float dxc = 0.0f;      // the spacing of the centre row, m
  float dy_m = 0.0f;     // the spacing between rows, m
  const float* dx_m = nullptr;  // dx_m[j - 1]: the spacing of row j, m
  const Field2* p0 = nullptr;   // sea-level pressure (read only when asked for)
  const Field2* u10 = nullptr;
  const Field2* v10 = nullptr;
};

// One ray's rings 1..rings (index 0 unused): the sample position, its lower
// neighbour (i0, j0) and fractions (fx, fy), the fields there and the wind
// speed sqrt(v * v + u * u).
struct RaySamples {
  explicit RaySamples(int rings)
      : y(rings + 1), fy(rings + 1), x(rings + 1), fx(rings + 1), p(rings + 1), u(rings + 1),
        v(rings + 1), speed(rings + 1), j0(rings + 1), i0(rings + 1) {}
  std::vector<float> y, fy, x, fx, p, u, v, speed;
  std::vector<int> j0, i0;
};

enum class RayForm { Scalar, Vector };

// Rings 1..rings of the ray (st, ct): positions for all of them, the
// pressure too when `pressure`, the wind and its speed for rings
// 1..wind_rings (at most `rings`). The vector form runs where the processor
// has AVX2 and the fields' offsets fit an int; elsewhere the scalar form
// runs.
void sample_ray(const RayGrid& grid, float st, float ct, int rings, int wind_rings, bool pressure,
                RaySamples& ray, RayForm form = RayForm::Vector);

}  // namespace tevanor
