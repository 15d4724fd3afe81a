// The basic product on rotated grids, before its horizontal interpolation:
// ten A-grid fields on the 20 pressures of the basic level table, the
// earth-relative winds, the 2 m pressure and dew point, and the source grid
// (the A-grid, or the threefold refined grid on a coarse domain) with its
// 24-plane surface field stack and ten level fields.
//
// Source stack, plane by plane:
//   xx yy zs sm z0m z0t uf prc cwh qqh ps p0 tw qw ts qs sst ssq t02 td2
//   t10 q10 u10 v10
// with xx, yy the source grid's earth coordinates, td2 the 2 m dew point
// made here and u10, v10 the earth-relative 10 m wind. Source level fields:
// uu vv (earth-relative) ww tt td qt gh qq cw rh.
//
// Arithmetic is single precision, in the order of the formulas.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>  // agrid_fields.hpp uses std::string
#include <string_view>

#include "agrid_fields.hpp"
#include "array.hpp"
#include "grid_geometry.hpp"
#include "pressure_levels.hpp"
#include "run_settings.hpp"

namespace tevanor {

inline constexpr int kBasicLevelCount = 20;

// mb, level 1 first: 1000 to 100 every 50, then 55; strictly decreasing.
inline constexpr std::array<float, kBasicLevelCount> kBasicLevels = {
    1000.0f, 950.0f, 900.0f, 850.0f, 800.0f, 750.0f, 700.0f, 650.0f, 600.0f, 550.0f,
    500.0f,  450.0f, 400.0f, 350.0f, 300.0f, 250.0f, 200.0f, 150.0f, 100.0f, 55.0f};

// The ten level fields of the product, in write order: the fields the
// pressure-level product interpolates.
inline constexpr int kBasicLevelFieldCount = kPressureFieldCount;
enum BasicLevelField : int { kBasicUU, kBasicVV, kBasicWW, kBasicTT, kBasicTD, kBasicQT,
                             kBasicGH, kBasicQQ, kBasicCW, kBasicRH };
inline constexpr const std::array<std::string_view, kBasicLevelFieldCount>& kBasicLevelNames =
    kPressureFieldNames;

// Planes of the 24-plane stack (1-based) that the dew point clamp pairs.
inline constexpr int kBasicStackPlanes = 24;
inline constexpr int kStackPlaneT02 = 19;
inline constexpr int kStackPlaneTd2 = 20;

// The clamps of the 24 stack planes and the ten level fields, after the
// threefold refinement and after the 4 x 4 interpolation: sm z0m z0t uf prc
// cwh qqh qs ssq q10 and qq, cw not negative; rh at most 100 where defined;
// td at most tt; td2 at most t02.
void clamp_basic_planes(const std::array<std::span<float>, kBasicStackPlanes>& stack,
                        std::array<Field3, kBasicLevelFieldCount>& levels);

// The A-grid on the basic level table (nx x ny x 20, level 1 = 1000 mb):
// uu, vv grid-relative, uue, vve earth-relative; every element is the
// undefined value or a computed value. p02 (mb) and td2 (K) are nx x ny;
// rh2 is the relative humidity the dew point routine gives beside td2.
struct BasicLevelFields {
  Field3 uu, vv, ww, tt, td, qt, gh, qq, cw, rh, uue, vve;
  Field2 p02, td2, rh2;
};

// Interpolates uu vv ww tt td qt gh qq cw rh linearly in pressure from the
// mid-layers (pp, decreasing upward) to the basic levels, never
// extrapolating; turns the level winds and the 10 m wind (into
// geometry.u10e, v10e) earth-relative; derives p02 and td2; and, when
// surface_layer is on and keep_rim off, sets t02 (in the field set) and
// td2 to the undefined value on the four outer rows and columns. A point
// whose lowest mid-layer is not above the ground (dz <= 0) gets an
// undefined p02, and so an undefined td2.
// With BasicLevels::Given the ten level fields have been interpolated
// already (with the pressure levels, into basic_level_targets) and are
// left as they are.
enum class BasicLevels { Interpolate, Given };
void build_basic_fields(const RunConfig& config, const GridSizes& sizes, AGridFields& fields,
                        GridGeometry& geometry, BasicLevelFields& basic,
                        BasicLevels levels = BasicLevels::Interpolate);

// The ten level fields of `basic`, sized nx x ny x kBasicLevelCount (values
// left as they are), in the order of the pressure sources.
std::array<Field3*, kBasicLevelFieldCount> basic_level_targets(const GridSizes& sizes,
                                                              BasicLevelFields& basic);

// The grid the horizontal interpolation reads. Its arrays are views: on a
// native grid they point at the A-grid field set, the geometry and the
// basic-level fields (which must outlive the view); on a refined grid at
// the storage held here. Not copyable, since the views may point into it.
struct BasicSourceGrid {
  BasicSourceGrid() = default;
  BasicSourceGrid(const BasicSourceGrid&) = delete;
  BasicSourceGrid& operator=(const BasicSourceGrid&) = delete;

  std::int32_t nxs = 0, nys = 0;
  float dxs = 0.0f, dys = 0.0f;  // rotated degrees

  const Field2* srlon = nullptr;  // rotated longitude of each point
  const Field2* srlat = nullptr;  // rotated latitude
  std::array<const Field2*, kBasicStackPlanes> stack{};           // planes 1..24
  std::array<const Field3*, kBasicLevelFieldCount> levels{};      // nxs x nys x 20

  // Storage of the refined grid, kept from frame to frame (empty until a
  // refined grid is built).
  Field2 refined_rlon, refined_rlat;
  std::array<Field2, kBasicStackPlanes> refined_stack;
  std::array<Field3, kBasicLevelFieldCount> refined_levels;

  // Drops the views; the storage stays for the next frame.
  void clear_views();
  // Drops the views and the refined grid's storage.
  void release();
};

// Lays out the source grid (the storage of an earlier frame is reused):
// the A-grid itself when coarse_domain is off;
// otherwise the grid of 3nx - 2 by 3ny - 2 points at DX and DY times
// 0.33333334, every plane and level refined threefold from the A-grid and
// clamped (sm z0m z0t uf prc cwh qqh qs ssq q10 and qq, cw not negative,
// rh at most 100 where defined, td at most tt, td2 at most t02).
void build_basic_source_grid(const RunConfig& config, const GridSizes& sizes,
                             const DomainAttributes& domain, const AGridFields& fields,
                             const GridGeometry& geometry, const BasicLevelFields& basic,
                             BasicSourceGrid& source);

}  // namespace tevanor
