// Rotated latitude-longitude grid: coordinates of every A-grid point, the
// coefficients that turn grid-relative winds into earth-relative ones, and
// the metric spacings.
//
// The model grid is regular in rotated longitude and latitude; the rotated
// equator and prime meridian pass through the domain centre (CEN_LON,
// CEN_LAT). convert_latlon converts between earth and rotated coordinates;
// build_grid_geometry fills a GridGeometry for one frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "agrid_fields.hpp"
#include "array.hpp"

namespace tevanor {

// Earth radius, metres.
inline constexpr float kEarthRadius = 6371220.0f;

// convert_latlon modes: 1 converts earth to rotated coordinates; any other
// mode converts rotated to earth coordinates.
inline constexpr std::int32_t kEarthToRotated = 1;
inline constexpr std::int32_t kRotatedToEarth = 2;

// An earth position, degrees.
struct EarthPoint {
  float lon = 0.0f, lat = 0.0f;
};

// The earth-relative wind from a grid-relative (u, v) at one point:
//   (cosa * u - sina * v, cosa * v + sina * u).
struct WindRotation {
  float cosa = 0.0f, sina = 0.0f;
};

// Where the rotated grid lies: enough to work out any point's coordinates
// on its own, value for value as the arrays hold them.
struct GridLattice {
  float first_rlon = 0.0f, first_rlat = 0.0f;  // rotated position of point (1, 1)
  float dx = 0.0f, dy = 0.0f;                  // spacings, rotated degrees
  float cen_lon = 0.0f, cen_lat = 0.0f;        // the rotated grid's centre
  // The centre's longitude (radians) and the sine and cosine of its
  // latitude, in double precision, taken once.
  double pole_lon = 0.0, pole_sin = 0.0, pole_cos = 0.0;
};

// How much of the geometry a frame builds: every array (the products read
// them), or only the spacings and the lattice, from which the storm steps
// work out the few points they read.
enum class GeometryExtent { Arrays, LatticeOnly };

struct GridGeometry {
  Field2 rlon, rlat;  // rotated longitude and latitude, degrees
  Field2 xx, yy;      // earth longitude (not brought into a fixed range), latitude
  Field2 cosa, sina;  // the wind rotation of every point (WindRotation)
  // Earth-relative 10 m wind; sized (and cleared) here, filled by the
  // products that write it.
  Field2 u10e, v10e;
  // Distance in metres between neighbouring points of row j: dx_m[j - 1],
  // ny values (use row_dx_m(j) for the 1-based row).
  std::vector<float> dx_m;
  float dy_m = 0.0f;  // distance in metres between neighbouring rows

  GridLattice lattice;

  float row_dx_m(int j) const { return dx_m[static_cast<std::size_t>(j - 1)]; }

  // The rotated longitude of column i and latitude of row j (rlon(i, j),
  // rlat(i, j)).
  float rotated_lon_at(int i) const;
  float rotated_lat_at(int j) const;
  // Point (i, j)'s earth position (xx, yy) and wind rotation (cosa, sina):
  // read from the arrays when they were built, else worked out alone.
  EarthPoint earth_at(int i, int j) const;
  WindRotation wind_rotation_at(int i, int j) const;
};

// Converts n1 * n2 points between earth (lon, lat) and rotated (rlon, rlat)
// coordinates, degrees, about the rotated grid's centre (lon0, lat0).
// Mode kEarthToRotated computes rlon, rlat from lon, lat; any other mode
// computes lon, lat from rlon, rlat. Arithmetic is in double precision; the
// input arrays are left unchanged. Each span holds at least n1 * n2 values.
void convert_latlon(std::int32_t mode, std::int32_t n1, std::int32_t n2,
                    std::span<float> lon, std::span<float> lat,
                    std::span<float> rlon, std::span<float> rlat,
                    float lon0, float lat0);

// The same for one point.
void convert_latlon(std::int32_t mode, float& lon, float& lat, float& rlon, float& rlat,
                    float lon0, float lat0);

// convert_latlon, value for value, of a lattice: the input longitudes
// (lon with kEarthToRotated, else rlon) vary along x only and the input
// latitudes along y only, n1 points a row (x fastest) by n2 rows, so the
// sines and cosines of a row and of a column are taken once. The outputs
// are distinct from the inputs.
void convert_latlon_lattice(std::int32_t mode, std::int32_t n1, std::int32_t n2,
                            std::span<float> lon, std::span<float> lat,
                            std::span<float> rlon, std::span<float> rlat,
                            float lon0, float lat0);

// Fills geometry for the A-grid of sizes.nx x sizes.ny with spacings
// domain.dx, domain.dy about (domain.cen_lon, domain.cen_lat). When
// frame.hlon1 differs from frame.hlon2 the first point is the rotated
// position of (hlon1, hlat1) snapped to the nearest multiple of the
// spacing; otherwise the grid is centred on the rotated origin. The
// lattice, dx_m and dy_m are always set. With GeometryExtent::Arrays every
// array is filled: allocated on the first call and reused while the sizes
// stay the same, u10e and v10e cleared to zero; with LatticeOnly the
// arrays stay empty.
void build_grid_geometry(const GridSizes& sizes, const DomainAttributes& domain,
                         const FrameScalars& frame, GridGeometry& geometry,
                         GeometryExtent extent = GeometryExtent::Arrays);

}  // namespace tevanor
