/*
 * Builds the horizontal descriptor axes of a product grid in two ways: the rotated axes describe
 * the records as they are, and the standard axes pair a PDEF of the product grid with an odd-sized
 * grid centred on the given centre, sharing its spacings.
 */
#include "grid_axes.hpp"

#include <cmath>

#include "fixed_format.hpp"
#include "number_text.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

// (1 - n) * 0.5 * spacing, in single precision: the first value of an axis
// of n points centred on 0.
float centred_first(std::int32_t n, float spacing) {
  // Widening to 64 bits before 1 - n keeps the subtraction from overflowing; n = 5 and spacing 0.5
  // give -1.0, so the axis runs -1.0 to 1.0.
  return static_cast<float>(1 - static_cast<std::int64_t>(n)) * 0.5f * spacing;
}

}  // namespace

std::int32_t odd_grid_size(float x) {
  // Out-of-range and non-finite sizes are refused before rounding, so nint only ever sees values
  // it can round.
  if (!std::isfinite(x) || std::fabs(x) > kLargestRounded)
    fail_run("tevanor: grid size " + fixed_text(x, 5) + " is out of range");
  const std::int32_t m = nint(x);
  return 2 * (m / 2) + 1;
}

HorizontalAxes rotated_axes(const ProductGrid& grid) {
  HorizontalAxes axes;
  axes.x = linear_axis(grid.nx, centred_first(grid.nx, grid.dx), grid.dx);
  axes.y = linear_axis(grid.ny, centred_first(grid.ny, grid.dy), grid.dy);
  return axes;
}

HorizontalAxes standard_axes(const ProductGrid& grid, float cen_lon, float cen_lat,
                             float aspect_ratio) {
  const std::int32_t nx_std = grid.nx;
  // ny_std follows nx and the aspect ratio, not grid.ny; nx = 101 and aspect 0.6 give 60.6, which
  // rounds to 61 and stays 61.
  const std::int32_t ny_std = odd_grid_size(static_cast<float>(nx_std) * aspect_ratio);
  HorizontalAxes axes;
  axes.pdef = PdefSpec{grid.nx, grid.ny, cen_lon, cen_lat, grid.dx, grid.dy};
  axes.x = linear_axis(nx_std, centred_first(nx_std, grid.dx) + cen_lon, grid.dx);
  axes.y = linear_axis(ny_std, centred_first(ny_std, grid.dy) + cen_lat, grid.dy);
  return axes;
}

}  // namespace tevanor
