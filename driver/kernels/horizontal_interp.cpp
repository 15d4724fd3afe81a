/*
 * Locates target points in a rotated source grid, interpolates their 4 x 4 stencils, and places
 * and checks latlon grids. A caller gets a StencilPlace from locate_stencil and turns its tx and
 * ty into weights with lagrange4_weights. It then passes both to interpolate_at for each plane,
 * which copies the stencil and hands it to cubic_interpo. The grid checks end the run through
 * fail_run instead of returning an error.
 */
#include "horizontal_interp.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "fixed_format.hpp"
#include "grid_axes.hpp"
#include "number_text.hpp"
#include "plane_record.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

constexpr float kOneSixth = 0.16666667f;
constexpr float kHalf = 0.5f;

}  // namespace

// Subtracting from 0.0f instead of negating makes a zero product a positive zero, so the zero
// weights at t = 0 or t = 1 are +0.
Weights4 lagrange4_weights(float t) {
  const float a = t - 1.0f;
  const float b = t - 2.0f;
  const float e = t * (t + 1.0f);
  return {0.0f - ((t * a) * b) * kOneSixth, ((a * (t + 1.0f)) * b) * kHalf,
          0.0f - (b * e) * kHalf, (a * e) * kOneSixth};
}

StencilPlace locate_stencil(float rx, float ry, const RotatedSourceGrid& grid,
                            std::int32_t margin) {
  const Field2& lon = *grid.rlon;
  const Field2& lat = *grid.rlat;
  const std::int32_t nsx = lon.nx(), nsy = lon.ny();
  StencilPlace place;
  // A stencil needs 4 points; the window's bounds must be points of the grid.
  if (margin < 0 || nsx < 4 || nsy < 4 || nsx - margin < margin + 1 || nsy - margin < margin + 1)
    return place;
  const bool inside = lat(1, margin + 1) <= ry && ry < lat(1, nsy - margin) &&
                      lon(margin + 1, 1) <= rx && rx < lon(nsx - margin, 1);
  if (!inside) return place;

  // Truncation toward zero; the quotients are bounded first so that a
  // spacing that does not match the coordinates cannot overflow the cast.
  const float qx = std::clamp((rx - lon(1, 1)) / grid.dx, -1.0f, static_cast<float>(nsx));
  const float qy = std::clamp((ry - lat(1, 1)) / grid.dy, -1.0f, static_cast<float>(nsy));
  // std::clamp passes a NaN through unchanged, so a NaN is rejected here, before the integer cast.
  if (std::isnan(qx) || std::isnan(qy)) return place;
  // Example: qx = 4.5 gives c = 4, so the stencil spans columns 4..7 and tx = 0.5 is measured from
  // column 5. A quotient beyond nsx - 3 is pulled back to nsx - 3, which leaves tx at 1 or more.
  place.c = std::clamp(static_cast<std::int32_t>(qx), 1, nsx - 3);
  place.r = std::clamp(static_cast<std::int32_t>(qy), 1, nsy - 3);
  place.tx = (rx - lon(place.c + 1, place.r + 1)) / grid.dx;
  place.ty = (ry - lat(place.c + 1, place.r + 1)) / grid.dy;
  place.inside = true;
  return place;
}

float interpolate_at(std::span<const float> plane, std::int32_t nsx, const StencilPlace& place,
                     const Weights4& wx, const Weights4& wy) {
  const std::size_t row = static_cast<std::size_t>(nsx);
  // The 0-based start of the stencil, at column c and row r, in a plane stored x fastest.
  const float* base = plane.data() + static_cast<std::size_t>(place.c - 1) +
                      row * static_cast<std::size_t>(place.r - 1);
  Stencil f;
  for (std::size_t b = 0; b < 4; ++b)
    for (std::size_t a = 0; a < 4; ++a) f[a + 4 * b] = base[a + row * b];
  float out = kUndefinedValue;
  cubic_interpo(out, f, wx, wy, kUndefinedValue);
  return out;
}

float snapped_grid_origin(std::int32_t n, float d, float centre, float origin) {
  const float q = (centre - origin) / d;
  if (!std::isfinite(q) || std::fabs(q) > kLargestRounded)
    fail_run("tevanor: cannot place a grid of spacing " + fixed_text(d, 5) + " about " +
             fixed_text(centre, 5) + ": the offset is out of range");
  // Example: n = 5, d = 0.5, centre 10.3, origin 0 give q = 20.6, which rounds to 21. Stepping
  // back two nodes gives 9.5, so the middle node is 10.5.
  return static_cast<float>(nint(q) - (n - 1) / 2) * d + origin;
}

std::string points_text(std::int64_t nx, std::int64_t ny) {
  return std::to_string(nx) + " x " + std::to_string(ny) + " points";
}

void check_grid_spacing(float d, std::string_view what) {
  if (std::isfinite(d) && d > 0.0f) return;
  fail_run("tevanor: " + std::string(what) + ": spacing " + fixed_text(d, 5) +
           " is not a positive finite number");
}

void check_plane_points(std::int32_t nx, std::int32_t ny, std::string_view what) {
  if (nx < 1 || ny < 1)
    fail_run("tevanor: " + std::string(what) + ": a grid of " + points_text(nx, ny) +
             " is empty");
  if (!plane_fits_record(nx, ny))
    fail_run("tevanor: " + std::string(what) + ": a plane of " + points_text(nx, ny) +
             " does not fit one record");
}

}  // namespace tevanor
