/*
 * Rotates the grid-relative 10 m wind into earth-relative components point by point, after
 * checking that u10, v10, cosa and sina share one shape.
 */
#include "earth_relative_wind.hpp"

#include <cstddef>
#include <string>

#include "stop.hpp"

namespace tevanor {

void fill_earth_relative_wind10(const AGridFields& fields, GridGeometry& geometry) {
  const int nx = fields.u10.nx(), ny = fields.u10.ny();
  const auto same_shape = [nx, ny](const Field2& f) { return f.nx() == nx && f.ny() == ny; };
  if (!same_shape(fields.v10) || !same_shape(geometry.cosa) || !same_shape(geometry.sina))
    fail_run("tevanor: cannot turn the 10 m wind earth-relative: u10 is " + std::to_string(nx) +
             " x " + std::to_string(ny) + " points, v10, cosa or sina differ");
  // Resizing only on a shape change keeps the storage of a reused geometry; any zero fill from
  // resize is overwritten below.
  if (!same_shape(geometry.u10e)) geometry.u10e.resize(nx, ny);
  if (!same_shape(geometry.v10e)) geometry.v10e.resize(nx, ny);

  const float* u = fields.u10.data();
  const float* v = fields.v10.data();
  const float* c = geometry.cosa.data();
  const float* s = geometry.sina.data();
  float* ue = geometry.u10e.data();
  float* ve = geometry.v10e.data();
  const std::size_t n = fields.u10.size();
  // For example, cosa 0, sina 1, u10 2 and v10 3 give u10e −3 and v10e 2.
  for (std::size_t m = 0; m < n; ++m) {
    ue[m] = c[m] * u[m] - s[m] * v[m];
    ve[m] = c[m] * v[m] + s[m] * u[m];
  }
}

}  // namespace tevanor
