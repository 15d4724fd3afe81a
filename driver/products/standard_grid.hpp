// The basic product's standard latlon grid, and the basic source grid
// interpolated onto it with the 4 x 4 horizontal interpolation
// (horizontal_interp.hpp), clamps included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>  // agrid_fields.hpp uses std::string
#include <vector>

#include "agrid_fields.hpp"
#include "array.hpp"
#include "basic_fields.hpp"
#include "grid_geometry.hpp"
#include "horizontal_interp.hpp"
#include "run_settings.hpp"
#include "storm_fix.hpp"

namespace tevanor {

// Interpolation margins of the basic product on the A-grid and on the
// refined grid (the same 4 A-grid points).
inline constexpr std::int32_t kBasicMargin = 4;
inline constexpr std::int32_t kBasicRefinedMargin = 12;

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
};

// Which coordinate arrays placing a grid fills: the earth longitudes and
// latitudes alone (all its descriptors read), or the rotated ones as well
// (what the interpolation reads).
enum class GridCoordinates { Earth, EarthAndRotated };

// Fills the grid's coordinate arrays for nxo x nyo points from the first
// longitude and latitude lon0, lat0.
void place_standard_grid(StandardGrid& grid, const DomainAttributes& domain, float lon0,
                         float lat0,
                         GridCoordinates coordinates = GridCoordinates::EarthAndRotated);
// The same about the rotated grid's origin (CEN_LON, CEN_LAT).
void place_standard_grid_on_origin(StandardGrid& grid, const DomainAttributes& domain,
                                   GridCoordinates coordinates = GridCoordinates::EarthAndRotated);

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
};

// Presets every point to the undefined value, locates every target point
// of a placed grid once (margin 12 when coarse_domain is on, else 4) and interpolates the 24
// planes and 200 level planes at the inside ones, then clamps: stack planes sm z0m z0t uf prc
// cwh qqh qs ssq q10 and qq, cw not negative; rh at most 100 where defined;
// td at most tt; td2 at most t02.
void interpolate_to_standard_grid(const RunConfig& config, const BasicSourceGrid& source,
                                  const StandardGrid& grid, StandardGridFields& out);

}  // namespace tevanor
