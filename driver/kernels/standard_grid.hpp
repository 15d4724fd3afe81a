// Resampling from a rotated grid onto an earth latitude-longitude grid.
//
// The 4 x 4 horizontal interpolation: a target point with rotated
// coordinates (rx, ry) is located in a source grid regular in rotated
// coordinates; inside the interpolation window of margin m,
//   rlat(1, m+1) <= ry < rlat(1, nsy-m)  and  rlon(m+1, 1) <= rx < rlon(nsx-m, 1),
// a 4 x 4 stencil of source values is weighted with cubic Lagrange weights
// and combined by cubic_interpo, which holds the result between the middle
// values and carries the undefined value. A point outside stays undefined.
//
// A standard latlon grid has its nodes on multiples of its spacing counted
// from CEN_LON and CEN_LAT (the snapped grid origin). The basic product's
// standard latlon grid is built here, and the basic source grid is
// interpolated onto it, clamps included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>  // agrid_fields.hpp uses std::string
#include <string_view>
#include <vector>

#include "agrid_fields.hpp"
#include "array.hpp"
#include "basic_fields.hpp"
#include "grid_geometry.hpp"
#include "interp_kernels.hpp"
#include "run_settings.hpp"
#include "storm_fix.hpp"

namespace tevanor {

// Interpolation margins: the basic product on the A-grid and on the
// refined grid (the same 4 A-grid points), and the swath product.
inline constexpr std::int32_t kBasicMargin = 4;
inline constexpr std::int32_t kBasicRefinedMargin = 12;
inline constexpr std::int32_t kSwathMargin = 1;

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

// Ends the run (exit status 127) when a spacing is not positive and finite,
// or when a grid of nx x ny points is empty or its plane does not fit one
// record; `what` names the grid in the diagnostic.
void check_grid_spacing(float d, std::string_view what);
void check_plane_points(std::int32_t nx, std::int32_t ny, std::string_view what);

// The basic product's standard latlon grid: nxo x nyo points (both odd),
// spacing dxo = dyo (degrees); std_lon(i, j) = lon0 + (i-1) dxo and
// std_lat(i, j) = lat0 + (j-1) dyo, row 1 southernmost; std_rlon, std_rlat
// the same points in rotated coordinates.
struct StandardGrid {
  std::int32_t nxo = 0, nyo = 0;
  float dxo = 0.0f, dyo = 0.0f;
  // False for a frame whose grid could not be placed about its centre: it
  // then lies about CEN_LON, CEN_LAT and holds only the undefined value.
  bool placed = true;
  Field2 std_lon, std_lat, std_rlon, std_rlat;

  void release();
};

// Fills the grid's four coordinate arrays for nxo x nyo points from the
// first longitude and latitude lon0, lat0.
void place_standard_grid(StandardGrid& grid, const DomainAttributes& domain, float lon0,
                         float lat0);
// The same about the rotated grid's origin (CEN_LON, CEN_LAT).
void place_standard_grid_on_origin(StandardGrid& grid, const DomainAttributes& domain);

// Builds the grid: width box_width_d1 for domain 1, else box_width;
// spacing grid_spacing when it is above 0, else dxs (the source grid's x
// spacing); nxo = odd grid size of width / spacing, nyo = odd grid size of
// nxo * aspect_ratio; centred near the domain centre point, or near
// (storm_i, storm_j) when center_on_storm is 1. A spacing or size the
// settings make invalid ends the run with a diagnostic (exit status 127);
// the run's settings checks refuse those before the first frame. A frame
// whose centre lies outside the A-grid, or about which the grid's corners
// would leave the descriptors' fields, gets the grid about CEN_LON, CEN_LAT
// with placed false and a warning on the error stream.
void build_standard_grid(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const GridGeometry& geometry,
                         const StormFix& fix, float dxs, StandardGrid& grid);

// An inside target point of the standard latlon grid (its offset in a
// plane, x fastest), its stencil and its weights.
struct TargetStencil {
  std::size_t index = 0;
  StencilPlace place;
  Weights4 wx{}, wy{};
};

// The basic source grid interpolated onto the standard latlon grid: the
// 24-plane surface stack (nxo x nyo x 24) and the ten level fields
// (nxo x nyo x 20 each, in kBasicLevelNames order), clamped; and the
// stencils of the inside target points, kept with their storage.
struct StandardGridFields {
  Field3 stack;
  std::array<Field3, kBasicLevelFieldCount> levels;
  std::vector<TargetStencil> targets;

  void release();
};

// Presets every point to the undefined value, locates every target point
// of a placed grid once (margin 12 when coarse_domain is on, else 4) and interpolates the 24
// planes and 200 level planes at the inside ones, then clamps: stack planes sm z0m z0t uf prc
// cwh qqh qs ssq q10 and qq, cw not negative; rh at most 100 where defined;
// td at most tt; td2 at most t02.
void interpolate_to_standard_grid(const RunConfig& config, const BasicSourceGrid& source,
                                  const StandardGrid& grid, StandardGridFields& out);

}  // namespace tevanor
