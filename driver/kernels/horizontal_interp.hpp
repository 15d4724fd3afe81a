// The 4 x 4 horizontal interpolation from a rotated grid onto an earth
// latitude-longitude grid, and the lattice such grids are laid on.
//
// A target point with rotated coordinates (rx, ry) is located in a source
// grid regular in rotated coordinates; inside the interpolation window of
// margin m,
//   rlat(1, m+1) <= ry < rlat(1, nsy-m)  and  rlon(m+1, 1) <= rx < rlon(nsx-m, 1),
// a 4 x 4 stencil of source values is weighted with cubic Lagrange weights
// and combined by cubic_interpo, which holds the result between the middle
// values and carries the undefined value. A point outside stays undefined.
//
// A latlon grid has its nodes on multiples of its spacing counted from
// CEN_LON and CEN_LAT (the snapped grid origin). The basic product's
// standard latlon grid and the swath product's domain box are laid out so.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "array.hpp"
#include "interp_kernels.hpp"

namespace tevanor {

// A source grid of nsx x nsy points, regular in rotated coordinates with
// spacings dx, dy (rotated degrees); nsx, nsy are the arrays' sizes.
struct RotatedSourceGrid {
  const Field2* rlon = nullptr;
  const Field2* rlat = nullptr;
  float dx = 0.0f, dy = 0.0f;
};

// The cubic Lagrange weights of the stencil points at offsets -1, 0, 1, 2
// for an offset t: t = 0 gives (0, 1, 0, 0).
Weights4 lagrange4_weights(float t);

// Where a target point lies: inside the window or not; the stencil's first
// column c and row r (1-based, columns c..c+3 and rows r..r+3); the offsets
// tx, ty from point (c+1, r+1) in units of the spacings.
struct StencilPlace {
  bool inside = false;
  std::int32_t c = 0, r = 0;
  float tx = 0.0f, ty = 0.0f;
};

// Locates (rx, ry) in the grid with margin m. The stencil always lies
// inside the grid: a target within rounding of the window's edge whose
// quotient would put the stencil one point outside is moved one point
// inward (its offset is taken from the moved point). A grid too small for
// a stencil or for the window holds no inside point.
StencilPlace locate_stencil(float rx, float ry, const RotatedSourceGrid& grid,
                            std::int32_t margin);

// One plane of nsx x nsy values (x fastest) interpolated at an inside point
// with the weights of its offsets.
float interpolate_at(std::span<const float> plane, std::int32_t nsx, const StencilPlace& place,
                     const Weights4& wx, const Weights4& wy);

// First coordinate of a grid of n points (n odd) with spacing d whose
// middle node is the multiple of d (counted from origin) nearest to centre:
//   real(nint((centre - origin) / d) - (n - 1) div 2) * d + origin.
float snapped_grid_origin(std::int32_t n, float d, float centre, float origin);

// "nx x ny points", the size of a grid in diagnostics.
std::string points_text(std::int64_t nx, std::int64_t ny);

// Ends the run (exit status 127) when a spacing is not positive and finite,
// or when a grid of nx x ny points is empty or its plane does not fit one
// record; `what` names the grid in the diagnostic.
void check_grid_spacing(float d, std::string_view what);
void check_plane_points(std::int32_t nx, std::int32_t ny, std::string_view what);

}  // namespace tevanor
